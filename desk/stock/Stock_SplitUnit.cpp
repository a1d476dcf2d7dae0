// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Stock_SplitUnit.h"

#include "desk/stock/Stock_SplitUnit.h"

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

// Splits one stock line into several new ones. ExcelGrid1 shows the source line read-only,
// ExcelGrid2 takes the target rows, and applyLimit keeps their quantities within
// oldstock.PQuantity. SaveBtnClick checks the rows, asks, then adds the new lines and lowers the
// source count in one batch. The opener has to fill oldstock and the source row first: nothing
// here sets them before a split is stored.
Tfrm_stocksplit* frm_stocksplit = nullptr;

using namespace StockEntryGrid;

Tfrm_stocksplit::Tfrm_stocksplit(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::Tfrm_stocksplit>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setColumns(ui->ExcelGrid1, lineTitles(false, false));
    for (int c = 0; c < ui->ExcelGrid1->ColCount(); ++c)
        ui->ExcelGrid1->Columns()[c]->setReadOnly(true);
    ui->ExcelGrid1->setRowCount(1);
    setColumns(ui->ExcelGrid2, lineTitles(true, true));
    ui->ExcelGrid2->setAutoAddRow(true);
    ui->ExcelGrid2->setRowCount(2);
    filterNumbers(ui->ExcelGrid2, { ColQuantity, ColCostPrice, ColPrice });
    ui->ExcelGrid2->OnKeyDown = [this](TExcelGrid*, int&, Qt::KeyboardModifiers) { applyLimit(); };
    // The quantity just typed is first checked on its own: with 10 in the source, a typed 12
    // becomes 0. The row is tested against the grid's bounds because its cell is read by that
    // index.
    ui->ExcelGrid2->OnKeyUp = [this](TExcelGrid* g, int&, Qt::KeyboardModifiers) {
        if (g->Col() == ColQuantity && g->Row() >= 0 && g->Row() < g->RowCount()
            && number(g->Cells(ColQuantity, g->Row())) > oldstock.PQuantity)
            g->setCells(ColQuantity, g->Row(), QStringLiteral("0"));
        applyLimit();
    };
    connect(ui->SaveBtn, &QPushButton::clicked, this, &Tfrm_stocksplit::SaveBtnClick);
    connect(ui->ResetBtn, &QPushButton::clicked, this, &QDialog::reject);
    if (!frm_stocksplit)
        frm_stocksplit = this;
}

Tfrm_stocksplit::~Tfrm_stocksplit()
{
    if (frm_stocksplit == this)
        frm_stocksplit = nullptr;
}

TExcelGrid* Tfrm_stocksplit::ExcelGrid1() const
{
    return ui->ExcelGrid1;
}

TExcelGrid* Tfrm_stocksplit::ExcelGrid2() const
{
    return ui->ExcelGrid2;
}

void Tfrm_stocksplit::FormShow()
{
    TbaseDialog::FormShow();
}

// Works from the top down, so earlier rows keep their quantity and a later one gives way. With 10
// in the source, rows of 6, 5 and 4 become 6, 0 and 4: the 5 would make 11, the 4 makes exactly
// 10, which is allowed.
void Tfrm_stocksplit::applyLimit()
{
    TExcelGrid* g = ui->ExcelGrid2;
    double sum = 0;
    for (int r = 0; r < g->RowCount(); ++r) {
        // A blank quantity is skipped and stays blank, so an unused row does not turn into one
        // with "0".
        const QString text = g->Cells(ColQuantity, r);
        if (text.trimmed().isEmpty())
            continue;
        if (sum + number(text) > oldstock.PQuantity)
            g->setCells(ColQuantity, r, QStringLiteral("0"));
        // Read again from the cell, so a row just set to "0" adds nothing to the sum.
        sum += number(g->Cells(ColQuantity, r));
    }
}

