// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Stock_MergeUnit.h"

#include "desk/stock/Stock_MergeUnit.h"

#include "controls/ExcelGrid.h"
#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/Utils.h"
#include "core/bll/BllText.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "desk/kit/StockEntryGrid.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

// Merges several stock lines into one new line. The opener fills both grids, ollist and mergedFrom
// before the dialog is shown; ollist runs parallel to the rows of ExcelGrid1. Grid events keep the
// merged quantity equal to the sum of the sources. Saving checks the merged row, caps and sums
// once more, asks for confirmation and hands the old lines and the new one to MergeStock in a
// single call. Closing empties ollist, so it has to be filled again for every merge.
Tfrm_stockmerge* frm_stockmerge = nullptr;

using namespace StockEntryGrid;

Tfrm_stockmerge::Tfrm_stockmerge(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::Tfrm_stockmerge>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setColumns(ui->ExcelGrid1, lineTitles(false, false));
    for (int c = 0; c < ui->ExcelGrid1->ColCount(); ++c)
        ui->ExcelGrid1->Columns()[c]->setReadOnly(true);
    setColumns(ui->ExcelGrid2, lineTitles(true, true));
    // The merged quantity is always computed, so it is not open to typing.
    ui->ExcelGrid2->Columns()[ColQuantity]->setReadOnly(true);
    // The one merged row; computeSum and SaveBtnClick both address it as row 0.
    ui->ExcelGrid2->setRowCount(1);
    filterNumbers(ui->ExcelGrid1, { ColQuantity, ColCostPrice, ColPrice });
    filterNumbers(ui->ExcelGrid2, { ColQuantity, ColCostPrice, ColPrice });

    // computeSum writes only to ExcelGrid2, so this handler cannot set itself off again.
    ui->ExcelGrid1->OnCellChange = [this](TExcelGrid*, int, int, QString&) { computeSum(); };
    const auto keyDown = [this](TExcelGrid*, int&, Qt::KeyboardModifiers) { computeSum(); };
    ui->ExcelGrid1->OnKeyDown = keyDown;
    ui->ExcelGrid2->OnKeyDown = keyDown;
    ui->ExcelGrid1->OnKeyUp = [this](TExcelGrid*, int&, Qt::KeyboardModifiers) {
        // Capping goes before summing, or the sum would still include the excess.
        capSourceQuantities();
        computeSum();
    };
    ui->ExcelGrid2->OnKeyUp = keyDown;

    connect(ui->SaveBtn, &QPushButton::clicked, this, &Tfrm_stockmerge::SaveBtnClick);
    connect(ui->ResetBtn, &QPushButton::clicked, this, &QDialog::reject);
    if (!frm_stockmerge)
        frm_stockmerge = this;
}

Tfrm_stockmerge::~Tfrm_stockmerge()
{
    if (frm_stockmerge == this)
        frm_stockmerge = nullptr;
}

TExcelGrid* Tfrm_stockmerge::ExcelGrid1() const
{
    return ui->ExcelGrid1;
}

TExcelGrid* Tfrm_stockmerge::ExcelGrid2() const
{
    return ui->ExcelGrid2;
}

void Tfrm_stockmerge::FormShow()
{
    computeSum();
    BllOperateLog().AddLog(QStringLiteral("进入库存合并"), QString(), QString(), 0, 0);
    TbaseDialog::FormShow();
}

void Tfrm_stockmerge::done(int result)
{
    // Tested before the base class hides the dialog; a dialog that was never shown writes no
    // leaving entry.
    if (isVisible())
        BllOperateLog().AddLog(QStringLiteral("退出库存合并"), QString(), QString(), 0, 0);
    ollist.clear();
    TbaseDialog::done(result);
}

// Blank quantities are skipped: 100, blank and 50 give 150. Without a merged row nothing is
// written.
void Tfrm_stockmerge::computeSum()
{
    double sum = 0;
    for (int r = 0; r < ui->ExcelGrid1->RowCount(); ++r) {
        const QString text = ui->ExcelGrid1->Cells(ColQuantity, r);
        if (!text.trimmed().isEmpty())
            sum += number(text);
    }
    if (ui->ExcelGrid2->RowCount() > 0)
        ui->ExcelGrid2->setCells(ColQuantity, 0, Formats::formatFloat(sum));
}

