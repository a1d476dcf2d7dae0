/*
 * Serves the stock list to a grid while holding full rows for only a few pages. A load reads the
 * lines' identities and the quantity total, and page() fetches the rows behind them when a cell is
 * asked for. The expanded line has one extra grid row below it, so grid rows and data rows differ,
 * and dataRow() and gridRow() convert between them. Search, filter and sort order become SQL, so
 * changing one on an open list reads the identities again. Without a sort column, reload() shows a
 * first page and finishLoading() adds the rest from a timer.
 */
#include "desk/StockQryModel.h"

#include "core/DBModal.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/bll/SimpleICUnit.h"
#include "desk/GridCsvExport.h"

#include <QBrush>
#include <QColor>
#include <QSet>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

namespace
{

// The entries must stand in the order of the Col constants, because the table is indexed by column
// number.
const TStockQryModel::ColumnInfo kColumns[TStockQryModel::ColumnCount] = {
    { QStringLiteral("PModel"), QStringLiteral("型号"), 72 },
    { QStringLiteral("PProductor"), QStringLiteral("品牌"), 100 },
    { QStringLiteral("PPackage"), QStringLiteral("封装"), 58 },
    { QStringLiteral("PQuantity"), QStringLiteral("数量"), 59 },
    { QStringLiteral("PProductDate"), QStringLiteral("年份"), 54 },
    { QStringLiteral("Packaging"), QStringLiteral("包装"), 60 },
    { QStringLiteral("PCostPrice"), QStringLiteral("进价"), 60 },
    { QStringLiteral("PPrice"), QStringLiteral("定价"), 60 },
    { QStringLiteral("PUnit"), QStringLiteral("单位"), 36 },
    { QStringLiteral("StoreLocation"), QStringLiteral("位置"), 60 },
    { QStringLiteral("Marking"), QStringLiteral("Mark"), 60 },
    { QStringLiteral("PMemo"), QStringLiteral("备注"), 80 },
    { QStringLiteral("Description"), QStringLiteral("描述"), 80 },
    { QStringLiteral("CompanyCode"), QStringLiteral("编码"), 80 },
    { QStringLiteral("phone"), QStringLiteral("联系电话"), 78 },
    { QStringLiteral("WarnQuantity"), QStringLiteral("预警数量"), 60 },
    { QStringLiteral("ReplaceModel"), QStringLiteral("替换型号"), 72 },
    { QStringLiteral("UpdateTime"), QStringLiteral("更新日期"), 70 },
    { QStringLiteral("UserName"), QStringLiteral("操作员"), 60 },
};

// These columns are formatted as numbers and aligned right.
bool isNumberColumn(int column)
{
    return column == TStockQryModel::ColPQuantity || column == TStockQryModel::ColPCostPrice
        || column == TStockQryModel::ColPPrice || column == TStockQryModel::ColWarnQuantity;
}

// The joins of the stock list, so that the supplier's telephone and the
// last writer's name can filter and order the rows as they are shown.
const QString kJoins
    = QStringLiteral(" left join UserAccount on UserAccount.UserID = ic.UpdateUserID"
                     " left join Customer on Customer.CompanyCode = ic.CompanyCode and Customer.CustomerType = 2");

void showError(const QString& message)
{
    ShowDbError(DbErrorText(DbError(message)));
}

} // namespace

// A number out of range is clamped: -1 gives the first column, and ColumnCount gives the last.
const TStockQryModel::ColumnInfo& TStockQryModel::columnInfo(int column)
{
    return kColumns[qBound(0, column, ColumnCount - 1)];
}

