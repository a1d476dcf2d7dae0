// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_StockTypeInputUnit.h"

#include "desk/stock/StockTypeInputUnit.h"

#include "controls/ExcelGrid.h"
#include "core/Formats.h"
#include "core/Guid.h"
#include "core/Utils.h"
#include "core/bll/BllText.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "desk/kit/StockEntryGrid.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QMenu>
#include <QProgressDialog>

// Adds or edits stock lines in bulk through a grid, in the mode the caller sets in opertype before
// the showing. FormShow fits texts and column rights to the mode; SaveBtnClick confirms, checks
// the text widths of the valid rows and hands over to saveAdd or saveModify, which each write
// inside one Batch. In modify mode grid row r belongs to Oldlist[r], so the caller must fill both
// in the same order and nothing may shift the rows. Ending the dialog through done empties the
// grid and Oldlist, so both must be filled anew for the next showing.
TStockTypeInputForm* StockTypeInputForm = nullptr;

using namespace StockEntryGrid;

TStockTypeInputForm::TStockTypeInputForm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TStockTypeInputForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    QStringList titles = lineTitles(false, false);
    // The star marks the two columns validRow needs filled before a row is saved.
    titles[ColModel] = QStringLiteral("型号*");
    titles[ColQuantity] = QStringLiteral("数量*");
    // Appended after the shared columns, so the Col indexes used here keep their places.
    titles << QStringLiteral("替换型号");
    setColumns(ui->ExcelGrid1, titles);
    filterNumbers(ui->ExcelGrid1, { ColQuantity, ColCostPrice, ColPrice });
    // However many rows are pasted or added, the grid keeps at most 60000.
    ui->ExcelGrid1->OnInsertRow = [](TExcelGrid* g, int) {
        if (g->RowCount() > kMaxRows)
            g->setRowCount(kMaxRows);
    };
    ClearGrid();

    // The grid's copy and paste go through its own keys; this menu is kept
    // for the screen's commands, shown by no control.
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("StockPopupMenu"));
    const auto item = [this](const char* name, const QString& text, auto handler) {
        QAction* a = m_popup->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    TExcelGrid* grid = ui->ExcelGrid1;
    QAction* addrow = item("addrow", QStringLiteral("添加行"), [grid] {
        if (grid->RowCount() < kMaxRows)
            grid->AddRow();
    });
    QAction* delrow = item("delrow", QStringLiteral("删除行"), [grid] {
        if (grid->RowCount() > 0 && grid->Row() >= 0)
            grid->DeleteRow(grid->Row());
    });
    // With no current row, a Row() below 0 becomes 0 and the new row goes to the top.
    QAction* insrow = item("InsRow", QStringLiteral("插入行"), [grid] { grid->InsertRow(qMax(0, grid->Row())); });
    item("Copyitem", QStringLiteral("复制"), [grid] {
        if (grid->RowCount() > 0)
            grid->CopyToClipboard();
    });
    item("PasteItem", QStringLiteral("粘贴"), [grid] { grid->PasteFromClipboard(); });
    // Checked at each opening, since opertype can change between showings. In modify mode adding
    // or deleting a row would pair the later rows with the wrong entries of Oldlist.
    connect(m_popup, &QMenu::aboutToShow, this, [this, addrow, delrow, insrow] {
        for (QAction* a : { addrow, delrow, insrow })
            a->setEnabled(opertype == OTAdd);
    });

    connect(ui->SaveBtn, &QPushButton::clicked, this, &TStockTypeInputForm::SaveBtnClick);
    connect(ui->ResetBtn, &QPushButton::clicked, this, &TStockTypeInputForm::ResetBtnClick);
    // The first form made becomes the global one; a later one leaves it alone, and the destructor
    // clears it only for its owner.
    if (!StockTypeInputForm)
        StockTypeInputForm = this;
}

TStockTypeInputForm::~TStockTypeInputForm()
{
    if (StockTypeInputForm == this)
        StockTypeInputForm = nullptr;
}

TExcelGrid* TStockTypeInputForm::ExcelGrid1() const
{
    return ui->ExcelGrid1;
}

void TStockTypeInputForm::ClearGrid()
{
    ui->ExcelGrid1->Clear();
    ui->ExcelGrid1->setRowCount(kStartRows);
}

