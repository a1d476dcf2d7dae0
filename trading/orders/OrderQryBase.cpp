/*
 * Drives an order search tab, from its filter controls to the commands on the rows found. The
 * filter methods gather SQL conditions and bound values in a QryFilter, runSearch() joins them
 * with "and", and openList() hands them to the OrderListModel that feeds the grid. The conditions
 * name the header as h and the line as d, the aliases kindDesign() gives the tables, so the two
 * have to agree. The edit, delete and company commands then read keys back from the model's rows.
 * setupQry() comes first, since it fills m_parts and creates the model that the other methods use.
 */
#include "trading/orders/OrderQryBase.h"

#include "core/Formats.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/BllText.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/OrderKind.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/SqlDialect.h"
#include "desk/kit/GridCsvExport.h"
#include "desk/kit/ScreenRegistry.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "trading/orders/OrderListView.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QHideEvent>
#include <QLineEdit>
#include <QPushButton>

namespace
{

// One file serves the tabs; each keeps its layout under its own layoutSection.
QString gridFile()
{
    return platform::inProgramFolder(QStringLiteral("gridfile.ini"));
}

/// The pickers' first date when a tab is shown for the first time.
const QDate kFirstDate(2010, 4, 26);

} // namespace

TOrderQryBase::TOrderQryBase(QWidget* parent)
    : Tbaseform(parent)
{
}

TOrderQryBase::~TOrderQryBase()
{
    // The layout the user left is the one the next start shows.
    if (m_model)
        m_model->close();
    saveLayout();
}

void TOrderQryBase::setupQry(const QryParts& parts, const OrderListDesign& design)
{
    m_parts = parts;
    m_model = new OrderListModel(design, this);
    m_model->setObjectName(objectName() + QStringLiteral("List"));
    parts.grid->setListModel(m_model);
    parts.footer->setGrid(parts.grid);
    for (QLineEdit* e : { parts.orderCode, parts.productKey, parts.companyKey })
        connect(e, &QLineEdit::returnPressed, this, [this] { search(); });
    // The first picker starts its day at 0:00, the second ends it at 23:59.
    connect(parts.date1, &QDateTimeEdit::dateChanged, this,
        [this](const QDate& d) { m_parts.date1->setDateTime(QDateTime(d, QTime(0, 0))); });
    // Setting the time inside the handler does not call it again, because dateChanged fires only
    // when the day itself changes.
    connect(parts.date2, &QDateTimeEdit::dateChanged, this,
        [this](const QDate& d) { m_parts.date2->setDateTime(QDateTime(d, QTime(23, 59))); });
    parts.date1->setDateTime(QDateTime(kFirstDate, QTime(0, 0)));
    connect(parts.grid, &OrderListGrid::companyButtonClicked, this, &TOrderQryBase::companyButton);
    connect(parts.grid, &OrderListGrid::rowDoubleClicked, this, &TOrderQryBase::rowDoubleClicked);
    connect(parts.find, &QPushButton::clicked, this, &TOrderQryBase::BtnFindClick);
    connect(parts.add, &QPushButton::clicked, this, &TOrderQryBase::btnaddClick);
    connect(parts.modify, &QPushButton::clicked, this, &TOrderQryBase::btnmodifyClick);
    connect(parts.remove, &QPushButton::clicked, this, &TOrderQryBase::btndeleteClick);
    connect(parts.output, &QPushButton::clicked, this, &TOrderQryBase::btnoutputClick);
    connect(parts.paste, &QPushButton::clicked, this, &TOrderQryBase::btnimportClick);
    applyPriceColumns();
}

// Runs after a layout is restored, after each open and after a change of operator, so that the
// operator's data rights have the last word on whether a price column shows.
void TOrderQryBase::applyPriceColumns()
{
    for (const auto& [field, privilege] : m_parts.priceFields)
        m_parts.grid->setFieldVisible(field, UserHasDataRule(privilege));
}

