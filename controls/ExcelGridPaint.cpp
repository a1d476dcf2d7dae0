// Spreadsheet grid: painting and cursors.
#include "ExcelGrid.h"
#include "ExcelGridPrivate.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRegion>
#include <algorithm>

namespace
{

// Draws a rectangle the way the grid's cells are ruled: the outline in the
// pen covers Left..Right-1 and Top..Bottom-1, the inside is filled with the
// brush.
void rectangle(QPainter& p, const TGridRect& r)
{
    if (r.isEmpty())
        return;
    // QPainter::drawRect with a one-pixel pen covers one pixel more than the width and height it
    // is given, hence the -1. Left 10 and Right 20 pass a width of 9 and paint columns 10 to 19.
    p.drawRect(r.Left, r.Top, r.Right - r.Left - 1, r.Bottom - r.Top - 1);
}

// Line through the points without its last pixel, as rulings are drawn.
void polyline(QPainter& p, std::initializer_list<QPoint> pts)
{
    const std::vector<QPoint> v(pts);
    // Starts at the second point so that v[i - 1] exists; a list of fewer than two points draws
    // nothing.
    for (size_t i = 1; i < v.size(); ++i)
        p.drawLine(v[i - 1], v[i]);
}

// Paints one of the five custom shapes on a transparent 32 by 32 pixmap. A value without a case
// here would give an invisible cursor with its hot spot at 0,0, so a new shape needs a case both
// here and in cursorFor.
QCursor makeCursor(int value)
{
    constexpr int size = 32;
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPoint hot(0, 0);
    switch (value) {
    case TExcelGrid::crPlus: {
        // Thick white plus with a black outline, hot spot in its centre.
        QPainterPath path;
        path.addRect(13, 6, 6, 20);
        path.addRect(6, 13, 20, 6);
        // The two bars overlap in the middle. The default odd-even rule would leave that square
        // unfilled.
        path.setFillRule(Qt::WindingFill);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        // simplified() merges the bars into one outline, so no black lines cross the centre of the
        // plus.
        p.drawPath(path.simplified());
        hot = { 16, 16 };
        break;
    }
    case TExcelGrid::crCross:
        // Thin black cross.
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(16, 8, 16, 24);
        p.drawLine(8, 16, 24, 16);
        // The second pair of lines lies one pixel up and left of the first, which makes each arm
        // two pixels thick.
        p.setPen(QPen(Qt::black, 1));
        p.drawLine(15, 8, 15, 24);
        p.drawLine(8, 15, 24, 15);
        hot = { 16, 16 };
        break;
    case TExcelGrid::crRight: {
        // Black arrow pointing right, hot spot at its tip.
        const QPolygon arrow({ { 4, 13 }, { 16, 13 }, { 16, 8 }, { 26, 16 }, { 16, 24 }, { 16, 19 }, { 4, 19 } });
        p.setPen(Qt::white);
        p.setBrush(Qt::black);
        p.drawPolygon(arrow);
        hot = { 26, 16 };
        break;
    }
    case TExcelGrid::crDown: {
        const QPolygon arrow({ { 13, 4 }, { 19, 4 }, { 19, 16 }, { 24, 16 }, { 16, 26 }, { 8, 16 }, { 13, 16 } });
        p.setPen(Qt::white);
        p.setBrush(Qt::black);
        p.drawPolygon(arrow);
        hot = { 16, 26 };
        break;
    }
    case TExcelGrid::crLeftTop: {
        const QPolygon arrow({ { 6, 10 }, { 10, 6 }, { 20, 16 }, { 23, 13 }, { 25, 25 }, { 13, 23 }, { 16, 20 } });
        p.setPen(Qt::white);
        p.setBrush(Qt::black);
        p.drawPolygon(arrow);
        hot = { 25, 25 };
        break;
    }
    default:
        break;
    }
    p.end();
    return QCursor(pm, hot.x(), hot.y());
}

} // namespace

