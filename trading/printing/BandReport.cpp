/*
 * Lays out reports made of bands, paints them, and checks the result for clashes. `layout` first
 * lets `settle` wrap texts and push overlapping items apart inside each band, then `Placer` stacks
 * the bands down the pages, repeating the column header and cutting bands too tall for a page. The
 * resulting pages hold items in layout units measured from the margin corner; `paint` alone
 * converts these to the device's resolution, so PDF and preview share one layout. Measuring and
 * painting take their font from the same function, which keeps the computed widths true to what is
 * drawn.
 */
#include "trading/printing/BandReport.h"

#include "platform/MessageBox.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <optional>

namespace report
{
namespace
{

// Slack in layout units for comparing positions, so that edges that merely touch, or differ by
// floating-point rounding, do not count as overlapping or as not fitting.
constexpr double kEps = 0.01;

// Qt's PDF text layer maps each glyph back to the first character that
// uses it: in fonts that share glyphs between ideographs and radicals (the
// Noto CJK faces) a PDF of "金额" reads back as radicals, and searching or
// copying from it fails. This face keeps one glyph per character.
const QString kFamily = QStringLiteral("Droid Sans Fallback");

// Room kept between an item and the one it was moved under.
constexpr double kGap = 1;

/// The part of an item that prints: a text's widest line where its
/// alignment puts it, the whole place of anything else; none for a blank
/// text.
std::optional<QRectF> inkOf(const Item& item)
{
    // For text the result can be much narrower than its rectangle: a 30 wide text aligned right in
    // a place from 100 to 180 covers only 150 to 180, so another item may share the free part.
    if (item.kind != ItemKind::Text)
        return item.rect;
    if (item.text().trimmed().isEmpty())
        return std::nullopt;
    if (item.vertical)
        return item.rect;
    double widest = 0;
    for (const QString& line : item.lines)
        widest = std::max(widest, textWidth(line, item.pixelSize, item.bold));
    // A wider line is elided to its place when painted, so its ink ends there too.
    widest = std::min(widest, item.rect.width());
    double left = item.rect.left();
    if (item.align & Qt::AlignRight)
        left = item.rect.right() - widest;
    else if (item.align & Qt::AlignHCenter)
        left = item.rect.center().x() - widest / 2;
    return QRectF(left, item.rect.top(), widest, item.rect.height());
}

/// Whether two items print over each other: their printed parts share more
/// than an edge. Lines may cross lines (frames and rulings meet).
bool printOver(const Item& a, const Item& b)
{
    if (a.kind == ItemKind::Line && b.kind == ItemKind::Line)
        return false;
    const std::optional<QRectF> x = inkOf(a);
    const std::optional<QRectF> y = inkOf(b);
    if (!x || !y)
        return false;
    // Touching is allowed, crossing is not: a horizontal line at 20 on the lower edge of a box
    // from 0 to 20 passes, while one at 10 inside it counts as printing over it.
    return x->left() < y->right() - kEps && y->left() < x->right() - kEps && x->top() < y->bottom() - kEps
        && y->top() < x->bottom() - kEps;
}

double widestLine(const Item& item)
{
    double widest = 0;
    for (const QString& line : item.lines)
        widest = std::max(widest, textWidth(line, item.pixelSize, item.bold));
    return widest;
}

// Fills pages from top to bottom. `y` is the next free height on `current`; a page enters `pages`
// only when it is left, so the caller has to append the last one. The report is held by reference,
// with its bands already settled, and must outlive the placer.
struct Placer {
    const Report& report;
    double pageHeight = 0;
    double width = 0;
    QList<Page> pages;
    Page current;
    double y = 0;
    bool hasBody = false; // the page holds more than its column header

