/*
 * Serves one table's rows to a view, first counting and summing them in the database and then
 * reading them in pages by limit and offset. open(), reopen() and sort() all end in run(), which
 * empties the list, takes the totals and fetches the first page; the view asks for later pages
 * through canFetchMore() and fetchMore(). The number of rows held in m_rows is also the offset of
 * the next page, so rows may only be appended there. Condition, parameters and sort order are kept
 * between runs.
 */
#include "desk/kit/PagedListModel.h"

#include "core/Formats.h"
#include "core/db/DBModal.h"
#include "desk/kit/GridCsvExport.h"

#include <QDateTime>

TPagedListModel::TPagedListModel(QString table, QString key, QString order, QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(std::move(table))
    , m_key(std::move(key))
    , m_order(std::move(order))
    , m_columns(std::move(columns))
{
}

int TPagedListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.RecordCount();
}

int TPagedListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QStringList TPagedListModel::fields() const
{
    QStringList list;
    for (const Column& c : m_columns)
        list << c.field;
    return list;
}

int TPagedListModel::columnOfField(const QString& field) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QVariant TPagedListModel::fieldValue(int row, const QString& field) const
{
    // Looked up by name because a row also holds the extra fields and the key, so its positions
    // need not match the columns shown.
    const int f = m_rows.fieldIndex(field);
    if (row < 0 || row >= m_rows.RecordCount() || f < 0)
        return {};
    return m_rows.value(row, f);
}

QString TPagedListModel::fieldText(int row, const QString& field) const
{
    return MemDataSet::valueText(fieldValue(row, field));
}

bool TPagedListModel::setFieldValue(int row, const QString& field, const QVariant& value)
{
    const int f = m_rows.fieldIndex(field);
    if (row < 0 || row >= m_rows.RecordCount() || f < 0)
        return false;
    m_rows.set(row, f, value);
    const int column = columnOfField(field);
    // A field read without being shown changes silently, as no cell depends on it. The sums stay
    // as the database gave them.
    if (column >= 0)
        emit dataChanged(index(row, column), index(row, column));
    return true;
}

QVariant TPagedListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.RecordCount() || index.column() >= m_columns.size())
        return {};
    const QVariant value = fieldValue(index.row(), m_columns[index.column()].field);
    switch (role) {
    case Qt::DisplayRole:
    case GridCsvExport::PlainTextRole:
        if (value.typeId() == QMetaType::QDateTime)
            return Formats::formatDateTime(value.toDateTime());
        return MemDataSet::valueText(value);
    case Qt::ForegroundRole:
        return m_columns[index.column()].color.isValid() ? QVariant(m_columns[index.column()].color) : QVariant();
    case Qt::TextAlignmentRole:
        // Alignment follows the type of the value, not the column, so an empty cell in a numeric
        // column is aligned left.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int
            || value.typeId() == QMetaType::LongLong)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant TPagedListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns[section].caption;
    if (role == GridCsvExport::FieldNameRole)
        return m_columns[section].field;
    return {};
}

QString TPagedListModel::whereClause() const
{
    // The leading space lets the clause follow the table name directly; a blank condition leaves
    // the statement without one.
    return m_condition.trimmed().isEmpty() ? QString() : QStringLiteral(" where ") + m_condition;
}

bool TPagedListModel::canFetchMore(const QModelIndex& parent) const
{
    // m_total is the count taken by run(). With 450 rows counted and 400 held there is more to
    // read; at 450 there is not.
    return !parent.isValid() && m_open && m_rows.RecordCount() < m_total;
}

void TPagedListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    QString order = m_order;
    // A chosen column replaces the statement's own order; -1 or a column out of range keeps it.
    if (m_sortColumn >= 0 && m_sortColumn < m_columns.size())
        order
            = m_columns[m_sortColumn].field + (m_sortOrder == Qt::AscendingOrder ? QString() : QStringLiteral(" desc"));
    DbQuery page(DataModule1->ADOConnection1);
    // Page size and offset go into a copy, so m_params stays as the caller gave it. A condition
    // must not use the names sd_rows and sd_skip itself.
    SqlParams params = m_params;
    params.insert(QStringLiteral("sd_rows"), kPageRows);
    params.insert(QStringLiteral("sd_skip"), m_rows.RecordCount());
    // With 450 rows the offsets are 0, 200 and 400, the last page giving 50. The key closes the
    // order because rows with equal sort values could otherwise change places between two reads
    // and be repeated or left out. All markers are filled by one arg() call, so a percent sign in
    // the condition is not taken for a marker.
    DataModule1->DBOperate->OpenDataset(
        QStringLiteral("select %1 from %2%3 order by %4, %5 limit :sd_rows offset :sd_skip")
            .arg((fields() + m_extraFields + QStringList { m_key }).join(QStringLiteral(", ")), m_table, whereClause(),
                order, m_key),
        params, page);
    if (!page.Active() || page.IsEmpty()) {
        // Rows deleted by another desk since the count: the list ends here.
        m_total = m_rows.RecordCount();
        return;
    }
    if (m_rows.fieldCount() == 0)
        m_rows.setFields(page.fieldNames());
    const int first = m_rows.RecordCount();
    // The range must match the rows appended before endInsertRows(): 200 rows held and 50 read
    // announce 200 to 249.
    beginInsertRows({}, first, first + page.RecordCount() - 1);
    for (int r = 0; r < page.RecordCount(); ++r)
        m_rows.appendRow(page.row(r));
    endInsertRows();
}

void TPagedListModel::fetchAll()
{
    // Ends because each round either adds rows or, when a page comes back empty or fails, lowers
    // m_total to the rows held.
    while (canFetchMore({}))
        fetchMore({});
}

void TPagedListModel::sort(int column, Qt::SortOrder order)
{
    // Kept even while the list is closed, so the next open() uses this order.
    m_sortColumn = column;
    m_sortOrder = order;
    if (m_open)
        reopen();
}

bool TPagedListModel::open(const QString& condition, const SqlParams& params)
{
    m_condition = condition;
    m_params = params;
    return run();
}

bool TPagedListModel::reopen()
{
    return m_open && run();
}

bool TPagedListModel::run()
{
    beginResetModel();
    m_rows.clearAll();
    // Stays false until the count succeeds, so after a failed read nothing more is fetched and
    // reopen() returns false.
    m_open = false;
    m_total = 0;
    m_sums.clear();
    DbQuery counted(DataModule1->ADOConnection1);
    QString sums;
    // Sums are named by position, s0, s1 and so on, and read back below under the same names. With
    // one field the statement begins "select count(*) as n, sum(field) as s0".
    for (int i = 0; i < m_sumFields.size(); ++i)
        sums += QStringLiteral(", sum(%1) as s%2").arg(m_sumFields[i]).arg(i);
    DataModule1->DBOperate->OpenDataset(
        QStringLiteral("select count(*) as n%1 from %2%3").arg(sums, m_table, whereClause()), m_params, counted);
    if (counted.Active() && !counted.IsEmpty()) {
        m_open = true;
        m_total = counted.AsInteger(QStringLiteral("n"));
        for (int i = 0; i < m_sumFields.size(); ++i)
            m_sums << counted.AsFloat(QStringLiteral("s%1").arg(i));
    }
    endResetModel();
    // Called only after the reset has ended, because fetchMore() announces its own insertion and
    // the two may not be nested.
    if (m_open)
        fetchMore({});
    emit totalsChanged();
    return m_open;
}

void TPagedListModel::close()
{
    beginResetModel();
    m_rows.clearAll();
    m_open = false;
    m_total = 0;
    m_sums.clear();
    endResetModel();
    emit totalsChanged();
}

double TPagedListModel::total(const QString& field) const
{
    // Bounded by both lists, since m_sums is empty until a run succeeds; an unknown field gives 0.
    for (int i = 0; i < m_sumFields.size() && i < m_sums.size(); ++i) {
        if (m_sumFields[i].compare(field, Qt::CaseInsensitive) == 0)
            return m_sums[i];
    }
    return 0;
}
