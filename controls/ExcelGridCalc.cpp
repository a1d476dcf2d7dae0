/*
 * Does the grid's arithmetic and text handling apart from painting and input. Column lines keep
 * texts and a possibly shorter object list in step, header titles become merged cells, and
 * clipboard text is indexed once by row and then read again row by row on demand. GridMetrics
 * turns client size, columns, row count and offsets into body sizes, scroll limits and the cell
 * box in layout(). Hit tests, visible rows and scroll targets read those results, so layout() has
 * to run again after a size, column or row change before they are asked.
 */
#include "ExcelGridCalc.h"

#include <QStringList>
#include <algorithm>

// The object list grows only when a non-null object is stored, so it may be shorter than the
// texts. Storing null past its end returns early, which saves filling the list for columns that
// carry no objects.
void TColumnStrings::setObjects(int i, CellObject o)
{
    const auto idx = static_cast<size_t>(i);
    if (o == nullptr && idx >= m_objects.size())
        return;
    if (idx >= m_objects.size())
        m_objects.resize(idx + 1, nullptr);
    m_objects[idx] = o;
}

// Only lengthens: an n at or below Count() leaves the texts as they are. New lines are empty, and
// the object list is not extended with them.
void TColumnStrings::growTo(int n)
{
    if (n > Count())
        m_texts.resize(static_cast<size_t>(n));
}

// i may run from 0 to Count(), the latter appending. Objects move only if their list reaches i;
// otherwise there is nothing behind i to keep aligned with the texts.
void TColumnStrings::insertEmpty(int i)
{
    m_texts.insert(m_texts.begin() + i, QString());
    if (static_cast<size_t>(i) < m_objects.size())
        m_objects.insert(m_objects.begin() + i, nullptr);
}

// Removes line i but keeps the number of lines: A, B, C with i = 0 becomes B, C and an empty line.
// An index outside the lines does nothing.
void TColumnStrings::shiftUp(int i)
{
    if (i < 0 || i >= Count())
        return;
    std::move(m_texts.begin() + i + 1, m_texts.end(), m_texts.begin() + i);
    m_texts.back() = QString();
    if (static_cast<size_t>(i) < m_objects.size()) {
        std::move(m_objects.begin() + i + 1, m_objects.end(), m_objects.begin() + i);
        m_objects.back() = nullptr;
    }
}

// Clearing alone would keep the reserved memory, so both lists are also asked to give it back.
void TColumnStrings::Clear()
{
    m_texts.clear();
    m_texts.shrink_to_fit();
    m_objects.clear();
    m_objects.shrink_to_fit();
}

std::vector<THeaderInfo> buildHeaderInfos(const std::vector<HeaderColumn>& columns, int headerLine)
{
    std::vector<THeaderInfo> cells;
    const int lines = std::max(headerLine, 0);
    // -1 stands for "no cell": a new line of header text never merges with it.
    std::vector<int> leftNeighbour(static_cast<size_t>(lines), -1);
    // The pointer leads into cells and is valid only until the next push_back, so it is fetched
    // anew for each line.
    const auto textOf = [&cells](int idx) -> const QString* { return idx < 0 ? nullptr : &cells[idx].Str; };

    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const HeaderColumn& col = columns[static_cast<size_t>(c)];
        if (!col.visible) {
            // A hidden column separates equal titles on both of its sides.
            std::fill(leftNeighbour.begin(), leftNeighbour.end(), -1);
            continue;
        }
        QStringList parts = col.title.split(QLatin1Char('|'));
        if (col.title.isEmpty())
            parts = QStringList { QString() };
        while (parts.size() < lines)
            parts.append(parts.last());

        int above = -1;
        for (int line = 0; line < lines; ++line) {
            const QString& t = parts[line];
            const QString* aboveText = textOf(above);
            const QString* leftText = textOf(leftNeighbour[static_cast<size_t>(line)]);
            // The cell above is tried before the left one, so a repeated text within a title grows
            // down first.
            if (aboveText && *aboveText == t) {
                THeaderInfo& cell = cells[static_cast<size_t>(above)];
                cell.Rc.Bottom = std::min(std::max(cell.Rc.Bottom, line), lines - 1);
            } else if (leftText && *leftText == t) {
                const int left = leftNeighbour[static_cast<size_t>(line)];
                cells[static_cast<size_t>(left)].Rc.Right += 1;
                // The widened cell also becomes the one above for the next line, so the following
                // part is compared with it.
                above = left;
            } else {
                cells.push_back({ t, { c, line, c, line } });
                above = static_cast<int>(cells.size()) - 1;
                leftNeighbour[static_cast<size_t>(line)] = above;
            }
        }
    }
    return cells;
}

