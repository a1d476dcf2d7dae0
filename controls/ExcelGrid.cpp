// Spreadsheet grid: cells, rows, properties, layout and scrolling.
#include "ExcelGrid.h"
#include "ExcelGridPrivate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPalette>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>

namespace
{
// Returns the one shared empty string; being static, it can be handed out by reference and stays
// valid after the caller returns.
const QString& emptyText()
{
    static const QString empty;
    return empty;
}

[[noreturn]] void outOfBound()
{
    throw EExcelGridError("Cell Index out of bound.");
}
} // namespace

TExcelGrid::TExcelGrid(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_columns(std::make_unique<TColumns>(this))
{
    // Colours and fonts start from the palette and the application font as they are now; later
    // changes reach them only through the setters.
    m_color = palette().color(QPalette::Base);
    m_headerLightColor = palette().color(QPalette::Light);
    m_headerFont = QApplication::font();
    m_gutterFont = QApplication::font();
    m_footerFont = QApplication::font();

    setFocusPolicy(Qt::StrongFocus);
    // Text from an input method (Chinese) is typed into the cell like keys.
    setAttribute(Qt::WA_InputMethodEnabled);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setLineWidth(1);
    // The grid draws every pixel itself; nothing is erased before a paint.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(cursorFor(crPlus));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (QScrollBar* bar : { horizontalScrollBar(), verticalScrollBar() }) {
        bar->setSingleStep(m_geo.defRowHeight);
        bar->setPageStep(5 * m_geo.defRowHeight);
        // The ranges stay 0 to 0 until a layout has worked out how far the content can scroll.
        bar->setRange(0, 0);
    }
    m_edit = new TExcelTitle(this);
    resize(200, 200);
    UpdateLayout();
}

TExcelGrid::~TExcelGrid()
{
    // The editor writes into the cells; it goes before the columns do.
    delete m_edit;
    m_edit = nullptr;
    ClearMergeCells();
}

// ---------------------------------------------------------------- cells

const QString& TExcelGrid::cellText(int ACol, int ARow) const
{
    // Unlike Cells, this lookup never throws: a bad column or a negative row simply reads as empty
    // text.
    if (ACol < 0 || ACol >= ColCount() || ARow < 0)
        return emptyText();
    const TColumnStrings& s = m_columns->Items(ACol)->m_strings;
    // A column stores texts only as far down as something was written, so Count() can be less than
    // RowCount(). With 10 rows and a column stored up to row 2, row 7 reads as empty.
    return ARow < s.Count() ? s.text(ARow) : emptyText();
}

QString TExcelGrid::Cells(int ACol, int ARow) const
{
    if (ACol < 0 || ACol > ColCount() - 1 || ARow < 0 || ARow > RowCount() - 1)
        outOfBound();
    return cellText(ACol, ARow);
}

void TExcelGrid::setCells(int ACol, int ARow, const QString& Value)
{
    SetCellText(ACol, ARow, false, Value);
}

CellObject TExcelGrid::Objects(int ACol, int ARow) const
{
    // Reading an object outside the grid gives null, while setObjects throws for the same
    // position.
    if (ACol < 0 || ACol > ColCount() - 1 || ARow < 0 || ARow > RowCount() - 1)
        return nullptr;
    return m_columns->Items(ACol)->m_strings.Objects(ARow);
}

void TExcelGrid::setObjects(int ACol, int ARow, CellObject Value)
{
    if (ACol < 0 || ACol > ColCount() - 1 || ARow < 0 || ARow > RowCount() - 1)
        outOfBound();
    TColumnStrings& s = m_columns->Items(ACol)->m_strings;
    s.growTo(ARow + 1);
    s.setObjects(ARow, Value);
}

