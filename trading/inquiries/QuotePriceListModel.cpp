/*
 * Feeds a table view with inquiry rows read from the database in blocks of 200. Cell text, colours
 * and row markers go from a grid row through dataRow() to fieldValue(), which asks page() for the
 * block and reads it on first use. reopen() resets the state and reads block 0; finishCounting()
 * then extends the row count once the total is known. Every block repeats the same where and order
 * clauses, so a change of condition or sort has to pass through reopen(), which drops the cached
 * blocks.
 */
#include "trading/inquiries/QuotePriceListModel.h"

#include "core/Formats.h"
#include "core/db/DBModal.h"

#include <QColor>
#include <QTimer>

namespace
{

// The columns every page statement selects. fieldValue() finds only these names, so a field added
// to columnInfo() has to be listed here too or its cells stay blank.
const QString kColumns = QStringLiteral(
    "QuotePriceID, QuotePriceGUID, PModel, PQuantity, PProductor, PProductDate, PPackage, ExpectPrice, CompanyCode, "
    "Linkman, Phone, Remark, OrderLevel, UpdateTime, AddUserID, AddUserName, Finished, huoqi, quotetype, QuotePrice, "
    "CompanyID, CreateTime, UpdateUserID");

DbConnection* mainConnection()
{
    return DataModule1 ? DataModule1->ADOConnection1 : nullptr;
}

} // namespace

// The entries stand in the order of the Column enum, because the enum value is the array index:
// ColPModel is 1 and finds "PModel". An out-of-range column is clamped to 0..14, so -1 gives the
// "Finished" entry, not an error.
const TQuotePriceListModel::ColumnInfo& TQuotePriceListModel::columnInfo(int column)
{
    static const ColumnInfo columns[ColumnCount] = { { QStringLiteral("Finished"), QStringLiteral("状态"), 56 },
        { QStringLiteral("PModel"), QStringLiteral("型号"), 120 },
        { QStringLiteral("PProductor"), QStringLiteral("品牌"), 70 },
        { QStringLiteral("PProductDate"), QStringLiteral("年份"), 50 },
        { QStringLiteral("PPackage"), QStringLiteral("封装"), 60 },
        { QStringLiteral("huoqi"), QStringLiteral("货期"), 60 },
        { QStringLiteral("PQuantity"), QStringLiteral("订量"), 60 },
        { QStringLiteral("ExpectPrice"), QStringLiteral("期望价"), 60 },
        { QStringLiteral("CompanyCode"), QStringLiteral("询价编码"), 70 },
        { QStringLiteral("Linkman"), QStringLiteral("询价人"), 60 },
        { QStringLiteral("Phone"), QStringLiteral("询价联系电话"), 90 },
        { QStringLiteral("OrderLevel"), QStringLiteral("评级"), 40 },
        { QStringLiteral("AddUserName"), QStringLiteral("创建人"), 60 },
        { QStringLiteral("UpdateTime"), QStringLiteral("更新时间"), 120 },
        { QStringLiteral("Remark"), QStringLiteral("备注"), 120 } };
    return columns[qBound(0, column, int(ColumnCount) - 1)];
}