int TStockQryModel::columnOfField(const QString& field)
{
    for (int c = 0; c < ColumnCount; ++c) {
        if (kColumns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

// The two joined columns can be used only in a statement that includes kJoins. The others are
// fields of ic, such as "ic.PModel".
QString TStockQryModel::columnExpression(int column)
{
    switch (column) {
    case ColPhone:
        return QStringLiteral("Customer.Phone");
    case ColUserName:
        return QStringLiteral("UserAccount.UserName");
    default:
        return QStringLiteral("ic.") + columnInfo(column).field;
    }
}

TStockQryModel::TStockQryModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

TStockQryModel::~TStockQryModel() = default;

int TStockQryModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_ids.size()) + (m_expanded >= 0 ? 1 : 0);
}

int TStockQryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

int TStockQryModel::dataRow(int row) const
{
    if (m_expanded < 0 || row <= m_expanded)
        return row;
    return row == m_expanded + 1 ? -1 : row - 1;
}

int TStockQryModel::gridRow(int dataRow) const
{
    return (m_expanded >= 0 && dataRow > m_expanded) ? dataRow + 1 : dataRow;
}

QVariant TStockQryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = dataRow(index.row());
    // The details row has no cell values of its own.
    if (row < 0)
        return {};
    const int column = index.column();
    switch (role) {
    case GridCsvExport::PlainTextRole:
        return MemDataSet::valueText(fieldValue(row, kColumns[column].field));
    case Qt::DisplayRole: {
        const QVariant v = fieldValue(row, kColumns[column].field);
        if (column == ColUpdateTime) {
            const QDateTime t = MemDataSet::toDateTime(v);
            return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        }
        // A null number shows as blank, so that it can be told from a stored 0.
        if (isNumberColumn(column))
            return v.isNull() ? QString() : Formats::formatFloat(MemDataSet::toFloat(v));
        return MemDataSet::valueText(v);
    }
    case Qt::BackgroundRole: {
        // Lines below zero or below their warning level stand out in red.
        const double quantity = MemDataSet::toFloat(fieldValue(row, QStringLiteral("PQuantity")));
        // A quantity of 5 with a warning level of 10 is red; 10 with a level of 10 is still white.
        const double warn = MemDataSet::toFloat(fieldValue(row, QStringLiteral("WarnQuantity")));
        return QBrush((quantity < 0 || quantity < warn) ? QColor(Qt::red) : QColor(Qt::white));
    }
    case Qt::ForegroundRole:
        if (column == ColCompanyCode)
            return QBrush(QColor(Qt::blue));
        return {};
    case Qt::TextAlignmentRole:
        if (isNumberColumn(column))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TStockQryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
            return kColumns[section].caption;
        if (role == GridCsvExport::FieldNameRole && section >= 0 && section < ColumnCount)
            return kColumns[section].field;
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    // Marks the details row as not being a record, so an export can leave it out.
    if (role == GridCsvExport::RecordRowRole)
        return dataRow(section) >= 0;
    if (role != Qt::DisplayRole)
        return {};
    // The expand button of a row: only rows with sales lines or inquiries.
    const int row = dataRow(section);
    if (row < 0 || !hasDetails(row))
        return QString();
    return row == m_expanded ? QStringLiteral("−") : QStringLiteral("+");
}

Qt::ItemFlags TStockQryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Both counts come with the page's rows but have no grid column, so asking for a row's header may
// load its page.
bool TStockQryModel::hasDetails(int dataRow) const
{
    return MemDataSet::toFloat(fieldValue(dataRow, QStringLiteral("scount")))
        + MemDataSet::toFloat(fieldValue(dataRow, QStringLiteral("qcount")))
        > 0;
}

QVariant TStockQryModel::fieldValue(int dataRow, const QString& field) const
{
    // This call has to come first: it loads the page if needed, which is why the lookup in m_pages
    // below finds a set.
    const QList<QVariant>* values = rowValues(dataRow);
    if (!values)
        return {};
    const MemDataSet* set = m_pages.value(dataRow / kPageRows).get();
    const int f = set->fieldIndex(field);
    return f < 0 ? QVariant() : values->at(f);
}

// Null for a row out of range, and for a line the page read did not return, for instance one
// deleted after its identity was read. The pointer holds only while its page stays cached.
const QList<QVariant>* TStockQryModel::rowValues(int dataRow) const
{
    if (dataRow < 0 || dataRow >= m_ids.size())
        return nullptr;
    const MemDataSet* set = page(dataRow / kPageRows);
    if (!set)
        return nullptr;
    // Looked up by identity and not by position, because the page query has no order matching
    // m_ids.
    const int at = m_rowInPage.value(m_ids[dataRow], -1);
    return at < 0 ? nullptr : &set->row(at);
}

// Keeps up to kCachedPages pages. m_pageUse lists their numbers with the least recently used
// first, and a hit moves its number to the end. A later call may drop the page returned here, so
// don't keep the pointer.
const MemDataSet* TStockQryModel::page(int number) const
{
    if (auto it = m_pages.constFind(number); it != m_pages.constEnd()) {
        if (m_pageUse.constLast() != number) {
            m_pageUse.removeOne(number);
            m_pageUse.append(number);
        }
        return it->get();
    }
    // The page's lines, read through the stock list by their identities.
    const int first = number * kPageRows;
    const int last = qMin(first + kPageRows, int(m_ids.size()));
    QStringList names;
    SqlParams params;
    // One bound parameter for each identity, named sd_i0, sd_i1 and so on from the start of the
    // page.
    for (int i = first; i < last; ++i) {
        const QString name = QStringLiteral("sd_i%1").arg(i - first);
        names << QLatin1Char(':') + name;
        params.insert(name, m_ids[i]);
    }
    auto set = std::make_shared<DbQuery>();
    ++m_pageReads;
    // With no identities the query is skipped, since an empty "in ()" list is not valid in
    // standard SQL.
    if (!names.isEmpty()
        && !BllSimpleIC::QryStock(0, QStringLiteral("ic.ICID in (%1)").arg(names.join(QLatin1Char(','))), params, *set))
        set->clearAll(); // the pool's box was shown; the page stays empty
    const int idField = set->fieldIndex(QStringLiteral("ICID"));
    for (int r = 0; r < set->RecordCount() && idField >= 0; ++r) {
        const int id = MemDataSet::toInteger(set->value(r, idField));
        // When the joins return a line twice, its first row is the one used.
        if (!m_rowInPage.contains(id))
            m_rowInPage.insert(id, r);
    }
    // A failed read is cached as an empty page too, so the error box does not come back for every
    // cell painted.
    m_pages.insert(number, set);
    m_pageUse.append(number);
    while (m_pageUse.size() > kCachedPages) {
        const int old = m_pageUse.takeFirst();
        const std::shared_ptr<MemDataSet> gone = m_pages.take(old);
        const int from = old * kPageRows;
        const int to = qMin(from + kPageRows, int(m_ids.size()));
        // The identities go together with their page; a leftover entry would point into a set that
        // is no longer held.
        for (int i = from; i < to; ++i)
            m_rowInPage.remove(m_ids[i]);
    }
    return set.get();
}

void TStockQryModel::prefetch(int first, int last) const
{
    // With an empty list last becomes -1, and the loop does not run.
    first = qMax(first, 0);
    last = qMin(last, int(m_ids.size()) - 1);
    for (int number = first / kPageRows; first <= last && number <= last / kPageRows; ++number)
        page(number);
}

bool TStockQryModel::reopen()
{
    // False without a query when the list was not opened or has been closed.
    return m_open && reload();
}

bool TStockQryModel::open(const QString& condition, const SqlParams& params)
{
    m_condition = condition;
    m_params = params;
    m_open = true;
    return reload();
}

void TStockQryModel::close()
{
    // A timer still waiting from reload() carries the old number and so does nothing.
    ++m_generation;
    beginResetModel();
    m_open = false;
    clearRows();
    endResetModel();
    emit totalsChanged();
}

bool TStockQryModel::setFilter(const QString& condition, const SqlParams& params)
{
    // On a closed list the filter is only stored, and the next open() applies it.
    m_filter = condition;
    m_filterParams = params;
    return m_open ? reload() : true;
}

bool TStockQryModel::sortByColumn(int column, Qt::SortOrder order)
{
    // A column out of range, such as -1, removes the sorting and brings back loading in two steps.
    m_sortColumn = (column >= 0 && column < ColumnCount) ? column : -1;
    m_sortOrder = order;
    return m_open ? reload() : true;
}

void TStockQryModel::setExpandedRow(int dataRow)
{
    if (m_expanded >= 0) {
        const int was = m_expanded;
        beginRemoveRows({}, was + 1, was + 1);
        m_expanded = -1;
        endRemoveRows();
        emit headerDataChanged(Qt::Vertical, was, was);
        if (was == dataRow)
            return;
    }
    if (dataRow < 0 || dataRow >= m_ids.size())
        return;
    beginInsertRows({}, dataRow + 1, dataRow + 1);
    m_expanded = dataRow;
    endInsertRows();
    emit headerDataChanged(Qt::Vertical, dataRow, dataRow);
}

QString TStockQryModel::idStatement() const
{
    QString sql = QStringLiteral("select ic.ICID as sd_id, ic.PQuantity as sd_quantity from ic");
    // The joins only when the filter or the order needs the supplier's
    // telephone or the last writer's name: without them the part-number
    // indexes serve the statement alone.
    const bool joined = m_sortColumn == ColPhone || m_sortColumn == ColUserName
        || m_filter.contains(QLatin1String("UserAccount."), Qt::CaseInsensitive)
        || m_filter.contains(QLatin1String("Customer."), Qt::CaseInsensitive);
    if (joined)
        sql += kJoins;
    QStringList where;
    // The brackets keep an "or" inside one condition from mixing with the "and" that joins the
    // two.
    if (!m_condition.trimmed().isEmpty())
        where << QLatin1Char('(') + m_condition + QLatin1Char(')');
    if (!m_filter.trimmed().isEmpty())
        where << QLatin1Char('(') + m_filter + QLatin1Char(')');
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    if (m_sortColumn >= 0) {
        const QString dir = m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" asc") : QStringLiteral(" desc");
        // The identity breaks ties, so lines with equal values come in the same order at each
        // read.
        sql += QStringLiteral(" order by ") + columnExpression(m_sortColumn) + dir + QStringLiteral(", ic.ICID") + dir;
    }
    return sql;
}