bool TExcelGrid::SetCellText(int ACol, int ARow, bool AByUser, const QString& Value)
{
    // The result is false only when OnCellChanging refuses the change. Writes that are ignored,
    // because the grid has no cells, the column is read-only for the user or the text is the same,
    // return true. This test comes before the range check, so writing to an empty grid does not
    // throw.
    if (ColCount() == 0 || RowCount() == 0)
        return true;
    if (AByUser && ACol >= 0 && ACol < ColCount() && m_columns->Items(ACol)->m_readOnly)
        return true;
    if (ACol < 0 || ACol > ColCount() - 1 || ARow < 0 || ARow > RowCount() - 1)
        outOfBound();
    TColumnStrings& s = m_columns->Items(ACol)->m_strings;
    s.growTo(ARow + 1);
    // An unchanged text ends here, before the handlers, so they hear only of real changes.
    if (s.text(ARow) == Value)
        return true;
    if (AByUser) {
        bool canChange = true;
        if (OnCellChanging)
            OnCellChanging(this, ACol, ARow, canChange);
        if (!canChange)
            return false;
        // The handler works on a copy, and that copy is what is stored below, so a handler that
        // alters it decides the final text.
        QString str = Value;
        if (OnCellChange)
            OnCellChange(this, ACol, ARow, str);
        // The handler may have changed the column set; look the cell up again.
        if (ACol >= ColCount())
            return true;
        TColumnStrings& target = m_columns->Items(ACol)->m_strings;
        target.growTo(ARow + 1);
        target.setStrings(ARow, str);
    } else {
        s.setStrings(ARow, Value);
    }
    if (!m_updating)
        invalidate(m_geo.cellClientRect(ACol, ARow));
    return true;
}

void TExcelGrid::clampCurrent()
{
    // Without rows or columns the current cell is -1, -1. Otherwise it is pulled inside: row 9 in
    // a grid cut to 5 rows becomes 4, and -1 becomes 0 once there are cells. Nothing is repainted
    // or reported here; that is left to the callers.
    if (RowCount() <= 0 || ColCount() == 0) {
        FCol = -1;
        FRow = -1;
        return;
    }
    FCol = std::max(std::min(FCol, ColCount() - 1), 0);
    FRow = std::max(std::min(FRow, RowCount() - 1), 0);
}

void TExcelGrid::setRowCount(int n)
{
    n = std::max(n, 0);
    if (n == RowCount())
        return;
    // Only the count changes. Texts stored below the new last row stay in the columns and show
    // again if the count grows, so code that needs a blank row must clear it itself, as AddRow
    // does.
    m_geo.rowCount = n;
    clampCurrent();
    FSelectArea = { FCol, FRow, FCol, FRow };
    UpdateLayout();
    repaintAll();
    reportCell();
}

void TExcelGrid::setColCount(int n)
{
    n = std::max(n, 0);
    if (n == ColCount())
        return;
    // Columns are removed from or added at the right end, so those that remain keep their index
    // and texts.
    m_columns->BeginUpdate();
    while (ColCount() > n)
        m_columns->Delete(ColCount() - 1);
    while (ColCount() < n)
        m_columns->Add();
    m_geo.horzOffset = 0;
    m_geo.vertOffset = 0;
    // The current cell is corrected before EndUpdate, so it already lies inside the new column set
    // when the batch of changes closes.
    clampCurrent();
    FSelectArea = { FCol, FRow, FCol, FRow };
    m_columns->EndUpdate();
    reportCell();
}

void TExcelGrid::Clear()
{
    // Empties the texts only; the number of rows and columns stays as it was.
    for (int i = 0; i < ColCount(); ++i)
        m_columns->Items(i)->m_strings.Clear();
    repaintBody();
}

int TExcelGrid::AddRow()
{
    HideEditor();
    const int r = RowCount();
    for (int i = 0; i < ColCount(); ++i) {
        TColumnStrings& s = m_columns->Items(i)->m_strings;
        s.growTo(r + 1);
        // Row r may still hold text from a time when the grid had more rows, so it is blanked
        // before the row becomes visible.
        s.setStrings(r, QString());
    }
    setRowCount(r + 1);
    // The handler runs last, when the row is counted and the current cell has been reported.
    if (OnInsertRow)
        OnInsertRow(this, r);
    return r;
}

void TExcelGrid::InsertRow(int ARow)
{
    HideEditor();
    // The row must exist already. ARow equal to RowCount() is ignored too, so a row at the end has
    // to come from AddRow.
    if (ARow < 0 || ARow >= RowCount())
        return;
    for (int i = 0; i < ColCount(); ++i) {
        TColumnStrings& s = m_columns->Items(i)->m_strings;
        // A column with fewer stored texts is filled up to ARow first, so that the new entry lands
        // at the right index: with 2 texts and ARow 5 it grows to 5 and the empty one goes in at
        // 5.
        s.growTo(ARow);
        s.insertEmpty(ARow);
    }
    setRowCount(RowCount() + 1);
    if (OnInsertRow)
        OnInsertRow(this, ARow);
}

