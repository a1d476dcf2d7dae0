#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QPagedPaintDevice;
class QPainter;
class QPrintPreviewDialog;
class QPrinter;
class QWidget;

/// A small band report: a title band on the first page, a column header
/// band at the top of every page, one detail band per record and a summary
/// band after the last record. Laying out (report → pages of positioned
/// items) is a pure function kept apart from painting, so the geometry of a
/// printed sheet can be checked as data.
///
/// Positions and sizes are design units: screen pixels at 96 dots per inch
/// (1 unit = 25.4 / 96 mm), the unit the layouts are designed in.
namespace report
{

constexpr double kUnitsPerInch = 96.0;
[[nodiscard]] double mmToUnits(double mm);

/// The font every printed text uses, by pixel size (a design unit each).
[[nodiscard]] QFont font(int pixelSize, bool bold = false);
/// The width `text` takes in that font.
[[nodiscard]] double textWidth(const QString& text, int pixelSize, bool bold = false);
/// Breaks `text` (lines separated by LF or CR LF) into printed lines no
/// wider than `width`: at a space where one is near, else between any two
/// characters. Empty lines are kept.
[[nodiscard]] QStringList wrapLines(const QString& text, double width, int pixelSize, bool bold = false);

enum class ItemKind { Text, Line, Box, Image };

/// One thing printed: a text (one or more lines), a line (a rectangle of
/// no width or no height), a box or a picture. `name` is the control's name
/// on the layout ("lblCompanyname", "QRShape8"), so tests and fills find it.
struct Item {
    ItemKind kind = ItemKind::Text;
    QString name;
    QRectF rect;
    QStringList lines;
    double lineHeight = 0; // the pitch of a text's lines; 0: rect height
    int pixelSize = 12;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool vertical = false; // characters stacked top to bottom
    bool fill = false; // a box painted in `color`
    QColor color = Qt::black;
    QImage image;

    [[nodiscard]] QString text() const { return lines.join(QLatin1Char('\n')); }
    [[nodiscard]] double pitch() const;
};

/// Makes a text item; `width` < 0 sizes it to the text.
Item label(const QString& name, const QString& text, double left, double top, double width, double height,
    int pixelSize = 12, bool bold = false, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
Item hline(const QString& name, double left, double top, double width);
Item vline(const QString& name, double left, double top, double height);

enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct Band {
    QString name;
    double height = 0;
    QList<Item> items; // positions relative to the band's top left
    int frame = 0; // FrameSide flags, drawn around the band's full width

    /// The first item of that name, null when there is none.
    [[nodiscard]] Item* find(const QString& itemName);
};

struct Report {
    QPageSize pageSize { QPageSize::A4 };
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm;
    std::optional<Band> title;
    std::optional<Band> columnHeader;
    QList<Band> details;
    std::optional<Band> summary;
    /// Items placed on the first page outside every band, relative to the
    /// printable area's top left.
    QList<Item> pageItems;

    [[nodiscard]] QPageLayout pageLayout() const;
    /// The printable area (inside the margins) in design units.
    [[nodiscard]] QSizeF contentSize() const;
};

/// Where a band (or a part of a band that went on over a page) landed.
struct PlacedBand {
    QString name;
    double top = 0;
    double height = 0;
};

struct Page {
    QList<Item> items; // relative to the printable area's top left
    QList<PlacedBand> bands;

    [[nodiscard]] QList<const Item*> named(const QString& name) const;
    [[nodiscard]] const Item* first(const QString& name) const;
};

/// A band made fit to print `width` units wide: a text starting before the
/// band's left edge starts at it; a text wider than its place (or than the
/// band) is wrapped there and grows downwards; an item that
/// would print over one above it moves down below it, together with
/// everything lower in the band (items on its own row keep their row), and
/// the band grows by as much. Lines that run the band's full height follow
/// its new height. A band without such clashes comes back as it was.
[[nodiscard]] Band settle(Band band, double width);

/// What prints where it should not on laid-out pages: texts that do not fit
/// their place (they would be cut), two items printed over each other, and
/// items beyond the paper's edge. One line of text per fault, naming the
/// page and the items; empty when the pages print clean.
[[nodiscard]] QStringList clashes(const Report& report, const QList<Page>& pages);

/// Lays the bands out on pages, each band settled first (settle). A band
/// that does not fit in what is left of a page starts a new one, behind the
/// column header repeated; a band
/// taller than a whole page goes on over as many pages as it needs, cut
/// between the lines of its texts. Frames become line items named after
/// the band ("SummaryBand1.frameTop").
[[nodiscard]] QList<Page> layout(const Report& report);

/// Paints laid-out pages on a printer or PDF writer set up for the report
/// (full page: the painter's origin is the paper's corner).
void paint(const Report& report, const QList<Page>& pages, QPagedPaintDevice& device, QPainter& painter);

/// Writes the report as a PDF file; false when the file cannot be written.
bool writePdf(const Report& report, const QString& fileName);

/// The print preview window of the report, not yet shown: most of the
/// screen it opens on, the page fitted into it (objectName "ReportPreview").
/// `printer` must outlive the window.
[[nodiscard]] std::unique_ptr<QPrintPreviewDialog> previewDialog(
    const Report& report, QPrinter& printer, const QString& title, QWidget* parent);

/// Shows the print preview window (previewDialog) modally, from which the
/// user prints through the system's print dialog. `title` is the window's
/// caption.
void preview(const Report& report, const QString& title, QWidget* parent);

} // namespace report
