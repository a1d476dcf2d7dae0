// The inquiry entries and the reply quote, headless on both back ends:
// saving customer inquiries with and without notices to a colleague,
// failures in the middle that leave nothing behind, widths refused with
// the row named, the own-inquiry entry's rules, the stock look-up while
// typing, and a quote stored together with the inquiry's finished mark.
#include "controls/ExcelGrid.h"
#include "core/GlobalUnit.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/QuoteTestSupport.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/TradingScreens.h"
#include "trading/inquiries/QuoteAgainUnit.h"
#include "trading/inquiries/QuoteMypriceUnit.h"
#include "trading/inquiries/QuotePriceForBuy.h"
#include "trading/inquiries/QuotePriceInputUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace quotetest;

namespace
{

// Appends one row and fills its cells from the left, so the position in the list is the grid's
// column number. AddRow's result is the row index, counted from 0, while setCells takes the column
// first and the row second.
void fillRow(TExcelGrid* g, const QStringList& cells)
{
    const int row = g->AddRow();
    for (int c = 0; c < cells.size(); ++c)
        g->setCells(c, row, cells[c]);
}

/// A row of the entry grid: model, quantity, brand, package, year,
/// expected price, quote, remark, delivery time, rating.
QStringList row(const QString& model, const QString& quantity, const QString& quote = {},
    const QString& huoqi = QStringLiteral("现货"), const QString& expect = QStringLiteral("1.2"))
{
    // The order here fixes the column numbers the tests use: 0 is the model, 1 the quantity, 5 the
    // expected price, 6 the quote, 8 the delivery time and 9 the rating. Moving an entry would
    // shift the meaning of setCells, Cells and the width cases below. With the default empty
    // quote, the row is an inquiry without an answer.
    return { model, quantity, QStringLiteral("TI"), QStringLiteral("SOP8"), QStringLiteral("2025"), expect, quote,
        QStringLiteral("急"), huoqi, QStringLiteral("诚信") };
}

void fillCustomer(QWidget* form)
{
    // The code goes in before contact and telephone, because changing it starts a customer look-up
    // that can rewrite both. Set last, it could replace the values the test wants to save.
    edit(form, "edtcode")->setText(QStringLiteral("C01"));
    edit(form, "lbllinkman")->setText(QStringLiteral("王五"));
    edit(form, "lbltel")->setText(QStringLiteral("0755-88"));
}

// Picks the user by the id stored in the box, not by the name shown. An id that is not offered
// gives -1, which leaves the box with no selection, and the caller gets that same -1 back.
int chooseReceiver(TQuotePriceInputFrm& form, int userId)
{
    QComboBox* who = form.receiverBox();
    const int index = who->findData(userId);
    who->setCurrentIndex(index);
    return index;
}

} // namespace

// Each test body builds its own fixture for the back end of its data row, then calls users(), and
// only then opens a form, because accounts live in the fixture's database and the form's receiver
// list comes from them. A slot named with _data supplies the rows for the slot of the same name.
// No test relies on records left by another.
class TestQuoteEntry : public QObject
{
    Q_OBJECT

    int m_colleague = 0;

    /// The fixture's users: the clerk (signed in) and a colleague.
    void users()
    {
        // The accounts are new in each fixture, so the colleague's id is stored again on each
        // call. It must run after the fixture is up, since the accounts are written to its
        // database.
        const int clerk = addAccount(QStringLiteral("user7"), QStringLiteral("x"));
        m_colleague = addAccount(QStringLiteral("buyer"), QStringLiteral("x"));
        TradingFixture::signIn(clerk, QStringLiteral("user7"), 0);
        // Each right is the form's name joined to the button's name, one for the customer entry
        // and one for the own-inquiry entry. The tests that save through btnsave depend on these
        // two.
        CurUserRules = { QStringLiteral("QuotePriceInputFrmbtnsave"), QStringLiteral("quotemypriceFrmbtnsave") };
    }

    /// The reply quote opened for a new inquiry of the colleague's; the
    /// inquiry's key.
    QString openReplyQuote(TQuoteAgainFrm& form, int quotetype)
    {
        // The key and the quote type must be set before show(), because opening the form fills its
        // fields according to them: type 1 proposes the own company, type 2 leaves the code empty.
        // The returned key lets the test find the inquiry after the form has cleared its own copy.
        const QString guid = addInquiry(QStringLiteral("LM358"), m_colleague);
        form.quotepriceGuid = guid;
        form.quotetype = short(quotetype);
        form.show();
        return guid;
    }

private slots:
    // Runs once, ahead of all tests; init() below runs again before each data row.
    void initTestCase() { RegisterTradingScreens(); }
    void init()
    {
        // Reset comes first, so the company values set after it survive and nothing of the
        // previous row's sign-in is carried over. The sign-in itself follows later in users(),
        // when a database exists.
        ResetLoginGlobals();
        MyCompanyCode = QStringLiteral("OWN");
        MyCompanyTel = QStringLiteral("0755-1");
    }

