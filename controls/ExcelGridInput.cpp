// Spreadsheet grid: keys, typing, mouse, the in-place editor, fills and the
// clipboard.
#include "ExcelGrid.h"
#include "ExcelGridPrivate.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <algorithm>

namespace
{
// Characters typed straight into a cell: the printable range of a one-byte
// character set. Everything else (Chinese text among it) goes through the
// in-place editor.
bool typeable(QChar ch)
{
    // Backspace, Tab and Enter lie below 32 and fail here, which is why callers test for backspace
    // separately. An "é" (233) passes, a Chinese character does not.
    const ushort u = ch.unicode();
    return u >= 32 && u <= 255 && u != 127;
}
} // namespace

// ---------------------------------------------------------------- caret and editor

void TExcelGrid::HideEditor()
{
    // The flag goes first, so the repaint finds the caret gone. The cell is taken from FCol and
    // FRow; callers that have already moved on rely on moveToRow, moveToCol or a body repaint to
    // clear the old cell.
    if (m_caretShown) {
        m_caretShown = false;
        invalidate(m_geo.cellClientRect(FCol, FRow).inflated(2, 2));
    }
    if (m_edit)
        m_edit->HideEdit();
}

// Called after EnsureVisible, so that the repainted rectangle is computed with the final scroll
// offsets.
void TExcelGrid::showTypingCaret(int ACol, int ARow)
{
    m_caretPos = caretPoint(ACol, ARow);
    m_caretShown = true;
    invalidate(m_geo.cellClientRect(ACol, ARow).inflated(2, 2));
}

// The editor is a child of the viewport, so the client rectangles from cellClientRect can be used
// as its geometry unchanged.
TExcelTitle::TExcelTitle(TExcelGrid* grid)
    : QLineEdit(grid->viewport())
    , m_grid(grid)
{
    setFrame(false);
    setTextMargins(0, 0, 0, 0);
    setContentsMargins(0, 0, 0, 0);
    setAutoFillBackground(true);
    setGeometry(-200, -200, 60, 16);
    // Opened by a click on the current cell and entered by a click into it;
    // Tab leaves the grid instead of stepping into its editor.
    setFocusPolicy(Qt::ClickFocus);
    hide();
    connect(this, &QLineEdit::textChanged, this, &TExcelTitle::onTextChanged);
}

// Opens the editor over a cell and remembers that cell in m_cellX and m_cellY; later edits are
// stored there, whatever the grid's current cell is by then. The cell must already be scrolled
// into view, because the geometry is computed once, here.
void TExcelTitle::ShowEdit(int X, int Y)
{
    TExcelGrid* g = m_grid;
    // The caret is taken down here and not through HideEditor, which would hide this editor as
    // well.
    if (g->m_caretShown) {
        g->m_caretShown = false;
        g->invalidate(g->m_geo.cellClientRect(g->FCol, g->FRow).inflated(2, 2));
    }
    m_cellX = X;
    m_cellY = Y;
    const TColumn* c = g->m_columns->Items(X);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, g->cellColor(X, Y));
    pal.setColor(QPalette::Text, c->FontColor());
    setPalette(pal);
    m_alignment = c->HorzAlign();
    setAlignment((m_alignment == haCenter         ? Qt::AlignHCenter
                         : m_alignment == haRight ? Qt::AlignRight
                                                  : Qt::AlignLeft)
        | Qt::AlignVCenter);
    // setText emits textChanged; without the flag, loading a cell while the editor is already open
    // would store the text as if the user had typed it.
    m_loading = true;
    setText(g->cellText(X, Y));
    m_loading = false;
    setFont(c->Font());
    TGridRect rc = g->m_geo.cellClientRect(X, Y);
    if (m_alignment == haRight)
        rc.Right += 1;
    rc = { rc.Left + 4, rc.Top + 3, rc.Right - 4, rc.Bottom - 3 };
    const int h = QFontMetrics(c->Font()).height();
    // For a cell running from 0 to 40 and a font 14 high, the inner box is 3 to 37: centred text
    // starts at 3 + (34 - 14) / 2 = 13, top text at 2 and bottom text at 24.
    int top = rc.Top + (rc.Bottom - rc.Top - h) / 2;
    if (c->VertAlign() == vaTop)
        top = rc.Top - 1;
    else if (c->VertAlign() == vaBottom)
        top = rc.Bottom - h + 1;
    // The margins take 8 pixels, so a column dragged down to 5 would give a negative width; 1 is
    // the least used.
    setGeometry(rc.Left, top, std::max(1, rc.Right - rc.Left), h);
    g->m_isEditing = true;
    show();
    raise();
}

// Nothing is written back on closing, since onTextChanged stores each edit as it is made. Clearing
// m_isEditing also stops later text changes from reaching the cell.
void TExcelTitle::HideEdit()
{
    if (isVisible())
        hide();
    m_grid->m_isEditing = false;
}