void TExcelGrid::DeleteRow(int ARow)
{
    HideEditor();
    if (ARow < 0 || ARow >= RowCount())
        return;
    for (int i = 0; i < ColCount(); ++i) {
        TColumnStrings& s = m_columns->Items(i)->m_strings;
        // A column whose stored texts end above the row has nothing to move up.
        if (s.Count() > ARow)
            s.shiftUp(ARow);
    }
    // Only a current cell on the last row moves up. Otherwise the row number stays and now names
    // the row that followed: with row 3 current, deleting row 1 leaves 3 current, which was row 4
    // before.
    if (FRow == RowCount() - 1)
        --FRow;
    setRowCount(RowCount() - 1);
    if (OnDeleteRow)
        OnDeleteRow(this, ARow);
}

// ---------------------------------------------------------------- current cell, selection

void TExcelGrid::reportCell()
{
    // A companion grid follows before the user's handler runs. It answers by setting the same row
    // here, and setRow ends the exchange because the row is already equal: setRow(4) here calls
    // setRow(4) there, which calls setRow(4) here and returns at once.
    if (m_sync)
        m_sync->setRow(FRow);
    if (OnColRowChanged)
        OnColRowChanged(this, FCol, FRow);
}

void TExcelGrid::setCol(int v)
{
    if (v == FCol)
        return;
    // The editor closes while FCol still names the old cell. The value is stored without a range
    // check, so the caller must pass a column that exists.
    HideEditor();
    FCol = v;
    FCol2 = v;
    FRow2 = FRow;
    m_buffString.clear();
    FSelectArea = { FCol, FRow, FCol, FRow };
    repaintRightOf(m_geo.fixedWidth);
    reportCell();
}

void TExcelGrid::setRow(int v)
{
    if (v == FRow)
        return;
    HideEditor();
    FRow = v;
    FRow2 = v;
    FCol2 = FCol;
    m_buffString.clear();
    // Moving the current cell shrinks the selection to that one cell, as in setCol.
    FSelectArea = { FCol, FRow, FCol, FRow };
    repaintBelow(m_geo.fixedHeight);
    reportCell();
}

void TExcelGrid::setSelectAreaImpl(const TGridRect& v, bool force)
{
    if (v == FSelectArea && !force)
        return;
    HideEditor();
    const TGridRect old = FSelectArea;
    FSelectArea = v;
    // One rectangle covers both the old and the new selection, so cells that lose the highlight
    // are redrawn too. Going from columns 1 to 2 to column 4 repaints 1 to 4, plus 3 pixels on
    // each side.
    const TGridRect a = m_geo.cellClientRect(std::min(old.Left, v.Left), std::min(old.Top, v.Top));
    const TGridRect b = m_geo.cellClientRect(std::max(old.Right, v.Right), std::max(old.Bottom, v.Bottom));
    invalidate(TGridRect { a.Left, a.Top, b.Right, b.Bottom }.inflated(3, 3));
    // The gutter lies outside the rectangle of cells above, so a pointer gutter needs a repaint of
    // its own.
    if (m_geo.gutterKind == gkPointer)
        repaintGutter();
}

bool TExcelGrid::oneCellSelected() const
{
    return FSelectArea.Left == FSelectArea.Right && FSelectArea.Top == FSelectArea.Bottom;
}

// ---------------------------------------------------------------- suspension

void TExcelGrid::BeginUpdate()
{
    // This is a flag and not a counter: pairs do not nest, and the first EndUpdate resumes layout
    // and painting.
    m_updating = true;
    HideEditor();
}

void TExcelGrid::EndUpdate()
{
    // The flag must be cleared first, or the layout at the end of BuildHeaderInfos would only be
    // put off again.
    m_updating = false;
    BuildHeaderInfos();
    repaintAll();
}

// ---------------------------------------------------------------- header and columns

void TExcelGrid::newColumnDefaults(TColumn* c) const
{
    c->m_width = m_defColWidth;
    c->m_font = font();
    c->m_color = m_color;
}