    // Two rows for each back end. The same three grid rows are saved in both, so a difference in
    // the result can come only from the chosen receiver.
    void customerInquiries_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<bool>("send");
        for (DbBackend b : TestDb::backends()) {
            const QByteArray name = SqlDialect::backendName(b).toLatin1();
            QTest::newRow(name + " kept") << int(b) << false;
            QTest::newRow(name + " sent to a colleague") << int(b) << true;
        }
    }
    void customerInquiries()
    {
        QFETCH(int, backend);
        QFETCH(bool, send);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        users();
        // A disabled account is offered to nobody.
        const int gone = addAccount(QStringLiteral("gone"), QStringLiteral("x"));
        // The account is disabled before the form is opened, so this checks how the list is
        // filled. receiverDisabledMeanwhile covers an account disabled while the form is already
        // open.
        f.pool().ExecAnSql(QStringLiteral("update UserAccount set AccountStatus = 2 where UserID = :u"),
            { { QStringLiteral("u"), gone } });
        TQuotePriceInputFrm form;
        form.show();
        // Index 0 is the entry for sending to nobody, so a real user must stand above 0. A plain
        // check against -1 would also pass if the id had landed on that first entry.
        QVERIFY(form.receiverBox()->findData(m_colleague) > 0);
        QCOMPARE(form.receiverBox()->findData(gone), -1);
        // The signed-in user is not offered either: nobody sends an inquiry to himself.
        QCOMPARE(form.receiverBox()->findData(CurUserID), -1);
        QCOMPARE(form.receiverBox()->itemText(0), QStringLiteral("不发送"));
        if (send)
            chooseReceiver(form, m_colleague);
        fillCustomer(&form);
        // Three rows for three outcomes: LM358 has a quantity and a quote and is stored finished;
        // NE555 has an empty quantity and is counted as bad; TL431 has a lone sign, which is read
        // as 0 and stored unfinished. That gives 3 in total, 2 right and 1 bad.
        fillRow(form.grid(), row(QStringLiteral("LM358"), QStringLiteral("100"), QStringLiteral("1.5")));
        fillRow(form.grid(), row(QStringLiteral("NE555"), QString()));
        fillRow(form.grid(), row(QStringLiteral("TL431"), QStringLiteral("-")));
        // Must exist before the click, because the save asks for confirmation in a modal box that
        // would otherwise wait for a user. It answers Yes and keeps the texts of the boxes for the
        // checks below.
        ScriptedAnswerer boxes(QMessageBox::Yes);
        form.findChild<QPushButton*>(QStringLiteral("btnsave"))->click();

        // A row with a missing quantity does not stop the save: the others are stored and the
        // tally reports it. A text that is too long is treated differently and stops the whole
        // save, see refusals().
        QCOMPARE(boxes.texts().last(), QStringLiteral("记录总数：3 正确的记录数：2 异常记录数：1"));
        QVERIFY(!form.isVisible());
        // After a successful save the form closes and its grid is emptied, so opening it again
        // cannot store the same rows twice.
        QCOMPARE(form.grid()->RowCount(), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 2);
        QCOMPARE(
            count(QStringLiteral("select count(*) from QuotePrice where quotetype = 1 and CompanyCode = 'C01'")), 2);
        // The quoted row: finished, one quote by the own company.
        QCOMPARE(count(QStringLiteral("select Finished from QuotePrice where PModel = 'LM358'")), 1);
        // The helper returns the first value of the result, so it also reads a single field, not
        // just a count. Here it shows that an inquiry without a quote stays unfinished.
        QCOMPARE(count(QStringLiteral("select Finished from QuotePrice where PModel = 'TL431'")), 0);
        QCOMPARE(count(QStringLiteral("select PQuantity from QuotePrice where PModel = 'TL431'")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from QuoteBao where BaoCmpCode = 'OWN' and BaoLinkMan = "
                                      "'user7' and QuotePrice = '1.5'")),
            1);
        // One notice for each stored inquiry, so 2 and not 3: the bad row sends none. The message
        // carries the inquiry's key, which is also the notice's own key, and the subquery proves
        // that it points to a stored inquiry.
        QCOMPARE(count(QStringLiteral("select count(*) from NoticeInfo where noticetype = 6 and receuserid = :r and "
                                      "title = '用户:user7向你发送询价' and message = noticeguid and message in "
                                      "(select QuotePriceGUID from QuotePrice)"),
                     { { QStringLiteral("r"), m_colleague } }),
            send ? 2 : 0);
        // The clerk's id is on both rows when they are kept and on neither when they are sent to
        // the colleague.
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice where UpdateUserID = :u"),
                     { { QStringLiteral("u"), CurUserID } }),
            send ? 0 : 2);
        QCOMPARE(logTexts().last(), QStringLiteral("记录客户询报价记录"));
    }

    // Each case breaks one of the three tables a save writes to. The values for the inquiry and
    // the quote match only the second grid row, so the first row has no fault of its own and must
    // still be gone afterwards.
    void failureLeavesNothing_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        for (DbBackend b : TestDb::backends()) {
            const QByteArray name = SqlDialect::backendName(b).toLatin1();
            // Plain literals are accepted for the QString columns, since the test library converts
            // them. QFETCH needs the type to match the one given to addColumn.
            QTest::newRow(name + " second inquiry") << int(b) << "QuotePrice"
                                                    << "PModel"
                                                    << "BAD";
            QTest::newRow(name + " second quote") << int(b) << "QuoteBao"
                                                  << "QuotePrice"
                                                  << "9.9";
            // The title is the same for each notice of this save, so the first notice written
            // meets the fault, whichever row it belongs to.
            QTest::newRow(name + " a notice") << int(b) << "NoticeInfo"
                                              << "title"
                                              << "用户:user7向你发送询价";
        }
    }
    void failureLeavesNothing()
    {
        QFETCH(int, backend);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, value);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        users();
        TQuotePriceInputFrm form;
        form.show();
        chooseReceiver(form, m_colleague);
        fillCustomer(&form);
        fillRow(form.grid(), row(QStringLiteral("LM358"), QStringLiteral("100"), QStringLiteral("1.5")));
        fillRow(form.grid(), row(QStringLiteral("BAD"), QStringLiteral("5"), QStringLiteral("9.9")));
        // Taken after the form is open and before the save, so that only an entry written by the
        // save itself could change the number.
        const int logged = int(logTexts().size());
        FailingWrites failing(table, column, value);
        // If the fault were not in place, the save would succeed and the checks below would fail
        // for a misleading reason.
        QVERIFY(failing.ok());
        ScriptedAnswerer boxes(QMessageBox::Yes);
        form.findChild<QPushButton*>(QStringLiteral("btnsave"))->click();

        QCOMPARE(boxes.texts().last(), QStringLiteral("保存失败：询报价没有保存，请稍后再试"));
        // The form stays open with both rows, so the user can try again without typing them anew.
        QVERIFY(form.isVisible());
        QCOMPARE(form.grid()->RowCount(), 2);
        for (const char* t : { "QuotePrice", "QuoteBao", "NoticeInfo" })
            QCOMPARE(count(QStringLiteral("select count(*) from %1").arg(QLatin1String(t))), 0);
        // A save that was undone must not appear in the log as done.
        QCOMPARE(int(logTexts().size()), logged);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<QString>("huoqi");
        QTest::addColumn<QString>("expect");
        QTest::addColumn<QString>("message");
        for (DbBackend b : TestDb::backends()) {
            const QByteArray name = SqlDialect::backendName(b).toLatin1();
            // One character above the limit of 20. It consists of digits only, so as a price it is
            // wrong in its length alone.
            const QString longText(21, QLatin1Char('9'));
            // The delivery time uses a character that takes several bytes in UTF-8, so the case
            // also shows that the limit is meant in characters, as the message says.
            QTest::newRow(name + " delivery time") << int(b) << QString() << QString(21, QChar(0x5929)) << "1"
                                                   << "第2行的货期超过20个字符，请改短后再保存";
            QTest::newRow(name + " quote") << int(b) << longText << "现货"
                                           << "1"
                                           << "第2行的报价超过20个字符，请改短后再保存";
            QTest::newRow(name + " expected price")
                << int(b) << QString() << "现货" << longText << "第2行的期望价超过20个字符，请改短后再保存";
        }
    }
    void refusals()
    {
        QFETCH(int, backend);
        QFETCH(QString, quote);
        QFETCH(QString, huoqi);
        QFETCH(QString, expect);
        QFETCH(QString, message);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        users();
        TQuotePriceInputFrm form;
        form.show();
        fillCustomer(&form);
        // The first row is in order and the second carries the fault. This proves two things: the
        // row in the message counts from 1, so grid row 1 is named as row 2, and a good row is not
        // stored beside a refused one.
        fillRow(form.grid(), row(QStringLiteral("LM358"), QStringLiteral("100")));
        fillRow(form.grid(), row(QStringLiteral("NE555"), QStringLiteral("5"), quote, huoqi, expect));
        ScriptedAnswerer boxes(QMessageBox::Yes);
        form.findChild<QPushButton*>(QStringLiteral("btnsave"))->click();
        QCOMPARE(boxes.texts().last(), message);
        QVERIFY(form.isVisible());
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 0);
    }

    // A quantity pasted into the grid that no number can hold (400 digits),
    // or letters in the own-inquiry grid, which has no cell filter: the save
    // refuses it with its row named, as the inquiry import refuses such a
    // row, and stores nothing; a lone sign still reads as 0.
    void unusableQuantityRefused_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<bool>("own");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        // A double ends near 1.8e308, about 309 digits, so 400 nines cannot be converted. The text
        // is made of digits alone, which is why a check for digits would let it pass and the range
        // needs its own message.
        const QString huge(400, QLatin1Char('9'));
        for (DbBackend b : TestDb::backends()) {
            const QByteArray name = SqlDialect::backendName(b).toLatin1();
            // The customer entry has no case with letters, because its grid turns such a quantity
            // into 0 as it is typed; entrySteps checks that.
            QTest::newRow(name + " customer, 400 digits") << int(b) << false << huge << "第2行的订量超出范围";
            QTest::newRow(name + " own, 400 digits") << int(b) << true << huge << "第2行的订量超出范围";
            QTest::newRow(name + " own, letters") << int(b) << true << "abc"
                                                  << "第2行的订量必须是数字";
            // An empty message marks the case in which the save must go through.
            QTest::newRow(name + " own, a lone sign") << int(b) << true << "-" << "";
        }
    }
    void unusableQuantityRefused()
    {
        QFETCH(int, backend);
        QFETCH(bool, own);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        users();
        // Both entries share this base, so the same steps run against either through its grid()
        // and the button of the same name.
        std::unique_ptr<TQuotePriceEntry> form;
        if (own)
            form = std::make_unique<TquotemypriceFrm>();
        else
            form = std::make_unique<TQuotePriceInputFrm>();
        form->show();
        fillCustomer(form.get());
        TExcelGrid* g = form->grid();
        // Both rows have a quote, since the own-inquiry entry counts a row without one as bad.
        // Thus the quantity is the only thing wrong in either form.
        fillRow(g, row(QStringLiteral("LM358"), QStringLiteral("100"), QStringLiteral("1.5")));
        fillRow(g, row(QStringLiteral("NE555"), QStringLiteral("5"), QStringLiteral("2.5")));
        // The paste goes to the current cell, so it is moved to the second row's quantity first.
        // Both indexes count from 0.
        g->setRow(1);
        g->setCol(1);
        QApplication::clipboard()->setText(quantity);
        g->PasteFromClipboard();
        // Confirms that the grid took the text unchanged; otherwise the save would be judging some
        // other value.
        QCOMPARE(g->Cells(1, 1), quantity);
        ScriptedAnswerer boxes(QMessageBox::Yes);
        form->findChild<QPushButton*>(QStringLiteral("btnsave"))->click();
        if (message.isEmpty()) {
            // The lone sign is stored as 0, in one row; the first row keeps its 100.
            QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice where PQuantity = 0")), 1);
            return;
        }
        QCOMPARE(boxes.texts().last(), message);
        QVERIFY(form->isVisible());
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 0);
        // Mended, the rows are stored.
        g->setCells(1, 1, QStringLiteral("5"));
        form->findChild<QPushButton*>(QStringLiteral("btnsave"))->click();
        // Exactly 2: the refused attempt left nothing that would now be counted as well.
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 2);
    }

    // Texts longer than their columns: a grid cell is refused at saving with
    // its row and field named, an editor takes no paste longer than its
    // column and stops typing at its width. Nothing is ever cut.
    void longTextsRefusedNotCut_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("field");
        // Grid column, width in characters, and the field's name as the messages give it. The
        // column also indexes the two name tables further down, so all three must be kept in step.
        // The quote, column 6, is covered by refusals().
        const struct {
            int column;
            int width;
            const char* field;
        } cases[] = { { 0, 50, "型号" }, { 2, 50, "品牌" }, { 3, 50, "封装" }, { 4, 50, "年份" }, { 5, 20, "期望价" },
            { 8, 20, "货期" } };
        for (DbBackend b : TestDb::backends())
            for (const auto& c : cases)
                QTest::addRow("%s, %s", qPrintable(SqlDialect::backendName(b)), c.field)
                    << int(b) << c.column << c.width << QString::fromUtf8(c.field);
    }
    void longTextsRefusedNotCut()
    {
        QFETCH(int, backend);
        QFETCH(int, column);
        QFETCH(int, width);
        QFETCH(QString, field);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        users();
        TQuotePriceInputFrm form;
        form.show();
        fillCustomer(&form);
        fillRow(form.grid(), row(QStringLiteral("LM358"), QStringLiteral("100")));
        QStringList cells = row(QStringLiteral("NE555"), QStringLiteral("5"));
        // Again a character of several bytes: 50 of them are 150 bytes in UTF-8, yet must fit a
        // width of 50. With the X added the text is 51 characters, the shortest one that has to be
        // refused.
        const QString fits(width, QChar(0x4E2D));
        cells[column] = fits + QLatin1Char('X');
        fillRow(form.grid(), cells);
        ScriptedAnswerer boxes(QMessageBox::Yes);
        form.findChild<QPushButton*>(QStringLiteral("btnsave"))->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("第2行的%1超过%2个字符，请改短后再保存").arg(field).arg(width));
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 0);
        // At the width the row is stored whole, and found by its whole text.
        form.grid()->setCells(column, 1, fits);
        boxes.clear();
        form.findChild<QPushButton*>(QStringLiteral("btnsave"))->click();
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 2);
        // Indexed by grid column; the null entries belong to columns that no case uses. The name
        // is put into the statement's text because a column name cannot be bound as a parameter,
        // while the value is bound.
        const char* const stored[]
            = { "PModel", nullptr, "PProductor", "PPackage", "PProductDate", "ExpectPrice", nullptr, nullptr, "huoqi" };
        QCOMPARE(
            count(QStringLiteral("select count(*) from QuotePrice where %1 = :t").arg(QLatin1String(stored[column])),
                { { QStringLiteral("t"), fits } }),
            1);

        // The editor of the same column: a longer paste is refused whole and
        // named; typing stops at the width.
        const char* const editors[] = { "lblpmodel", nullptr, "lblproductor", "lblpackage", "lblproductdate",
            "lblexpectprice", nullptr, nullptr, "lblhuoqi" };
        // The successful save closed the form, so it is opened again before its editors are used.
        form.show();
        QLineEdit* e = edit(&form, editors[column]);
        e->setText(QStringLiteral("1"));
        e->setFocus();
        // Puts the cursor at the end with nothing selected, so that the paste is added to the "1"
        // and does not replace it.
        e->end(false);
        boxes.clear();
        // This text alone would just fit. Together with the "1" it is one too long, 51 for the
        // model, so the limit is applied to what the editor would hold, not to what is pasted. The
        // "1" stays and nothing is taken over in part.
        QApplication::clipboard()->setText(QString(width, QLatin1Char('2')));
        e->paste();
        QCOMPARE(e->text(), QStringLiteral("1"));
        QCOMPARE(boxes.texts(),
            QStringList { QStringLiteral("%1最多只能有%2个字，输入的内容太长，没有被接受").arg(field).arg(width) });
        // One place is left: the 4 fills it and the 5 is dropped. For a width of 20 that is
        // nineteen 3s and a 4. Typing past the end brings no message, so the number of boxes stays
        // at 1.
        e->setText(QString(width - 1, QLatin1Char('3')));
        e->end(false);
        QTest::keyClicks(e, QStringLiteral("45"));
        QCOMPARE(e->text(), QString(width - 1, QLatin1Char('3')) + QLatin1Char('4'));
        QCOMPARE(boxes.texts().size(), 1);
    }

    // The reply quote names each missing field, as the other entries do;
    // nothing is stored until all are there.
    void replyQuoteNamesWhatIsMissing_data()
    {
        // Each failing row has one field wrong and the rest in order, so the message can refer to
        // that field only. A single blank counts as missing, for the price as well as for the
        // contact.
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("man");
        QTest::addColumn<QString>("message");
        for (DbBackend b : TestDb::backends()) {
            const QByteArray name = SqlDialect::backendName(b).toLatin1();
            QTest::newRow(name + " no price") << int(b) << " "
                                              << "S01"
                                              << "赵六"
                                              << "报价必须输入";
            // Made only of characters a number may contain, but no number as a whole, so it gets a
            // different message from a missing price.
            QTest::newRow(name + " price no number") << int(b) << "1..2"
                                                     << "S01"
                                                     << "赵六"
                                                     << "报价必须是数字";
            QTest::newRow(name + " no code") << int(b) << "1.5"
                                             << ""
                                             << "赵六"
                                             << "报价公司编码必须输入";
            QTest::newRow(name + " no contact") << int(b) << "1.5"
                                                << "S01"
                                                << " "
                                                << "报价联系人必须输入";
            QTest::newRow(name + " all there") << int(b) << "1.5"
                                               << "S01"
                                               << "赵六"
                                               << "保存报价成功!";
        }
    }
    void replyQuoteNamesWhatIsMissing()
    {
        QFETCH(int, backend);
        QFETCH(QString, price);
        QFETCH(QString, code);
        QFETCH(QString, man);
        QFETCH(QString, message);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        users();
        TQuoteAgainFrm form;
        // Type 2 leaves the fields for the supplier's data to be typed. With type 1 the own
        // company would already be filled in.
        openReplyQuote(form, 2);
        // Code first, then contact: a look-up started by the code must not touch what is set after
        // it.
        edit(&form, "edtcode")->setText(code);
        edit(&form, "lbllinkman")->setText(man);
        edit(&form, "lblprice")->setText(price);
        ScriptedAnswerer boxes;
        form.btnsaveClick();
        // The whole list is compared, so one save shows one message and this form asks no question
        // before saving.
        QCOMPARE(boxes.texts(), QStringList { message });
        const bool stored = message == QStringLiteral("保存报价成功!");
        QCOMPARE(count(QStringLiteral("select count(*) from QuoteBao")), stored ? 1 : 0);
        // The form closes only in the case that was stored; in the others it stays open for the
        // missing field to be filled in.
        QCOMPARE(form.isVisible(), !stored);
    }

    // A code that names no supplier keeps the contact the user typed; what
    // a supplier's look-up filled in goes when the code changes to none.
    void replyQuoteKeepsTypedContact_data() { TestDb::addBackendRows(); }
    void replyQuoteKeepsTypedContact()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        users();
        TModelcustomer supplier;
        supplier.CompanyCode = QStringLiteral("S01");
        supplier.CompanyName = QStringLiteral("供应商");
        supplier.LinkMan = QStringLiteral("钱七");
        supplier.Phone = QStringLiteral("0755-7");
        supplier.CustomerType = 2;
        // The supplier has to be stored before the code is entered, because the look-up reads it
        // from the database as the text changes.
        QVERIFY(BllCustomer::AddCustomer(supplier));
        TQuoteAgainFrm form;
        openReplyQuote(form, 2);
        QLineEdit* code = edit(&form, "edtcode");
        QLineEdit* man = edit(&form, "lbllinkman");
        QLineEdit* tel = edit(&form, "lbltel");
        man->setText(QStringLiteral("赵六"));
        tel->setText(QStringLiteral("138"));
        code->setFocus();
        // Typed key by key, so the look-up meets both "X" and "X9". Neither names a supplier, and
        // the typed contact outlasts both.
        QTest::keyClicks(code, QStringLiteral("X9"));
        QCOMPARE(man->text(), QStringLiteral("赵六"));
        QCOMPARE(tel->text(), QStringLiteral("138"));
        // A code that is found does replace typed data: the contact and the telephone entered
        // above give way to the supplier's.
        code->setText(QStringLiteral("S01"));
        QCOMPARE(man->text(), QStringLiteral("钱七"));
        QCOMPARE(tel->text(), QStringLiteral("0755-7"));
        // Typed on past the supplier's code: its data goes, a telephone the
        // user typed over it stays.
        tel->setText(QStringLiteral("139"));
        // The code becomes S010, which names nobody. The contact still holds what the look-up
        // filled in and is emptied; the telephone was changed from 0755-7 to 139, no longer
        // matches, and is kept.
        QTest::keyClicks(code, QStringLiteral("0"));
        QCOMPARE(code->text(), QStringLiteral("S010"));
        QCOMPARE(man->text(), QString());
        QCOMPARE(tel->text(), QStringLiteral("139"));
        form.reject();
    }

    // Adds one row for each back end under the column name "backend", which the test body fetches
    // as an int.
    void receiverDisabledMeanwhile_data() { TestDb::addBackendRows(); }
    void receiverDisabledMeanwhile()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        users();
        TQuotePriceInputFrm form;
        form.show();
        chooseReceiver(form, m_colleague);
        fillCustomer(&form);
        fillRow(form.grid(), row(QStringLiteral("LM358"), QStringLiteral("100")));
        // The list was filled while the account was still active, so the form goes on showing the
        // colleague as chosen. Only a new check during the save can notice the change, and it must
        // come before anything is kept.
        f.pool().ExecAnSql(QStringLiteral("update UserAccount set AccountStatus = 2 where UserID = :u"),
            { { QStringLiteral("u"), m_colleague } });
        ScriptedAnswerer boxes(QMessageBox::Yes);
        form.findChild<QPushButton*>(QStringLiteral("btnsave"))->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("询价要发送给的用户已停用，询报价没有保存，请重新选择发送给谁"));
        // The inquiry is refused together with its notice; it is not stored silently without a
        // receiver.
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from NoticeInfo")), 0);
    }

    void entrySteps_data() { TestDb::addBackendRows(); }
    void entrySteps()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        users();
        TQuotePriceInputFrm form;
        form.show();
        // One form and one list of boxes serve all the steps below, so each step builds on the
        // state left by the one before. The answer is No, so a save that reaches its question
        // still stores nothing.
        ScriptedAnswerer boxes(QMessageBox::No);
        // Contact and telephone first, without a word.
        fillRow(form.grid(), row(QStringLiteral("LM358"), QStringLiteral("1")));
        form.findChild<QPushButton*>(QStringLiteral("btnsave"))->click();
        // No box at all means the save stopped before its confirmation question, even though the
        // grid has a usable row.
        QVERIFY(boxes.texts().isEmpty());
        // "◆" wants model and quantity.
        auto* add = form.findChild<QToolButton*>(QStringLiteral("speedupdown"));
        edit(&form, "lblpmodel")->setText(QStringLiteral("AD620"));
        add->click();
        // The model alone adds nothing, so the grid still has just the row put in by fillRow. With
        // the quantity given, the second click adds row 1.
        QCOMPARE(form.grid()->RowCount(), 1);
        edit(&form, "lblquantity")->setText(QStringLiteral("12"));
        edit(&form, "lblprice")->setText(QStringLiteral("3.3"));
        add->click();
        QCOMPARE(form.grid()->RowCount(), 2);
        QCOMPARE(form.grid()->Cells(0, 1), QStringLiteral("AD620"));
        QCOMPARE(form.grid()->Cells(6, 1), QStringLiteral("3.3"));
        // The rating was not entered here; it comes from the form's own default.
        QCOMPARE(form.grid()->Cells(9, 1), QStringLiteral("诚信"));
        // Number editors take only what can become a number.
        QLineEdit* quantity = edit(&form, "lblquantity");
        quantity->clear();
        quantity->setFocus();
        QTest::keyClicks(quantity, QStringLiteral("1a2.x"));
        // The letters are dropped one at a time while the rest is kept. "12." is no finished
        // number yet, but it has to be allowed, or nobody could go on to type 12.5.
        QCOMPARE(quantity->text(), QStringLiteral("12."));
        // A quantity typed into the grid that is no number becomes 0.
        QString typed = QStringLiteral("abc");
        // The handler is called directly for column 1, row 0, and gives its answer by changing the
        // text passed to it, which is why a variable is needed here.
        form.grid()->OnCellChange(form.grid(), 1, 0, typed);
        QCOMPARE(typed, QStringLiteral("0"));
        // Answering No stores nothing.
        fillCustomer(&form);
        form.findChild<QPushButton*>(QStringLiteral("btnsave"))->click();
        // With contact and telephone present, the same button now gets as far as the question.
        // This is the counterpart to the silent stop at the start.
        QCOMPARE(boxes.texts().last(), QStringLiteral("请问您确定要保存吗?"));
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 0);
        // A customer code fills contact and telephone, an unknown one empties them.
        TModelcustomer c;
        c.CompanyCode = QStringLiteral("K9");
        c.LinkMan = QStringLiteral("赵六");
        c.Phone = QStringLiteral("021-1");
        c.CustomerType = 1;
        QVERIFY(BllCustomer::AddCustomer(c));
        edit(&form, "edtcode")->setText(QStringLiteral("K9"));
        QCOMPARE(edit(&form, "lbllinkman")->text(), QStringLiteral("赵六"));
        // K99 continues a code that exists, so this also shows that the look-up wants the whole
        // code and does not settle for the K9 it begins with.
        edit(&form, "edtcode")->setText(QStringLiteral("K99"));
        QCOMPARE(edit(&form, "lbllinkman")->text(), QString());
    }

    void stockLookup_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<bool>("seesPrice");
        for (DbBackend b : TestDb::backends()) {
            const QByteArray name = SqlDialect::backendName(b).toLatin1();
            QTest::newRow(name + " with list prices") << int(b) << true;
            QTest::newRow(name + " without") << int(b) << false;
        }
    }
    void stockLookup()
    {
        QFETCH(int, backend);
        QFETCH(bool, seesPrice);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        users();
        // The form is built after this, with or without the rule. The checks below tie it to two
        // effects: the price column is shown, and the price is taken over into the entry.
        if (seesPrice)
            CurUserDataRules = { QStringLiteral("1002") };
        // Seven models, XAB_C0 to XAB_C6, two more than the look-up lists, so the limit of 5 rows
        // becomes visible.
        for (int i = 0; i < 7; ++i) {
            TModelsimpleIC s;
            s.ICGUID = NewGuidText();
            s.PModel = QStringLiteral("XAB_C%1").arg(i);
            s.PProductor = QStringLiteral("ST");
            s.PPackage = QStringLiteral("QFN");
            s.PProductDate = QStringLiteral("24+");
            s.PQuantity = 10;
            s.PPrice = 2.5;
            QVERIFY(BllSimpleIC::AddSimple(false, s));
        }
        TquotemypriceFrm form;
        form.show();
        QLineEdit* model = edit(&form, "lblpmodel");
        // Stands for the data of an earlier part. Changing the model must clear it, or the new
        // model would be saved with the old brand.
        edit(&form, "lblproductor")->setText(QStringLiteral("old"));
        model->setText(QStringLiteral("AB"));
        // All seven models contain "AB", yet the list stays closed: two characters are too few to
        // start the look-up, while the three of the next step are enough.
        QVERIFY(form.lookup()->isHidden());
        QCOMPARE(edit(&form, "lblproductor")->text(), QString());
        // "_" is a character here, not a wildcard.
        model->setText(QStringLiteral("B_C"));
        QCOMPARE(form.lookupRows().RecordCount(), 5);
        QVERIFY(!form.lookup()->isHidden());
        QCOMPARE(form.lookup()->isColumnHidden(4), !seesPrice);
        model->setText(QStringLiteral("BXC"));
        // Long enough to be looked up but found in no model, so the list closes again.
        QVERIFY(form.lookup()->isHidden());
        model->setText(QStringLiteral("XAB_C3"));
        // The full model leaves a single match, so the first row is certain to be it. A row must
        // be current before the double click is handled.
        form.lookup()->setCurrentIndex(form.lookup()->model()->index(0, 0));
        form.DBGridEh1DblClick();
        QCOMPARE(edit(&form, "lblproductor")->text(), QStringLiteral("ST"));
        QCOMPARE(edit(&form, "lblproductdate")->text(), QStringLiteral("24+"));
        // The own-inquiry entry takes the price as the expected one.
        QCOMPARE(edit(&form, "lblexpectprice")->text(), seesPrice ? QStringLiteral("2.5") : QString());
        // The quote stays empty in both cases: the stock price is not passed off as an offer from
        // the supplier.
        QCOMPARE(edit(&form, "lblprice")->text(), QString());
    }

    void ownInquiries_data() { TestDb::addBackendRows(); }
    void ownInquiries()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        users();
        TquotemypriceFrm form;
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("记录我的询报价"));
        ScriptedAnswerer boxes(QMessageBox::Yes);
        edit(&form, "lblpmodel")->setText(QStringLiteral("LM358"));
        form.findChild<QToolButton*>(QStringLiteral("speedupdown"))->click();
        // The own-inquiry entry asks for model and quote, where the customer entry asks for model
        // and quantity. No quantity is given here and the message does not mention it.
        QCOMPARE(boxes.texts().last(), QStringLiteral("型号和报价为必填"));
        QCOMPARE(form.grid()->RowCount(), 0);
        // The roles are the reverse of the customer entry: the company typed here is the one that
        // quotes and goes into QuoteBao, while the own company and the signed-in user are stored
        // as the ones who ask.
        edit(&form, "edtcode")->setText(QStringLiteral("S01"));
        edit(&form, "lbllinkman")->setText(QStringLiteral("供应商甲"));
        edit(&form, "lbltel")->setText(QStringLiteral("0755-9"));
        // The missing quantity is accepted and stored as 0, and the missing quote of the second
        // row makes that row bad: 2 in total, 1 right, 1 bad. In the customer entry an empty
        // quantity would be the fault.
        fillRow(form.grid(), row(QStringLiteral("LM358"), QString(), QStringLiteral("0.8")));
        fillRow(form.grid(), row(QStringLiteral("NE555"), QStringLiteral("5")));
        form.findChild<QPushButton*>(QStringLiteral("btnsave"))->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("记录总数：2 正确的记录数：1 异常记录数：1"));
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice where quotetype = 2 and PQuantity = 0 and "
                                      "CompanyCode = 'OWN' and Linkman = 'user7' and Finished = 1")),
            1);
        QCOMPARE(count(QStringLiteral("select count(*) from QuoteBao where BaoCmpCode = 'S01' and BaoLinkMan = "
                                      "'供应商甲' and BaoPhone = '0755-9'")),
            1);
        QCOMPARE(logTexts().last(), QStringLiteral("记录我的询报价记录"));
    }

    void replyQuote_data() { TestDb::addBackendRows(); }
    void replyQuote()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        users();
        TQuoteAgainFrm form;
        const QString guid = openReplyQuote(form, 1);
        // For type 1 the own company answers, so the code and telephone set in init() and the
        // signed-in user's name are already filled in.
        QCOMPARE(edit(&form, "edtcode")->text(), QStringLiteral("OWN"));
        QCOMPARE(edit(&form, "lbllinkman")->text(), QStringLiteral("user7"));
        QCOMPARE(edit(&form, "lbltel")->text(), QStringLiteral("0755-1"));
        ScriptedAnswerer boxes;
        QLineEdit* price = edit(&form, "lblprice");
        price->setFocus();
        QTest::keyClicks(price, QStringLiteral("x1.5y"));
        QCOMPARE(price->text(), QStringLiteral("1.5"));
        form.btnsaveClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("保存报价成功!") });
        QVERIFY(!form.isVisible());
        // The key is cleared after success, so the form must be given one again before it is
        // reopened, as is done below.
        QVERIFY(form.quotepriceGuid.isEmpty());
        const SqlParams key { { QStringLiteral("g"), guid } };
        // The quote and the finished mark belong together: the inquiry is marked, bears the id of
        // the user who answered, and has one quote row.
        QCOMPARE(count(QStringLiteral("select Finished from QuotePrice where QuotePriceGUID = :g"), key), 1);
        QCOMPARE(
            count(QStringLiteral("select UpdateUserID from QuotePrice where QuotePriceGUID = :g"), key), CurUserID);
        QCOMPARE(count(QStringLiteral("select count(*) from QuoteBao where QuotePriceGUID = :g"), key), 1);

        // A second quote adds a row; a failing one stores nothing and says so.
        form.quotepriceGuid = guid;
        form.show();
        edit(&form, "lblprice")->setText(QStringLiteral("9.9"));
        {
            // The fault is meant to last just for this block. The save after it needs the table to
            // accept writes again.
            FailingWrites failing(QStringLiteral("QuoteBao"), QStringLiteral("QuotePrice"), QStringLiteral("9.9"));
            QVERIFY(failing.ok());
            form.btnsaveClick();
            QCOMPARE(boxes.texts().last(), QStringLiteral("保存报价失败"));
            QVERIFY(form.isVisible());
        }
        edit(&form, "lblprice")->setText(QStringLiteral("1.4"));
        form.btnsaveClick();
        // Two and not three: the first quote and the 1.4. The failed 9.9 left no row.
        QCOMPARE(count(QStringLiteral("select count(*) from QuoteBao where QuotePriceGUID = :g"), key), 2);

        // An inquiry deleted meanwhile gets no quote and no success message.
        const QString other = addInquiry(QStringLiteral("NE555"), m_colleague);
        form.quotepriceGuid = other;
        form.show();
        // Deleted after the form was opened, so the key it holds now points to nothing. The save
        // has to look for the inquiry again and not rely on what was there at opening.
        QVERIFY(BllQuotePrice::DeleteInquiry(other));
        edit(&form, "lblprice")->setText(QStringLiteral("2"));
        form.btnsaveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("该询价已被删除，不能报价"));
        QCOMPARE(count(QStringLiteral("select count(*) from QuoteBao where QuotePriceGUID = :g"),
                     { { QStringLiteral("g"), other } }),
            0);
        form.reject();

        // An own inquiry is quoted by a supplier whose data is typed.
        form.quotepriceGuid = guid;
        // The same inquiry and form are opened with the other type. The code must now be empty,
        // which shows that the own company's data from the earlier openings does not linger.
        form.quotetype = 2;
        form.show();
        QCOMPARE(edit(&form, "edtcode")->text(), QString());
        // setText goes past the filter that works on typed keys, so a text that is no number
        // reaches the save, which must refuse it itself.
        edit(&form, "lblprice")->setText(QStringLiteral("abc"));
        form.btnsaveClick();
        QVERIFY(form.isVisible());
        form.reject();
    }

    void purchaseInquiryGrid_data() { TestDb::addBackendRows(); }
    void purchaseInquiryGrid()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        users();
        Tquotepricebuyform form;
        TModelQuotePrice r;
        r.PModel = QStringLiteral("LM358");
        r.PQuantity = 12.5;
        r.CompanyCode = QStringLiteral("S01");
        // Mode and list are set before show(), because opening the form copies the list's records
        // into the grid.
        form.opertype = OTmodi;
        form.Oldlist << r;
        form.show();
        // One column more than the ten of the entry grid, and column 7 holds the company code
        // here, not the remark, so row() does not fit this form.
        QCOMPARE(form.grid()->ColCount(), 11);
        QCOMPARE(form.grid()->Cells(0, 0), QStringLiteral("LM358"));
        // A quantity with a fraction, to show that it is neither rounded nor padded with zeros
        // when it becomes text.
        QCOMPARE(form.grid()->Cells(1, 0), QStringLiteral("12.5"));
        QCOMPARE(form.grid()->Cells(7, 0), QStringLiteral("S01"));
        QCOMPARE(logTexts().last(), QStringLiteral("进入采购询报价窗体"));
        form.reject();
        // Closing puts the form back to adding with an empty list and five grid rows, so the next
        // opening does not start with the record edited last.
        QCOMPARE(form.opertype, OTAdd);
        QVERIFY(form.Oldlist.isEmpty());
        QCOMPARE(form.grid()->RowCount(), 5);
    }
};

// Supplies main() with a QApplication, which the widgets and the clipboard need. The include below
// it is required because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestQuoteEntry)
#include "tst_quoteentry.moc"