namespace
{
bool isLineBreak(QChar ch)
{
    return ch == QLatin1Char('\r') || ch == QLatin1Char('\n');
}
} // namespace

// Records where each row starts and the largest field count, without building any field text. The
// loop ends with the text, so a final line break opens no extra row: "a TAB b CR LF" is one row of
// two fields.
ClipboardTable::ClipboardTable(const QString& text)
    : m_text(text)
{
    const qsizetype n = m_text.size();
    qsizetype pos = 0;
    while (pos < n) {
        m_rowStarts.push_back(pos);
        int fields = 1;
        for (;;) {
            pos = readField(pos, nullptr);
            if (pos < n && m_text[pos] == QLatin1Char('\t')) {
                ++fields;
                ++pos;
                continue;
            }
            break;
        }
        m_fieldCount = std::max(m_fieldCount, fields);
        if (pos < n) {
            // CR LF counts as one line end; a lone CR or LF ends a row as well.
            if (m_text[pos] == QLatin1Char('\r') && pos + 1 < n && m_text[pos + 1] == QLatin1Char('\n'))
                ++pos;
            ++pos;
        }
    }
}

qsizetype ClipboardTable::closingQuote(qsizetype pos) const
{
    // Only one opening quote of a text can lack its closing quote: after it
    // every run of quotes has an even length, so a later field's opening
    // quote is closed within its own run. Remembering it keeps reading
    // linear however often its row is read.
    if (pos == m_unclosed)
        return -1;
    const qsizetype n = m_text.size();
    for (qsizetype i = pos + 1; i < n; ++i) {
        if (m_text[i] != QLatin1Char('"'))
            continue;
        // A doubled quote stands for one quote inside the field, so both characters are skipped.
        // In "a""b" with its outer quotes, the search from 0 passes the pair at 2 and 3 and
        // returns 5.
        if (i + 1 < n && m_text[i + 1] == QLatin1Char('"')) {
            ++i;
            continue;
        }
        return i;
    }
    m_unclosed = pos;
    return -1;
}

// Returns the position of the TAB or line break that ends the field, or the text's length, without
// stepping over it. Pass null for out to skip a field; otherwise out should come in empty.
qsizetype ClipboardTable::readField(qsizetype pos, QString* out) const
{
    const qsizetype n = m_text.size();
    if (pos < n && m_text[pos] == QLatin1Char('"')) {
        const qsizetype close = closingQuote(pos);
        if (close >= 0) {
            if (out) {
                *out = QStringView(m_text).sliced(pos + 1, close - pos - 1).toString();
                out->replace(QStringLiteral("\"\""), QStringLiteral("\""));
            }
            pos = close + 1;
        }
    }
    // Text after a closing quote is still part of the field, so "a"b reads as ab. Without a
    // closing quote pos has not moved, and the opening quote is kept as an ordinary character.
    const qsizetype start = pos;
    while (pos < n && m_text[pos] != QLatin1Char('\t') && !isLineBreak(m_text[pos]))
        ++pos;
    if (out) {
        // A field read whole is copied at its size: appended to an empty
        // string it would keep the room of a growing string, more than
        // twice its size over a pasted sheet.
        const QStringView rest = QStringView(m_text).sliced(start, pos - start);
        if (out->isEmpty())
            *out = rest.toString();
        else
            out->append(rest);
    }
    return pos;
}

