#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class TStockHistoryCount_Form;
}
class TExcelGrid;

/// "查询历史统计": an empty table of search keywords and their counts that
/// the program creates but never opens; nothing fills it.
class TStockHistoryCount_Form : public QDialog
{
    Q_OBJECT
public:
    explicit TStockHistoryCount_Form(QWidget* parent = nullptr);
    ~TStockHistoryCount_Form() override;

    [[nodiscard]] TExcelGrid* ExcelGrid1() const;

private:
    std::unique_ptr<Ui::TStockHistoryCount_Form> ui;
};

extern TStockHistoryCount_Form* StockHistoryCount_Form;