void TExcelTitle::onTextChanged(const QString& text)
{
    // Texts set by the program and changes made while the editor is closed are not user edits and
    // must not be stored.
    if (m_loading || !m_grid->m_isEditing || m_cellX < 0 || m_cellY < 0)
        return;
    try {
        // An edit the screen refused leaves the editor showing what the cell
        // holds, so the next keystroke does not store it after all.
        if (!m_grid->SetCellText(m_cellX, m_cellY, true, text)) {
            const QString& stored = m_grid->cellText(m_cellX, m_cellY);
            // The caret goes back to where it stood before the keystroke.
            const qsizetype moved = text.size() - stored.size();
            // Typing "x" after the "a" of "abc" gives "axbc" with the caret at 2; the text grew by
            // 1, so the caret returns to 1. The clamp keeps it inside the stored text.
            const qsizetype cursor = std::clamp<qsizetype>(cursorPosition() - moved, 0, stored.size());
            m_loading = true;
            setText(stored);
            m_loading = false;
            setCursorPosition(static_cast<int>(cursor));
        }
    } catch (const EExcelGridError&) {
        // Exceptions must not travel through Qt's signal delivery, so a failed write ends here by
        // closing the editor.
        HideEdit();
    }
}

// The filter is asked about the editor's own cell. Without a handler, characters pass.
bool TExcelTitle::filterChar(QChar ch)
{
    if (!m_grid->OnFilterChar)
        return true;
    bool allowed = true;
    m_grid->OnFilterChar(this, m_cellX, m_cellY, ch, allowed);
    return allowed;
}

