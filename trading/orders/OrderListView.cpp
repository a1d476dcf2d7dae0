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
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

namespace
{

constexpr int kButtonWidth = 16;

int gIndexedSortRows = 10000;

DbConnection* mainConnection()
{
    return DataModule1 && DataModule1->DBOperate ? DataModule1->DBOperate->GetConn() : nullptr;
}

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
    : QAbstractTableModel(parent)
    , m_design(std::move(design))
    , m_sums(int(m_design.columns.size()), 0.0)
{
}

OrderListModel::~OrderListModel() = default;

int OrderListModel::columnOfField(const QString& field) const
{
    for (int c = 0; c < m_design.columns.size(); ++c)
        if (m_design.columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int OrderListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_keys.size());
}

int OrderListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_design.columns.size());
}

QVariant OrderListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= m_design.columns.size())
        return {};
    const OrderListColumn& col = m_design.columns[index.column()];
    const int row = index.row();
    switch (role) {
    case GridCsvExport::PlainTextRole:
        return fieldText(row, col.field);
    case Qt::DisplayRole: {
        const QVariant v = fieldValue(row, col.field);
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
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags OrderListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant OrderListModel::fieldValue(int row, const QString& field) const
{
    const QList<QVariant>* values = rowValues(row);
    if (!values)
        return {};
    const MemDataSet* set = m_pages.value(row / kPageRows).get();
    const int f = set ? set->fieldIndex(field) : -1;
    return f < 0 ? QVariant() : values->at(f);
}

QString OrderListModel::fieldText(int row, const QString& field) const
{
    return MemDataSet::valueText(fieldValue(row, field));
}

double OrderListModel::columnSum(int column) const
{
    return column >= 0 && column < m_sums.size() ? m_sums[column] : 0;
}

const QList<QVariant>* OrderListModel::rowValues(int row) const
{
    if (row < 0 || row >= m_keys.size())
        return nullptr;
    const MemDataSet* set = page(row / kPageRows);
    if (!set)
        return nullptr;
    const int at = m_rowInPage.value(keyId(m_keys[row]), -1);
    return at < 0 ? nullptr : &set->row(at);
}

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

const MemDataSet* OrderListModel::page(int number) const
{
    if (auto it = m_pages.constFind(number); it != m_pages.constEnd()) {
        if (m_pageUse.constLast() != number) {
            m_pageUse.removeOne(number);
            m_pageUse.append(number);
        }
        return it->get();
    }
    const int first = number * kPageRows;
    const int last = qMin(first + kPageRows, int(m_keys.size()));
    // Rows of lines by their line keys; rows of headers without lines (an
    // outer join) by their header keys.
    QStringList lineNames;
    QStringList headerNames;
    SqlParams lineParams;
    SqlParams headerParams;
    for (int i = first; i < last; ++i) {
        const Key& k = m_keys[i];
        if (k.line > 0) {
            const QString name = QStringLiteral("sd_l%1").arg(i - first);
            lineNames << QLatin1Char(':') + name;
            lineParams.insert(name, k.line);
        } else {
            const QString name = QStringLiteral("sd_h%1").arg(i - first);
            headerNames << QLatin1Char(':') + name;
            headerParams.insert(name, k.header);
        }
    }
    auto set = std::make_shared<MemDataSet>();
    const auto read = [&](const QString& sql, const SqlParams& params) {
        ++m_pageReads;
        TBaseDbMrg* pool = DataModule1 ? DataModule1->DBOperate.get() : nullptr;
        DbQueryPtr q = pool ? pool->OpenDataset(sql, params) : nullptr;
        if (!q || !q->Active())
            return;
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
    if (!headerNames.isEmpty())
        read(QStringLiteral("select %1 from %2 where %3 in (%4) and %5 is null")
                 .arg(selectList(), m_design.fromAll, m_design.headerKey, headerNames.join(QLatin1Char(',')),
                     m_design.lineKey),
            headerParams);
    set->setActive(true);
    const int h = set->fieldIndex(QStringLiteral("sd_h"));
    const int l = set->fieldIndex(QStringLiteral("sd_l"));
    for (int r = 0; r < set->RecordCount() && h >= 0 && l >= 0; ++r) {
        const Key k { set->value(r, h).toLongLong(), set->value(r, l).toLongLong() };
        const qint64 id = keyId(k);
        if (!m_rowInPage.contains(id))
            m_rowInPage.insert(id, r);
    }
    m_pages.insert(number, set);
    m_pageUse.append(number);
    while (m_pageUse.size() > kCachedPages) {
        const int old = m_pageUse.takeFirst();
        m_pages.remove(old);
        const int from = old * kPageRows;
        const int to = qMin(from + kPageRows, int(m_keys.size()));
        for (int i = from; i < to; ++i)
            m_rowInPage.remove(keyId(m_keys[i]));
    }
    return set.get();
}

QString OrderListModel::orderBy() const
{
    if (m_sortColumn >= 0 && m_sortColumn < m_design.columns.size()) {
        // Blank values sort first going up and last going down on both
        // back ends; the keys keep equal values in a stable order.
        const bool up = m_sortOrder == Qt::AscendingOrder;
        const QString dir = up ? QStringLiteral(" asc nulls first") : QStringLiteral(" desc nulls last");
        const QString keyDir = up ? QStringLiteral(" asc") : QStringLiteral(" desc");
        return m_design.columns[m_sortColumn].expression + dir + QStringLiteral(", ") + m_design.headerKey + keyDir
            + QStringLiteral(", ") + m_design.lineKey + keyDir;
    }
    if (!m_order.trimmed().isEmpty())
        return m_order;
    return m_design.headerKey + QStringLiteral(", ") + m_design.lineKey;
}

bool OrderListModel::sortIndexed() const
{
    return m_sortColumn >= 0 && m_sortColumn < m_design.columns.size()
        && m_design.columns[m_sortColumn].sortIndex != OrderListColumn::NoIndex;
}

OrderListModel::Form OrderListModel::form(bool firstRows) const
{
    // PostgreSQL plans by its statistics and the row limit; SQLite keeps
    // to the range index of the condition unless told otherwise.
    if (!onSqlite())
        return Form::Plain;
    if (m_fewLines)
        return Form::LinesFirst;
    if (!firstRows || !sortIndexed() || gIndexedSortRows < 0 || m_heldRows < gIndexedSortRows)
        return Form::Plain;
    return m_design.columns[m_sortColumn].sortIndex == OrderListColumn::LineIndex ? Form::LinesFirst : Form::SortIndex;
}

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
    for (const QString& column : m_design.rangeColumns) {
        const QRegularExpression term(
            QStringLiteral("(?<![\\w.+])") + QRegularExpression::escape(column) + QStringLiteral("(?=\\s*[<>=])"));
        condition.replace(term,
            tied ? QStringLiteral("(case when %1 then %2 end)").arg(m_design.lineJoin, column)
                 : QLatin1Char('+') + column);
    }
    return condition;
}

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
        return 0; // the search itself reports the failure
    }
    return q.IsEmpty() ? 0 : q.value(0, 0).toInt();
}

