// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Stock_LackUnit.h"

#include "desk/stock/Stock_LackUnit.h"

#include "controls/ExcelGrid.h"
#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/ICLackUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/DBModal.h"
#include "core/db/SqlDialect.h"
#include "desk/kit/GridLayout.h"
#include "desk/kit/PagedListModel.h"
#include "desk/kit/ScreenRegistry.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>

#include <cmath>

// Searches the shortage records, lists them in a grid and runs commands on the selected rows.
// BtnFindClick turns the filter fields into one condition with bound parameters and opens LackQry
// with it; deletion and the hand-over to a purchase then read their values from that model by
// field name. Opening and closing are a pair guarded by m_open: FormShow loads the operators and
// restores the grid layout, closeWork closes the model and saves the layout. The list price column
// follows the user's data rule, which is applied again whenever the totals, the layout or the user
// changes.
TStock_lackForm* Stock_lackForm = nullptr;

namespace
{

const QString kGridSection = QStringLiteral("Lackqry");
// First entry of the operator list; BtnFindClick recognises it by its index 0, not by this text.
const QString kAll = QStringLiteral("全部");

QString gridFile()
{
    return platform::inProgramFolder(QStringLiteral("gridfile.ini"));
}

// Field, header text and default width of each grid column. The widths are applied in the
// constructor and also passed to GridLayout when the layout is saved, and the code finds columns
// by these field names, so a renamed field must be changed there too.
QList<TPagedListModel::Column> lackColumns()
{
    return { { QStringLiteral("pmodel"), QStringLiteral("型号"), 80 },
        { QStringLiteral("pproductor"), QStringLiteral("品牌"), 60 },
        { QStringLiteral("Ppackage"), QStringLiteral("封装"), 60 },
        { QStringLiteral("PProductDate"), QStringLiteral("年份"), 60 },
        { QStringLiteral("pquantity"), QStringLiteral("数量"), 60 },
        { QStringLiteral("pprice"), QStringLiteral("定价"), 60 },
        { QStringLiteral("ExpectPrice"), QStringLiteral("期望价"), 60 },
        { QStringLiteral("QuotePrice"), QStringLiteral("报价"), 60 },
        { QStringLiteral("packaging"), QStringLiteral("包装"), 60 },
        { QStringLiteral("remark"), QStringLiteral("备注"), 60 },
        { QStringLiteral("companycode"), QStringLiteral("编码"), 60 },
        { QStringLiteral("companyname"), QStringLiteral("名称"), 118 },
        { QStringLiteral("linkman"), QStringLiteral("联系人"), 80 },
        { QStringLiteral("Createtime"), QStringLiteral("时间"), 60 },
        { QStringLiteral("lacklevel"), QStringLiteral("级别"), 60 },
        { QStringLiteral("AddUsername"), QStringLiteral("操作员"), 60 } };
}

// Read besides the columns shown: the key, the cost price and the kind.
const QString kKeyFields = QStringLiteral("lackguid");

// Label and value pairs run together without separators, so a caller that joins several records
// adds its own where it wants one.
QString describe(const TPagedListModel* m, int row)
{
    return QStringLiteral("型号") + m->fieldText(row, QStringLiteral("pmodel")) + QStringLiteral("品牌")
        + m->fieldText(row, QStringLiteral("PProductor")) + QStringLiteral("封装")
        + m->fieldText(row, QStringLiteral("PPackage")) + QStringLiteral("年份")
        + m->fieldText(row, QStringLiteral("PProductDate")) + QStringLiteral("包装")
        + m->fieldText(row, QStringLiteral("packaging"));
}

} // namespace