int TQuotePriceListModel::columnOfField(const QString& field)
{
    for (int c = 0; c < ColumnCount; ++c)
        if (columnInfo(c).field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Null counts as not finished. The test has to stay the same as in isFinished(), or the state text
// and the row's colour would disagree.
QString TQuotePriceListModel::stateText(const QVariant& finished)
{
    return !finished.isNull() && MemDataSet::toInteger(finished) == 1 ? QStringLiteral("已完成")
                                                                      : QStringLiteral("未完成");
}

TQuotePriceListModel::TQuotePriceListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

TQuotePriceListModel::~TQuotePriceListModel() = default;

int TQuotePriceListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The detail row exists only for the grid; m_count stays the number of data rows.
    return m_count + (m_expanded >= 0 ? 1 : 0);
}

int TQuotePriceListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

// With data row 2 expanded, grid rows 0 to 2 map to themselves, grid row 3 is the detail row and
// gives -1, and grid row 4 is data row 3.
int TQuotePriceListModel::dataRow(int row) const
{
    if (m_expanded < 0 || row <= m_expanded)
        return row;
    if (row == m_expanded + 1)
        return -1;
    return row - 1;
}

// The inverse of dataRow(): with data row 2 expanded, data row 3 is at grid row 4.
int TQuotePriceListModel::gridRow(int dataRow) const
{
    return m_expanded >= 0 && dataRow > m_expanded ? dataRow + 1 : dataRow;
}

// Returns block `number` from the cache or reads it, and null when there is no connection or the
// statement throws. The pointer belongs to the cache, so a caller should use it before asking for
// another page, which may evict it.
const MemDataSet* TQuotePriceListModel::page(int number) const
{
    if (auto it = m_pages.constFind(number); it != m_pages.constEnd()) {
        // Moving the number to the end keeps m_pageUse ordered from least to most recently used,
        // which the eviction below relies on.
        m_pageUse.removeOne(number);
        m_pageUse << number;
        return it->get();
    }
    DbConnection* conn = mainConnection();
    if (!conn)
        return nullptr;
    auto q = std::make_shared<DbQuery>(conn);
    q->setSQL(QStringLiteral("select %1 from QuotePrice%2 order by %3 limit :sd_rows offset :sd_from")
                  .arg(kColumns, whereClause(), orderClause()));
    // The paging values share one set with the search's own, so a condition must not use the names
    // sd_rows or sd_from. Page 3 starts at offset 600.
    SqlParams params = m_params;
    params.insert(QStringLiteral("sd_rows"), kPageRows);
    params.insert(QStringLiteral("sd_from"), number * kPageRows);
    q->setParams(params);
    try {
        q->Open();
    } catch (const std::exception& e) {
        // A failed read is not cached, so the next request for this page runs the statement again.
        m_error = QString::fromUtf8(e.what());
        return nullptr;
    }
    ++m_pageReads;
    m_pages.insert(number, q);
    m_pageUse << number;
    // The page just read is last in the list, so it survives the eviction and the returned pointer
    // stays valid.
    while (m_pageUse.size() > kCachedPages)
        m_pages.remove(m_pageUse.takeFirst());
    return q.get();
}

QVariant TQuotePriceListModel::fieldValue(int dataRow, const QString& field) const
{
    if (dataRow < 0 || dataRow >= m_count)
        return {};
    // Data row 450 is row 50 of page 2. The page may hold fewer rows than m_count promises, for
    // example after deletions, so the row is checked against the page as well.
    const MemDataSet* rows = page(dataRow / kPageRows);
    const int r = dataRow % kPageRows;
    if (!rows || r >= rows->RecordCount())
        return {};
    const int f = rows->fieldIndex(field);
    return f < 0 ? QVariant() : rows->value(r, f);
}

QString TQuotePriceListModel::fieldText(int dataRow, const QString& field) const
{
    return MemDataSet::valueText(fieldValue(dataRow, field));
}

bool TQuotePriceListModel::isFinished(int dataRow) const
{
    const QVariant finished = fieldValue(dataRow, QStringLiteral("Finished"));
    return !finished.isNull() && MemDataSet::toInteger(finished) == 1;
}

QVariant TQuotePriceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // The detail row has no data of its own and stays empty in every role.
    const int row = dataRow(index.row());
    if (row < 0)
        return {};
    if (role == Qt::BackgroundRole) {
        // Open inquiries stand out in light red.
        return isFinished(row) ? QColor(Qt::white) : QColor(0xFF, 0x80, 0x80);
    }
    if (role != Qt::DisplayRole)
        return {};
    const QString& field = columnInfo(index.column()).field;
    const QVariant v = fieldValue(row, field);
    if (index.column() == ColFinished)
        return stateText(v);
    if (index.column() == ColUpdateTime) {
        const QDateTime t = MemDataSet::toDateTime(v);
        return t.isValid() ? Formats::formatDateTime(t) : QString();
    }
    return MemDataSet::valueText(v);
}

QVariant TQuotePriceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < ColumnCount ? columnInfo(section).caption : QVariant();
    // The row indicator offers the quotes of a quoted inquiry.
    const int row = dataRow(section);
    if (row < 0)
        return QString();
    // The expanded row is tested first, so it shows the minus sign whatever its state.
    if (row == m_expanded)
        return QStringLiteral("−");
    return isFinished(row) ? QStringLiteral("+") : QString();
}

