/*
 * Sets up result grids, keeps their column layout in an ini file and paints a footer whose cells
 * line up with a grid's columns. Columns are identified by model index, with fields[c] as the ini
 * key of column c, while positions on screen come from the header. The widths of hidden columns
 * live in a hash the caller owns; setColumnShown, save and restore must be given the same one.
 * restore only returns the stored sort and leaves applying it to the caller. GridFooter caches no
 * geometry: header and scroll bar signals trigger a repaint, which reads the columns afresh.
 */
#include "desk/kit/GridLayout.h"

#include "platform/IniFile.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QList>
#include <QPainter>
#include <QPair>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace GridLayout
{

void setUpResultGrid(QTableView* view)
{
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setWordWrap(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every row as high as the next: the grid never measures rows, so a
    // hundred thousand of them scroll as fast as a hundred.
    QHeaderView* rows = view->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    // Six pixels more than the font's height: a font 15 high gives rows of 21.
    rows->setDefaultSectionSize(view->fontMetrics().height() + 6);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setMinimumWidth(18);
    QHeaderView* titles = view->horizontalHeader();
    titles->setSectionsMovable(true);
    titles->setSectionsClickable(true);
    titles->setSortIndicatorShown(true);
    // Column -1 shows no arrow until a sort is chosen.
    titles->setSortIndicator(-1, Qt::AscendingOrder);
    titles->setHighlightSections(false);
}

void setColumnShown(QTableView* view, int column, bool visible, QHash<int, int>& hiddenWidths, int defaultWidth)
{
    // Leaving when nothing changes also protects the stored width: hiding a hidden column again
    // would save 0, the width Qt reports for it.
    if (column < 0 || view->isColumnHidden(column) == !visible)
        return;
    if (!visible) {
        hiddenWidths.insert(column, view->columnWidth(column));
        view->setColumnHidden(column, true);
    } else {
        // take removes the entry as well. A column hidden at 120 comes back at 120; one without an
        // entry gives 0 and gets defaultWidth if that is above 0.
        const int width = hiddenWidths.take(column);
        view->setColumnHidden(column, false);
        if (width > 0 || defaultWidth > 0)
            view->setColumnWidth(column, width > 0 ? width : defaultWidth);
    }
}

void save(const QTableView* view, const QStringList& fields, const QList<int>& defaultWidths,
    const QHash<int, int>& hiddenWidths, const Sort& sort, const QString& iniFile, const QString& section)
{
    platform::IniFile ini(iniFile);
    const QHeaderView* header = view->horizontalHeader();
    for (int c = 0; c < fields.size(); ++c) {
        // A hidden section has size 0, so its width is looked up in hiddenWidths, then in
        // defaultWidths, and is 60 when neither has it.
        int width = header->sectionSize(c);
        if (view->isColumnHidden(c) || width <= 0)
            width = hiddenWidths.value(c, c < defaultWidths.size() ? defaultWidths[c] : 60);
        // A column third on screen, 120 wide and sorted descending is stored as "2,120,2"; an
        // unsorted one ends in 0.
        const int marker = c == sort.column ? (sort.order == Qt::AscendingOrder ? 1 : 2) : 0;
        ini.writeString(
            section, fields[c], QStringLiteral("%1,%2,%3").arg(header->visualIndex(c)).arg(width).arg(marker));
    }
}

Sort restore(QTableView* view, const QStringList& fields, QHash<int, int>& hiddenWidths, const QString& iniFile,
    const QString& section)
{
    Sort sort;
    const platform::IniFile ini(iniFile);
    if (!ini.exists() || !ini.sectionExists(section))
        return sort;
    const int count = int(fields.size());
    QList<QPair<int, int>> order; // position, column
    for (int c = 0; c < count; ++c) {
        // Each entry stands alone: one that is missing or malformed is skipped, and its column
        // keeps its present width.
        const QStringList parts = ini.readString(section, fields[c]).split(QLatin1Char(','));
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
        // Widths from 1 to 3999 are accepted. A hidden column's width goes into the hash, where
        // setColumnShown finds it when the column is shown again.
        if (width > 0 && width < 4000) {
            if (view->isColumnHidden(c))
                hiddenWidths.insert(c, width);
            else
                view->setColumnWidth(c, width);
        }
        if (pos >= 0 && pos < count)
            order << qMakePair(pos, c);
        // save marks one column at most; should several be marked, the last in field order wins.
        if (marker == 1 || marker == 2) {
            sort.column = c;
            sort.order = marker == 1 ? Qt::AscendingOrder : Qt::DescendingOrder;
        }
    }
    // Positions are filled from left to right, so a move does not disturb the columns already
    // placed. For A, B, C stored at 2, 0, 1 the moves give B A C, then B C A. The current position
    // is looked up before each move because earlier moves shift it.
    std::sort(order.begin(), order.end());
    QHeaderView* header = view->horizontalHeader();
    for (const auto& [pos, column] : order)
        header->moveSection(header->visualIndex(column), pos);
    return sort;
}

} // namespace GridLayout

GridFooter::GridFooter(QWidget* parent)
    : QWidget(parent)
{
    // Fixed vertically, so a layout keeps the footer at the height sizeHint gives.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// The grid must not be null and should have its final headers, since the connections are made to
// the header objects it has now. With the footer as context, they end when it is destroyed.
void GridFooter::followGrid(QTableView* grid)
{
    m_view = grid;
    const auto repaint = [this] { update(); };
    connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, repaint);
    connect(grid->horizontalHeader(), &QHeaderView::sectionMoved, this, repaint);
    connect(grid->horizontalHeader(), &QHeaderView::geometriesChanged, this, repaint);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(grid->verticalHeader(), &QHeaderView::geometriesChanged, this, repaint);
}

QSize GridFooter::sizeHint() const
{
    // The same formula as the row height in setUpResultGrid, so with equal fonts the footer is as
    // high as a row.
    return { 100, fontMetrics().height() + 6 };
}

Qt::Alignment GridFooter::textAlignment(int) const
{
    return Qt::AlignLeft;
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    if (!m_view || !m_view->model())
        return;
    const QHeaderView* header = m_view->horizontalHeader();
    // Section positions count from the viewport, which starts after the frame and the row header:
    // a frame of 1 and a row header of 40 give 41.
    const int left
        = m_view->frameWidth() + (m_view->verticalHeader()->isVisible() ? m_view->verticalHeader()->width() : 0);
    // A column scrolled partly out has a negative position: at -30 its cell starts at 41 - 30 =
    // 11, and the clip cuts off what lies left of 41.
    p.setClipRect(QRect(left, 0, m_view->viewport()->width(), height()));
    for (int c = 0; c < m_view->model()->columnCount(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        // The outline reaches one pixel past the rectangle, so height() - 1 keeps the bottom line
        // visible, and neighbouring cells share their vertical line.
        const QRect cell(left + header->sectionViewportPosition(c), 0, header->sectionSize(c), height() - 1);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(cell);
        const QString t = text(c);
        if (t.isEmpty())
            continue;
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(cell.adjusted(3, 0, -3, 0), int(textAlignment(c) | Qt::AlignVCenter), t);
    }
}