// Parses the row again from its recorded start, so no field list is held for the whole table. An
// index outside the rows throws from at().
std::vector<QString> ClipboardTable::row(int i) const
{
    std::vector<QString> fields;
    fields.reserve(static_cast<size_t>(m_fieldCount));
    const qsizetype n = m_text.size();
    qsizetype pos = m_rowStarts.at(static_cast<size_t>(i));
    for (;;) {
        QString field;
        pos = readField(pos, &field);
        fields.push_back(std::move(field));
        if (pos < n && m_text[pos] == QLatin1Char('\t')) {
            ++pos;
            continue;
        }
        break;
    }
    // Short rows are filled up with empty fields so that all rows have the same width: "a TAB b"
    // followed by "c" gives a, b and c, empty.
    while (static_cast<int>(fields.size()) < m_fieldCount)
        fields.emplace_back();
    return fields;
}

// Counterpart of readField. A quote in the middle needs no quoting by itself, because readField
// gives a quote meaning only at the start of a field; once a field is quoted, every quote in it is
// doubled.
QString clipboardField(const QString& text)
{
    const bool quote = text.startsWith(QLatin1Char('"')) || text.contains(QLatin1Char('\t'))
        || text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
    if (!quote)
        return text;
    QString out = text;
    out.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Repeats a source block of sw by sh cells, starting at column q and row st, in all directions. sw
// and sh must be above zero, as they are divisors.
FillSource fillSourceCell(int p, int r, int q, int sw, int st, int sh)
{
    int a = p;
    // In C++ the remainder of a negative number is not positive, so a target before the block is
    // first lifted by whole block widths. With q = 2 and sw = 3, column 0 becomes 3 and reads
    // column 3; column 5 reads column 2.
    if (a < q)
        a += ((q - a + sw - 1) / sw) * sw;
    int b = r;
    if (b < st)
        b += ((st - b + sh - 1) / sh) * sh;
    return { ((a - q) % sw) + q, ((b - st) % sh) + st };
}

bool GridMetrics::anyVisible() const
{
    return std::any_of(cols.begin(), cols.end(), [](const GridColumnGeom& c) { return c.visible; });
}

// Left edge in body coordinates, before gutter and scrolling. Hidden columns add nothing, and an i
// past the end gives the full visible width.
int GridMetrics::colLeft(int i) const
{
    int x = 0;
    const int n = std::min(i, colCount());
    for (int k = 0; k < n; ++k)
        if (cols[static_cast<size_t>(k)].visible)
            x += cols[static_cast<size_t>(k)].width;
    return x;
}

// Body coordinates. Left and top start one pixel early, so neighbours share their grid line: with
// widths of 80, column 0 spans -1 to 80 and column 1 spans 79 to 160. A hidden column gets width
// 0.
TGridRect GridMetrics::cellRect(int col, int row) const
{
    if (col < 0 || row < 0)
        return {};
    const int left = colLeft(col);
    const int w = col < colCount() && cols[static_cast<size_t>(col)].visible ? cols[static_cast<size_t>(col)].width : 0;
    return { left - 1, row * defRowHeight - 1, left + w, (row + 1) * defRowHeight };
}

// The order matters: fitting settles the widths, these decide bars and scroll limits, and only
// then can the offsets be clamped and the cell box be set from the footer position.
void GridMetrics::layout()
{
    if (!anyVisible()) {
        fixedWidth = fixedHeight = bodyWidth = bodyHeight = 0;
        horzBarShown = vertBarShown = false;
        // Nothing to show: the whole client is empty area.
        allWidth = allHeight = 0;
        cellBox = { 0, 0, clientWidth, clientHeight };
        return;
    }
    const int footer = showFooter ? defRowHeight : 0;
    fixedWidth = gutterKind == gkNone ? 0 : gutterWidth;
    fixedHeight = headerLine * defRowHeight;
    bodyHeight = rowCount * defRowHeight;
    const int roomW = clientWidth - fixedWidth;
    const int roomH = clientHeight - fixedHeight - footer;

    bodyWidth = 0;
    for (const GridColumnGeom& c : cols)
        if (c.visible)
            bodyWidth += c.width;

    if (fitToWidth && !cols.empty()) {
        // Hand out (or take back) one pixel per resizable column in turn,
        // starting at the first column, until the body fills the width.
        const int n = colCount();
        int i = 0;
        // Counts columns in a row that could not change. After a full round of them the loop gives
        // up, which it must, as with no resizable column it would never end. Widths 80, 80, 80 in
        // a room of 245 become 82, 82, 81.
        int unchanged = 0;
        while (bodyWidth < roomW) {
            GridColumnGeom& c = cols[static_cast<size_t>(i)];
            if (c.visible && c.canResize) {
                ++c.width;
                ++bodyWidth;
                unchanged = 0;
            } else if (++unchanged >= n) {
                break;
            }
            i = (i + 1) % n;
        }
        i = 0;
        unchanged = 0;
        // Narrowing keeps every column at least this wide.
        constexpr int leastWidth = 5;
        while (bodyWidth > roomW) {
            GridColumnGeom& c = cols[static_cast<size_t>(i)];
            if (c.visible && c.canResize && i != forcedColumn && c.width > leastWidth) {
                --c.width;
                --bodyWidth;
                unchanged = 0;
            } else if (++unchanged >= n) {
                break;
            }
            i = (i + 1) % n;
        }
        // The column spared from narrowing is spared for this one layout only.
        forcedColumn = -1;
    }

    if (bodyWidth < roomW)
        horzOffset = 0;
    if (bodyHeight < roomH)
        vertOffset = 0;
    horzBarShown = roomW < bodyWidth;
    vertBarShown = roomH < bodyHeight;

    maxHScroll = std::max(0, bodyWidth + fixedWidth - clientWidth);
    maxVScroll = std::max(0, bodyHeight + fixedHeight + footer - clientHeight);
    // Rounded up to whole rows, so an offset aligned to rows can still reach the end: with rows of
    // 20, a limit of 207 becomes 220.
    if (defRowHeight > 0 && maxVScroll % defRowHeight != 0)
        maxVScroll = (maxVScroll / defRowHeight + 1) * defRowHeight;

    if (showFooter) {
        // With a vertical bar the footer takes the last whole row slot of the client: height 313
        // and rows of 20 give 279. Otherwise it follows directly below the last row.
        if (vertBarShown)
            footerTop = (clientHeight / defRowHeight - 1) * defRowHeight - 1;
        else
            footerTop = (headerLine + rowCount) * defRowHeight - 1;
    }
    horzOffset = clampHorz(horzOffset);
    vertOffset = std::clamp(vertOffset, 0, maxVScroll);

    allWidth = std::min(clientWidth, bodyWidth + fixedWidth);
    allHeight = std::min(clientHeight, bodyHeight + fixedHeight + footer);
    cellBox = { fixedWidth, fixedHeight, clientWidth, showFooter ? footerTop : clientHeight };
}

// Clamps first, then rounds down to a row start if asked: 47 with rows of 20 becomes 40.
int GridMetrics::clampVert(int v, bool alignToRows) const
{
    v = std::clamp(v, 0, maxVScroll);
    if (alignToRows && defRowHeight > 0)
        v -= v % defRowHeight;
    return v;
}

int GridMetrics::clampHorz(int h) const
{
    return std::clamp(h, 0, maxHScroll);
}

// Tests run by priority: the small box wins over a column edge, and the edge over the areas.
// sizingCol is written whenever an edge is near, even if another result is returned, so it has
// meaning only with gtColSizing.
TGridHittest GridMetrics::hitTest(int x, int y, const TGridRect& smallBox, bool autoColWidth, int* sizingCol) const
{
    bool border = false;
    if (!autoColWidth) {
        const int bx = x + horzOffset - fixedWidth;
        int right = 0;
        for (int i = 0; i < colCount(); ++i) {
            if (cols[static_cast<size_t>(i)].visible)
                right += cols[static_cast<size_t>(i)].width;
            // One pixel either side of the edge counts. The first match wins, so a visible column
            // is preferred to hidden ones behind it that share its edge.
            if (std::abs(right - bx) < 2) {
                if (sizingCol)
                    *sizingCol = i;
                border = cols[static_cast<size_t>(i)].canResize;
                break;
            }
        }
    }
    if (smallBox.contains(x, y))
        return gtSmallBox;
    if (border)
        return gtColSizing;
    if (x < fixedWidth && y < fixedHeight)
        return gtLeftTop;
    if (x < fixedWidth && y > fixedHeight && y + vertOffset - fixedHeight < bodyHeight)
        return gtLeft;
    if (y < fixedHeight && x > fixedWidth && x + horzOffset - fixedWidth < bodyWidth)
        return gtTop;
    if (x > fixedWidth && y > fixedHeight && x + horzOffset - fixedWidth < bodyWidth
        && y + vertOffset - fixedHeight < bodyHeight)
        return gtCell;
    return gtNone;
}

// A pixel exactly on an edge belongs to the column on its left: with widths of 80, body position
// 80 gives column 0 and 81 gives column 1. Beyond the last column the last index is returned,
// whereas rowFromY gives -1 below the last row.
int GridMetrics::colFromX(int x) const
{
    if (x < fixedWidth)
        return -1;
    const int bx = x + horzOffset - fixedWidth;
    int left = 0;
    for (int i = 0; i < colCount(); ++i) {
        if (left >= bx)
            return i - 1;
        if (cols[static_cast<size_t>(i)].visible)
            left += cols[static_cast<size_t>(i)].width;
    }
    return colCount() - 1;
}

int GridMetrics::rowFromY(int y) const
{
    if (y < fixedHeight || defRowHeight <= 0)
        return -1;
    const int r = (y + vertOffset - fixedHeight) / defRowHeight;
    return r >= rowCount ? -1 : r;
}

// Unlike colFromX, positions outside are pulled to the nearest column. Without columns the result
// is 0, so it need not name an existing one.
int GridMetrics::cellColAt(int x) const
{
    return std::clamp(colFromX(x), 0, std::max(0, colCount() - 1));
}

int GridMetrics::cellRowAt(int y) const
{
    if (defRowHeight <= 0)
        return 0;
    const int by = y + vertOffset - fixedHeight;
    const int r = by < 0 ? 0 : by / defRowHeight;
    return std::clamp(r, 0, std::max(0, rowCount - 1));
}

int GridMetrics::firstVisibleRow() const
{
    return defRowHeight > 0 ? std::max(0, vertOffset / defRowHeight) : 0;
}

int GridMetrics::lastVisibleRow() const
{
    if (defRowHeight <= 0)
        return -1;
    // Adding a row height before dividing includes a row that is only partly shown. With no rows
    // the result is -1, so a loop from firstVisibleRow() does not run.
    const int last = (cellBox.Bottom - fixedHeight + vertOffset + defRowHeight) / defRowHeight - 1;
    return std::min(last, rowCount - 1);
}

// Only works out the offsets needed to show the cell and flags which of them differ; storing them
// is left to the caller.
GridMetrics::EnsureResult GridMetrics::ensureVisible(int col, int row) const
{
    EnsureResult res { false, false, vertOffset, horzOffset };
    if (col < 0 || row < 0 || defRowHeight <= 0)
        return res;
    if (allWidth < clientWidth && allHeight < clientHeight)
        return res;

    const int first = vertOffset / defRowHeight;
    // Number of whole rows that fit below the first one. Client height 313, header 20 and rows of
    // 20 without footer give 13; from first row 2, asking for row 18 sets the offset to 100, so
    // rows 5 to 18 show.
    const int n = (clientHeight - fixedHeight) / defRowHeight - 1 - (showFooter ? 1 : 0);
    int v = vertOffset;
    if (row < first)
        v = row * defRowHeight;
    else if (row > first + n)
        v = (row - n) * defRowHeight;

    int h = horzOffset;
    if (col < colCount()) {
        const int left = fixedWidth + colLeft(col) - horzOffset;
        const int right = left + cols[static_cast<size_t>(col)].width;
        if (left < fixedWidth)
            h = std::max(0, h - (fixedWidth - left));
        if (right > clientWidth)
            h = std::min(maxHScroll, h + right - clientWidth + 1);
    }
    res.vert = v != vertOffset;
    res.horz = h != horzOffset;
    res.vertOffset = v;
    res.horzOffset = h;
    return res;
}
