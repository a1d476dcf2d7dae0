// Model and geometry of the spreadsheet grid as plain tables: header cells,
// clipboard text, fill arithmetic, layout, hit tests and scrolling limits.
#include "controls/ExcelGridCalc.h"

#include <QTest>

namespace
{
// Flattens the cells to "text:left,top,right,bottom" strings, so one QCOMPARE checks text,
// rectangle and order together and a failure prints readable values. The text is substituted
// first, so table titles must stay free of percent-number sequences, which the later arg calls
// would replace.
QStringList describe(const std::vector<THeaderInfo>& cells)
{
    QStringList out;
    for (const THeaderInfo& c : cells)
        out << QStringLiteral("%1:%2,%3,%4,%5")
                   .arg(c.Str)
                   .arg(c.Rc.Left)
                   .arg(c.Rc.Top)
                   .arg(c.Rc.Right)
                   .arg(c.Rc.Bottom);
    return out;
}

// Fixture for the hit, point and rectangle tests. With a 20 pixel gutter and an 18 pixel header,
// the columns end at x = 100, 180 and 260, and the five rows of 18 end at y = 108. The 400 by 300
// client leaves free space on the right and below, so points outside the cells can be tested
// without scrolling.
GridMetrics threeColumns()
{
    GridMetrics m;
    m.cols = { { 80, true, true }, { 80, true, true }, { 80, true, true } };
    m.rowCount = 5;
    m.clientWidth = 400;
    m.clientHeight = 300;
    // The derived sizes come from layout(), so it has to run after the columns, row count and
    // client size are set.
    m.layout();
    return m;
}
} // namespace

// Qt Test runs the private slots as tests and calls a slot named X_data first to build the table
// for X. The QFETCH names and types must match the addColumn calls, or the test aborts. Because
// Q_OBJECT stands in a source file, the generated moc code has to be included at the end.
class TestExcelGridCalc : public QObject
{
    Q_OBJECT
private slots:
    void headerCells_data();
    void headerCells();
    void clipboardTable_data();
    void clipboardTable();
    void clipboardTableAfterUnclosedQuote();
    void clipboardField_data();
    void clipboardField();
    void fillSource_data();
    void fillSource();
    void columnStrings();
    void layout_data();
    void layout();
    void fitToWidth_data();
    void fitToWidth();
    void hitTest_data();
    void hitTest();
    void colAndRowFromPoint_data();
    void colAndRowFromPoint();
    void cellRect();
    void ensureVisible_data();
    void ensureVisible();
    void visibleRows();
};

void TestExcelGridCalc::headerCells_data()
{
    QTest::addColumn<QStringList>("titles"); // a leading "-" marks a hidden column
    QTest::addColumn<int>("headerLine");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("one line shows the first part") << QStringList { "A|B" } << 1 << QStringList { "A:0,0,0,0" };
    QTest::newRow("one title fills two lines") << QStringList { "A" } << 2 << QStringList { "A:0,0,0,1" };
    QTest::newRow("equal neighbours merge") << QStringList { "T", "T" } << 1 << QStringList { "T:0,0,1,0" };
    // A hidden column yields no cell but keeps its index, so the second T is at column 2 and does
    // not merge with the first across the gap.
    QTest::newRow("hidden column separates")
        << QStringList { "T", "-T", "T" } << 1 << QStringList { "T:0,0,0,0", "T:2,0,2,0" };
    QTest::newRow("group over two columns")
        << QStringList { "G|x", "G|y" } << 2 << QStringList { "G:0,0,1,0", "x:0,1,0,1", "y:1,1,1,1" };
    QTest::newRow("three lines, last repeated")
        << QStringList { "Q|R", "Q|S" } << 3 << QStringList { "Q:0,0,1,0", "R:0,1,0,2", "S:1,1,1,2" };
    QTest::newRow("empty title") << QStringList { "" } << 2 << QStringList { ":0,0,0,1" };
    QTest::newRow("case-sensitive") << QStringList { "a", "A" } << 1 << QStringList { "a:0,0,0,0", "A:1,0,1,0" };
    QTest::newRow("cell over lines then new text below neighbour")
        << QStringList { "A", "A|B" } << 2 << QStringList { "A:0,0,1,1", "B:1,1,1,1" };
    // Only "|" separates lines; a semicolon is ordinary text and stays in the merged title.
    QTest::newRow("merged text line") << QStringList { "型号;Model|x", "型号;Model|y", "数量" } << 2
                                      << QStringList { "型号;Model:0,0,1,0", "x:0,1,0,1", "y:1,1,1,1", "数量:2,0,2,1" };
}