TStock_lackForm::TStock_lackForm(QWidget* parent)
    : Tbaseform(parent)
    , ui(std::make_unique<Ui::TStock_lackForm>())
{
    ui->setupUi(this);
    // The key and the columns the commands need travel with every row.
    QList<TPagedListModel::Column> columns = lackColumns();
    // The form is the parent and deletes the model, so the destructor leaves it alone.
    LackQry = new TPagedListModel(
        QStringLiteral("ICLack"), QStringLiteral("lackid"), QStringLiteral("createtime"), columns, this);
    LackQry->setObjectName(QStringLiteral("LackQry"));
    LackQry->setSumField(QStringLiteral("pquantity"));
    // btndeleteClick passes lackguid to Del; btnmodifyClick needs Pcostprice for the purchase row
    // and lacktype to decide about the supplier code. None of them is a grid column.
    LackQry->setExtraFields({ kKeyFields, QStringLiteral("Pcostprice"), QStringLiteral("lacktype") });
    QTableView* g = ui->DBGridEh1;
    g->setModel(LackQry);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->horizontalHeader()->setSectionsMovable(true);
    g->setSortingEnabled(true);
    // Section -1 means no sort arrow at first; a sort order kept in the grid file is set later, in
    // FormShow.
    g->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    g->verticalHeader()->setDefaultSectionSize(20);
    for (int c = 0; c < columns.size(); ++c)
        g->setColumnWidth(c, columns[c].width);
    // The two prices stay columns of the model and are merely hidden in the view.
    g->setColumnHidden(LackQry->columnOfField(QStringLiteral("ExpectPrice")), true);
    g->setColumnHidden(LackQry->columnOfField(QStringLiteral("QuotePrice")), true);

    // Set before the signals are connected, so the handlers that correct the time of day do not
    // run here.
    ui->datetime1->setDateTime(QDateTime(QDate(2010, 4, 26), QTime(0, 0)));
    ui->datetime2->setDateTime(QDateTime(platform::now().date(), QTime(23, 59)));

    connect(ui->BtnFind, &QPushButton::clicked, this, &TStock_lackForm::BtnFindClick);
    connect(ui->edtProductor, &QLineEdit::returnPressed, this, [this] {
        // Enter obeys the button's disabled state, which a direct call would bypass.
        if (ui->BtnFind->isEnabled())
            BtnFindClick();
    });
    connect(ui->datetime1, &QDateTimeEdit::dateTimeChanged, this, &TStock_lackForm::datetime1Change);
    connect(ui->datetime2, &QDateTimeEdit::dateTimeChanged, this, &TStock_lackForm::datetime2Change);
    connect(ui->btndelete, &QPushButton::clicked, this, &TStock_lackForm::btndeleteClick);
    connect(ui->btnmodify, &QPushButton::clicked, this, &TStock_lackForm::btnmodifyClick);
    connect(ui->btnadd, &QPushButton::clicked, this, &TStock_lackForm::btnaddClick);
    // New totals mean another result set: the price column is matched to the user's rule again and
    // the footer is rewritten.
    connect(LackQry, &TPagedListModel::totalsChanged, this, [this] {
        applyPriceColumns();
        updateFooter();
    });
    applyPriceColumns();
    // The first instance becomes the global one; a later one leaves it alone, and the destructor
    // clears the pointer only for the instance it names.
    if (!Stock_lackForm)
        Stock_lackForm = this;
}

TStock_lackForm::~TStock_lackForm()
{
    // A screen destroyed while still open gets its closing log and saved layout here; the widgets
    // still exist, because ui is released after this body.
    if (m_open)
        closeWork();
    if (Stock_lackForm == this)
        Stock_lackForm = nullptr;
}

QTableView* TStock_lackForm::grid() const
{
    return ui->DBGridEh1;
}

QList<int> TStock_lackForm::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : ui->DBGridEh1->selectionModel()->selectedRows())
        rows << i.row();
    // The selection model reports rows in no promised order; sorting makes deletions, purchase
    // rows and log texts follow the grid.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The opening work runs once per opening. Coming back from another tab finds m_open still set and
// keeps the results and filters; after closeWork the next showing starts afresh.
void TStock_lackForm::FormShow()
{
    if (!m_open) {
        m_open = true;
        loadOperators();
        m_settingTime = true;
        // The end of the range moves to today at each opening, while the start keeps its date and
        // gets only its time reset. The flag keeps both change handlers out meanwhile.
        ui->datetime2->setDateTime(QDateTime(platform::now().date(), QTime(23, 59)));
        ui->datetime1->setTime(QTime(0, 0));
        m_settingTime = false;
        BllOperateLog().AddLog(QStringLiteral("进入缺货记录管理"), QString(), QString(), 0, 0);
        const GridLayout::Sort sort
            = GridLayout::restore(ui->DBGridEh1, LackQry->fields(), m_hiddenWidths, gridFile(), kGridSection);
        if (sort.column >= 0)
            ui->DBGridEh1->horizontalHeader()->setSortIndicator(sort.column, sort.order);
        // Comes after the layout is restored, so that the user's rule has the last word on the
        // price column.
        applyPriceColumns();
    }
    Tbaseform::FormShow();
}

