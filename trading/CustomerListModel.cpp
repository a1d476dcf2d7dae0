/*
 * Feeds a grid from two stores: the keys of all matching rows, and the field values of the pages
 * used most recently. open, reopen and sortByColumn lead to reload, which reads the keys with
 * readKeys inside a model reset; in the unsorted case it may leave the remaining keys to
 * finishLoading. A cell request runs from data through dataRow, fieldValue and rowValues to page,
 * which reads a page on first use and drops the one unused for longest. An expanded row shifts the
 * grid rows below it, so dataRow and gridRow translate between the two numberings. m_generation
 * goes up with each load or close, so that a timer still waiting from an earlier load does
 * nothing.
 */
#include "trading/CustomerListModel.h"

#include "core/DBModal.h"
#include "core/Errors.h"
#include "core/PDataBaseMrg.h"
#include "core/SqlDialect.h"
#include "core/bll/CustomerUnit.h"
#include "desk/GridCsvExport.h"

#include <QBrush>
#include <QColor>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

namespace
{

// Wraps a plain message as a DbError so that it is worded and shown like the other database
// errors.
void showError(const QString& message)
{
    ShowDbError(DbErrorText(DbError(message)));
}

} // namespace

// The table is built on first use and then stays, so callers may keep references into it. A field
// is looked up by name in the rows that were read, while the expression goes as it stands into the
// order by clause. The two can differ: the column Name is ordered by Customer.LinkMan.
const QList<TCustomerListModel::ColumnInfo>& TCustomerListModel::columns()
{
    static const QList<ColumnInfo> all {
        { QStringLiteral("CompanyCode"), QStringLiteral("编码"), QStringLiteral("Customer.CompanyCode"), 110 },
        { QStringLiteral("CompanyName"), QStringLiteral("名 称"), QStringLiteral("Customer.CompanyName"), 160 },
        { QStringLiteral("Name"), QStringLiteral("联系人"), QStringLiteral("Customer.LinkMan"), 70 },
        { QStringLiteral("Telephone"), QStringLiteral("电话"), QStringLiteral("Customer.Phone"), 90 },
        { QStringLiteral("fax"), QStringLiteral("传真"), QStringLiteral("Customer.Fax"), 90 },
        { QStringLiteral("Homepage"), QStringLiteral("网址"), QStringLiteral("Customer.Homepage"), 100 },
        { QStringLiteral("Address"), QStringLiteral("地址"), QStringLiteral("Customer.Address"), 140 },
        { QStringLiteral("Postcode"), QStringLiteral("邮编"), QStringLiteral("Customer.Postcode"), 60 },
        { QStringLiteral("Mobile"), QStringLiteral("手机"), QStringLiteral("CustomerMan.Mobile"), 90 },
        { QStringLiteral("Email"), QStringLiteral("Email"), QStringLiteral("CustomerMan.Email"), 100 },
        { QStringLiteral("QQ"), QStringLiteral("QQ"), QStringLiteral("CustomerMan.QQ"), 80 },
        { QStringLiteral("Msn"), QStringLiteral("Msn"), QStringLiteral("CustomerMan.Msn"), 80 },
        { QStringLiteral("AddUserName"), QStringLiteral("录入者"), QStringLiteral("Customer.AddUserName"), 70 },
        { QStringLiteral("CreateTime"), QStringLiteral("录入时间"), QStringLiteral("Customer.CreateTime"), 80 },
    };
    return all;
}

// Upper and lower case don't matter, so "FAX" finds column 4. The -1 for an unknown field can be
// passed to sortByColumn, where it means the list's own order.
int TCustomerListModel::columnOfField(const QString& field)
{
    const QList<ColumnInfo>& all = columns();
    for (int c = 0; c < all.size(); ++c) {
        if (all[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

TCustomerListModel::TCustomerListModel(int customerType, QObject* parent)
    : QAbstractTableModel(parent)
    , m_type(customerType)
{
}

TCustomerListModel::~TCustomerListModel() = default;

// The detail row counts as a row: 500 keys with one of them expanded give 501. A valid parent
// gives 0 because the rows of a table have no children.
int TCustomerListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size()) + (m_expanded >= 0 ? 1 : 0);
}

int TCustomerListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns().size());
}

// With data row 3 expanded, grid row 3 is data row 3, grid row 4 is the detail row (-1) and grid
// row 5 is data row 4.
int TCustomerListModel::dataRow(int row) const
{
    if (m_expanded < 0 || row <= m_expanded)
        return row;
    return row == m_expanded + 1 ? -1 : row - 1;
}