void TestExcelGridCalc::headerCells()
{
    QFETCH(QStringList, titles);
    QFETCH(int, headerLine);
    QFETCH(QStringList, expected);
    std::vector<HeaderColumn> cols;
    for (const QString& t : titles) {
        // The "-" is only the table's notation: it is cut off here and becomes the false flag, so
        // it never reaches buildHeaderInfos.
        if (t.startsWith(QLatin1Char('-')))
            cols.push_back({ t.mid(1), false });
        else
            cols.push_back({ t, true });
    }
    QCOMPARE(describe(buildHeaderInfos(cols, headerLine)), expected);
}

void TestExcelGridCalc::clipboardTable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows"); // fields joined by "|"
    QTest::addColumn<int>("fields");

    // The final line break ends the last row instead of starting an empty one, and the short row
    // "c" is padded to the two fields of the widest row.
    QTest::newRow("CR LF rows") << "a\tb\r\nc\r\n" << QStringList { "a|b", "c|" } << 2;
    QTest::newRow("LF rows, no final break") << "a\nb" << QStringList { "a", "b" } << 1;
    QTest::newRow("CR rows") << "a\rb\r" << QStringList { "a", "b" } << 1;
    QTest::newRow("empty line kept inside") << "a\r\n\r\nb" << QStringList { "a", "", "b" } << 1;
    // Empty text has no rows but still reports one field, while a lone line break below gives one
    // row with one empty field.
    QTest::newRow("nothing") << "" << QStringList {} << 1;
    QTest::newRow("one line break") << "\r\n" << QStringList { "" } << 1;
    // TABs separate fields, so two of them make three fields even when the last two are empty, and
    // "b" is padded to match.
    QTest::newRow("most TABs count") << "a\t\t\r\nb\r\n" << QStringList { "a||", "b||" } << 3;
    QTest::newRow("Chinese text") << "型号\t数量\r\n" << QStringList { "型号|数量" } << 2;
    // Cells as spreadsheet programs quote them.
    QTest::newRow("quoted TAB") << "\"a\tb\"\tc\r\n" << QStringList { "a\tb|c" } << 2;
    // Line breaks inside quotes belong to the field and are kept as they came, LF or CR LF, so
    // these four physical lines make two rows.
    QTest::newRow("quoted line breaks") << "\"l1\nl2\"\tx\r\n\"r1\r\nr2\"\ty\r\n"
                                        << QStringList { "l1\nl2|x", "r1\r\nr2|y" } << 2;
    // Inside a quoted field a doubled quote stands for one quote. In the second field the outer
    // pair is removed and the two doubled quotes leave "a" with its quotes.
    QTest::newRow("doubled quotes") << "\"5\"\" reel\"\t\"\"\"a\"\"\"\r\n" << QStringList { "5\" reel|\"a\"" } << 2;
    QTest::newRow("empty quoted field") << "\"\"\tb" << QStringList { "|b" } << 2;
    // A quote opens a quoted field only as its first character; further in, it is plain text.
    QTest::newRow("quote inside an unquoted field") << "5\" reel\tb\"c\r\n" << QStringList { "5\" reel|b\"c" } << 2;
    QTest::newRow("text after the closing quote") << "\"a\"b\tc" << QStringList { "ab|c" } << 2;
    QTest::newRow("quoted last field without line break") << "x\t\"y\r\nz\"" << QStringList { "x|y\r\nz" } << 2;
    // From the first quote on, the only other quotes form a doubled pair, so nothing closes it.
    // The quote is then kept as text and TAB and line break split as usual. In the second row the
    // pair opens and closes an empty quoted part, and z is appended to it.
    QTest::newRow("never closed: an ordinary character") << "\"abc\tx\r\ny\t\"\"z\r\n"
                                                         << QStringList { "\"abc|x", "y|z" } << 2;
}

