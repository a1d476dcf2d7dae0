/*
 * Supplies the rows of the customer and supplier lists, one for each pairing of company and
 * contact, a page at a time. open stores the condition and reloads; readKeys then fetches the
 * sorted keys of all matching rows, and readPage fetches the full rows for some of those keys.
 * rowKey computes the same key from a row that was read, which is how a page's rows are matched to
 * their places. One column table drives the cells, the headers and the sorting.
 */
#include "trading/customers/CustomerListModel.h"

#include "core/bll/CustomerUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/GridCsvExport.h"

#include <QBrush>
#include <QColor>
#include <QSet>
#include <QSqlQuery>

// The position here is the column number used by the cells, the headers and the sorting.
// `expression` goes into the order by clause as it stands, so it must be valid for the tables that
// ViewCustomersSource joins.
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

// Ignores case and returns -1 for a field without a column.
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
    : TPagedRowsModel(parent)
    , m_type(customerType)
{
}

TCustomerListModel::~TCustomerListModel() = default;

QString TCustomerListModel::columnField(int column) const
{
    return column >= 0 && column < columns().size() ? columns()[column].field : QString();
}

int TCustomerListModel::columnDesignWidth(int column) const
{
    return column >= 0 && column < columns().size() ? columns()[column].width : 0;
}

int TCustomerListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns().size());
}

QVariant TCustomerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Negative for the grid row that holds an open detail panel, which has no values of its own.
    const int row = dataRow(index.row());
    if (row < 0)
        return {};
    const ColumnInfo& column = columns()[index.column()];
    switch (role) {
    // Gives the whole value, whereas the display role below cuts the creation time down to its
    // date.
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
    // Tells record rows from the row of the detail panel.
    if (role == GridCsvExport::RecordRowRole)
        return dataRow(section) >= 0;
    if (role != Qt::DisplayRole)
        return {};
    // The expand mark of a row whose company has inquiries.
    const int row = dataRow(section);
    if (row < 0 || !hasDetails(row))
        return QString();
    return row == expandedRow() ? QStringLiteral("−") : QStringLiteral("+");
}

Qt::ItemFlags TCustomerListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QString TCustomerListModel::text(int dataRow, const QString& field) const
{
    return MemDataSet::valueText(fieldValue(dataRow, field));
}

// A state set through setCompanyLocked since the last open wins over the value read with the row,
// so the colour changes without a new query.
bool TCustomerListModel::isLocked(int dataRow) const
{
    const auto shown = m_lockShown.constFind(text(dataRow, QStringLiteral("CustomerGUID")));
    if (shown != m_lockShown.constEnd())
        return shown.value();
    return MemDataSet::toInteger(fieldValue(dataRow, QStringLiteral("IsSecrecy"))) == 1;
}

// Only the customer list (type 1) has detail panels, and only for companies with a Quotecount
// above 0.
bool TCustomerListModel::hasDetails(int dataRow) const
{
    return m_type == 1 && MemDataSet::toInteger(fieldValue(dataRow, QStringLiteral("Quotecount"))) > 0;
}

// Changes what is shown and writes nothing to the database. All cells are reported as changed
// because a company with several contacts fills several rows.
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
    // The rows are about to be read afresh, so the remembered lock states are no longer needed.
    m_lockShown.clear();
    setOpen(true);
    if (reload())
        return true;
    // After a failed load the model is closed again and doesn't stay open without rows.
    close();
    return false;
}

// Reads only the two IDs of each row, so the order of the whole list is known without loading its
// fields. A `limit` of 0 or less reads all rows.
bool TCustomerListModel::readKeys(int limit, Keys& out) const
{
    // A copy, because this method adds a parameter of its own and `m_params` must serve the next
    // reload unchanged.
    SqlParams all = m_params;
    QString sql = QStringLiteral("select Customer.CustomerID, CustomerMan.ContactID")
        + BllCustomer::ViewCustomersSource(m_condition, m_type, all);
    // The two IDs after the sort column settle ties. Without them, companies with equal names
    // could change places from one query to the next. All three follow the same direction, so
    // turning the sort round reverses the list exactly.
    if (sortColumn() >= 0) {
        const QString dir = sortOrder() == Qt::AscendingOrder ? QStringLiteral(" asc") : QStringLiteral(" desc");
        sql += QStringLiteral(" order by ") + columns()[sortColumn()].expression + dir
            + QStringLiteral(", Customer.CustomerID") + dir + QStringLiteral(", CustomerMan.ContactID") + dir;
    }
    if (limit > 0) {
        sql += QStringLiteral(" limit :sd_limit");
        all.insert(QStringLiteral("sd_limit"), limit);
    }
    const bool ok = streamRows(sql, all, [&](QSqlQuery& r) {
        while (r.next())
            out.keys.append(packed(r.value(0).toLongLong(), r.value(1).toLongLong()));
    });
    // A read that broke off must not pass for a short but complete list.
    if (!ok)
        out.keys.clear();
    return ok;
}

std::shared_ptr<MemDataSet> TCustomerListModel::readPage(const QVector<qint64>& keys) const
{
    // The companies of the page's rows, read through the company list with
    // every contact; the rows are found again by their keys.
    QStringList names;
    SqlParams params;
    QSet<qint64> seen;
    for (qint64 key : keys) {
        // The company's ID is in the upper 32 bits of the key.
        const qint64 id = key >> 32;
        // Several contacts of a company share its ID, which is asked for once. Keys for companies
        // 7, 7 and 9 give the parameters sd_c1 = 7 and sd_c2 = 9.
        if (seen.contains(id))
            continue;
        seen.insert(id);
        const QString name = QStringLiteral("sd_c%1").arg(seen.size());
        names << QLatin1Char(':') + name;
        params.insert(name, id);
    }
    auto set = std::make_shared<DbQuery>();
    // Can return more rows than `keys` asks for, since a company's contacts may be spread over two
    // pages, and not in the order of the keys.
    BllCustomer::GetViewCustomers(
        QStringLiteral("Customer.CustomerID in (%1)").arg(names.join(QLatin1Char(','))), m_type, *set, params);
    return set;
}

// Must pack the same two IDs in the same order as readKeys, or the rows of a page would not be
// found again. Gives -1 when the set lacks either field.
qint64 TCustomerListModel::rowKey(const MemDataSet& rows, int row) const
{
    const int id = rows.fieldIndex(QStringLiteral("CustomerID"));
    const int contact = rows.fieldIndex(QStringLiteral("ContactID"));
    if (id < 0 || contact < 0)
        return -1;
    return packed(MemDataSet::toInteger(rows.value(row, id)), MemDataSet::toInteger(rows.value(row, contact)));
}