void TStock_lackForm::loadOperators()
{
    ui->EdtBuyer->clear();
    // Must stay first: BtnFindClick reads index 0 as no operator filter.
    ui->EdtBuyer->addItem(kAll);
    try {
        ui->EdtBuyer->addItems(BLLAccount().GetUserNameList());
    } catch (const std::exception&) {
        // the pool showed its box; the list offers "全部" alone
    }
    ui->EdtBuyer->setCurrentIndex(0);
}

void TStock_lackForm::hideEvent(QHideEvent* event)
{
    Tbaseform::hideEvent(event);
    // The close button of the tab hides it; switching to another tab hides
    // the screen too, so the tab is looked at once the main window is done.
    QTimer::singleShot(0, this, [this] {
        // The timer has this form as its context, so the check is dropped if the form is destroyed
        // before it runs. m_open keeps a second hide from closing twice.
        if (m_open && tabClosed())
            closeWork();
    });
}

// Tells a closed tab from one merely in the background: a closed tab is still in the tab widget
// but its tab is invisible. Without a page or an enclosing tab widget the answer is false, and the
// screen stays open.
bool TStock_lackForm::tabClosed() const
{
    QWidget* page = MyTab();
    if (!page)
        return false;
    // QTabWidget keeps its pages in an inner stack, so the tab widget is not the direct parent and
    // the chain of parents is walked up to the nearest one.
    for (QWidget* w = page->parentWidget(); w; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            const int index = tabs->indexOf(page);
            return index >= 0 && !tabs->isTabVisible(index);
        }
    }
    return false;
}

void TStock_lackForm::closeWork()
{
    // Cleared first, so the next FormShow does the opening work again and the destructor does not
    // repeat this one.
    m_open = false;
    LackQry->close();
    // The destructor can also lead here, when the data module may already be gone; the log entry
    // is then left out and the layout is still saved.
    if (DataModule1 && DataModule1->DBOperate)
        BllOperateLog().AddLog(QStringLiteral("退出缺货记录管理"), QString(), QString(), 0, 0);
    const QHeaderView* header = ui->DBGridEh1->horizontalHeader();
    GridLayout::Sort sort;
    sort.column = header->sortIndicatorSection();
    sort.order = header->sortIndicatorOrder();
    QList<int> widths;
    for (const TPagedListModel::Column& c : LackQry->columns())
        widths << c.width;
    GridLayout::save(ui->DBGridEh1, LackQry->fields(), widths, m_hiddenWidths, sort, gridFile(), kGridSection);
}

void TStock_lackForm::OperatorChanged()
{
    // The rows were read for the previous user; the operator list is read
    // again, as at the tab's first showing (accounts may have changed).
    LackQry->close();
    if (m_open)
        loadOperators();
    applyPriceColumns();
}

// The index found is used on columns() unchecked, so pprice must remain in lackColumns(). The
// declared width goes along with m_hiddenWidths for the moment the column is shown again.
void TStock_lackForm::applyPriceColumns()
{
    // The list price ("定价"), found by its field wherever the user moved it.
    const int column = LackQry->columnOfField(QStringLiteral("pprice"));
    GridLayout::setColumnShown(ui->DBGridEh1, column, UserHasDataRule(DataCodes::SeeListPrice), m_hiddenWidths,
        LackQry->columns()[column].width);
}

void TStock_lackForm::updateFooter()
{
    ui->DBGridEh1Footer->setText(LackQry->isOpen() ? QStringLiteral("记录数：%1    数量合计：%2")
                                                         .arg(LackQry->totalRows())
                                                         .arg(Formats::formatFloat(LackQry->total()))
                                                   : QString());
}