void TestExcelGridCalc::clipboardTable()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(int, fields);
    const ClipboardTable table(text);
    QCOMPARE(table.fieldCount(), fields);
    QStringList got;
    for (int i = 0; i < table.rowCount(); ++i) {
        const std::vector<QString> row = table.row(i);
        // Rows come back already padded, so callers can index up to fieldCount() in any row.
        QCOMPARE(int(row.size()), fields);
        // A field read whole holds no more room than its text: a pasted
        // sheet keeps every one of its cells.
        if (!text.contains(QLatin1Char('"')))
            for (const QString& field : row)
                QVERIFY2(field.capacity() <= field.size(), qPrintable(field));
        QStringList parts(row.begin(), row.end());
        got << parts.join(QLatin1Char('|'));
    }
    QCOMPARE(got, rows);
    // Reading a row twice gives the same fields.
    if (table.rowCount() > 0)
        QCOMPARE(table.row(0), table.row(0));
}

void TestExcelGridCalc::clipboardTableAfterUnclosedQuote()
{
    // A quote that is never closed in the first row, then many rows holding
    // doubled quotes, some opening a field: every row still reads as its own
    // cells, and the first row reads the same however often it is read (a
    // paste over a range reads it once per target row).
    QString text = QStringLiteral("\"open\tx\r\n");
    const int rows = 20000;
    // Quotes are added only in pairs, so a search for the end of the first field finds no closing
    // quote in the whole text. The many rows make repeating that search for each read costly. The
    // first field of each row keeps its doubled quotes because it does not start with one; the
    // second is an empty quoted field.
    for (int i = 0; i < rows; ++i)
        text += QStringLiteral("%1\"\"y\t\"\"\r\n").arg(i);
    const ClipboardTable table(text);
    QCOMPARE(table.rowCount(), rows + 1);
    QCOMPARE(table.row(0), (std::vector<QString> { QStringLiteral("\"open"), QStringLiteral("x") }));
    for (int r = 0; r < 1000; ++r)
        QCOMPARE(table.row(0).front(), QStringLiteral("\"open"));
    // Samples 21 rows spread over the text, from i = 0 to 19940; the index is shifted by one
    // because row 0 holds the unclosed quote.
    for (int i = 0; i < rows; i += 997)
        QCOMPARE(table.row(i + 1), (std::vector<QString> { QString::number(i) + QStringLiteral("\"\"y"), QString() }));
}

void TestExcelGridCalc::clipboardField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "LM358"
                           << "LM358";
    QTest::newRow("empty") << ""
                           << "";
    // Quoting is used only where reading back would go wrong: for a leading quote, a TAB or a line
    // break. A quote further inside needs none, since the reader takes it as text.
    QTest::newRow("quote inside stays bare") << "5\" reel"
                                             << "5\" reel";
    // The result is an opening quote, the text's own quote doubled, then a and the closing quote.
    QTest::newRow("leading quote") << "\"a"
                                   << "\"\"\"a\"";
    QTest::newRow("TAB") << "a\tb"
                         << "\"a\tb\"";
    QTest::newRow("line break and quote") << "x\"\ny"
                                          << "\"x\"\"\ny\"";
    QTest::newRow("CR") << "a\rb"
                        << "\"a\rb\"";
}

void TestExcelGridCalc::clipboardField()
{
    QFETCH(QString, text);
    QFETCH(QString, field);
    // The leading :: is needed because the test slot of the same name hides the free function.
    QCOMPARE(::clipboardField(text), field);
    // What is written reads back as the one cell it came from.
    const ClipboardTable table(field + QStringLiteral("\tend\r\n"));
    // The added "end" field shows that the cell stops where it should: a wrongly quoted TAB or
    // break would change the row or field count.
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.row(0), (std::vector<QString> { text, QStringLiteral("end") }));
}