    // Puts a band at `top` without checking that it fits; `place` does that. Band items are
    // positioned relative to the band, so they are shifted as copies, which lets the same column
    // header be put on page after page.
    void put(const Band& band, double top)
    {
        for (Item item : band.items) {
            item.rect.translate(0, top);
            current.items << item;
        }
        // Frame sides are lines of zero width or height spanning the content width and the band's
        // height, regardless of where the items lie.
        const struct {
            int side;
            const char* suffix;
            QRectF rect;
        } sides[] = {
            { FrameLeft, ".frameLeft", QRectF(0, top, 0, band.height) },
            { FrameTop, ".frameTop", QRectF(0, top, width, 0) },
            { FrameRight, ".frameRight", QRectF(width, top, 0, band.height) },
            { FrameBottom, ".frameBottom", QRectF(0, top + band.height, width, 0) },
        };
        for (const auto& s : sides) {
            if (band.frame & s.side) {
                Item line;
                line.kind = ItemKind::Line;
                line.name = band.name + QLatin1String(s.suffix);
                line.rect = s.rect;
                current.items << line;
            }
        }
        current.bands << PlacedBand { band.name, top, band.height };
        y = top + band.height;
    }

    // Items placed directly on the page are not repeated here: a new page starts with the column
    // header alone, and `hasBody` stays false until a band follows.
    void newPage()
    {
        pages << current;
        current = {};
        y = 0;
        hasBody = false;
        if (report.columnHeader)
            put(*report.columnHeader, 0);
    }

    // What a fresh page loses to the repeated header; `place` uses it to judge whether a band fits
    // there whole.
    [[nodiscard]] double headerHeight() const { return report.columnHeader ? report.columnHeader->height : 0; }

    /// The lowest point at or above `limit` where the band can be cut: no
    /// box, picture or one-line text crosses it, and multi-line texts are
    /// cut between lines.
    static double cutPoint(const Band& band, double limit)
    {
        double cut = limit;
        // Raising the cut to spare one item can make it cross another that was clear before, so
        // the items are gone through again until nothing changes. Each change moves the cut up by
        // more than kEps, so the loop ends.
        for (bool changed = true; changed;) {
            changed = false;
            for (const Item& item : band.items) {
                const double top = item.rect.top();
                const double bottom = item.rect.bottom();
                // Lines never hold the cut back, because `split` divides them; items wholly above
                // or below it do not matter either.
                if (item.kind == ItemKind::Line || top >= cut - kEps || bottom <= cut + kEps)
                    continue;
                double at = top;
                if (item.kind == ItemKind::Text && item.lines.size() > 1) {
                    // Counts the whole text lines above the cut: with top 10, pitch 15 and cut 50,
                    // floor(40 / 15) = 2 lines stay and the cut rises to 40. The small addition
                    // keeps a line that ends exactly at the cut from being lost to rounding.
                    const double k = std::floor((cut - top) / item.pitch() + kEps);
                    at = top + std::min<double>(k, item.lines.size()) * item.pitch();
                }
                if (at < cut - kEps) {
                    cut = at;
                    changed = true;
                }
            }
        }
        return cut;
    }

    // Divides a band at a height that `cutPoint` returned. Both parts keep the name and the frame,
    // so a framed band is closed at the foot of one page and opened again on the next.
    static std::pair<Band, Band> split(const Band& band, double cut)
    {
        Band part { band.name, cut, {}, band.frame };
        Band rest { band.name, band.height - cut, {}, band.frame };
        for (const Item& item : band.items) {
            const double top = item.rect.top();
            const double bottom = item.rect.bottom();
            if (bottom <= cut + kEps) {
                part.items << item;
            } else if (top >= cut - kEps) {
                Item moved = item;
                // The remainder is a band of its own, so its items are measured from the cut.
                moved.rect.translate(0, -cut);
                rest.items << moved;
            } else if (item.kind == ItemKind::Line) {
                // A vertical line from 0 to 100 cut at 60 becomes one of 60 above and one of 40 at
                // the top of the remainder.
                Item upper = item;
                upper.rect.setBottom(cut);
                Item lower = item;
                lower.rect = QRectF(item.rect.left(), 0, item.rect.width(), bottom - cut);
                part.items << upper;
                rest.items << lower;
            } else {
                // The cut already lies between two text lines, so rounding only recovers their
                // whole number: top 10, pitch 15 and cut 40 give 2. The clamp keeps the count
                // within the list.
                const int k = std::clamp(int(std::lround((cut - top) / item.pitch())), 0, int(item.lines.size()));
                Item upper = item;
                upper.lines = item.lines.mid(0, k);
                upper.rect.setHeight(k * item.pitch());
                Item lower = item;
                lower.lines = item.lines.mid(k);
                lower.rect = QRectF(item.rect.left(), top + k * item.pitch() - cut, item.rect.width(),
                    std::max(0.0, item.rect.height() - k * item.pitch()));
                // A part left without text lines is dropped rather than kept as an empty item.
                if (!upper.lines.isEmpty())
                    part.items << upper;
                if (!lower.lines.isEmpty())
                    rest.items << lower;
            }
        }
        return { part, rest };
    }

