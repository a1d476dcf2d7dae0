/*
 * Pages a database list into a table view with sortable titles and a footer of column sums.
 * Opening or re-sorting the model runs one counting and summing statement, then drops the cached
 * pages; after that, cells pull their page through fieldValue, so scrolling alone decides what is
 * read. The grid turns title clicks into a database sort and keeps widths and positions by logical
 * column, so moving a column does not disturb them. The footer holds no text of its own and
 * repaints from the model and the grid's header. Give the grid its model before restoring a layout
 * or attaching the footer.
 */
#include "trading/QueryListView.h"

#include "core/DBModal.h"
#include "core/PDataBaseMrg.h"
#include "desk/GridCsvExport.h"
#include "platform/IniFile.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

// ------------------------------------------------------------------ model

QueryListModel::QueryListModel(QString table, QString key, QList<QueryListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(std::move(table))
    , m_key(std::move(key))
    , m_columns(std::move(columns))
{
}

QueryListModel::~QueryListModel() = default;

// Searches the shown columns only, so the key or an extra field gives -1 unless it is also a
// column.
int QueryListModel::columnOfField(const QString& field) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

// The condition goes into the statement as SQL text, with its values bound from m_params. The
// count and the pages both use this clause and the same values, so that they describe the same
// rows. A blank condition lists the whole table.
QString QueryListModel::whereClause() const
{
    return m_condition.trimmed().isEmpty() ? QString() : QStringLiteral(" where ") + m_condition;
}

// Without a chosen sort column the list's own order applies, always ascending. The key takes the
// same direction as the first term: with key ID, sorting Qty downwards gives " order by Qty desc,
// ID desc".
QString QueryListModel::orderClause() const
{
    QString first = m_order;
    QString dir = QStringLiteral(" asc");
    if (m_sortColumn >= 0 && m_sortColumn < m_columns.size()) {
        first = m_columns[m_sortColumn].field;
        dir = m_sortOrder == Qt::AscendingOrder ? QStringLiteral(" asc") : QStringLiteral(" desc");
    }
    // The key ends the order, so that rows of equal values keep one order
    // from page to page.
    QString order = QStringLiteral(" order by ");
    // With no first field, or when it is the key itself, the key stands alone instead of being
    // named twice.
    if (!first.isEmpty() && first.compare(m_key, Qt::CaseInsensitive) != 0)
        order += first + dir + QStringLiteral(", ");
    return order + m_key + dir;
}

// Only the list's own order is replaced here; a sort column chosen earlier is kept and still wins
// in orderClause.
bool QueryListModel::open(const QString& condition, const SqlParams& params, const QString& order)
{
    m_condition = condition;
    m_params = params;
    m_order = order;
    m_open = true;
    return load();
}

bool QueryListModel::reopen()
{
    return m_open && load();
}

// The last condition stays stored, but reopen refuses to run it until open is called again. The
// chosen sort column is kept too.
void QueryListModel::close()
{
    beginResetModel();
    m_open = false;
    m_rows = 0;
    m_totals.clear();
    m_pages.clear();
    endResetModel();
    emit totalsChanged();
}

// Replaces the counts, sums and cached pages inside one model reset, so that views drop their
// indexes and selection along with the old rows. Pointers handed out by page() before this are no
// longer valid.
bool QueryListModel::load()
{
    beginResetModel();
    m_rows = 0;
    m_totals.clear();
    m_pages.clear();
    bool ok = false;
    if (TBaseDbMrg* pool = CurrentPool()) {
        QString sql = QStringLiteral("select count(*) as sd_rows");
        for (const QueryListColumn& c : m_columns) {
            if (c.sum)
                sql += QStringLiteral(", sum(%1) as sd_sum_%1").arg(c.field);
        }
        sql += QStringLiteral(" from ") + m_table + whereClause();
        DbQueryPtr q = pool->OpenDataset(sql, m_params);
        // A count without grouping yields one row even for an empty table, so no row at all means
        // the statement failed.
        if (q->Active() && !q->IsEmpty()) {
            m_rows = q->AsInteger(QStringLiteral("sd_rows"));
            for (const QueryListColumn& c : m_columns) {
                // Stored under the lower-case field name because total() looks it up that way.
                if (c.sum)
                    m_totals.insert(c.field.toLower(), q->AsFloat(QStringLiteral("sd_sum_") + c.field));
            }
            ok = true;
        }
        q->Close();
    }
    // A failed count closes the list, so a later reopen or sort runs no statement until open is
    // called again.
    if (!ok)
        m_open = false;
    endResetModel();
    emit totalsChanged();
    // The first page is read now, not while the grid paints.
    if (ok && m_rows > 0)
        ok = page(0) != nullptr;
    return ok;
}

// Returns the cached page or reads it with one statement. Pages are kept until the next load or
// close, and the pointer stays good that long even when other pages are added, since the hash
// holds shared pointers.
const MemDataSet* QueryListModel::page(int number) const
{
    if (const auto it = m_pages.constFind(number); it != m_pages.constEnd())
        return it->get();
    auto rows = std::make_shared<MemDataSet>();
    bool ok = false;
    if (TBaseDbMrg* pool = CurrentPool()) {
        // The key and the extra fields are read beside the columns so that fieldValue can give
        // them for a row without another statement.
        QStringList fields { m_key };
        for (const QueryListColumn& c : m_columns)
            fields << c.field;
        fields << m_extraFields;
        // Works on a copy so that the paging values never reach the count statement. A condition
        // must not use the names sd_limit or sd_offset for its own values, as they would be
        // overwritten here.
        SqlParams params = m_params;
        params.insert(QStringLiteral("sd_limit"), kPageRows);
        // Page 2 skips 400 rows and so holds rows 400 to 599.
        params.insert(QStringLiteral("sd_offset"), number * kPageRows);
        const QString sql = QStringLiteral("select %1 from %2%3%4 limit :sd_limit offset :sd_offset")
                                .arg(fields.join(QStringLiteral(", ")), m_table, whereClause(), orderClause());
        ++m_pageReads;
        DbQueryPtr q = pool->OpenDataset(sql, params);
        // The rows are copied out before the query is closed, so the page does not depend on the
        // query afterwards.
        if (q->Active()) {
            *rows = *q;
            ok = true;
        }
        q->Close();
    }
    // A page that failed stays empty: its rows show blank rather than ask
    // again at every paint.
    m_pages.insert(number, rows);
    // Only the call that failed gets null; later calls find the empty page in the cache, and
    // fieldValue then stops at its record count check.
    return ok ? rows.get() : nullptr;
}

// Splits the row into page and place: row 450 is place 50 of page 2. May run a statement, so
// walking over many rows reads each page they touch.
QVariant QueryListModel::fieldValue(int row, const QString& field) const
{
    if (row < 0 || row >= m_rows)
        return {};
    const MemDataSet* rows = page(row / kPageRows);
    if (!rows)
        return {};
    const int r = row % kPageRows;
    const int f = rows->fieldIndex(field);
    // A page can hold fewer rows than the count promised, when it failed or when rows were deleted
    // since the count; those cells come out blank.
    if (r >= rows->RecordCount() || f < 0)
        return {};
    return rows->value(r, f);
}

QString QueryListModel::footerText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const QueryListColumn& c = m_columns[column];
    // A sum is blank while the list is closed, whereas a fixed footer text shows at all times.
    if (c.sum)
        return m_open ? MemDataSet::valueText(total(c.field)) : QString();
    return c.footer;
}

int QueryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int QueryListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// The plain text role gives the same text as the display role. Asking for either may read a page;
// colour and alignment come from the column alone and touch no rows.
QVariant QueryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const QueryListColumn& c = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case GridCsvExport::PlainTextRole:
        return MemDataSet::valueText(fieldValue(index.row(), c.field));
    case Qt::ForegroundRole:
        return c.color.isValid() ? QVariant(c.color) : QVariant();
    case Qt::TextAlignmentRole:
        return c.kind == QueryListColumn::Kind::Number ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                                       : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant QueryListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole)
            return m_columns[section].caption;
        if (role == GridCsvExport::FieldNameRole)
            return m_columns[section].field;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags QueryListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// Before a list is open the choice is only remembered and counts as success; the next open uses
// it. On an open list it reloads everything, which also clears the selection. A column out of
// range falls back to the list's own order.
bool QueryListModel::sortByColumn(int column, Qt::SortOrder order)
{
    m_sortColumn = column >= 0 && column < m_columns.size() ? column : -1;
    m_sortOrder = order;
    return !m_open || load();
}

// ------------------------------------------------------------------- grid

QueryListGrid::QueryListGrid(QWidget* parent)
    : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for all rows spares the view from measuring cell contents, which would read
    // pages merely for layout.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumWidth(18);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    // No arrow shows until a title is clicked or a stored sort is restored. The view's own sorting
    // stays off; the click handler below asks the model instead.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    horizontalHeader()->setHighlightSections(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &QueryListGrid::titleClicked);
}

