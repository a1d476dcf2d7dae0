/*
 * Turns a report made of bands into pages and paints them, either to a PDF file or into a preview
 * window. layout() does the arithmetic: it runs the title, column header, details and summary
 * through a Placer, which stacks bands down the page, opens new pages and cuts bands too tall for
 * one. The finished pages hold items at their page positions, and paint() draws them without
 * breaking pages again, so both outputs break in the same places. Positions are in report units
 * counted from inside the margins; paint() adds the margins and scales to the device.
 */
#include "trading/report/BandReport.h"

#include "platform/MessageBox.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>

#include <cmath>

namespace report
{
namespace
{

// Slack, in report units, for comparing sums of doubles: a band that exceeds the space left by
// 0.005 through rounding still counts as fitting.
constexpr double kEps = 0.01;

// Qt's PDF text layer maps each glyph back to the first character that
// uses it: in fonts that share glyphs between ideographs and radicals (the
// Noto CJK faces) a PDF of "金额" reads back as radicals, and searching or
// copying from it fails. This face keeps one glyph per character.
const QString kFamily = QStringLiteral("Droid Sans Fallback");

// The state of one layout run: `current` is the page being filled and `y` its first free height. A
// page reaches `pages` only when the next one starts, so the caller has to append the last one
// itself.
struct Placer {
    const Report& report;
    double pageHeight = 0;
    double width = 0;
    QList<Page> pages;
    Page current;
    double y = 0;
    bool hasBody = false; // the page holds more than its column header