// The reverse of dataRow, and it never returns the detail row: with row 3 expanded, data row 3
// stays at 3 and data row 4 is at grid row 5.
int TCustomerListModel::gridRow(int dataRow) const
{
    return (m_expanded >= 0 && dataRow > m_expanded) ? dataRow + 1 : dataRow;
}

QVariant TCustomerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = dataRow(index.row());
    // The detail row has no values in the model.
    if (row < 0)
        return {};
    const ColumnInfo& column = columns()[index.column()];
    switch (role) {
    // Gives the value's full text, while the display role below shortens CreateTime to its date.
    case GridCsvExport::PlainTextRole:
        return MemDataSet::valueText(fieldValue(row, column.field));
    case Qt::DisplayRole: {
        const QVariant v = fieldValue(row, column.field);
        if (column.field == QLatin1String("CreateTime")) {
            const QDateTime t = MemDataSet::toDateTime(v);
            return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        }
        return MemDataSet::valueText(v);
    }
    case Qt::BackgroundRole:
        // Locked companies stand out in red on the customer list.
        if (m_type == 1)
            return QBrush(isLocked(row) ? QColor(Qt::red) : QColor(Qt::white));
        return {};
    default:
        return {};
    }
}

QVariant TCustomerListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section >= 0 && section < columns().size()) {
            if (role == Qt::DisplayRole)
                return columns()[section].caption;
            if (role == GridCsvExport::FieldNameRole)
                return columns()[section].field;
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // True for a data row and false for the detail row, which holds no record.
    if (role == GridCsvExport::RecordRowRole)
        return dataRow(section) >= 0;
    if (role != Qt::DisplayRole)
        return {};
    // The expand mark of a row whose company has inquiries.
    const int row = dataRow(section);
    // An empty string keeps the header blank; the base class would put a row number there.
    if (row < 0 || !hasDetails(row))
        return QString();
    return row == m_expanded ? QStringLiteral("−") : QStringLiteral("+");
}

Qt::ItemFlags TCustomerListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Returns an invalid value for a row that can't be read and for a field that the rows don't have.
QVariant TCustomerListModel::fieldValue(int dataRow, const QString& field) const
{
    const QList<QVariant>* values = rowValues(dataRow);
    if (!values)
        return {};
    // This look-up relies on the rowValues call above, which has just put the page into m_pages.
    // Without that call the page could be absent and the pointer null.
    const int f = m_pages.value(dataRow / kPageRows)->fieldIndex(field);
    return f < 0 ? QVariant() : values->at(f);
}

QString TCustomerListModel::text(int dataRow, const QString& field) const
{
    return MemDataSet::valueText(fieldValue(dataRow, field));
}

// A lock set since the last load wins over the IsSecrecy value in the page, which was read before
// the change and is not read again for it.
bool TCustomerListModel::isLocked(int dataRow) const
{
    const auto shown = m_lockShown.constFind(text(dataRow, QStringLiteral("CustomerGUID")));
    if (shown != m_lockShown.constEnd())
        return shown.value();
    return MemDataSet::toInteger(fieldValue(dataRow, QStringLiteral("IsSecrecy"))) == 1;
}

bool TCustomerListModel::hasDetails(int dataRow) const
{
    return m_type == 1 && MemDataSet::toInteger(fieldValue(dataRow, QStringLiteral("Quotecount"))) > 0;
}

// The pointer leads into a cached page. It is good only until that page is dropped or the rows are
// cleared, so use it before asking for another page.
const QList<QVariant>* TCustomerListModel::rowValues(int dataRow) const
{
    if (dataRow < 0 || dataRow >= m_keys.size())
        return nullptr;
    const MemDataSet* set = page(dataRow / kPageRows);
    const Key& key = m_keys[dataRow];
    const int at = m_rowInPage.value(packed(key.customer, key.contact), -1);
    return (set && at >= 0 && at < set->RecordCount()) ? &set->row(at) : nullptr;
}