// A limit of 0 reads the whole list. On a database error the message is shown, both results are
// emptied and false is returned.
bool TStockQryModel::readIds(int limit, QVector<int>& ids, double& total) const
{
    ids.clear();
    total = 0;
    QString sql = idStatement();
    SqlParams all = m_params;
    // A filter parameter replaces a search parameter of the same name, so the two conditions must
    // use different names.
    for (auto it = m_filterParams.cbegin(); it != m_filterParams.cend(); ++it)
        all.insert(it.key(), it.value());
    if (limit > 0) {
        sql += QStringLiteral(" limit :sd_limit");
        all.insert(QStringLiteral("sd_limit"), limit);
    }
    DbQuery q(DataModule1 && DataModule1->DBOperate ? DataModule1->DBOperate->GetConn() : nullptr);
    q.setSQL(sql);
    q.setParams(all);
    try {
        q.Stream([&](QSqlQuery& r) {
            QSet<int> seen;
            while (r.next()) {
                const int id = r.value(0).toInt();
                if (seen.contains(id))
                    continue; // a line joined twice shows once
                seen.insert(id);
                ids.append(id);
                // Added after the check for repeats, so a line joined twice counts once in the
                // total.
                total += r.value(1).toDouble();
            }
        });
    } catch (const DbError& e) {
        showError(e.message());
        ids.clear();
        total = 0;
        return false;
    }
    return true;
}

