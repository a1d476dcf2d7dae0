/*
 * Turns a search into a list of line identities and then answers the view cell by cell. open and
 * setFilter store their conditions and reload; readKeys runs the statement idStatement builds from
 * condition, filter and sort column, and gathers the keys and the quantity sum. readPage fetches
 * the full lines for a group of those keys, and rowKey tells which key a fetched line belongs to.
 * data and headerData first map a view row to a data row, since the view also contains the row
 * kept free for the detail panel.
 */
#include "desk/kit/StockQryModel.h"

#include "core/Errors.h"
#include "core/Formats.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/GridCsvExport.h"

#include <QBrush>
#include <QColor>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace
{

// Indexed by the Column enum, so both must keep the same order: ColPhone is 14 and entry 14 is
// `phone`. An entry moved here alone would put captions, number formats and sort expressions on
// the wrong columns.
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

// These columns are shown through formatFloat and aligned right; the others show their value as
// text, aligned left, apart from the date column's own format.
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

} // namespace

const TStockQryModel::ColumnInfo& TStockQryModel::columnInfo(int column)
{
    // Out-of-range columns are clamped, so the reference is valid for whatever is passed: -1 gives
    // the PModel entry, 40 the UserName entry. columnField and columnDesignWidth test the range
    // themselves to return empty or 0 instead.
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

QString TStockQryModel::columnExpression(int column)
{
    // Telephone and user name live in the joined tables, the rest in `ic`. The table prefixes
    // matter beyond the SQL: idStatement looks for "Customer." and "UserAccount." in the filter to
    // decide on the joins, so a filter written with these expressions brings its joins along.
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
    : TPagedRowsModel(parent)
{
}

TStockQryModel::~TStockQryModel() = default;

QString TStockQryModel::columnField(int column) const
{
    return column >= 0 && column < ColumnCount ? columnInfo(column).field : QString();
}

int TStockQryModel::columnDesignWidth(int column) const
{
    return column >= 0 && column < ColumnCount ? columnInfo(column).width : 0;
}

int TStockQryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TStockQryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Negative for a view row that holds no stock line, such as the one under the detail panel;
    // such a row answers no role at all.
    const int row = dataRow(index.row());
    if (row < 0)
        return {};
    const int column = index.column();
    switch (role) {
    case GridCsvExport::PlainTextRole:
        // The value's own text, without the number format and the cut to the day that the display
        // role applies.
        return MemDataSet::valueText(fieldValue(row, kColumns[column].field));
    case Qt::DisplayRole: {
        const QVariant v = fieldValue(row, kColumns[column].field);
        if (column == ColUpdateTime) {
            const QDateTime t = MemDataSet::toDateTime(v);
            return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        }
        // A missing number stays blank, so it can be told from a stored 0.
        if (isNumberColumn(column))
            return v.isNull() ? QString() : Formats::formatFloat(MemDataSet::toFloat(v));
        return MemDataSet::valueText(v);
    }
    case Qt::BackgroundRole: {
        // Lines below zero or below their warning level stand out in red.
        const double quantity = MemDataSet::toFloat(fieldValue(row, QStringLiteral("PQuantity")));
        // The column plays no part, so the whole row changes colour. Quantity 5 with warning level
        // 10 is red, 10 with 10 is white, and -1 is red whatever the level.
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
    // Lets a reader of the model skip the inserted row: true just for rows that map to a stock
    // line.
    if (role == GridCsvExport::RecordRowRole)
        return dataRow(section) >= 0;
    if (role != Qt::DisplayRole)
        return {};
    // The expand button of a row: only rows with sales lines or inquiries.
    const int row = dataRow(section);
    if (row < 0 || !hasDetails(row))
        return QString();
    return row == expandedRow() ? QStringLiteral("−") : QStringLiteral("+");
}

Qt::ItemFlags TStockQryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

bool TStockQryModel::hasDetails(int dataRow) const
{
    // Both counts come with the line itself, so the expand button needs no query of its own. One
    // sales line or one inquiry is enough.
    return MemDataSet::toFloat(fieldValue(dataRow, QStringLiteral("scount")))
        + MemDataSet::toFloat(fieldValue(dataRow, QStringLiteral("qcount")))
        > 0;
}

bool TStockQryModel::open(const QString& condition, const SqlParams& params)
{
    m_condition = condition;
    m_params = params;
    // Marked open before the reload, so that even after a failed statement a later setFilter runs
    // the search again.
    setOpen(true);
    return reload();
}

bool TStockQryModel::setFilter(const QString& condition, const SqlParams& params)
{
    m_filter = condition;
    m_filterParams = params;
    // With no result open the filter is only remembered, and the next open applies it.
    return isOpen() ? reload() : true;
}

QString TStockQryModel::idStatement() const
{
    // readKeys takes these two columns by position: identity first, quantity second.
    QString sql = QStringLiteral("select ic.ICID as sd_id, ic.PQuantity as sd_quantity from ic");
    // The joins only when the filter or the order needs the supplier's
    // telephone or the last writer's name: without them the part-number
    // indexes serve the statement alone.
    const bool joined = sortColumn() == ColPhone || sortColumn() == ColUserName
        || m_filter.contains(QLatin1String("UserAccount."), Qt::CaseInsensitive)
        || m_filter.contains(QLatin1String("Customer."), Qt::CaseInsensitive);
    // The search condition is not examined for the joined tables, so it has to keep to columns of
    // `ic`; only the filter and the sort column bring in the joins.
    if (joined)
        sql += kJoins;
    // Each part gets its own parentheses because either may contain an "or": `a or b` with filter
    // `c` becomes `(a or b) and (c)`, where without them `c` would bind to `b` alone.
    QStringList where;
    if (!m_condition.trimmed().isEmpty())
        where << QLatin1Char('(') + m_condition + QLatin1Char(')');
    if (!m_filter.trimmed().isEmpty())
        where << QLatin1Char('(') + m_filter + QLatin1Char(')');
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    if (sortColumn() >= 0) {
        const QString dir = sortOrder() == Qt::AscendingOrder ? QStringLiteral(" asc") : QStringLiteral(" desc");
        // The identity breaks ties, so lines with equal values come in the same order each time
        // the statement runs.
        sql += QStringLiteral(" order by ") + columnExpression(sortColumn()) + dir + QStringLiteral(", ic.ICID") + dir;
    }
    return sql;
}

bool TStockQryModel::readKeys(int limit, Keys& out) const
{
    QString sql = idStatement();
    // Search and filter values end up in one set, so their names must differ from each other and
    // from `sd_limit`.
    SqlParams all = m_params;
    for (auto it = m_filterParams.cbegin(); it != m_filterParams.cend(); ++it)
        all.insert(it.key(), it.value());
    // Zero or a negative limit reads all matching lines.
    if (limit > 0) {
        sql += QStringLiteral(" limit :sd_limit");
        all.insert(QStringLiteral("sd_limit"), limit);
    }
    // The joins can repeat a line, and a repeat must not count in the total either: identities 7,
    // 7, 9 with quantities 10, 10, 5 give keys 7, 9 and the sum 15, not 25.
    QSet<qint64> seen;
    const bool ok = streamRows(sql, all, [&](QSqlQuery& r) {
        while (r.next()) {
            const qint64 id = r.value(0).toLongLong();
            if (seen.contains(id))
                continue; // a line joined twice shows once
            seen.insert(id);
            out.keys.append(id);
            out.add(0, r.value(1).toDouble());
        }
    });
    // A statement may fail after some rows were read; the part already gathered is dropped so that
    // keys and sums never show half a result.
    if (!ok) {
        out.keys.clear();
        out.sums.clear();
    }
    return ok;
}

std::shared_ptr<MemDataSet> TStockQryModel::readPage(const QVector<qint64>& keys) const
{
    // The page's lines, read through the stock list by their identities.
    QStringList names;
    SqlParams params;
    // One bound name per key: three keys give `ic.ICID in (:sd_i0,:sd_i1,:sd_i2)`.
    for (int i = 0; i < keys.size(); ++i) {
        const QString name = QStringLiteral("sd_i%1").arg(i);
        names << QLatin1Char(':') + name;
        params.insert(name, keys[i]);
    }
    auto set = std::make_shared<DbQuery>();
    // A failed read still returns a set, an empty one, so the caller gets no null pointer from
    // here.
    if (!BllSimpleIC::QryStock(0, QStringLiteral("ic.ICID in (%1)").arg(names.join(QLatin1Char(','))), params, *set))
        set->clearAll(); // the pool's box was shown; the page stays empty
    return set;
}

// An `in` list sets no order of its own, so a line's place in the page does not tell its key; the
// ICID read here does. -1 when the set has no such field.
qint64 TStockQryModel::rowKey(const MemDataSet& rows, int row) const
{
    const int idField = rows.fieldIndex(QStringLiteral("ICID"));
    return idField < 0 ? -1 : MemDataSet::toInteger(rows.value(row, idField));
}
