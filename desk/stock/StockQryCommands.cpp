/*
 * Carries out the commands of the stock query screen, whose buttons the constructor connects to
 * the handlers here. Typically a handler reads the selected rows from the form's query model,
 * obtains another screen through target, fills it with cell texts and line records, shows it and
 * reopens the query so that changes appear. Cell texts of prices pass through gatedPrice, while
 * the records from lineOf carry the stored prices. Deleting, totalling and tidy merging do their
 * work here, the last as one batch. The registration of the screens used by several handlers
 * stands at the end.
 */
#include "desk/stock/StockQryCommands.h"

#include "controls/ExcelGrid.h"
#include "core/DataSet.h"
#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/InstallSettings.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "core/bll/StockUploadText.h"
#include "desk/kit/ChoseOptionUnit.h"
#include "desk/kit/GridCsvExport.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/StockEntryGrid.h"
#include "desk/kit/StockQryGrid.h"
#include "desk/kit/StockQryModel.h"
#include "desk/stock/CleanMergerUnit.h"
#include "desk/stock/StockLackFileScreens.h"
#include "desk/stock/StockQryUnit.h"
#include "desk/stock/StockTypeInputUnit.h"
#include "desk/stock/Stock_MergeUnit.h"
#include "desk/stock/Stock_SplitUnit.h"
#include "desk/stock/Stock_WarnUnit.h"
#include "desk/upload/UploadSiteDriver.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

namespace
{

const QString kCaption = QStringLiteral("提示");

// Options that are off add an empty part, so differences in that field do not keep two lines
// apart.
QString trimmedKey(const TModelsimpleIC& r, const TidyOptions& o)
{
    // The parts two neighbours must share, trimmed, exactly as written.
    QString key = r.PModel.trimmed();
    // The separator keeps the parts from running together: brand "AB" with package "C" and brand
    // "A" with package "BC" give different keys.
    const QChar sep(0x1F);
    key += sep + (o.brand ? r.PProductor.trimmed() : QString());
    key += sep + (o.package ? r.PPackage.trimmed() : QString());
    key += sep + (o.year ? r.PProductDate.trimmed() : QString());
    key += sep + (o.location ? r.StoreLocation.trimmed() : QString());
    key += sep + (o.supplier ? r.CompanyCode.trimmed() : QString());
    return key;
}

} // namespace

// Compares each line with the group opened last, so lines of equal key must be neighbours in the
// input. Keys A, A, B, A give one group, the first A with the second merged into it; the last A
// stands alone and is dropped along with B. The first line of a run is the one kept.
QList<TidyGroup> planTidyMerge(const QList<TModelsimpleIC>& ordered, const TidyOptions& options)
{
    QList<TidyGroup> groups;
    QString keptKey;
    for (const TModelsimpleIC& line : ordered) {
        const QString key = trimmedKey(line, options);
        if (!groups.isEmpty() && key == keptKey) {
            groups.last().merged << line;
            continue;
        }
        keptKey = key;
        groups << TidyGroup { line, {} };
    }
    groups.removeIf([](const TidyGroup& g) { return g.merged.isEmpty(); });
    return groups;
}

TStockQryCommands::TStockQryCommands(TStockQryForm* form)
    : QObject(form)
    , m_form(form)
{
    setObjectName(QStringLiteral("StockQryCommands"));
    const auto bind = [this](const char* name, void (TStockQryCommands::*handler)()) {
        // Buttons are found by object name; one the form does not have is skipped without a
        // message, so renaming a button in the form cuts off its command.
        if (auto* button = m_form->findChild<QPushButton*>(QLatin1String(name)))
            connect(button, &QPushButton::clicked, this, handler);
    };
    bind("PnlQuotePrice", &TStockQryCommands::PnlQuotePriceClick);
    bind("PnlSales", &TStockQryCommands::PnlSalesClick);
    bind("btnwarn", &TStockQryCommands::btnwarnClick);
    bind("btndel", &TStockQryCommands::btndelClick);
    bind("btnmodify", &TStockQryCommands::btnmodifyClick);
    bind("btnmerge", &TStockQryCommands::btnmergeClick);
    bind("btnsplit", &TStockQryCommands::btnsplitClick);
    bind("btncopy", &TStockQryCommands::btncopyClick);
    bind("btnadd", &TStockQryCommands::btnaddClick);
    bind("btnCountmoney", &TStockQryCommands::btnCountmoneyClick);
    bind("btnoutput", &TStockQryCommands::btnoutputClick);
    bind("btnuploadsetup", &TStockQryCommands::btnuploadsetupClick);
    bind("btnupload", &TStockQryCommands::btnuploadClick);
    // A double click on a row is the modify command, under its key.
    connect(m_form, &TStockQryForm::modifyRequested, this, [this](int) {
        // The double click does not pass through the button, so the user's rule is tested here,
        // under the form's object name followed by "btnmodify".
        if (UserHasRule(m_form->objectName() + QStringLiteral("btnmodify")))
            btnmodifyClick();
    });
}

