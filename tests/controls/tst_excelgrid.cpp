// The spreadsheet grid as a user and a screen drive it: cell store and rows,
// typing, Enter, selection, the in-place editor, the fill handle, the
// clipboard, automatic rows, read-only columns, the merged header, merged
// body areas, the companion grid and the painting of the last row.
#include "controls/ExcelGrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace
{

// Fixture for most tests: a shown, active and focused TExcelGrid plus a log of what OnCellChange
// reported. The helpers turn cell indexes into viewport pixels through CellClientRect and send
// real Qt events, so a test goes through the same handlers as a user. The handler set in the
// constructor captures this, so a Grid must stay where it was built.
struct Grid {
    std::unique_ptr<TExcelGrid> g;
    // Filled only while the constructor's handler is in place; a test that assigns its own
    // OnCellChange stops this log.
    QStringList changes; // "col,row=text" per OnCellChange

    explicit Grid(int cols, int rows, QSize size = { 500, 300 })
    {
        g = std::make_unique<TExcelGrid>();
        g->setColCount(cols);
        g->setRowCount(rows);
        // Set after the column and row counts, so the log starts with the test's own actions. The
        // text arrives by reference and a handler may change it; this one only reads it.
        g->OnCellChange = [this](TExcelGrid*, int c, int r, QString& s) {
            changes << QStringLiteral("%1,%2=%3").arg(c).arg(r).arg(s);
        };
        g->resize(size);
        g->show();
        g->activateWindow();
        // Key and focus checks need an active window. Activation is asynchronous on many
        // platforms, so wait for it before setFocus, or hasFocus and the key routing would depend
        // on timing.
        QVERIFY(QTest::qWaitForWindowActive(g.get()));
        g->setFocus();
    }
    TExcelGrid* operator->() const { return g.get(); }
    // Mouse events and painting belong to the viewport of the scroll area, while key events go to
    // the grid itself. Cell rectangles are in viewport coordinates.
    QWidget* vp() const { return g->viewport(); }
    // Follows scrolling and column widths because it asks the grid for the rectangle at the time
    // of the call. Take the point again after either has changed.
    QPoint centre(int c, int r) const
    {
        const TGridRect rc = g->CellClientRect(c, r);
        return { (rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2 };
    }
    // A click on a cell that is already current opens the in-place editor, and a new grid starts
    // with (0,0) current. So one click on (0,0) can start editing, while another cell needs two.
    void click(int c, int r) const { QTest::mouseClick(vp(), Qt::LeftButton, {}, centre(c, r)); }
    // Press, one move straight to the target, release, all sent directly to the viewport. No steps
    // in between are sent, so the grid has to work out the range from the end points alone.
    void drag(QPoint from, QPoint to) const
    {
        QMouseEvent press(
            QEvent::MouseButtonPress, from, vp()->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp(), &press);
        // For a move, Qt reports no changed button but lists the left one as held; the held state
        // is what tells a drag from plain hovering.
        QMouseEvent move(QEvent::MouseMove, to, vp()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp(), &move);
        QMouseEvent release(
            QEvent::MouseButtonRelease, to, vp()->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(vp(), &release);
    }
    // Sent to the grid even when its editor is open. Tests that want the editor to get the key
    // pass Editor() to QTest themselves.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) const
    {
        QTest::keyClick(g.get(), static_cast<Qt::Key>(k), m);
    }
    // Reads rows 0 to RowCount()-1, so comparing the result with a list checks the row count as
    // well as the texts.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < g->RowCount(); ++r)
            out << g->Cells(c, r);
        return out;
    }
};

QString clipboardText()
{
    return QGuiApplication::clipboard()->text();
}

} // namespace

// Qt Test runs the private slots in the order of declaration and pairs a slot named x_data with x,
// calling x once per row. The tests build their own grids and share nothing but the clipboard, so
// they can be run singly.
class TestExcelGrid : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The clipboard outlives a test, so without
    // this a paste could pick up text left by an earlier one.
    void init() { QGuiApplication::clipboard()->clear(); }

    void initialState();
    void rowCountKeepsLines();
    void addInsertDeleteRows();
    void cellBounds();
    void programWritesFireNothing();
    void colCountAndCurrentCell();

    void typingReplacesThenExtends();
    void typingRespectsFilters();
    void enterMovesDown();
    void enterStepsThroughRange();
    void enterFills_data();
    void enterFills();
    void cellAssignment();
    void arrowsAndShiftSelect();
    void mouseSelection();
    void headerAndGutterSelection();
    void deleteKeyAndRowKeys();
    void autoRows();

    void inPlaceEditor();
    void refusedEditsAreDropped();
    void tabLeavesTheGrid();
    void windowShortcutsLeaveGridKeys();
    void inputMethodTypesIntoCell();
    void fillHandleRepeatsBlock();
    void fillHandleSkipsReadOnly();

    void copyPasteRoundTrip();
    void pasteCases_data();
    void pasteCases();
    void copyQuotesCellsThatNeedIt();
    void pasteStopsAtRowLimit();
    void pasteIntoReadOnlyColumn();
    void cutEmptiesVisibleCells();
    void readOnlyGrid();
    void disabledGrid();

    void mergedHeaderLayout();
    void mergedBodyAreas();
    void companionGrid();
    void scrolling();
    void lastRowPaintedAfterWheel();
    void columnBorderDrag();
    void cursorsDrawn();
    void fixedCellTexts_data();
    void fixedCellTexts();
    void ownCellDrawing();
    void removingColumnsKeepsCurrentCell();
    void autoColumnWidth();
    void borderDragKeepsFittedWidth();
    void suspendedPainting();
};

// Uses a bare grid that is never shown, because the fixture would change the size and the row and
// column counts whose defaults are checked here.
void TestExcelGrid::initialState()
{
    TExcelGrid g;
    QCOMPARE(g.RowCount(), 5);
    QCOMPARE(g.ColCount(), 0);
    QCOMPARE(g.DefRowHeight(), 18);
    QCOMPARE(g.DefColWidth(), 80);
    QCOMPARE(g.GutterKind(), gkBlank);
    QCOMPARE(g.GutterWidth(), 20);
    QCOMPARE(g.HeaderLine(), 1);
    QCOMPARE(g.AlternateColor(), QColor(0xA6, 0xCA, 0xF0));
    QCOMPARE(g.GridColor(), QColor(0, 0x80, 0));
    QCOMPARE(g.HeaderColor(), QColor(0xC0, 0xDC, 0xC0));
    QCOMPARE(g.HeaderDarkColor(), QColor(0, 0x80, 0x80));
    QCOMPARE(g.SelectionColor(), QColor(0xFF, 0xFF, 0xCA));
    QVERIFY(g.Flat());
    QVERIFY(g.ShowGrid());
    QVERIFY(g.Enabled());
    QCOMPARE(g.size(), QSize(200, 200));
    // The fill handle's rectangle gets its place while painting, so it is all -1 in a grid that
    // has not been painted.
    QCOMPARE(g.SmallBox(), (TGridRect { -1, -1, -1, -1 }));
    // A column added through the collection takes its width from DefColWidth and its colour from
    // the grid.
    TColumn* c = g.Columns().Add();
    QCOMPARE(c->Title(), QStringLiteral("MyTitle"));
    QCOMPARE(c->Width(), 80);
    QCOMPARE(c->HorzAlign(), haLeft);
    QCOMPARE(c->VertAlign(), vaCenter);
    QCOMPARE(c->Color(), g.Color());
    QCOMPARE(c->DisplayName(), QStringLiteral("MyTitle"));
    // With an empty title the display name falls back to "Column " and the index, here 0.
    c->setTitle(QString());
    QCOMPARE(c->DisplayName(), QStringLiteral("Column 0"));
}

// Lowering the row count hides lines but does not discard them: going from 10 rows to 3 and back
// brings "9" in row 9 back. Clear does the opposite, emptying the texts and leaving the row count
// at 10.
void TestExcelGrid::rowCountKeepsLines()
{
    Grid t(2, 10);
    for (int r = 0; r < 10; ++r)
        t->setCells(0, r, QString::number(r));
    t->setRowCount(3);
    // A hidden line is out of bounds for reading although its text is still stored.
    QVERIFY_THROWS_EXCEPTION(EExcelGridError, t->Cells(0, 5));
    t->setRowCount(10);
    QCOMPARE(t->Cells(0, 9), QStringLiteral("9"));
    t->Clear();
    QCOMPARE(t.column(0), QStringList(10, QString()));
    QCOMPARE(t->RowCount(), 10);
    QVERIFY(t.changes.isEmpty());
}

// Covers the row calls made by the program. Their events carry the index of the row concerned and
// stay silent when the index is out of range.
void TestExcelGrid::addInsertDeleteRows()
{
    Grid t(2, 4);
    QList<int> inserted;
    QList<int> deleted;
    t->OnInsertRow = [&](TExcelGrid*, int r) { inserted << r; };
    t->OnDeleteRow = [&](TExcelGrid*, int r) { deleted << r; };
    for (int r = 0; r < 4; ++r)
        t->setCells(0, r, QStringLiteral("r%1").arg(r));
    // Leaves "r2" and "r3" stored below the visible rows, so the AddRow that follows has old text
    // to clear.
    t->setRowCount(2);
    // A new row is empty even though the column still had text there.
    QCOMPARE(t->AddRow(), 2);
    QCOMPARE(t->Cells(0, 2), QString());
    QCOMPARE(inserted, QList<int> { 2 });

    // Rows are now r0, r1 and the empty new one. Inserting at 1 pushes r1 to row 2 and makes four
    // rows.
    t->InsertRow(1);
    QCOMPARE(t.column(0), (QStringList { "r0", "", "r1", "" }));
    t->InsertRow(t->RowCount()); // after the last row: nothing
    QCOMPARE(t->RowCount(), 4);
    QCOMPARE(inserted, (QList<int> { 2, 1 }));

    t->DeleteRow(1);
    QCOMPARE(t.column(0), (QStringList { "r0", "r1", "" }));
    QCOMPARE(deleted, QList<int> { 1 });
    // Three rows remain, so index 7 names none: no exception, no event, and the earlier list stays
    // as it was.
    t->DeleteRow(7);
    QCOMPARE(deleted, QList<int> { 1 });

    Grid one(1, 1);
    // Starts at -2, which is neither a row index nor the -1 used for "no current row", so a
    // handler that never ran cannot pass for one that did.
    int fired = -2;
    one->OnDeleteRow = [&](TExcelGrid*, int r) { fired = r; };
    // The program may delete the last remaining row. The current cell then becomes (-1,-1), and
    // the event still reports row 0.
    one->DeleteRow(0);
    QCOMPARE(one->RowCount(), 0);
    QCOMPARE(one->Col(), -1);
    QCOMPARE(one->Row(), -1);
    QCOMPARE(fired, 0);
}