void TExcelGrid::BuildHeaderInfos()
{
    std::vector<HeaderColumn> cols;
    cols.reserve(static_cast<size_t>(ColCount()));
    for (int i = 0; i < ColCount(); ++i) {
        // The header is built from titles and visibility alone, so this must run again when either
        // of them or the number of header lines changes. It ends with a layout, which leaves only
        // the repaint to the caller.
        const TColumn* c = m_columns->Items(i);
        cols.push_back({ c->m_title, c->m_visible });
    }
    m_headerInfos = buildHeaderInfos(cols, m_geo.headerLine);
    UpdateLayout();
}

void TExcelGrid::columnsChanged(TColumn* c, bool whole)
{
    if (whole) {
        // Columns removed under the current cell: keep it inside the grid.
        if (FCol >= ColCount() || (FCol < 0 && ColCount() > 0 && RowCount() > 0)) {
            // This also covers a grid that gets its first column while it already has rows: the
            // current cell goes from -1, -1 to 0, 0.
            clampCurrent();
            FSelectArea = { FCol, FRow, FCol, FRow };
        }
        BuildHeaderInfos();
        repaintAll();
    } else if (c) {
        // A change within one column repaints just its strip, without a new layout.
        repaintColumnStrip(c->Index());
    }
}

// ---------------------------------------------------------------- layout

void TExcelGrid::syncGeometryColumns()
{
    const int n = ColCount();
    m_geo.cols.resize(static_cast<size_t>(n));
    if (m_autoColWidth) {
        const QFontMetrics fm(font());
        for (int i = 0; i < n; ++i) {
            TColumn* c = m_columns->Items(i);
            const TColumnStrings& s = c->m_strings;
            int widest = 0;
            // Every stored text of every column is measured on each layout, so automatic widths
            // cost time on a large grid. The grid's font is used, not the column's own.
            for (int r = 0; r < s.Count(); ++r)
                if (!s.text(r).isEmpty())
                    widest = std::max(widest, fm.horizontalAdvance(s.text(r)));
            // Seven pixels are added to the widest text, and the result is never below 20 or the
            // default width. With a default of 64, a text of 90 gives 97, while one of 30 gives 37
            // and so ends as 64.
            c->m_width = std::max(m_defColWidth, std::max(widest + 7, 20));
        }
    }
    for (int i = 0; i < n; ++i) {
        const TColumn* c = m_columns->Items(i);
        m_geo.cols[static_cast<size_t>(i)] = { c->m_width, c->m_visible, c->m_canResize };
    }
}

void TExcelGrid::markMergedCells()
{
    // Rows past the last row are left alone, like columns past the last
    // column, so an area reaching beyond the rows never breaks a layout.
    for (const auto& m : m_mergeds) {
        for (int c = m->Rc.Left; c <= m->Rc.Right && c < ColCount(); ++c) {
            if (c < 0)
                continue;
            for (int r = std::max(0, m->Rc.Top); r <= m->Rc.Bottom && r < RowCount(); ++r) {
                // The texts under a merged area are erased for good, including the one in its
                // first cell; what the area shows is its Caption. Passing false skips the
                // read-only test and the handlers.
                SetCellText(c, r, false, QString());
                m_columns->Items(c)->m_strings.setObjects(r, MergedCellMarker);
            }
        }
    }
}

void TExcelGrid::UpdateLayout()
{
    // During an update the request is only noted; EndUpdate lays out in any case.
    if (m_updating) {
        m_layoutPending = true;
        return;
    }
    // Switching a scroll bar resizes the viewport and leads back here through resizeEvent; this
    // flag stops the recursion.
    if (m_inLayout)
        return;
    m_inLayout = true;
    m_layoutPending = false;
    // Merged cells are emptied before the columns are measured, so hidden texts do not widen an
    // automatic column.
    markMergedCells();
    syncGeometryColumns();
    // Showing or hiding a scroll bar changes the client size; lay out again
    // until the size holds.
    for (int pass = 0; pass < 4; ++pass) {
        const QSize sz = viewport()->size();
        m_geo.clientWidth = sz.width();
        m_geo.clientHeight = sz.height();
        m_geo.layout();
        if (!m_geo.anyVisible()) {
            ShowScrollBars(false, false);
            break;
        }
        ShowScrollBars(m_geo.horzBarShown, m_geo.vertBarShown);
        // Normally an unchanged size ends the loop. The limit of four passes stops two bars that
        // keep switching each other on and off.
        if (viewport()->size() == sz)
            break;
    }
    // The geometry may settle on other widths than it was given, so they are copied back and both
    // sides agree.
    for (int i = 0; i < ColCount() && i < m_geo.colCount(); ++i)
        m_columns->Items(i)->m_width = m_geo.cols[static_cast<size_t>(i)].width;
    m_inLayout = false;
    UpdateScrollInfo(Qt::Horizontal, m_geo.maxHScroll, smBoth, m_geo.horzOffset);
    UpdateScrollInfo(Qt::Vertical, m_geo.maxVScroll, smBoth, m_geo.vertOffset);
}