bool TExcelTitle::event(QEvent* e)
{
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press, which
    // keyPressEvent below then uses to close the editor.
    if (e->type() == QEvent::ShortcutOverride) {
        // The keys that close the editor are not the window's shortcuts.
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (!(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                e->accept();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QLineEdit::event(e);
}

void TExcelTitle::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // What was typed is already stored; Esc keeps it too.
        HideEdit();
        // The key is used up by closing the editor: Up, Down or Enter does not also move the
        // current cell. The grid handles the keys that follow.
        m_grid->setFocus(Qt::OtherFocusReason);
        e->accept();
        return;
    default:
        break;
    }
    const QString text = e->text();
    // One refused character drops the whole keystroke. Backspace is shown to the filter too, but
    // its answer is ignored, so deleting stays possible. Text that comes with Ctrl held is a
    // command and is not filtered.
    if (!text.isEmpty() && !(e->modifiers() & Qt::ControlModifier)) {
        for (QChar ch : text) {
            const bool backspace = ch == QLatin1Char('\b');
            if (!filterChar(ch) && !backspace) {
                e->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(e);
}

void TExcelTitle::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    // A popup or another window taking over leaves the edit open; the focus
    // moving on to another control (Tab, a click) closes it, as it does when
    // it leaves the grid itself.
    if (e->reason() == Qt::PopupFocusReason || e->reason() == Qt::ActiveWindowFocusReason)
        return;
    // Nothing is left to do when HideEdit has already hidden the editor, or when the focus has
    // gone to the grid, which can hold it while the editor stays open.
    if (!isVisible() || QApplication::focusWidget() == m_grid)
        return;
    m_grid->HideEditor();
    m_grid->repaintBody();
}

// Composed text arrives here and not as key presses, so the character filter has to be applied a
// second time in this handler.
void TExcelTitle::inputMethodEvent(QInputMethodEvent* e)
{
    const QString commit = e->commitString();
    if (!commit.isEmpty() && m_grid->OnFilterChar) {
        QString kept;
        for (QChar ch : commit)
            if (filterChar(ch))
                kept.append(ch);
        if (kept != commit) {
            // A new event carries the reduced text; preedit text, attributes and replacement range
            // go on unchanged so that the composition is not disturbed. With a filter that allows
            // digits, "1a2" is committed as "12".
            QInputMethodEvent filtered(e->preeditString(), e->attributes());
            filtered.setCommitString(kept, e->replacementStart(), e->replacementLength());
            QLineEdit::inputMethodEvent(&filtered);
            return;
        }
    }
    QLineEdit::inputMethodEvent(e);
}

// ---------------------------------------------------------------- moves

int TExcelGrid::firstVisibleCol() const
{
    // With no visible column the current one is returned, which turns the following moveToCol into
    // a no-op.
    for (int i = 0; i < ColCount(); ++i)
        if (m_columns->Items(i)->m_visible)
            return i;
    return FCol;
}

int TExcelGrid::lastVisibleCol() const
{
    for (int i = ColCount() - 1; i >= 0; --i)
        if (m_columns->Items(i)->m_visible)
            return i;
    return FCol;
}

// Returns c itself when no visible column lies before it, so a move at the edge stays where it is.
// nextVisibleCol does the same on the right.
int TExcelGrid::prevVisibleCol(int c) const
{
    for (int i = c - 1; i >= 0; --i)
        if (m_columns->Items(i)->m_visible)
            return i;
    return c;
}

int TExcelGrid::nextVisibleCol(int c) const
{
    for (int i = c + 1; i < ColCount(); ++i)
        if (m_columns->Items(i)->m_visible)
            return i;
    return c;
}

// The old cell must be invalidated before FRow changes, because its rectangle is computed from
// FRow. The row is not checked here: callers clamp it first and then call selectCurrent or set the
// selection themselves.
void TExcelGrid::moveToRow(int r)
{
    if (r == FRow)
        return;
    invalidate(m_geo.cellClientRect(FCol, FRow).inflated(3, 3));
    FRow = r;
}

void TExcelGrid::moveToCol(int c)
{
    if (c == FCol)
        return;
    invalidate(m_geo.cellClientRect(FCol, FRow).inflated(3, 3));
    FCol = c;
}

// Finishes a move of the current cell. Emptying m_buffString makes the next typed character start
// a new text, and FCol2 and FRow2, the moving end of the selection, return to the current cell, so
// the selection shrinks to one cell.
void TExcelGrid::selectCurrent()
{
    HideEditor();
    m_buffString.clear();
    FCol2 = FCol;
    FRow2 = FRow;
    EnsureVisible(FCol, FRow);
    setSelectAreaImpl({ FCol, FRow, FCol, FRow }, false);
    if (m_geo.gutterKind == gkPointer)
        repaintGutter();
    reportCell();
}

// The current cell is the fixed corner and FCol2, FRow2 the moving one, which may lie on either
// side. With the current cell at column 3, row 5 and the moving end at column 1, row 7, columns 1
// to 3 and rows 5 to 7 are selected. The view follows the moving end.
void TExcelGrid::extendSelection()
{
    setSelectAreaImpl(
        { std::min(FCol, FCol2), std::min(FRow, FRow2), std::max(FCol, FCol2), std::max(FRow, FRow2) }, false);
    EnsureVisible(FCol2, FRow2);
}

// Unlike selectCurrent, this leaves the selected block alone, so repeated Enter keeps walking
// inside it. The whole body is repainted because the callers change FCol and FRow without
// invalidating the old cell.
void TExcelGrid::inRangeStep()
{
    HideEditor();
    m_buffString.clear();
    EnsureVisible(FCol, FRow);
    repaintBody();
    reportCell();
}

// ---------------------------------------------------------------- Enter

void TExcelGrid::enterStep()
{
    const QString t = cellText(FCol, FRow);
    QString s = t;
    // The handler may rewrite the text. The rewritten text, not a fresh reading of the cell, also
    // decides below whether a fill starts.
    if (OnCellAssignment) {
        OnCellAssignment(this, FCol, FRow, s);
        if (s != t)
            SetCellText(FCol, FRow, true, s);
    }
    // A trailing "*" fills down and a trailing ">" fills right, when the matching option is on:
    // "12*" writes "12" into the cells below.
    const bool fillDown = m_autoFillDown && s.endsWith(QLatin1Char('*'));
    const bool fillRight = !fillDown && m_autoFillRight && s.endsWith(QLatin1Char('>'));
    const bool one = oneCellSelected();
    if (fillDown || fillRight) {
        m_buffString.clear();
        HideEditor();
        // The loops start at the current cell, so the marker disappears there too.
        const QString v = s.chopped(1);
        BulkUpdate bulk(this);
        // Fills are program writes, but a read-only column is never filled.
        if (fillDown) {
            // A single selected cell fills to the last row of the grid, a larger selection to its
            // own bottom row.
            const int last = one ? RowCount() - 1 : FSelectArea.Bottom;
            if (!m_columns->Items(FCol)->m_readOnly)
                for (int r = FRow; r <= last; ++r)
                    SetCellText(FCol, r, false, v);
        } else {
            const int last = one ? ColCount() - 1 : FSelectArea.Right;
            for (int c = FCol; c <= last; ++c)
                if (!m_columns->Items(c)->m_readOnly)
                    SetCellText(c, FRow, false, v);
        }
        // After a fill the current cell stays where it is; the Enter step is not taken as well.
        return;
    }
    if (one) {
        moveToRow(std::min(FRow + 1, RowCount() - 1));
        selectCurrent();
        return;
    }
    const TGridRect a = FSelectArea;
    // The walk goes down each column and then to the top of the next one. In columns 1 to 2 and
    // rows 0 to 1 the order, as column and row, is (1,0), (1,1), (2,0), (2,1) and back to (1,0).
    if (FCol == a.Right && FRow == a.Bottom) {
        FCol = a.Left;
        FRow = a.Top;
    } else if (FRow >= a.Bottom) {
        FCol = std::min(FCol + 1, a.Right);
        FRow = a.Top;
    } else {
        ++FRow;
    }
    inRangeStep();
}

// The mirror of the Enter step, without assignment or fills: up within a column, then to the
// bottom of the column on the left, and from the first cell of the block to its last.
void TExcelGrid::shiftEnterStep()
{
    if (oneCellSelected()) {
        moveToRow(std::max(FRow - 1, 0));
        selectCurrent();
        return;
    }
    const TGridRect a = FSelectArea;
    if (FCol == a.Left && FRow == a.Top) {
        FCol = a.Right;
        FRow = a.Bottom;
    } else if (FRow <= a.Top) {
        FCol = std::max(FCol - 1, a.Left);
        FRow = a.Bottom;
    } else {
        --FRow;
    }
    inRangeStep();
}

// ---------------------------------------------------------------- keys

bool TExcelGrid::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // Keys the grid acts on are not taken by the window's shortcuts.
        auto* k = static_cast<QKeyEvent*>(e);
        // Combinations with Alt stay with the window, whose menus and mnemonics use them.
        if (k->modifiers() & Qt::AltModifier)
            return QAbstractScrollArea::event(e);
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        switch (k->key()) {
        case Qt::Key_C:
        case Qt::Key_V:
        case Qt::Key_X:
            if (ctrl) {
                e->accept();
                return true;
            }
            break;
        case Qt::Key_Delete:
        case Qt::Key_Insert:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Backspace:
            e->accept();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // The moves and the Enter step, with or without Shift.
            if (!ctrl) {
                e->accept();
                return true;
            }
            break;
        default:
            // Plain characters are claimed as well, so that a window shortcut on a single key does
            // not swallow typing.
            if (!ctrl && !k->text().isEmpty() && typeable(k->text().at(0))) {
                e->accept();
                return true;
            }
            break;
        }
    }
    return QAbstractScrollArea::event(e);
}

namespace
{
// Keys of the grid's own tables; other keys (Esc, function keys…) go on to
// the form.
bool isGridKey(int key, Qt::KeyboardModifiers mods)
{
    // The answer decides whether keyPressEvent accepts the event. It does not keep handleKey from
    // running.
    if (mods & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Delete:
        case Qt::Key_C:
        case Qt::Key_V:
        case Qt::Key_X:
            return true;
        default:
            return false;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Insert:
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // With Shift held handleKey has no action for these keys, so they are left to the form;
        // Backspace is the exception, as it still edits the typed text.
        return !(mods & Qt::ShiftModifier) || key == Qt::Key_Backspace;
    default:
        return false;
    }
}
} // namespace

// A key is handled in two stages: first as a command through handleKey, then character by
// character through typeChar. Enter therefore has already moved the cell when OnKeyPress sees its
// carriage return, which typeChar ignores.
void TExcelGrid::keyPressEvent(QKeyEvent* e)
{
    bool used = isGridKey(e->key(), e->modifiers());
    try {
        if (m_enabled && ColCount() > 0 && RowCount() > 0) {
            int key = e->key();
            // A handler that sets the key to 0 suppresses the command. The characters of the key
            // are still processed below.
            if (OnKeyDown)
                OnKeyDown(this, key, e->modifiers());
            if (key != 0)
                handleKey(key, e->modifiers());
        }
        const QString text = e->text();
        for (QChar ch : text) {
            // With Ctrl held a letter is a command, not a character.
            if ((e->modifiers() & Qt::ControlModifier) && typeable(ch))
                continue;
            if (typeable(ch) || ch == QLatin1Char('\b'))
                used = true;
            if (OnKeyPress)
                OnKeyPress(this, ch);
            // A handler drops a character by setting it to null.
            if (ch.isNull())
                continue;
            typeChar(ch);
        }
    } catch (const EExcelGridError&) {
        // A cell write outside the grid ends the key's work.
    }
    // Set last, because a typed character can turn an otherwise foreign key into a used one. Qt
    // passes key events that are not accepted on to the parent widget.
    e->setAccepted(used);
}

void TExcelGrid::keyReleaseEvent(QKeyEvent* e)
{
    int key = e->key();
    if (OnKeyUp)
        OnKeyUp(this, key, e->modifiers());
    e->accept();
}

// Ctrl is tested before Shift, so Ctrl with Shift follows the Ctrl table. In read-only mode
// moving, selecting and copying still work.
void TExcelGrid::handleKey(int key, Qt::KeyboardModifiers mods)
{
    if (mods & Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_Home:
            moveToCol(firstVisibleCol());
            moveToRow(0);
            selectCurrent();
            break;
        case Qt::Key_End:
            moveToCol(lastVisibleCol());
            moveToRow(RowCount() - 1);
            selectCurrent();
            break;
        case Qt::Key_Delete:
            // The last remaining row cannot be deleted with the key.
            if (!m_readOnly && RowCount() >= 2) {
                DeleteRow(FRow);
                selectCurrent();
            }
            break;
        case Qt::Key_C:
            CopyToClipboard();
            break;
        case Qt::Key_V:
            if (!m_readOnly)
                PasteFromClipboard();
            break;
        case Qt::Key_X:
            if (!m_readOnly)
                CutToClipboard();
            break;
        default:
            break;
        }
        return;
    }
    if (mods & Qt::ShiftModifier) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            shiftEnterStep();
            break;
        case Qt::Key_Left:
            // With Shift the arrows move the far end of the selection; FCol and FRow, and with
            // them the cell that receives typing, stay put.
            FCol2 = prevVisibleCol(FCol2);
            extendSelection();
            break;
        case Qt::Key_Right:
            FCol2 = nextVisibleCol(FCol2);
            extendSelection();
            break;
        case Qt::Key_Up:
            FRow2 = std::max(FRow2 - 1, 0);
            extendSelection();
            break;
        case Qt::Key_Down:
            FRow2 = std::min(FRow2 + 1, RowCount() - 1);
            extendSelection();
            break;
        default:
            break;
        }
        return;
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        enterStep();
        break;
    case Qt::Key_PageUp:
        // Page Up and Page Down go to the first and last row, whatever the height of the view.
        moveToRow(0);
        selectCurrent();
        break;
    case Qt::Key_PageDown:
        moveToRow(RowCount() - 1);
        selectCurrent();
        break;
    case Qt::Key_Home:
        moveToCol(firstVisibleCol());
        selectCurrent();
        break;
    case Qt::Key_End:
        moveToCol(lastVisibleCol());
        selectCurrent();
        break;
    case Qt::Key_Left:
        moveToCol(prevVisibleCol(FCol));
        selectCurrent();
        break;
    case Qt::Key_Right:
        moveToCol(nextVisibleCol(FCol));
        selectCurrent();
        break;
    case Qt::Key_Up: {
        const int last = RowCount() - 1;
        // Leaving an empty last row upwards removes it, which takes back the row that Down added.
        // The test on last keeps at least one row in the grid.
        if (m_autoAddRow && FRow == last && last != 0 && !m_readOnly) {
            bool empty = true;
            // Hidden columns count too: a text in one of them keeps the row.
            for (int c = 0; c < ColCount() && empty; ++c)
                empty = cellText(c, last).isEmpty();
            if (empty) {
                // With six rows, last is 5; five rows remain and the current cell goes to row 4.
                // The handler is told of row 5 after it has gone.
                setRowCount(last);
                moveToRow(RowCount() - 1);
                if (OnDeleteRow)
                    OnDeleteRow(this, last);
            } else {
                moveToRow(FRow - 1);
            }
        } else {
            moveToRow(std::max(FRow - 1, 0));
        }
        selectCurrent();
        break;
    }
    case Qt::Key_Down:
        if (m_autoAddRow && FRow == RowCount() - 1 && !m_readOnly) {
            // Down on the last row appends a row and steps into it before the handler is called,
            // so the handler gets the index of the new row.
            setRowCount(RowCount() + 1);
            moveToRow(RowCount() - 1);
            if (OnInsertRow)
                OnInsertRow(this, FRow);
        } else {
            moveToRow(std::min(FRow + 1, RowCount() - 1));
        }
        selectCurrent();
        break;
    case Qt::Key_Insert:
        if (!m_readOnly) {
            InsertRow(FRow < 0 ? 0 : FRow);
            selectCurrent();
        }
        break;
    case Qt::Key_Delete:
        // Delete does nothing while typed text is pending in m_buffString. Otherwise it empties
        // the selected block as user edits, unlike the fills of the Enter step, which are written
        // as program changes.
        if (m_buffString.isEmpty() && !m_readOnly) {
            BulkUpdate bulk(this);
            for (int c = FSelectArea.Left; c <= FSelectArea.Right; ++c)
                for (int r = FSelectArea.Top; r <= FSelectArea.Bottom; ++r)
                    SetCellText(c, r, true, QString());
        }
        break;
    default:
        break;
    }
}