void TStockTypeInputForm::FormShow()
{
    const bool adding = opertype == OTAdd;
    ui->Notelbl->setText(adding
            ? QStringLiteral("备注：最多一次新增5000条，表格右键可删除/新增行、复制/粘贴(支持从Excel表格"
                             "直接粘贴多行数据)")
            : QStringLiteral("备注：若非必要请不要修改库存的型号列"));
    ui->ResetBtn->setText(adding ? QStringLiteral("重置") : QStringLiteral("关闭"));
    // In modify mode the rows stay one per loaded stock line.
    ui->ExcelGrid1->setAutoAddRow(adding);
    // Prices the user may not see are shown as 0 and cannot be typed over:
    // the save keeps the stored ones.
    ui->ExcelGrid1->Columns()[ColCostPrice]->setReadOnly(!adding && !UserHasDataRule(DataCodes::SeeCostPrice));
    ui->ExcelGrid1->Columns()[ColPrice]->setReadOnly(!adding && !UserHasDataRule(DataCodes::SeeListPrice));
    TbaseDialog::FormShow();
}

// The width check and both saves share this test, so they agree on which rows count. A model of
// spaces fails, as does a quantity such as "abc"; other columns play no part.
bool TStockTypeInputForm::validRow(const TExcelGrid* grid, int row)
{
    return !grid->Cells(ColModel, row).trimmed().isEmpty() && IsFloatStr(grid->Cells(ColQuantity, row).trimmed());
}

void TStockTypeInputForm::ResetBtnClick()
{
    if (opertype == OTAdd)
        ClearGrid();
    else
        reject();
}

void TStockTypeInputForm::SaveBtnClick()
{
    if (platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("请问您确定要保存吗?"),
            platform::MsgIcon::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    const int rows = ui->ExcelGrid1->RowCount();
    // Every row is checked before anything is stored: a text longer than
    // its column is refused with the row named, never cut.
    for (int r = 0; r < rows; ++r) {
        if (!validRow(ui->ExcelGrid1, r))
            continue;
        if (const QString refused = widthError(lineOfRow(ui->ExcelGrid1, r), r + 1); !refused.isEmpty()) {
            platform::messageBox(this, QStringLiteral("提示"), refused, platform::MsgIcon::Warning);
            return;
        }
    }
    int stored = 0;
    const bool saved = opertype == OTAdd ? saveAdd(stored) : saveModify(stored);
    if (!saved)
        return; // said why; the grid keeps every row
    BllOperateLog().AddLog(
        opertype == OTAdd ? QStringLiteral("库存粘贴入库保存成功") : QStringLiteral("库存修改保存成功"), QString(),
        QString(), 0, 0);
    // With 10 grid rows of which 3 are valid this reads 10, 3 and 7: blank rows count among the
    // last.
    platform::messageBox(this, QStringLiteral("保存成功"),
        QStringLiteral("记录总数：%1 正确的记录数：%2 异常记录数：%3").arg(rows).arg(stored).arg(rows - stored));
    accept();
}

bool TStockTypeInputForm::saveAdd(int& stored)
{
    TExcelGrid* grid = ui->ExcelGrid1;
    QList<TModelsimpleIC> lines;
    const QString now = Formats::formatDateTime(platform::now());
    for (int r = 0; r < grid->RowCount(); ++r) {
        if (!validRow(grid, r))
            continue;
        TModelsimpleIC line = lineOfRow(grid, r);
        line.ICGUID = NewGuidText();
        line.AddUserID = CurUserID;
        line.UpdateUserID = CurUserID;
        line.UpdateTime = now;
        lines << line;
    }
    // No valid row is no failure: the caller reports 0 stored, and no transaction is opened.
    if (lines.isEmpty())
        return true;

    // All rows or none: a failure or a cancel leaves the stock as it was and
    // the rows in the grid.
    Batch batch;
    if (!batch.active()) {
        platform::messageBox(
            this, QStringLiteral("失败"), QStringLiteral("保存失败：无法开始数据库事务"), platform::MsgIcon::Error);
        return false;
    }
    QProgressDialog bar(QStringLiteral("正在保存..."), QStringLiteral("取消"), 0, int(lines.size()), this);
    bar.setObjectName(QStringLiteral("SaveProgress"));
    bar.setWindowModality(Qt::WindowModal);
    // Up to 10000 lines fit in one chunk and the bar waits 2 seconds before it shows; with more it
    // shows at once.
    bar.setMinimumDuration(lines.size() > kSaveChunk ? 0 : 2000);
    // 25000 lines go as 10000, 10000 and 5000, since mid stops at the end of the list.
    for (qsizetype from = 0; from < lines.size(); from += kSaveChunk) {
        QList<TModelsimpleIC> chunk = lines.mid(from, kSaveChunk);
        if (!BllSimpleIC::Add(chunk)) {
            // The numbers count valid lines, not grid rows: a failing second chunk of 25000 lines
            // names 10001 to 20000.
            platform::messageBox(this, QStringLiteral("失败"),
                QStringLiteral("保存失败：第%1至%2条正确记录未能保存，本次未保存任何记录")
                    .arg(from + 1)
                    .arg(from + chunk.size()),
                platform::MsgIcon::Error);
            return false;
        }
        bar.setValue(int(from + chunk.size()));
        // Delivers a click on the cancel button, which can take effect only between two chunks.
        // Returning before the commit drops the chunks already added.
        QApplication::processEvents();
        if (bar.wasCanceled()) {
            platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("已取消保存，本次未保存任何记录"));
            return false;
        }
    }
    if (!batch.commit()) {
        platform::messageBox(
            this, QStringLiteral("失败"), QStringLiteral("保存失败：数据库未能提交"), platform::MsgIcon::Error);
        return false;
    }
    stored = int(lines.size());
    return true;
}

