/*
 * Draws and reports buttons inside grid cells, and runs a table view that names its rows by data
 * row over a TPagedRowsModel. Painting and hit testing share buttonRect(), so a click lands on the
 * button that was drawn there. Clicks, double-clicks and the selection pass through dataRowOf(),
 * which turns grid rows into data rows and lets the detail row drop out. Sorting belongs to the
 * model: a title click or a restored layout changes it there, and the header marker is then set
 * from the model. Widths of hidden columns are kept in m_hiddenWidths, which showing, saving and
 * restoring all use.
 */
#include "desk/kit/ListGrid.h"

#include "desk/kit/GridLayout.h"
#include "desk/kit/PagedRowsModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// ---------------------------------------------------------- cell buttons

namespace
{

void paintDrawnButton(QPainter* p, const QRect& r, TCellButtonDelegate::Look look)
{
    p->save();
    p->setPen(QColor(0x80, 0x80, 0x80));
    p->setBrush(QColor(0xF0, 0xF0, 0xF0));
    // A pen one pixel wide draws the right and bottom edges just outside the rectangle it is
    // given, so one pixel is taken off to keep the frame inside `r`.
    p->drawRect(r.adjusted(0, 0, -1, -1));
    const QPoint c = r.center();
    if (look == TCellButtonDelegate::Look::Plus) {
        p->setPen(QPen(QColor(0, 0x80, 0), 2));
        p->drawLine(c.x() - 4, c.y(), c.x() + 4, c.y());
        p->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
    } else {
        // A small sheet with lines.
        p->setPen(QPen(QColor(0, 0, 0xC0), 2));
        p->drawRect(QRect(c.x() - 4, c.y() - 5, 8, 10));
        p->drawLine(c.x() - 2, c.y() - 1, c.x() + 2, c.y() - 1);
        p->drawLine(c.x() - 2, c.y() + 2, c.x() + 2, c.y() + 2);
    }
    p->restore();
}

} // namespace

TCellButtonDelegate::TCellButtonDelegate(QList<Look> buttons, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_buttons(std::move(buttons))
{
}

QRect TCellButtonDelegate::buttonRect(const QRect& cell, int button, int count)
{
    // Counted from the right edge, with one pixel left free around each button. In a cell from x 0
    // to 99 with two buttons, button 0 starts at 99 - 32 + 1 = 68 and button 1 at 84, each 15
    // wide.
    return QRect(
        cell.right() - (count - button) * kButtonWidth + 1, cell.top() + 1, kButtonWidth - 1, cell.height() - 2);
}

void TCellButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int count = int(m_buttons.size());
    QStyleOptionViewItem text = option;
    // The text gets only what the buttons leave, so a long value is cut off before them: with the
    // right edge at 99 and two buttons it ends at 67.
    text.rect.setRight(option.rect.right() - count * kButtonWidth);
    QStyledItemDelegate::paint(painter, text, index);
    // The cell's background and selection go on under the buttons.
    QStyleOptionViewItem back = option;
    // Fills in the model's colours and the selection for this index. It must come before the lines
    // below, which take out text, icon and focus frame; in the other order it would put the text
    // back.
    initStyleOption(&back, index);
    back.rect = QRect(text.rect.right() + 1, option.rect.top(), count * kButtonWidth, option.rect.height());
    back.text.clear();
    back.icon = QIcon();
    back.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    back.state &= ~QStyle::State_HasFocus;
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &back, painter, option.widget);
    if (!index.data(Qt::DisplayRole).isValid())
        return; // the detail row
    for (int b = 0; b < count; ++b) {
        const QRect r = buttonRect(option.rect, b, count);
        if (m_buttons[b] == Look::Ellipsis) {
            QStyleOptionButton button;
            button.rect = r;
            button.text = QStringLiteral("…");
            button.state = QStyle::State_Enabled | QStyle::State_Raised;
            style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
        } else {
            paintDrawnButton(painter, r, m_buttons[b]);
        }
    }
}

bool TCellButtonDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // The same test on display data as in paint(): where no button is drawn, none can be clicked.
    if (event->type() == QEvent::MouseButtonRelease && index.data(Qt::DisplayRole).isValid()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const int count = int(m_buttons.size());
        // The mouse button is part of the loop condition, so a release of another button skips the
        // search and goes to the base class.
        for (int b = 0; mouse->button() == Qt::LeftButton && b < count; ++b) {
            if (buttonRect(option.rect, b, count).contains(mouse->position().toPoint())) {
                emit clicked(index, b);
                // True marks the release as handled; the base class does not see it.
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ------------------------------------------------------------------ grid

TListGrid::TListGrid(QWidget* parent)
    : QTableView(parent)
{
    GridLayout::setUpResultGrid(this);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TListGrid::titleClicked);
    // A double-click on the detail row gives -1 and is not reported.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        const int row = index.isValid() ? dataRowOf(index.row()) : -1;
        if (row >= 0)
            emit rowDoubleClicked(row);
    });
}