    // Copies the band onto the current page without checking that it fits, and moves `y` to its
    // lower edge. It leaves `hasBody` alone, which lets newPage() put the column header and still
    // have the page count as empty.
    void put(const Band& band, double top)
    {
        for (Item item : band.items) {
            item.rect.translate(0, top);
            current.items << item;
        }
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

    void newPage()
    {
        // `current` must be stored before it is reset. The reset page starts without the report's
        // page items, which layout() gives to the first page only.
        pages << current;
        current = {};
        y = 0;
        hasBody = false;
        if (report.columnHeader)
            put(*report.columnHeader, 0);
    }

    [[nodiscard]] double headerHeight() const { return report.columnHeader ? report.columnHeader->height : 0; }

    /// The lowest point at or above `limit` where the band can be cut: no
    /// box, picture or one-line text crosses it, and multi-line texts are
    /// cut between lines.
    static double cutPoint(const Band& band, double limit)
    {
        double cut = limit;
        // Moving the cut up past one item can make it cross another that was clear before, so the
        // items are scanned until a pass changes nothing. The cut only moves up, and never above
        // the top of an item it crosses, so the loop ends.
        for (bool changed = true; changed;) {
            changed = false;
            for (const Item& item : band.items) {
                const double top = item.rect.top();
                const double bottom = item.rect.bottom();
                if (item.kind == ItemKind::Line || top >= cut - kEps || bottom <= cut + kEps)
                    continue;
                double at = top;
                if (item.kind == ItemKind::Text && item.lines.size() > 1) {
                    // Whole lines above the cut. A text at 10 with five lines of pitch 20 and a
                    // cut at 75 gives floor(65 / 20) = 3 lines, so the cut moves up to 70. The
                    // slack keeps a quotient of 2.999 from losing a full line.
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

    // Cuts a band in two at a height found by cutPoint(); the second part's items are measured
    // from its own top. Both parts keep the name and the frame, so each piece is framed as a band
    // of its own.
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
                moved.rect.translate(0, -cut);
                rest.items << moved;
            } else if (item.kind == ItemKind::Line) {
                // A rule crossing the cut continues on the next page: one from 20 to 100 cut at 70
                // becomes 20 to 70 above and 0 to 30 below.
                Item upper = item;
                upper.rect.setBottom(cut);
                Item lower = item;
                lower.rect = QRectF(item.rect.left(), 0, item.rect.width(), bottom - cut);
                part.items << upper;
                rest.items << lower;
            } else {
                // After cutPoint() only a multi-line text can still cross, and the cut lies at a
                // line boundary give or take rounding, hence the nearest whole number instead of
                // the floor.
                const int k = std::clamp(int(std::lround((cut - top) / item.pitch())), 0, int(item.lines.size()));
                Item upper = item;
                upper.lines = item.lines.mid(0, k);
                upper.rect.setHeight(k * item.pitch());
                Item lower = item;
                lower.lines = item.lines.mid(k);
                // The heights are shared out by lines so that pitch() stays the same where it is
                // derived from the rectangle: five lines in 100 cut after three give 60 for three
                // and 40 for two, 20 a line in both.
                lower.rect = QRectF(item.rect.left(), top + k * item.pitch() - cut, item.rect.width(),
                    std::max(0.0, item.rect.height() - k * item.pitch()));
                if (!upper.lines.isEmpty())
                    part.items << upper;
                if (!lower.lines.isEmpty())
                    rest.items << lower;
            }
        }
        return { part, rest };
    }

    // Puts a band on the page, on a fresh page, or in pieces over several. With a page of 1000, a
    // header of 30 and `y` at 900, a band of 80 stays, one of 150 moves to the next page, and one
    // of 1500 is cut, its first piece taking at most the 100 left.
    void place(Band band)
    {
        for (;;) {
            const double left = pageHeight - y;
            if (band.height <= left + kEps) {
                put(band, y);
                hasBody = true;
                return;
            }
            if (band.height <= pageHeight - headerHeight() + kEps) {
                newPage(); // fits a page of its own
                continue;
            }
            const double cut = cutPoint(band, left);
            if (cut <= kEps) {
                // A fresh page offers more room, so the band is tried there once before giving up.
                // Without the `hasBody` test a band that cannot be cut would open new pages for
                // ever.
                if (hasBody) {
                    newPage();
                    continue;
                }
                put(band, y); // nothing to cut at: printed as far as the page goes
                return;
            }
            auto [part, rest] = split(band, cut);
            put(part, y);
            hasBody = true;
            // The remainder goes through the same choices again, so it may be cut several times
            // before its last piece fits.
            band = rest;
            newPage();
        }
    }
};

void paintItem(QPainter& painter, const Item& item)
{
    switch (item.kind) {
    case ItemKind::Line:
        painter.setPen(QPen(item.color, 1.0));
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
            // Characters of a vertical text are stacked in cells 1.15 times the font size: at 20
            // pixels each starts 23 units below the one before.
            const double step = item.pixelSize * 1.15;
            for (int i = 0; i < text.size(); ++i)
                painter.drawText(QRectF(item.rect.left(), item.rect.top() + i * step, item.rect.width(), step),
                    Qt::AlignHCenter | Qt::AlignVCenter, text.mid(i, 1));
            break;
        }
        const double pitch = item.pitch();
        for (int i = 0; i < item.lines.size(); ++i) {
            const QRectF line(item.rect.left(), item.rect.top() + i * pitch, item.rect.width(), pitch);
            // The half unit of slack keeps a label whose width was measured from its own text from
            // being shortened by rounding.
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

double mmToUnits(double mm)
{
    return mm / 25.4 * kUnitsPerInch;
}

// The one source of fonts for measuring and painting; a different font in either place would make
// wrapped lines too wide or too narrow. The size is in pixels, so it follows the painter's scale
// like the other lengths.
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

// Fills each line with as many characters as fit `width`. An empty paragraph yields an empty line,
// so blank lines survive and an empty text gives one line.
QStringList wrapLines(const QString& text, double width, int pixelSize, bool bold)
{
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QFontMetricsF metrics(font(pixelSize, bold));
    QStringList out;
    for (const QString& paragraph : normal.split(QLatin1Char('\n'))) {
        QString line;
        for (const QChar c : paragraph) {
            // A line takes its first character even when that alone is wider than `width`;
            // otherwise empty lines would be added.
            if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
                // Break after the last space of the line when it is not far
                // back; else between the two characters.
                const qsizetype space = line.lastIndexOf(QLatin1Char(' '));
                // When "abcdef gh" is full, the space at index 6 lies beyond 9 / 2 = 4, so "gh"
                // moves down. In "ab cdefgh" the space at 2 is too far back and the line is broken
                // where it is full.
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

// The height of one line: the fixed one when set, else an even share of the rectangle. The test
// for no lines avoids a division by zero.
double Item::pitch() const
{
    if (lineHeight > 0)
        return lineHeight;
    return lines.isEmpty() ? rect.height() : rect.height() / double(lines.size());
}

// A negative `width` makes the label as wide as its text.
Item label(const QString& name, const QString& text, double left, double top, double width, double height,
    int pixelSize, bool bold, Qt::Alignment align)
{
    Item item;
    item.name = name;
    item.lines = QStringList { text };
    item.pixelSize = pixelSize;
    item.bold = bold;
    item.align = align;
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

// The pointer leads into the band's own list, so it must not be kept across adding or removing
// items. Among equal names the first wins.
Item* Band::find(const QString& itemName)
{
    for (Item& item : items) {
        if (item.name == itemName)
            return &item;
    }
    return nullptr;
}

// The margins are zero here because paint() shifts the drawing by them itself; setting them in
// both places would apply them twice.
QPageLayout Report::pageLayout() const
{
    return QPageLayout(pageSize, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QSizeF Report::contentSize() const
{
    const QSizeF paper = pageLayout().fullRect(QPageLayout::Millimeter).size();
    return QSizeF(mmToUnits(paper.width() - marginsMm.left() - marginsMm.right()),
        mmToUnits(paper.height() - marginsMm.top() - marginsMm.bottom()));
}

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

QList<Page> layout(const Report& report)
{
    const QSizeF content = report.contentSize();
    // Filled by position, so the order of Placer's fields matters here.
    Placer placer { report, content.height(), content.width(), {}, {}, 0, false };
    placer.current.items = report.pageItems;
    if (report.title)
        placer.place(*report.title);
    // On the first page the column header follows the title; newPage() puts it at the top of the
    // later ones.
    if (report.columnHeader)
        placer.put(*report.columnHeader, placer.y);
    for (const Band& band : report.details)
        placer.place(band);
    if (report.summary)
        placer.place(*report.summary);
    placer.pages << placer.current;
    return placer.pages;
}

void paint(const Report& report, const QList<Page>& pages, QPagedPaintDevice& device, QPainter& painter)
{
    const double sx = device.logicalDpiX() / kUnitsPerInch;
    const double sy = device.logicalDpiY() / kUnitsPerInch;
    for (int i = 0; i < pages.size(); ++i) {
        // Beginning the painter has already opened the first page, so one is asked for only
        // between pages.
        if (i > 0)
            device.newPage();
        // Saved and restored around each page, or the scale and the margin shift would add up from
        // page to page.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(sx, sy);
        painter.translate(mmToUnits(report.marginsMm.left()), mmToUnits(report.marginsMm.top()));
        for (const Item& item : pages[i].items)
            paintItem(painter, item);
        painter.restore();
    }
}

// False when the page layout is refused, the file cannot be opened or the painter cannot finish.
// The layout is set before the painter begins, so that the first page has it too.
bool writePdf(const Report& report, const QString& fileName)
{
    const QList<Page> pages = layout(report);
    QPdfWriter writer(fileName);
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

void preview(const Report& report, const QString& title, QWidget* parent)
{
    const QList<Page> pages = layout(report);
    QPrinter printer(QPrinter::HighResolution);
    // Puts the origin at the paper's corner instead of inside the printer's own margins, which
    // paint() counts on.
    printer.setFullPage(true);
    printer.setPageLayout(report.pageLayout());
    printer.setDocName(title);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("ReportPreview"));
    dialog.setWindowTitle(title);
    // The dialog can ask for painting more than once; each time the same finished pages are drawn.
    // The lambda refers to local variables, so the dialog must not outlive this function.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        QPainter painter(target);
        paint(report, pages, *target, painter);
    });
    // The window takes the size of the one it opens over, the page fitted
    // into it.
    if (parent)
        dialog.resize(parent->window()->size());
    if (auto* view = dialog.findChild<QPrintPreviewWidget*>())
        view->setZoomMode(QPrintPreviewWidget::FitInView);
    platform::showModal(&dialog);
}

} // namespace report