Qt::ItemFlags TQuotePriceListModel::flags(const QModelIndex& index) const
{
    // The detail row can't be selected, so a selection holds data rows only.
    if (!index.isValid() || dataRow(index.row()) < 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QString TQuotePriceListModel::whereClause() const
{
    return m_condition.trimmed().isEmpty() ? QString() : QStringLiteral(" where ") + m_condition;
}

// The identity breaks ties between equal sort values; without it, rows could repeat or go missing
// between pages. Sorting by model descending gives "PModel desc, QuotePriceID desc".
QString TQuotePriceListModel::orderClause() const
{
    if (m_sortColumn < 0)
        return QStringLiteral("CreateTime, QuotePriceID");
    const QString dir = m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" asc") : QStringLiteral(" desc");
    return columnInfo(m_sortColumn).field + dir + QStringLiteral(", QuotePriceID") + dir;
}

bool TQuotePriceListModel::open(const QString& condition, const SqlParams& params)
{
    m_condition = condition;
    m_params = params;
    return reopen();
}

bool TQuotePriceListModel::reopen()
{
    // A new generation turns a count still queued for the previous search into a no-op.
    ++m_generation;
    beginResetModel();
    m_pages.clear();
    m_pageUse.clear();
    m_expanded = -1;
    m_count = 0;
    m_counting = false;
    m_open = false;
    m_error.clear();
    bool ok = mainConnection() != nullptr;
    if (!ok)
        m_error = QStringLiteral("数据库连接已关闭");
    // The first page shows at once; a full page means more rows may follow,
    // and they are counted once the grid shows it.
    const MemDataSet* first = ok ? page(0) : nullptr;
    if (ok && !first)
        ok = false;
    if (ok) {
        m_count = first->RecordCount();
        // 57 rows are the whole result and need no count; exactly 200 may be the whole result or
        // just its start.
        if (m_count >= kPageRows) {
            m_counting = true;
            const int generation = m_generation;
            QTimer::singleShot(0, this, [this, generation] {
                if (generation == m_generation)
                    finishCounting();
            });
        }
    } else {
        m_pages.clear();
        m_pageUse.clear();
    }
    m_open = ok;
    endResetModel();
    // Emitted after the reset has ended, so receivers see the finished row count. When a count is
    // pending, finishCounting() emits it.
    if (ok && !m_counting)
        emit counted();
    return ok;
}

// Does nothing unless a count is pending, so a direct call makes the queued one harmless.
// counted() is emitted even when the count failed.
void TQuotePriceListModel::finishCounting()
{
    if (!m_counting)
        return;
    m_counting = false;
    DbConnection* conn = mainConnection();
    int total = m_count;
    bool ok = conn != nullptr;
    if (ok) {
        DbQuery count(conn);
        count.setSQL(QStringLiteral("select count(*) from QuotePrice") + whereClause());
        count.setParams(m_params);
        try {
            count.Open();
            total = count.IsEmpty() ? 0 : MemDataSet::toInteger(count.value(0, 0));
        } catch (const std::exception& e) {
            m_error = QString::fromUtf8(e.what());
            ok = false;
        }
    }
    // Rows added since the first page was read come at the end; a count
    // that failed (or found fewer rows) leaves the rows already shown.
    if (ok && total > m_count) {
        // rowCount() includes a detail row. With 200 rows shown, one of them expanded, and a total
        // of 450, grid rows 201 to 450 are inserted.
        const int first = rowCount();
        beginInsertRows({}, first, first + (total - m_count) - 1);
        m_count = total;
        endInsertRows();
    }
    emit counted();
}

// Condition, values and sort order are kept; the new generation disarms a queued count.
void TQuotePriceListModel::close()
{
    ++m_generation;
    beginResetModel();
    m_open = false;
    m_counting = false;
    m_count = 0;
    m_expanded = -1;
    m_pages.clear();
    m_pageUse.clear();
    endResetModel();
}

// An unknown column falls back to the default order. With no search open, the choice is just
// remembered for the next one and the result is true.
bool TQuotePriceListModel::sortByColumn(int column, Qt::SortOrder order)
{
    m_sortColumn = column >= 0 && column < ColumnCount ? column : -1;
    m_sortOrder = order;
    return m_open ? reopen() : true;
}

void TQuotePriceListModel::setExpandedRow(int dataRow)
{
    const int wanted = dataRow >= 0 && dataRow < m_count ? dataRow : -1;
    if (wanted == m_expanded)
        return;
    // The detail row comes and goes by itself: the selection and the
    // scroll position stay.
    if (m_expanded >= 0) {
        // m_expanded changes between the begin and end calls, because rowCount() depends on it and
        // must match what the view is told.
        beginRemoveRows({}, m_expanded + 1, m_expanded + 1);
        m_expanded = -1;
        endRemoveRows();
    }
    if (wanted >= 0) {
        // No detail row exists at this point, so data and grid rows coincide. Moving from row 3 to
        // row 7 removes grid row 4, then inserts grid row 8.
        beginInsertRows({}, wanted + 1, wanted + 1);
        m_expanded = wanted;
        endInsertRows();
    }
}