TListGrid::~TListGrid() = default;

void TListGrid::setPagedModel(TPagedRowsModel* model)
{
    m_paged = model;
    // The header has sections only once the model is set, so the widths follow it. The view does
    // not take ownership: the model must outlive its use here or be replaced first, and null is
    // accepted.
    setModel(model);
    for (int c = 0; model && c < model->columnCount(); ++c)
        setColumnWidth(c, model->columnDesignWidth(c));
}

int TListGrid::dataRowOf(int gridRow) const
{
    // -1 stands both for the detail row and for a grid without a model; callers test for it before
    // using the row.
    return m_paged ? m_paged->dataRow(gridRow) : -1;
}

QList<int> TListGrid::selectedDataRows() const
{
    QList<int> rows;
    if (!m_paged || !selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const int row = dataRowOf(index.row());
        if (row >= 0)
            rows << row;
    }
    // The selection model promises no order for its rows. Ascending data rows are also the order
    // on screen, since the detail row shifts the rows below it without reordering them.
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TListGrid::currentDataRow() const
{
    return currentIndex().isValid() ? dataRowOf(currentIndex().row()) : -1;
}

int TListGrid::columnOfField(const QString& field) const
{
    for (int c = 0; m_paged && c < m_paged->columnCount(); ++c)
        if (m_paged->columnField(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void TListGrid::setFieldVisible(const QString& field, bool visible)
{
    const int column = columnOfField(field);
    // A column is found only while a model is set, so m_paged can be used here without a test of
    // its own.
    if (column >= 0)
        GridLayout::setColumnShown(this, column, visible, m_hiddenWidths, m_paged->columnDesignWidth(column));
}

bool TListGrid::isFieldVisible(const QString& field) const
{
    const int column = columnOfField(field);
    return column >= 0 && !isColumnHidden(column);
}

void TListGrid::setCellButtons(int column, const QList<TCellButtonDelegate::Look>& buttons)
{
    QAbstractItemDelegate* old = itemDelegateForColumn(column);
    if (buttons.isEmpty()) {
        setItemDelegateForColumn(column, nullptr);
    } else {
        // A view does not own its delegates; the grid as parent does, and that parent also marks
        // the delegate as one made here.
        auto* delegate = new TCellButtonDelegate(buttons, this);
        connect(delegate, &TCellButtonDelegate::clicked, this, [this](const QModelIndex& index, int button) {
            // The row is worked out at the click, so expanding a row after the buttons were set
            // does not shift the numbers reported.
            const int row = dataRowOf(index.row());
            if (row >= 0)
                emit cellButtonClicked(row, index.column(), button);
        });
        setItemDelegateForColumn(column, delegate);
    }
    // Only a delegate belonging to this grid is deleted, and only after its replacement is in
    // place. Deletion waits for the event loop because the call may come from a slot of that
    // delegate's own clicked().
    if (old && old->parent() == this)
        old->deleteLater();
}

void TListGrid::titleClicked(int logicalIndex)
{
    if (!m_paged)
        return;
    if (logicalIndex >= 0 && logicalIndex != m_unsorted) {
        // Only a title already sorted ascending turns to descending. Clicks on column 3, 3, 3 and
        // then 5 give 3 up, 3 down, 3 up and 5 up.
        const bool sortedUp = m_paged->sortColumn() == logicalIndex && m_paged->sortOrder() == Qt::AscendingOrder;
        m_paged->sortByColumn(logicalIndex, sortedUp ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    // The header turns its marker at each click by itself: it shows the
    // order in force.
    horizontalHeader()->setSortIndicator(m_paged->sortColumn(), m_paged->sortOrder());
}

void TListGrid::saveLayout(const QString& iniFile, const QString& section) const
{
    if (!m_paged)
        return;
    QStringList fields;
    QList<int> widths;
    // Both lists are filled by logical column, the numbering GridLayout::save() expects whatever
    // the order on screen.
    for (int c = 0; c < m_paged->columnCount(); ++c) {
        fields << m_paged->columnField(c);
        widths << m_paged->columnDesignWidth(c);
    }
    GridLayout::save(
        this, fields, widths, m_hiddenWidths, { m_paged->sortColumn(), m_paged->sortOrder() }, iniFile, section);
}

void TListGrid::restoreLayout(const QString& iniFile, const QString& section)
{
    if (!m_paged)
        return;
    QStringList fields;
    for (int c = 0; c < m_paged->columnCount(); ++c)
        fields << m_paged->columnField(c);
    const GridLayout::Sort sort = GridLayout::restore(this, fields, m_hiddenWidths, iniFile, section);
    // Only records the order and reads nothing. Without a marker in the file the model keeps the
    // order it had, and the header shows that one.
    if (sort.column >= 0)
        m_paged->setSortOrder(sort.column, sort.order);
    horizontalHeader()->setSortIndicator(m_paged->sortColumn(), m_paged->sortOrder());
}