// Each keystroke writes the whole of m_buffString, not an addition to the cell. In a cell holding
// "abc", typing 5 and then 6 after a move stores "5" and then "56".
void TExcelGrid::typeChar(QChar ch)
{
    if (!m_enabled || ColCount() == 0 || RowCount() == 0 || m_readOnly || FCol < 0 || FRow < 0)
        return;
    // A keystroke the screen refuses (OnCellChanging) is dropped from what
    // was typed, so the next accepted one does not store it after all.
    const QString before = m_buffString;
    if (ch == QLatin1Char('\b')) {
        HideEditor();
        // Chopping an empty buffer leaves it empty, so Backspace straight after a move clears the
        // cell.
        m_buffString.chop(1);
        if (!SetCellText(FCol, FRow, true, m_buffString))
            m_buffString = before;
    } else if (typeable(ch)) {
        bool allowed = true;
        if (OnFilterChar)
            OnFilterChar(this, FCol, FRow, ch, allowed);
        if (!allowed)
            return;
        // The editor is closed after the filter has agreed, so a refused character leaves the
        // display as it was.
        HideEditor();
        m_buffString.append(ch);
        if (!SetCellText(FCol, FRow, true, m_buffString))
            m_buffString = before;
    } else {
        return;
    }
    EnsureVisible(FCol, FRow);
    showTypingCaret(FCol, FRow);
}