QCursor TExcelGrid::cursorFor(int value)
{
    switch (value) {
    case crPlus:
    case crCross:
    case crRight:
    case crDown:
    case crLeftTop: {
        // Built once, on the first request for any of these shapes. The index below is the
        // distance from crPlus, so the five constants must stay consecutive and in the same order
        // as this list.
        static std::array<QCursor, 5> cache { makeCursor(crPlus), makeCursor(crCross), makeCursor(crRight),
            makeCursor(crDown), makeCursor(crLeftTop) };
        return cache[static_cast<size_t>(value - crPlus)];
    }
    case crHSplit:
        return QCursor(Qt::SplitHCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}

// Picks the background in layers, later ones winning: column colour, alternate row colour,
// selection colour. The current cell is left out of the selection colour, so it keeps its normal
// background inside a selected block.
QColor TExcelGrid::cellColor(int ACol, int ARow) const
{
    const TColumn* c = m_columns->Items(ACol);
    QColor color = c->m_color;
    // Odd zero-based rows get the alternate colour only while the column still has the grid's own
    // colour; a column with a colour of its own is not striped.
    if ((ARow % 2) == 1 && c->m_color == m_color)
        color = m_alternateColor;
    if (m_enabled && ARow >= FSelectArea.Top && ARow <= FSelectArea.Bottom && ACol >= FSelectArea.Left
        && ACol <= FSelectArea.Right && !(ACol == FCol && ARow == FRow))
        color = m_selectionColor;
    return color;
}

// FSelectArea holds cell indexes with Right and Bottom included, so the far corner comes from the
// rectangle of the last selected cell. The result isn't cut to the visible area; paintEvent's clip
// does that.
TGridRect TExcelGrid::selectionClientRect() const
{
    const TGridRect a = m_geo.cellClientRect(FSelectArea.Left, FSelectArea.Top);
    const TGridRect b = m_geo.cellClientRect(FSelectArea.Right, FSelectArea.Bottom);
    return { a.Left, a.Top, b.Right, b.Bottom };
}

// The typing flag matters only for left-aligned text that is wider than the cell. caretPoint makes
// the same switch to the right edge, so the two must change together.
void TExcelGrid::drawCellText(
    QPainter& p, const QString& text, const TGridRect& inner, THorzAlign ha, TVertAlign va, bool typing) const
{
    if (text.isEmpty() || inner.isEmpty())
        return;
    Qt::Alignment flags = Qt::AlignLeft;
    if (ha == haCenter)
        flags = Qt::AlignHCenter;
    else if (ha == haRight)
        flags = Qt::AlignRight;
    else if (typing && QFontMetrics(p.font()).horizontalAdvance(text) > inner.Right - inner.Left)
        flags = Qt::AlignRight; // keep the end of the text and the caret in view
    if (va == vaTop)
        flags |= Qt::AlignTop;
    else if (va == vaBottom)
        flags |= Qt::AlignBottom;
    else
        flags |= Qt::AlignVCenter;
    // Clipped to the rectangle (drawText clips only when the text overflows).
    p.drawText(toQRect(inner), static_cast<int>(flags) | Qt::TextSingleLine, text);
}

// Returns -1,-1 when the cell is out of view. The insets of 4 and 2 must match those drawCell
// passes to drawCellText, or the caret would drift from the text.
QPoint TExcelGrid::caretPoint(int ACol, int ARow) const
{
    const TGridRect rc = m_geo.cellClientRect(ACol, ARow);
    if (!rc.intersects(m_geo.cellBox))
        return { -1, -1 };
    const TColumn* c = m_columns->Items(ACol);
    const TGridRect inner { rc.Left + 4, rc.Top + 2, rc.Right - 4, rc.Bottom - 2 };
    const QFontMetrics fm(c->m_font);
    const QString& text = cellText(ACol, ARow);
    const int w = fm.horizontalAdvance(text);
    const int width = inner.Right - inner.Left;
    int x = inner.Left;
    if (c->m_horzAlign == haCenter)
        x = inner.Left + (width - w) / 2;
    else if (c->m_horzAlign == haRight || w > width)
        x = inner.Right - w;
    // One pixel after the text, but never beyond the inner edge. With a cell from 100 to 160 and
    // left-aligned text 20 wide, inner is 104 to 156 and the caret is at 125; with text 70 wide, x
    // is 86 and the caret stops at 156.
    return { std::min(x + w + 1, inner.Right), inner.Top - 1 };
}

void TExcelGrid::drawCell(QPainter& p, int c, int r, const TGridRect& rc, bool typing)
{
    const TColumn* col = m_columns->Items(c);
    p.setFont(col->m_font);
    p.setPen(m_gridColor);
    const QColor bg = cellColor(c, r);
    p.setBrush(bg);
    // The handler receives the painter with font, pen and brush already set, and save/restore
    // keeps its changes from leaking out. If it leaves handled false, the normal painting below
    // goes over whatever it drew.
    if (OnDrawCell) {
        bool handled = false;
        p.save();
        OnDrawCell(this, &p, c, r, toQRect(rc), handled);
        p.restore();
        if (handled)
            return;
    }
    if (m_showGrid)
        rectangle(p, rc);
    else
        p.fillRect(toQRect(rc), bg);
    p.setPen(m_enabled ? col->m_fontColor : m_gridColor);
    drawCellText(p, cellText(c, r), { rc.Left + 4, rc.Top + 2, rc.Right - 4, rc.Bottom - 2 }, col->m_horzAlign,
        col->m_vertAlign, typing);
}

// Fills what no column or row covers. With a footer, only the area right of the columns is filled
// here, and drawFooter paints from footerTop down.
void TExcelGrid::paintEmptyArea(QPainter& p)
{
    const int cw = viewport()->width();
    const int ch = viewport()->height();
    if (m_geo.allWidth < cw)
        p.fillRect(m_geo.allWidth, 0, cw - m_geo.allWidth, ch, m_color);
    if (m_geo.showFooter)
        return;
    if (m_geo.allHeight < ch)
        p.fillRect(0, m_geo.allHeight, cw, ch - m_geo.allHeight, m_color);
    // Whatever lies below the last row is empty, wherever the rows stand
    // after scrolling; the last row itself is always drawn whole.
    const int end = m_geo.fixedHeight + m_geo.bodyHeight - m_geo.vertOffset;
    if (end < ch)
        p.fillRect(0, std::max(end, m_geo.fixedHeight), cw, ch - std::max(end, m_geo.fixedHeight), m_color);
}

void TExcelGrid::paintEvent(QPaintEvent* e)
{
    if (m_updating)
        return;
    const QRect dirty = e->rect();
    // QRect's right() and bottom() are the last pixels inside, while TGridRect ends one past them.
    // Kept in a member because drawGutter and drawHeader test against it too.
    m_dirty = { dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1 };
    QPainter p(viewport());
    const int cw = viewport()->width();
    const int ch = viewport()->height();
    if (ColCount() == 0) {
        p.fillRect(0, 0, cw, ch, m_color);
        return;
    }
    if (RowCount() > 0) {
        QRegion ring;
        const bool haveSel = FCol >= 0 && FRow >= 0;
        if (m_enabled && haveSel) {
            const TGridRect s = selectionClientRect();
            // The ring is the three-pixel band that drawSelection's frame covers: Left-1 to Left+1
            // on one side, Right-2 to Right on the other. Cutting it out of the clip keeps cells
            // from painting over the frame, so its thickness must follow the pen width there.
            ring = QRegion(toQRect(s.inflated(1, 1))) - QRegion(toQRect(s.inflated(-2, -2)));
        }
        const TGridRect body { m_geo.fixedWidth, m_geo.fixedHeight, cw, m_geo.showFooter ? m_geo.footerTop : ch };
        p.setClipRegion(QRegion(toQRect(body)) - ring);
        const int first = m_geo.firstVisibleRow();
        const int last = m_geo.lastVisibleRow();
        const bool typingHere = m_caretShown;
        for (int c = 0; c < ColCount(); ++c) {
            const TColumn* col = m_columns->Items(c);
            if (!col->m_visible)
                continue;
            // Row 0 serves only for the horizontal extent, so a column outside the view or the
            // dirty area is skipped before its rows are visited.
            const TGridRect colRc = m_geo.cellClientRect(c, 0);
            if (colRc.Right <= std::max(m_geo.cellBox.Left, m_dirty.Left)
                || colRc.Left >= std::min(m_geo.cellBox.Right, m_dirty.Right))
                continue;
            const TColumnStrings& s = col->m_strings;
            for (int r = first; r <= last; ++r) {
                // Cells covered by a merged block are left to drawMerged, which paints the block
                // as a whole.
                if (s.Objects(r) == MergedCellMarker)
                    continue;
                const TGridRect rc = m_geo.cellClientRect(c, r);
                if (!rc.intersects(m_geo.cellBox) || !rc.intersects(m_dirty))
                    continue;
                drawCell(p, c, r, rc, typingHere && c == FCol && r == FRow);
            }
        }
        drawMerged(p);
        // The empty area can lie outside the body, so the clip widens to the viewport, still
        // sparing the ring.
        p.setClipRegion(QRegion(0, 0, cw, ch) - ring);
        paintEmptyArea(p);
        // The ring is allowed again here; otherwise the selection frame would be clipped away.
        p.setClipRect(toQRect(body));
        if (m_enabled)
            drawSelection(p);
        if (m_caretShown && hasFocus() && m_caretPos.x() >= 0)
            p.fillRect(m_caretPos.x(), m_caretPos.y() + 1, 1, m_geo.defRowHeight - 2, Qt::black);
        p.setClipping(false);
    } else {
        paintEmptyArea(p);
    }
    // The fixed parts come last and unclipped. Gutter cells of half-scrolled rows can reach into
    // the header or footer, which then paint over them, so the gutter must come before both.
    drawGutter(p);
    drawHeader(p);
    if (m_geo.showFooter)
        drawFooter(p);
}

void TExcelGrid::drawMerged(QPainter& p)
{
    const int rh = m_geo.defRowHeight;
    for (const auto& m : m_mergeds) {
        // Starting one pixel early makes neighbours share a ruling. With rows 20 high, a block
        // over rows 2 and 3 spans 39 to 80, so its last line is pixel 79, where row 4 begins.
        const TGridRect body { m_geo.colLeft(m->Rc.Left) - 1, m->Rc.Top * rh - 1, m_geo.colLeft(m->Rc.Right + 1),
            (m->Rc.Bottom + 1) * rh };
        const TGridRect rc = m_geo.toClient(body);
        if (!rc.intersects(m_geo.cellBox))
            continue;
        p.setFont(m->Font);
        p.setPen(m_gridColor);
        p.setBrush(m->Color);
        if (m_showGrid)
            rectangle(p, rc);
        else
            p.fillRect(toQRect(rc), m->Color);
        p.setPen(m_enabled ? m->FontColor : m_gridColor);
        drawCellText(
            p, m->Caption, { rc.Left + 4, rc.Top + 2, rc.Right - 4, rc.Bottom - 2 }, m->HorzAlign, m->VertAlign, false);
    }
}

// Shared by gutter, header and footer. The event is asked first and can take over the whole cell;
// otherwise outline, text and bevel are drawn in that order.
void TExcelGrid::drawFixedCell(
    QPainter& p, const TGridRect& rc, const QString& text, const TDrawFixedEvent& ev, const QFont& font)
{
    p.setPen(m_flat ? m_headerDarkColor : QColor(Qt::black));
    p.setBrush(m_headerColor);
    p.setFont(font);
    if (ev) {
        bool handled = false;
        p.save();
        ev(this, &p, toQRect(rc), text, handled);
        p.restore();
        if (handled)
            return;
    }
    rectangle(p, rc);
    if (!text.isEmpty()) {
        p.setPen(m_enabled ? QColor(Qt::black) : m_headerDarkColor);
        const QRect inner(rc.Left + 2, rc.Top + 2, rc.Right - 3 - (rc.Left + 2), rc.Bottom - 3 - (rc.Top + 2));
        QString lines = text;
        // A semicolon in the text marks a line break, so "Net;Total" appears on two lines.
        lines.replace(QLatin1Char(';'), QLatin1Char('\n'));
        p.drawText(inner, Qt::AlignCenter, lines);
    }
    p.setPen(m_headerLightColor);
    polyline(p, { { rc.Left + 1, rc.Bottom - 2 }, { rc.Left + 1, rc.Top + 1 }, { rc.Right - 1, rc.Top + 1 } });
    // The light edge above is drawn in both styles; the dark right and bottom edges that make the
    // cell look raised are left out when flat.
    if (!m_flat) {
        p.setPen(m_headerDarkColor);
        polyline(p, { { rc.Right - 2, rc.Top + 1 }, { rc.Right - 2, rc.Bottom - 2 }, { rc.Left, rc.Bottom - 2 } });
    }
}

void TExcelGrid::drawGutter(QPainter& p)
{
    if (m_geo.gutterKind == gkNone || RowCount() <= 0)
        return;
    const int rh = m_geo.defRowHeight;
    // Moves row positions to viewport positions. With fixedHeight 20, vertOffset 30 and rows 20
    // high, row 1 goes from 19..40 to 9..30.
    const int dy = m_geo.fixedHeight - m_geo.vertOffset;
    const TGridRect strip { 0, m_geo.fixedHeight, m_geo.fixedWidth, m_geo.cellBox.Bottom };
    const int first = m_geo.firstVisibleRow();
    const int last = m_geo.lastVisibleRow();
    for (int i = first; i <= last; ++i) {
        const TGridRect rc = TGridRect { -1, i * rh - 1, m_geo.gutterWidth, (i + 1) * rh }.translated(0, dy);
        if (!rc.intersects(strip) || !rc.intersects(m_dirty))
            continue;
        QString text;
        if (m_geo.gutterKind == gkNumber)
            text = QString::number(i + 1);
        else if (m_geo.gutterKind == gkString)
            text = m_gutterStrings.value(i);
        drawFixedCell(p, rc, text, OnDrawGutter, m_gutterFont);
        // The current row gets an eight-pixel triangle, centred in the cell. Its upright and upper
        // edges are dark, and the light stroke closes the lower one.
        if (m_geo.gutterKind == gkPointer && i == FRow) {
            const int x = (m_geo.gutterWidth - 8) / 2;
            const int b = (rh - 8) / 2;
            p.setPen(m_headerDarkColor);
            polyline(p, { { x, rc.Bottom - b }, { x, rc.Top + b }, { x + 8, rc.Top + rh / 2 } });
            p.setPen(m_headerLightColor);
            polyline(p, { { x + 8, rc.Top + rh / 2 }, { x, rc.Bottom - b } });
        }
    }
}

void TExcelGrid::drawHeader(QPainter& p)
{
    const int rh = m_geo.defRowHeight;
    // Only the horizontal offset is applied, so the header follows the columns sideways but stays
    // put when rows scroll.
    const int dx = m_geo.fixedWidth - m_geo.horzOffset;
    const TGridRect client { 0, 0, viewport()->width(), viewport()->height() };
    for (const THeaderInfo& h : m_headerInfos) {
        const TGridRect rc = TGridRect { m_geo.colLeft(h.Rc.Left) - 1, h.Rc.Top * rh - 1, m_geo.colLeft(h.Rc.Right + 1),
            (h.Rc.Bottom + 1) * rh }
                                 .translated(dx, 0);
        if (rc.intersects(client) && rc.intersects(m_dirty))
            drawFixedCell(p, rc, h.Str, OnDrawHeader, m_headerFont);
    }
    // The corner is drawn after the header cells because those scrolled to the left run underneath
    // it.
    drawFixedCell(p, { -1, -1, m_geo.fixedWidth, m_geo.fixedHeight }, QString(), OnDrawHeader, m_headerFont);
}

void TExcelGrid::drawFooter(QPainter& p)
{
    const int rh = m_geo.defRowHeight;
    const int dx = m_geo.fixedWidth - m_geo.horzOffset;
    const int top = m_geo.footerTop;
    const TGridRect client { 0, 0, viewport()->width(), viewport()->height() };
    for (int i = 0; i < ColCount(); ++i) {
        const TColumn* c = m_columns->Items(i);
        if (!c->m_visible)
            continue;
        const TGridRect rc
            = TGridRect { m_geo.colLeft(i) - 1, top, m_geo.colLeft(i + 1), top + rh + 1 }.translated(dx, 0);
        if (rc.intersects(client))
            drawFixedCell(p, rc, c->m_footer, OnDrawFooter, m_footerFont);
    }
    drawFixedCell(p, { -1, top, m_geo.fixedWidth, top + rh + 1 }, QString(), OnDrawFooter, m_footerFont);
    // Fills the rest below the footer row, no wider than the columns; paintEmptyArea has already
    // coloured the space to their right.
    drawFixedCell(p, { -1, top + rh, std::min(m_geo.allWidth, viewport()->width()), viewport()->height() }, QString(),
        OnDrawFooter, m_footerFont);
}

// Besides painting, this updates m_smallBox and resets m_smallBoxPos. Without a current cell it
// returns early and leaves both as they were.
void TExcelGrid::drawSelection(QPainter& p)
{
    if (FCol < 0 || FRow < 0)
        return;
    const TGridRect s = selectionClientRect();
    const QColor ink = hasFocus() ? QColor(Qt::black) : m_gridColor;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawRect(s.Left, s.Top, s.Right - s.Left - 1, s.Bottom - s.Top - 1);

    TGridRect box;
    // The small box sits at the top right for 1, at the bottom left for 2 and otherwise at the
    // bottom right.
    switch (m_smallBoxPos) {
    case 1:
        box = { s.Right - 3, s.Top + 2, s.Right + 3, s.Top + 8 };
        break;
    case 2:
        box = { s.Left + 2, s.Bottom - 3, s.Left + 8, s.Bottom + 3 };
        break;
    default:
        box = { s.Right - 3, s.Bottom - 3, s.Right + 3, s.Bottom + 3 };
        break;
    }
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(ink);
    rectangle(p, box);
    m_smallBox = box;
    // The position holds for one paint only; unless it is set again, the next paint puts the box
    // at the bottom right.
    m_smallBoxPos = 0;

    // A negative Left means there is no area to outline. Otherwise its cell indexes, with Right
    // and Bottom included, become one dotted frame.
    if (m_smallBoxArea.Left >= 0) {
        const TGridRect a = m_geo.cellClientRect(m_smallBoxArea.Left, m_smallBoxArea.Top);
        const TGridRect b = m_geo.cellClientRect(m_smallBoxArea.Right, m_smallBoxArea.Bottom);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        rectangle(p, { a.Left, a.Top, b.Right, b.Bottom });
    }
}