void TOrderQryBase::FormShow()
{
    // The screen's own steps run when it first appears (and after a change
    // of operator); a tab shown again keeps its filters, rows and layout.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // The list is rebuilt, so the choice is carried over by its text. A name that is gone
        // gives -1 from findText(), which qMax turns into 0, the entry "所有".
        const QString chosen = m_parts.person->currentText();
        m_parts.person->clear();
        m_parts.person->addItem(QStringLiteral("所有"));
        m_parts.person->addItems(BLLAccount().GetUserNameList());
        m_parts.person->setCurrentIndex(qMax(0, m_parts.person->findText(chosen)));
        const QDate today = platform::now().date();
        m_parts.date2->setDateTime(QDateTime(today, QTime(23, 59)));
        // The first picker keeps its day and only has its time put back to 0:00, while the second
        // one moves to today.
        m_parts.date1->setDateTime(QDateTime(m_parts.date1->date(), QTime(0, 0)));
        BllOperateLog().AddLog(
            QStringLiteral("进入") + m_parts.kind->title + QStringLiteral("查询"), QString(), QString(), 0, 0);
        // The restored layout may touch the price columns, so the rights are applied after it.
        m_parts.grid->restoreLayout(gridFile(), m_parts.layoutSection);
        applyPriceColumns();
    }
    Tbaseform::FormShow();
}

void TOrderQryBase::OperatorChanged()
{
    // Rows read for the previous user go; the next showing is a first one.
    m_model->close();
    // Makes the next FormShow() reload the names, the end date and the layout for the new
    // operator.
    m_shownOnce = false;
    applyPriceColumns();
}

void TOrderQryBase::hideEvent(QHideEvent* event)
{
    // A closed tab keeps its layout for the next start.
    if (!event->spontaneous())
        saveLayout();
    Tbaseform::hideEvent(event);
}

void TOrderQryBase::saveLayout() const
{
    // An empty section name means the tab keeps no layout.
    if (m_parts.grid && m_model && !m_parts.layoutSection.isEmpty())
        m_parts.grid->saveLayout(gridFile(), m_parts.layoutSection);
}

// Gives a half-open range, `from` included and `before` excluded. False, with both left untouched,
// when the pickers hold the same moment, which means no date limit. One day in both pickers is
// still a range, as their times differ: 2011-03-15 0:00 and 2011-03-15 23:59 give from 03-15 0:00
// to before 03-16 0:00.
bool TOrderQryBase::dateRange(QDateTime& from, QDateTime& before) const
{
    if (m_parts.date1->dateTime() == m_parts.date2->dateTime())
        return false;
    // The last day counts whole, to its last millisecond.
    from = QDateTime(m_parts.date1->date(), QTime(0, 0));
    before = QDateTime(m_parts.date2->date().addDays(1), QTime(0, 0));
    return true;
}

QString TOrderQryBase::productColumn() const
{
    static const char* const columns[] = { "d.PModel", "d.PProductor", "d.PPackage", "d.PProductDate" };
    // A box with nothing chosen has index -1, which the bound turns into the first column.
    return QLatin1String(columns[qBound(0, m_parts.productType->currentIndex(), 3)]);
}

// Text other than "contains" for `how` gives an equality. `column` and `name` become part of the
// statement itself, so they have to come from the code and never from a text box; what the user
// typed travels as the bound value.
QString TOrderQryBase::compare(const QString& column, const QString& how, const QString& name)
{
    if (how == QLatin1String("contains"))
        return column + QStringLiteral(" like :") + name + QStringLiteral(" escape '\\'");
    return column + QStringLiteral(" = :") + name;
}

// Goes with the "contains" form of compare(), whose escape clause makes the escaped wildcards
// count as plain characters. The text ab becomes %ab%.
QVariant TOrderQryBase::containsValue(const QString& text)
{
    return QLatin1Char('%') + SqlDialect::escapeLike(text) + QLatin1Char('%');
}