void TExcelGrid::UpdateScrollInfo(Qt::Orientation bar, int maximum, int mask, int position)
{
    QScrollBar* sb = bar == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    // While this is set, scrollContentsBy ignores the bars' own signals, so a value set by the
    // grid is not taken for the user scrolling.
    m_settingBars = true;
    // The range goes first because a scroll bar limits its value to the present range: with 0 to
    // 100 still set, position 300 would be cut to 100.
    if (mask & smRange)
        sb->setRange(0, maximum);
    if (mask & smPos)
        sb->setValue(position);
    m_settingBars = false;
    // The companion gets the range and then the offset, for the same reason. It sends the offset
    // back to this grid, where setVertOffset stops on an equal value, so m_geo.vertOffset must
    // already be set before this method is called.
    if (bar == Qt::Vertical && m_sync) {
        if (mask & smRange)
            m_sync->setMaxVScroll(maximum);
        if (mask & smPos)
            m_sync->setVertOffset(position);
    }
}

void TExcelGrid::ShowScrollBars(bool horizontal, bool vertical)
{
    const auto policy = [](bool on) { return on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
    if (horizontalScrollBarPolicy() != policy(horizontal))
        setHorizontalScrollBarPolicy(policy(horizontal));
    if (verticalScrollBarPolicy() != policy(vertical))
        setVerticalScrollBarPolicy(policy(vertical));
}

void TExcelGrid::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    // This resize comes from the layout itself, whose loop reads the new size on its next pass.
    if (m_inLayout)
        return;
    UpdateLayout();
    // The current cell is scrolled into view only after the layout, since the scroll limits depend
    // on the new size.
    if (ColCount() > 0)
        EnsureVisible(FCol, FRow);
    repaintAll();
}

// ---------------------------------------------------------------- scrolling

void TExcelGrid::scrollContentsBy(int, int)
{
    if (m_settingBars)
        return;
    HideEditor();
    // The new offsets are read from the bars; the distances Qt passes in are not used.
    const int h = m_geo.clampHorz(horizontalScrollBar()->value());
    if (h != m_geo.horzOffset) {
        m_geo.horzOffset = h;
        UpdateScrollInfo(Qt::Horizontal, m_geo.maxHScroll, smPos, h);
        repaintRightOf(m_geo.fixedWidth);
    }
    const int v = m_geo.clampVert(verticalScrollBar()->value(), true);
    if (v != m_geo.vertOffset) {
        m_geo.vertOffset = v;
        UpdateScrollInfo(Qt::Vertical, m_geo.maxVScroll, smPos, v);
        repaintBelow(m_geo.fixedHeight);
    } else if (verticalScrollBar()->value() != v) {
        // The limited offset equals the old one, so there is nothing to repaint, but the thumb has
        // moved and is put back.
        UpdateScrollInfo(Qt::Vertical, m_geo.maxVScroll, smPos, v);
    }
}

void TExcelGrid::wheelEvent(QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    e->accept();
    if (delta == 0)
        return;
    // The wheel's angle is used directly as pixels, and turning it up lowers the offset. A usual
    // notch is 120, so offset 200 becomes 80, and the next notch stops at 0.
    applyVertOffset(std::clamp(m_geo.vertOffset - delta, 0, m_geo.maxVScroll));
}

void TExcelGrid::applyVertOffset(int v)
{
    // The value is taken as it is, without clampVert, so the caller must keep it between 0 and the
    // scroll limit.
    if (v == m_geo.vertOffset)
        return;
    m_geo.vertOffset = v;
    UpdateScrollInfo(Qt::Vertical, m_geo.maxVScroll, smPos, v);
    repaintAll();
}