bool OrderListModel::readKeys(int limit, QVector<Key>& keys, QVector<double>& sums) const
{
    keys.clear();
    sums.fill(0.0, int(m_design.columns.size()));
    QStringList items { m_design.headerKey, m_design.lineKey };
    QList<int> summed;
    for (int c = 0; c < m_design.columns.size(); ++c) {
        if (m_design.columns[c].sum) {
            items << m_design.columns[c].expression;
            summed << c;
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
    DbQuery q(mainConnection());
    q.setSQL(sql);
    q.setParams(params);
    try {
        q.Stream([&](QSqlQuery& r) {
            while (r.next()) {
                keys.append(Key { r.value(0).toLongLong(), r.value(1).toLongLong() });
                for (int i = 0; i < summed.size(); ++i)
                    sums[summed[i]] += r.value(2 + i).toDouble();
            }
        });
    } catch (const DbError& e) {
        ShowDbError(DbErrorText(e));
        keys.clear();
        sums.fill(0.0);
        return false;
    }
    return true;
}

bool OrderListModel::open(
    const QString& condition, const SqlParams& params, bool allRows, const QString& order, bool fewLines)
{
    m_condition = condition;
    m_params = params;
    m_allRows = allRows;
    m_order = order;
    m_fewLines = fewLines;
    m_open = true;
    // A sort in force: whether its index serves the first rows depends on
    // how many rows the search holds.
    m_heldRows = 0;
    if (sortIndexed() && gIndexedSortRows > 0 && !fewLines && onSqlite())
        m_heldRows = countUpTo(gIndexedSortRows);
    return reload();
}

bool OrderListModel::reopen()
{
    return m_open && reload();
}

void OrderListModel::close()
{
    ++m_generation;
    beginResetModel();
    m_open = false;
    clearRows();
    endResetModel();
    emit totalsChanged();
}

bool OrderListModel::sortByColumn(int column, Qt::SortOrder order)
{
    m_sortColumn = (column >= 0 && column < m_design.columns.size()) ? column : -1;
    m_sortOrder = order;
    // The rows the list holds now (the whole count once it is read).
    m_heldRows = m_pending ? 0 : int(m_keys.size());
    return m_open ? reload() : true;
}

void OrderListModel::clearRows()
{
    m_keys.clear();
    m_sums.fill(0.0, int(m_design.columns.size()));
    m_pages.clear();
    m_pageUse.clear();
    m_rowInPage.clear();
    m_pending = false;
}

bool OrderListModel::reload()
{
    ++m_generation;
    beginResetModel();
    clearRows();
    // The first rows come at once and the grid shows them while the rest
    // of the keys and the footer sums are read.
    QVector<double> sums;
    const bool ok = readKeys(kPageRows, m_keys, sums);
    if (ok && m_keys.size() == kPageRows) {
        m_pending = true;
        const int generation = m_generation;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation)
                finishLoading();
        });
    } else if (ok) {
        m_sums = sums;
    }
    if (!ok)
        m_open = false;
    if (!m_keys.isEmpty())
        page(0);
    endResetModel();
    emit totalsChanged();
    return ok;
}

