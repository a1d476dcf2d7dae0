// The printed sales sheet, sales contract and account statement: their
// geometry as data (footnotes, English name, two-line address, ruling
// lines, order lines, a contract over two pages), the PDF they make read
// back with poppler's pdftotext and pdfinfo, the contract text's storage on
// both back ends, and the way the sales order screen and the sales tab
// reach them.
#include "controls/ExcelGrid.h"
#include "core/GlobalUnit.h"
#include "core/Utils.h"
#include "core/bll/AccountUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "platform/AppPaths.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/orders/Order_AddSellUnit.h"
#include "trading/printing/BandReport.h"
#include "trading/printing/PrintDuiMoneyUnit.h"
#include "trading/printing/PrintScreens.h"
#include "trading/printing/PrintSellHetongUnit.h"
#include "trading/printing/PrintSellUnit.h"
#include "trading/printing/SellBands.h"
#include "trading/printing/SetSellHetongUnit.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using report::Item;
using report::Page;

namespace
{

// The moment used by tests that print today's date or draw a new order number. It gives 2026/12/17
// on the papers and the prefix CK20261217 in orderScreenPrintCommands(), so changing it means
// changing those expected texts too.
const QDateTime kNow(QDate(2026, 12, 17), QTime(10, 30));

// Runs a command-line tool and returns its standard output read as UTF-8. The exit code is not
// looked at: a tool that cannot start gives an empty string, which the callers turn into a missing
// text, zero pages or a top of -1, and the comparison in the test then fails.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // -1 waits without a time limit. The output has to be complete before it is read, since a
    // partial text would look like a word missing from the PDF.
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// The text of a PDF (one page, or all) as pdftotext lays it out.
QString pdfText(const QString& path, int page = 0)
{
    QStringList args { QStringLiteral("-layout") };
    // Page 0 stands for the whole document. For page 2 the arguments become -f 2 -l 2, first and
    // last page alike, which limits the output to that one page.
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The closing "-" takes the place of an output file name and sends the text to standard
    // output, where run() collects it.
    return run(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"));
}

/// Whether the text read back holds `part`, every run of white space taken
/// as one space: pdftotext places words by their position, not their spaces.
bool holds(const QString& text, const QString& part)
{
    // Both sides are simplified, so a part written with four spaces, such as "Tel:0755-1234
    // Fax:0755-5678", matches however many spaces or line breaks pdftotext put there. Blanks at
    // either end of `part` are dropped as well.
    return text.simplified().contains(part.simplified());
}

/// The top of the first word `word` on the first page, in points; -1 when
/// the PDF does not hold it.
double wordTop(const QString& path, const QString& word)
{
    const QString boxes = run(QStringLiteral("pdftotext"),
        { QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
            path, QStringLiteral("-") });
    // The pattern captures yMin of a word box whose text begins with `word`; the [^<]* after it
    // lets a prefix match, so 合计金额 finds the box of a longer caption. The word is escaped because
    // captions hold brackets and dots. yMin counts from the top of the page, so a larger value
    // means lower down.
    const QRegularExpression pattern(QStringLiteral("<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\"[^>]*>%1[^<]*</word>")
                                         .arg(QRegularExpression::escape(word)));
    const QRegularExpressionMatch m = pattern.match(boxes);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

// What pdfinfo reports about a file, the page size in points (72 to an inch). The fields stay or
// become zero when the tool's output lacks the line, so a PDF that was not written fails the page
// count check.
struct PdfInfo {
    int pages = 0;
    double width = 0;
    double height = 0;
};

PdfInfo pdfInfo(const QString& path)
{
    const QString out = run(QStringLiteral("pdfinfo"), { path });
    PdfInfo info;
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    info.pages = pages.captured(1).toInt();
    const QRegularExpressionMatch size
        = QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    info.width = size.captured(1).toDouble();
    info.height = size.captured(2).toDouble();
    return info;
}

// The values the sheet tests start from: two footnotes, a one-line address, no English name and no
// logo. A test changes just the fields it is about. The total is set here by hand and is not the
// sum of any records.
SellSheetValues sheetValues()
{
    SellSheetValues v;
    v.companyName = QStringLiteral("深圳摩尔电子有限公司");
    v.address = QStringLiteral("深圳市福田区华强北路1号");
    v.tel = QStringLiteral("0755-1234");
    v.fax = QStringLiteral("0755-5678");
    v.web = QStringLiteral("www.example.cn");
    v.orderCode = QStringLiteral("CK202612170001");
    v.date = QStringLiteral("2026/12/17");
    v.customer = QStringLiteral("华强电子");
    v.memo = { QStringLiteral("1.第一条"), QStringLiteral("2.第二条") };
    v.footer = QStringLiteral("白 联：存根   红 联：收款单   黄 联：客户单");
    v.total = 117;
    return v;
}

// Makes n order lines of eight cells in the sheet's column order: model, maker, package, date,
// price, quantity, amount, remark. The figures agree with each other (11.7 × 10 = 117), and the
// row's index stands in the model and the remark, so a test can tell the rows apart.
QList<QStringList> records(int n)
{
    QList<QStringList> list;
    for (int i = 0; i < n; ++i)
        list << QStringList { QStringLiteral("LM%1").arg(i), QStringLiteral("TI"), QStringLiteral("SOP8"),
            QStringLiteral("2025"), QStringLiteral("11.7"), QStringLiteral("10"), QStringLiteral("117"),
            QStringLiteral("备注%1").arg(i) };
    return list;
}

// Finds an item by name and ends the whole run with qFatal when there is none, so callers can use
// the result without a null check. It returns a reference, so the page must stay alive while the
// item is in use; callers hold the page list in a variable or finish within the same expression.
const Item& item(const Page& page, const char* name)
{
    const Item* found = page.first(QLatin1String(name));
    if (!found)
        qFatal("no item %s", name);
    return *found;
}

// Height of the first band with this name on the page, or -1 when the page has none. For a band
// that repeats, such as DetailBand1, it tells nothing about the later ones.
double bandHeight(const Page& page, const char* name)
{
    for (const report::PlacedBand& b : page.bands)
        if (b.name == QLatin1String(name))
            return b.height;
    return -1;
}

// Counts the placements of a band over all pages. Each comparison adds 0 or 1, so six order lines
// spread over two pages still count as six.
int bandCount(const QList<Page>& pages, const char* name)
{
    int n = 0;
    for (const Page& page : pages)
        for (const report::PlacedBand& b : page.bands)
            n += b.name == QLatin1String(name);
    return n;
}

/// Answers the preview window: counts it and lets it paint its pages
/// through the printer, as the window does when it opens.
struct PreviewWatch {
    // How often the preview opened. It adds up over the whole test, so a check after a refused
    // print expects the former number, not zero.
    int shown = 0;
    // Page count of the latest preview; it is overwritten each time a preview with a view opens.
    int pages = 0;
    bool fitted = false;
    ModalScript modal;
    QMap<QString, std::function<int(QDialog*)>> others;

    // The handler captures `this`, so a PreviewWatch must stay where it was made for as long as
    // its ModalScript can be called: don't copy or move one. It has to exist before the code under
    // test opens the preview.
    PreviewWatch()
    {
        modal.on(QStringLiteral("ReportPreview"), [this](QDialog* dialog) {
            ++shown;
            auto* view = dialog->findChild<QPrintPreviewWidget*>();
            fitted = view && view->zoomMode() == QPrintPreviewWidget::FitInView;
            if (view) {
                // updatePreview() makes the widget paint its pages again through the printer, so
                // the count read on the next line belongs to the report now shown.
                view->updatePreview();
                pages = view->pageCount();
            }
            // Returning a result answers the dialog, so the code that opened it goes on without a
            // user.
            return int(QDialog::Accepted);
        });
    }
};

// Writes one order line into the grid, `row` counting from 0. `replaced` is the model to print in
// place of the real one; left empty, the cell is cleared. RecalcAmounts() comes last so that it
// sees price and quantity together; calling it between the cells would work on half a line.
void fillLine(TOrder_AddSellForm& form, int row, const QString& model, const QString& price, const QString& quantity,
    const QString& replaced = {})
{
    TExcelGrid* g = form.grid();
    // The grid grows when the row is missing and is not made smaller, so lines may be filled in
    // any order without losing earlier ones.
    if (g->RowCount() <= row)
        g->setRowCount(row + 1);
    g->setCells(TOrder_AddSellForm::colModel, row, model);
    g->setCells(TOrder_AddSellForm::colProductor, row, QStringLiteral("TI"));
    g->setCells(TOrder_AddSellForm::colPackage, row, QStringLiteral("SOP8"));
    g->setCells(TOrder_AddSellForm::colProductDate, row, QStringLiteral("2025"));
    g->setCells(TOrder_AddSellForm::colPrice, row, price);
    g->setCells(TOrder_AddSellForm::colQuantity, row, quantity);
    g->setCells(TOrder_AddSellForm::colReplaceModel, row, replaced);
    form.RecalcAmounts();
}

// The values come back in the checks: name, contact and telephone in the sheet's customer line,
// name and fax in the contract's values. Change them here and there together.
void fillCustomer(TOrder_AddSellForm& form)
{
    edit(&form, "EdtCode")->setText(QStringLiteral("C01"));
    edit(&form, "edtName")->setText(QStringLiteral("华强电子"));
    edit(&form, "EdtMan")->setText(QStringLiteral("李四"));
    edit(&form, "EdtTel")->setText(QStringLiteral("0755-1"));
    edit(&form, "EdtFax")->setText(QStringLiteral("0755-2"));
    edit(&form, "edtaddress")->setText(QStringLiteral("深圳"));
}

/// An empty order screen with the customer filled in, at tax rate `rate`.
void startOrder(TOrder_AddSellForm& form, const QString& rate = QStringLiteral("0"))
{
    // Clearing comes first; after fillCustomer() it would wipe the customer again. The rate is a
    // percentage as typed, so "17" turns a price of 10 into 11.7.
    form.ClearAllData();
    fillCustomer(form);
    edit(&form, "EdtRate")->setText(rate);
}

// One order as the sales tab hands it to the statement, under the keys the statement reads. The
// open amount is not passed: the statement works it out as need less payed. The customer's name
// and contact are the same for every code, so in the test with two customers just CompanyCode
// differs.
QVariantMap statementRow(const QString& code, const QDate& day, const QString& order, double need, double payed)
{
    return { { QStringLiteral("OrderDate"), QDateTime(day, QTime(9, 0)) }, { QStringLiteral("OrderCode"), order },
        { QStringLiteral("NeedPay"), need }, { QStringLiteral("PayAmount"), payed },
        { QStringLiteral("Remark"), QStringLiteral("月结") }, { QStringLiteral("CompanyCode"), code },
        { QStringLiteral("CompanyName"), QStringLiteral("华强电子") },
        { QStringLiteral("Linkman"), QStringLiteral("李四") }, { QStringLiteral("Phone"), QStringLiteral("0755-1") },
        { QStringLiteral("fax"), QStringLiteral("0755-2") } };
}

// Reads the contract text straight from the table, past the dialog and the MySellHetong global, so
// a test sees what was really stored. It gives an empty string when there is no row and looks at
// the first row otherwise, which is why the tests also count the rows of PrintSet.
QString storedContract(TBaseDbMrg& pool)
{
    auto q = pool.OpenDataset(QStringLiteral("select ItemContent from PrintSet where PrintItem = :i"),
        { { QStringLiteral("i"), QStringLiteral("SellHeTong") } });
    q->First();
    return q->Eof() ? QString() : q->AsString(QStringLiteral("ItemContent"));
}

} // namespace

// Each private slot is one test, and a slot ending in _data supplies its rows. Qt Test calls
// init() and cleanup() around every row, not once per slot. The geometry tests work on
// report::layout() results without a file, the PDF tests read a written file back, and the screen
// tests drive the real forms with message boxes and dialogs answered by script.
class TestPrinting : public QObject
{
    Q_OBJECT

private slots:
    // Puts the login and company globals into a known state before each test row. The forms take
    // the company's name, address and telephone from these globals, and the expected headings
    // repeat the same texts.
    void init()
    {
        ResetLoginGlobals();
        TradingFixture::signIn(7, QStringLiteral("张三"), 1);
        MyCompanyName = QStringLiteral("深圳摩尔电子有限公司");
        MyCompanyAddress = QStringLiteral("深圳市福田区华强北路1号");
        MyCompanyTel = QStringLiteral("0755-1234");
        MyCompanyFax = QStringLiteral("0755-5678");
        MyCompanyWeb = QStringLiteral("www.example.cn");
    }

    // setPrinting() is static and so outlives the form of one test. Qt Test runs this even after a
    // failed check, so printing set up by one test does not reach an order form in the next.
    void cleanup() { TOrder_AddSellForm::setPrinting({}); }

    // ----- geometry -----

    // A band's items never print over each other: an item that would moves
    // down under the one above it, with everything lower in the band; a
    // text wider than its place wraps there. Tops and band height after.
    void settleMovesItemsDown_data()
    {
        QTest::addColumn<QList<report::Item>>("items");
        // Expected tops in the order of the items. An item that has to move goes one unit below
        // the foot of the one above: in "rows" a ends at 10 + 14 = 24, so b and its neighbour c go
        // from 20 to 25, and d, shifted by the same 5, from 34 to 39.
        QTest::addColumn<QList<double>>("tops");
        // The band starts at 40 and grows with the shift: 15 in "same row" gives 55. It also has
        // to reach the foot of its lowest item: in "rows" a shift of 5 would give 45, but d ends
        // at 39 + 14 = 53. In "wrapped" four lines of 14 end at 56, b goes from 16 to 57, and 40 +
        // 41 is 81.
        QTest::addColumn<double>("height");
        using report::label;
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
        // The control case: a ends at 14 and b starts at 20, so nothing moves and the band keeps
        // its height.
        QTest::newRow("clear") << QList<report::Item> { label("a", "甲", 0, 0, -1, 14),
            label("b", "乙", 0, 20, -1, 14) }
                               << QList<double> { 0, 20 } << 40.0;
        // b overlaps a by 4; c on b's row and d below move with b.
        QTest::newRow("rows") << QList<report::Item> { label("a", "网址:www.example.cn", 0, 10, 300, 14, 12, false,
                                                           right),
            label("b", "开单日期：2026-12-18", 0, 20, 300, 14, 12, false, right), label("c", "销售单", 0, 20, 100, 14),
            label("d", "客户", 0, 34, 100, 14) }
                              << QList<double> { 10, 25, 25, 39 } << 53.0;
        // Side by side on one row: the later one goes on under the first.
        QTest::newRow("same row") << QList<report::Item> { label("a", "Tel:0755-12345678-0755-87654321", 0, 0, -1, 14),
            label("b", "Fax:0755", 100, 0, -1, 14), label("c", "下一行", 0, 20, -1, 14) }
                                  << QList<double> { 0, 15, 35 } << 55.0;
        // Aligned texts count where they print: no clash.
        QTest::newRow("left and right") << QList<report::Item> { label("a", "左", 0, 0, 300, 14),
            label("b", "右", 0, 5, 300, 14, 12, false, right) }
                                        << QList<double> { 0, 5 } << 40.0;
        // Placed before the band's left edge (an English name centred under
        // a shorter company name): kept on the band.
        QTest::newRow("before the edge") << QList<report::Item> { label("a", "Molte Electronics", -30, 0, -1, 14) }
                                         << QList<double> { 0 } << 40.0;
        // Too wide for its place: wrapped in it (four lines), the item below
        // moves down.
        QTest::newRow("wrapped") << QList<report::Item> { label("a", QString(30, QChar(0x7535)), 0, 0, 100, 14),
            label("b", "下", 0, 16, 100, 14) }
                                 << QList<double> { 0, 57 } << 81.0;
    }
    // Settles one band in a width of 400 and checks tops, height and that no text is wider than
    // its place. The items must keep their order through settle(), since the expected tops are
    // matched by index.
    void settleMovesItemsDown()
    {
        QFETCH(QList<report::Item>, items);
        QFETCH(QList<double>, tops);
        report::Band band { QStringLiteral("B"), 40, items, 0 };
        // A rule as high as the band, added after the data row's items so that their indexes still
        // fit `tops`. The loop over `tops` therefore leaves it out, and it is checked on its own
        // as the last item.
        band.items << report::vline(QStringLiteral("rule"), 350, 0, 40);
        const report::Band settled = report::settle(band, 400);
        for (qsizetype i = 0; i < tops.size(); ++i)
            QCOMPARE(settled.items[i].rect.top(), tops[i]);
        QTEST(settled.height, "height");
        // The full-height rule follows the band.
        QCOMPARE(settled.items.last().rect.height(), settled.height);
        for (const report::Item& item : settled.items) {
            QVERIFY(item.rect.left() >= 0);
            // Half a unit is allowed for rounding in the text measurement. value(0) gives an empty
            // string for an item without lines, where operator[] would fail.
            QVERIFY(item.kind == report::ItemKind::Line
                || report::textWidth(item.lines.value(0), item.pixelSize) <= item.rect.width() + 0.5);
        }
    }

    // What would print wrongly is named: items over each other, a text cut
    // at its place, an item beyond the paper.
    void clashesAreNamed()
    {
        report::Report r;
        r.pageSize = QPageSize(QPageSize::A5);
        r.marginsMm = QMarginsF(10, 10, 10, 10);
        report::Band band { QStringLiteral("TitleBand1"), 100, {}, 0 };
        // Three separate troubles in one band: a and b overlap at the top left, ten characters
        // stand in a width of 30, and an item lies 2000 units across, far past an A5 page.
        band.items << report::label("a", "甲乙丙", 0, 0, -1, 14) << report::label("b", "丁", 5, 5, -1, 14)
                   << report::label("cut", "一二三四五六七八九十", 0, 40, 30, 14)
                   << report::label("far", "远", 2000, 60, -1, 14);
        // The page is put together by hand with the items as designed. Going through layout()
        // would settle the band first, and the overlap and the cut text would be gone before
        // clashes() could see them.
        QList<Page> pages(1);
        pages[0].items = band.items;
        const QStringList found = report::clashes(r, pages);
        // The order of the findings counts: those about a single item come first, in item order,
        // and the overlapping pair after them.
        QCOMPARE(found.size(), 3);
        QVERIFY(found[0].contains(QStringLiteral("cut")) && found[0].contains(QStringLiteral("wider")));
        QVERIFY(found[1].contains(QStringLiteral("far")) && found[1].contains(QStringLiteral("beyond")));
        QVERIFY(found[2].contains(QStringLiteral("a and b")));
        // Laid out, the same band prints clean.
        r.title = band;
        // "far" is the last item and is taken out, because settling moves items down and wraps
        // text, which does not bring back something placed beyond the right edge. The other two
        // troubles are left for layout() to solve.
        r.title->items.removeLast();
        QVERIFY(report::clashes(r, report::layout(r)).isEmpty());
    }

    // Expected measures of the title and summary bands for each mix of footnotes, English name and
    // address form. Tops are relative to the band, not to the page.
    void sheetTitleAndSummary_data()
    {
        QTest::addColumn<QStringList>("memo");
        QTest::addColumn<QString>("eng");
        QTest::addColumn<QString>("address");
        // The footnote box has two sizes, 30 for up to two lines and 60 for four. The signatures
        // stand 38 below its top in both cases: 30 + 38 = 68 and 60 + 38 = 98. The summary band
        // grows less than the box, from 112 to 128.
        QTest::addColumn<double>("memoHeight");
        QTest::addColumn<double>("signTop");
        QTest::addColumn<double>("summaryHeight");
        QTest::addColumn<double>("titleHeight");
        QTest::addColumn<double>("addressTop");
        // The two-line address needs room both ways: its top goes up from 40 to 34 and the
        // telephone line down from 56 to 62. With the English name as well, both go further down,
        // to 49 and 76.
        QTest::addColumn<double>("telTop");
        QTest::addColumn<int>("addressLines");
        const QStringList two { QStringLiteral("1.请核对"), QStringLiteral("2.所有权") };
        const QStringList four = two + QStringList { QStringLiteral("3.三"), QStringLiteral("4.四") };
        const QString plain = QStringLiteral("深圳市福田区华强北路1号");
        // Two spaces inside the address mark the place where it is broken into two lines; a single
        // space would not be this case.
        const QString split = QStringLiteral("深圳市福田区  华强北路1号");
        const QString eng = QStringLiteral("Molte Electronics Co., Ltd.");
        QTest::newRow("design") << two << QString() << plain << 30.0 << 68.0 << 112.0 << 131.0 << 40.0 << 56.0 << 1;
        QTest::newRow("one footnote") << two.mid(0, 1) << QString() << plain << 30.0 << 68.0 << 112.0 << 131.0 << 40.0
                                      << 56.0 << 1;
        QTest::newRow("four footnotes") << four << QString() << plain << 60.0 << 98.0 << 128.0 << 131.0 << 40.0 << 56.0
                                        << 1;
        // With the English name the web address line and the date would
        // print over each other: the date moves under it, and everything
        // below with it.
        QTest::newRow("English name") << two << eng << plain << 30.0 << 68.0 << 112.0 << 146.0 << 55.0 << 70.0 << 1;
        QTest::newRow("blank English name")
            << two << QStringLiteral("  ") << plain << 30.0 << 68.0 << 112.0 << 131.0 << 40.0 << 56.0 << 1;
        QTest::newRow("two-line address")
            << two << QString() << split << 30.0 << 68.0 << 112.0 << 131.0 << 34.0 << 62.0 << 2;
        QTest::newRow("both") << four << eng << split << 60.0 << 98.0 << 128.0 << 152.0 << 49.0 << 76.0 << 2;
    }
    // Builds the sheet from the row's values, lays it out and compares the placed items with the
    // expected measures. Items carry page positions, so the top of their band is subtracted first.
    void sheetTitleAndSummary()
    {
        QFETCH(QStringList, memo);
        QFETCH(QString, eng);
        QFETCH(QString, address);
        SellSheetValues v = sheetValues();
        v.memo = memo;
        v.engName = eng;
        v.address = address;
        // Built twice: the same values give the same sheet.
        for (int round = 0; round < 2; ++round) {
            const report::Report sheet = buildSellSheet(records(2), v);
            const QList<Page> pages = report::layout(sheet);
            QCOMPARE(pages.size(), 1);
            // The general check comes before the single measures: with a clash, the message lists
            // the items by name, which says more than a wrong number.
            const QStringList clashes = report::clashes(sheet, pages);
            QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QLatin1Char('\n'))));
            const Page& p = pages[0];
            QTEST(bandHeight(p, "TitleBand1"), "titleHeight");
            QTEST(bandHeight(p, "SummaryBand1"), "summaryHeight");
            // The summary is taken as the last band on the page and the title as the first, which
            // holds because this sheet fits on one page.
            const double summaryTop = p.bands.last().top;
            const double titleTop = p.bands.first().top;
            QTEST(item(p, "lblmemo").rect.height(), "memoHeight");
            // Ties the box's height to the number of lines really laid out, not to the number
            // passed in: more than two lines need 60, while one or two stand in 30.
            QTEST(item(p, "lblmemo").lines.size() > 2 ? 60.0 : 30.0, "memoHeight");
            for (const char* name : { "lblAddUsername", "lblSender", "lblReceiver" })
                QTEST(item(p, name).rect.top() - summaryTop, "signTop");
            QCOMPARE(item(p, "lblother").rect.top(), item(p, "lblAddUsername").rect.bottom() + 2);
            QTEST(item(p, "lbladdress").rect.top() - titleTop, "addressTop");
            QTEST(item(p, "lbltel").rect.top() - titleTop, "telTop");
            // The cast is needed because QTEST compares with the column's type, and the column was
            // declared as int while size() is qsizetype.
            QTEST(int(item(p, "lbladdress").lines.size()), "addressLines");
            const Item& tel = item(p, "lbltel");
            // Fax follows the telephone after a clear gap: "Tel:" and "Fax:"
            // never read as one.
            QVERIFY(item(p, "lblfax").rect.left() - tel.rect.right() >= report::textWidth(QStringLiteral("    "), 12));
            QCOMPARE(item(p, "lblfax").rect.top(), tel.rect.top());
            QCOMPARE(item(p, "lblweb").rect.top(), tel.rect.top());
            const Item& company = item(p, "lblCompanyname");
            const Item& english = item(p, "qrlblengname");
            if (eng.trimmed().isEmpty()) {
                QCOMPARE(english.text(), QString());
            } else {
                QCOMPARE(english.text(), eng);
                // The English name is centred under the company name in whole units. Division of
                // ints cuts towards zero, also for a name wider than the company's: with a company
                // label at 121 and 120 wide and a name 155 wide, 121 + (-35) / 2 is 121 - 17 =
                // 104. Computing this in doubles would differ by half a unit.
                QCOMPARE(english.rect.left(),
                    double(int(company.rect.left()) + (int(company.rect.width()) - int(english.rect.width())) / 2));
                // How far the lower part of the title moved, measured against 141. A height of 146
                // gives 5, so the sheet's title stands at 95 and the customer at 115; with the
                // two-line address as well, 152 gives 11 and they stand at 101 and 121.
                const double moved = bandHeight(p, "TitleBand1") - 141;
                QCOMPARE(item(p, "lbldate").rect.top(), item(p, "lblweb").rect.bottom() + 1);
                QCOMPARE(item(p, "lbltitle").rect.top() - titleTop, 90.0 + moved);
                QCOMPARE(item(p, "lblcustomer").rect.top() - titleTop, 110.0 + moved);
                QCOMPARE(item(p, "lblcustomaddress").rect.top() - titleTop, 126.0 + moved);
            }
            if (address.contains(QStringLiteral("  "))) {
                // The second line starts with five spaces to stand in from the caption on the
                // first. To make room for the 27 units of the two lines, the company name goes up
                // from 6 to the band's top.
                const Item& a = item(p, "lbladdress");
                QCOMPARE(a.rect.height(), 27.0);
                QCOMPARE(a.lines[0], QStringLiteral("地址：深圳市福田区"));
                QCOMPARE(a.lines[1], QStringLiteral("     华强北路1号"));
                QCOMPARE(company.rect.top() - titleTop, 0.0);
            } else {
                QCOMPARE(item(p, "lbladdress").text(), QStringLiteral("地址：") + address);
                QCOMPARE(company.rect.top() - titleTop, 6.0);
            }
        }
    }

    void rulingLines_data()
    {
        QTest::addColumn<bool>("lines");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void rulingLines()
    {
        // The switch removes the inner rules and leaves the outer frame, so the test counts both
        // kinds. It counts by item name: a rule that belongs to a repeated band appears once for
        // each row printed.
        QFETCH(bool, lines);
        SellSheetValues v = sheetValues();
        v.lines = lines;
        // Six records on one page, so the first page holds every rule to be counted.
        const QList<Page> pages = report::layout(buildSellSheet(records(6), v));
        const Page& p = pages[0];
        // Column lines of the header (once) and the summary (once), and of
        // each of the six detail rows.
        for (int i : { 8, 10, 11, 12, 13, 14, 15, 16 })
            QCOMPARE(p.named(QStringLiteral("QRShape%1").arg(i)).size(), lines ? qsizetype(1) : qsizetype(0));
        // The rules between the columns in the detail band: six names, each placed once for each
        // of the six rows, or not at all with the lines off.
        for (int i : { 1, 3, 4, 5, 6, 7 })
            QCOMPARE(p.named(QStringLiteral("QRShape%1").arg(i)).size(), lines ? qsizetype(6) : qsizetype(0));
        // Between rows and above the summary: only with the lines on; the
        // outer left and right lines stay.
        QCOMPARE(p.named(QStringLiteral("DetailBand1.frameBottom")).size(), lines ? qsizetype(6) : qsizetype(0));
        QCOMPARE(p.named(QStringLiteral("SummaryBand1.frameTop")).size(), lines ? qsizetype(1) : qsizetype(0));
        QCOMPARE(p.named(QStringLiteral("DetailBand1.frameLeft")).size(), qsizetype(6));
        QCOMPARE(p.named(QStringLiteral("DetailBand1.frameRight")).size(), qsizetype(6));
        // The top edge of the table belongs to the outer frame and is expected in both cases,
        // though the frame line above the summary goes with the inner rules.
        QCOMPARE(p.named(QStringLiteral("ColumnHeaderBand1.frameTop")).size(), qsizetype(1));
    }

    // Text lines are 14 units high. Ninety contract lines need 1260 and cannot stand on one A4
    // page of 1047, so they go on to a second; the sheet's page is 484 high, so forty footnotes
    // already need three.
    void longTextGoesOnToTheNextPage_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("pages");
        QTest::newRow("contract of 10 lines") << "contract" << 10 << 1;
        QTest::newRow("contract of 90 lines") << "contract" << 90 << 2;
        QTest::newRow("contract of 200 lines") << "contract" << 200 << 4;
        QTest::newRow("footnotes of 4 lines") << "sheet" << 4 << 1;
        QTest::newRow("footnotes of 40 lines") << "sheet" << 40 << 3;
    }
    // One check for two reports: a contract and a sheet whose long text is divided between pages.
    // The text comes back from items of the same name on each page, and the pieces put together
    // must be the text that went in.
    void longTextGoesOnToTheNextPage()
    {
        QFETCH(QString, layout);
        QFETCH(int, lines);
        QStringList text;
        // Every line carries its number, so the comparison at the end shows a line that was lost,
        // printed twice or put in the wrong order at a page break.
        for (int i = 1; i <= lines; ++i)
            text << QStringLiteral("第%1条 合同条款").arg(i);
        report::Report r;
        const char* memoName = "qrmHetongContent";
        if (layout == QLatin1String("contract")) {
            SellContractValues v;
            v.companyName = MyCompanyName;
            // The contract is passed as one string with CR LF between the lines, the form in which
            // it is stored; the footnotes go in as a list.
            v.contract = text.join(QStringLiteral("\r\n"));
            v.signDate = QStringLiteral("2026/12/17");
            r = buildSellContract(records(6), v);
        } else {
            SellSheetValues v = sheetValues();
            v.memo = text;
            r = buildSellSheet(records(6), v);
            memoName = "lblmemo";
        }
        const QList<Page> pages = report::layout(r);
        QTEST(int(pages.size()), "pages");
        const double height = r.contentSize().height();
        // The printable height: A4 less 20 mm, or 148 mm less 20 mm, at 96
        // units an inch.
        QCOMPARE(qRound(height), layout == QLatin1String("contract") ? 1047 : 484);
        // 737 units are 195 mm at 96 to an inch, which leaves 15 mm of the paper's 210 for the two
        // side margins. Width and height are the same kind of unit as the item positions.
        QCOMPARE(qRound(r.contentSize().width()), 737);
        QStringList printed;
        for (int i = 0; i < pages.size(); ++i) {
            const Page& p = pages[i];
            // Every page starts with the column header, the first under the
            // title; nothing runs past the page's foot.
            QCOMPARE(p.bands[i == 0 ? 1 : 0].name, QStringLiteral("ColumnHeaderBand1"));
            if (i > 0)
                QCOMPARE(p.bands[0].top, 0.0);
            // The small allowance covers rounding in the conversion from millimetres; an item that
            // really ran past the foot would be over by far more.
            for (const Item& it : p.items)
                QVERIFY2(it.rect.bottom() <= height + 0.01, qPrintable(it.name));
            // A text divided between pages appears as several items with one name. named() finds
            // those of this page, and pages are visited in order, so `printed` grows in reading
            // order.
            for (const Item* part : p.named(QLatin1String(memoName)))
                printed += part->lines;
        }
        // Compared as a whole list, so no line may be missing, doubled or out of place.
        QCOMPARE(printed, text);
        // The column header is repeated on later pages but the order lines are not: six records
        // give six detail bands in the whole report.
        QCOMPARE(bandCount(pages, "DetailBand1"), 6);
        if (layout == QLatin1String("contract")) {
            // Both signature blocks come after the text, on the last page.
            const Page& last = pages.last();
            QCOMPARE(last.named(QStringLiteral("qrmFoot")).size(), qsizetype(1));
            QCOMPARE(item(last, "qrmFoot2").rect.top(), item(last, "qrmFoot").rect.top());
            const auto text0 = last.named(QStringLiteral("qrmHetongContent"));
            // The signatures start two units below the last piece of text on that page. So the
            // last page has to carry some of the contract too; a page with nothing but signatures
            // would leave text0 empty.
            QCOMPARE(item(last, "qrmFoot").rect.top(), text0.last()->rect.bottom() + 2);
            // On one page the foot band holds the whole text: ten lines give 10 × 14 + 70 + 40 =
            // 250. Over several pages the text is divided, and this sum no longer describes a
            // single band.
            if (pages.size() == 1)
                QCOMPARE(bandHeight(last, "Footband"), lines * 14.0 + 70 + 40);
        }
    }

    void contractTitleStacksUnderTheEnglishName()
    {
        // Without an English name the contract keeps its designed places, with the customer at 110
        // in a title band of 188. These figures are the baseline before the second half adds the
        // name.
        SellContractValues v;
        v.companyName = MyCompanyName;
        v.orderCode = QStringLiteral("CK202612170001");
        QList<Page> pages = report::layout(buildSellContract(records(2), v));
        QCOMPARE(bandHeight(pages[0], "TitleBand1"), 188.0);
        QCOMPARE(item(pages[0], "qrlblengname").text(), QString());
        QCOMPARE(item(pages[0], "lblcustomer").rect.top(), 110.0);

        v.engName = QStringLiteral("Molte Electronics");
        pages = report::layout(buildSellContract(records(2), v));
        const Page& p = pages[0];
        const char* chain[] = { "qrlblengname", "lbladdress", "lbltel" };
        // With the name set, the places follow from one another: each line starts one unit below
        // the foot of the one before, the title two below. The checks use these relations, not
        // fixed numbers, so they hold whatever height the texts take.
        for (int i = 1; i < 3; ++i)
            QCOMPARE(item(p, chain[i]).rect.top(), item(p, chain[i - 1]).rect.bottom() + 1);
        QCOMPARE(item(p, "lbltitle").rect.top(), item(p, "lbltel").rect.bottom() + 2);
        QCOMPARE(item(p, "lblcustomer").rect.top(), item(p, "lbltitle").rect.bottom() + 1);
        // The right-hand column has to stay level with the left one: the order number beside the
        // customer, the date beside the address. If just one side moved down, the rows would no
        // longer read across.
        QCOMPARE(item(p, "lblsellordernum").rect.top(), item(p, "lblcustomer").rect.top());
        QCOMPARE(item(p, "lblorderdate").rect.top(), item(p, "lblcustomaddress").rect.top());
        QCOMPARE(item(p, "lblcustomfax").rect.top(), item(p, "lblcustomtel").rect.bottom() + 1);
        QCOMPARE(bandHeight(p, "TitleBand1"), item(p, "lblcustomfax").rect.bottom() + 5);
    }

    // ----- filling from the sales order screen -----

    void sheetFromTheOrderScreen_data()
    {
        // Two lines are filled up to six with blank ones; six lines need no filling. Both must
        // print the same number of rows.
        QTest::addColumn<int>("lines");
        QTest::newRow("2 lines") << 2;
        QTest::newRow("6 lines") << 6;
    }
    // Fills the real order form, then checks the records and values each print form takes from it
    // and the text that ends up on the page. The form is not saved: what is printed is what stands
    // on the screen.
    void sheetFromTheOrderScreen()
    {
        QFETCH(int, lines);
        TradingFixture f { DbBackend::SQLite };
        REQUIRE_FIXTURE(f);
        // The signed-in user needs an account with a real name that differs from the login name,
        // otherwise the check on the issuer could not tell which of the two is printed.
        TmodelAccount account;
        account.UserName = QStringLiteral("张三");
        account.UserPwd = QString(32, QLatin1Char('A'));
        account.RealName = QStringLiteral("张三丰");
        QVERIFY(BLLAccount().AddAccount(account));
        ScriptedAnswerer boxes;
        TOrder_AddSellForm form;
        // At 17 % the first line's price of 10 is printed as 11.7 with tax, and its two pieces
        // come to 23.4.
        startOrder(form, QStringLiteral("17"));
        // The line has a model of its own and another to print in its place; the checks expect the
        // latter, BU406, on the sheet and on the contract.
        fillLine(
            form, 0, QStringLiteral("BU406_1"), QStringLiteral("10"), QStringLiteral("2"), QStringLiteral("BU406"));
        for (int r = 1; r < lines; ++r)
            fillLine(form, r, QStringLiteral("LM%1").arg(r), QStringLiteral("1"), QStringLiteral("1"));
        TPrintSellForm sheet;
        // The clock has to be fixed before FillSheet(), because the date is taken while filling,
        // not while laying out.
        FixedClock clock(kNow);
        QVERIFY(sheet.FillSheet(form, form.orderOnScreen()));
        QCOMPARE(sheet.ds.RecordCount(), 6);
        const QStringList first = sheet.ds.record(0);
        QCOMPARE(first.value(0), QStringLiteral("BU406"));
        QCOMPARE(first.value(2), QStringLiteral("SOP8")); // kept, not printed
        QCOMPARE(first.value(4), QStringLiteral("11.7"));
        QCOMPARE(first.value(5), QStringLiteral("2"));
        QCOMPARE(first.value(6), QStringLiteral("23.4"));
        if (lines == 2) {
            // A filler row is made of blanks, not of empty strings: seven cells of one space and a
            // remark of two. The comparison is exact, so a changed number of spaces fails here.
            QCOMPARE(sheet.ds.record(5), (QStringList(7, QStringLiteral(" ")) << QStringLiteral("  ")));
        }
        QCOMPARE(sheet.values.issuer, QStringLiteral("张三丰"));
        QCOMPARE(sheet.values.date, QStringLiteral("2026/12/17"));
        const QList<Page> pages = report::layout(sheet.Report());
        QCOMPARE(pages.size(), 1);
        QCOMPARE(bandCount(pages, "DetailBand1"), 6);
        QCOMPARE(item(pages[0], "lblAddUsername").text(), QStringLiteral("开单员签名：张三丰"));
        QCOMPARE(item(pages[0], "lbltitle").text(), QStringLiteral("销售单(") + form.printTexts().orderCode + ")");
        QCOMPARE(
            item(pages[0], "lblcustomer").text(), QStringLiteral("客户：华强电子    联系人：李四    电话：0755-1"));
        // A complete order must fill without any message; the scripted answerer would have
        // recorded one.
        QVERIFY(boxes.shown().isEmpty());

        // The contract prints the grid as it stands: all rows, the model
        // replaced, column 14's price.
        Tprintsellhetongform contract;
        QVERIFY(contract.FillContract(form));
        // The contract takes every grid row, blank ones too, but has at least six. A grid of two
        // rows therefore gives 6 and one of nine would give 9.
        QCOMPARE(contract.ds.RecordCount(), std::max(6, form.grid()->RowCount()));
        QCOMPARE(contract.ds.record(0).value(0), QStringLiteral("BU406"));
        QCOMPARE(contract.ds.record(0).value(4), QStringLiteral("11.7"));
        QCOMPARE(contract.ds.record(0).value(6), QStringLiteral("23.4"));
        QCOMPARE(contract.values.customer, QStringLiteral("华强电子"));
        QCOMPARE(contract.values.customerFax, QStringLiteral("0755-2"));
    }

    // Amounts whose exact value ends in half a cent print rounded up, in
    // figures and in capitals, on the sheet, the contract and the statement
    // (2.5 × 3 at 17 % is 8.775: 8.78; 125.5 at 17 % is 146.835: 146.84).
    void halfCentsPrinted()
    {
        TradingFixture f { DbBackend::SQLite };
        REQUIRE_FIXTURE(f);
        ScriptedAnswerer boxes;
        TOrder_AddSellForm form;
        startOrder(form, QStringLiteral("17"));
        fillLine(form, 0, QStringLiteral("LM358"), QStringLiteral("2.5"), QStringLiteral("3"));
        fillLine(form, 1, QStringLiteral("NE555"), QStringLiteral("125.5"), QStringLiteral("1"));
        TPrintSellForm sheet;
        QVERIFY(sheet.FillSheet(form, form.orderOnScreen()));
        // The price with tax is not rounded to cents: 2.5 × 1.17 is printed as 2.925. Rounding it
        // first would give 2.93 × 3 = 8.79 and a wrong amount.
        QCOMPARE(sheet.ds.record(0).value(4), QStringLiteral("2.925"));
        QCOMPARE(sheet.ds.record(0).value(6), QStringLiteral("8.78"));
        QCOMPARE(sheet.ds.record(1).value(6), QStringLiteral("146.84"));
        const QList<Page> pages = report::layout(sheet.Report());
        // The total adds the rounded amounts, as a reader adding up the sheet would: 8.78 + 146.84
        // = 155.62. The exact values add up to 155.61, so this figure also shows at which point
        // the rounding is done. The capitals must say the same sum.
        QCOMPARE(item(pages[0], "lblcountmoneynum").text(), QStringLiteral("155.62"));
        QCOMPARE(item(pages[0], "lblcountmoneybig").text(), QStringLiteral("壹佰伍拾伍元陆角贰分"));

        Tprintsellhetongform contract;
        QVERIFY(contract.FillContract(form));
        QCOMPARE(contract.ds.record(0).value(6), QStringLiteral("8.78"));
        const QList<Page> contractPages = report::layout(contract.Report());
        QCOMPARE(item(contractPages[0], "lblcountmoneynum").text(), QStringLiteral("155.62"));

        // The statement: what is still open, per order and in all, exact.
        TPrintDuiMoneyform statement;
        // Chosen for what doubles do to them: 0.3 - 0.1 comes out slightly below 0.2, yet 0.2 has
        // to be printed. The totals follow the rows: 17.55 + 0.3 = 17.85 needed and 5.85 + 0.2 =
        // 6.05 open.
        QVERIFY(statement.FillStatement({ statementRow(QStringLiteral("C01"), QDate(2026, 12, 1),
                                              QStringLiteral("CK1"), 17.55, 11.7),
            statementRow(QStringLiteral("C01"), QDate(2026, 12, 2), QStringLiteral("CK2"), 0.3, 0.1) }));
        QCOMPARE(statement.ds.record(0).value(5), QStringLiteral("5.85"));
        QCOMPARE(statement.ds.record(1).value(5), QStringLiteral("0.2"));
        const QList<Page> statementPages = report::layout(statement.Report());
        QCOMPARE(item(statementPages[0], "lblneedpaycount").text(), QStringLiteral("17.85"));
        QCOMPARE(item(statementPages[0], "lblnotpaycount").text(), QStringLiteral("6.05"));
        QVERIFY(boxes.shown().isEmpty());
    }

    void datesAreTakenAtEachFill()
    {
        TradingFixture f { DbBackend::SQLite };
        REQUIRE_FIXTURE(f);
        ScriptedAnswerer boxes;
        TOrder_AddSellForm form;
        startOrder(form);
        fillLine(form, 0, QStringLiteral("LM358"), QStringLiteral("1"), QStringLiteral("1"));
        TPrintSellForm sheet;
        Tprintsellhetongform contract;
        TPrintDuiMoneyform statement;
        const QVariantList rows { statementRow(
            QStringLiteral("C01"), QDate(2026, 12, 1), QStringLiteral("CK1"), 5, 0) };
        // The same three form objects are filled again on the next day. A date kept from
        // construction or from the first fill would pass the first round and fail the second.
        for (const QDate day : { QDate(2026, 12, 17), QDate(2026, 12, 18) }) {
            // One minute before midnight, so a date shifted by a time zone or rounded up would
            // show. The clock lives for one round, and the next round sets its own.
            FixedClock clock(QDateTime(day, QTime(23, 59)));
            QVERIFY(sheet.FillSheet(form, form.orderOnScreen()));
            QVERIFY(contract.FillContract(form));
            QVERIFY(statement.FillStatement(rows));
            const QString shown = FormatShortDate(day);
            QCOMPARE(item(report::layout(sheet.Report())[0], "lbldate").text(), QStringLiteral("开单日期：") + shown);
            // The signing date is the last line of each signature block, the buyer's and the
            // supplier's, and both are checked.
            QCOMPARE(item(report::layout(contract.Report())[0], "qrmFoot").lines.last(),
                QStringLiteral("签订日期：") + shown);
            QCOMPARE(item(report::layout(contract.Report())[0], "qrmFoot2").lines.last(),
                QStringLiteral("签订日期：") + shown);
            QCOMPARE(item(report::layout(statement.Report())[0], "lbldate").text(), QStringLiteral("日期：") + shown);
        }
    }

    // ----- PDF read back -----

    void sheetPdf()
    {
        QTemporaryDir dir;
        SellSheetValues v = sheetValues();
        // The total is handed to the builder and printed as given; it does not match the amounts
        // in the records, so a sheet that summed its rows itself would fail here.
        v.total = 23.4;
        QList<QStringList> two = records(2);
        two[0][0] = QStringLiteral("BU406");
        QList<QStringList> padded = two;
        // Fills up to six rows with the same blank record the order form's fill produces, so that
        // the file looks as it does when printed from the screen.
        while (padded.size() < 6)
            padded << (QStringList(7, QStringLiteral(" ")) << QStringLiteral("  "));
        const QString file = dir.filePath(QStringLiteral("sheet.pdf"));
        QVERIFY(report::writePdf(buildSellSheet(padded, v), file));
        const QString text = pdfText(file);
        for (const QString& s : { QStringLiteral("深圳摩尔电子有限公司"), QStringLiteral("销售单(CK202612170001)"),
                 QStringLiteral("开单日期：2026/12/17"), QStringLiteral("型号Part#"), QStringLiteral("金额Amount"),
                 QStringLiteral("合计金额(人民币)："), MoneyToChinese(23.4), QStringLiteral("23.40"),
                 QStringLiteral("BU406"), QStringLiteral("备注1"), QStringLiteral("送货员签名："),
                 QStringLiteral("收货单位(签章)及收货人："), QStringLiteral("白 联：存根"), QStringLiteral("现"),
                 QStringLiteral("地址：深圳市福田区华强北路1号") })
            QVERIFY2(holds(text, s), qPrintable(s + QStringLiteral(" missing in:\n") + text));
        // The list above takes its expected capitals from MoneyToChinese() itself, so the
        // function's own result is pinned here with a literal.
        QCOMPARE(MoneyToChinese(23.4), QStringLiteral("贰拾叁元肆角整"));
        const PdfInfo info = pdfInfo(file);
        QCOMPARE(info.pages, 1);
        // 210 mm by 148 mm in points: 148 / 25.4 × 72 is 419.5. One point either way is allowed
        // for rounding of the page size.
        QVERIFY(qAbs(info.width - 595.3) < 1 && qAbs(info.height - 419.5) < 1);

        // Padded rows: the total stands where it stands under six lines,
        // lower than under two unpadded ones.
        const QString six = dir.filePath(QStringLiteral("six.pdf"));
        QVERIFY(report::writePdf(buildSellSheet(records(6), v), six));
        const QString unpadded = dir.filePath(QStringLiteral("two.pdf"));
        QVERIFY(report::writePdf(buildSellSheet(two, v), unpadded));
        const QString total = QStringLiteral("合计金额");
        // wordTop() gives -1 for a word it does not find. Without this check, two files that both
        // lacked the caption would compare equal on the next line.
        QVERIFY(wordTop(file, total) > 0);
        QCOMPARE(wordTop(file, total), wordTop(six, total));
        // Four rows of 28 design units: 84 points.
        QCOMPARE(qRound(wordTop(file, total) - wordTop(unpadded, total)), 84);
    }

    void contractPdf()
    {
        TradingFixture f { DbBackend::SQLite };
        REQUIRE_FIXTURE(f);
        QTemporaryDir dir;
        // Ninety lines, enough for a second page, each with an apostrophe so that a quote lost on
        // the way into the PDF shows up.
        QStringList text;
        for (int i = 1; i <= 90; ++i)
            text << QStringLiteral("第%1条 It's the buyer's duty").arg(i);
        SellContractValues v;
        v.companyName = MyCompanyName;
        v.tel = MyCompanyTel;
        v.fax = MyCompanyFax;
        v.orderCode = QStringLiteral("CK202612170001");
        v.customer = QStringLiteral("华强电子");
        v.contract = text.join(QStringLiteral("\r\n"));
        v.signDate = QStringLiteral("2026/12/17");
        v.total = 1234.5;
        const QString file = dir.filePath(QStringLiteral("contract.pdf"));
        QVERIFY(report::writePdf(buildSellContract(records(2), v), file));
        const PdfInfo info = pdfInfo(file);
        QCOMPARE(info.pages, 2);
        QVERIFY(qAbs(info.width - 595.3) < 1 && qAbs(info.height - 841.9) < 1);
        // The pages are read one by one, since the test is about what stands where: title,
        // customer, total and the first clause on page one; the repeated column header, the last
        // clause and both signatures on page two.
        const QString first = pdfText(file, 1);
        const QString second = pdfText(file, 2);
        for (const QString& s : { QStringLiteral("销售合同"), QStringLiteral("TO：华强电子"),
                 QStringLiteral("销售单号：CK202612170001"), QStringLiteral("Tel:0755-1234    Fax:0755-5678"),
                 QStringLiteral("第1条 It's the buyer's duty"), MoneyToChinese(1234.5), QStringLiteral("1234.50") })
            QVERIFY2(holds(first, s), qPrintable(s));
        for (const QString& s : { QStringLiteral("型号Part#"), QStringLiteral("第90条 It's the buyer's duty"),
                 QStringLiteral("买方签字（盖章）"), QStringLiteral("供方签字（盖章）"),
                 QStringLiteral("签订日期：2026/12/17") })
            QVERIFY2(holds(second, s), qPrintable(s));
        // Asked of the raw text: holds() would strip the blank after the clause's number. The
        // first clause must not be printed again on the second page.
        QVERIFY(!second.contains(QStringLiteral("第1条 ")));
    }

    void statementPdfAndRegistry()
    {
        // The sales tab's side of the contract: rows through the registry,
        // then Preview.
        RegisterPrintScreens();
        // Set up before anything is previewed, so that the modal window is answered and the test
        // does not stop at it.
        PreviewWatch watch;
        ScriptedAnswerer boxes;
        FixedClock clock(kNow);
        // Prepares the screen by name with its rows, as a caller that doesn't know the class
        // would. The registry keeps the screen: `statement`, taken from this first call, shows the
        // rows of the later calls too, and it stays valid until destroyAll().
        QWidget* screen = screens::prepared(QStringLiteral("PrintDuiMoneyform"),
            { { QStringLiteral("rows"),
                QVariantList {
                    statementRow(QStringLiteral("C01"), QDate(2026, 12, 1), QStringLiteral("CK1"), 100.5, 50),
                    statementRow(QStringLiteral("C01"), QDate(2026, 12, 5), QStringLiteral("CK2"), 0.1, 0),
                    statementRow(QStringLiteral("C01"), QDate(2026, 12, 9), QStringLiteral("CK3"), 0.2, 0.2) } } });
        auto* statement = qobject_cast<TPrintDuiMoneyform*>(screen);
        QVERIFY(statement);
        QCOMPARE(statement->ds.RecordCount(), 3);
        // The amount needed is printed in two columns, then the amount paid and what is open:
        // 100.5 - 50 = 50.5. The time of day passed with the order is dropped from the date.
        QCOMPARE(statement->ds.record(0),
            (QStringList { QStringLiteral("2026-12-01"), QStringLiteral("CK1"), QStringLiteral("100.5"),
                QStringLiteral("100.5"), QStringLiteral("50"), QStringLiteral("50.5"), QStringLiteral("月结") }));
        const QList<Page> pages = report::layout(statement->Report());
        // The sums over the three orders: 100.5 + 0.1 + 0.2 = 100.8 needed, 50 + 0 + 0.2 = 50.2
        // paid, and 50.6 open.
        QCOMPARE(item(pages[0], "lblneedpaycount").text(), QStringLiteral("100.8"));
        QCOMPARE(item(pages[0], "lblpaycount").text(), QStringLiteral("50.2"));
        QCOMPARE(item(pages[0], "lblnotpaycount").text(), QStringLiteral("50.6"));
        QCOMPARE(item(pages[0], "lblcustomer").text(), QStringLiteral("客户：华强电子   电话：0755-1   传真：0755-2"));
        QCOMPARE(item(pages[0], "lblcustomman").text(), QStringLiteral("联系人：李四"));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("statement.pdf"));
        QVERIFY(statement->SaveAsPdf(file));
        const QString text = pdfText(file);
        for (const QString& s : { QStringLiteral("对帐单"), QStringLiteral("日期：2026/12/17"),
                 QStringLiteral("应收货款"), QStringLiteral("未收货款"), QStringLiteral("2026-12-01"),
                 QStringLiteral("CK3"), QStringLiteral("应收款共计:"), QStringLiteral("本公司财务签名:"),
                 QStringLiteral("地址：深圳市福田区华强北路1号   传真：0755-5678   电话：0755-1234") })
            QVERIFY2(holds(text, s), qPrintable(s + QStringLiteral(" missing in:\n") + text));
        const PdfInfo info = pdfInfo(file);
        QCOMPARE(info.pages, 1);
        QVERIFY(qAbs(info.width - 595.3) < 1 && qAbs(info.height - 419.5) < 1);

        // Preview is called by its name through the meta-object system, so it must stay a slot or
        // be marked invokable, and a new name would not be noticed until run time. The returned
        // value says that the call was made, not that anything was printed.
        QVERIFY(QMetaObject::invokeMethod(screen, "Preview"));
        QCOMPARE(watch.shown, 1);
        QVERIFY(watch.fitted);
        QCOMPARE(watch.pages, 1);
        // The preview's close empties the table: the next statement starts
        // from nothing.
        QCOMPARE(statement->ds.RecordCount(), 0);

        // The next statement shows only its own orders.
        screens::prepared(QStringLiteral("PrintDuiMoneyform"),
            { { QStringLiteral("rows"),
                QVariantList {
                    statementRow(QStringLiteral("C02"), QDate(2026, 12, 3), QStringLiteral("CK9"), 8, 8) } } });
        const QList<QStringList> expected { { QStringLiteral("2026-12-03"), QStringLiteral("CK9"), QStringLiteral("8"),
            QStringLiteral("8"), QStringLiteral("8"), QStringLiteral("0"), QStringLiteral("月结") } };
        // The whole table is compared, so a row left over from the first statement would fail here
        // even if the new row were right.
        QCOMPARE(statement->ds.records(), expected);
        // An order paid in full gives "0", not an empty text.
        QCOMPARE(item(report::layout(statement->Report())[0], "lblnotpaycount").text(), QStringLiteral("0"));
        QVERIFY(QMetaObject::invokeMethod(screen, "Preview"));
        QCOMPARE(watch.shown, 2);

        // Rows of two customers are refused and nothing is previewed.
        screens::prepared(QStringLiteral("PrintDuiMoneyform"),
            { { QStringLiteral("rows"),
                QVariantList { statementRow(QStringLiteral("C01"), QDate(2026, 12, 1), QStringLiteral("CK1"), 1, 0),
                    statementRow(QStringLiteral("C02"), QDate(2026, 12, 2), QStringLiteral("CK2"), 1, 0) } } });
        QVERIFY(QMetaObject::invokeMethod(screen, "Preview"));
        // One message in all: the refusal is reported once, not again by Preview, and the earlier
        // statements raised none.
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("一次只能对某一个客户对帐") });
        QCOMPARE(watch.shown, 2);
        QCOMPARE(statement->ds.RecordCount(), 0);

        // An empty statement still prints its bands.
        screens::prepared(QStringLiteral("PrintDuiMoneyform"), { { QStringLiteral("rows"), QVariantList() } });
        // Differs from the refused case, though neither has any rows: an empty list is a valid
        // statement and is shown, while a refused one is not.
        QVERIFY(QMetaObject::invokeMethod(screen, "Preview"));
        QCOMPARE(watch.shown, 3);
        QCOMPARE(watch.pages, 1);
        // Deletes the screens the registry made, so `screen` and `statement` must not be used
        // after this. The names are then taken out again, so that another test can register them
        // anew.
        screens::destroyAll();
        for (const char* name : { "PrintSellForm", "printsellhetongform", "PrintDuiMoneyform" })
            screens::unregisterScreen(QLatin1String(name));
    }

    // ----- the contract text -----

    void contractTextSaved_data() { TestDb::addBackendRows(); }
    // Runs on each back end in three steps: a first save into an empty table, a second save that
    // replaces the row with the length limit tried on the way, and a save that the database turns
    // down.
    void contractTextSaved()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        ScriptedAnswerer boxes;
        {
            TfrmSellHetongSet dialog;
            // An empty table is not an error: loading succeeds and leaves both the editor and the
            // global empty.
            QVERIFY(dialog.LoadSellHetong());
            auto* memo = child<QPlainTextEdit>(&dialog, "mmohetong");
            QCOMPARE(memo->toPlainText(), QString());
            QCOMPARE(MySellHetong, QString());
            // Quotes and a second line on purpose: the quotes would break a statement put together
            // by pasting the text in, and the line break has to be converted. The editor uses \n,
            // while the stored text uses \r\n.
            memo->setPlainText(QStringLiteral("一、It's 'quoted'\n二、第二行"));
            child<QPushButton>(&dialog, "btnsave")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        const QString saved = QStringLiteral("一、It's 'quoted'\r\n二、第二行");
        QCOMPARE(storedContract(f.pool()), saved);
        // Saving also updates the global, so a contract printed later in the same session uses the
        // new text without loading it again.
        QCOMPARE(MySellHetong, saved);
        QCOMPARE(f.count(QStringLiteral("select count(*) from PrintSet")), 1);
        {
            // Saving again replaces the row; a text over the column's size
            // is refused before anything is written.
            TfrmSellHetongSet dialog;
            QVERIFY(dialog.LoadSellHetong());
            auto* memo = child<QPlainTextEdit>(&dialog, "mmohetong");
            QCOMPARE(memo->toPlainText(), QStringLiteral("一、It's 'quoted'\n二、第二行"));
            // One character over the limit. A Chinese character takes three bytes in UTF-8, so
            // with exactly kMaxLength of them accepted below, the limit is seen to count
            // characters and not bytes.
            memo->setPlainText(QString(TfrmSellHetongSet::kMaxLength + 1, QChar(0x5408)));
            child<QPushButton>(&dialog, "btnsave")->click();
            QCOMPARE(boxes.shown().size(), 1);
            QVERIFY(boxes.texts().value(0).startsWith(QStringLiteral("合同内容不能超过8000个字符")));
            QCOMPARE(storedContract(f.pool()), saved);
            // The longest text allowed, typed into the same dialog: after the refusal it is still
            // open for use, and no further message appears.
            memo->setPlainText(QString(TfrmSellHetongSet::kMaxLength, QChar(0x5408)));
            child<QPushButton>(&dialog, "btnsave")->click();
            QCOMPARE(boxes.shown().size(), 1);
            QCOMPARE(storedContract(f.pool()), QString(TfrmSellHetongSet::kMaxLength, QChar(0x5408)));
            QCOMPARE(f.count(QStringLiteral("select count(*) from PrintSet")), 1);
        }
        // An insert the database refuses leaves the stored text in place.
        if (DbBackend(backend) == DbBackend::SQLite) {
            // The trigger makes any insert into PrintSet fail. Since a save replaces the stored
            // row, removing the old text and writing the new one have to succeed or be undone
            // together; otherwise the failed insert would leave the table empty.
            QVERIFY(f.pool().ExecAnSql(QStringLiteral("create trigger sd_refuse before insert on PrintSet "
                                                      "begin select raise(abort, 'refused'); end"))
                >= 0);
        } else {
            // PostgreSQL triggers call a function, so here it takes two statements, the function
            // first. ExecAnSql() is checked for a result of 0 or more, because a trigger that was
            // not created would let the save succeed.
            QVERIFY(f.pool().ExecAnSql(QStringLiteral("create function sd_refuse() returns trigger language plpgsql "
                                                      "as $$ begin raise exception 'refused'; end $$"))
                >= 0);
            QVERIFY(f.pool().ExecAnSql(QStringLiteral("create trigger sd_refuse before insert on PrintSet for each row "
                                                      "execute function sd_refuse()"))
                >= 0);
        }
        // Forgets the message from the length check, so that the count below is about the refused
        // save alone.
        boxes.clear();
        TfrmSellHetongSet dialog;
        QVERIFY(dialog.LoadSellHetong());
        child<QPlainTextEdit>(&dialog, "mmohetong")->setPlainText(QStringLiteral("新的合同"));
        child<QPushButton>(&dialog, "btnsave")->click();
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY(boxes.texts().value(0).startsWith(QStringLiteral("保存失败")));
        // The dialog must not close as accepted: the user still has the unsaved text in front of
        // them.
        QVERIFY(dialog.result() != int(QDialog::Accepted));
        QCOMPARE(storedContract(f.pool()), QString(TfrmSellHetongSet::kMaxLength, QChar(0x5408)));
        QCOMPARE(f.count(QStringLiteral("select count(*) from PrintSet")), 1);
    }

    // ----- the sales order screen's commands -----

    void orderScreenPrintCommands()
    {
        // Goes through the order screen's print commands in the order a user meets them: refused
        // for missing data, previewed without saving, then saved and printed. `watch.shown` runs
        // on through all steps, so each check depends on those before it.
        TradingFixture f { DbBackend::SQLite };
        REQUIRE_FIXTURE(f);
        RegisterPrintScreens();
        PreviewWatch watch;
        int settingsShown = 0;
        // Counts the settings dialog and cancels it, so nothing is written to the contract text
        // here.
        watch.modal.on(QStringLiteral("frmSellHetongSet"), [&settingsShown](QDialog*) {
            ++settingsShown;
            return int(QDialog::Rejected);
        });
        ScriptedAnswerer boxes;
        FixedClock clock(kNow);
        TOrder_AddSellForm form;
        // The screen is told that it is entering a new order before it is cleared, since this test
        // checks the number a new order receives.
        form.opertype = OTAdd;
        form.ClearAllData();
        auto* preview = child<QPushButton>(&form, "btnpreview");

        // Customer code and name first; the order number is not tested.
        preview->click();
        // One field is filled between clicks, so the three clicks give three different messages
        // and show the order of the tests: code, name, then order lines.
        edit(&form, "EdtCode")->setText(QStringLiteral("C01"));
        preview->click();
        edit(&form, "edtName")->setText(QStringLiteral("华强电子"));
        // The number is emptied before the third click to show that this raises no message of its
        // own; the click ends with the complaint about missing lines and a new number in the
        // field.
        edit(&form, "edtordernum")->clear();
        preview->click();
        QCOMPARE(boxes.texts(),
            (QStringList { QStringLiteral("客户编码必须输入"), QStringLiteral("客户名称必须输入"),
                QStringLiteral("没有一条合规则的库存") }));
        QCOMPARE(boxes.shown().last().icon, platform::MsgIcon::Error);
        // None of the refused clicks may have opened a preview.
        QCOMPARE(watch.shown, 0);
        // A new order is printed under a fresh number.
        QVERIFY(edit(&form, "edtordernum")->text().startsWith(QStringLiteral("CK20261217")));

        boxes.clear();
        // With one valid line the same button now goes through; customer and number are still
        // there from the clicks above.
        fillLine(form, 0, QStringLiteral("LM358"), QStringLiteral("2"), QStringLiteral("5"));
        preview->click();
        QCOMPARE(watch.shown, 1);
        QVERIFY(watch.fitted);
        QCOMPARE(watch.pages, 1);
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder")), 0); // nothing stored

        form.findChild<QAction*>(QStringLiteral("N1"))->trigger();
        QCOMPARE(watch.shown, 2);
        QCOMPARE(watch.pages, 1);
        form.findChild<QAction*>(QStringLiteral("N2"))->trigger();
        QCOMPARE(settingsShown, 1);
        QVERIFY(boxes.shown().isEmpty());

        // Saving prints the saved order's sheet.
        f.pool().ExecAnSql(QStringLiteral("insert into Customer (CustomerGUID, CompanyCode, CompanyName, CustomerType) "
                                          "values ('{00000000-0000-0000-0000-000000000001}', 'C01', '华强电子', 1)"));
        // The answers have to be queued before saving, because the message boxes come up while
        // BtnSubmitClick() runs and take them in turn.
        boxes.queue(QMessageBox::Ok);
        boxes.queue(QMessageBox::Ok);
        boxes.queue(QMessageBox::Ok);
        form.BtnSubmitClick();
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder")), 1);
        QCOMPARE(watch.shown, 3);
        screens::destroyAll();
        for (const char* name : { "PrintSellForm", "printsellhetongform", "PrintDuiMoneyform" })
            screens::unregisterScreen(QLatin1String(name));
    }

    void logoMovesTheCompanyLabels()
    {
        // loadLogo() takes no path: the picture has to lie in the program's own folder under this
        // name, so the test puts one there for a moment.
        const QString path = platform::programFolder() + QStringLiteral("Logo.bmp");
        QImage logo(120, 60, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        QVERIFY(logo.save(path, "BMP"));
        SellSheetValues v = sheetValues();
        v.logo = report::loadLogo();
        // Removed before the first comparison. A failed QCOMPARE leaves the function at once, and
        // a file left behind would move the labels in the other tests' sheets.
        QFile::remove(path);
        QCOMPARE(v.logo.size(), QSize(120, 60));
        const QList<Page> pages = report::layout(buildSellSheet(records(2), v));
        const Page& p = pages[0];
        QCOMPARE(item(p, "imglog").rect, QRectF(0, 0, 120, 60));
        // The logo keeps its own size at the top left, and the company's lines start one unit to
        // the right of it: 120 + 1 = 121.
        for (const char* name : { "lblCompanyname", "lbladdress", "lbltel" })
            QCOMPARE(item(p, name).rect.left(), 121.0);
        // Without the file the picture is null, which is no error: it is the usual state for the
        // other sheet tests.
        QVERIFY(report::loadLogo().isNull());
    }
};

// Supplies main() with a QApplication, which the forms and the font measurement need. The moc file
// is included because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