void TExcelGrid::setHorzOffset(int v)
{
    if (v == m_geo.horzOffset)
        return;
    v = m_geo.clampHorz(v);
    // The second test is needed because limiting can bring the value back to the present offset,
    // for which no repaint is due.
    if (v == m_geo.horzOffset)
        return;
    m_geo.horzOffset = v;
    UpdateScrollInfo(Qt::Horizontal, m_geo.maxHScroll, smPos, v);
    repaintRightOf(m_geo.fixedWidth);
}

void TExcelGrid::setVertOffset(int v)
{
    if (v == m_geo.vertOffset)
        return;
    v = m_geo.clampVert(v, true);
    if (v == m_geo.vertOffset)
        return;
    m_geo.vertOffset = v;
    UpdateScrollInfo(Qt::Vertical, m_geo.maxVScroll, smPos, v);
    repaintBelow(m_geo.fixedHeight);
}

void TExcelGrid::EnsureVisible(int X, int Y)
{
    const GridMetrics::EnsureResult r = m_geo.ensureVisible(X, Y);
    if (r.vert && r.horz) {
        // When both directions move, the two offsets are set together and painted once; going
        // through the two setters would repaint separately.
        m_geo.vertOffset = m_geo.clampVert(r.vertOffset, true);
        m_geo.horzOffset = m_geo.clampHorz(r.horzOffset);
        UpdateScrollInfo(Qt::Horizontal, m_geo.maxHScroll, smPos, m_geo.horzOffset);
        UpdateScrollInfo(Qt::Vertical, m_geo.maxVScroll, smPos, m_geo.vertOffset);
        repaintAll();
    } else if (r.vert) {
        setVertOffset(r.vertOffset);
    } else if (r.horz) {
        setHorzOffset(r.horzOffset);
    }
}

TGridHittest TExcelGrid::GetHitTestInfo(int X, int Y)
{
    // CanResize is a plain column field: take its current value.
    for (int i = 0; i < ColCount() && i < m_geo.colCount(); ++i)
        m_geo.cols[static_cast<size_t>(i)].canResize = m_columns->Items(i)->m_canResize;
    // The hit test can also write m_sizingCol, so this call is more than a plain query.
    return m_geo.hitTest(X, Y, m_smallBox, m_autoColWidth, &m_sizingCol);
}

// ---------------------------------------------------------------- properties

void TExcelGrid::setEnabled(bool v)
{
    if (v == m_enabled)
        return;
    // This is the grid's own flag; the enabled state that Qt keeps for the widget is not touched.
    m_enabled = v;
    if (!v)
        viewport()->setCursor(cursorFor(crDefault));
    repaintAll();
}

void TExcelGrid::setDefRowHeight(int v)
{
    // Zero and negative heights are ignored, and the previous height stays.
    if (v == m_geo.defRowHeight || v <= 0)
        return;
    m_geo.defRowHeight = v;
    horizontalScrollBar()->setSingleStep(v);
    verticalScrollBar()->setSingleStep(v);
    horizontalScrollBar()->setPageStep(5 * v);
    verticalScrollBar()->setPageStep(5 * v);
    UpdateLayout();
    repaintAll();
}

void TExcelGrid::setDefColWidth(int v)
{
    if (v == m_defColWidth)
        return;
    m_defColWidth = v;
    if (!m_autoColWidth) {
        UpdateLayout();
        repaintAll();
    }
}

void TExcelGrid::setFlat(bool v)
{
    if (v == m_flat)
        return;
    m_flat = v;
    repaintAll();
}

void TExcelGrid::setColor(const QColor& v)
{
    if (v == m_color)
        return;
    m_color = v;
    repaintAll();
}

void TExcelGrid::setAlternateColor(const QColor& v)
{
    if (v == m_alternateColor)
        return;
    m_alternateColor = v;
    repaintBody();
}

void TExcelGrid::setGridColor(const QColor& v)
{
    if (v == m_gridColor)
        return;
    m_gridColor = v;
    repaintBody();
}

void TExcelGrid::setShowGrid(bool v)
{
    if (v == m_showGrid)
        return;
    m_showGrid = v;
    repaintBody();
}