QList<int> TStockQryCommands::selectedRows() const
{
    // A closed query yields no rows, so callers that test for an empty selection need no separate
    // test for an open query.
    if (!m_form->ADOQuery1->isOpen())
        return {};
    return m_form->grid()->selectedDataRows();
}

bool TStockQryCommands::hasRows() const
{
    return m_form->ADOQuery1->isOpen() && m_form->ADOQuery1->dataRowCount() > 0;
}

QString TStockQryCommands::text(int dataRow, const QString& field) const
{
    return MemDataSet::valueText(m_form->ADOQuery1->fieldValue(dataRow, field));
}

// A hidden price becomes the text "0", not an empty cell, so the receiving screens still get
// something that reads as a number.
QString TStockQryCommands::gatedPrice(int dataRow, const QString& field, const QString& code) const
{
    return UserHasDataRule(code) ? text(dataRow, field) : QStringLiteral("0");
}

// Builds the record from the query's fields by name, with the stored prices whatever the user may
// see. Whoever displays it has to take the price texts from gatedPrice instead.
TModelsimpleIC TStockQryCommands::lineOf(int dataRow) const
{
    const TStockQryModel* m = m_form->ADOQuery1;
    const auto v = [m, dataRow](const char* field) { return m->fieldValue(dataRow, QLatin1String(field)); };
    const auto s = [&v](const char* field) { return MemDataSet::valueText(v(field)); };
    TModelsimpleIC r;
    r.ICID = MemDataSet::toInteger(v("ICID"));
    r.ICGUID = s("ICGUID");
    r.PModel = s("PModel");
    r.PProductor = s("PProductor");
    r.PProductDate = s("PProductDate");
    r.PPackage = s("PPackage");
    r.PQuantity = MemDataSet::toFloat(v("PQuantity"));
    r.PCostPrice = MemDataSet::toFloat(v("PCostPrice"));
    r.PPrice = MemDataSet::toFloat(v("PPrice"));
    r.StoreLocation = s("StoreLocation");
    r.Marking = s("Marking");
    r.PMemo = s("PMemo");
    r.Description = s("Description");
    r.Packaging = s("Packaging");
    r.CompanyCode = s("CompanyCode");
    r.Punit = s("PUnit");
    r.WarnQuantity = MemDataSet::toFloat(v("WarnQuantity"));
    r.AddUserID = MemDataSet::toInteger(v("AddUserID"));
    r.UpdateUserID = MemDataSet::toInteger(v("UpdateUserID"));
    r.UpdateTime = s("UpdateTime");
    r.ReplaceModel = s("ReplaceModel");
    return r;
}

// The record goes to the grid with its stored prices, and the two gated texts go beside it for
// display. The replacement model is removed from a copy unless the caller asks for it.
void TStockQryCommands::putRow(TExcelGrid* grid, int row, int dataRow, bool replaceModel) const
{
    const TModelsimpleIC line = lineOf(dataRow);
    TModelsimpleIC shown = line;
    if (!replaceModel)
        shown.ReplaceModel.clear();
    StockEntryGrid::putLine(grid, row, shown,
        gatedPrice(dataRow, QStringLiteral("PCostPrice"), DataCodes::SeeCostPrice),
        gatedPrice(dataRow, QStringLiteral("PPrice"), DataCodes::SeeListPrice));
}

