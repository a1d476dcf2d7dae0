/*
 * Runs the sales and purchase order lists from a design of columns and SQL fragments: a paged
 * model, its grid and a footer of sums. A search enters through open(), which stores the condition
 * and reloads. readKeys() then fetches the ordered row keys and sums the summed columns, and
 * readPage() turns a set of keys into displayable rows. form() picks the shape of the key query,
 * and fromFor() and conditionFor() write it, so the three must agree. The grid needs its model
 * before the footer is attached to it, because the footer connects to the totals of the model it
 * finds then.
 */
#include "trading/orders/OrderListView.h"

#include "core/Errors.h"
#include "core/Formats.h"
#include "core/db/DBModal.h"
#include "desk/kit/GridCsvExport.h"
#include "desk/kit/GridLayout.h"

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

namespace
{

// The row count from which a sorted first read on SQLite may follow the sort column's index,
// shared by every list in the process. 0 uses the index whatever the count, and a negative value
// turns it off.
int gIndexedSortRows = 10000;

DbConnection* mainConnection()
{
    return DataModule1 && DataModule1->DBOperate ? DataModule1->DBOperate->GetConn() : nullptr;
}

// Without a connection this is false, so form() falls back to the plain query.
bool onSqlite()
{
    DbConnection* c = mainConnection();
    return c && c->backend() == DbBackend::SQLite;
}

} // namespace

void OrderListModel::setIndexedSortRows(int rows)
{
    gIndexedSortRows = rows;
}

int OrderListModel::indexedSortRows()
{
    return gIndexedSortRows;
}

// ------------------------------------------------------------------ model

OrderListModel::OrderListModel(OrderListDesign design, QObject* parent)
    : TPagedRowsModel(parent)
    , m_design(std::move(design))
{
}

OrderListModel::~OrderListModel() = default;

// Case does not matter, and the first column with the name wins; -1 when none has it.
int OrderListModel::columnOfField(const QString& field) const
{
    for (int c = 0; c < m_design.columns.size(); ++c)
        if (m_design.columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString OrderListModel::columnField(int column) const
{
    return column >= 0 && column < m_design.columns.size() ? m_design.columns[column].field : QString();
}

int OrderListModel::columnDesignWidth(int column) const
{
    return column >= 0 && column < m_design.columns.size() ? m_design.columns[column].width : 0;
}

int OrderListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_design.columns.size());
}