// Takes text committed by an input method and stores it in one write, so that a change handler
// sees the finished word and not its single characters.
void TExcelGrid::typeText(const QString& text)
{
    if (!m_enabled || ColCount() == 0 || RowCount() == 0 || m_readOnly || FCol < 0 || FRow < 0)
        return;
    QString kept;
    for (QChar ch : text) {
        // The screen's key filter and the character filter see each
        // character, as they see typed ones.
        if (OnKeyPress)
            OnKeyPress(this, ch);
        // There is no one-byte limit here as there is in typeable, so Chinese text gets through.
        if (ch.isNull() || !ch.isPrint())
            continue;
        bool allowed = true;
        if (OnFilterChar)
            OnFilterChar(this, FCol, FRow, ch, allowed);
        if (allowed)
            kept.append(ch);
    }
    if (kept.isEmpty())
        return;
    HideEditor();
    // The buffer grows after the write has been accepted, so a refusal needs no undoing: with "ab"
    // typed and "c" refused it is still "ab".
    if (!SetCellText(FCol, FRow, true, m_buffString + kept))
        return;
    m_buffString.append(kept);
    EnsureVisible(FCol, FRow);
    showTypingCaret(FCol, FRow);
}

void TExcelGrid::inputMethodEvent(QInputMethodEvent* e)
{
    try {
        // Text still being composed is not shown or stored by the grid; it waits for the commit.
        if (!e->commitString().isEmpty())
            typeText(e->commitString());
    } catch (const EExcelGridError&) {
        // A cell write outside the grid ends the typing.
    }
    e->accept();
}

QVariant TExcelGrid::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return m_enabled && !m_readOnly;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle: {
        // The input method's window opens at the current cell.
        const TGridRect rc = m_geo.cellClientRect(FCol, FRow);
        const QRect cell(rc.Left, rc.Top, rc.Right - rc.Left, rc.Bottom - rc.Top);
        // The cell rectangle is in viewport coordinates while Qt expects the answer in those of
        // the grid widget, hence the mapping.
        return QRect(viewport()->mapTo(this, cell.topLeft()), cell.size());
    }
    case Qt::ImHints:
        return int(Qt::ImhNone);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// ---------------------------------------------------------------- mouse

void TExcelGrid::setCursorValue(int v)
{
    if (v == m_cursorValue)
        return;
    m_cursorValue = v;
    viewport()->setCursor(cursorFor(v));
}