// Empties the rows but keeps the condition, filter and sort order for the next load. Callers wrap
// it in a model reset, because it sends no signals itself.
void TStockQryModel::clearRows()
{
    m_ids.clear();
    m_pages.clear();
    m_pageUse.clear();
    m_rowInPage.clear();
    m_expanded = -1;
    m_totalQuantity = 0;
    m_pending = false;
}

bool TStockQryModel::reload()
{
    ++m_generation;
    beginResetModel();
    clearRows();
    // In the search's own order the first rows come by themselves at
    // once, and the grid shows them while the rest of the list is read.
    const bool firstRowsFirst = m_sortColumn < 0;
    bool ok = readIds(firstRowsFirst ? kPageRows : 0, m_ids, m_totalQuantity);
    // A full first page means that more lines may follow; a shorter one is taken as the whole
    // list.
    if (ok && firstRowsFirst && m_ids.size() == kPageRows) {
        m_pending = true;
        const int generation = m_generation;
        // A timer of 0 fires once control is back in the event loop. If a sort has meanwhile
        // raised the generation from 3 to 4, the timer holding 3 does nothing. Passing this as
        // context cancels it when the model is destroyed.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                finishLoading();
        });
    }
    // The first screen's lines are read here rather than while painting.
    prefetch(0, kPageRows - 1);
    endResetModel();
    // While the rest is pending, the total covers only the first page; finishLoading() sends the
    // signal again with the full sum.
    emit totalsChanged();
    return ok;
}

// Reads the complete list and compares its start with the rows shown. If they agree, only the new
// rows are inserted, which keeps the expanded line and cached pages valid; otherwise the model is
// reset.
void TStockQryModel::finishLoading()
{
    if (!m_pending)
        return;
    m_pending = false;
    QVector<int> ids;
    double total = 0;
    const bool ok = readIds(0, ids, total);
    const qsizetype shown = m_ids.size();
    if (ok && ids.size() >= shown && std::equal(m_ids.cbegin(), m_ids.cend(), ids.cbegin())) {
        // The rows already shown stay as they are; the rest follow them.
        if (ids.size() > shown) {
            beginInsertRows({}, gridRow(int(shown - 1)) + 1, gridRow(int(shown - 1)) + int(ids.size() - shown));
            m_ids = std::move(ids);
            m_totalQuantity = total;
            endInsertRows();
        } else {
            m_totalQuantity = total;
        }
    } else {
        // Reached when the data changed between the two reads or the second read failed. After a
        // failure the list stays empty with a total of 0.
        beginResetModel();
        clearRows();
        if (ok) {
            m_ids = std::move(ids);
            m_totalQuantity = total;
        }
        endResetModel();
    }
    emit totalsChanged();
}
