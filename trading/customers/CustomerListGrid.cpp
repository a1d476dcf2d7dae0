#include "trading/customers/CustomerListGrid.h"

#include "desk/kit/GridLayout.h"
#include "trading/customers/CustomerListModel.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace
{

constexpr int kButtonSize = 16;
constexpr int kDetailHeight = 120;

void paintButton(QPainter* p, const QRect& r, bool plus)
{
    p->save();
    p->setPen(QColor(0x80, 0x80, 0x80));
    p->setBrush(QColor(0xF0, 0xF0, 0xF0));
    p->drawRect(r.adjusted(0, 0, -1, -1));
    p->setPen(QPen(plus ? QColor(0, 0x80, 0) : QColor(0, 0, 0xC0), 2));
    const QPoint c = r.center();
    if (plus) {
        p->drawLine(c.x() - 4, c.y(), c.x() + 4, c.y());
        p->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
    } else {
        // A small sheet with lines: the follow-up records.
        p->drawRect(r.adjusted(4, 3, -5, -4));
        p->drawLine(c.x() - 2, c.y() - 1, c.x() + 2, c.y() - 1);
        p->drawLine(c.x() - 2, c.y() + 2, c.x() + 2, c.y() + 2);
    }
    p->restore();
}

} // namespace

QRect TCustomerListGrid::traceButtonRect(const QRect& cell)
{
    const int size = std::min(kButtonSize, cell.height());
    return { cell.right() - size + 1, cell.top() + (cell.height() - size) / 2, size, size };
}

QRect TCustomerListGrid::plusButtonRect(const QRect& cell)
{
    return traceButtonRect(cell).translated(-traceButtonRect(cell).width() - 1, 0);
}

void TCustomerCodeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem narrowed = option;
    narrowed.rect.setRight(TCustomerListGrid::plusButtonRect(option.rect).left() - 1);
    // The cell's background spans the buttons too.
    if (const QVariant bg = index.data(Qt::BackgroundRole); bg.canConvert<QBrush>())
        painter->fillRect(option.rect, bg.value<QBrush>());
    QStyledItemDelegate::paint(painter, narrowed, index);
    if (!index.data(Qt::DisplayRole).isValid())
        return; // the detail row
    paintButton(painter, TCustomerListGrid::plusButtonRect(option.rect), true);
    paintButton(painter, TCustomerListGrid::traceButtonRect(option.rect), false);
}

TCustomerListGrid::TCustomerListGrid(QWidget* parent)
    : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TCustomerListGrid::titleClicked);
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int row) {
        if (!m_model)
            return;
        const int dataRowAt = m_model->dataRow(row);
        if (dataRowAt >= 0 && m_model->hasDetails(dataRowAt))
            toggleDetails(dataRowAt);
    });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (m_model && index.isValid() && m_model->dataRow(index.row()) >= 0)
            emit rowDoubleClicked(m_model->dataRow(index.row()));
    });
}

void TCustomerListGrid::setListModel(TCustomerListModel* model)
{
    m_model = model;
    setModel(model);
    const QList<TCustomerListModel::ColumnInfo>& columns = TCustomerListModel::columns();
    for (int c = 0; c < columns.size(); ++c)
        setColumnWidth(c, columns[c].width);
    connect(model, &QAbstractItemModel::modelReset, this, &TCustomerListGrid::modelReset);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        emit currentRowChanged(current.isValid() && m_model ? m_model->dataRow(current.row()) : -1);
    });
}

void TCustomerListGrid::setCodeButtons(bool on)
{
    m_codeButtons = on;
    const int column = TCustomerListModel::columnOfField(QStringLiteral("CompanyCode"));
    setItemDelegateForColumn(column, on ? new TCustomerCodeDelegate(this) : nullptr);
}

