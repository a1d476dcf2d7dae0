#pragma once
// Model and geometry of the spreadsheet grid, free of painting and widgets, so
// that the rules can be checked as plain tables: the per-column cell store, the
// merged header cells, the layout of header, gutter, body and footer, hit
// tests, scrolling limits, and the index arithmetic of fills and pastes.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

enum TGutterKind { gkNone, gkBlank, gkPointer, gkNumber, gkString };
enum THorzAlign { haLeft, haCenter, haRight };
enum TVertAlign { vaTop, vaCenter, vaBottom };
enum TGridHittest { gtNone, gtLeftTop, gtLeft, gtTop, gtCell, gtColSizing, gtSmallBox };

// Rectangle with Left, Top, Right, Bottom. As a pixel rectangle it covers
// Left..Right-1 and Top..Bottom-1; as a cell range both ends are included.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool operator==(const TGridRect&) const = default;
    [[nodiscard]] bool isEmpty() const { return Right <= Left || Bottom <= Top; }
    [[nodiscard]] bool intersects(const TGridRect& o) const
    {
        return !isEmpty() && !o.isEmpty() && Left < o.Right && o.Left < Right && Top < o.Bottom && o.Top < Bottom;
    }
    [[nodiscard]] bool contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    [[nodiscard]] TGridRect inflated(int dx, int dy) const { return { Left - dx, Top - dy, Right + dx, Bottom + dy }; }
    [[nodiscard]] TGridRect translated(int dx, int dy) const
    {
        return { Left + dx, Top + dy, Right + dx, Bottom + dy };
    }
};

// Object slot of a cell: an untyped reference the grid never frees. The value
// −2 marks a cell covered by a merged body area.
using CellObject = void*;
inline CellObject const MergedCellMarker = reinterpret_cast<CellObject>(static_cast<std::intptr_t>(-2));

// The lines of one column: the text of row r and its object. Objects are kept
// in a second vector that only grows when an object is stored, so a column of
// plain texts costs one string per line.
class TColumnStrings
{
public:
    [[nodiscard]] int Count() const { return static_cast<int>(m_texts.size()); }
    [[nodiscard]] QString Strings(int i) const { return i >= 0 && i < Count() ? m_texts[i] : QString(); }
    [[nodiscard]] const QString& text(int i) const { return m_texts[static_cast<size_t>(i)]; }
    [[nodiscard]] CellObject Objects(int i) const
    {
        return i >= 0 && i < static_cast<int>(m_objects.size()) ? m_objects[static_cast<size_t>(i)] : nullptr;
    }
    void setStrings(int i, const QString& s) { m_texts[static_cast<size_t>(i)] = s; }
    void setObjects(int i, CellObject o);
    // Appends empty lines until the column has at least n lines.
    void growTo(int n);
    void reserve(int n) { m_texts.reserve(static_cast<size_t>(n)); }
    // Inserts an empty line with no object at i (i <= Count()).
    void insertEmpty(int i);
    // Moves the lines below i up by one; the last line becomes empty.
    void shiftUp(int i);
    void Clear();
    void clearObjects() { m_objects.clear(); }
    bool operator==(const TColumnStrings&) const = default;

private:
    std::vector<QString> m_texts;
    std::vector<CellObject> m_objects;
};

// One cell of the merged header band: Rc holds first and last column (Left,
// Right) and first and last header line (Top, Bottom).
struct THeaderInfo {
    QString Str;
    TGridRect Rc;
    bool operator==(const THeaderInfo&) const = default;
};

struct HeaderColumn {
    QString title;
    bool visible = true;
};

// Builds the header cells from the column titles: "|" separates the lines of
// a title; equal texts merge downwards first, then with the left neighbour.
std::vector<THeaderInfo> buildHeaderInfos(const std::vector<HeaderColumn>& columns, int headerLine);

// A block of cells as spreadsheet programs put it on the clipboard: fields
// separated by TAB, rows ended by CR LF, CR or LF (a final line break gives no
// extra row). A field that begins with a double quote is quoted: up to the
// closing quote it may hold TABs and line breaks, and "" stands for one quote;
// text between the closing quote and the next TAB or line end is kept as it
// is. A quote that is never closed is an ordinary character.
class ClipboardTable
{
public:
    explicit ClipboardTable(const QString& text);