void TestExcelGridCalc::fillSource_data()
{
    QTest::addColumn<int>("p");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("q");
    QTest::addColumn<int>("sw");
    QTest::addColumn<int>("st");
    QTest::addColumn<int>("sh");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("row");

    QTest::newRow("one cell down") << 0 << 5 << 0 << 1 << 2 << 1 << 0 << 2;
    QTest::newRow("one cell itself") << 0 << 2 << 0 << 1 << 2 << 1 << 0 << 2;
    // The expected values follow pos = q + (p − q) mod sw and row = st + (r − st) mod sh, with a
    // remainder that is never negative. Here (0 − 1) mod 2 = 1 gives pos 2 and (0 − 3) mod 2 = 1
    // gives row 4; the plain C++ % would give −1 and land outside the block.
    QTest::newRow("block, left and above") << 0 << 0 << 1 << 2 << 3 << 2 << 2 << 4;
    QTest::newRow("block, right and below") << 3 << 6 << 1 << 2 << 3 << 2 << 1 << 4;
    QTest::newRow("block repeats down") << 1 << 7 << 1 << 2 << 3 << 2 << 1 << 3;
    // 10 mod 3 = 1, so the pattern of rows 0 to 2 continues with row 1.
    QTest::newRow("three rows repeat") << 0 << 10 << 0 << 1 << 0 << 3 << 0 << 1;
}

void TestExcelGridCalc::fillSource()
{
    QFETCH(int, p);
    QFETCH(int, r);
    QFETCH(int, q);
    QFETCH(int, sw);
    QFETCH(int, st);
    QFETCH(int, sh);
    QFETCH(int, pos);
    QFETCH(int, row);
    QCOMPARE(fillSourceCell(p, r, q, sw, st, sh), (FillSource { pos, row }));
}

void TestExcelGridCalc::columnStrings()
{
    TColumnStrings s;
    // Reading past the end is allowed and gives an empty string or a null object, without the list
    // having to grow first.
    QCOMPARE(s.Strings(3), QString());
    QCOMPARE(s.Objects(3), nullptr);
    s.growTo(3);
    s.setStrings(0, QStringLiteral("a"));
    s.setStrings(1, QStringLiteral("b"));
    s.setStrings(2, QStringLiteral("c"));
    int tag = 0;
    // The address of a local serves only as a recognisable pointer, to show that objects move
    // together with their strings.
    s.setObjects(1, &tag);
    // Turns a, b, c into a, empty, b, c: the count rises by one, and b takes its object along to
    // index 2.
    s.insertEmpty(1);
    QCOMPARE(s.Count(), 4);
    QCOMPARE(s.Strings(1), QString());
    QCOMPARE(s.Objects(1), nullptr);
    QCOMPARE(s.Objects(2), static_cast<CellObject>(&tag));
    QCOMPARE(s.Strings(2), QStringLiteral("b"));
    // Drops entry 0 and moves the rest up, but keeps the count: the list becomes empty, b, c,
    // empty.
    s.shiftUp(0);
    QCOMPARE(s.Count(), 4);
    QCOMPARE(s.Strings(0), QString());
    QCOMPARE(s.Strings(1), QStringLiteral("b"));
    QCOMPARE(s.Objects(1), static_cast<CellObject>(&tag));
    QCOMPARE(s.Strings(3), QString());
    // growTo only ever enlarges; a smaller number leaves the four entries alone.
    s.growTo(2);
    QCOMPARE(s.Count(), 4);
    s.Clear();
    QCOMPARE(s.Count(), 0);
}