// The widths are set after setModel because the header has no sections to size before it. The
// model must not be null.
void QueryListGrid::setListModel(QueryListModel* model)
{
    m_model = model;
    setModel(model);
    for (int c = 0; c < model->columns().size(); ++c)
        setColumnWidth(c, model->columns()[c].width);
}

// Follows the order of the selection's ranges, and runs downwards within a range. Ranges can share
// a row, so each row is taken once.
QList<int> QueryListGrid::selectedRowsInOrder() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r) {
            if (!rows.contains(r))
                rows << r;
        }
    }
    return rows;
}

void QueryListGrid::setFieldVisible(const QString& field, bool visible)
{
    const int column = m_model ? m_model->columnOfField(field) : -1;
    // Leaving early when nothing changes matters: hiding a hidden column again would store its
    // current width of 0 over the remembered one.
    if (column < 0 || isColumnHidden(column) == !visible)
        return;
    if (!visible) {
        m_hiddenWidths.insert(column, columnWidth(column));
        setColumnHidden(column, true);
    } else {
        // take() gives 0 when no width was remembered, and the column then keeps the size the
        // header gives it.
        const int width = m_hiddenWidths.take(column);
        setColumnHidden(column, false);
        if (width > 0)
            setColumnWidth(column, width);
    }
}

bool QueryListGrid::isFieldVisible(const QString& field) const
{
    const int column = m_model ? m_model->columnOfField(field) : -1;
    return column >= 0 && !isColumnHidden(column);
}

// The indicator is set from the model after the sort, so the arrow shows the order the model
// really holds and not the one the header chose on its own.
void QueryListGrid::titleClicked(int logicalIndex)
{
    if (!m_model || logicalIndex < 0)
        return;
    // The first click sorts ascending, each further click on the same title
    // the other way.
    const Qt::SortOrder order = (m_model->sortColumn() == logicalIndex && m_model->sortOrder() == Qt::AscendingOrder)
        ? Qt::DescendingOrder
        : Qt::AscendingOrder;
    m_model->sortByColumn(logicalIndex, order);
    horizontalHeader()->setSortIndicator(m_model->sortColumn(), m_model->sortOrder());
}

// Positions are visual ones and count hidden columns too. A column standing fourth, 80 wide and
// sorted ascending is written as "3,80,1".
void QueryListGrid::saveLayout(const QString& iniFile, const QString& section) const
{
    if (!m_model)
        return;
    platform::IniFile ini(iniFile);
    const QHeaderView* header = horizontalHeader();
    for (int c = 0; c < m_model->columns().size(); ++c) {
        // A hidden column keeps the width it had when shown.
        int width = header->sectionSize(c);
        // The header reports 0 for a hidden section, so the remembered width is written, or the
        // designed one when none is known.
        if (isColumnHidden(c) || width <= 0)
            width = m_hiddenWidths.value(c, m_model->columns()[c].width);
        const int marker = c == m_model->sortColumn() ? (m_model->sortOrder() == Qt::AscendingOrder ? 1 : 2) : 0;
        ini.writeString(section, m_model->columns()[c].field,
            QStringLiteral("%1,%2,%3").arg(header->visualIndex(c)).arg(width).arg(marker));
    }
}