// Indexes outside the grid throw for Cells, setCells and setObjects, while Objects answers with
// null. A grid without columns is the exception: a write to it is dropped quietly.
void TestExcelGrid::cellBounds()
{
    Grid t(3, 2);
    QVERIFY_THROWS_EXCEPTION(EExcelGridError, t->Cells(3, 0));
    QVERIFY_THROWS_EXCEPTION(EExcelGridError, t->setCells(0, 2, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(EExcelGridError, t->Cells(-1, 0));
    QCOMPARE(t->Objects(3, 0), nullptr);
    QVERIFY_THROWS_EXCEPTION(EExcelGridError, t->setObjects(3, 0, nullptr));
    try {
        t->setCells(5, 0, QStringLiteral("x"));
    } catch (const EExcelGridError& e) {
        // The wording is checked as well, so changing the exception text breaks this test.
        QCOMPARE(QString::fromLatin1(e.what()), QStringLiteral("Cell Index out of bound."));
    }
    // The object slot holds a bare pointer beside the text. Setting it leaves the text of the same
    // cell empty.
    int tag = 7;
    t->setObjects(1, 1, &tag);
    QCOMPARE(t->Objects(1, 1), static_cast<CellObject>(&tag));
    QCOMPARE(t->Cells(1, 1), QString());

    TExcelGrid empty;
    empty.setCells(0, 0, QStringLiteral("dropped")); // no columns: nothing happens
    QCOMPARE(empty.ColCount(), 0);
}

// setCells is the program's route: it ignores read-only columns and calls neither OnCellChanging
// nor OnCellChange. That lets a handler write cells without setting itself off again.
void TestExcelGrid::programWritesFireNothing()
{
    Grid t(2, 2);
    int changing = 0;
    t->OnCellChanging = [&](TExcelGrid*, int, int, bool&) { ++changing; };
    t->Columns()[1]->setReadOnly(true);
    t->setCells(1, 0, QStringLiteral("kept")); // program writes pass read-only columns
    QCOMPARE(t->Cells(1, 0), QStringLiteral("kept"));
    t->setCells(0, 0, QStringLiteral("a"));
    // The same text a second time, so both a changing and an unchanged write are covered.
    t->setCells(0, 0, QStringLiteral("a"));
    QCOMPARE(changing, 0);
    QVERIFY(t.changes.isEmpty());
}

// The current cell is kept inside the grid when columns or rows go away, and the selection shrinks
// along with it.
void TestExcelGrid::colCountAndCurrentCell()
{
    Grid t(4, 3);
    QList<QPoint> reported;
    t->OnColRowChanged = [&](TExcelGrid*, int c, int r) { reported << QPoint(c, r); };
    t->setCol(3);
    t->setRow(2);
    // Each setter reports once with the full position, so setRow(2) repeats the column 3 set just
    // before it.
    QCOMPARE(reported, (QList<QPoint> { { 3, 0 }, { 3, 2 } }));
    // Column 3 no longer exists, so the current column drops to the last one, 1, while row 2
    // stays.
    t->setColCount(2);
    QCOMPARE(t->Col(), 1);
    QCOMPARE(t->SelectArea(), (TGridRect { 1, 2, 1, 2 }));
    t->setRowCount(1);
    QCOMPARE(t->Row(), 0);
    QCOMPARE(reported.last(), QPoint(1, 0));
    // With no columns left there is no valid index, hence -1 and not 0.
    t->setColCount(0);
    QCOMPARE(t->Col(), -1);
}

// BuffString holds what has been typed since the cell became current. While it is empty the next
// character replaces the cell's text; after that each character extends it. Moving to another cell
// empties it.
void TestExcelGrid::typingReplacesThenExtends()
{
    Grid t(3, 3);
    t->setCells(0, 0, QStringLiteral("345"));
    // "1" replaces "345", and "2" makes "12". The text is stored after every key, so the log shows
    // "1" and "12" and, after Backspace, "1" again.
    QTest::keyClicks(t.g.get(), QStringLiteral("12"));
    QCOMPARE(t->Cells(0, 0), QStringLiteral("12"));
    QCOMPARE(t->BuffString(), QStringLiteral("12"));
    QVERIFY(t->CaretShown());
    t.key(Qt::Key_Backspace);
    QCOMPARE(t->Cells(0, 0), QStringLiteral("1"));
    QCOMPARE(t.changes, (QStringList { "0,0=1", "0,0=12", "0,0=1" }));

    t->setCells(1, 0, QStringLiteral("old"));
    t.key(Qt::Key_Right);
    // With nothing typed yet, Backspace clears the whole cell and does not take one character off
    // "old".
    QVERIFY(t->BuffString().isEmpty());
    t.key(Qt::Key_Backspace); // right after the cell became current: empties it
    QCOMPARE(t->Cells(1, 0), QString());

    // A character above the one-byte range is not typed straight in.
    QTest::sendKeyEvent(QTest::Click, t.g.get(), Qt::Key_unknown, QStringLiteral("型"), Qt::NoModifier);
    QCOMPARE(t->Cells(1, 0), QString());
}

// A typed character passes three gates in turn: OnKeyPress may blank it, OnFilterChar may disallow
// it, and OnCellChanging may refuse the resulting change. After that OnCellChange may still
// rewrite the text that is stored.
void TestExcelGrid::typingRespectsFilters()
{
    Grid t(2, 2);
    // A null character means the key is dropped. It then never reaches OnFilterChar, which is why
    // "a" is missing from the filtered list below.
    t->OnKeyPress = [](TExcelGrid*, QChar& k) {
        if (k.isLetter())
            k = QChar();
    };
    QStringList filtered;
    t->OnFilterChar = [&](QObject* sender, int, int, QChar ch, bool& allowed) {
        filtered << QStringLiteral("%1:%2").arg(sender->metaObject()->className()).arg(ch);
        allowed = ch != QLatin1Char('9');
    };
    bool refuse = false;
    t->OnCellChanging = [&](TExcelGrid*, int, int, bool& can) { can = !refuse; };
    // "1" and "2" pass, "a" is blanked by the key handler, and "9" reaches the character filter
    // and is refused there. The cell ends up as "12".
    QTest::keyClicks(t.g.get(), QStringLiteral("1a29"));
    QCOMPARE(t->Cells(0, 0), QStringLiteral("12"));
    QCOMPARE(filtered, (QStringList { "TExcelGrid:1", "TExcelGrid:2", "TExcelGrid:9" }));
    refuse = true;
    QTest::keyClicks(t.g.get(), QStringLiteral("3"));
    QCOMPARE(t->Cells(0, 0), QStringLiteral("12"));

    // OnCellChange decides what is stored.
    refuse = false;
    // This takes the place of the fixture's recording handler, so changes no longer grows from
    // here on.
    t->OnCellChange = [](TExcelGrid*, int, int, QString& s) { s = s.toUpper(); };
    t->OnKeyPress = nullptr;
    // Moving on starts a fresh cell, so "ab" is not added to the "12" above.
    t.key(Qt::Key_Down);
    QTest::keyClicks(t.g.get(), QStringLiteral("ab"));
    QCOMPARE(t->Cells(0, 1), QStringLiteral("AB"));
}

// Enter with a single selected cell goes one row down and Shift+Enter one row up. On the last row
// Enter stays put, as the grid does not add rows here.
void TestExcelGrid::enterMovesDown()
{
    Grid t(2, 3);
    QTest::keyClicks(t.g.get(), QStringLiteral("a"));
    t.key(Qt::Key_Return);
    QCOMPARE(t->Row(), 1);
    QCOMPARE(t->SelectArea(), (TGridRect { 0, 1, 0, 1 }));
    QTest::keyClicks(t.g.get(), QStringLiteral("b"));
    t.key(Qt::Key_Enter);
    t.key(Qt::Key_Return); // stays on the last row
    QCOMPARE(t->Row(), 2);
    QCOMPARE(t.column(0), (QStringList { "a", "b", "" }));
    t.key(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(t->Row(), 1);
}

// With a range selected, Enter walks inside it and leaves the range as it is: down each column,
// then to the top of the next, and from the last cell back to the first. Shift+Enter walks the
// same path backwards.
void TestExcelGrid::enterStepsThroughRange()
{
    Grid t(3, 3);
    t.key(Qt::Key_Right, Qt::ShiftModifier);
    t.key(Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(t->SelectArea(), (TGridRect { 0, 0, 1, 1 }));
    QList<QPoint> path;
    for (int i = 0; i < 5; ++i) {
        t.key(Qt::Key_Return);
        path << QPoint(t->Col(), t->Row());
    }
    // In the 2 by 2 range from (0,0) the fourth Enter wraps from (1,1) to (0,0), and the fifth
    // starts a second round.
    QCOMPARE(path, (QList<QPoint> { { 0, 1 }, { 1, 0 }, { 1, 1 }, { 0, 0 }, { 0, 1 } }));
    QCOMPARE(t->SelectArea(), (TGridRect { 0, 0, 1, 1 }));
    t.key(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(QPoint(t->Col(), t->Row()), QPoint(0, 0));
    // Stepping back from the first cell wraps to the last one, (1,1).
    t.key(Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(QPoint(t->Col(), t->Row()), QPoint(1, 1));
}

// The typing starts at column 1, row 2 of a grid with 4 columns and 6 rows. "column1" is that
// column from top to bottom and "row2" that row from left to right after Enter, so both directions
// are checked in every case.
void TestExcelGrid::enterFills_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("readOnlyCol2");
    QTest::addColumn<QStringList>("column1");
    QTest::addColumn<QStringList>("row2");

    const QStringList empty6(6, QString());
    // The trailing "*" asks for a fill down and is itself removed: rows 2 to 5 get "x", while rows
    // 0 and 1 above the start stay empty.
    QTest::newRow("down") << true << "x*" << false << QStringList { "", "", "x", "x", "x", "x" }
                          << QStringList { "", "x", "", "" };
    // The trailing ">" fills to the right in the same way, columns 1 to 3. Column 0 lies left of
    // the start and is not touched.
    QTest::newRow("right") << false << "y>" << false << QStringList { "", "", "y", "", "", "" }
                           << QStringList { "", "y", "y", "y" };
    // A read-only column is stepped over and does not end the fill: column 2 keeps "ro" and column
    // 3 still gets "y".
    QTest::newRow("right skips read-only")
        << false << "y>" << true << QStringList { "", "", "y", "", "", "" } << QStringList { "", "y", "ro", "y" };
    QTest::newRow("no mark, no fill") << true << "z" << false << QStringList { "", "", "z", "", "", "" }
                                      << QStringList { "", "z", "", "" };
}

// Exactly one fill direction is switched on per data row, so a mark can act only in the direction
// being tested.
void TestExcelGrid::enterFills()
{
    QFETCH(bool, down);
    QFETCH(QString, typed);
    QFETCH(bool, readOnlyCol2);
    Grid t(4, 6);
    t->setAutoFillDown(down);
    t->setAutoFillRight(!down);
    if (readOnlyCol2) {
        t->Columns()[2]->setReadOnly(true);
        t->setCells(2, 2, QStringLiteral("ro"));
    }
    t->setCol(1);
    t->setRow(2);
    QTest::keyClicks(t.g.get(), typed);
    // Typing logs one change per character. Clearing the log here leaves just what Enter causes.
    t.changes.clear();
    t.key(Qt::Key_Return);
    QTEST(t.column(1), "column1");
    QStringList row2;
    for (int c = 0; c < 4; ++c)
        row2 << t->Cells(c, 2);
    QTEST(row2, "row2");
    QVERIFY(t.changes.isEmpty()); // fills are program writes
    // After a fill the current cell stays where it was, unlike a plain Enter. The "z" row has no
    // mark and so is left out of this check.
    if (typed.endsWith(QLatin1Char('*')) || typed.endsWith(QLatin1Char('>')))
        QCOMPARE(QPoint(t->Col(), t->Row()), QPoint(1, 2));

    // A read-only column is never filled down either.
    Grid ro(2, 4);
    ro->setAutoFillDown(true);
    // Nobody can type into a read-only column, so the marked text is supplied through the event
    // that Enter raises. It must not be stored or filled down.
    ro->OnCellAssignment = [](TExcelGrid*, int, int, QString& s) { s = QStringLiteral("v*"); };
    ro->Columns()[0]->setReadOnly(true);
    ro.key(Qt::Key_Return);
    QCOMPARE(ro.column(0), QStringList(4, QString()));
}

// Enter offers the current text to OnCellAssignment and stores what comes back. That counts as a
// user change, so OnCellChange sees "abc!" once, and the move down follows.
void TestExcelGrid::cellAssignment()
{
    Grid t(2, 3);
    t->setCells(0, 0, QStringLiteral("abc"));
    t->OnCellAssignment = [](TExcelGrid*, int, int, QString& s) { s = s + QStringLiteral("!"); };
    t.key(Qt::Key_Return);
    QCOMPARE(t->Cells(0, 0), QStringLiteral("abc!"));
    QCOMPARE(t.changes, QStringList { "0,0=abc!" });
    QCOMPARE(t->Row(), 1);
}

// Col and Row are the fixed end of a selection, Col2 and Row2 the end that Shift moves. SelectArea
// is the rectangle between them; moving without Shift collapses it to one cell.
void TestExcelGrid::arrowsAndShiftSelect()
{
    Grid t(4, 5);
    t->Columns()[1]->setVisible(false);
    t.key(Qt::Key_Right);
    QCOMPARE(t->Col(), 2); // hidden column skipped
    t.key(Qt::Key_Right);
    // Column 3 is the last, so the third Right changes nothing.
    t.key(Qt::Key_Right);
    QCOMPARE(t->Col(), 3);
    t.key(Qt::Key_Home);
    QCOMPARE(t->Col(), 0);
    t.key(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(QPoint(t->Col(), t->Row()), QPoint(3, 4));
    t.key(Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(QPoint(t->Col(), t->Row()), QPoint(0, 0));
    t.key(Qt::Key_Down, Qt::ShiftModifier);
    t.key(Qt::Key_Down, Qt::ShiftModifier);
    // From column 0 the moving corner jumps over hidden column 1 to 2. The area still spans
    // columns 0 to 2.
    t.key(Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(t->SelectArea(), (TGridRect { 0, 0, 2, 2 }));
    QCOMPARE(QPoint(t->Col(), t->Row()), QPoint(0, 0));
    QCOMPARE(QPoint(t->Col2(), t->Row2()), QPoint(2, 2));
    t.key(Qt::Key_Up, Qt::ShiftModifier);
    QCOMPARE(t->SelectArea(), (TGridRect { 0, 0, 2, 1 }));
    // Starts from the fixed end at row 0, not from the moved corner. All five rows fit in one
    // page, so it lands on the last row, 4.
    t.key(Qt::Key_PageDown);
    QCOMPARE(t->Row(), 4);
    QCOMPARE(t->SelectArea(), (TGridRect { 0, 4, 0, 4 }));
    t.key(Qt::Key_PageUp);
    QCOMPARE(t->Row(), 0);

    // Keys the grid has no use for go on to the form (Esc closes a dialog).
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    // Sent by hand and not with keyClick because the accepted flag is read afterwards: an ignored
    // event is what Qt passes on to the parent.
    QApplication::sendEvent(t.g.get(), &esc);
    QVERIFY(!esc.isAccepted());
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(t.g.get(), &down);
    QVERIFY(down.isAccepted());
    QCOMPARE(t->Row(), 1);
}

// Dragging up and to the left gives a rectangle with its sides in order, {0,1,2,3}, while the
// current cell stays at (2,3) where the button went down.
void TestExcelGrid::mouseSelection()
{
    Grid t(4, 6);
    QList<QPoint> reported;
    t->OnColRowChanged = [&](TExcelGrid*, int c, int r) { reported << QPoint(c, r); };
    t.click(2, 3);
    QCOMPARE(QPoint(t->Col(), t->Row()), QPoint(2, 3));
    QCOMPARE(t->SelectArea(), (TGridRect { 2, 3, 2, 3 }));
    t.drag(t.centre(2, 3), t.centre(0, 1));
    QCOMPARE(t->SelectArea(), (TGridRect { 0, 1, 2, 3 }));
    QCOMPARE(QPoint(t->Col(), t->Row()), QPoint(2, 3));
    // Just a lower bound, since how often a drag reports its position is not part of what is
    // checked.
    QVERIFY(reported.size() >= 2);
    QVERIFY(t->hasFocus());
}

void TestExcelGrid::headerAndGutterSelection()
{
    Grid t(3, 4);
    QList<int> headerClicks;
    QList<int> gutterClicks;
    t->OnHeaderClick = [&](TExcelGrid*, int c, Qt::MouseButton, Qt::KeyboardModifiers) { headerClicks << c; };
    t->OnGutterClick = [&](TExcelGrid*, int r, Qt::MouseButton, Qt::KeyboardModifiers) { gutterClicks << r; };
    // The x comes from a body cell of column 1, and y 8 lies inside the single 18 pixel header
    // line.
    const QPoint header(t.centre(1, 0).x(), 8);
    QTest::mouseClick(t.vp(), Qt::LeftButton, {}, header);
    // A header click selects the column over all four rows, with row 0 as its top.
    QCOMPARE(t->SelectArea(), (TGridRect { 1, 0, 1, 3 }));
    QCOMPARE(headerClicks, QList<int> { 1 });
    // The fill handle shows at the top-right of a column selection once.
    t.vp()->repaint();
    const TGridRect frame = t->CellClientRect(1, 0);
    // The place of the handle after a header click depends on the paint count: the first paint
    // puts it near the top of the column, the next one below the last selected row. Any extra
    // repaint between the two checks would change the outcome.
    QCOMPARE(t->SmallBox().Top, frame.Top + 2);
    t.vp()->repaint();
    QCOMPARE(t->SmallBox().Bottom, t->CellClientRect(1, 3).Bottom + 3);

    // x 8 lies inside the 20 pixel gutter. The click selects the row over all three columns.
    const QPoint gutter(8, t.centre(0, 2).y());
    QTest::mouseClick(t.vp(), Qt::LeftButton, {}, gutter);
    QCOMPARE(t->SelectArea(), (TGridRect { 0, 2, 2, 2 }));
    QCOMPARE(gutterClicks, QList<int> { 2 });
    // Above the rows and left of the columns lies the corner, which selects the whole grid.
    QTest::mouseClick(t.vp(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(t->SelectArea(), (TGridRect { 0, 0, 2, 3 }));
    QCOMPARE(t->CursorValue(), int(TExcelGrid::crLeftTop));
}

// Delete empties the selected cells except read-only ones. Insert and Ctrl+Delete work on whole
// rows and raise the row events.
void TestExcelGrid::deleteKeyAndRowKeys()
{
    Grid t(3, 3);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            t->setCells(c, r, QStringLiteral("%1%2").arg(c).arg(r));
    t->Columns()[1]->setReadOnly(true);
    t.key(Qt::Key_Right, Qt::ShiftModifier);
    t.key(Qt::Key_Right, Qt::ShiftModifier);
    t.key(Qt::Key_Down, Qt::ShiftModifier);
    t.key(Qt::Key_Delete);
    QCOMPARE(t.column(0), (QStringList { "", "", "02" }));
    QCOMPARE(t.column(1), (QStringList { "10", "11", "12" })); // read-only kept
    QCOMPARE(t.column(2), (QStringList { "", "", "22" }));

    int inserted = 0;
    int deleted = 0;
    t->OnInsertRow = [&](TExcelGrid*, int) { ++inserted; };
    t->OnDeleteRow = [&](TExcelGrid*, int) { ++deleted; };
    t.key(Qt::Key_Insert);
    QCOMPARE(inserted, 1);
    QCOMPARE(t->RowCount(), 4);
    t.key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(deleted, 1);
    QCOMPARE(t->RowCount(), 3);

    Grid one(2, 1);
    // The key refuses to remove the only row, although DeleteRow called by the program can do it.
    one.key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(one->RowCount(), 1);

    // Delete does nothing while something has been typed into the cell.
    QTest::keyClicks(one.g.get(), QStringLiteral("q"));
    one.key(Qt::Key_Delete);
    QCOMPARE(one->Cells(0, 0), QStringLiteral("q"));
}

// With automatic rows, Down on the last row appends one and Up from an empty last row takes it
// away again. Both raise the same events as explicit row calls.
void TestExcelGrid::autoRows()
{
    Grid t(2, 2);
    t->setAutoAddRow(true);
    QList<int> inserted;
    QList<int> deleted;
    t->OnInsertRow = [&](TExcelGrid*, int r) { inserted << r; };
    t->OnDeleteRow = [&](TExcelGrid*, int r) { deleted << r; };
    t.key(Qt::Key_Down);
    // The first Down reaches row 1, the last of two. This second one has nowhere to go, so row 2
    // is added and becomes current.
    t.key(Qt::Key_Down);
    QCOMPARE(t->RowCount(), 3);
    QCOMPARE(t->Row(), 2);
    QCOMPARE(inserted, QList<int> { 2 });
    t.key(Qt::Key_Up);
    QCOMPARE(t->RowCount(), 2);
    QCOMPARE(t->Row(), 1);
    QCOMPARE(deleted, QList<int> { 2 });
    // Up from a last row holding text only moves up.
    QTest::keyClicks(t.g.get(), QStringLiteral("x"));
    t.key(Qt::Key_Up);
    QCOMPARE(t->RowCount(), 2);
    QCOMPARE(t->Row(), 0);
}

// The editor sits over the current cell and writes each change through to it, so there is nothing
// to commit or cancel at the end. Characters typed here pass OnFilterChar with the editor as the
// sender, but not OnKeyPress.
void TestExcelGrid::inPlaceEditor()
{
    Grid t(3, 3);
    t->Columns()[0]->setHorzAlign(haRight);
    t->setCells(0, 0, QStringLiteral("ab"));
    // Blanks letters typed into the grid, so letters that arrive in the cell prove that the editor
    // goes round this handler.
    t->OnKeyPress = [](TExcelGrid*, QChar& k) {
        if (k.isLetter())
            k = QChar();
    };
    QStringList filtered;
    t->OnFilterChar = [&](QObject* sender, int c, int r, QChar ch, bool& allowed) {
        filtered << QStringLiteral("%1@%2,%3:%4").arg(sender->metaObject()->className()).arg(c).arg(r).arg(ch);
        allowed = ch != QLatin1Char('!');
    };
    t.click(0, 0); // already current: opens the editor
    QVERIFY(t->IsEditing());
    TExcelTitle* ed = t->Editor();
    QVERIFY(ed->isVisible());
    QCOMPARE(ed->text(), QStringLiteral("ab"));
    // The editor takes over the column's alignment. The mask drops the vertical flags before the
    // comparison.
    QCOMPARE(ed->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QTest::mouseClick(ed, Qt::LeftButton);
    ed->setFocus();
    // Puts the cursor behind "ab" without selecting it, so the typed letters are appended and do
    // not replace the text.
    ed->end(false);
    QTest::keyClicks(ed, QStringLiteral("c!d"));
    // Letters reach the cell: the screen's key filter does not see the editor.
    QCOMPARE(t->Cells(0, 0), QStringLiteral("abcd"));
    // The refused "!" is shown to the filter but leaves no trace in the cell, and no change is
    // logged for it.
    QCOMPARE(filtered, (QStringList { "TExcelTitle@0,0:c", "TExcelTitle@0,0:!", "TExcelTitle@0,0:d" }));
    QCOMPARE(t.changes, (QStringList { "0,0=abc", "0,0=abcd" }));

    // Chinese text committed by an input method goes in as well.
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("型号"));
    QApplication::sendEvent(ed, &ime);
    QCOMPARE(t->Cells(0, 0), QStringLiteral("abcd型号"));

    // Esc closes the editor and keeps the text.
    QTest::keyClick(ed, Qt::Key_Escape);
    QVERIFY(!t->IsEditing());
    QVERIFY(!ed->isVisible());
    QCOMPARE(t->Cells(0, 0), QStringLiteral("abcd型号"));
    QVERIFY(t->hasFocus());

    // No editor on a read-only column.
    t->Columns()[1]->setReadOnly(true);
    t.click(1, 0);
    // The first click only makes (1,0) current; this one would open the editor if the column
    // allowed it.
    t.click(1, 0);
    QVERIFY(!t->IsEditing());
}

// A refused change must also vanish from the editor or the typing buffer. If "b" stayed there, the
// next key would store "abc" and bring the refused character in after all.
void TestExcelGrid::refusedEditsAreDropped()
{
    // The screen refuses the second change of every cell.
    Grid t(2, 2);
    // Counts the attempts per cell. A new key starts at 0, so the first attempt gives 1 and is
    // allowed, the second gives 2 and is refused, the third gives 3 and is allowed.
    QMap<QString, int> seen;
    t->OnCellChanging
        = [&](TExcelGrid*, int c, int r, bool& can) { can = ++seen[QStringLiteral("%1,%2").arg(c).arg(r)] != 2; };

    // Typed into the editor: the refused "b" leaves it, "c" stores "ac".
    t.click(0, 0);
    t.click(0, 0);
    TExcelTitle* ed = t->Editor();
    QVERIFY(t->IsEditing());
    QTest::mouseClick(ed, Qt::LeftButton);
    ed->setFocus();
    QTest::keyClicks(ed, QStringLiteral("abc"));
    QCOMPARE(t->Cells(0, 0), QStringLiteral("ac"));
    QCOMPARE(ed->text(), QStringLiteral("ac"));
    // The cursor must end behind "ac"; a position left over from the refused text would put later
    // characters in the wrong place.
    QCOMPARE(ed->cursorPosition(), 2);
    QCOMPARE(t.changes, (QStringList { "0,0=a", "0,0=ac" }));
    QTest::keyClick(ed, Qt::Key_Escape);

    // Typed straight into a cell: the same.
    t.changes.clear();
    t.key(Qt::Key_Right);
    QTest::keyClicks(t.g.get(), QStringLiteral("123"));
    QCOMPARE(t->Cells(1, 0), QStringLiteral("13"));
    // "2" was the second attempt and is refused, so the buffer must go back to "1" before "3"
    // extends it.
    QCOMPARE(t->BuffString(), QStringLiteral("13"));
    QCOMPARE(t.changes, (QStringList { "1,0=1", "1,0=13" }));
}

// The tab order is the order in which the three children are created. The fixture is not used
// because leaving the grid needs other widgets in the same window.
void TestExcelGrid::tabLeavesTheGrid()
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* before = new QLineEdit(&form);
    auto* grid = new TExcelGrid(&form);
    auto* after = new QLineEdit(&form);
    layout->addWidget(before);
    layout->addWidget(grid);
    layout->addWidget(after);
    grid->setColCount(2);
    grid->setRowCount(2);
    form.resize(400, 300);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    const TGridRect rc = grid->CellClientRect(0, 0);
    const QPoint cell((rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2);

    // Tab with the editor open (the grid keeps the focus): on to the next
    // control, and the editor closes.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QVERIFY(grid->IsEditing());
    // Opening the editor by mouse leaves the focus on the grid, so this Tab goes to the grid. The
    // next case clicks into the editor first, so that the editor gets the key.
    QVERIFY(grid->hasFocus());
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
    QVERIFY(!grid->IsEditing());
    QVERIFY(!grid->Editor()->isVisible());

    // Tab from inside the editor likewise.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseClick(grid->Editor(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), grid->Editor());
    QTest::keyClick(grid->Editor(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), after);
    QVERIFY(!grid->IsEditing());

    // Shift+Tab goes back past the grid.
    grid->setFocus();
    // A user's Shift+Tab arrives in Qt as Key_Backtab with Shift held, so that pair is sent.
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), before);
}

// Qt offers a key to the window's shortcuts before the widget sees it as a key press, unless the
// focused widget claims it first. The grid has to claim the keys it uses and leave the others
// alone.
void TestExcelGrid::windowShortcutsLeaveGridKeys()
{
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    auto* grid = new TExcelGrid(&form);
    layout->addWidget(grid);
    grid->setColCount(3);
    grid->setRowCount(4);
    QStringList fired;
    const QList<QKeySequence> keys { Qt::Key_Return, Qt::Key_Enter, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Left,
        Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, QKeySequence(Qt::ShiftModifier | Qt::Key_Down), Qt::Key_Escape };
    for (const QKeySequence& k : keys) {
        auto* action = new QAction(&form);
        action->setShortcut(k);
        // Takes k by copy, because the loop variable is gone by the time an action fires.
        QObject::connect(action, &QAction::triggered, &form, [&fired, k] { fired << k.toString(); });
        form.addAction(action);
    }
    form.resize(400, 300);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    grid->setFocus();

    // Going through keyClick matters: it runs Qt's shortcut matching first, while an event sent
    // directly to the grid would skip it and prove nothing.
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Right);
    QCOMPARE(grid->Row(), 1);
    QCOMPARE(grid->Col(), 1);
    QTest::keyClick(grid, Qt::Key_PageDown);
    QCOMPARE(grid->Row(), 3);
    QTest::keyClick(grid, Qt::Key_PageUp);
    QTest::keyClick(grid, Qt::Key_Return);
    // PageDown reached row 3, the last, PageUp went back to 0, and Return moved to 1.
    QCOMPARE(grid->Row(), 1);
    QTest::keyClick(grid, Qt::Key_Enter);
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Left);
    // Enter went to row 2 and Up back to 1; Left took the column from 1 to 0.
    QCOMPARE(grid->Row(), 1);
    QCOMPARE(grid->Col(), 0);
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(grid->SelectArea(), (TGridRect { 0, 1, 0, 2 }));
    QVERIFY2(fired.isEmpty(), qPrintable(fired.join(QLatin1Char(' '))));

    // Nor from its editor: Enter and Esc close it.
    grid->setCells(0, 0, QStringLiteral("a"));
    // Makes (0,0) current again, so that the single click below lands on the current cell and
    // opens the editor.
    grid->setCol(0);
    grid->setRow(0);
    const TGridRect rc = grid->CellClientRect(0, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint((rc.Left + rc.Right) / 2, rc.Top + 3));
    QVERIFY(grid->IsEditing());
    grid->Editor()->setFocus();
    QTest::keyClick(grid->Editor(), Qt::Key_Return);
    QVERIFY(!grid->IsEditing());
    QVERIFY2(fired.isEmpty(), qPrintable(fired.join(QLatin1Char(' '))));

    // Keys the grid does not use stay the window's.
    QTest::keyClick(grid, Qt::Key_Escape);
    // The list was empty until now, so this one entry also shows that the Esc action was working
    // all along.
    QCOMPARE(fired, QStringList { QStringLiteral("Esc") });
}

// Text from an input method arrives as a commit event and not as key presses, so the grid has to
// switch it on, offer a cursor rectangle and run the text through its own filters.
void TestExcelGrid::inputMethodTypesIntoCell()
{
    Grid t(2, 2);
    QVERIFY(t->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(t->inputMethodQuery(Qt::ImEnabled).toBool());
    t->setCells(0, 0, QStringLiteral("旧"));
    // Builds a commit without a preceding composition, which is the form in which finished text is
    // delivered.
    auto commit = [&](const QString& text) {
        QInputMethodEvent ime;
        ime.setCommitString(text);
        QApplication::sendEvent(t.g.get(), &ime);
    };
    // Committed text replaces the cell like the first typed character does,
    // and later keys extend it.
    commit(QStringLiteral("型号"));
    QCOMPARE(t->Cells(0, 0), QStringLiteral("型号"));
    QCOMPARE(t->BuffString(), QStringLiteral("型号"));
    QVERIFY(t->CaretShown());
    QTest::keyClicks(t.g.get(), QStringLiteral("A1"));
    QCOMPARE(t->Cells(0, 0), QStringLiteral("型号A1"));
    // The two characters committed together are one change, while "A" and "1" typed as keys are
    // one each.
    QCOMPARE(t.changes, (QStringList { "0,0=型号", "0,0=型号A", "0,0=型号A1" }));
    // The input method's window opens at the current cell.
    const TGridRect rc = t->CellClientRect(0, 0);
    const QRect cursor = t->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The query answers in grid coordinates and the cell rectangle is in viewport ones, so the
    // point is mapped before comparing.
    QCOMPARE(t->viewport()->mapFrom(t.g.get(), cursor.topLeft()), QPoint(rc.Left, rc.Top));

    // The screen's key and character filters see each character.
    t.key(Qt::Key_Down);
    t->OnKeyPress = [](TExcelGrid*, QChar& k) {
        if (!k.isDigit() && k != QLatin1Char('.'))
            k = QChar();
    };
    QStringList filtered;
    t->OnFilterChar = [&](QObject*, int, int, QChar ch, bool& allowed) {
        filtered << ch;
        allowed = ch != QLatin1Char('.');
    };
    commit(QStringLiteral("数量1.5"));
    // The key filter blanks the two Chinese characters, and "." passes it but is refused by the
    // character filter. That leaves "1" and "5".
    QCOMPARE(t->Cells(0, 1), QStringLiteral("15"));
    QCOMPARE(filtered, (QStringList { "1", ".", "5" }));

    // A read-only grid takes none.
    t->setReadOnly(true);
    // Reporting the input method as disabled keeps it from opening; the commit below checks that
    // text sent anyway is ignored too.
    QVERIFY(!t->inputMethodQuery(Qt::ImEnabled).toBool());
    t.key(Qt::Key_Right);
    commit(QStringLiteral("7"));
    QCOMPARE(t->Cells(1, 1), QString());
}

// Dragging the small box extends the selected block over a larger range and repeats its contents
// there. The new range becomes the selection, and the temporary drag range is reset to all -1.
void TestExcelGrid::fillHandleRepeatsBlock()
{
    Grid t(3, 6);
    t->setCells(0, 0, QStringLiteral("5"));
    t.click(0, 0);
    // The handle's place is worked out while painting, so paint now or SmallBox would still
    // describe the state before the click.
    t.vp()->repaint();
    const TGridRect box = t->SmallBox();
    const QPoint handle((box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2);
    // Makes sure the drag starts on the handle; from the cell itself it would only select a range.
    QCOMPARE(t->GetHitTestInfo(handle.x(), handle.y()), gtSmallBox);
    t.drag(handle, t.centre(0, 4));
    // The same number in each cell, no series.
    QCOMPARE(t.column(0), (QStringList { "5", "5", "5", "5", "5", "" }));
    QCOMPARE(t->SelectArea(), (TGridRect { 0, 0, 0, 4 }));
    QCOMPARE(t->SmallBoxArea(), (TGridRect { -1, -1, -1, -1 }));

    // A two-row block repeats over a wider range, aligned on the block.
    t->setCells(1, 0, QStringLiteral("a"));
    t->setCells(1, 1, QStringLiteral("b"));
    t.click(1, 0);
    t.key(Qt::Key_Down, Qt::ShiftModifier);
    t.vp()->repaint();
    const TGridRect box2 = t->SmallBox();
    // The block has two rows, so target rows 0 to 5 take source rows 0, 1, 0, 1, 0, 1. Column 2 is
    // to the right of the block and takes them from column 1.
    t.drag({ (box2.Left + box2.Right) / 2, (box2.Top + box2.Bottom) / 2 }, t.centre(2, 5));
    QCOMPARE(t.column(1), (QStringList { "a", "b", "a", "b", "a", "b" }));
    // The one-column block repeats sideways as well.
    QCOMPARE(t.column(2), (QStringList { "a", "b", "a", "b", "a", "b" }));
}

// A fill across a read-only column leaves that column alone and goes on behind it.
void TestExcelGrid::fillHandleSkipsReadOnly()
{
    Grid t(3, 3);
    t->Columns()[1]->setReadOnly(true);
    t->setCells(1, 1, QStringLiteral("ro"));
    t->setCells(0, 0, QStringLiteral("v"));
    t.click(0, 0);
    t.vp()->repaint();
    const TGridRect box = t->SmallBox();
    t.drag({ (box.Left + box.Right) / 2, (box.Top + box.Bottom) / 2 }, t.centre(2, 0));
    // The fill left columns 0 to 2 selected. Going to another cell and back shrinks the block to
    // (0,0) alone, and as (0,0) is not current at the second click, no editor opens.
    t.click(0, 1);
    t.click(0, 0);
    t.vp()->repaint();
    const TGridRect box2 = t->SmallBox();
    t.drag({ (box2.Left + box2.Right) / 2, (box2.Top + box2.Bottom) / 2 }, t.centre(0, 2));
    QCOMPARE(t.column(0), (QStringList { "v", "v", "v" }));
    QCOMPARE(t.column(1), (QStringList { "", "ro", "" }));
    QCOMPARE(t.column(2), (QStringList { "v", "", "" }));
}

// Copied text has a TAB between cells and CR LF after each line, the last included. Hidden columns
// are left out, so the three-column source fills a two-column grid.
void TestExcelGrid::copyPasteRoundTrip()
{
    Grid src(3, 3);
    const QStringList texts { "型号", "a b", "", "1.5", "x\"y", "z", "", "", "end" };
    // Fills row by row: index 5, for example, is column 2, row 1 and holds "z".
    for (int i = 0; i < 9; ++i)
        src->setCells(i % 3, i / 3, texts[i]);
    src->Columns()[1]->setVisible(false);
    src.key(Qt::Key_End, Qt::ControlModifier);
    src.key(Qt::Key_Up, Qt::ShiftModifier);
    // Current (2,2), corner moved to row 1: rows 1..2 of column 2.
    QCOMPARE(src->SelectArea(), (TGridRect { 2, 1, 2, 2 }));
    src->SetSelectArea({ 0, 0, 2, 2 });
    src.key(Qt::Key_C, Qt::ControlModifier);
    // Column 1 with "a b" and the quoted text is hidden and does not appear. Empty cells still
    // keep their TAB, so the columns stay lined up.
    QCOMPARE(clipboardText(), QStringLiteral("型号\t\r\n1.5\tz\r\n\tend\r\n"));

    Grid dst(2, 1);
    // The target has one row and the text three lines, so two rows have to be added on the way.
    dst->setAutoAddRow(true);
    dst.key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(dst->RowCount(), 3);
    QCOMPARE(dst.column(0), (QStringList { "型号", "1.5", "" }));
    QCOMPARE(dst.column(1), (QStringList { "", "z", "end" }));
    dst->SetSelectArea({ 0, 0, 1, 2 });
    dst->CopyToClipboard();
    QCOMPARE(clipboardText(), QStringLiteral("型号\t\r\n1.5\tz\r\n\tend\r\n"));

    // A range of 2 columns and 2 rows: two lines of two texts.
    Grid two(2, 2);
    two->setCells(0, 0, "a");
    two->setCells(1, 0, "b");
    two->setCells(0, 1, "c");
    two->setCells(1, 1, "d");
    two->SetSelectArea({ 0, 0, 1, 1 });
    two->CopyToClipboard();
    QCOMPARE(clipboardText(), QStringLiteral("a\tb\r\nc\td\r\n"));
}

void TestExcelGrid::pasteCases_data()
{
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("autoAdd");
    // A QRect holds width and height, and right() is x + width - 1. So QRect(0, 0, 3, 2) stands
    // for columns 0 to 2 and rows 0 to 1.
    QTest::addColumn<QRect>("select"); // x = left col, y = top row, as a range
    QTest::addColumn<QString>("text");
    // Read up to the final RowCount, so the number of entries also says how many rows the paste
    // left behind.
    QTest::addColumn<QStringList>("cells"); // row by row, "|" between cells

    // Starts at column 1, so column 0 stays empty. The line end after "r" closes the second line
    // and does not begin a third.
    QTest::newRow("two lines, new row added") << 3 << 1 << true << QRect(1, 0, 1, 1) << "p\tq\r\nr\r\n"
                                              << QStringList { "|p|q", "|r|" };
    QTest::newRow("fields beyond the last column dropped")
        << 4 << 1 << false << QRect(1, 0, 1, 1) << "1\t2\t3\t4\t5" << QStringList { "|1|2|3" };
    QTest::newRow("exactly four fields") << 4 << 1 << false << QRect(0, 0, 1, 1) << "1\t2\t3\t4"
                                         << QStringList { "1|2|3|4" };
    // A single field is spread over the whole selection, here all six cells.
    QTest::newRow("one field over a range") << 3 << 2 << false << QRect(0, 0, 3, 2) << "v\r\n"
                                            << QStringList { "v|v|v", "v|v|v" };
    // A block larger than a selected range is cut to it: from three by two only "a" and "b" fit.
    // With just one cell selected, as in the cases above, the block may spread beyond it.
    QTest::newRow("block cut to a smaller range") << 3 << 2 << false << QRect(0, 0, 2, 1) << "a\tb\tc\r\nd\te\tf\r\n"
                                                  << QStringList { "a|b|", "||" };
    QTest::newRow("rows past the end dropped without automatic rows")
        << 2 << 2 << false << QRect(0, 1, 1, 1) << "a\r\nb\r\nc\r\n"
        << QStringList { "|", "a|" };
    // The three line ends may be mixed in one text: "\n" and a lone "\r" each begin a new row.
    QTest::newRow("LF and CR line ends") << 1 << 3 << false << QRect(0, 0, 1, 1) << "a\nb\rc"
                                         << QStringList { "a", "b", "c" };
    // A spreadsheet program quotes cells holding a TAB, a line break or a
    // quote; each stays one cell and the rows stay in line.
    QTest::newRow("quoted cells from a spreadsheet")
        << 3 << 1 << true << QRect(0, 0, 1, 1) << "\"LM358\tDIP\"\t\"two\nlines\"\t\"5\"\" reel\"\r\nNE555\t\t8\r\n"
        << QStringList { "LM358\tDIP|two\nlines|5\" reel", "NE555||8" };
    // The line break inside the quotes belongs to the field, so this is one field and not two
    // lines. It is stored with its CR LF unchanged.
    QTest::newRow("quoted cell repeated over a range") << 2 << 2 << false << QRect(0, 0, 2, 2) << "\"a\r\nb\"\r\n"
                                                       << QStringList { "a\r\nb|a\r\nb", "a\r\nb|a\r\nb" };
}

void TestExcelGrid::pasteCases()
{
    QFETCH(int, cols);
    QFETCH(int, rows);
    QFETCH(bool, autoAdd);
    QFETCH(QRect, select);
    QFETCH(QString, text);
    QFETCH(QStringList, cells);
    Grid t(cols, rows);
    t->setAutoAddRow(autoAdd);
    // The click makes the top-left cell current; the range is set after it because a click
    // collapses the selection to one cell.
    t.click(select.x(), select.y());
    t->SetSelectArea({ select.left(), select.top(), select.right(), select.bottom() });
    QGuiApplication::clipboard()->setText(text);
    t.key(Qt::Key_V, Qt::ControlModifier);
    QStringList got;
    for (int r = 0; r < t->RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < cols; ++c)
            row << t->Cells(c, r);
        got << row.join(QLatin1Char('|'));
    }
    QCOMPARE(got, cells);
}

// A text with a TAB or a line break is put in quotes, since either would otherwise be read as a
// cell or row border. A quote in the middle of a text needs none and is read back as it stands.
void TestExcelGrid::copyQuotesCellsThatNeedIt()
{
    Grid src(3, 1);
    src->setCells(0, 0, QStringLiteral("a\tb"));
    src->setCells(1, 0, QStringLiteral("line1\nline2"));
    src->setCells(2, 0, QStringLiteral("5\" reel"));
    src->SetSelectArea({ 0, 0, 2, 0 });
    src->CopyToClipboard();
    QCOMPARE(clipboardText(), QStringLiteral("\"a\tb\"\t\"line1\nline2\"\t5\" reel\r\n"));
    // Pasted back, each text lands in its own cell.
    Grid dst(3, 1);
    dst.key(Qt::Key_V, Qt::ControlModifier);
    // The line break inside the quoted text must not count as a second row.
    QCOMPARE(dst->RowCount(), 1);
    QCOMPARE(dst->Cells(0, 0), QStringLiteral("a\tb"));
    QCOMPARE(dst->Cells(1, 0), QStringLiteral("line1\nline2"));
    QCOMPARE(dst->Cells(2, 0), QStringLiteral("5\" reel"));
}

// A handler may take back the row that the paste has just added. The paste has to check the row
// count again after the event, or it would write to a row that is gone.
void TestExcelGrid::pasteStopsAtRowLimit()
{
    // The screen keeps the grid at most 5 rows, as the stock paste screen
    // does with its OnInsertRow handler.
    Grid t(2, 2);
    t->setAutoAddRow(true);
    t->OnInsertRow = [](TExcelGrid* g, int) {
        // Runs inside the paste. The sixth row appears, is cut off at once, and the remaining
        // lines m5 to m7 are dropped.
        if (g->RowCount() > 5)
            g->setRowCount(5);
    };
    QString text;
    for (int i = 0; i < 8; ++i)
        text += QStringLiteral("m%1\t%1\r\n").arg(i);
    QGuiApplication::clipboard()->setText(text);
    t.key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(t->RowCount(), 5);
    QCOMPARE(t.column(0), (QStringList { "m0", "m1", "m2", "m3", "m4" }));
    QCOMPARE(t.column(1), (QStringList { "0", "1", "2", "3", "4" }));
    // Painting runs again after the paste.
    QVERIFY(!t->Updating());
    const QImage img = t.vp()->grab().toImage();
    const TGridRect cell = t->CellClientRect(1, 4);
    // Row 4 is even and so has the plain colour. Image pixels match cell coordinates only at a
    // device pixel ratio of 1.
    QCOMPARE(QColor(img.pixel(cell.Left + 2, cell.Top + 3)), t->Color());
}

// A read-only column uses up its field and drops it, so "c" lands in column 2 and does not slide
// into column 1. A paste is a user change, so OnCellChange fires for the cells that were written.
void TestExcelGrid::pasteIntoReadOnlyColumn()
{
    Grid t(3, 2);
    t->Columns()[1]->setReadOnly(true);
    t->setCells(1, 0, QStringLiteral("keep"));
    QGuiApplication::clipboard()->setText(QStringLiteral("a\tb\tc\r\n"));
    t.key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(t->Cells(0, 0), QStringLiteral("a"));
    QCOMPARE(t->Cells(1, 0), QStringLiteral("keep"));
    QCOMPARE(t->Cells(2, 0), QStringLiteral("c"));
    QCOMPARE(t.changes, (QStringList { "0,0=a", "2,0=c" }));
}

// Cut copies all three cells but empties only those that may be changed, so "c" is on the
// clipboard and still in its column.
void TestExcelGrid::cutEmptiesVisibleCells()
{
    Grid t(3, 1);
    t->setCells(0, 0, "a");
    t->setCells(1, 0, "b");
    t->setCells(2, 0, "c");
    t->Columns()[2]->setReadOnly(true);
    t->SetSelectArea({ 0, 0, 2, 0 });
    t.key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(clipboardText(), QStringLiteral("a\tb\tc\r\n"));
    QCOMPARE(t.column(0), QStringList { "" });
    QCOMPARE(t.column(1), QStringList { "" });
    QCOMPARE(t.column(2), QStringList { "c" });
}

// Read-only blocks what the user does: typing, Delete, paste, cut, row keys and the editor.
// Copying and moving still work, and so does setCells.
void TestExcelGrid::readOnlyGrid()
{
    Grid t(2, 2);
    t->setReadOnly(true);
    // Switched on so that the paste and the second Down would add rows if read-only did not stop
    // them.
    t->setAutoAddRow(true);
    t->setCells(0, 0, "a");
    int rowEvents = 0;
    t->OnInsertRow = [&](TExcelGrid*, int) { ++rowEvents; };
    t->OnDeleteRow = [&](TExcelGrid*, int) { ++rowEvents; };
    QTest::keyClicks(t.g.get(), QStringLiteral("zz"));
    QCOMPARE(t->Cells(0, 0), QStringLiteral("a"));
    t.key(Qt::Key_Delete);
    QCOMPARE(t->Cells(0, 0), QStringLiteral("a"));
    t.key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), QStringLiteral("a\r\n"));
    // Three lines for a grid of two rows, so a paste that got through would show in the row count
    // as well as in the texts.
    QGuiApplication::clipboard()->setText(QStringLiteral("p\r\nq\r\nr\r\n"));
    t.key(Qt::Key_V, Qt::ControlModifier);
    t.key(Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(t->Cells(0, 0), QStringLiteral("a"));
    t.key(Qt::Key_Insert);
    t.key(Qt::Key_Down);
    t.key(Qt::Key_Down);
    QCOMPARE(t->RowCount(), 2);
    QCOMPARE(t->Row(), 1);
    QCOMPARE(rowEvents, 0);
    t.click(1, 1);
    t.click(1, 1);
    QVERIFY(!t->IsEditing());
}

// The grid's own Enabled flag stops it from acting on input but does not disable the widget.
// OnKeyPress and OnMouseDown still run, while OnKeyDown is held back.
void TestExcelGrid::disabledGrid()
{
    Grid t(2, 3);
    int keyDowns = 0;
    int keyPresses = 0;
    int mouseDowns = 0;
    t->OnKeyDown = [&](TExcelGrid*, int&, Qt::KeyboardModifiers) { ++keyDowns; };
    t->OnKeyPress = [&](TExcelGrid*, QChar&) { ++keyPresses; };
    t->OnMouseDown = [&](TExcelGrid*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { ++mouseDowns; };
    t->setEnabled(false);
    QVERIFY(t->isEnabled()); // the window itself stays enabled
    QTest::keyClicks(t.g.get(), QStringLiteral("a"));
    t.key(Qt::Key_Down);
    t.click(1, 2);
    QCOMPARE(t->Cells(0, 0), QString());
    QCOMPARE(QPoint(t->Col(), t->Row()), QPoint(0, 0));
    QCOMPARE(keyDowns, 0);
    QVERIFY(keyPresses >= 1);
    QCOMPARE(mouseDowns, 1);
    t->setEnabled(true);
    t.key(Qt::Key_Down);
    QCOMPARE(keyDowns, 1);
    QCOMPARE(t->Row(), 1);
}

// In a title "|" separates the header lines. Neighbouring columns with the same upper text share
// one cell, and a title with one part spans both lines. Rc counts columns from left to right and
// header lines from top to bottom.
void TestExcelGrid::mergedHeaderLayout()
{
    Grid t(4, 3);
    t->setHeaderLine(2);
    t->Columns()[0]->setTitle(QStringLiteral("型号"));
    t->Columns()[1]->setTitle(QStringLiteral("价格|成本"));
    t->Columns()[2]->setTitle(QStringLiteral("价格|售价"));
    t->Columns()[3]->setTitle(QStringLiteral("备注"));
    QCOMPARE(t->FixedHeight(), 36);
    // Five cells: the two single titles over both lines, the shared upper text over columns 1 and
    // 2, and one lower cell under it for each of those columns.
    QCOMPARE(t->HeaderCellsCount(), 5);
    QCOMPARE(t->HeaderCells(0).Rc, (TGridRect { 0, 0, 0, 1 }));
    QCOMPARE(t->HeaderCells(1).Str, QStringLiteral("价格"));
    QCOMPARE(t->HeaderCells(1).Rc, (TGridRect { 1, 0, 2, 0 }));
    QCOMPARE(t->HeaderCells(2).Str, QStringLiteral("成本"));
    QCOMPARE(t->HeaderCells(3).Rc, (TGridRect { 2, 1, 2, 1 }));
    // The body starts under both header lines.
    QCOMPARE(t->GetRowFromY(36), 0);
    // One less than the header height of 36, because a cell rectangle includes the grid line above
    // the cell.
    QCOMPARE(t->CellClientRect(0, 0).Top, 35);
    // Hiding the column between two equal titles splits the cell.
    t->Columns()[3]->setTitle(QStringLiteral("价格|售价"));
    t->Columns()[2]->setVisible(false);
    QCOMPARE(t->ForcedColumn(), 2); // kept for the next width fitting
    QStringList cells;
    for (int i = 0; i < t->HeaderCellsCount(); ++i)
        cells << t->HeaderCells(i).Str;
    // Columns 1 and 3 now have equal upper texts and no visible column between them, yet that text
    // appears twice.
    QCOMPARE(cells, (QStringList { "型号", "价格", "成本", "价格", "售价" }));
    // Painting the header does not fail on merged cells.
    QVERIFY(!t.vp()->grab().isNull());
}

// Merging stores one text for an area and puts a marker into the object slot of its cells. The
// texts that were there are dropped and do not come back when the areas are cleared.
void TestExcelGrid::mergedBodyAreas()
{
    Grid t(3, 4);
    t->setCells(0, 1, QStringLiteral("under"));
    int tag = 1;
    t->setObjects(2, 3, &tag);
    TMergeCell* m = t->MergeCells(1, 2, 0, 1, QStringLiteral("组"));
    // The arguments are two corners, column then row, in either order: (1,2) and (0,1) become
    // columns 0 to 1 and rows 1 to 2.
    QCOMPARE(m->Rc, (TGridRect { 0, 1, 1, 2 }));
    QCOMPARE(m->HorzAlign, haCenter);
    QCOMPARE(t->Cells(0, 1), QString());
    QCOMPARE(t->Objects(1, 2), MergedCellMarker);
    QVERIFY(!t.vp()->grab().isNull());
    t->ClearMergeCells();
    QVERIFY(t->Mergeds().empty());
    QCOMPARE(t->Objects(1, 2), nullptr);
    // Clearing the areas empties object slots outside them too: the tag set at (2,3) is gone.
    QCOMPARE(t->Objects(2, 3), nullptr);
    QCOMPARE(t->Cells(0, 1), QString());
    // An area reaching past the last row covers the rows there are.
    t->MergeCells(0, 2, 0, 9, QStringLiteral("x"));
    QCOMPARE(t->Objects(0, 3), MergedCellMarker);
    t->setRowCount(6);
    // The area was asked for down to row 9, so rows added later inside that reach are marked as
    // well.
    QCOMPARE(t->Objects(0, 5), MergedCellMarker);
}

// Linking a TExcelGridSync to a grid keeps the current row, the vertical offset and the row count
// the same on both sides, whichever side changes.
void TestExcelGrid::companionGrid()
{
    Grid partner(3, 40, { 300, 200 });
    // Declared after the partner, so it is destroyed first, while the grid it points to still
    // exists.
    TExcelGridSync sync;
    sync.setColCount(1);
    sync.setRowCount(40);
    sync.resize(120, 200);
    sync.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sync));
    // One call sets both directions: the partner learns of its companion through Sync().
    sync.setGrid(partner.g.get());
    QCOMPARE(partner->Sync(), &sync);
    QCOMPARE(sync.Grid(), partner.g.get());

    sync.setRow(7);
    QCOMPARE(partner->Row(), 7);
    partner->setRow(3);
    QCOMPARE(sync.Row(), 3);
    // 90 is five rows of 18 pixels, a whole-row offset, so it is taken over unchanged.
    partner->setVertOffset(90);
    QCOMPARE(sync.VertOffset(), 90);

    // Down on the companion's last row appends a row in both.
    sync.setAutoAddRow(true);
    sync.setRow(39);
    QTest::keyClick(&sync, Qt::Key_Down);
    QCOMPARE(sync.RowCount(), 41);
    QCOMPARE(partner->RowCount(), 41);
    QCOMPARE(partner->Row(), 40);
    QCOMPARE(sync.Row(), 40);
    // The row added by Down is still empty, so Up removes it again, on both sides.
    QTest::keyClick(&sync, Qt::Key_Up);
    QCOMPARE(partner->RowCount(), 40);
    // The companion shows a disabled horizontal bar and no vertical one, as its rows follow the
    // partner.
    QVERIFY(sync.horizontalScrollBar()->isVisible());
    QVERIFY(!sync.horizontalScrollBar()->isEnabled());
    QVERIFY(!sync.verticalScrollBar()->isVisible());
}

// The scroll bar and setVertOffset move by whole rows, the wheel by pixels. After Ctrl+End the
// last row must be visible in full.
void TestExcelGrid::scrolling()
{
    Grid t(2, 100, { 300, 200 });
    QVERIFY(t->verticalScrollBar()->isVisible());
    const int rh = t->DefRowHeight();
    t->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(t->VertOffset(), rh);
    t->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page is five rows here: from offset 18 to 108, which is 6 * 18.
    QCOMPARE(t->VertOffset(), 6 * rh);
    QWheelEvent wheel(QPointF(50, 50), t.vp()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(t.vp(), &wheel);
    // 108 + 120 = 228, which lies between two multiples of 18.
    QCOMPARE(t->VertOffset(), 6 * rh + 120); // not aligned to rows
    t->setVertOffset(100);
    QCOMPARE(t->VertOffset(), 90); // lowered to a whole row
    t.key(Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(t->Row(), 99);
    QVERIFY(t->VertOffset() > 0);
    QVERIFY(t->CellClientRect(0, 99).Bottom <= t.vp()->height());
    // A row may start one pixel above the header's lower edge, as its rectangle includes the line
    // they share.
    QVERIFY(t->CellClientRect(0, 99).Top >= t->FixedHeight() - 1);
}

// After a wheel step that is not a whole row, the last row must still be painted down to its
// bottom line with plain background below it.
void TestExcelGrid::lastRowPaintedAfterWheel()
{
    Grid t(1, 30, { 300, 230 });
    // Make the client 210 pixels high: 10 whole rows and 12 pixels more
    // under the header.
    t->resize(300, 210 + (t->height() - t.vp()->height()));
    // The resize may take effect only after events have been processed, so poll for the height;
    // the pixel rows below depend on exactly 210.
    QTRY_COMPARE(t.vp()->height(), 210);
    // 30 rows are 540 pixels and 192 are visible below the header, leaving 348. Rounded up to
    // whole rows that is 20 * 18 = 360.
    QCOMPARE(t->MaxVScroll(), 360);
    for (int r = 0; r < 30; ++r)
        t->setCells(0, r, QStringLiteral("row %1").arg(r));
    t->setVertOffset(360);
    QWheelEvent wheel(QPointF(50, 50), t.vp()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 10), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(t.vp(), &wheel);
    // A positive wheel delta scrolls up, so 360 - 10 = 350.
    QCOMPARE(t->VertOffset(), 350);
    const TGridRect last = t->CellClientRect(0, 29);
    // Header 18 plus 30 rows of 18 minus the offset of 350 gives 208. The bottom is exclusive, so
    // the grid line lies at 207 and pixel 209 is already background.
    QCOMPARE(last.Bottom, 208);
    const QImage img = t.vp()->grab().toImage();
    // Row 29 is odd: striped in the alternate colour down to its bottom line.
    QCOMPARE(QColor(img.pixel(last.Left + 2, 205)), t->AlternateColor());
    QCOMPARE(QColor(img.pixel(last.Left + 2, last.Bottom - 1)), t->GridColor());
    QCOMPARE(QColor(img.pixel(last.Left + 2, 209)), t->Color());
}

// Column borders can be dragged in the body too: y 30 lies in the first row. The first border is
// at 20 + 80 = 100, and moving it by 25 widens only column 0, so the total is 105 + 80 + 80 = 265.
void TestExcelGrid::columnBorderDrag()
{
    Grid t(3, 3);
    const int border = t->FixedWidth() + t->Columns()[0]->Width();
    QCOMPARE(t->GetHitTestInfo(border, 30), gtColSizing);
    t.drag({ border, 30 }, { border + 25, 30 });
    QCOMPARE(t->Columns()[0]->Width(), 105);
    QCOMPARE(t->BodyWidth(), 265);
    t->Columns()[1]->setCanResize(false);
    // The right border of column 1 is now at 205. With resizing off it is hit as an ordinary cell.
    QCOMPARE(t->GetHitTestInfo(border + 25 + 80, 30), gtCell);
}

// Five cursor values are drawn as pixmaps and the others checked map to stock Qt shapes. The hot
// spot is checked too, because it decides which pixel counts as the mouse position.
void TestExcelGrid::cursorsDrawn()
{
    for (int v : { int(TExcelGrid::crPlus), int(TExcelGrid::crCross), int(TExcelGrid::crRight), int(TExcelGrid::crDown),
             int(TExcelGrid::crLeftTop) }) {
        const QCursor c = TExcelGrid::cursorFor(v);
        QCOMPARE(c.shape(), Qt::BitmapCursor);
        QVERIFY(!c.pixmap().isNull());
    }
    QCOMPARE(TExcelGrid::cursorFor(TExcelGrid::crPlus).hotSpot(), QPoint(16, 16));
    QCOMPARE(TExcelGrid::cursorFor(TExcelGrid::crHSplit).shape(), Qt::SplitHCursor);
    QCOMPARE(TExcelGrid::cursorFor(TExcelGrid::crDefault).shape(), Qt::ArrowCursor);
}

void TestExcelGrid::fixedCellTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("gutter");

    QTest::newRow("numbers") << int(gkNumber) << QStringList { "1", "2", "3" };
    // Two strings for three rows: the third row gets an empty text.
    QTest::newRow("given texts") << int(gkString) << QStringList { "甲", "乙", "" };
    QTest::newRow("blank") << int(gkBlank) << QStringList { "", "", "" };
    QTest::newRow("pointer") << int(gkPointer) << QStringList { "", "", "" };
    // Without a gutter its draw handler is not called at all, which differs from three calls with
    // empty text.
    QTest::newRow("none") << int(gkNone) << QStringList {};
}

// The draw handlers serve as probes: they record the text the grid is about to draw and leave the
// flag alone.
void TestExcelGrid::fixedCellTexts()
{
    QFETCH(int, kind);
    Grid t(2, 3);
    t->setGutterKind(static_cast<TGutterKind>(kind));
    t->setGutterStrings({ QStringLiteral("甲"), QStringLiteral("乙") });
    t->setShowFooter(true);
    t->Columns()[0]->setTitle(QStringLiteral("型号"));
    // A semicolon does not split a title, so it reaches the handler whole.
    t->Columns()[1]->setTitle(QStringLiteral("数量;Qty"));
    t->Columns()[1]->setFooter(QStringLiteral("合计"));
    QStringList header;
    QStringList gutter;
    QStringList footer;
    t->OnDrawHeader = [&](TExcelGrid*, QPainter*, const QRect&, const QString& s, bool&) { header << s; };
    t->OnDrawGutter = [&](TExcelGrid*, QPainter*, const QRect&, const QString& s, bool&) { gutter << s; };
    t->OnDrawFooter = [&](TExcelGrid*, QPainter*, const QRect&, const QString& s, bool&) { footer << s; };
    // Paints at once and in a single pass. A second pass would append to the lists again and break
    // the exact comparisons.
    t.vp()->repaint();
    QCOMPARE(header, (QStringList { "型号", "数量;Qty", "" }));
    QTEST(gutter, "gutter");
    QCOMPARE(footer, (QStringList { "", "合计", "", "" }));
    QCOMPARE(t->FixedWidth(), kind == gkNone ? 0 : 20);
    // One header line and three rows of 18 pixels are 72; the footer starts one lower because it
    // shares the grid line above it.
    QCOMPARE(t->FooterTop(), (1 + 3) * 18 - 1);
}

// A handler that sets handled replaces the grid's own drawing of that cell; for the others the
// grid draws as usual.
void TestExcelGrid::ownCellDrawing()
{
    Grid t(2, 2);
    t->setCells(1, 1, QStringLiteral("x"));
    QList<QPoint> drawn;
    t->OnDrawCell = [&](TExcelGrid*, QPainter* p, int x, int y, const QRect& rc, bool& handled) {
        drawn << QPoint(x, y);
        if (x == 1 && y == 1) {
            p->fillRect(rc, Qt::red);
            handled = true;
        }
    };
    const QImage img = t.vp()->grab().toImage();
    QVERIFY(drawn.contains(QPoint(1, 1)));
    const TGridRect rc = t->CellClientRect(1, 1);
    // Row 1 is a striped row, so red here also shows that the stripe was not painted over the
    // handler's work.
    QCOMPARE(QColor(img.pixel(rc.Left + 5, rc.Top + 5)), QColor(Qt::red));
    // A column with a colour of its own is not striped.
    t->OnDrawCell = nullptr;
    t->Columns()[0]->setColor(Qt::yellow);
    const QImage img2 = t.vp()->grab().toImage();
    const TGridRect odd = t->CellClientRect(0, 1);
    QCOMPARE(QColor(img2.pixel(odd.Left + 2, odd.Top + 8)), QColor(Qt::yellow));
    const TGridRect stripe = t->CellClientRect(1, 1);
    // Same row, but column 1 has no colour of its own and keeps the stripe.
    QCOMPARE(QColor(img2.pixel(stripe.Left + 2, stripe.Top + 8)), t->AlternateColor());
}

// Deleting the current last column moves the current cell to the new last one. Typing afterwards
// shows that the index is really usable and not just reported.
void TestExcelGrid::removingColumnsKeepsCurrentCell()
{
    Grid t(4, 2);
    t.key(Qt::Key_End);
    QCOMPARE(t->Col(), 3);
    t->Columns().Delete(3);
    QCOMPARE(t->Col(), 2);
    t.key(Qt::Key_Right);
    QTest::keyClicks(t.g.get(), QStringLiteral("k"));
    QCOMPARE(t->Cells(2, 0), QStringLiteral("k"));
}

// Each column becomes as wide as its longest text plus 7 pixels, with DefColWidth as the lower
// limit.
void TestExcelGrid::autoColumnWidth()
{
    Grid t(2, 2);
    const QString longText = QStringLiteral("LM358DT-原装现货-二十个字符以上的很长的型号说明");
    t->setCells(0, 1, longText);
    t->setAutoColWidth(true);
    // Measured with the grid's own font, so the result holds whatever font the platform supplies.
    const int textWidth = QFontMetrics(t->font()).horizontalAdvance(longText);
    QCOMPARE(t->Columns()[0]->Width(), textWidth + 7);
    QCOMPARE(t->Columns()[1]->Width(), 80); // never below DefColWidth
    QCOMPARE(t->GetHitTestInfo(t->FixedWidth() + textWidth + 7, 30), gtCell); // no border to drag
}

// With fit to width the columns always fill the room beside the gutter, so a dragged border moves
// width between two neighbours: column 0 gains 20 and column 1 loses 20.
void TestExcelGrid::borderDragKeepsFittedWidth()
{
    Grid t(3, 2);
    t->setFitToWidth(true);
    const int room = t.vp()->width() - t->FixedWidth();
    QCOMPARE(t->BodyWidth(), room);
    const int w0 = t->Columns()[0]->Width();
    const int w1 = t->Columns()[1]->Width();
    const int border = t->FixedWidth() + w0;
    t.drag({ border, 30 }, { border + 20, 30 });
    QCOMPARE(t->Columns()[0]->Width(), w0 + 20);
    QCOMPARE(t->Columns()[1]->Width(), w1 - 20);
    QCOMPARE(t->BodyWidth(), room);
}

// Between BeginUpdate and EndUpdate no cell is drawn, even on a forced repaint. Changes made
// meanwhile are kept, and the header layout is up to date once EndUpdate has run.
void TestExcelGrid::suspendedPainting()
{
    Grid t(2, 3);
    int drawn = 0;
    t->OnDrawCell = [&](TExcelGrid*, QPainter*, int, int, const QRect&, bool&) { ++drawn; };
    t->BeginUpdate();
    t->Columns()[0]->setTitle(QStringLiteral("甲|乙"));
    t->Columns()[1]->setTitle(QStringLiteral("甲|丙"));
    t->setHeaderLine(2);
    t->setCells(0, 0, QStringLiteral("x"));
    t.vp()->repaint();
    QCOMPARE(drawn, 0);
    t->EndUpdate();
    // Both titles begin with the same text, so there is one shared upper cell and two lower ones.
    QCOMPARE(t->HeaderCellsCount(), 3);
    QCOMPARE(t->FixedHeight(), 36);
    t.vp()->repaint();
    QVERIFY(drawn > 0);
}

// Supplies main with a QApplication, which widgets and the clipboard need. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestExcelGrid)
#include "tst_excelgrid.moc"
