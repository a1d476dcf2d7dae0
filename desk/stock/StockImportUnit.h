#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <memory>

namespace Ui
{
class TStockImportForm;
}

/// "库存导入": adds stock lines from a workbook (.xls, first sheet) or CSV
/// file laid out like the downloadable template.
class TStockImportForm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TStockImportForm(QWidget* parent = nullptr);
    ~TStockImportForm() override;

    void FormShow() override;

public slots:
    void SubmitBtnClick();
    void BrowserBtnClick();
    /// Saves the template (the link "下载导入模板").
    void Label2Click();
    /// Writes the template line to `fileName` (".CSV" appended when the
    /// extension with its dot is shorter than 3 characters); false when the
    /// file could not be written.
    static bool saveTemplate(const QString& fileName, QString* written = nullptr);

protected:
    void done(int result) override;

private:
    std::unique_ptr<Ui::TStockImportForm> ui;
};

extern TStockImportForm* StockImportForm;