namespace
{
// The values returned are cursor numbers that pressAt also uses as drag modes, so a new kind of
// hit needs a case there and in dragTo.
int cursorForHit(TGridHittest h)
{
    switch (h) {
    case gtCell:
        return TExcelGrid::crPlus;
    case gtSmallBox:
        return TExcelGrid::crCross;
    case gtLeft:
        return TExcelGrid::crRight;
    case gtTop:
        return TExcelGrid::crDown;
    case gtLeftTop:
        return TExcelGrid::crLeftTop;
    case gtColSizing:
        return TExcelGrid::crHSplit;
    default:
        return TExcelGrid::crDefault;
    }
}
} // namespace

// The hit test is repeated at the press, and its result stays in m_dragMode until the release;
// dragTo follows it even when the pointer leaves the zone where the drag began.
void TExcelGrid::pressAt(const QPoint& pos, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    setCursorValue(cursorForHit(GetHitTestInfo(pos.x(), pos.y())));
    m_dragMode = m_cursorValue;
    // Without cells there is nothing to select, but a column border can still be dragged.
    if (ColCount() == 0 || RowCount() == 0) {
        if (m_dragMode == crHSplit) {
            HideEditor();
            m_sizingColX = m_geo.colLeft(m_sizingCol);
        }
        return;
    }
    switch (m_dragMode) {
    case crPlus: {
        m_buffString.clear();
        const int c = m_geo.cellColAt(pos.x());
        const int r = m_geo.cellRowAt(pos.y());
        // Pressing the current cell again opens the editor, unless the grid or the column is
        // read-only. Scrolling comes first because ShowEdit places the editor by the current
        // offsets.
        if (c == FCol && r == FRow) {
            EnsureVisible(c, r);
            if (!m_readOnly && !m_columns->Items(c)->m_readOnly)
                m_edit->ShowEdit(c, r);
        } else {
            EnsureVisible(c, r);
            moveToCol(c);
            moveToRow(r);
            FCol2 = c;
            FRow2 = r;
            setSelectAreaImpl({ c, r, c, r }, false);
        }
        reportCell();
        break;
    }
    case crCross:
        HideEditor();
        // The selection at this moment is the source of the fill. dragTo then widens the selection
        // and fillStep, on release, copies the source over it.
        m_smallBoxArea = FSelectArea;
        break;
    case crRight: {
        const int r = m_geo.cellRowAt(pos.y());
        moveToRow(r);
        moveToCol(0);
        // Remembers the row under the pointer, so that dragTo acts when another row is reached and
        // not on each small movement.
        m_lastHover = r;
        m_buffString.clear();
        EnsureVisible(0, r);
        // The current cell sits in the first column and the moving end in the last, so the
        // selection covers the whole row.
        FCol2 = ColCount() - 1;
        FRow2 = r;
        m_smallBoxPos = 2;
        setSelectAreaImpl({ 0, r, ColCount() - 1, r }, true);
        reportCell();
        if (OnGutterClick)
            OnGutterClick(this, r, button, mods);
        break;
    }
    case crDown: {
        const int c = m_geo.cellColAt(pos.x());
        moveToCol(c);
        moveToRow(0);
        m_lastHover = c;
        m_buffString.clear();
        EnsureVisible(c, 0);
        FCol2 = c;
        FRow2 = RowCount() - 1;
        m_smallBoxPos = 1;
        setSelectAreaImpl({ c, 0, c, RowCount() - 1 }, true);
        reportCell();
        if (OnHeaderClick)
            OnHeaderClick(this, c, button, mods);
        break;
    }
    case crLeftTop:
        moveToCol(0);
        moveToRow(0);
        m_buffString.clear();
        EnsureVisible(0, 0);
        FCol2 = ColCount() - 1;
        FRow2 = RowCount() - 1;
        setSelectAreaImpl({ 0, 0, ColCount() - 1, RowCount() - 1 }, false);
        reportCell();
        break;
    case crHSplit:
        HideEditor();
        m_sizingColX = m_geo.colLeft(m_sizingCol);
        break;
    default:
        break;
    }
}

void TExcelGrid::mousePressEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    m_pressed = true;
    if (m_enabled) {
        try {
            pressAt(pos, e->button(), e->modifiers());
        } catch (const EExcelGridError&) {
        }
    }
    if (OnMouseDown)
        OnMouseDown(this, e->button(), e->modifiers(), pos.x(), pos.y());
    // The grid takes the focus even when the press has just opened the editor. Characters then go
    // to typeChar, which closes the editor again, until a click into the editor enters it.
    setFocus(Qt::MouseFocusReason);
    e->accept();
}