// Call it after setListModel, and before open if the stored sort should not cost a second load.
// Hidden columns stay hidden; the layout does not record visibility.
void QueryListGrid::restoreLayout(const QString& iniFile, const QString& section)
{
    const platform::IniFile ini(iniFile);
    if (!m_model || !ini.exists() || !ini.sectionExists(section))
        return;
    const int count = int(m_model->columns().size());
    QList<QPair<int, int>> order; // position, column
    int sortColumn = -1;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    for (int c = 0; c < count; ++c) {
        const QStringList parts = ini.readString(section, m_model->columns()[c].field).split(QLatin1Char(','));
        if (parts.size() != 3)
            continue;
        bool okPos = false;
        bool okWidth = false;
        bool okMarker = false;
        const int pos = parts[0].trimmed().toInt(&okPos);
        const int width = parts[1].trimmed().toInt(&okWidth);
        const int marker = parts[2].trimmed().toInt(&okMarker);
        if (!okPos || !okWidth || !okMarker)
            continue;
        // A width outside 1 to 3999 is ignored, but the position and marker of the same entry
        // still count.
        if (width > 0 && width < 4000) {
            // Sizing a hidden column would have no visible effect, so its width is kept for
            // setFieldVisible to apply when the column is shown.
            if (isColumnHidden(c))
                m_hiddenWidths.insert(c, width);
            else
                setColumnWidth(c, width);
        }
        if (pos >= 0 && pos < count)
            order << qMakePair(pos, c);
        // If several entries carry a marker, the last one in column order wins.
        if (marker == 1 || marker == 2) {
            sortColumn = c;
            sortOrder = marker == 1 ? Qt::AscendingOrder : Qt::DescendingOrder;
        }
    }
    // Positions are filled from the left so that a later move cannot push a placed column away.
    // With columns 0, 1, 2 stored at positions 2, 0, 1, column 1 moves to the front, then column 2
    // follows it, and column 0 is already last. The visual index is asked afresh each time because
    // earlier moves shift it.
    std::sort(order.begin(), order.end());
    for (const auto& [pos, column] : order)
        horizontalHeader()->moveSection(horizontalHeader()->visualIndex(column), pos);
    if (sortColumn >= 0) {
        m_model->sortByColumn(sortColumn, sortOrder);
        horizontalHeader()->setSortIndicator(sortColumn, sortOrder);
    }
}

// ----------------------------------------------------------------- footer

QueryListFooter::QueryListFooter(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The model's signal is connected only if the grid already has its model, so call setListModel
// first. The vertical header is watched because its width shifts where the columns begin.
void QueryListFooter::setGrid(QueryListGrid* grid)
{
    m_grid = grid;
    const auto repaint = [this] { update(); };
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, repaint);
    connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, this, repaint);
    connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this, repaint);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(grid->verticalHeader(), &QHeaderView::geometriesChanged, this, repaint);
    if (grid->listModel())
        connect(grid->listModel(), &QueryListModel::totalsChanged, this, repaint);
}

QSize QueryListFooter::sizeHint() const
{
    // The same height formula as the grid's rows, so the footer looks like one more row when both
    // use the same font.
    return { 100, fontMetrics().height() + 6 };
}

QString QueryListFooter::text(int column) const
{
    if (!m_grid || !m_grid->listModel() || m_grid->isColumnHidden(column))
        return {};
    return m_grid->listModel()->footerText(column);
}

void QueryListFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!m_grid || !m_grid->listModel())
        return;
    const QueryListModel* model = m_grid->listModel();
    const QHeaderView* header = m_grid->horizontalHeader();
    // Columns begin after the grid's frame and its row header, so the footer must start at the
    // same offset to line up with them.
    const int left
        = m_grid->frameWidth() + (m_grid->verticalHeader()->isVisible() ? m_grid->verticalHeader()->width() : 0);
    // Clipping to the viewport's width keeps a column scrolled partly out on the left from
    // painting over the space under the row header.
    p.setClipRect(QRect(left, 0, m_grid->viewport()->width(), height()));
    for (int c = 0; c < model->columns().size(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        // The viewport position already includes horizontal scrolling and moved columns. The
        // height is one less because drawRect puts its bottom line one pixel below the rectangle's
        // height.
        const QRect cell(left + header->sectionViewportPosition(c), 0, header->sectionSize(c), height() - 1);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(cell);
        const QString t = text(c);
        if (t.isEmpty())
            continue;
        p.setPen(palette().color(QPalette::WindowText));
        const Qt::Alignment align
            = model->columns()[c].kind == QueryListColumn::Kind::Number ? Qt::AlignRight : Qt::AlignLeft;
        p.drawText(cell.adjusted(3, 0, -3, 0), int(align | Qt::AlignVCenter), t);
    }
}