void TestExcelGridCalc::layout_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("clientHeight");
    QTest::addColumn<int>("headerLine");
    QTest::addColumn<bool>("footer");
    QTest::addColumn<int>("maxV");
    QTest::addColumn<bool>("vertBar");
    QTest::addColumn<int>("footerTop");
    QTest::addColumn<int>("allHeight");

    // 10 rows of 18 in 100 pixels: 180 + 18 − 100 = 98, raised to 108.
    QTest::newRow("raised to whole rows") << 10 << 100 << 1 << false << 108 << true << 0 << 100;
    // 180 + 18 − 126 = 72 is already four rows of 18, so no rounding is added.
    QTest::newRow("already whole") << 10 << 126 << 1 << false << 72 << true << 0 << 126;
    QTest::newRow("fits") << 3 << 200 << 1 << false << 0 << false << 0 << 72;
    QTest::newRow("two header lines") << 3 << 200 << 2 << false << 0 << false << 0 << 90;
    // The rows end at 18 + 54 = 72 and the footer starts one pixel higher, on their last border
    // line. The total is 72 plus 18 for the footer.
    QTest::newRow("footer under the rows") << 3 << 200 << 1 << true << 0 << false << 71 << 90;
    // Nine whole rows fit between header and footer, so the footer top is 18 + 9 · 18 − 1 = 179.
    // The limit is 540 − 162 = 378, which is 21 whole rows. The total height is capped at the
    // client's 200.
    QTest::newRow("footer at the bottom") << 30 << 200 << 1 << true << 378 << true << 179 << 200;
}

void TestExcelGridCalc::layout()
{
    QFETCH(int, rows);
    QFETCH(int, clientHeight);
    QFETCH(int, headerLine);
    QFETCH(bool, footer);
    GridMetrics m;
    m.cols = { { 80, true, true } };
    m.rowCount = rows;
    m.headerLine = headerLine;
    m.showFooter = footer;
    m.clientWidth = 300;
    m.clientHeight = clientHeight;
    m.layout();
    QCOMPARE(m.fixedWidth, 20);
    QCOMPARE(m.fixedHeight, headerLine * 18);
    QCOMPARE(m.bodyWidth, 80);
    QCOMPARE(m.bodyHeight, rows * 18);
    QTEST(m.maxVScroll, "maxV");
    QTEST(m.vertBarShown, "vertBar");
    QCOMPARE(m.horzBarShown, false);
    // Without a footer the table's footerTop is just a filler 0, so it is not compared.
    if (footer)
        QTEST(m.footerTop, "footerTop");
    QTEST(m.allHeight, "allHeight");
    QCOMPARE(m.allWidth, 100);
    // The cell area starts after gutter and header, and runs to the client's right edge even
    // though the single column ends at 100. Its bottom is the footer's top when there is one.
    QCOMPARE(m.cellBox, (TGridRect { 20, headerLine * 18, 300, footer ? m.footerTop : clientHeight }));
}

void TestExcelGridCalc::fitToWidth_data()
{
    QTest::addColumn<int>("clientWidth");
    QTest::addColumn<QList<bool>>("canResize");
    QTest::addColumn<int>("forced");
    QTest::addColumn<QList<int>>("widths");

    QTest::newRow("exact") << 260 << QList<bool> { true, true, true } << -1 << QList<int> { 80, 80, 80 };
    // 7 more pixels over 3 resizable columns: +3, +2, +2 from the left.
    QTest::newRow("wider by 7") << 267 << QList<bool> { true, true, true } << -1 << QList<int> { 83, 82, 82 };
    // The 6 extra pixels go to the two resizable columns only, 3 each.
    QTest::newRow("fixed column kept") << 266 << QList<bool> { false, true, true } << -1 << QList<int> { 80, 83, 83 };
    // Narrowing shares out the same way: −4 over three columns is −2, −1, −1, the odd pixel again
    // taken from the left.
    QTest::newRow("narrower by 4") << 256 << QList<bool> { true, true, true } << -1 << QList<int> { 78, 79, 79 };
    // The forced column keeps its 80, so the other two give up 2 pixels each.
    QTest::newRow("forced column not narrowed")
        << 256 << QList<bool> { true, true, true } << 0 << QList<int> { 80, 78, 78 };
    QTest::newRow("nothing resizable") << 300 << QList<bool> { false, false, false } << -1 << QList<int> { 80, 80, 80 };
}

void TestExcelGridCalc::fitToWidth()
{
    QFETCH(int, clientWidth);
    QFETCH(QList<bool>, canResize);
    QFETCH(int, forced);
    QFETCH(QList<int>, widths);
    GridMetrics m;
    for (bool r : canResize)
        m.cols.push_back({ 80, true, r });
    m.fitToWidth = true;
    m.forcedColumn = forced;
    m.clientWidth = clientWidth;
    m.layout();
    QList<int> got;
    for (const GridColumnGeom& c : m.cols)
        got << c.width;
    QCOMPARE(got, widths);
    // A forced column holds for one layout only; layout() resets it to −1, so it must be set again
    // before the next one.
    QCOMPARE(m.forcedColumn, -1);
}