const MemDataSet* TCustomerListModel::page(int number) const
{
    if (auto it = m_pages.constFind(number); it != m_pages.constEnd()) {
        // Moves the page to the end of the use list, which runs from the page unused for longest
        // to the latest. Requests for the same page in a row, as when one screen is painted, skip
        // the search through the list.
        if (m_pageUse.constLast() != number) {
            m_pageUse.removeOne(number);
            m_pageUse.append(number);
        }
        return it->get();
    }
    // The companies of the page's rows, read through the company list with
    // every contact; the rows are found again by their keys.
    const int first = number * kPageRows;
    // The last page may be short: with 1200 keys, page 2 covers rows 1000 to 1199.
    const int last = qMin(first + kPageRows, int(m_keys.size()));
    QStringList names;
    SqlParams params;
    QList<int> seen;
    for (int i = first; i < last; ++i) {
        const int id = m_keys[i].customer;
        // A company with several contacts fills several rows but needs to be named only once in
        // the condition.
        if (seen.contains(id))
            continue;
        seen << id;
        // The size is taken after the append, so the names begin at sd_c1. The ids travel as bound
        // values and only these names enter the SQL text.
        const QString name = QStringLiteral("sd_c%1").arg(seen.size());
        names << QLatin1Char(':') + name;
        params.insert(name, id);
    }
    auto set = std::make_shared<DbQuery>();
    // With no companies the condition would read "in ()", which is not valid SQL.
    if (!names.isEmpty()) {
        BllCustomer::GetViewCustomers(
            QStringLiteral("Customer.CustomerID in (%1)").arg(names.join(QLatin1Char(','))), m_type, *set, params);
    }
    const int idField = set->fieldIndex(QStringLiteral("CustomerID"));
    const int contactField = set->fieldIndex(QStringLiteral("ContactID"));
    for (int r = 0; r < set->RecordCount() && idField >= 0 && contactField >= 0; ++r) {
        m_rowInPage.insert(
            packed(MemDataSet::toInteger(set->value(r, idField)), MemDataSet::toInteger(set->value(r, contactField))),
            r);
    }
    m_pages.insert(number, set);
    m_pageUse.append(number);
    // At most 40 pages of 500 rows are kept, up to 20000 rows. The page just read stands at the
    // end of the list, so it isn't the one dropped and the pointer returned below stays good.
    while (m_pageUse.size() > kCachedPages) {
        const int old = m_pageUse.takeFirst();
        m_pages.remove(old);
        const int from = old * kPageRows;
        const int to = qMin(from + kPageRows, int(m_keys.size()));
        for (int i = from; i < to; ++i)
            m_rowInPage.remove(packed(m_keys[i].customer, m_keys[i].contact));
    }
    return set.get();
}

// The company may have rows anywhere in the list, so the whole grid is reported as changed. With
// no rows there would be no valid index to report.
void TCustomerListModel::setCompanyLocked(const QString& guid, bool locked)
{
    m_lockShown.insert(guid, locked);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

bool TCustomerListModel::open(const QString& condition, const SqlParams& params)
{
    m_condition = condition;
    m_params = params;
    // Set before the load because reload clears it again when the keys can't be read. An order
    // chosen earlier stays in force for the new search.
    m_open = true;
    return reload();
}

bool TCustomerListModel::reopen()
{
    return m_open && reload();
}

void TCustomerListModel::close()
{
    // Makes a timer still waiting to load the remaining keys do nothing when it fires.
    ++m_generation;
    beginResetModel();
    m_open = false;
    clearRows();
    endResetModel();
}

// A column out of range counts as -1. When no search is open the order is only remembered for the
// next one, and the result is true.
bool TCustomerListModel::sortByColumn(int column, Qt::SortOrder order)
{
    m_sortColumn = (column >= 0 && column < columns().size()) ? column : -1;
    m_sortOrder = order;
    return m_open ? reload() : true;
}

// The old detail row is removed before the new one is added, so each step reports row numbers that
// hold at that moment. Going from row 3 to row 7 removes grid row 4 and then inserts grid row 8. A
// row out of range, such as -1, only collapses.
void TCustomerListModel::setExpandedRow(int dataRow)
{
    if (m_expanded >= 0) {
        const int was = m_expanded;
        beginRemoveRows({}, was + 1, was + 1);
        m_expanded = -1;
        endRemoveRows();
        // The row's mark in the vertical header has to change back from minus to plus.
        emit headerDataChanged(Qt::Vertical, was, was);
        if (was == dataRow)
            return;
    }
    if (dataRow < 0 || dataRow >= m_keys.size())
        return;
    // Nothing is expanded at this point, so data rows and grid rows have the same numbers and no
    // conversion is needed.
    beginInsertRows({}, dataRow + 1, dataRow + 1);
    m_expanded = dataRow;
    endInsertRows();
    emit headerDataChanged(Qt::Vertical, dataRow, dataRow);
}

// Fills keys in display order, up to limit rows, or all of them when limit is 0. On failure it
// shows the error, leaves keys empty and returns false.
bool TCustomerListModel::readKeys(int limit, QVector<Key>& keys) const
{
    keys.clear();
    // Works on a copy so that sd_limit, added below, doesn't stay in m_params, which serves later
    // loads too.
    SqlParams all = m_params;
    QString sql = QStringLiteral("select Customer.CustomerID, CustomerMan.ContactID")
        + BllCustomer::ViewCustomersSource(m_condition, m_type, all);
    if (m_sortColumn >= 0) {
        const QString dir = m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" asc") : QStringLiteral(" desc");
        // The two ids settle the order of rows with equal values, so that reading the list again
        // doesn't shuffle them.
        sql += QStringLiteral(" order by ") + columns()[m_sortColumn].expression + dir
            + QStringLiteral(", Customer.CustomerID") + dir + QStringLiteral(", CustomerMan.ContactID") + dir;
    }
    if (limit > 0) {
        sql += QStringLiteral(" limit :sd_limit");
        all.insert(QStringLiteral("sd_limit"), limit);
    }
    DbConnection* conn = DataModule1 && DataModule1->DBOperate ? DataModule1->DBOperate->GetConn() : nullptr;
    if (!conn) {
        showError(QStringLiteral("数据库未连接"));
        return false;
    }
    QSqlQuery q(conn->database());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        showError(q.lastError().text());
        return false;
    }
    // Binds just the names that occur in the statement. A name without a value is bound as an
    // invalid variant passed through toBindValue.
    for (const QString& name : DbQuery::placeholderNames(sql))
        q.bindValue(QLatin1Char(':') + name, SqlDialect::toBindValue(conn->backend(), all.value(name)));
    const bool ok = conn->execute(q, {}, [&](QSqlQuery& r) {
        while (r.next())
            keys.append({ r.value(0).toInt(), r.value(1).toInt() });
    });
    if (!ok) {
        showError(conn->lastError());
        // Rows may have been added before the failure; a partial list must not pass for a full
        // one.
        keys.clear();
    }
    return ok;
}