void OrderListModel::finishLoading()
{
    if (!m_pending)
        return;
    m_pending = false;
    QVector<Key> keys;
    QVector<double> sums;
    const bool ok = readKeys(0, keys, sums);
    const qsizetype shown = m_keys.size();
    const auto same = [](const Key& a, const Key& b) { return a.header == b.header && a.line == b.line; };
    if (ok && keys.size() >= shown && std::equal(m_keys.cbegin(), m_keys.cend(), keys.cbegin(), same)) {
        if (keys.size() > shown) {
            beginInsertRows({}, int(shown), int(keys.size() - 1));
            m_keys = std::move(keys);
            m_sums = sums;
            endInsertRows();
        } else {
            m_sums = sums;
        }
    } else {
        beginResetModel();
        clearRows();
        if (ok) {
            m_keys = std::move(keys);
            m_sums = sums;
        }
        endResetModel();
    }
    emit totalsChanged();
}

// ------------------------------------------------------------------ grid

namespace
{

/// The company code cell: its text and a small button at the right.
class CompanyButtonDelegate : public QStyledItemDelegate
{
public:
    explicit CompanyButtonDelegate(OrderListGrid* grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    static QRect buttonRect(const QRect& cell)
    {
        return QRect(cell.right() - kButtonWidth + 1, cell.top() + 1, kButtonWidth - 1, cell.height() - 2);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem text = option;
        text.rect.setRight(option.rect.right() - kButtonWidth);
        QStyledItemDelegate::paint(painter, text, index);
        QStyleOptionButton button;
        button.rect = buttonRect(option.rect);
        button.text = QStringLiteral("…");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
    }

    bool editorEvent(
        QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && buttonRect(option.rect).contains(mouse->position().toPoint())) {
                emit m_grid->companyButtonClicked(index.row());
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    OrderListGrid* m_grid;
};

} // namespace

OrderListGrid::OrderListGrid(QWidget* parent)
    : QTableView(parent)
{
    GridLayout::setUpResultGrid(this);
    verticalHeader()->setMinimumWidth(12);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &OrderListGrid::titleClicked);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowDoubleClicked(index.row());
    });
}