QWidget* TStockQryCommands::target(const QString& name, const QString& what, const QVariantMap& values) const
{
    return screens::openable(m_form, name, what, values);
}

// A dialog blocks here until it is closed, so a reopen placed after this call reads what the
// dialog stored. For another kind of widget show returns at once and the caller goes on while the
// screen is open. Null does nothing.
void TStockQryCommands::showModal(QWidget* screen) const
{
    if (auto* dialog = qobject_cast<QDialog*>(screen)) {
        platform::showModal(dialog);
    } else if (screen) {
        screen->setWindowModality(Qt::ApplicationModal);
        screen->show();
    }
}

void TStockQryCommands::reopen() const
{
    m_form->ADOQuery1->reopen();
}

namespace
{

/// The grid a screen owns under the name `name`, emptied to no rows.
TExcelGrid* emptiedGrid(QWidget* screen, const char* name)
{
    // The search covers nested children too. The result is null when there is no screen or no grid
    // of that name.
    auto* grid = screen ? screen->findChild<TExcelGrid*>(QLatin1String(name)) : nullptr;
    if (grid) {
        grid->Clear();
        grid->setRowCount(0);
    }
    return grid;
}

QString partText(const TModelsimpleIC& r)
{
    return QStringLiteral("型号") + r.PModel + QStringLiteral("品牌") + r.PProductor + QStringLiteral("封装")
        + r.PPackage + QStringLiteral("年份") + r.PProductDate;
}

} // namespace

void TStockQryCommands::PnlQuotePriceClick()
{
    QWidget* screen = target(QStringLiteral("QuotePriceInputFrm"), QStringLiteral("询价录入"),
        { { QStringLiteral("opertype"), int(OTAdd) } });
    if (!screen)
        return;
    TExcelGrid* grid = emptiedGrid(screen, "ExcelGrid1");
    const QList<int> rows = selectedRows();
    QString logged;
    if (grid) {
        if (rows.isEmpty()) {
            // Without a selection the inquiry opens with one blank row to type into, so this
            // command also works on an empty or closed query.
            grid->setRowCount(1);
        } else {
            grid->setRowCount(int(rows.size()));
            for (int i = 0; i < rows.size(); ++i) {
                const int r = rows[i];
                grid->setCells(0, i, text(r, QStringLiteral("PModel")));
                // The quantity of the stock line is not carried over: column 1 starts at "0".
                // Column 5 is not filled.
                grid->setCells(1, i, QStringLiteral("0"));
                grid->setCells(2, i, text(r, QStringLiteral("PProductor")));
                grid->setCells(3, i, text(r, QStringLiteral("PPackage")));
                grid->setCells(4, i, text(r, QStringLiteral("PProductDate")));
                grid->setCells(6, i, gatedPrice(r, QStringLiteral("PPrice"), DataCodes::SeeListPrice));
            }
        }
    }
    for (int r : rows)
        logged += partText(lineOf(r)) + QLatin1Char(';');
    BllOperateLog().AddLog(QStringLiteral("执行查询窗口的记录询报价"), QString(), logged, 0, 1);
    showModal(screen);
}

void TStockQryCommands::PnlSalesClick()
{
    // The first six selected lines become the lines of a new sales order,
    // handed to the sales order screen by name.
    if (!m_form->ADOQuery1->isOpen() || m_form->ADOQuery1->dataRowCount() == 0)
        return;
    // With fewer than six rows selected mid returns what there is; with none the order screen gets
    // an empty list of rows.
    const QList<int> rows = selectedRows().mid(0, 6);
    QVariantList cells;
    QString logged;
    for (int r : rows) {
        const TModelsimpleIC line = lineOf(r);
        // The receiving screen gets the cells by position, so the order matters and the two empty
        // strings hold places 8 and 9, counted from 0. Without them the location, memo and
        // supplier code would move from 10, 11 and 12 to 8, 9 and 10.
        cells << QVariant(QStringList { line.PModel, line.PProductor, line.PPackage, line.PProductDate, line.Punit,
            gatedPrice(r, QStringLiteral("PCostPrice"), DataCodes::SeeCostPrice),
            gatedPrice(r, QStringLiteral("PPrice"), DataCodes::SeeListPrice), text(r, QStringLiteral("PQuantity")),
            QString(), QString(), line.StoreLocation, line.PMemo, line.CompanyCode });
        logged += partText(line) + QStringLiteral("编码") + line.CompanyCode + QLatin1Char(';');
    }
    // The rows travel in the values of the request, so they have to be complete before the screen
    // is asked for.
    QWidget* screen = target(QStringLiteral("Order_AddSellForm"), QStringLiteral("销售单"),
        { { QStringLiteral("opertype"), int(OTAdd) }, { QStringLiteral("clear"), true },
            { QStringLiteral("rows"), cells } });
    if (!screen)
        return;
    BllOperateLog().AddLog(QStringLiteral("执行查询窗口的出销售单"), QString(), logged, 0, 1);
    showModal(screen);
    reopen();
}