// The values of all conditions end up in one set, so each condition needs parameter names of its
// own.
void TOrderQryBase::QryFilter::add(const QString& condition, const SqlParams& values)
{
    where << condition;
    params.insert(values);
}

// Builds the joins, keys and hidden fields that follow from the kind; `columns` stays empty for
// the caller to fill. With Unmatched::Lines the outer join starts from the lines and keeps a line
// whose header is gone, otherwise it starts from the headers and keeps an order without lines.
OrderListDesign TOrderQryBase::kindDesign(const OrderKind& kind, Unmatched unmatched)
{
    const QString header = kind.header + QStringLiteral(" h");
    const QString line = kind.line + QStringLiteral(" d");
    OrderListDesign s;
    s.lineJoin = QStringLiteral("d.%1 = h.%2").arg(kind.lineHeaderKey, kind.headerKey);
    const QString on = QStringLiteral(" on ") + s.lineJoin;
    s.fromJoined = header + QStringLiteral(" join ") + line + on;
    s.fromAll = unmatched == Unmatched::Lines ? line + QStringLiteral(" left join ") + header + on
                                              : header + QStringLiteral(" left join ") + line + on;
    // Rows are read back by their line keys: through the outer join where a
    // line may have lost its order.
    s.fromLines = unmatched == Unmatched::Lines ? s.fromAll : s.fromJoined;
    // The ON still applies, so this gives the same rows as fromJoined and not every pairing; in
    // SQLite a cross join only fixes the order in which the tables are read.
    s.fromLinesFirst = line + QStringLiteral(" cross join ") + header + on;
    // Spelled as dateFilter() writes the column with the prefix "h.", so that the range terms can
    // be recognised in the condition.
    s.rangeColumns = { QStringLiteral("h.") + kind.listDate };
    s.headerKey = QStringLiteral("h.") + kind.headerId;
    s.lineKey = QStringLiteral("d.") + kind.lineId;
    const auto h = [](const QString& field) { return QPair(field, QStringLiteral("h.") + field); };
    // The header key has to stay in this list: currentOrder() and the delete command find a row's
    // order by it even when no column shows it.
    s.hidden = { h(kind.headerKey), h(kind.headerId), h(QStringLiteral("Linkman")), h(QStringLiteral("Phone")),
        h(QStringLiteral("Address")), h(QStringLiteral("Fax")), h(QStringLiteral("AddUserID")),
        h(QStringLiteral("UpdateTime")), { kind.lineKey, QStringLiteral("d.") + kind.lineKey } };
    return s;
}

// Call it once design.columns is filled. An expression that does not begin with "d." counts as a
// header column, d.PModel gets the line index, and the other line columns keep the setting they
// have.
void TOrderQryBase::sortedByIndexes(OrderListDesign& design)
{
    // SQLite indexes the model of the lines alone; the planner of
    // PostgreSQL finds the indexes it has by itself.
    for (OrderListColumn& c : design.columns) {
        if (!c.expression.startsWith(QLatin1String("d.")))
            c.sortIndex = OrderListColumn::HeaderIndex;
        else if (c.expression == QLatin1String("d.PModel"))
            c.sortIndex = OrderListColumn::LineIndex;
    }
}

QString TOrderQryBase::orderCode() const
{
    return m_parts.orderCode->text().trimmed();
}

// The condition and its values come ready from the caller; the number is read from the box here
// only for the log text.
void TOrderQryBase::codeFilter(QryFilter& f, const QString& condition, const SqlParams& values) const
{
    const QString code = orderCode();
    f.add(condition, values);
    f.description = m_parts.kind->title + QStringLiteral("号：") + code;
    f.headerNamed = true;
}