void TestExcelGridCalc::hitTest_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("firstCanResize");
    QTest::addColumn<bool>("autoColWidth");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("sizingCol");

    QTest::newRow("corner") << 10 << 5 << true << false << int(gtLeftTop) << -1;
    QTest::newRow("gutter") << 10 << 30 << true << false << int(gtLeft) << -1;
    QTest::newRow("header") << 50 << 5 << true << false << int(gtTop) << -1;
    QTest::newRow("cell") << 50 << 30 << true << false << int(gtCell) << -1;
    QTest::newRow("border in body") << 100 << 30 << true << false << int(gtColSizing) << 0;
    QTest::newRow("border in header") << 101 << 5 << true << false << int(gtColSizing) << 0;
    // Column borders can be grabbed below the last row too, although the rows end at y = 108.
    QTest::newRow("border below rows") << 180 << 250 << true << false << int(gtColSizing) << 1;
    // The column whose border was hit is reported even when it cannot be resized, so callers must
    // decide by the returned type and not by sizingCol alone.
    QTest::newRow("fixed column border") << 100 << 30 << false << false << int(gtCell) << 0;
    QTest::newRow("no borders with auto width") << 100 << 30 << true << true << int(gtCell) << -1;
    QTest::newRow("below the rows") << 50 << 200 << true << false << int(gtNone) << -1;
    QTest::newRow("right of the columns") << 300 << 30 << true << false << int(gtNone) << -1;
    // The point also lies inside a cell, so this row checks that the fill handle is tested before
    // the cells.
    QTest::newRow("fill handle") << 52 << 52 << true << false << int(gtSmallBox) << -1;
}

void TestExcelGridCalc::hitTest()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, firstCanResize);
    QFETCH(bool, autoColWidth);
    GridMetrics m = threeColumns();
    // Changing the flag after layout() is enough here, since it affects no width unless columns
    // are fitted to the client.
    m.cols[0].canResize = firstCanResize;
    int sizing = -1;
    const TGridRect smallBox { 50, 50, 56, 56 };
    QFETCH(int, expected);
    QCOMPARE(int(m.hitTest(x, y, smallBox, autoColWidth, &sizing)), expected);
    QTEST(sizing, "sizingCol");
}

void TestExcelGridCalc::colAndRowFromPoint_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("cellCol");
    QTest::addColumn<int>("cellRow");

    QTest::newRow("inside the gutter") << 19 << 17 << -1 << -1 << 0 << 0;
    // Columns and rows treat their first pixel differently: x = 20 still belongs to the gutter,
    // while y = 18 is already row 0.
    QTest::newRow("gutter's right edge") << 20 << 18 << -1 << 0 << 0 << 0;
    QTest::newRow("first pixel of column 0") << 21 << 35 << 0 << 0 << 0 << 0;
    // A border pixel belongs to the column on its left, so column 0 covers x = 21 to 100. Rows
    // start on their own first pixel: y = 36 is row 1.
    QTest::newRow("shared border") << 100 << 36 << 0 << 1 << 0 << 1;
    QTest::newRow("column 1") << 101 << 107 << 1 << 4 << 1 << 4;
    // To the right, colFromX gives the last column, but rowFromY gives −1 below the rows. The
    // cellColAt and cellRowAt variants clamp on both sides, which always gives an existing cell
    // here.
    QTest::newRow("right of the columns") << 1000 << 108 << 2 << -1 << 2 << 4;
}

void TestExcelGridCalc::colAndRowFromPoint()
{
    QFETCH(int, x);
    QFETCH(int, y);
    const GridMetrics m = threeColumns();
    QTEST(m.colFromX(x), "col");
    QTEST(m.rowFromY(y), "row");
    QTEST(m.cellColAt(x), "cellCol");
    QTEST(m.cellRowAt(y), "cellRow");
}