void Tfrm_stocksplit::SaveBtnClick()
{
    TExcelGrid* targets = ui->ExcelGrid2;
    // Decides which rows take part: model, brand and package must not be blank and the quantity
    // must be a number. The loops below pass over the other rows; only row 0 is required.
    const auto filled = [targets](int r) {
        for (int c : { ColModel, ColProductor, ColPackage })
            if (targets->Cells(c, r).trimmed().isEmpty())
                return false;
        return IsFloatStr(targets->Cells(ColQuantity, r));
    };
    if (targets->RowCount() < 1 || !filled(0)) {
        platform::messageBox(
            this, QStringLiteral("警告"), QStringLiteral("型号、品牌、封装、数量为必填项"), platform::MsgIcon::Warning);
        return;
    }
    // All widths are checked before the question and the batch, so a text that is too long stops
    // the save with nothing stored. Row numbers in the message count from 1.
    for (int r = 0; r < targets->RowCount(); ++r) {
        if (!filled(r))
            continue;
        if (const QString refused = widthError(lineOfRow(targets, r), r + 1); !refused.isEmpty()) {
            platform::messageBox(this, QStringLiteral("提示"), refused, platform::MsgIcon::Warning);
            return;
        }
    }
    // The grid applies the limit on key events only, so it runs once more over what the cells hold
    // now, before the user confirms.
    applyLimit();
    if (platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("请问您确定要保存吗?"),
            platform::MsgIcon::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;

    const auto failed = [this] {
        platform::messageBox(this, QStringLiteral("失败"), QStringLiteral("库存拆分失败"), platform::MsgIcon::Error);
    };
    const bool seeCost = UserHasDataRule(DataCodes::SeeCostPrice);
    const bool seeList = UserHasDataRule(DataCodes::SeeListPrice);
    // The source row is described now because it is rewritten after the split.
    QString description = QStringLiteral("拆分前：") + describeRow(ui->ExcelGrid1, 0) + QStringLiteral(";拆分为：");
    double total = 0;
    {
        // A return inside this block leaves without a commit. The block also ends the batch before
        // the log is written and the success box appears.
        Batch batch;
        if (!batch.active()) {
            failed();
            return;
        }
        // The new lines take the source line's columns as the screen read
        // them: another user's change of the line since refuses the split.
        if (!BllSimpleIC::StillAsRead(oldstock)) {
            platform::messageBox(this, QStringLiteral("失败"), BllText::staleCopyText(), platform::MsgIcon::Error);
            return;
        }
        for (int r = 0; r < targets->RowCount(); ++r) {
            if (!filled(r))
                continue;
            TModelsimpleIC line = lineOfRow(targets, r);
            // Each new line needs an identity of its own, apart from the source line's ICGUID.
            line.ICGUID = NewGuidText();
            line.AddUserID = CurUserID;
            line.UpdateUserID = CurUserID;
            line.UpdateTime = Formats::formatDateTime(platform::now());
            // Prices the user may not see stay those of the source line.
            if (!seeCost)
                line.PCostPrice = oldstock.PCostPrice;
            if (!seeList)
                line.PPrice = oldstock.PPrice;
            // Summed from the very lines that are stored, so the source loses what they gain:
            // targets of 3 and 4 give a change of -7 below.
            total += line.PQuantity;
            description += describeRow(targets, r) + QLatin1Char(';');
            if (!BllSimpleIC::AddSimple(false, line)) {
                failed();
                return;
            }
        }
        // The commit is tried only after the source count was lowered; otherwise the new lines
        // would add stock that nothing gave up.
        if (!BllSimpleIC::UpdateCount(oldstock, -total) || !batch.commit()) {
            failed();
            return;
        }
    }
    BllOperateLog().AddLog(QStringLiteral("库存拆分完成"), QString(), description, 0, 1);
    platform::messageBox(this, QStringLiteral("保存成功"), QStringLiteral("库存拆分完成"));

    // The source row shows the line as now stored and the targets are
    // empty, so a second "保存" cannot split the same quantity again.
    try {
        if (const auto read = BllSimpleIC::GetModel(oldstock.ICGUID)) {
            // The next split on this open form then measures its limit and StillAsRead against the
            // stored line: after giving 7 of 10, only 3 are left to split.
            oldstock = *read;
            putLine(ui->ExcelGrid1, 0, oldstock,
                seeCost ? Formats::formatFloat(oldstock.PCostPrice) : QStringLiteral("0"),
                seeList ? Formats::formatFloat(oldstock.PPrice) : QStringLiteral("0"));
        }
    } catch (const std::exception&) {
        // the pool showed its box; the split itself is stored
    }
    targets->Clear();
    targets->setRowCount(2);
}