    // Taken by value, because the loop replaces the band with its remainder after each cut. Each
    // turn puts the band, starts a page or cuts a piece off.
    void place(Band band)
    {
        for (;;) {
            const double left = pageHeight - y;
            if (band.height <= left + kEps) {
                put(band, y);
                hasBody = true;
                return;
            }
            // Cutting is kept for bands that no page can hold whole. Once this test passes, the
            // fit test above succeeds on the new page, so only one page is started for it.
            if (band.height <= pageHeight - headerHeight() + kEps) {
                newPage(); // fits a page of its own
                continue;
            }
            // The free height on the page is also the distance from the band's own top, which is
            // what `cutPoint` measures in.
            const double cut = cutPoint(band, left);
            if (cut <= kEps) {
                // Only a page that already holds a band is left behind; on one with just its
                // header, a new page would offer no more room and the loop would not end.
                if (hasBody) {
                    newPage();
                    continue;
                }
                put(band, y); // nothing to cut at: printed as far as the page goes
                return;
            }
            // With a page height of 1000, a header of 50 and y at 100, a band of 1200 is cut at
            // 900 if no item is in the way; the remaining 300 goes below the header of the next
            // page.
            auto [part, rest] = split(band, cut);
            put(part, y);
            hasBody = true;
            band = rest;
            newPage();
        }
    }
};

// Works in layout units throughout: the caller has already scaled the painter and moved its origin
// to the margin corner, so pen widths and font sizes scale as well.
void paintItem(QPainter& painter, const Item& item)
{
    switch (item.kind) {
    case ItemKind::Line:
        painter.setPen(QPen(item.color, 1.0));
        // With a zero width or height the two corners give a straight vertical or horizontal line.
        painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
        break;
    case ItemKind::Box:
        painter.setPen(QPen(item.color, 1.0));
        painter.setBrush(item.fill ? QBrush(item.color) : QBrush(Qt::NoBrush));
        painter.drawRect(item.rect);
        painter.setBrush(Qt::NoBrush);
        break;
    case ItemKind::Image:
        if (!item.image.isNull())
            painter.drawImage(item.rect, item.image);
        break;
    case ItemKind::Text: {
        const QFont f = font(item.pixelSize, item.bold);
        painter.setFont(f);
        painter.setPen(item.color);
        const QFontMetricsF metrics(f);
        if (item.vertical) {
            const QString text = item.text();
            // Vertical text is stacked one character to a row, each centred across the width; at
            // pixel size 20 the rows are 23 units apart. The item's height does not limit it.
            const double step = item.pixelSize * 1.15;
            for (int i = 0; i < text.size(); ++i)
                painter.drawText(QRectF(item.rect.left(), item.rect.top() + i * step, item.rect.width(), step),
                    Qt::AlignHCenter | Qt::AlignVCenter, text.mid(i, 1));
            break;
        }
        const double pitch = item.pitch();
        for (int i = 0; i < item.lines.size(); ++i) {
            const QRectF line(item.rect.left(), item.rect.top() + i * pitch, item.rect.width(), pitch);
            // The same half unit of slack is used by `settle` and `clashes`, so a text they accept
            // as fitting is not shortened here.
            const QString shown = metrics.horizontalAdvance(item.lines[i]) > line.width() + 0.5
                ? metrics.elidedText(item.lines[i], Qt::ElideRight, line.width())
                : item.lines[i];
            painter.drawText(line, int(item.align) | Qt::TextSingleLine, shown);
        }
        break;
    }
    }
}

} // namespace

// 25.4 mm, one inch, gives exactly kUnitsPerInch.
double mmToUnits(double mm)
{
    return mm / 25.4 * kUnitsPerInch;
}

// Sizes are pixels in layout units, not points, so that text measures the same whatever device it
// is later painted on.
QFont font(int pixelSize, bool bold)
{
    QFont f(kFamily);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

double textWidth(const QString& text, int pixelSize, bool bold)
{
    return QFontMetricsF(font(pixelSize, bold)).horizontalAdvance(text);
}

// Fills each line character by character, which also suits text without spaces. Each paragraph
// yields at least one line, so blank lines in the text survive.
QStringList wrapLines(const QString& text, double width, int pixelSize, bool bold)
{
    QString normal = text;
    // The pair has to be replaced first; otherwise its two characters would each become a line
    // break.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QFontMetricsF metrics(font(pixelSize, bold));
    QStringList out;
    for (const QString& paragraph : normal.split(QLatin1Char('\n'))) {
        QString line;
        for (const QChar c : paragraph) {
            // An empty line takes its character whatever the width, so a place narrower than one
            // character still gets one per line.
            if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
                // Break after the last space of the line when it is not far
                // back; else between the two characters.
                const qsizetype space = line.lastIndexOf(QLatin1Char(' '));
                // In a line of 10 characters, a space at index 7 is past the middle: the line ends
                // after it and the last 2 characters move down. With the space at 5, or none at
                // all, the line breaks right here.
                if (space > line.size() / 2) {
                    out << line.left(space + 1);
                    line = line.mid(space + 1);
                } else {
                    out << line;
                    line.clear();
                }
            }
            line += c;
        }
        out << line;
    }
    return out;
}

// An explicit line height wins; otherwise the lines share the height, so 3 lines in 60 units are
// 20 apart. Without lines the full height is returned, which avoids a division by zero.
double Item::pitch() const
{
    if (lineHeight > 0)
        return lineHeight;
    return lines.isEmpty() ? rect.height() : rect.height() / double(lines.size());
}

Item label(const QString& name, const QString& text, double left, double top, double width, double height,
    int pixelSize, bool bold, Qt::Alignment align)
{
    Item item;
    item.name = name;
    item.lines = QStringList { text };
    item.pixelSize = pixelSize;
    item.bold = bold;
    item.align = align;
    // A negative width asks for a place exactly as wide as the text.
    item.rect = QRectF(left, top, width < 0 ? textWidth(text, pixelSize, bold) : width, height);
    item.lineHeight = height;
    return item;
}

Item hline(const QString& name, double left, double top, double width)
{
    Item item;
    item.kind = ItemKind::Line;
    item.name = name;
    item.rect = QRectF(left, top, width, 0);
    return item;
}

Item vline(const QString& name, double left, double top, double height)
{
    Item item;
    item.kind = ItemKind::Line;
    item.name = name;
    item.rect = QRectF(left, top, 0, height);
    return item;
}

// Returns the first item of that name, or null. The pointer leads into the band's own list and
// must not be kept once items are added or removed.
Item* Band::find(const QString& itemName)
{
    for (Item& item : items) {
        if (item.name == itemName)
            return &item;
    }
    return nullptr;
}

// Declares no margins to the device; `paint` shifts the content by the report's margins itself,
// and setting them here too would apply them twice.
QPageLayout Report::pageLayout() const
{
    return QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// The paper size already follows the orientation. Paper 210 mm wide with margins of 10 mm on both
// sides leaves 190 mm, returned in layout units.
QSizeF Report::contentSize() const
{
    const QSizeF paper = pageLayout().fullRect(QPageLayout::Millimeter).size();
    return QSizeF(mmToUnits(paper.width() - marginsMm.left() - marginsMm.right()),
        mmToUnits(paper.height() - marginsMm.top() - marginsMm.bottom()));
}

// The pointers lead into this page's items and hold only while the page exists and its list is
// unchanged.
QList<const Item*> Page::named(const QString& name) const
{
    QList<const Item*> found;
    for (const Item& item : items) {
        if (item.name == name)
            found << &item;
    }
    return found;
}

const Item* Page::first(const QString& name) const
{
    for (const Item& item : items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

// Makes a band printable at the given width in three steps: texts are limited to the width and
// wrapped, overlapping items are pushed down, and the height and the rulings are fitted to the
// result. The order matters, since wrapping makes texts taller and so causes the overlaps the
// second step clears.
Band settle(Band band, double width)
{
    const double designHeight = band.height;
    const auto runsFullHeight = [designHeight](const Item& item) {
        return item.kind == ItemKind::Line && item.rect.width() <= kEps && item.rect.top() <= kEps
            && item.rect.bottom() >= designHeight - kEps;
    };
    // Noted before anything moves, by item index: once the band grows, a ruling that ran from top
    // to bottom could no longer be recognised.
    QList<bool> fullHeight;
    for (const Item& item : band.items)
        fullHeight << runsFullHeight(item);

    // Texts keep to the band's width and wrap where they are wider than
    // their place.
    for (Item& item : band.items) {
        if (item.kind != ItemKind::Text || item.vertical || item.text().trimmed().isEmpty())
            continue;
        // In a band 700 wide, a text of pixel size 20 starting at 670 has less than two
        // characters' room (700 − 40 = 660), so it goes to the left edge, where the next step
        // moves it below whatever it hits.
        if (item.rect.left() < 0 || item.rect.left() > width - 2 * item.pixelSize)
            item.rect.moveLeft(0); // before the band's edge, or no room left on its row: it goes on below
        if (item.rect.right() > width + kEps)
            item.rect.setRight(width);
        if (widestLine(item) <= item.rect.width() + 0.5)
            continue;
        // A label's line height is its whole place, too loose for wrapped lines. Pixel size 12 in
        // a place 30 high gives min(30, 16) = 16, so three lines need 48 and the place grows to
        // that.
        const double pitch = std::min(item.pitch(), std::ceil(item.pixelSize * 1.3));
        item.lines = wrapLines(item.text(), item.rect.width(), item.pixelSize, item.bold);
        item.lineHeight = pitch;
        item.rect.setHeight(std::max(item.rect.height(), double(item.lines.size()) * pitch));
    }

    // Items printed over one above them move down, with all below them.
    const auto n = band.items.size();
    // Each round resolves one overlap and then looks afresh, because the move may cause or clear
    // others. The bound on rounds makes the loop end in any case.
    for (qsizetype round = 0; round < n * n; ++round) {
        // Full-height rulings are left out: they are stretched at the end and would otherwise be
        // pushed down by the items beside them.
        QList<qsizetype> order;
        for (qsizetype i = 0; i < n; ++i)
            if (!fullHeight[i])
                order << i;
        // Stable, so of two items at the same height the one listed first stays and the other
        // moves.
        std::stable_sort(order.begin(), order.end(),
            [&band](qsizetype a, qsizetype b) { return band.items[a].rect.top() < band.items[b].rect.top(); });
        qsizetype upper = -1;
        qsizetype lower = -1;
        for (qsizetype a = 0; a < order.size() && upper < 0; ++a)
            for (qsizetype b = a + 1; b < order.size(); ++b)
                if (printOver(band.items[order[a]], band.items[order[b]])) {
                    upper = order[a];
                    lower = order[b];
                    break;
                }
        if (upper < 0)
            break;
        const double from = band.items[lower].rect.top();
        // If both items share a row, only the second leaves it and its neighbours stay. If the
        // second is on a lower row, that whole row moves with it and stays aligned.
        const bool sameRow = std::abs(band.items[upper].rect.top() - from) <= kEps;
        // An upper item ending at 48 and a lower one starting at 30 give 48 + 1 − 30 = 19: the
        // lower one, whatever starts further down and the band's height all shift by 19.
        const double dy = band.items[upper].rect.bottom() + kGap - from;
        for (qsizetype k = 0; k < n; ++k) {
            const double top = band.items[k].rect.top();
            const bool moves = k == lower
                || (!fullHeight[k] && k != upper && (top > from + kEps || (!sameRow && std::abs(top - from) <= kEps)));
            if (moves)
                band.items[k].rect.translate(0, dy);
        }
        band.height += dy;
    }

    // The height only grows here, down to the lowest item that prints; blank texts do not stretch
    // the band.
    double bottom = band.height;
    for (qsizetype i = 0; i < n; ++i)
        if (!fullHeight[i] && inkOf(band.items[i]))
            bottom = std::max(bottom, band.items[i].rect.bottom());
    band.height = bottom;
    for (qsizetype i = 0; i < n; ++i)
        if (fullHeight[i])
            band.items[i].rect.setBottom(band.height);
    return band;
}

// Reports in words what would print badly, with pages counted from 1, and changes nothing. An
// empty list means none of these checks found anything.
QStringList clashes(const Report& report, const QList<Page>& pages)
{
    const QSizeF content = report.contentSize();
    const QMarginsF m(mmToUnits(report.marginsMm.left()), mmToUnits(report.marginsMm.top()),
        mmToUnits(report.marginsMm.right()), mmToUnits(report.marginsMm.bottom()));
    // Page coordinates start at the margin corner, so the paper begins at negative values. Items
    // may therefore reach into the margins, but not past the sheet.
    const QRectF paper(
        -m.left(), -m.top(), content.width() + m.left() + m.right(), content.height() + m.top() + m.bottom());
    QStringList found;
    for (int p = 0; p < pages.size(); ++p) {
        const QList<Item>& items = pages[p].items;
        const QString page = QStringLiteral("page %1: ").arg(p + 1);
        for (const Item& item : items) {
            const std::optional<QRectF> ink = inkOf(item);
            if (!ink)
                continue;
            if (item.kind == ItemKind::Text && !item.vertical) {
                if (widestLine(item) > item.rect.width() + 0.5)
                    found << page + QStringLiteral("%1 \"%2\" is wider than its place").arg(item.name, item.text());
                if (double(item.lines.size()) * item.pitch() > item.rect.height() + 0.5)
                    found << page + QStringLiteral("%1 \"%2\" is taller than its place").arg(item.name, item.text());
            }
            if (ink->left() < paper.left() - kEps || ink->right() > paper.right() + kEps
                || ink->top() < paper.top() - kEps || ink->bottom() > paper.bottom() + kEps)
                found << page + QStringLiteral("%1 lies beyond the paper").arg(item.name);
        }
        for (qsizetype i = 0; i < items.size(); ++i)
            for (qsizetype j = i + 1; j < items.size(); ++j)
                if (printOver(items[i], items[j]))
                    found << page + QStringLiteral("%1 and %2 print over each other").arg(items[i].name, items[j].name);
    }
    return found;
}

// Works on a settled copy, so the caller's report keeps its design positions. The bands have to be
// settled before placing, because the placer relies on their final heights, the column header's
// above all.
QList<Page> layout(const Report& report)
{
    const QSizeF content = report.contentSize();
    Report settled = report;
    for (std::optional<Band>* band : { &settled.title, &settled.columnHeader, &settled.summary })
        if (*band)
            **band = settle(**band, content.width());
    for (Band& band : settled.details)
        band = settle(band, content.width());
    // The values follow the order of Placer's fields, so a field added or moved there has to be
    // matched here.
    Placer placer { settled, content.height(), content.width(), {}, {}, 0, false };
    // These items are already in page coordinates and go on the first page only.
    placer.current.items = settled.pageItems;
    if (settled.title)
        placer.place(*settled.title);
    // On the first page the header follows the title, wherever that ended; on later pages newPage
    // puts it at the top.
    if (settled.columnHeader)
        placer.put(*settled.columnHeader, placer.y);
    for (const Band& band : std::as_const(settled.details))
        placer.place(band);
    if (settled.summary)
        placer.place(*settled.summary);
    // Adds the page still being filled, so even a report without bands yields one page.
    placer.pages << placer.current;
    return placer.pages;
}

// The painter must already be active on the device, and the pages must come from the same report,
// whose margins are applied here.
void paint(const Report& report, const QList<Page>& pages, QPagedPaintDevice& device, QPainter& painter)
{
    const double sx = device.logicalDpiX() / kUnitsPerInch;
    const double sy = device.logicalDpiY() / kUnitsPerInch;
    for (int i = 0; i < pages.size(); ++i) {
        // The device opens with its first page ready, so a page is started only between two pages.
        if (i > 0)
            device.newPage();
        // Without saving and restoring, the scale and shift would add up from page to page.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // Scaling comes first so that the margin shift after it is given in layout units like the
        // items.
        painter.scale(sx, sy);
        painter.translate(mmToUnits(report.marginsMm.left()), mmToUnits(report.marginsMm.top()));
        for (const Item& item : pages[i].items)
            paintItem(painter, item);
        painter.restore();
    }
}

// False when the page layout is refused, the file cannot be opened for painting, or painting
// cannot be finished.
bool writePdf(const Report& report, const QString& fileName)
{
    const QList<Page> pages = layout(report);
    QPdfWriter writer(fileName);
    // Affects only the fineness of the output: `paint` derives its scale from this resolution, and
    // the layout does not depend on it.
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("stockdesk"));
    if (!writer.setPageLayout(report.pageLayout()))
        return false;
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    paint(report, pages, writer, painter);
    return painter.end();
}

// The dialog keeps a pointer to `printer`, so the caller must keep the printer alive for as long
// as the dialog.
std::unique_ptr<QPrintPreviewDialog> previewDialog(
    const Report& report, QPrinter& printer, const QString& title, QWidget* parent)
{
    // Puts the painter's origin at the corner of the paper instead of the printable area, which
    // `paint` needs to place the margins correctly.
    printer.setFullPage(true);
    printer.setPageLayout(report.pageLayout());
    printer.setDocName(title);
    auto dialog = std::make_unique<QPrintPreviewDialog>(&printer, parent);
    dialog->setObjectName(QStringLiteral("ReportPreview"));
    dialog->setWindowTitle(title);
    // The handler owns copies of the report and its pages, so the caller's report may go away; the
    // pages are laid out once and reused for each repaint and for printing.
    QObject::connect(dialog.get(), &QPrintPreviewDialog::paintRequested, dialog.get(),
        [report, pages = layout(report)](QPrinter* target) {
            QPainter painter(target);
            paint(report, pages, *target, painter);
        });
    // Most of the screen it opens on, so that a whole page reads; the page
    // is fitted into it (and again when the user resizes the window).
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Nine tenths of the usable area, centred: 1920 by 1040 gives a window of 1728 by 936.
        const QSize size(area.width() * 9 / 10, area.height() * 9 / 10);
        dialog->resize(size);
        dialog->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
    }
    if (auto* view = dialog->findChild<QPrintPreviewWidget*>())
        view->setZoomMode(QPrintPreviewWidget::FitInView);
    return dialog;
}

void preview(const Report& report, const QString& title, QWidget* parent)
{
    // Declared before the dialog, so that it is destroyed after it.
    QPrinter printer(QPrinter::HighResolution);
    const std::unique_ptr<QPrintPreviewDialog> dialog = previewDialog(report, printer, title, parent);
    platform::showModal(dialog.get());
}

} // namespace report