void TestExcelGridCalc::cellRect()
{
    GridMetrics m = threeColumns();
    // Rectangles are relative to the body, without gutter or header. Column 1 spans 80 to 160 and
    // row 2 spans 36 to 54; left and top are one pixel less to take in the border shared with the
    // neighbour.
    QCOMPARE(m.cellRect(1, 2), (TGridRect { 79, 35, 160, 54 }));
    QCOMPARE(m.cellRect(-1, 2), TGridRect {});
    // cellRect reads the visible flag directly, so the change shows before layout() runs: the
    // hidden column has right edge 0, and column 1 moves to the left edge.
    m.cols[0].visible = false;
    QCOMPARE(m.cellRect(0, 0), (TGridRect { -1, -1, 0, 18 }));
    QCOMPARE(m.cellRect(1, 0), (TGridRect { -1, -1, 80, 18 }));
    m.layout();
    m.horzOffset = 0;
    // Client coordinates add the gutter's 20 and the header's 18 to the body rectangle -1, -1, 80,
    // 18.
    QCOMPARE(m.cellClientRect(1, 0), (TGridRect { 19, 17, 100, 36 }));
}

void TestExcelGridCalc::ensureVisible_data()
{
    QTest::addColumn<int>("startOffset");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("vert");
    QTest::addColumn<int>("offset");

    QTest::newRow("in view") << 0 << 5 << false << 0;
    // Below the header 182 pixels remain, and row 9 ends at 180, so it is wholly in view.
    QTest::newRow("last visible row") << 0 << 9 << false << 0;
    // Row 20 ends at 378, and 378 − 182 = 196 is raised to 198, a whole 11 rows.
    QTest::newRow("below") << 0 << 20 << true << 198;
    // Scrolling back puts the row's top at the edge of the view: 3 · 18 = 54.
    QTest::newRow("above") << 360 << 3 << true << 54;
}

void TestExcelGridCalc::ensureVisible()
{
    QFETCH(int, startOffset);
    QFETCH(int, row);
    GridMetrics m;
    m.cols = { { 80, true, true }, { 300, true, true } };
    m.rowCount = 100;
    m.clientWidth = 200;
    m.clientHeight = 200;
    m.layout();
    m.vertOffset = startOffset;
    const GridMetrics::EnsureResult r = m.ensureVisible(0, row);
    QTEST(r.vert, "vert");
    QTEST(r.vertOffset, "offset");
    QCOMPARE(r.horz, false);
    // Column 1 is wider than the client: its left edge is brought in view
    // and then, as far as it goes, its right edge.
    const GridMetrics::EnsureResult h = m.ensureVisible(1, row);
    QCOMPARE(h.horz, true);
    QCOMPARE(h.horzOffset, m.maxHScroll);
    // Column −1 stands for no cell, so no vertical scroll is requested even when the row is out of
    // view.
    QVERIFY(m.ensureVisible(-1, row).vert == false);
}

void TestExcelGridCalc::visibleRows()
{
    GridMetrics m;
    m.cols = { { 80, true, true } };
    m.rowCount = 100;
    m.clientWidth = 200;
    m.clientHeight = 200;
    m.layout();
    QCOMPARE(m.firstVisibleRow(), 0);
    // The 182 pixels under the header hold ten whole rows and 2 pixels of row 10; a partly shown
    // row counts as visible.
    QCOMPARE(m.lastVisibleRow(), 10);
    // 1800 + 18 − 200 = 1618, raised to 90 whole rows.
    QCOMPARE(m.maxVScroll, 1620);
    m.vertOffset = 1610; // a wheel step short of the end, not on a row boundary
    // 1610 / 18 is a little over 89, so row 89 is cut at the top but still counts. The view ends
    // at 1610 + 182 = 1792, inside row 99.
    QCOMPARE(m.firstVisibleRow(), 89);
    QCOMPARE(m.lastVisibleRow(), 99);
}

// Runs with a QCoreApplication, so the tests need no display; code under test must therefore stay
// free of widgets.
QTEST_GUILESS_MAIN(TestExcelGridCalc)
#include "tst_excelgridcalc.moc"