    [[nodiscard]] int rowCount() const { return static_cast<int>(m_rowStarts.size()); }
    // The greatest number of fields in one row (at least 1).
    [[nodiscard]] int fieldCount() const { return m_fieldCount; }
    // The fields of row i, padded with empty fields up to fieldCount().
    [[nodiscard]] std::vector<QString> row(int i) const;

private:
    // Reads one field starting at pos into out (when given); returns the
    // position of the TAB, line break or end that ends it.
    qsizetype readField(qsizetype pos, QString* out) const;
    // The closing quote of a quoted field opening at pos; -1 when none.
    qsizetype closingQuote(qsizetype pos) const;

    QString m_text;
    mutable qsizetype m_unclosed = -1;
    std::vector<qsizetype> m_rowStarts;
    int m_fieldCount = 1;
};

// A cell's text as a clipboard field: quoted (quotes doubled) when it holds
// a TAB or a line break or begins with a quote, so that spreadsheet programs
// and ClipboardTable read it back as one cell; other texts as they are.
QString clipboardField(const QString& text);

// Source cell of the fill-handle step for target column position p and row r:
// the source block starts at column position q (width sw) and row st (height
// sh). Returns {column position, row}.
struct FillSource {
    int pos;
    int row;
    bool operator==(const FillSource&) const = default;
};
FillSource fillSourceCell(int p, int r, int q, int sw, int st, int sh);

struct GridColumnGeom {
    int width = 80;
    bool visible = true;
    bool canResize = true;
};

// Layout state of a grid: the inputs it is laid out from and what layout
// computes. All values are pixels; client coordinates are those of the
// widget's viewport.
class GridMetrics
{
public:
    // Inputs.
    std::vector<GridColumnGeom> cols;
    int rowCount = 5;
    int defRowHeight = 18;
    int headerLine = 1;
    TGutterKind gutterKind = gkBlank;
    int gutterWidth = 20;
    bool showFooter = false;
    bool fitToWidth = false;
    int forcedColumn = -1;
    int clientWidth = 200;
    int clientHeight = 200;

    // Results of layout().
    int fixedWidth = 0;
    int fixedHeight = 0;
    int bodyWidth = 0;
    int bodyHeight = 0;
    int allWidth = 200;
    int allHeight = 200;
    int footerTop = 0;
    TGridRect cellBox;
    int horzOffset = 0;
    int vertOffset = 0;
    int maxHScroll = 0;
    int maxVScroll = 0;
    bool horzBarShown = false;
    bool vertBarShown = false;

    // Places header, gutter, body and footer; fits widths when asked; clamps
    // the offsets. Column widths may change (width fitting).
    void layout();

    [[nodiscard]] int colCount() const { return static_cast<int>(cols.size()); }
    [[nodiscard]] bool anyVisible() const;
    [[nodiscard]] int colLeft(int i) const;
    [[nodiscard]] TGridRect cellRect(int col, int row) const;
    [[nodiscard]] TGridRect toClient(const TGridRect& body) const
    {
        return body.translated(fixedWidth - horzOffset, fixedHeight - vertOffset);
    }
    [[nodiscard]] TGridRect cellClientRect(int col, int row) const
    {
        if (col < 0 || row < 0)
            return {};
        return toClient(cellRect(col, row));
    }
    // Hit test of a client point; *sizingCol receives the column whose right
    // border lies under x (left unchanged when none).
    [[nodiscard]] TGridHittest hitTest(
        int x, int y, const TGridRect& smallBox, bool autoColWidth, int* sizingCol) const;
    [[nodiscard]] int colFromX(int x) const;
    [[nodiscard]] int rowFromY(int y) const;
    // Cell under a point, always inside the grid (column and row clamped).
    [[nodiscard]] int cellColAt(int x) const;
    [[nodiscard]] int cellRowAt(int y) const;
    // First and last row that meet the body rectangle (empty when last < first).
    [[nodiscard]] int firstVisibleRow() const;
    [[nodiscard]] int lastVisibleRow() const;

    // Offsets that bring a cell into view.
    struct EnsureResult {
        bool vert = false;
        bool horz = false;
        int vertOffset = 0;
        int horzOffset = 0;
    };
    [[nodiscard]] EnsureResult ensureVisible(int col, int row) const;

    [[nodiscard]] int clampVert(int v, bool alignToRows) const;
    [[nodiscard]] int clampHorz(int h) const;
};