// Keeps the first picker at the start of its day: a choice of 14:30 becomes 00:00.
void TStock_lackForm::datetime1Change()
{
    if (m_settingTime || ui->datetime1->time() == QTime(0, 0))
        return;
    // setTime emits dateTimeChanged at once and re-enters this handler; the flag ends that inner
    // call.
    m_settingTime = true;
    ui->datetime1->setTime(QTime(0, 0));
    m_settingTime = false;
}

// Counterpart of datetime1Change for the end of the range, held at 23:59.
void TStock_lackForm::datetime2Change()
{
    if (m_settingTime || ui->datetime2->time() == QTime(23, 59))
        return;
    m_settingTime = true;
    ui->datetime2->setTime(QTime(23, 59));
    m_settingTime = false;
}

// Collects conditions with named parameters and joins them with "and"; an unused filter adds
// nothing. Typed text goes in as bound values, and only fixed field names enter the SQL text.
void TStock_lackForm::BtnFindClick()
{
    QStringList conditions;
    SqlParams params;
    const QString text = ui->edtProductor->text();
    // Blanks alone count as no filter, but other text is searched untrimmed.
    if (!text.trimmed().isEmpty()) {
        static const char* const prefixFields[] = { "pmodel", "pproductor", "Ppackage" };
        const int kind = ui->ProductType->currentIndex();
        // Kinds 0 to 2 index prefixFields and match the beginning, so LM358 searches for LM358%.
        // Any other kind compares the date code for equality.
        if (kind >= 0 && kind < 3) {
            // Starts with the text as typed; wildcards typed are plain characters.
            conditions << QStringLiteral("%1 like :k escape '\\'").arg(QLatin1String(prefixFields[kind]));
            params.insert(QStringLiteral("k"), SqlDialect::escapeLike(text) + QLatin1Char('%'));
        } else {
            conditions << QStringLiteral("PProductDate = :k");
            params.insert(QStringLiteral("k"), text);
        }
    }
    if (ui->EdtBuyer->currentIndex() > 0) {
        conditions << QStringLiteral("AddUsername = :u");
        params.insert(QStringLiteral("u"), ui->EdtBuyer->currentText());
    }
    const QDateTime from = ui->datetime1->dateTime();
    const QDateTime to = ui->datetime2->dateTime();
    if (from != to) {
        // The second picker's day counts whole, to its last millisecond.
        conditions << QStringLiteral("createtime >= :d1 and createtime < :d2");
        params.insert(QStringLiteral("d1"), from);
        // An end on the 3rd at 23:59 gives an exclusive bound of midnight starting the 4th, so a
        // record made at 23:59:30 is still found.
        params.insert(QStringLiteral("d2"), QDateTime(to.date().addDays(1), QTime(0, 0)));
    }
    // A query that did not open leaves no search entry in the log.
    if (!LackQry->open(conditions.join(QStringLiteral(" and ")), params))
        return;
    BllOperateLog().AddLog(QStringLiteral("缺货管理缺货查询"), QString(),
        QStringLiteral("产品关键字：") + text + QStringLiteral(" 操作员：") + ui->EdtBuyer->currentText(), 0, 1);
}