void TExcelGrid::setHeaderLine(int v)
{
    // The header has at least one line; smaller values count as 1.
    v = std::max(v, 1);
    if (v == m_geo.headerLine)
        return;
    m_geo.headerLine = v;
    BuildHeaderInfos();
    repaintAll();
}

void TExcelGrid::setHeaderColor(const QColor& v)
{
    if (v == m_headerColor)
        return;
    m_headerColor = v;
    repaintAll();
}

void TExcelGrid::setHeaderLightColor(const QColor& v)
{
    if (v == m_headerLightColor)
        return;
    m_headerLightColor = v;
    repaintAll();
}

void TExcelGrid::setHeaderDarkColor(const QColor& v)
{
    if (v == m_headerDarkColor)
        return;
    m_headerDarkColor = v;
    repaintAll();
}

void TExcelGrid::setHeaderFont(const QFont& v)
{
    m_headerFont = v;
    repaintHeader();
}

void TExcelGrid::setFooterFont(const QFont& v)
{
    m_footerFont = v;
    repaintAll();
}

void TExcelGrid::setGutterFont(const QFont& v)
{
    m_gutterFont = v;
    repaintGutter();
}

void TExcelGrid::setSelectionColor(const QColor& v)
{
    if (v == m_selectionColor)
        return;
    m_selectionColor = v;
    repaintBody();
}

void TExcelGrid::setFitToWidth(bool v)
{
    if (v == m_geo.fitToWidth)
        return;
    m_geo.fitToWidth = v;
    m_geo.horzOffset = 0;
    UpdateLayout();
    repaintAll();
}

void TExcelGrid::setAutoColWidth(bool v)
{
    if (v == m_autoColWidth)
        return;
    m_autoColWidth = v;
    UpdateLayout();
    repaintAll();
}

void TExcelGrid::setGutterKind(TGutterKind v)
{
    if (v == m_geo.gutterKind)
        return;
    // When the gutter appears or disappears, all columns move sideways and everything must be
    // redrawn. This is decided before the old kind is overwritten.
    const bool whole = v == gkNone || m_geo.gutterKind == gkNone;
    m_geo.gutterKind = v;
    UpdateLayout();
    if (whole)
        repaintAll();
    else
        repaintGutter();
}

void TExcelGrid::setGutterWidth(int v)
{
    if (v == m_geo.gutterWidth)
        return;
    m_geo.gutterWidth = v;
    UpdateLayout();
    repaintAll();
}

void TExcelGrid::setGutterStrings(const QStringList& v)
{
    m_gutterStrings = v;
    if (m_geo.gutterKind == gkString)
        repaintGutter();
}

void TExcelGrid::setShowFooter(bool v)
{
    if (v == m_geo.showFooter)
        return;
    m_geo.showFooter = v;
    UpdateLayout();
    repaintAll();
}

void TExcelGrid::changeEvent(QEvent* e)
{
    QAbstractScrollArea::changeEvent(e);
    if (e->type() == QEvent::FontChange) {
        // Every column takes the grid's new font.
        for (int i = 0; i < ColCount(); ++i)
            m_columns->Items(i)->m_font = font();
        // Automatic widths are measured with this font, so they are out of date after the change.
        if (m_autoColWidth)
            UpdateLayout();
        repaintAll();
    }
}

// ---------------------------------------------------------------- merged areas

TMergeCell* TExcelGrid::MergeCells(int X1, int Y1, int X2, int Y2, const QString& ACaption)
{
    auto m = std::make_unique<TMergeCell>();
    // The corners may come in any order: 3, 5 and 1, 2 give the area from column 1, row 2 to
    // column 3, row 5.
    m->Rc = { std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2) };
    m->Caption = ACaption;
    m->Font = font();
    m->Color = m_color;
    m->HorzAlign = haCenter;
    m->VertAlign = vaCenter;
    // The grid owns the area. The returned pointer is for adjusting it and is valid until
    // ClearMergeCells.
    TMergeCell* result = m.get();
    m_mergeds.push_back(std::move(m));
    if (!m_updating) {
        UpdateLayout();
        repaintAll();
    }
    return result;
}