// Belongs between beginResetModel and endResetModel, since it takes away all rows without telling
// the view. It also forgets the locks set since the last load and cancels the pending second read.
void TCustomerListModel::clearRows()
{
    m_keys.clear();
    m_pages.clear();
    m_pageUse.clear();
    m_rowInPage.clear();
    m_lockShown.clear();
    m_expanded = -1;
    m_pending = false;
}

bool TCustomerListModel::reload()
{
    ++m_generation;
    beginResetModel();
    clearRows();
    // A chosen order reads all keys at once. Only the list's own order is split into a first page
    // and the rest.
    const bool firstRowsFirst = m_sortColumn < 0;
    const bool ok = readKeys(firstRowsFirst ? kPageRows : 0, m_keys);
    if (!ok)
        m_open = false;
    // Fewer than 500 keys mean that the whole result is here. Exactly 500 may be all or just the
    // beginning, so a second read has to find out.
    if (ok && firstRowsFirst && m_keys.size() == kPageRows) {
        m_pending = true;
        const int generation = m_generation;
        // The timer belongs to this object and is dropped with it. The number taken above stops it
        // from acting for a search that has since been replaced or closed.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                finishLoading();
        });
    }
    // Reads the first page before the reset ends, so that it is already cached when the view asks
    // for its cells.
    if (!m_keys.isEmpty())
        page(0);
    endResetModel();
    return ok;
}

// Can also be called directly to have all keys at once; the timer then finds nothing pending and
// returns.
void TCustomerListModel::finishLoading()
{
    if (!m_pending)
        return;
    m_pending = false;
    QVector<Key> keys;
    const bool ok = readKeys(0, keys);
    const qsizetype shown = m_keys.size();
    // The data may have changed between the two reads. Only when the new list begins with exactly
    // the keys already shown are the others appended, which keeps the loaded pages and the
    // expanded row.
    if (ok && keys.size() >= shown && std::equal(m_keys.cbegin(), m_keys.cend(), keys.cbegin())) {
        if (keys.size() > shown) {
            const int from = gridRow(int(shown - 1)) + 1;
            beginInsertRows({}, from, from + int(keys.size() - shown) - 1);
            m_keys = std::move(keys);
            endInsertRows();
        }
    } else {
        // Otherwise the positions on screen no longer fit and the list starts afresh. If the
        // second read failed it is left empty, but the search still counts as open.
        beginResetModel();
        clearRows();
        if (ok)
            m_keys = std::move(keys);
        endResetModel();
    }
}
