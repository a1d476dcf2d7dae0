#pragma once

#include "core/model/SimpleICUnit.h"
#include "desk/kit/BaseFormUnit.h"

#include <memory>

namespace Ui
{
class Tfrm_stocksplit;
}
class TExcelGrid;

/// Stock split: one stock line (the source row) gives part of its quantity
/// to new lines (the target rows). All or nothing; after a split the source
/// row shows the line as stored and the targets are empty again.
class Tfrm_stocksplit : public TbaseDialog
{
    Q_OBJECT
public:
    explicit Tfrm_stocksplit(QWidget* parent = nullptr);
    ~Tfrm_stocksplit() override;

    /// The source line: identity, the quantity read and the stored fields.
    TModelsimpleIC oldstock;

    [[nodiscard]] TExcelGrid* ExcelGrid1() const;
    [[nodiscard]] TExcelGrid* ExcelGrid2() const;

    /// Sets a target quantity that would lift the running sum above the
    /// source quantity to "0".
    void applyLimit();

    void FormShow() override;

private slots:
    void SaveBtnClick();

private:
    std::unique_ptr<Ui::Tfrm_stocksplit> ui;
};

extern Tfrm_stocksplit* frm_stocksplit;