// One cell of the list. Values are fetched by field name, so the design's field names must match
// the aliases selectList() writes.
QVariant OrderListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_design.columns.size())
        return {};
    const OrderListColumn& col = m_design.columns[index.column()];
    const int row = index.row();
    switch (role) {
    // Takes the value's own text, without the number and date formats used on screen.
    case GridCsvExport::PlainTextRole:
        return fieldText(row, col.field);
    case Qt::DisplayRole: {
        const QVariant v = fieldValue(row, col.field);
        // Leaves before the formats below, so a null number or date shows as a blank cell and not
        // as a formatted value.
        if (v.isNull())
            return QString();
        switch (col.kind) {
        case OrderListColumn::Number:
            return Formats::formatFloat(MemDataSet::toFloat(v));
        case OrderListColumn::Date: {
            const QDateTime t = MemDataSet::toDateTime(v);
            return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd")) : QString();
        }
        case OrderListColumn::DateTime:
            return Formats::formatDateTime(MemDataSet::toDateTime(v));
        case OrderListColumn::Text:
            break;
        }
        return MemDataSet::valueText(v);
    }
    case Qt::BackgroundRole:
        // Without a colour callback every row is white. The callback gets the model and the row,
        // so it can colour by other fields of that row.
        return QBrush(m_colour ? m_colour(*this, row) : QColor(Qt::white));
    case Qt::ForegroundRole:
        return col.blue ? QVariant(QBrush(QColor(Qt::blue))) : QVariant();
    case Qt::FontRole:
        if (col.bold) {
            QFont f = QApplication::font();
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        return int((col.kind == OrderListColumn::Number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant OrderListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_design.columns.size()) {
        if (role == Qt::DisplayRole)
            return m_design.columns[section].caption;
        if (role == GridCsvExport::FieldNameRole)
            return m_design.columns[section].field;
    }
    if (orientation == Qt::Vertical && role == GridCsvExport::RecordRowRole)
        return true;
    // Blank row captions replace the row numbers Qt would draw by default.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags OrderListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QString OrderListModel::fieldText(int row, const QString& field) const
{
    return MemDataSet::valueText(fieldValue(row, field));
}

// The sum over all keys read so far, not over the loaded pages. A column that is not summed gives
// 0, which looks like a true total of 0, so callers check the column's sum flag first.
double OrderListModel::columnSum(int column) const
{
    // The keys carry the sums of the summed columns in column order.
    int figure = 0;
    // Counts the summed columns to the left. With columns 1 and 3 summed, column 3 has one before
    // it and takes figure 1, while column 1 takes figure 0.
    for (int c = 0; c < column && c < m_design.columns.size(); ++c)
        figure += m_design.columns[c].sum ? 1 : 0;
    return column >= 0 && column < m_design.columns.size() && m_design.columns[column].sum ? keysSum(figure) : 0;
}

// The select list both page queries share: the visible columns, the hidden fields, then the two
// keys under the aliases rowKey() looks for.
QString OrderListModel::selectList() const
{
    QStringList items;
    for (const OrderListColumn& c : m_design.columns)
        items << c.expression + QStringLiteral(" as ") + c.field;
    for (const auto& [alias, expression] : m_design.hidden)
        items << expression + QStringLiteral(" as ") + alias;
    items << m_design.headerKey + QStringLiteral(" as sd_h") << m_design.lineKey + QStringLiteral(" as sd_l");
    return items.join(QStringLiteral(", "));
}

// Reads the rows of the given keys, in whatever order the database returns them, line rows before
// header-only rows. rowKey() tells which key each row belongs to.
std::shared_ptr<MemDataSet> OrderListModel::readPage(const QVector<qint64>& keys) const
{
    // Rows of lines by their line keys; rows of headers without lines (an
    // outer join) by their header keys.
    QStringList lineNames;
    QStringList headerNames;
    SqlParams lineParams;
    SqlParams headerParams;
    // The sign of a key says what it names: keys 42 and -7 become :sd_l0 = 42 and :sd_h1 = 7. The
    // position in the name keeps the parameters distinct.
    for (int i = 0; i < keys.size(); ++i) {
        if (keys[i] > 0) {
            const QString name = QStringLiteral("sd_l%1").arg(i);
            lineNames << QLatin1Char(':') + name;
            lineParams.insert(name, keys[i]);
        } else {
            const QString name = QStringLiteral("sd_h%1").arg(i);
            headerNames << QLatin1Char(':') + name;
            headerParams.insert(name, -keys[i]);
        }
    }
    auto set = std::make_shared<MemDataSet>();
    const auto read = [&](const QString& sql, const SqlParams& params) {
        TBaseDbMrg* pool = DataModule1 ? DataModule1->DBOperate.get() : nullptr;
        DbQueryPtr q = pool ? pool->OpenDataset(sql, params) : nullptr;
        if (!q || !q->Active())
            return;
        // The first result names the fields. The second can be appended to the same set because
        // both queries use the same select list in the same order.
        if (set->fieldCount() == 0)
            set->setFields(q->fieldNames());
        for (int r = 0; r < q->RecordCount(); ++r)
            set->appendRow(q->row(r));
        q->Close();
    };
    if (!lineNames.isEmpty())
        read(QStringLiteral("select %1 from %2 where %3 in (%4)")
                 .arg(selectList(), m_design.fromLines, m_design.lineKey, lineNames.join(QLatin1Char(','))),
            lineParams);
    // The null test limits this to headers that have no line; the outer join is what brings such
    // headers in at all.
    if (!headerNames.isEmpty())
        read(QStringLiteral("select %1 from %2 where %3 in (%4) and %5 is null")
                 .arg(selectList(), m_design.fromAll, m_design.headerKey, headerNames.join(QLatin1Char(',')),
                     m_design.lineKey),
            headerParams);
    // The set is marked active even when no query gave a row, so the caller gets an empty set and
    // never a null pointer.
    set->setActive(true);
    return set;
}

// Builds the key with the same keyId() call as readKeys(), so a page row can be matched to its
// key. A header without lines has a null sd_l, which reads as 0. The result is 0 when the set
// lacks either key field.
qint64 OrderListModel::rowKey(const MemDataSet& rows, int row) const
{
    const int h = rows.fieldIndex(QStringLiteral("sd_h"));
    const int l = rows.fieldIndex(QStringLiteral("sd_l"));
    if (h < 0 || l < 0)
        return 0;
    return keyId(rows.value(row, h).toLongLong(), rows.value(row, l).toLongLong());
}

// The user's column sort comes first, then the order given to open(), then header and line key.
QString OrderListModel::orderBy() const
{
    if (sortColumn() >= 0 && sortColumn() < m_design.columns.size()) {
        // Blank values sort first going up and last going down on both
        // back ends; the keys keep equal values in a stable order.
        const bool up = sortOrder() == Qt::AscendingOrder;
        // The null placement and the key direction both turn with the sort, so going down is the
        // exact reverse of going up.
        const QString dir = up ? QStringLiteral(" asc nulls first") : QStringLiteral(" desc nulls last");
        const QString keyDir = up ? QStringLiteral(" asc") : QStringLiteral(" desc");
        return m_design.columns[sortColumn()].expression + dir + QStringLiteral(", ") + m_design.headerKey + keyDir
            + QStringLiteral(", ") + m_design.lineKey + keyDir;
    }
    if (!m_order.trimmed().isEmpty())
        return m_order;
    return m_design.headerKey + QStringLiteral(", ") + m_design.lineKey;
}

bool OrderListModel::sortIndexed() const
{
    return sortColumn() >= 0 && sortColumn() < m_design.columns.size()
        && m_design.columns[sortColumn()].sortIndex != OrderListColumn::NoIndex;
}

// Chooses how the key query is written; `firstRows` is true for a read with a row limit.
OrderListModel::Form OrderListModel::form(bool firstRows) const
{
    // PostgreSQL plans by its statistics and the row limit; SQLite keeps
    // to the range index of the condition unless told otherwise.
    if (!onSqlite())
        return Form::Plain;
    // A search announced as having few lines starts from the lines for limited and full reads
    // alike, whatever the sort.
    if (m_fewLines)
        return Form::LinesFirst;
    // Walking a sort index pays off only when the read can stop early and matches are frequent.
    // With the limit at 10000, a search of 9999 rows stays plain and one of 10000 uses the index.
    if (!firstRows || !sortIndexed() || gIndexedSortRows < 0 || m_heldRows < gIndexedSortRows)
        return Form::Plain;
    return m_design.columns[sortColumn()].sortIndex == OrderListColumn::LineIndex ? Form::LinesFirst : Form::SortIndex;
}

// The all-rows source wins over the form, since an inner join would drop headers without lines. A
// design with no lines-first source uses the ordinary join.
QString OrderListModel::fromFor(Form f) const
{
    if (m_allRows)
        return m_design.fromAll;
    if (f == Form::LinesFirst && !m_design.fromLinesFirst.isEmpty())
        return m_design.fromLinesFirst;
    return m_design.fromJoined;
}

QString OrderListModel::conditionFor(Form f) const
{
    QString condition = m_condition;
    if (f == Form::Plain)
        return condition;
    // A unary plus keeps a term out of SQLite's choice of index; the rows
    // it selects stay the same. Lines read first with their header (an
    // inner join), the header's range term also names the line through the
    // join's own condition, true on every row read: a term of the header
    // alone made SQLite build a Bloom filter of every header in the range
    // before the first row, most of the time of a title click.
    const bool tied = f == Form::LinesFirst && !m_allRows && !m_design.lineJoin.isEmpty();
    // The look-behind skips a name that is part of a longer or qualified one or already has a
    // plus. The look-ahead takes only names followed by <, > or =, so "between" terms stay as they
    // are.
    for (const QString& column : m_design.rangeColumns) {
        const QRegularExpression term(
            QStringLiteral("(?<![\\w.+])") + QRegularExpression::escape(column) + QStringLiteral("(?=\\s*[<>=])"));
        // For a range column h.D, "h.D >= :a" becomes "+h.D >= :a", or, when tied, "(case when
        // <join> then h.D end) >= :a". The tied form would lose headers without lines, as the join
        // is not true for them, so it is not used when all rows are shown.
        condition.replace(term,
            tied ? QStringLiteral("(case when %1 then %2 end)").arg(m_design.lineJoin, column)
                 : QLatin1Char('+') + column);
    }
    return condition;
}

// Counts the rows of the search but stops at `limit`, so a result equal to the limit means "at
// least that many" and a huge search costs no full count.
int OrderListModel::countUpTo(int limit) const
{
    QString sql = QStringLiteral("select count(*) from (select 1 from %1").arg(fromFor(Form::Plain));
    if (!m_condition.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + m_condition;
    sql += QStringLiteral(" limit :sd_limit) sd_rows");
    SqlParams params = m_params;
    params.insert(QStringLiteral("sd_limit"), limit);
    DbQuery q(mainConnection());
    q.setSQL(sql);
    q.setParams(params);
    try {
        q.Open();
    } catch (const DbError&) {
        // A count of 0 also keeps a sort on the plain form while the limit is above 0.
        return 0; // the search itself reports the failure
    }
    return q.IsEmpty() ? 0 : q.value(0, 0).toInt();
}

// Reads the keys in list order and adds up the summed columns on the way. `limit` 0 reads every
// row; with a limit the sums cover only the rows read.
bool OrderListModel::readKeys(int limit, Keys& out) const
{
    QStringList items { m_design.headerKey, m_design.lineKey };
    int summed = 0;
    for (const OrderListColumn& c : m_design.columns) {
        if (c.sum) {
            items << c.expression;
            ++summed;
        }
    }
    const Form f = form(limit > 0);
    QString sql = QStringLiteral("select %1 from %2").arg(items.join(QStringLiteral(", ")), fromFor(f));
    if (!m_condition.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + conditionFor(f);
    sql += QStringLiteral(" order by ") + orderBy();
    SqlParams params = m_params;
    if (limit > 0) {
        sql += QStringLiteral(" limit :sd_limit");
        params.insert(QStringLiteral("sd_limit"), limit);
    }
    // One slot for each summed column, in column order, as columnSum() counts them. The sums start
    // over here, while keys are appended to what `out` already holds.
    out.sums.fill(0.0, summed);
    const bool ok = streamRows(sql, params, [&](QSqlQuery& r) {
        while (r.next()) {
            // The two keys are selected first, so the summed expressions start at result column 2.
            // Null amounts add 0.
            out.keys.append(keyId(r.value(0).toLongLong(), r.value(1).toLongLong()));
            for (int i = 0; i < summed; ++i)
                out.sums[i] += r.value(2 + i).toDouble();
        }
    });
    if (!ok) {
        // A read that breaks off leaves neither keys nor sums, so a partial list cannot pass for a
        // whole one.
        out.keys.clear();
        out.sums.clear();
    }
    return ok;
}

// Starts a search. The members must be set before the count and the reload, as both build their
// SQL from them.
bool OrderListModel::open(
    const QString& condition, const SqlParams& params, bool allRows, const QString& order, bool fewLines)
{
    m_condition = condition;
    m_params = params;
    m_allRows = allRows;
    m_order = order;
    m_fewLines = fewLines;
    setOpen(true);
    // A sort in force: whether its index serves the first rows depends on
    // how many rows the search holds.
    m_heldRows = 0;
    // Counted only where form() will look at it. With the limit at 0, a held count of 0 already
    // passes its test, so no query is needed.
    if (sortIndexed() && gIndexedSortRows > 0 && !fewLines && onSqlite())
        m_heldRows = countUpTo(gIndexedSortRows);
    return reload();
}

// Takes the row count before the base class sorts, so that form() can judge by it. While rows are
// still loading the count is partial and is taken as 0, which keeps the plain form under a
// positive limit.
bool OrderListModel::sortByColumn(int column, Qt::SortOrder order)
{
    // The rows the list holds now (the whole count once it is read).
    m_heldRows = loading() ? 0 : dataRowCount();
    return TPagedRowsModel::sortByColumn(column, order);
}

// ------------------------------------------------------------------ grid

OrderListGrid::OrderListGrid(QWidget* parent)
    : TListGrid(parent)
{
    verticalHeader()->setMinimumWidth(12);
    connect(this, &TListGrid::cellButtonClicked, this, [this](int row) { emit companyButtonClicked(row); });
}

// The model must not be null. Columns the design marks with a button get an ellipsis button in
// their cells, whose clicks leave as companyButtonClicked with the row.
void OrderListGrid::setListModel(OrderListModel* model)
{
    m_model = model;
    setPagedModel(model);
    const QList<OrderListColumn>& columns = model->design().columns;
    for (int c = 0; c < columns.size(); ++c) {
        if (columns[c].button)
            setCellButtons(c, { TCellButtonDelegate::Look::Ellipsis });
    }
}

// The rows an action applies to: the selection, or else the current row. It is empty only when
// there is nothing to act on.
QList<int> OrderListGrid::selectedRows() const
{
    QList<int> rows = selectedDataRows();
    if (rows.isEmpty() && currentRow() >= 0)
        rows << currentRow();
    return rows;
}

// -1 for a list without model or rows. With rows but no current cell it is 0, so an action falls
// on the first row.
int OrderListGrid::currentRow() const
{
    if (!m_model || m_model->rowCount() == 0)
        return -1;
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : 0;
}

// ------------------------------------------------------------------ footer

OrderListFooter::OrderListFooter(QWidget* parent)
    : GridFooter(parent)
{
}

void OrderListFooter::setGrid(OrderListGrid* grid)
{
    m_grid = grid;
    followGrid(grid);
    if (grid->listModel())
        connect(grid->listModel(), &OrderListModel::totalsChanged, this, [this] { update(); });
}

// The caption column shows its caption even on a closed list and even if it is summed. Other
// columns show a figure only when summed and the list is open, so a closed list shows blanks and
// not zeros.
QString OrderListFooter::text(int column) const
{
    const OrderListModel* model = m_grid ? m_grid->listModel() : nullptr;
    if (!model || column < 0 || column >= model->design().columns.size())
        return {};
    const OrderListColumn& c = model->design().columns[column];
    if (!model->design().footerCaptionField.isEmpty()
        && c.field.compare(model->design().footerCaptionField, Qt::CaseInsensitive) == 0)
        return QStringLiteral("合计：");
    if (!c.sum || !model->isOpen())
        return {};
    return Formats::formatFloat(model->columnSum(column));
}

// Follows the column's kind, so a sum lines up with the right-aligned numbers above it.
Qt::Alignment OrderListFooter::textAlignment(int column) const
{
    const OrderListModel* model = m_grid ? m_grid->listModel() : nullptr;
    const bool number = model && column >= 0 && column < model->design().columns.size()
        && model->design().columns[column].kind == OrderListColumn::Number;
    return number ? Qt::AlignRight : Qt::AlignLeft;
}