QList<int> TCustomerListGrid::selectedDataRows() const
{
    QList<int> rows;
    if (!m_model || !selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const int dataRowAt = m_model->dataRow(index.row());
        if (dataRowAt >= 0)
            rows << dataRowAt;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TCustomerListGrid::currentDataRow() const
{
    if (!m_model || !currentIndex().isValid())
        return -1;
    return m_model->dataRow(currentIndex().row());
}

void TCustomerListGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    const int codeColumn = TCustomerListModel::columnOfField(QStringLiteral("CompanyCode"));
    if (m_codeButtons && m_model && index.isValid() && index.column() == codeColumn
        && event->button() == Qt::LeftButton) {
        const int dataRowAt = m_model->dataRow(index.row());
        const QRect cell = visualRect(index);
        if (dataRowAt >= 0 && plusButtonRect(cell).contains(event->position().toPoint())) {
            setCurrentIndex(index);
            emit traceAddClicked(dataRowAt);
            return;
        }
        if (dataRowAt >= 0 && traceButtonRect(cell).contains(event->position().toPoint())) {
            setCurrentIndex(index);
            emit traceManageClicked(dataRowAt);
            return;
        }
    }
    QTableView::mousePressEvent(event);
}

void TCustomerListGrid::titleClicked(int logicalIndex)
{
    if (!m_model)
        return;
    // Each click on a title turns its order round; another title starts
    // ascending.
    if (m_sortColumn == logicalIndex)
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        m_sortOrder = Qt::AscendingOrder;
    m_sortColumn = logicalIndex;
    horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
    m_model->sortByColumn(m_sortColumn, m_sortOrder);
}

void TCustomerListGrid::modelReset()
{
    clearSpans();
    if (m_detail)
        m_detail->deleteLater();
}

void TCustomerListGrid::toggleDetails(int dataRow)
{
    if (!m_model)
        return;
    const bool closing = m_model->expandedRow() == dataRow;
    if (m_model->expandedRow() >= 0) {
        setSpan(m_model->gridRow(m_model->expandedRow()) + 1, 0, 1, 1);
        if (m_detail)
            m_detail->deleteLater();
        m_model->setExpandedRow(m_model->expandedRow()); // closes it
    }
    if (closing || !m_detailMaker || dataRow < 0 || dataRow >= m_model->dataRowCount())
        return;
    QWidget* panel = m_detailMaker(dataRow);
    if (!panel)
        return;
    const int height = panel->height() > 0 ? panel->height() : kDetailHeight;
    m_model->setExpandedRow(dataRow);
    const int row = m_model->gridRow(dataRow) + 1;
    setSpan(row, 0, 1, m_model->columnCount());
    verticalHeader()->resizeSection(row, height);
    m_detail = panel;
    setIndexWidget(m_model->index(row, 0), panel);
}

namespace
{

QStringList layoutFields()
{
    QStringList fields;
    for (const TCustomerListModel::ColumnInfo& c : TCustomerListModel::columns())
        fields << c.field;
    return fields;
}

QList<int> layoutWidths()
{
    QList<int> widths;
    for (const TCustomerListModel::ColumnInfo& c : TCustomerListModel::columns())
        widths << c.width;
    return widths;
}

} // namespace

void TCustomerListGrid::saveLayout(const QString& iniFile, const QString& section) const
{
    GridLayout::save(this, layoutFields(), layoutWidths(), {}, { m_sortColumn, m_sortOrder }, iniFile, section);
}

void TCustomerListGrid::restoreLayout(const QString& iniFile, const QString& section)
{
    QHash<int, int> hiddenWidths; // the list hides no column
    const GridLayout::Sort sort = GridLayout::restore(this, layoutFields(), hiddenWidths, iniFile, section);
    if (sort.column >= 0) {
        m_sortColumn = sort.column;
        m_sortOrder = sort.order;
    }
    horizontalHeader()->setSortIndicator(m_sortColumn, m_sortOrder);
    if (m_model && m_sortColumn >= 0 && !m_model->isOpen())
        m_model->sortByColumn(m_sortColumn, m_sortOrder);
}