void Tfrm_stockmerge::capSourceQuantities()
{
    // No source row may give more than its line holds (pasted values).
    for (int r = 0; r < ui->ExcelGrid1->RowCount() && r < ollist.size(); ++r) {
        // If the line was read with 100 and the cell says 250, the cell goes back to 100. Rows
        // beyond the end of ollist have no limit to compare with and are left as they are.
        if (number(ui->ExcelGrid1->Cells(ColQuantity, r)) > ollist[r].PQuantity)
            ui->ExcelGrid1->setCells(ColQuantity, r, Formats::formatFloat(ollist[r].PQuantity));
    }
}

// Each refusal returns with the dialog still open and the entries kept; only a stored merge
// reaches accept().
void Tfrm_stockmerge::SaveBtnClick()
{
    TExcelGrid* merged = ui->ExcelGrid2;
    const auto blankCell = [merged](int c) { return merged->Cells(c, 0).trimmed().isEmpty(); };
    if (merged->RowCount() < 1 || blankCell(ColModel) || blankCell(ColProductor) || blankCell(ColPackage)
        || !IsFloatStr(merged->Cells(ColQuantity, 0))) {
        platform::messageBox(
            this, QStringLiteral("警告"), QStringLiteral("型号、品牌、封装为必填项"), platform::MsgIcon::Warning);
        return;
    }
    if (const QString refused = widthError(lineOfRow(merged, 0), 1); !refused.isEmpty()) {
        platform::messageBox(this, QStringLiteral("提示"), refused, platform::MsgIcon::Warning);
        return;
    }
    // Done before the question, so the user confirms the quantity that will be stored.
    capSourceQuantities();
    computeSum();
    if (platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("请问您确定要保存吗?"),
            platform::MsgIcon::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;

    // Read again here because computeSum may have rewritten the quantity since the width check.
    TModelsimpleIC line = lineOfRow(merged, 0);
    // The result is a line of its own with a new key; the old keys go with the deleted source
    // lines.
    line.ICGUID = NewGuidText();
    line.AddUserID = CurUserID;
    line.UpdateUserID = CurUserID;
    line.UpdateTime = Formats::formatDateTime(platform::now());
    // What the grid does not show (or shows as 0) comes from the stored line
    // the merged row was filled from, not from the grid.
    TModelsimpleIC stored = mergedFrom;
    try {
        // If no line is found, the copy in mergedFrom serves instead. A failed read ends the merge
        // before anything has been written.
        if (const auto read = BllSimpleIC::GetModel(mergedFrom.ICGUID))
            stored = *read;
    } catch (const std::exception&) {
        platform::messageBox(this, QStringLiteral("失败"), QStringLiteral("库存合并失败"), platform::MsgIcon::Error);
        return;
    }
    line.ReplaceModel = stored.ReplaceModel;
    line.WarnQuantity = stored.WarnQuantity;
    // With a stored cost of 2.5 shown as 0, the new line keeps 2.5. A user who may see the price
    // saves what the grid holds, including an edited value.
    if (!UserHasDataRule(DataCodes::SeeCostPrice))
        line.PCostPrice = stored.PCostPrice;
    if (!UserHasDataRule(DataCodes::SeeListPrice))
        line.PPrice = stored.PPrice;

    // Lists each source row and then the merged one; it is logged only after the merge has
    // succeeded.
    QString description;
    for (int r = 0; r < ui->ExcelGrid1->RowCount(); ++r)
        description += describeRow(ui->ExcelGrid1, r) + QLatin1Char(';');
    description += QStringLiteral("  合并为:") + describeRow(merged, 0);

    // Every source line deleted and the new line stored, or nothing.
    // Every source line deleted and the new line stored, or nothing; a
    // source line another user changed or removed since the query read it
    // refuses the merge.
    bool stale = false;
    // An empty ollist is refused before MergeStock is called; stale is then still false and the
    // general failure text appears.
    if (ollist.isEmpty() || !BllSimpleIC::MergeStock(ollist, line, &stale)) {
        platform::messageBox(this, QStringLiteral("失败"),
            stale ? BllText::staleCopyText() : QStringLiteral("库存合并失败"), platform::MsgIcon::Error);
        return;
    }
    BllOperateLog().AddLog(QStringLiteral("库存合并完成"), description, QString(), 0, 1);
    platform::messageBox(this, QStringLiteral("保存成功"), QStringLiteral("库存合并完成"));
    // Leads to done(), which clears ollist, so it must come after MergeStock has used the list.
    accept();
}