void OrderListGrid::setListModel(OrderListModel* model)
{
    m_model = model;
    setModel(model);
    const QList<OrderListColumn>& columns = model->design().columns;
    for (int c = 0; c < columns.size(); ++c) {
        setColumnWidth(c, columns[c].width);
        if (columns[c].button)
            setItemDelegateForColumn(c, new CompanyButtonDelegate(this));
    }
}

QList<int> OrderListGrid::selectedRows() const
{
    QList<int> rows;
    if (!m_model)
        return rows;
    if (selectionModel()) {
        for (const QModelIndex& i : selectionModel()->selectedRows())
            rows << i.row();
    }
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && currentRow() >= 0)
        rows << currentRow();
    return rows;
}

int OrderListGrid::currentRow() const
{
    if (!m_model || m_model->rowCount() == 0)
        return -1;
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : 0;
}

void OrderListGrid::setFieldVisible(const QString& field, bool visible)
{
    const int c = m_model ? m_model->columnOfField(field) : -1;
    if (c >= 0)
        GridLayout::setColumnShown(this, c, visible, m_hiddenWidths, m_model->design().columns[c].width);
}

bool OrderListGrid::isFieldVisible(const QString& field) const
{
    const int c = m_model ? m_model->columnOfField(field) : -1;
    return c >= 0 && !isColumnHidden(c);
}

void OrderListGrid::titleClicked(int logicalIndex)
{
    if (!m_model)
        return;
    // Ascending when the column shows no marker or the downward one (as
    // the list was sorted down), else descending.
    const bool sortedUp = m_model->sortColumn() == logicalIndex && m_model->sortOrder() == Qt::AscendingOrder;
    const Qt::SortOrder order = sortedUp ? Qt::DescendingOrder : Qt::AscendingOrder;
    horizontalHeader()->setSortIndicator(logicalIndex, order);
    m_model->sortByColumn(logicalIndex, order);
}

void OrderListGrid::saveLayout(const QString& iniFile, const QString& section) const
{
    if (!m_model)
        return;
    QStringList fields;
    QList<int> widths;
    for (const OrderListColumn& c : m_model->design().columns) {
        fields << c.field;
        widths << c.width;
    }
    GridLayout::save(
        this, fields, widths, m_hiddenWidths, { m_model->sortColumn(), m_model->sortOrder() }, iniFile, section);
}

void OrderListGrid::restoreLayout(const QString& iniFile, const QString& section)
{
    if (!m_model)
        return;
    QStringList fields;
    for (const OrderListColumn& c : m_model->design().columns)
        fields << c.field;
    const GridLayout::Sort sort = GridLayout::restore(this, fields, m_hiddenWidths, iniFile, section);
    if (sort.column < 0)
        return;
    horizontalHeader()->setSortIndicator(sort.column, sort.order);
    m_model->sortByColumn(sort.column, sort.order);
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

Qt::Alignment OrderListFooter::textAlignment(int column) const
{
    const OrderListModel* model = m_grid ? m_grid->listModel() : nullptr;
    const bool number = model && column >= 0 && column < model->design().columns.size()
        && model->design().columns[column].kind == OrderListColumn::Number;
    return number ? Qt::AlignRight : Qt::AlignLeft;
}