void TStockQryCommands::btnwarnClick()
{
    if (!hasRows())
        return;
    const QList<int> rows = selectedRows();
    QWidget* screen = target(QStringLiteral("Stock_WarnForm"), QStringLiteral("库存预警"));
    auto* form = qobject_cast<TStock_WarnForm*>(screen);
    if (!form)
        return;
    TExcelGrid* grid = emptiedGrid(form, "ExcelGrid1");
    // Oldlist runs parallel to the grid: its entry i is the record behind grid row i. Both are
    // emptied first, since the screen may be an instance used before.
    form->Oldlist.clear();
    grid->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const int r = rows[i];
        const TModelsimpleIC line = lineOf(r);
        const QString cells[] = { line.PModel, line.PProductor, line.PPackage, text(r, QStringLiteral("PQuantity")),
            Formats::formatFloat(line.WarnQuantity), line.PProductDate, line.Packaging,
            gatedPrice(r, QStringLiteral("PCostPrice"), DataCodes::SeeCostPrice),
            gatedPrice(r, QStringLiteral("PPrice"), DataCodes::SeeListPrice), line.Punit, line.StoreLocation,
            line.Marking, line.CompanyCode };
        // The cells go to columns 0 to 12 in the order of the array. A price hidden from the user
        // shows as "0" here, while the record added to Oldlist keeps the stored value.
        for (int c = 0; c < int(std::size(cells)); ++c)
            grid->setCells(c, i, cells[c]);
        form->Oldlist << line;
    }
    BllOperateLog().AddLog(QStringLiteral("执行查询窗口的库存预警"), QString(), QString(), 0, 0);
    showModal(form);
    reopen();
}