void TExcelGrid::dragTo(const QPoint& pos)
{
    if (ColCount() == 0 || RowCount() == 0) {
        if (m_dragMode != crHSplit)
            return;
    }
    switch (m_dragMode) {
    case crPlus: {
        // The clamped lookups let a drag beyond the grid select up to its edge. The gutter and
        // header drags below use lookups that can fail, and ignore such positions.
        const int c = m_geo.cellColAt(pos.x());
        const int r = m_geo.cellRowAt(pos.y());
        setSelectAreaImpl({ std::min(FCol, c), std::min(FRow, r), std::max(FCol, c), std::max(FRow, r) }, false);
        FCol2 = c;
        FRow2 = r;
        EnsureVisible(c, r);
        break;
    }
    case crCross: {
        if (m_smallBoxArea.Left < 0)
            break;
        const int c = m_geo.cellColAt(pos.x());
        const int r = m_geo.cellRowAt(pos.y());
        const TGridRect a = m_smallBoxArea;
        // The selection is the source joined with the cell under the pointer, so it cannot become
        // smaller than the source. Source columns 1 to 2 in row 3 and a pointer at column 4, row 2
        // give columns 1 to 4 and rows 2 to 3.
        setSelectAreaImpl(
            { std::min(a.Left, c), std::min(a.Top, r), std::max(a.Right, c), std::max(a.Bottom, r) }, false);
        FCol2 = c;
        FRow2 = r;
        EnsureVisible(c, r);
        break;
    }
    case crRight: {
        const int r = m_geo.rowFromY(pos.y());
        if (r < 0 || r == m_lastHover)
            break;
        m_lastHover = r;
        FRow2 = r;
        m_smallBoxPos = 2;
        setSelectAreaImpl({ 0, std::min(r, FRow), ColCount() - 1, std::max(r, FRow) }, true);
        break;
    }
    case crDown: {
        const int c = m_geo.colFromX(pos.x());
        if (c < 0 || c == m_lastHover)
            break;
        m_lastHover = c;
        FCol2 = c;
        m_smallBoxPos = 1;
        setSelectAreaImpl({ std::min(c, FCol), 0, std::max(c, FCol), RowCount() - 1 }, true);
        break;
    }
    case crHSplit: {
        if (m_sizingCol < 0 || m_sizingCol >= ColCount())
            break;
        // Converts the pointer into a distance from the column's left edge. With x at 150, a
        // scroll offset of 30, the column at 80 and a gutter of 20, the width is 150 + 30 - 80 -
        // 20 = 80. The least width is 5.
        const int w = std::max(5, pos.x() + m_geo.horzOffset - m_sizingColX - m_geo.fixedWidth);
        TColumn* col = m_columns->Items(m_sizingCol);
        if (!m_geo.fitToWidth) {
            // Written directly and not through setWidth, which would report a column change for
            // each movement; the layout is updated once below.
            col->m_width = w;
        } else {
            // With fitted widths the neighbour on the right gives or takes the space, and the last
            // column has none.
            if (m_sizingCol >= ColCount() - 1)
                break;
            TColumn* next = m_columns->Items(m_sizingCol + 1);
            int total = 0;
            for (int i = 0; i < ColCount(); ++i)
                if (m_columns->Items(i)->m_visible)
                    total += m_columns->Items(i)->m_width;
            // The space the two columns share. With a viewport of 400, a gutter of 20 and widths
            // 100, 120 and 160, dragging the first gives 400 + 100 + 120 - 20 - 380 = 220. A width
            // of 150 leaves 70 for the neighbour; 218 would leave 2, so they become 215 and 5.
            const int s = viewport()->width() + col->m_width + next->m_width - m_geo.fixedWidth - total;
            if (s > 10) {
                col->m_width = w;
                next->m_width = s - w;
                if (next->m_width < 5) {
                    col->m_width = s - 5;
                    next->m_width = 5;
                }
            }
        }
        UpdateLayout();
        repaintRightOf(m_geo.fixedWidth);
        break;
    }
    default:
        break;
    }
}

void TExcelGrid::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (!m_enabled) {
        setCursorValue(crDefault);
    } else if ((e->buttons() & Qt::LeftButton) && m_pressed) {
        try {
            dragTo(pos);
        } catch (const EExcelGridError&) {
        }
    } else if (e->buttons() == Qt::NoButton) {
        // The cursor follows the pointer when no button is down; during a drag it keeps the shape
        // set by the press.
        setCursorValue(cursorForHit(GetHitTestInfo(pos.x(), pos.y())));
    }
    if (OnMouseMove)
        OnMouseMove(this, e->button(), e->modifiers(), pos.x(), pos.y());
    e->accept();
}

// Copies the source block over the widened selection. Column positions count visible columns, so
// hidden ones are skipped and receive nothing.
void TExcelGrid::fillStep()
{
    if (m_smallBoxArea.Left < 0)
        return;
    {
        BulkUpdate bulk(this);
        std::vector<int> targets;
        for (int c = FSelectArea.Left; c <= FSelectArea.Right; ++c)
            if (c >= 0 && c < ColCount() && m_columns->Items(c)->m_visible)
                targets.push_back(c);
        const TGridRect src = m_smallBoxArea;
        const auto qIt = std::find(targets.begin(), targets.end(), src.Left);
        // q is the position of the source's first column among the visible targets, or 0 when that
        // column is not among them.
        const int q = qIt == targets.end() ? 0 : static_cast<int>(qIt - targets.begin());
        const int sw = std::max(1, src.Right - src.Left + 1);
        const int sh = std::max(1, src.Bottom - src.Top + 1);
        for (int p = 0; p < static_cast<int>(targets.size()); ++p) {
            for (int r = FSelectArea.Top; r <= FSelectArea.Bottom; ++r) {
                const FillSource from = fillSourceCell(p, r, q, sw, src.Top, sh);
                // A position that matches no target column leaves the cell unchanged.
                if (from.pos < 0 || from.pos >= static_cast<int>(targets.size()))
                    continue;
                // Copy first: the source text may be the target's own.
                const QString text = cellText(targets[static_cast<size_t>(from.pos)], from.row);
                SetCellText(targets[static_cast<size_t>(p)], r, true, text);
            }
        }
        m_smallBoxArea = { -1, -1, -1, -1 };
        m_buffString.clear();
    }
}