// Index 0 of the payment and person boxes means no limit, so neither adds a condition then. The
// product filter is built by the caller and merged in, its fewLines mark included.
void TOrderQryBase::areaFilters(QryFilter& f, const QryFilter& product) const
{
    if (const int pay = m_parts.payStatus->currentIndex(); pay >= 1) {
        // The box's index is itself the value compared, so choosing entry 2 asks for h.PayStatus =
        // 2 and the entries have to stand in the order of the stored values.
        f.add(QStringLiteral("h.PayStatus = :sd_pay"), { { QStringLiteral("sd_pay"), pay } });
        f.headerNamed = true;
    }
    if (m_parts.person->currentIndex() >= 1) {
        f.add(m_parts.personColumn + QStringLiteral(" = :sd_person"),
            { { QStringLiteral("sd_person"), m_parts.person->currentText() } });
        f.headerNamed = true;
    }
    f.where << product.where;
    f.params.insert(product.params);
    f.fewLines = f.fewLines || product.fewLines;
    companyFilter(f, QStringLiteral("h."));
    // Replaces an earlier description. It is the text runSearch() writes to the log, and the date
    // range is added only when dateFilter() really set a limit.
    f.description = m_parts.payCaption + m_parts.payStatus->currentText() + QLatin1Char(' ') + m_parts.personCaption
        + m_parts.person->currentText() + QStringLiteral(" 产品关键字：") + m_parts.productKey->text()
        + QLatin1Char(' ') + m_parts.companyCaption + m_parts.companyKey->text();
    if (dateFilter(f, QStringLiteral("h.")))
        f.description += QStringLiteral(" 日期范围：") + Formats::formatDateTime(m_parts.date1->dateTime())
            + Formats::formatDateTime(m_parts.date2->dateTime());
}

// Adds nothing and returns false when the key is blank. With entry 1 chosen, the prefix "h." and
// the key ab, the condition is h.CompanyName = :sd_company; if companyContains holds 1, it is a
// like on the same column with %ab% bound.
bool TOrderQryBase::companyFilter(QryFilter& f, const QString& prefix) const
{
    const QString key = m_parts.companyKey->text();
    if (key.trimmed().isEmpty())
        return false;
    // The order has to match the entries of the company kind box, and companyContains holds
    // indexes into the same list.
    static const char* const columns[] = { "CompanyCode", "CompanyName", "Address", "Linkman", "Phone", "Fax" };
    const int type = qBound(0, m_parts.companyKind->currentIndex(), 5);
    const bool contains = m_parts.companyContains.contains(type);
    f.add(compare(prefix + QLatin1String(columns[type]), contains ? QStringLiteral("contains") : QStringLiteral("="),
              QStringLiteral("sd_company")),
        { { QStringLiteral("sd_company"), contains ? containsValue(key) : QVariant(key) } });
    f.headerNamed = true;
    return true;
}

bool TOrderQryBase::dateFilter(QryFilter& f, const QString& prefix) const
{
    QDateTime from;
    QDateTime before;
    if (!dateRange(from, before))
        return false;
    const QString column = prefix + m_parts.kind->listDate;
    // The upper bound is the midnight after the last day and is excluded, so times after 23:59:00
    // on that day still match.
    f.add(column + QStringLiteral(" >= :sd_from and ") + column + QStringLiteral(" < :sd_before"),
        { { QStringLiteral("sd_from"), from }, { QStringLiteral("sd_before"), before } });
    f.headerNamed = true;
    return true;
}

// Users of type 1 get no limit. For the others the condition also drops lines without a header,
// since a null AddUserID equals nothing in SQL.
void TOrderQryBase::ownOrdersOnly(QryFilter& f)
{
    if (CurUserType != 1)
        f.add(QStringLiteral("h.AddUserID = :sd_user"), { { QStringLiteral("sd_user"), CurUserID } });
}

// With no conditions the joined text is empty, which open() takes as no limit. Only a search that
// succeeded is logged.
bool TOrderQryBase::runSearch(const QryFilter& f, bool allRows, const QString& order)
{
    if (!openList(f.where.join(QStringLiteral(" and ")), f.params, allRows, order, f.fewLines))
        return false;
    BllOperateLog().AddLog(
        QStringLiteral("执行") + m_parts.kind->title + QStringLiteral("查询"), QString(), f.description, 0, 1);
    return true;
}