void TStockQryCommands::btndelClick()
{
    if (!hasRows())
        return;
    const QList<int> rows = selectedRows();
    if (platform::messageBox(m_form, QStringLiteral("请问"),
            QStringLiteral("确定要删除当前选择的%1条记录吗？").arg(rows.size()), platform::MsgIcon::Question,
            QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    if (rows.isEmpty())
        return;
    // The records are copied out before the first deletion, so both the deletions and their log
    // texts work without going back to the grid.
    QList<TModelsimpleIC> lines;
    for (int r : rows)
        lines << lineOf(r);
    int failed = 0;
    // Each line is deleted on its own, not in a batch: a failure is counted and the rest go on. Of
    // five lines with one failure, four are deleted and logged and the message reports one.
    for (const TModelsimpleIC& l : lines) {
        if (!BllSimpleIC::DelByGid(l.ICGUID)) {
            ++failed;
            continue;
        }
        // The log row follows the deletion it records.
        BllOperateLog().AddLog(QStringLiteral("删除库存"), QString(),
            QStringLiteral("型号") + l.PModel + QStringLiteral("品牌") + l.PProductor + QStringLiteral("年份")
                + l.PProductDate + QStringLiteral("封装") + l.PPackage + QStringLiteral("包装") + l.Packaging
                + QStringLiteral("编码") + l.CompanyCode + QStringLiteral("备注") + l.PMemo,
            0, 1);
    }
    // Reopened before the message, so the grid behind the box already shows which lines remain.
    reopen();
    if (failed > 0)
        platform::messageBox(m_form, kCaption,
            QStringLiteral("删除失败：%1条库存未能删除（可能已被他人删除）").arg(failed), platform::MsgIcon::Warning);
}

void TStockQryCommands::btnmodifyClick()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    auto* form
        = qobject_cast<TStockTypeInputForm*>(target(QStringLiteral("StockTypeInputForm"), QStringLiteral("库存编辑")));
    if (!form)
        return;
    TExcelGrid* grid = form->ExcelGrid1();
    grid->BeginUpdate();
    grid->Clear();
    grid->setRowCount(int(rows.size()));
    // The setter registered for this screen falls back to OTAdd and empties Oldlist and the grid,
    // so the mode and the rows are set only after target has returned.
    form->opertype = OTmodi;
    form->Oldlist.clear();
    for (int i = 0; i < rows.size(); ++i) {
        // The replacement model and the stored prices go with the row, so a
        // save keeps them.
        putRow(grid, i, rows[i], true);
        // Entry i of Oldlist is the line as it was read for grid row i, so the two must be filled
        // in the same order.
        form->Oldlist << lineOf(rows[i]);
    }
    grid->EndUpdate();
    showModal(form);
    reopen();
}

void TStockQryCommands::btnmergeClick()
{
    if (!hasRows())
        return;
    const QList<int> rows = selectedRows();
    if (rows.size() < 2) {
        platform::messageBox(m_form, kCaption, QStringLiteral("合并库存至少需要选择两条记录"));
        return;
    }
    auto* form = qobject_cast<Tfrm_stockmerge*>(target(QStringLiteral("frm_stockmerge"), QStringLiteral("库存合并")));
    if (!form)
        return;
    emptiedGrid(form, "ExcelGrid1");
    form->ollist.clear();
    // The merged row starts as the focused line (the first selected when
    // the focus is elsewhere).
    int current = m_form->grid()->currentDataRow();
    // With rows 3, 7 and 9 selected and the focus on 5, the merged row starts from 3; with the
    // focus on 7 it starts from 7. This keeps a line outside the selection from becoming the
    // result.
    if (current < 0 || !rows.contains(current))
        current = rows.first();
    form->ExcelGrid2()->Clear();
    form->ExcelGrid2()->setRowCount(1);
    // ExcelGrid2 holds the single result row and ExcelGrid1 the lines to be merged. mergedFrom and
    // ollist carry the matching records, with the stored prices that the cells may hide.
    putRow(form->ExcelGrid2(), 0, current);
    form->mergedFrom = lineOf(current);
    form->ExcelGrid1()->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        putRow(form->ExcelGrid1(), i, rows[i]);
        form->ollist << lineOf(rows[i]);
    }
    showModal(form);
    reopen();
}

void TStockQryCommands::btnsplitClick()
{
    if (!hasRows())
        return;
    const QList<int> rows = selectedRows();
    // An empty selection is refused here as well, so rows.first() below has a row to return.
    if (rows.size() != 1) {
        platform::messageBox(m_form, kCaption, QStringLiteral("一次只能拆分一条库存"));
        return;
    }
    auto* form = qobject_cast<Tfrm_stocksplit*>(target(QStringLiteral("frm_stocksplit"), QStringLiteral("库存拆分")));
    if (!form)
        return;
    form->ExcelGrid1()->Clear();
    form->ExcelGrid1()->setRowCount(1);
    form->ExcelGrid2()->Clear();
    // Two blank rows stand ready for the parts; the line being split is in ExcelGrid1 and its full
    // record in oldstock.
    form->ExcelGrid2()->setRowCount(2);
    // The selected line, wherever the focus stands.
    putRow(form->ExcelGrid1(), 0, rows.first());
    form->oldstock = lineOf(rows.first());
    showModal(form);
    reopen();
}