void TStock_lackForm::btndeleteClick()
{
    if (!LackQry->isOpen() || LackQry->rowCount() == 0)
        return;
    if (platform::messageBox(this, QStringLiteral("请问"), QStringLiteral("您确定要删除吗？"),
            platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    QString running;
    int failed = 0;
    // The row numbers stay usable through the loop because the model is reopened only after it.
    // Each description is taken before its record is deleted.
    for (int row : selectedRows()) {
        const QString description = describe(LackQry, row);
        // One refused deletion does not stop the others; refusals are counted and reported
        // together after the grid has been read again.
        if (!BllICLack::Del(LackQry->fieldText(row, QStringLiteral("lackguid")))) {
            ++failed;
            continue;
        }
        // The log row follows the deletion; it holds every record deleted
        // so far, as the running description.
        running += description;
        BllOperateLog().AddLog(QStringLiteral("删除缺货记录"), QString(), running, 0, 1);
    }
    LackQry->reopen();
    if (failed > 0)
        platform::messageBox(this, QStringLiteral("提示"),
            QStringLiteral("删除失败：%1条缺货记录未能删除（可能已被他人删除）").arg(failed),
            platform::MsgIcon::Warning);
}

// Fills the purchase screen with one row per selected record and then shows it. That screen is
// reached through the registry and by object names, so each widget found is checked before use.
void TStock_lackForm::btnmodifyClick()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    if (!screens::isRegistered(QStringLiteral("Order_addStockForm"))) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("采购入库单界面尚未安装，暂时不能使用此功能"),
            platform::MsgIcon::Information);
        return;
    }
    QWidget* screen
        = screens::prepared(QStringLiteral("Order_addStockForm"), { { QStringLiteral("opertype"), int(OTAdd) } });
    if (!screen)
        return;
    auto* grid = screen->findChild<TExcelGrid*>(QStringLiteral("ExcelGrid1"));
    if (grid) {
        grid->Clear();
        grid->setRowCount(0);
    }
    // Invoked by name, since only a QWidget is known here. In the same thread the call finishes
    // before the next line, so clearing comes before the rows and the code are filled in.
    QMetaObject::invokeMethod(screen, "ClearAllData");
    auto* code = screen->findChild<QLineEdit*>(QStringLiteral("EdtCode"));
    // A price the user may not see is passed on as 0, so the purchase screen does not reveal it.
    const bool seeCost = UserHasDataRule(DataCodes::SeeCostPrice);
    const bool seeList = UserHasDataRule(DataCodes::SeeListPrice);
    QString logged;
    for (int i = 0; i < rows.size(); ++i) {
        const int r = rows[i];
        const auto text = [this, r](const char* field) { return LackQry->fieldText(r, QLatin1String(field)); };
        if (grid) {
            // The grid was emptied above, so the row added here has index i, the same as in the
            // selection.
            grid->AddRow();
            // What the purchase lacks is the positive amount, whatever sign
            // the record was kept with.
            const double quantity = std::abs(MemDataSet::toFloat(LackQry->fieldValue(r, QStringLiteral("pquantity"))));
            const QString cells[] = { text("pmodel"), text("PProductor"), text("PPackage"),
                Formats::formatFloat(quantity), text("PProductDate"), text("packaging"),
                seeCost ? text("Pcostprice") : QStringLiteral("0"), seeList ? text("pprice") : QStringLiteral("0"),
                QString(), QString(), QString(), QString(), text("remark"), QString() };
            // The cells are in the purchase grid's column order; a grid with fewer columns takes
            // only those that fit. Columns 8 and 9 are not written and keep what the new row
            // holds.
            for (int c = 0; c < int(std::size(cells)) && c < grid->ColCount(); ++c) {
                if (c != 8 && c != 9)
                    grid->setCells(c, i, cells[c]);
            }
        }
        // Only an automatic record carries a supplier code; a customer's
        // demand carries the customer's.
        const QString supplier = text("companycode").trimmed();
        // With several automatic records selected, the last one that has a code decides.
        if (code && !supplier.isEmpty()
            && MemDataSet::toInteger(LackQry->fieldValue(r, QStringLiteral("lacktype"))) == 1)
            code->setText(supplier);
        logged += describe(LackQry, r) + QLatin1Char(';');
    }
    // Logged before the screen appears, so the entry records the hand-over, whether or not a
    // purchase is then saved.
    BllOperateLog().AddLog(QStringLiteral("执行缺货管理里的补货入库"), QString(), logged, 0, 1);
    if (auto* dialog = qobject_cast<QDialog*>(screen)) {
        platform::showModal(dialog);
    } else {
        // Modality has to be set before show() to take effect. Unlike the dialog branch, this one
        // returns while the screen is still open.
        screen->setWindowModality(Qt::ApplicationModal);
        screen->show();
    }
}

void TStock_lackForm::btnaddClick()
{
    // An instance that is missing or is not a dialog makes the command do nothing.
    QWidget* screen = screens::instance(QStringLiteral("Stock_LackAddForm"));
    if (auto* dialog = qobject_cast<QDialog*>(screen))
        platform::showModal(dialog);
}