void TExcelGrid::ClearMergeCells()
{
    // This clears the objects of all cells, including those stored with setObjects. Texts erased
    // by merging do not come back.
    for (int i = 0; i < ColCount(); ++i)
        m_columns->Items(i)->m_strings.clearObjects();
    m_mergeds.clear();
    repaintBody();
}

// ---------------------------------------------------------------- repaint helpers

void TExcelGrid::invalidate(const TGridRect& r)
{
    // Right and Bottom lie just outside the area, so the size is a plain difference. Requests made
    // during an update are dropped, which is why EndUpdate repaints everything.
    if (m_updating || r.isEmpty())
        return;
    viewport()->update(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
}

void TExcelGrid::repaintBody()
{
    invalidate({ m_geo.fixedWidth - 2, m_geo.fixedHeight - 2, viewport()->width(), viewport()->height() });
}

void TExcelGrid::repaintBelow(int y)
{
    invalidate({ 0, y, viewport()->width(), viewport()->height() });
}

void TExcelGrid::repaintRightOf(int x)
{
    invalidate({ x, 0, viewport()->width(), viewport()->height() });
}

void TExcelGrid::repaintGutter()
{
    invalidate({ 0, m_geo.fixedHeight, m_geo.fixedWidth, viewport()->height() });
}

void TExcelGrid::repaintHeader()
{
    invalidate({ 0, 0, viewport()->width(), m_geo.fixedHeight });
}

void TExcelGrid::repaintColumnStrip(int i)
{
    if (i < 0 || i >= ColCount())
        return;
    // Turns the column's place in the content into a place on screen: with a fixed width of 30, an
    // offset of 50 and a column starting at 120, it is drawn at 100.
    const int left = m_geo.fixedWidth - m_geo.horzOffset + m_geo.colLeft(i);
    invalidate({ left - 3, 0, left + m_columns->Items(i)->m_width + 3, viewport()->height() });
}

void TExcelGrid::repaintAll()
{
    if (!m_updating)
        viewport()->update();
}

// ---------------------------------------------------------------- companion grid

TExcelGridSync::TExcelGridSync(QWidget* parent)
    : TExcelGrid(parent)
{
    // The link to the partner lives in these handlers, so assigning another handler to the
    // companion cuts that part of it. Inserted and deleted rows pass only from companion to
    // partner, while the current row passes both ways.
    OnColRowChanged = [this](TExcelGrid*, int, int Row) {
        if (m_partner)
            m_partner->setRow(Row);
    };
    OnDeleteRow = [this](TExcelGrid*, int ARow) {
        if (m_partner)
            m_partner->DeleteRow(ARow);
    };
    OnInsertRow = [this](TExcelGrid*, int ARow) {
        if (!m_partner)
            return;
        // The partner reports its current row back while it adds the row;
        // the companion's own row is what both keep afterwards.
        const int keep = Row();
        // InsertRow refuses a position just past the end: with 3 rows in the partner, row 3 has to
        // be added and not inserted.
        if (ARow == m_partner->RowCount())
            m_partner->AddRow();
        else
            m_partner->InsertRow(ARow);
        setRow(keep);
        // Needed when the companion is already on this row: its setRow then returns early and
        // tells the partner nothing.
        m_partner->setRow(keep);
    };
    // During the base constructor the grid's own version of this method ran, so the companion's
    // bars are set up here.
    ShowScrollBars(true, false);
}

void TExcelGridSync::setGrid(TExcelGrid* g)
{
    if (g == m_partner)
        return;
    m_partner = g;
    if (g) {
        // The link is set before the row count, so the layout that the count triggers already
        // passes its scroll limit and offset to the companion.
        g->m_sync = this;
        g->setRowCount(RowCount());
    }
}

void TExcelGridSync::UpdateScrollInfo(Qt::Orientation bar, int, int mask, int position)
{
    // The companion's own bars are left alone; only a vertical position is passed on, and the
    // partner ignores it when it already has that offset.
    if (bar == Qt::Vertical && (mask & smPos) && m_partner)
        m_partner->setVertOffset(position);
}

void TExcelGridSync::ShowScrollBars(bool, bool)
{
    // Always a horizontal bar (so the body is as high as a partner's with
    // one), never a vertical one; it never scrolls sideways.
    if (horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOn)
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    horizontalScrollBar()->setEnabled(false);
}