bool TStockQryCommands::tidyMerge(const TidyOptions& options, int& merged)
{
    // Set first, so that each early return, failed or not, reports no merged lines; the count is
    // filled in only after the commit.
    merged = 0;
    QList<TidyGroup> groups;
    try {
        // The plan relies on the part order of this list to bring equal lines together. It is made
        // before the batch begins, which is why the quantities are read again below.
        groups = planTidyMerge(BllSimpleIC::GetAllInPartOrder(), options);
    } catch (const std::exception&) {
        return false; // the pool showed its box
    }
    // Nothing to merge counts as success, without a batch or a log entry.
    if (groups.isEmpty())
        return true;
    // Counts the lines to be deleted, not those kept: groups with two and one merged lines give 3,
    // which is the bar's range and the number logged.
    int lines = 0;
    for (const TidyGroup& g : groups)
        lines += int(g.merged.size());

    QProgressDialog bar(QStringLiteral("正在整理合并库存..."), QStringLiteral("取消"), 0, lines, m_form);
    bar.setObjectName(QStringLiteral("TidyProgress"));
    bar.setWindowModality(Qt::WindowModal);
    bar.setMinimumDuration(1000);
    // One batch: every group merged, or the table as it was. Quantities
    // move as they stand when each line is deleted, so what other desks
    // booked since the lines were read is kept.
    StockEntryGrid::Batch batch;
    if (!batch.active())
        return false;
    int done = 0;
    try {
        for (const TidyGroup& g : groups) {
            // Suppose two merged lines were planned with quantities 5 and 3, and another desk has
            // since taken 2 from the first. The fresh reads give 3 and 3, so 6 is moved, not 8.
            double moved = 0;
            for (const TModelsimpleIC& m : g.merged) {
                const std::optional<TModelsimpleIC> now = BllSimpleIC::GetModel(m.ICGUID);
                // A line that has vanished since the plan or cannot be deleted ends the run before
                // the commit, so the groups already handled are not kept either.
                if (!now || !BllSimpleIC::DelByGid(m.ICGUID))
                    return false;
                moved += now->PQuantity;
                bar.setValue(++done);
            }
            // The kept line is read again too, so UpdateCount works from its present record and
            // not from the one in the plan.
            const std::optional<TModelsimpleIC> kept = BllSimpleIC::GetModel(g.kept.ICGUID);
            if (!kept || !BllSimpleIC::UpdateCount(*kept, moved))
                return false;
            // Lets a click on the cancel button arrive. The test comes after each group, so a
            // cancel takes effect once the current group is through.
            QApplication::processEvents();
            if (bar.wasCanceled())
                return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    // The count and the log entry follow the commit, so a run that failed or was cancelled leaves
    // no entry claiming merged lines.
    if (!batch.commit())
        return false;
    merged = lines;
    BllOperateLog().AddLog(QStringLiteral("库存整理合并"), QString(),
        QStringLiteral("合并%1组，删除%2条库存").arg(groups.size()).arg(lines), 0, 1);
    return true;
}

void TStockQryCommands::btncopyClick()
{
    auto* options
        = qobject_cast<TCleanMergeFrm*>(target(QStringLiteral("CleanMergeFrm"), QStringLiteral("库存整理合并")));
    if (!options || platform::showModal(options) != QDialog::Accepted)
        return;
    auto* button = m_form->findChild<QPushButton*>(QStringLiteral("btncopy"));
    // The merge runs the event loop between groups, so the button is blocked meanwhile; otherwise
    // a click could start a second merge inside the first.
    if (button)
        ScreenRules::setStateAllows(button, false);
    TidyOptions o;
    o.brand = options->byBrand();
    o.package = options->byPackage();
    o.year = options->byYear();
    o.location = options->byCode();
    o.supplier = options->byStore();
    int merged = 0;
    const bool ok = tidyMerge(o, merged);
    if (button)
        ScreenRules::setStateAllows(button, true);
    // A cancel and a failure both arrive as false, and in both cases no merge was committed.
    if (!ok) {
        platform::messageBox(m_form, QStringLiteral("失败"), QStringLiteral("库存整理合并失败，库存未做任何改动"),
            platform::MsgIcon::Error);
        return;
    }
    // The query is read again only when lines were actually removed.
    if (merged > 0)
        reopen();
}

void TStockQryCommands::btnaddClick()
{
    if (!hasRows())
        return;
    QWidget* screen = target(QStringLiteral("Order_addStockForm"), QStringLiteral("采购入库单"),
        { { QStringLiteral("opertype"), int(OTAdd) } });
    if (!screen)
        return;
    // Called by name through Qt's meta-object, as the screen is known here only as a QWidget. It
    // precedes the filling so that clearing cannot remove the new rows.
    QMetaObject::invokeMethod(screen, "ClearAllData");
    TExcelGrid* grid = emptiedGrid(screen, "ExcelGrid1");
    auto* code = screen->findChild<QLineEdit*>(QStringLiteral("EdtCode"));
    const QList<int> rows = selectedRows();
    if (grid) {
        grid->setRowCount(int(rows.size()));
        for (int i = 0; i < rows.size(); ++i) {
            const int r = rows[i];
            const QString cells[] = { text(r, QStringLiteral("PModel")), text(r, QStringLiteral("PProductor")),
                text(r, QStringLiteral("PPackage")), text(r, QStringLiteral("PQuantity")),
                text(r, QStringLiteral("PProductDate")), text(r, QStringLiteral("Packaging")),
                gatedPrice(r, QStringLiteral("PCostPrice"), DataCodes::SeeCostPrice),
                gatedPrice(r, QStringLiteral("PPrice"), DataCodes::SeeListPrice) };
            // These cells fill columns 0 to 7 and the tail below columns 10 to 13; columns 8 and 9
            // are left alone. The tests against ColCount drop cells for which the grid has no
            // column.
            for (int c = 0; c < int(std::size(cells)) && c < grid->ColCount(); ++c)
                grid->setCells(c, i, cells[c]);
            const QString tail[] = { text(r, QStringLiteral("StoreLocation")), text(r, QStringLiteral("Marking")),
                text(r, QStringLiteral("PMemo")), text(r, QStringLiteral("Description")) };
            for (int k = 0; k < 4 && 10 + k < grid->ColCount(); ++k)
                grid->setCells(10 + k, i, tail[k]);
        }
    }
    for (int r : rows) {
        const QString supplier = text(r, QStringLiteral("CompanyCode")).trimmed();
        // The form has one supplier box for all rows, so the last selected line with a code
        // decides: codes "A", blank and "B" leave "B".
        if (code && !supplier.isEmpty())
            code->setText(supplier);
    }
    BllOperateLog().AddLog(QStringLiteral("进入补货入库"), QString(), QString(), 0, 0);
    showModal(screen);
    reopen();
}

void TStockQryCommands::btnCountmoneyClick()
{
    if (!hasRows())
        return;
    TStockQryModel* m = m_form->ADOQuery1;
    // The total is worth the list prices: only for who may see them.
    if (!UserHasDataRule(DataCodes::SeeListPrice)) {
        platform::messageBox(
            m_form, kCaption, QStringLiteral("您没有查看定价的权限，不能统计金额"), platform::MsgIcon::Warning);
        return;
    }
    QList<int> rows = selectedRows();
    // One selected row counts as no selection: the total then covers the whole result. Loading is
    // finished first, since the model may hold only part of the rows and the sum would come out
    // too low.
    if (rows.size() < 2) {
        m->finishLoading();
        rows.clear();
        for (int r = 0; r < m->dataRowCount(); ++r)
            rows << r;
    }
    m_form->grid()->setUpdatesEnabled(false);
    // Sums quantity times list price: 10 at 2.5 and 4 at 1 give 29. The stored price is read
    // directly, which is why the rule is tested before this point.
    double sum = 0;
    for (int r : rows)
        sum += MemDataSet::toFloat(m->fieldValue(r, QStringLiteral("PQuantity")))
            * MemDataSet::toFloat(m->fieldValue(r, QStringLiteral("PPrice")));
    m_form->grid()->setUpdatesEnabled(true);
    const QString total = QStringLiteral("总金额：") + Formats::formatFloat(sum);
    BllOperateLog().AddLog(QStringLiteral("执行统计金额"), QString(), total, 0, 1);
    platform::messageBox(m_form, QStringLiteral("统计结果"), total);
}

void TStockQryCommands::btnoutputClick()
{
    if (!m_form->ADOQuery1->isOpen())
        return;
    // The model may still be loading, and the export takes its rows from the grid, so the
    // remaining rows are fetched first.
    m_form->ADOQuery1->finishLoading();
    GridCsvExport::exportGrid(
        m_form, m_form->grid(), QStringLiteral("CSV文件(*.csv)"), QStringLiteral("执行查询窗口的导出库存"));
}

void TStockQryCommands::btnuploadsetupClick()
{
    if (QWidget* screen = target(QStringLiteral("Setform"), QStringLiteral("上传设置")))
        showModal(screen);
}

void TStockQryCommands::btnuploadClick()
{
    if (!hasRows())
        return;
    const int site
        = TChoseOptionForm::choose({ QStringLiteral("IC交易网"), QStringLiteral("华强网"), QStringLiteral("维库网") });
    // A result outside 0 to 2 means no site was chosen. The same number picks the Site value, the
    // screen name and the caption, so the options above and the two arrays below must keep one
    // order.
    if (site < 0 || site > 2)
        return;
    QList<TModelsimpleIC> lines;
    for (int r : selectedRows())
        lines << lineOf(r);
    const auto chosen = StockUpload::Site(site);
    const StockUpload::Markups markups = StockUpload::Markups::fromGlobals();
    // The rows also go as field lists: the screens fill the page from them,
    // so a value holding a separator of the text cannot move other fields.
    QVariantList fields;
    // Each stock line becomes one entry, itself a list of texts. Both forms of the data come from
    // the same lines and markups, so they describe the same rows.
    for (const QStringList& row : StockUpload::uploadFields(chosen, lines, markups))
        fields.append(row);
    static const char* const names[] = { "Update2ICnetForm", "Update2HqewForm", "Update2WeiKuForm" };
    static const char* const captions[] = { "上传到IC交易网", "上传到华强网", "上传到维库网" };
    QVariantMap values { { QStringLiteral("uploadstr"), StockUpload::uploadText(chosen, lines, markups) },
        { QStringLiteral("uploadrows"), fields } };
    if (site > 0)
        values.insert(QStringLiteral("opertype"), 1);
    QWidget* screen = target(QLatin1String(names[site]), QString::fromUtf8(captions[site]), values);
    if (!screen)
        return;
    // Tested for the chosen site before the screen is shown: without an address the user gets a
    // message and the upload screen stays closed.
    if (!UploadSite::baseAddress(UploadSite::settingOf(chosen, LoadInstallSettings()))) {
        platform::messageBox(m_form, kCaption, QStringLiteral("没有设置该网站的地址"), platform::MsgIcon::Information);
        return;
    }
    showModal(screen);
}

void RegisterStockScreens()
{
    using screens::registerScreen;
    // The only registration in this function with a setter. It prepares the form for a fresh
    // entry: the mode comes from the values, or OTAdd when none is given, and rows and records of
    // an earlier use are removed.
    registerScreen(
        QStringLiteral("StockTypeInputForm"),
        [] { return StockTypeInputForm ? StockTypeInputForm : new TStockTypeInputForm; },
        [](QWidget* screen, const QVariantMap& values) {
            // The cast needs no test, because the factory above returns this very type.
            auto* form = static_cast<TStockTypeInputForm*>(screen);
            form->opertype = TOperType(values.value(QStringLiteral("opertype"), int(OTAdd)).toInt());
            form->Oldlist.clear();
            form->ClearGrid();
        });
    registerScreen(
        QStringLiteral("Stock_WarnForm"), [] { return Stock_WarnForm ? Stock_WarnForm : new TStock_WarnForm; });
    registerScreen(
        QStringLiteral("frm_stockmerge"), [] { return frm_stockmerge ? frm_stockmerge : new Tfrm_stockmerge; });
    registerScreen(
        QStringLiteral("frm_stocksplit"), [] { return frm_stocksplit ? frm_stocksplit : new Tfrm_stocksplit; });
    registerScreen(QStringLiteral("CleanMergeFrm"), [] { return CleanMergeFrm ? CleanMergeFrm : new TCleanMergeFrm; });
    // Brings in the second group of stock screens, so one call of RegisterStockScreens covers
    // both.
    RegisterStockLackAndFileScreens();
}