// Writes each valid row over its line in Oldlist, all in one batch. The first row that fails ends
// the save, and returning without the commit undoes the rows before it.
bool TStockTypeInputForm::saveModify(int& stored)
{
    TExcelGrid* grid = ui->ExcelGrid1;
    const bool seeCost = UserHasDataRule(DataCodes::SeeCostPrice);
    const bool seeList = UserHasDataRule(DataCodes::SeeListPrice);
    Batch batch;
    if (!batch.active()) {
        platform::messageBox(
            this, QStringLiteral("失败"), QStringLiteral("保存失败：无法开始数据库事务"), platform::MsgIcon::Error);
        return false;
    }
    // Every part the save touches is locked at once, in the order all desks
    // take them in, before any line is read again.
    QStringList parts;
    // Both the old and the new part are listed: a row changed from A1 to B2 locks both. Invalid
    // rows are listed too, which only widens the lock.
    for (int r = 0; r < grid->RowCount() && r < Oldlist.size(); ++r)
        parts << Oldlist[r].PModel << grid->Cells(StockEntryGrid::ColModel, r);
    if (!BllSimpleIC::LockPartNumbers(parts)) {
        platform::messageBox(this, QStringLiteral("失败"), QStringLiteral("保存失败"), platform::MsgIcon::Error);
        return false;
    }
    int count = 0;
    // Stops at the shorter of grid and Oldlist, so a grid row without a stored line is never
    // written.
    for (int r = 0; r < grid->RowCount() && r < Oldlist.size(); ++r) {
        if (!validRow(grid, r))
            continue; // its line stays as it was
        const TModelsimpleIC& old = Oldlist[r];
        TModelsimpleIC line = lineOfRow(grid, r);
        // Taken from the line as it was read, since the grid does not show these fields; ICID and
        // ICGUID also tie the edited row to its stored line.
        line.ICID = old.ICID;
        line.ICGUID = old.ICGUID;
        line.WarnQuantity = old.WarnQuantity;
        line.AddUserID = old.AddUserID;
        line.UpdateUserID = CurUserID;
        line.UpdateTime = Formats::formatDateTime(platform::now());
        // A price the user was shown as 0 keeps its stored value.
        if (!seeCost)
            line.PCostPrice = old.PCostPrice;
        if (!seeList)
            line.PPrice = old.PPrice;
        bool stale = false;
        // Gets the line both as read and as edited. When stale is set, the copy the user edited is
        // out of date, which has its own message; other failures fall to the one below.
        if (!BllSimpleIC::UpdatestockKeepMoves(old, line, &stale)) {
            if (stale) {
                platform::messageBox(this, QStringLiteral("失败"),
                    QStringLiteral("第%1行：").arg(r + 1) + BllText::staleCopyText(), platform::MsgIcon::Error);
                return false;
            }
            platform::messageBox(this, QStringLiteral("失败"),
                QStringLiteral("保存失败：第%1行的库存未能保存（可能已被删除），本次未保存任何修改").arg(r + 1),
                platform::MsgIcon::Error);
            return false;
        }
        ++count;
    }
    if (!batch.commit()) {
        platform::messageBox(
            this, QStringLiteral("失败"), QStringLiteral("保存失败：数据库未能提交"), platform::MsgIcon::Error);
        return false;
    }
    stored = count;
    return true;
}

// accept, reject and the window's close button all end here, so the clean-up runs however the
// dialog is left. After it the caller finds neither the rows nor Oldlist.
void TStockTypeInputForm::done(int result)
{
    FormClose();
    TbaseDialog::done(result);
}

void TStockTypeInputForm::FormClose()
{
    Oldlist.clear();
    ClearGrid();
}