void TExcelGrid::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    if (m_dragMode == crCross && m_pressed) {
        try {
            if (!m_readOnly)
                fillStep();
        } catch (const EExcelGridError&) {
        }
        // Repeated here because fillStep is skipped in read-only mode and may end early on an
        // error; a negative Left means that no fill is pending.
        m_smallBoxArea = { -1, -1, -1, -1 };
        repaintBody();
    }
    if (m_enabled)
        setCursorValue(cursorForHit(GetHitTestInfo(pos.x(), pos.y())));
    m_lastHover = -1;
    // Worked out before m_pressed is cleared. A click needs a press in the grid and a release of
    // the left button inside the viewport.
    const bool click = m_pressed && e->button() == Qt::LeftButton && viewport()->rect().contains(pos);
    // The drag state is cleared before the handlers run, so a handler that opens a dialog does not
    // leave a drag going.
    m_pressed = false;
    m_dragMode = crDefault;
    if (OnMouseUp)
        OnMouseUp(this, e->button(), e->modifiers(), pos.x(), pos.y());
    if (click && OnClick)
        OnClick(this);
    e->accept();
}

void TExcelGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Qt sends this event in place of the second press. Treating it as a press lets a double click
    // on a cell open its editor and keeps the following release a click.
    mousePressEvent(e);
    if (OnDblClick)
        OnDblClick(this);
}

// ---------------------------------------------------------------- focus

void TExcelGrid::focusInEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusInEvent(e);
    repaintBody();
}

void TExcelGrid::focusOutEvent(QFocusEvent* e)
{
    QAbstractScrollArea::focusOutEvent(e);
    // The focus has only moved into the grid's own editor; closing it here would make it
    // impossible to enter.
    if (QApplication::focusWidget() == m_edit)
        return;
    HideEditor();
    m_caretShown = false;
    if (!m_isEditing)
        repaintBody();
}

// ---------------------------------------------------------------- clipboard

QString TExcelGrid::SelectionText() const
{
    const TGridRect a = FSelectArea;
    if (ColCount() == 0 || RowCount() == 0 || a.Left < 0 || a.Top < 0)
        return {};
    QString out;
    // Rows end with CR LF, the last one included, which ClipboardTable does not read as an extra
    // row. Two rows of two cells give a TAB b CR LF c TAB d CR LF.
    for (int r = a.Top; r <= a.Bottom; ++r) {
        if (a.Left < ColCount() && m_columns->Items(a.Left)->m_visible)
            out += clipboardField(cellText(a.Left, r));
        for (int c = a.Left + 1; c <= a.Right && c < ColCount(); ++c) {
            if (!m_columns->Items(c)->m_visible)
                continue;
            out += QLatin1Char('\t');
            out += clipboardField(cellText(c, r));
        }
        out += QLatin1String("\r\n");
    }
    return out;
}

void TExcelGrid::CopyToClipboard()
{
    QGuiApplication::clipboard()->setText(SelectionText());
}

void TExcelGrid::CutToClipboard()
{
    QGuiApplication::clipboard()->setText(SelectionText());
    // The text is on the clipboard before the first cell is emptied. Hidden columns are not
    // cleared, as they were not copied either.
    const TGridRect a = FSelectArea;
    BulkUpdate bulk(this);
    for (int r = a.Top; r <= a.Bottom; ++r)
        for (int c = a.Left; c <= a.Right && c < ColCount(); ++c)
            if (c >= 0 && m_columns->Items(c)->m_visible)
                SetCellText(c, r, true, QString());
}

void TExcelGrid::PasteFromClipboard()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasText())
        return;
    const QString text = mime->text();
    if (ColCount() == 0 || RowCount() == 0 || FCol < 0 || FRow < 0)
        return;
    HideEditor();
    BulkUpdate bulk(this);
    const ClipboardTable table(text);
    if (table.rowCount() == 0)
        return;

    // With one cell selected the table keeps its own size and spreads right and down from that
    // cell. Fields beyond the last column are dropped.
    if (oneCellSelected()) {
        for (int i = 0; i < table.rowCount(); ++i) {
            const int row = FRow + i;
            const std::vector<QString> fields = table.row(i);
            size_t f = 0;
            for (int c = FCol; c < ColCount() && f < fields.size(); ++c) {
                // A hidden column uses up no field: three fields pasted at column 2 with column 3
                // hidden go to columns 2, 4 and 5.
                if (!m_columns->Items(c)->m_visible)
                    continue;
                if (row > RowCount() - 1) {
                    if (!m_autoAddRow)
                        return;
                    // Rows are filled from the top, so the row needed is at most one past the end
                    // and a single new row is enough.
                    AddRow();
                    // A row limit kept by the screen (for example in its
                    // OnInsertRow) ends the paste with the rows that fit.
                    if (row > RowCount() - 1)
                        return;
                }
                SetCellText(c, row, true, fields[f++]);
            }
        }
        return;
    }

    // A larger selection fixes the size: the table repeats to fill it or is cut off at its edge,
    // and no rows are added.
    const TGridRect a = FSelectArea;
    std::vector<int> cols;
    for (int c = a.Left; c <= a.Right && c < ColCount(); ++c)
        if (c >= 0 && m_columns->Items(c)->m_visible)
            cols.push_back(c);
    for (int r = a.Top; r <= a.Bottom && r < RowCount(); ++r) {
        // Two copied rows over five selected ones are used in the order 0, 1, 0, 1, 0. The table
        // has at least one row by now, so the division is valid.
        const std::vector<QString> fields = table.row((r - a.Top) % table.rowCount());
        // fields has at least one entry, because row() pads to fieldCount(). A single copied value
        // therefore fills the whole selection.
        for (size_t k = 0; k < cols.size(); ++k)
            SetCellText(cols[k], r, true, fields[k % fields.size()]);
    }
}