bool TOrderQryBase::openList(
    const QString& condition, const SqlParams& params, bool allRows, const QString& order, bool fewLines)
{
    const bool ok = m_model->open(condition, params, allRows, order, fewLines);
    applyPriceColumns();
    return ok;
}

void TOrderQryBase::showModalScreen(QWidget* screen)
{
    // A dialog goes through showModal(). Another kind of widget is made application modal and
    // shown, and the call returns while it is still open. A null screen matches neither branch.
    if (auto* dialog = qobject_cast<QDialog*>(screen)) {
        platform::showModal(dialog);
    } else if (screen) {
        screen->setWindowModality(Qt::ApplicationModal);
        screen->show();
    }
}

QString TOrderQryBase::rowText(int row, const QString& field) const
{
    return m_model->fieldText(row, field);
}

// Gives each order once, in grid order, however many of its lines are selected. Rows 3, 4 and 7
// with the keys 12, 12 and 15 give the keys 12 and 15 and the first rows 3 and 7. The two lists
// run in parallel only if `firstRows` is empty when passed in; rows without an order are left out
// of both.
QStringList TOrderQryBase::selectedOrders(const QString& keyField, QList<int>* firstRows) const
{
    QStringList keys;
    if (!m_model->isOpen())
        return keys;
    for (int row : m_parts.grid->selectedRows()) {
        const QString key = rowText(row, keyField).trimmed();
        if (key.isEmpty() || keys.contains(key))
            continue;
        keys << key;
        if (firstRows)
            *firstRows << row;
    }
    return keys;
}

void TOrderQryBase::BtnFindClick()
{
    search();
}

void TOrderQryBase::btnaddClick()
{
    QWidget* entry = screens::openable(this, m_parts.entryScreen, m_parts.entryCaption,
        { { QStringLiteral("opertype"), int(OTAdd) }, { QStringLiteral("clear"), true } });
    if (!entry)
        return;
    entry->show();
    entry->raise();
}

void TOrderQryBase::rowDoubleClicked(int)
{
    // Opening the row's order is the modify command's side road, under its
    // key.
    if (UserHasRule(objectName() + QStringLiteral("btnmodify")))
        openEntry(m_parts.lookMode);
}

void TOrderQryBase::btnmodifyClick()
{
    openEntry(OTmodi);
}

// Goes by the focused row, not by the selection. Empty when the list is closed or has no rows, or
// when the row's order is gone.
QString TOrderQryBase::currentOrder() const
{
    if (!m_model->isOpen() || m_model->rowCount() == 0)
        return {};
    return rowText(m_parts.grid->currentRow(), m_parts.kind->headerKey).trimmed();
}

void TOrderQryBase::openEntry(TOperType mode)
{
    const QString key = currentOrder();
    if (key.isEmpty())
        return; // a line whose order is gone has nothing to change
    QWidget* entry = screens::openable(this, m_parts.entryScreen, m_parts.entryCaption,
        { { QStringLiteral("opertype"), int(mode) }, { QStringLiteral("clear"), true } });
    if (entry)
        showOrder(entry, key, mode);
}

void TOrderQryBase::btnoutputClick()
{
    if (!m_model->isOpen() || m_model->rowCount() == 0)
        return;
    // The rows arrive in pages, so the loading is brought to its end before the export goes
    // through the grid.
    m_model->finishLoading();
    GridCsvExport::exportGrid(this, m_parts.grid, QStringLiteral("CSV文件(*.csv)"),
        QStringLiteral("导出") + m_parts.kind->title + QStringLiteral("完成"));
}

void TOrderQryBase::btnimportClick()
{
    showModalScreen(screens::openable(this, m_parts.pasteScreen, QStringLiteral("批量添加") + m_parts.kind->title));
}

