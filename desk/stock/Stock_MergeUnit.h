#pragma once

#include "core/model/SimpleICUnit.h"
#include "desk/kit/BaseFormUnit.h"

#include <QList>

#include <memory>

namespace Ui
{
class Tfrm_stockmerge;
}
class TExcelGrid;

/// Stock merge: the selected stock lines (source grid, one row each, read
/// only) become one new line (the merged row) whose quantity is their sum;
/// the old lines are deleted. All or nothing.
class Tfrm_stockmerge : public TbaseDialog
{
    Q_OBJECT
public:
    explicit Tfrm_stockmerge(QWidget* parent = nullptr);
    ~Tfrm_stockmerge() override;

    /// One record per source row, in row order: the line's identity and the
    /// quantity read.
    QList<TModelsimpleIC> ollist;
    /// The line the merged row was filled from: the new line takes the
    /// fields the grid does not show (and prices the user may not see) from
    /// its stored state.
    TModelsimpleIC mergedFrom;

    [[nodiscard]] TExcelGrid* ExcelGrid1() const;
    [[nodiscard]] TExcelGrid* ExcelGrid2() const;

    /// Writes the sum of the source quantities into the merged row.
    void computeSum();

    void FormShow() override;

private slots:
    void SaveBtnClick();

protected:
    void done(int result) override;

private:
    void capSourceQuantities();

    std::unique_ptr<Ui::Tfrm_stockmerge> ui;
};

extern Tfrm_stockmerge* frm_stockmerge;