void TOrderQryBase::btndeleteClick()
{
    // Every order of the selected rows goes, stock, header and lines of one
    // order together; a line whose order is gone has no order to delete.
    if (!m_model->isOpen() || m_model->rowCount() == 0)
        return;
    QList<int> rows;
    // keys, rows and, further down, codes share one index: entry i of each belongs to the same
    // order.
    const QStringList keys = selectedOrders(m_parts.kind->headerKey, &rows);
    if (keys.isEmpty())
        return;
    const QString& kind = m_parts.kind->title;
    QStringList codes;
    for (int r : rows) {
        // One refused order ends the whole command before the user is asked and before anything is
        // deleted. Without a mayDelete function there is no such check.
        if (m_parts.mayDelete && !m_parts.mayDelete(r))
            return;
        codes << rowText(r, QStringLiteral("OrderCode"));
    }
    if (platform::messageBox(this, QStringLiteral("请问"),
            QStringLiteral("您确定要删除") + kind + codes.join(QStringLiteral("、")) + QStringLiteral("吗？"),
            platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    // The lines the list showed of each order: the delete is refused when
    // another user changed one of them since the list was read.
    QHash<QString, QHash<int, double>> shown;
    for (int row : m_parts.grid->selectedRows()) {
        const QString key = rowText(row, m_parts.kind->headerKey).trimmed();
        const QVariant line = m_model->fieldValue(row, QStringLiteral("sd_l"));
        if (!key.isEmpty() && !line.isNull())
            shown[key].insert(MemDataSet::toInteger(line),
                MemDataSet::toFloat(m_model->fieldValue(row, QStringLiteral("pquantity"))));
    }
    QString failed;
    bool stale = false;
    // Stops at the first order that fails. Those before it stay deleted and are logged one by one;
    // those after it are not tried.
    for (int i = 0; i < keys.size(); ++i) {
        if (!m_parts.deleteOrder(keys[i], shown.value(keys[i]))) {
            failed = codes[i];
            stale = OrderSaving::refusedAsStale();
            break;
        }
        BllOperateLog().AddLog(
            QStringLiteral("删除") + kind + QStringLiteral("完成,单号") + codes[i], QString(), QString(), 3, 0);
    }
    // Read again after a failure as well, because earlier orders of the selection may already be
    // gone.
    m_model->reopen();
    applyPriceColumns();
    if (!failed.isEmpty()) {
        platform::messageBox(this, QStringLiteral("提示"),
            QStringLiteral("删除失败：") + kind + failed + (stale ? QStringLiteral("\n") + BllText::staleCopyText() : QString()),
            platform::MsgIcon::Error);
        return;
    }
    platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("删除完成"));
}

// A row without a company code does nothing, not even a warning; the data right is checked only
// after that.
void TOrderQryBase::companyButton(int row)
{
    const QString code = rowText(row, QStringLiteral("CompanyCode")).trimmed();
    if (code.isEmpty())
        return;
    if (!UserHasDataRule(m_parts.kind->companyPrivilege)) {
        platform::messageBox(this, QStringLiteral("警告"), m_parts.kind->companyRefusal, platform::MsgIcon::Warning);
        return;
    }
    // Asked for in modify mode; the editor shows a company the user may not
    // change in view mode.
    QWidget* editor = screens::openable(this, QStringLiteral("CustomerEditFrm"), QStringLiteral("客户资料"),
        { { QStringLiteral("ModiType"), 2 }, { QStringLiteral("CustomType"), m_parts.kind->companyType } });
    if (!editor)
        return;
    // Called by name through Qt's meta-object system, so the editor's class need not be known
    // here, but both methods must stay invokable under these names. The old text is cleared before
    // the company is loaded.
    QMetaObject::invokeMethod(editor, "ClearallText");
    QMetaObject::invokeMethod(editor, "LoadCustomerByCode", Q_ARG(QString, code));
    editor->show();
    editor->raise();
}
