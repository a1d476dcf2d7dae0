// The sales order screen, headless: its arithmetic as a table, the typing
// filters, the six-line cap, and saving on both back ends — a new order
// with its stock moves, a change that gives stock back and takes it again,
// failures in the middle that leave nothing behind, two desks saving at
// once, view mode turned to modify mode, and the price columns by privilege.
#include "controls/ExcelGrid.h"
#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/Utils.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/TradingScreens.h"
#include "trading/customers/ChoseCustomerUnit.h"
#include "trading/orders/Order_AddSellUnit.h"
#include "trading/printing/PrintSellUnit.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QThread>

namespace
{

// Each test that installs a FixedClock with this moment gets predictable values from it: the order
// number is the sign CK plus 20261217 plus a four-digit counter, and the collection date is preset
// to 2026/12/17. Changing it means changing those texts as well.
const QDateTime kNow(QDate(2026, 12, 17), QTime(10, 30));

// The fixed contact and address are not arbitrary: addSavesOrderAndStock expects 李四 in EdtMan and
// customerLookUpAndPicker expects 深圳 in edtaddress after the code has been looked up.
void addCustomer(const QString& code, const QString& name)
{
    addTradingCompany(1, code, name, QStringLiteral("李四"), QStringLiteral("0755-1"), QStringLiteral("深圳"));
}

/// Ten pieces in stock of each model, and the customer C01.
void stockAndCustomer(const QStringList& models)
{
    // The stock figures expected further down all start from this 10. A sale of 5 leaves 5, and a
    // sale of 3 leaves 7.
    for (const QString& m : models)
        addStock(m, 10);
    addCustomer(QStringLiteral("C01"), QStringLiteral("华强电子"));
}

/// A row of a sales line: model, brand, package, date code, unit, cost,
/// price, quantity, and the stock line's location and supplier code.
QStringList line(const QString& model, const QString& price, const QString& quantity)
{
    // The position in the list is the grid column. Columns 8 and 9 stay empty because the
    // recalculation writes the amount and the taxed amount there; a value given here would hide a
    // recalculation that did not run.
    return { model, QStringLiteral("TI"), QStringLiteral("SOP8"), QStringLiteral("2025"), QStringLiteral("PCS"),
        QStringLiteral("1.5"), price, quantity, {}, {}, QStringLiteral("A1"), QStringLiteral("备注"),
        QStringLiteral("S01") };
}

// Reads the stored numbers straight from the table instead of through the order classes, so a test
// sees what was really committed. The sort makes the result comparable with a literal list,
// whatever order the rows were inserted in.
QStringList orderCodes()
{
    QStringList codes;
    auto q = DataModule1->DBOperate->OpenDataset(QStringLiteral("select OrderCode from SalesOrder order by OrderCode"));
    for (q->First(); !q->Eof(); q->Next())
        codes << q->AsString(QStringLiteral("OrderCode"));
    q->Close();
    return codes;
}

} // namespace

// Each private slot is one test, and a slot with a _data partner runs once for each row of that
// table. Tests that only do arithmetic or typing build the form without a database. The others
// create a TradingFixture first, then the clock, the stock and the customer, and only then the
// form, since showing the form in add mode already draws an order number.
class TestSellOrder : public QObject
{
    Q_OBJECT

    /// Opens the screen in add mode as the main window and the sales tab do.
    static void openForAdding(TOrder_AddSellForm& form)
    {
        // The mode goes in first, so that both the clearing and the showing run as for a new
        // order. After this call a test may count on the next free order number, rate 0 and
        // today's collection date. It is also used to start another order on a form that has just
        // saved one.
        form.opertype = OTAdd;
        form.ClearAllData();
        form.show();
    }

private slots:
    // Qt Test calls this before each test function and before each of its data rows. User 7 is an
    // ordinary user holding both privileges, so the price columns are open for typing; the stored
    // AddUserID is compared with this 7. A test that needs someone else signs in again in its own
    // body.
    void init()
    {
        ResetLoginGlobals();
        TradingFixture::signIn(7, QStringLiteral("张三"), 0, { QStringLiteral("1001"), QStringLiteral("1006") });
        // The sign that opens each order number, as in CK202612170001.
        MySellSign = QStringLiteral("CK");
    }

    // ----- arithmetic -----

    void amounts_data()
    {
        // The first six columns are typed into the screen, the rest is what the screen must show.
        // The total is the taxed sum of the lines alone, while need adds freight and other costs.
        // The payStatus column is the index in the combo box: 0 when the received money equals the
        // amount due, 1 when nothing was received, 2 for other sums.
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("freight");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("payed");
        QTest::addColumn<QString>("taxPrice");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("taxAmount");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("need");
        QTest::addColumn<int>("payStatus");
        // The taxed price is 10 × 1.17 = 11.7, the amount 10 × 3 = 30 and the taxed amount 30 ×
        // 1.17 = 35.1. Without freight or other costs the amount due equals the total.
        QTest::newRow("tax 17") << "10"
                                << "3"
                                << "17"
                                << ""
                                << ""
                                << ""
                                << "11.7"
                                << "30"
                                << "35.1"
                                << "35.1"
                                << "35.1" << 1;
        // The amount due is 35.1 + 5 + 2 = 42.1, while the total stays at 35.1. The received 42.1
        // matches it exactly, which gives index 0.
        QTest::newRow("freight and other, all received") << "10"
                                                         << "3"
                                                         << "17"
                                                         << "5"
                                                         << "2"
                                                         << "42.1"
                                                         << "11.7"
                                                         << "30"
                                                         << "35.1"
                                                         << "35.1"
                                                         << "42.1" << 0;
        // 40 is less than the 42.1 due, so the status goes to index 2.
        QTest::newRow("part received") << "10"
                                       << "3"
                                       << "17"
                                       << "5"
                                       << "2"
                                       << "40"
                                       << "11.7"
                                       << "30"
                                       << "35.1"
                                       << "35.1"
                                       << "42.1" << 2;
        // 50 is more than the 42.1 due and still gives index 2: only an exact match counts as
        // received in full.
        QTest::newRow("more than due") << "10"
                                       << "3"
                                       << "17"
                                       << "5"
                                       << "2"
                                       << "50"
                                       << "11.7"
                                       << "30"
                                       << "35.1"
                                       << "35.1"
                                       << "42.1" << 2;
        // A typed 0 must be treated like an empty field, giving index 1 and not the index 2 of a
        // partial payment.
        QTest::newRow("zero received") << "10"
                                       << "3"
                                       << "17"
                                       << "5"
                                       << "2"
                                       << "0"
                                       << "11.7"
                                       << "30"
                                       << "35.1"
                                       << "35.1"
                                       << "42.1" << 1;
        // Only the taxed amount is brought to cents: 2.555 becomes 2.56, while the taxed price and
        // the plain amount keep their third decimal. A double cannot hold 2.555 exactly, so
        // rounding that trusts the binary value could end at 2.55.
        QTest::newRow("rounding half away") << "2.555"
                                            << "1"
                                            << "0"
                                            << ""
                                            << ""
                                            << ""
                                            << "2.555"
                                            << "2.555"
                                            << "2.56"
                                            << "2.56"
                                            << "2.56" << 1;
        // Rounding happens once, on the line: 7.5 × 1.17 = 8.775 gives 8.78. Rounding the taxed
        // price first would give 2.93 × 3 = 8.79, a cent too much.
        QTest::newRow("half a cent rounds up") << "2.5"
                                               << "3"
                                               << "17"
                                               << ""
                                               << ""
                                               << ""
                                               << "2.925"
                                               << "7.5"
                                               << "8.78"
                                               << "8.78"
                                               << "8.78" << 1;
        // The price is cut to four decimals before anything else, so the amount is 0.3333 × 3 =
        // 0.9999 and not 1. The taxed price 0.389961 shows as 0.39 and the taxed amount 1.169883
        // as 1.17. Freight is not rounded to cents, hence 1.17 + 1.005 = 2.175 due.
        QTest::newRow("price typed past 4 decimals") << "0.333333"
                                                     << "3"
                                                     << "17"
                                                     << "1.005"
                                                     << ""
                                                     << ""
                                                     << "0.39"
                                                     << "0.9999"
                                                     << "1.17"
                                                     << "1.17"
                                                     << "2.175" << 1;
        // A quantity may have decimals too: 0.5 × 3.3 = 1.65, and 1.65 × 1.13 = 1.8645 rounds down
        // to 1.86.
        QTest::newRow("fractions") << "0.5"
                                   << "3.3"
                                   << "13"
                                   << ""
                                   << ""
                                   << ""
                                   << "0.565"
                                   << "1.65"
                                   << "1.86"
                                   << "1.86"
                                   << "1.86" << 1;
        // The taxed price needs no quantity, so 11.7 still appears, while each amount is 0.
        // Nothing received against nothing due gives index 1: the empty payment is decisive, not
        // the fact that both sides are 0.
        QTest::newRow("price without quantity") << "10"
                                                << ""
                                                << "17"
                                                << ""
                                                << ""
                                                << ""
                                                << "11.7"
                                                << "0"
                                                << "0"
                                                << "0"
                                                << "0" << 1;
        // Without a rate the taxed figures equal the plain ones: 4 × 2 = 8, plus 1.5 freight makes
        // 9.5 due. The test also expects the empty rate edit to be filled with 0.
        QTest::newRow("empty rate is 0") << "4"
                                         << "2"
                                         << ""
                                         << "1.5"
                                         << ""
                                         << ""
                                         << "4"
                                         << "8"
                                         << "8"
                                         << "8"
                                         << "9.5" << 1;
    }
    void amounts()
    {
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        QFETCH(QString, rate);
        QFETCH(QString, freight);
        QFETCH(QString, other);
        QFETCH(QString, payed);
        // No fixture is created here, so the arithmetic has to work on a form that has neither a
        // database nor been shown.
        TOrder_AddSellForm form;
        TExcelGrid* g = form.grid();
        g->setCells(0, 0, QStringLiteral("LM358"));
        g->setCells(6, 0, price);
        g->setCells(7, 0, quantity);
        edit(&form, "EdtRate")->setText(rate);
        edit(&form, "EdtFreight")->setText(freight);
        edit(&form, "EdtOthermoney")->setText(other);
        edit(&form, "EdtPayed")->setText(payed);
        // Called after the last input is in place, so the checks below see one calculation over
        // the complete set and do not depend on which single change triggers one.
        form.RecalcAmounts();
        // The recalculation writes an empty rate back as 0 but must leave a typed rate as it was.
        QCOMPARE(edit(&form, "EdtRate")->text(), rate.isEmpty() ? QStringLiteral("0") : rate);
        // Grid columns named by number: 14 is the taxed price, 8 the amount and 9 the taxed
        // amount. QTEST compares with the named column of the current data row.
        QTEST(g->Cells(14, 0), "taxPrice");
        QTEST(g->Cells(8, 0), "amount");
        QTEST(g->Cells(9, 0), "taxAmount");
        QFETCH(QString, total);
        QCOMPARE(child<QLabel>(&form, "lblCountMoney")->text(), QStringLiteral("金额：") + total);
        // The label and totalMoney() have to agree. Both leave out freight and other costs, which
        // only edtneed includes.
        QCOMPARE(form.totalMoney(), total.toDouble());
        QTEST(edit(&form, "edtneed")->text(), "need");
        QTEST(child<QComboBox>(&form, "BoxPayStatus")->currentIndex(), "payStatus");
    }

    void recalculationStopsAtABadNumber()
    {
        TOrder_AddSellForm form;
        TExcelGrid* g = form.grid();
        fillRow(g, 0, { QStringLiteral("LM358"), {}, {}, {}, {}, {}, QStringLiteral("10"), QStringLiteral("1") });
        form.RecalcAmounts();
        QCOMPARE(edit(&form, "edtneed")->text(), QStringLiteral("10"));
        // Two full stops in row 2: the total and the amount due stay.
        fillRow(g, 0, { QStringLiteral("LM358"), {}, {}, {}, {}, {}, QStringLiteral("20"), QStringLiteral("1") });
        // The bad row comes second on purpose: row 0 is calculated before the recalculation meets
        // it.
        fillRow(g, 1, { QStringLiteral("NE555"), {}, {}, {}, {}, {}, QStringLiteral("1..2"), QStringLiteral("1") });
        form.RecalcAmounts();
        // Shows how far a broken recalculation gets. Row 0 already has its new 20, but the amount
        // due and the total label are written only after the last row has passed, so both keep the
        // 10 of the previous run instead of showing a partial sum.
        QCOMPARE(g->Cells(9, 0), QStringLiteral("20"));
        QCOMPARE(edit(&form, "edtneed")->text(), QStringLiteral("10"));
        QCOMPARE(child<QLabel>(&form, "lblCountMoney")->text(), QStringLiteral("金额：10"));
    }

    void moneyReceivedInFull()
    {
        // The clock is fixed because receiving the full amount stamps today's date into the
        // collection date.
        FixedClock clock(kNow);
        TOrder_AddSellForm form;
        fillRow(
            form.grid(), 0, { QStringLiteral("LM358"), {}, {}, {}, {}, {}, QStringLiteral("10"), QStringLiteral("2") });
        edit(&form, "EdtRate")->setText(QStringLiteral("0"));
        // A date other than today, so that the later comparison proves the date was overwritten.
        // The same is done again before the second half of the test.
        edit(&form, "lbledtGetMoneydate")->setText(QStringLiteral("2027/1/1"));
        form.RecalcAmounts();
        // The user picks "全收": the amount due is received today.
        auto* status = child<QComboBox>(&form, "BoxPayStatus");
        status->setCurrentIndex(0);
        // QComboBox emits activated only when a user chooses an entry, not on setCurrentIndex. The
        // test sends it itself to play the user's choice.
        emit status->activated(0);
        // 10 × 2 at rate 0 with no other costs: the 20 due is copied into the received field.
        QCOMPARE(edit(&form, "EdtPayed")->text(), QStringLiteral("20"));
        QCOMPARE(edit(&form, "lbledtGetMoneydate")->text(), QStringLiteral("2026/12/17"));
        // Typing the amount due does the same.
        edit(&form, "EdtPayed")->clear();
        edit(&form, "lbledtGetMoneydate")->setText(QStringLiteral("2027/1/1"));
        // setText emits textChanged but not textEdited, so the comparison with the amount due has
        // to work for a text set by code as well. 20 equals the amount due, and the date is
        // stamped again.
        edit(&form, "EdtPayed")->setText(QStringLiteral("20"));
        QCOMPARE(edit(&form, "lbledtGetMoneydate")->text(), QStringLiteral("2026/12/17"));
    }

    void typingFilters()
    {
        TOrder_AddSellForm form;
        // The form has to be shown before the edit and the grid can take the focus and the
        // simulated keys.
        form.show();
        QLineEdit* freight = edit(&form, "EdtFreight");
        freight->clear();
        freight->setFocus();
        // Letters and the minus sign are dropped one key at a time, while digits and the full stop
        // pass: 1a2.x5- leaves 12.5.
        QTest::keyClicks(freight, QStringLiteral("1a2.x5-"));
        QCOMPARE(freight->text(), QStringLiteral("12.5"));
        // The filter must let editing keys through in a line edit, or a wrong digit could not be
        // removed. The grid cell further down behaves differently.
        QTest::keyClick(freight, Qt::Key_Backspace);
        QCOMPARE(freight->text(), QStringLiteral("12."));

        TExcelGrid* g = form.grid();
        g->setFocus();
        g->setCol(6);
        g->setRow(0);
        // Column 6 is the price, so the x is dropped. The resulting 12 stays in the cell and is
        // used again for the amount at the end of the test.
        QTest::keyClicks(g, QStringLiteral("1x2"));
        QCOMPARE(g->Cells(6, 0), QStringLiteral("12"));
        // Typed straight into a number cell, Backspace is no number either.
        QTest::keyClick(g, Qt::Key_Backspace);
        QCOMPARE(g->Cells(6, 0), QStringLiteral("12"));
        // Letters are fine in the text columns.
        g->setCol(0);
        QTest::keyClicks(g, QStringLiteral("LM358"));
        QCOMPARE(g->Cells(0, 0), QStringLiteral("LM358"));
        // The amounts follow the typing.
        g->setCol(7);
        QTest::keyClicks(g, QStringLiteral("3"));
        // 12 from the price column times the 3 just typed. RecalcAmounts is not called here:
        // typing into the grid has to start the calculation by itself.
        QCOMPARE(g->Cells(8, 0), QStringLiteral("36"));
    }

    void sixLinesAtMost()
    {
        TOrder_AddSellForm form;
        TExcelGrid* g = form.grid();
        // Automatic rows are switched on, so when no seventh row appears it is the cap that
        // prevents it and not a disabled feature.
        g->setAutoAddRow(true);
        // The models M0 to M5 mark the rows, which lets the later checks see whether a row was
        // moved, lost or overwritten.
        for (int r = 0; r < 6; ++r)
            fillRow(g, r, { QStringLiteral("M%1").arg(r) });
        QCOMPARE(g->RowCount(), 6);
        form.show();
        g->setFocus();
        // Down from the last row adds none.
        g->setRow(5);
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(g->RowCount(), 6);
        // An insert is refused: no line is pushed out of sight.
        g->setRow(2);
        // With six rows already there, an accepted insert at row 2 would have to drop M5. The loop
        // below checks that each model is still in its own row.
        QTest::keyClick(g, Qt::Key_Insert);
        QCOMPARE(g->RowCount(), 6);
        for (int r = 0; r < 6; ++r)
            QCOMPARE(g->Cells(0, r), QStringLiteral("M%1").arg(r));
        // A paste fills the rows there are and no more.
        g->setRow(4);
        g->setCol(1);
        // Three values are pasted from row 4 down, but only rows 4 and 5 exist. A and B land there
        // and C is dropped. The model in column 0 of the last row must stay untouched.
        QApplication::clipboard()->setText(QStringLiteral("A\r\nB\r\nC\r\n"));
        g->PasteFromClipboard();
        QCOMPARE(g->RowCount(), 6);
        QCOMPARE(g->Cells(1, 4), QStringLiteral("A"));
        QCOMPARE(g->Cells(1, 5), QStringLiteral("B"));
        QCOMPARE(g->Cells(0, 5), QStringLiteral("M5"));
        // Below the cap rows are added as usual.
        g->DeleteRow(5);
        g->setRow(4);
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(g->RowCount(), 6);
    }

    // ----- saving -----

    void storedLinesMakeTheMoney_data()
    {
        // Grid rows as model|price|quantity; a row without a model is no
        // line: it is neither stored nor counted nor printed.
        QTest::addColumn<int>("backend");
        // One string for each grid row. An empty part between the bars leaves that cell empty,
        // which is how the rows that must not count are written.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("freight");
        QTest::addColumn<QString>("other");
        QTest::addColumn<int>("lines");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("needPay");
        struct Case {
            const char* name;
            QStringList rows;
            const char* rate;
            const char* freight;
            const char* other;
            int lines;
            double total;
            double needPay;
        };
        // Each taxed line is rounded to cents on its own, then added. In the sub-cent case 0.333 ×
        // 3 × 1.13 = 1.12887 gives 1.13 and 0.125 × 7 × 1.13 = 0.98875 gives 0.99, together 2.12,
        // and 0.5 other costs make 2.62. The third row has no model and adds nothing. In the
        // half-cent case rounding only the sum 155.61 would lose a cent, and freight keeps its
        // 0.005.
        const Case cases[] = {
            { "row without model left out", { "LM358|10|3", "|20|1" }, "17", "5", "2", 1, 35.1, 42.1 },
            { "every row a line", { "LM358|10|3", "NE555|20|1" }, "17", "5", "2", 2, 58.5, 65.5 },
            { "sub-cent shares", { "LM358|0.333|3", "NE555|0.125|7", "|9.99|9" }, "13", "", "0.5", 2, 2.12, 2.62 },
            { "row without price left out", { "LM358|2.5|4", "NE555||4" }, "0", "1", "", 1, 10, 11 },
            // 8.775 and 146.835 round up: 8.78 + 146.84.
            { "half cents", { "LM358|2.5|3", "NE555|125.5|1" }, "17", "0.005", "", 2, 155.62, 155.625 },
            // The price is stored as 1.0000: 1000, not 1000.04.
            { "price typed past 4 decimals", { "LM358|1.00004|1000" }, "0", "", "", 1, 1000, 1000 },
        };
        // Crosses each case with each available back end. The back end's name goes into the row
        // name, so a failure tells which of them disagreed.
        for (DbBackend b : TestDb::backends())
            for (const Case& c : cases)
                QTest::addRow("%s, %s", qPrintable(SqlDialect::backendName(b)), c.name)
                    << int(b) << c.rows << QString::fromLatin1(c.rate) << QString::fromLatin1(c.freight)
                    << QString::fromLatin1(c.other) << c.lines << c.total << c.needPay;
    }
    // Holds one expected total against four places in turn: the screen, the order object built
    // from the screen, the stored order and the printed sheet. If a row is skipped in one place
    // but counted in another, the figures drift apart and the test fails.
    void storedLinesMakeTheMoney()
    {
        QFETCH(int, backend);
        QFETCH(QStringList, rows);
        QFETCH(QString, rate);
        QFETCH(QString, freight);
        QFETCH(QString, other);
        QFETCH(int, lines);
        QFETCH(double, total);
        QFETCH(double, needPay);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        stockAndCustomer({ QStringLiteral("LM358"), QStringLiteral("NE555") });
        // With no answer queued the confirmation before saving goes through, as the successful
        // saves show. A test that wants to refuse queues QMessageBox::Cancel before the click.
        ScriptedAnswerer boxes;
        TOrder_AddSellForm form;
        openForAdding(form);
        edit(&form, "EdtCode")->setText(QStringLiteral("C01"));
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList cell = rows[r].split(QLatin1Char('|'));
            fillRow(form.grid(), r, line(cell[0], cell[1], cell[2]));
            // Such a row still has a price, a quantity and the other cells, only the model is
            // empty. That makes it the hard case: it looks like a line and must nevertheless be
            // left out.
            if (cell[0].isEmpty())
                form.grid()->setCells(TOrder_AddSellForm::colModel, r, QString());
        }
        edit(&form, "EdtRate")->setText(rate);
        edit(&form, "EdtFreight")->setText(freight);
        edit(&form, "EdtOthermoney")->setText(other);
        form.RecalcAmounts();
        // What the screen shows adds up to what is stored.
        QCOMPARE(form.totalMoney(), total);
        QCOMPARE(edit(&form, "edtneed")->text(), Formats::formatFloat(needPay));
        double shown = 0;
        for (int r = 0; r < form.grid()->RowCount(); ++r)
            shown += form.grid()->Cells(TOrder_AddSellForm::colTaxAmount, r).toDouble();
        // Adding doubles leaves a small binary error. Rounding to four decimals removes it without
        // hiding a difference of a cent.
        QCOMPARE(RoundDecimal(4, shown), total);
        // The order is built from the screen before the save, so a wrong line count can be traced
        // to reading the grid rather than to the database.
        const TModelSellOrderEx onScreen = form.orderOnScreen();
        QCOMPARE(int(onScreen.Stocks.size()), lines);
        QCOMPARE(onScreen.NeedPay, needPay);

        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存完毕"));
        const QList<TModelSellOrderEx> orders = BllSellOrder().GetOrderList(QString());
        QCOMPARE(orders.size(), 1);
        QCOMPARE(int(orders[0].Stocks.size()), lines);
        QCOMPARE(orders[0].NeedPay, needPay);
        double stored = 0;
        for (const TModelSellOrderDetail& d : orders[0].Stocks)
            stored += d.PaymentTaxAmount;
        QCOMPARE(RoundDecimal(4, stored), total);
        // The stored parts have to add up to the stored amount due, for example 35.1 + 5 + 2 =
        // 42.1. Otherwise an order read back later would contradict itself.
        QCOMPARE(RoundDecimal(4, stored + orders[0].CarriageAmount + orders[0].OthersAmount), needPay);

        // The sheet prints the stored lines under their sum.
        TPrintSellForm sheet;
        // The sheet is filled from the order read back from the database, not from the one built
        // on screen.
        QVERIFY(sheet.FillSheet(form, orders[0]));
        QCOMPARE(sheet.values.total, total);
        int printed = 0;
        // Records with a blank first field are not counted as lines, so the sheet may contain
        // empty rows without failing the comparison.
        for (const QStringList& record : sheet.ds.records())
            printed += record.value(0).trimmed().isEmpty() ? 0 : 1;
        QCOMPARE(printed, lines);
    }

    void staffPresetToTheSignedInPerson_data() { TestDb::addBackendRows(); }
    void staffPresetToTheSignedInPerson()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        stockAndCustomer({ QStringLiteral("LM358") });
        // Two active accounts besides the administrator; 张三 signs in.
        const int zhang = addAccount(QStringLiteral("张三"), QStringLiteral("pw"));
        addAccount(QStringLiteral("李四"), QStringLiteral("pw"));
        // Replaces the sign-in made by init(), because the presets are checked against an account
        // that really exists in this database. The id returned by addAccount is needed for that.
        TradingFixture::signIn(zhang, QStringLiteral("张三"), 0, { QStringLiteral("1001"), QStringLiteral("1006") });
        ScriptedAnswerer boxes;
        TOrder_AddSellForm form;
        openForAdding(form);
        const char* const staff[] = { "edtSendman", "edtSeller", "edtReceMoneyman" };
        for (const char* name : staff)
            QCOMPARE(child<QComboBox>(&form, name)->currentText(), QStringLiteral("张三"));
        // The seller is changed; the stored order keeps each name, also when
        // shown again later.
        child<QComboBox>(&form, "edtSeller")->setCurrentText(QStringLiteral("李四"));
        edit(&form, "EdtCode")->setText(QStringLiteral("C01"));
        fillRow(form.grid(), 0, line(QStringLiteral("LM358"), QStringLiteral("2"), QStringLiteral("1")));
        child<QPushButton>(&form, "BtnSubmit")->click();
        const QList<TModelSellOrderEx> orders = BllSellOrder().GetOrderList(QString());
        QCOMPARE(orders.size(), 1);
        QCOMPARE(orders[0].Deliveryman, QStringLiteral("张三"));
        QCOMPARE(orders[0].SalesUserName, QStringLiteral("李四"));
        QCOMPARE(orders[0].ReceMoneyman, QStringLiteral("张三"));
        // Someone else opens the stored order. If the presets for a new order also ran here, the
        // three boxes would show the administrator instead of the stored names.
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        form.opertype = OTmodi;
        form.ClearAllData();
        // The loaded order is kept in the form and the screen is filled from that same object.
        // Clearing has to come before this step, since it would empty the fields again.
        form.OldSellstockEx = BllSellOrder().GetOrder(orders[0].SalesOrderGUID);
        form.Dispdata(*form.OldSellstockEx);
        form.show();
        QCOMPARE(child<QComboBox>(&form, "edtSendman")->currentText(), QStringLiteral("张三"));
        QCOMPARE(child<QComboBox>(&form, "edtSeller")->currentText(), QStringLiteral("李四"));
        QCOMPARE(child<QComboBox>(&form, "edtReceMoneyman")->currentText(), QStringLiteral("张三"));
    }

    void addSavesOrderAndStock_data() { TestDb::addBackendRows(); }
    void addSavesOrderAndStock()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        stockAndCustomer({ QStringLiteral("LM358"), QStringLiteral("NE555") });
        ScriptedAnswerer boxes;
        TOrder_AddSellForm form;
        openForAdding(form);
        // First order of the day: the sign CK, the date 20261217 and the counter 0001. The number
        // is shown as soon as the screen opens.
        QCOMPARE(edit(&form, "edtordernum")->text(), QStringLiteral("CK202612170001"));
        QCOMPARE(edit(&form, "EdtRate")->text(), QStringLiteral("0"));
        QCOMPARE(edit(&form, "lbledtGetMoneydate")->text(), QStringLiteral("2026/12/17"));
        QCOMPARE(child<QDateTimeEdit>(&form, "edtOrderdate")->dateTime(), kNow);
        QCOMPARE(logTexts(), QStringList { QStringLiteral("进入新增销售单") });
        // Emptying the screen leaves the date pickers and the typed combo
        // boxes whole.
        child<QComboBox>(&form, "edtreleaseType")->setCurrentIndex(2);
        form.ClearAllData();
        QCOMPARE(child<QDateTimeEdit>(&form, "edtOrderdate")->dateTime(), kNow);
        QVERIFY(!child<QDateTimeEdit>(&form, "edtOrderdate")->text().isEmpty());
        QCOMPARE(child<QComboBox>(&form, "edtreleaseType")->currentText(), QStringLiteral("销售送货"));
        // A cleared screen offers three empty rows to type into.
        QCOMPARE(form.grid()->RowCount(), 3);
        form.hide();
        form.show();

        // Required fields first, in order.
        child<QPushButton>(&form, "BtnSubmit")->click();
        edit(&form, "EdtCode")->setText(QStringLiteral("C01"));
        QCOMPARE(edit(&form, "edtName")->text(), QStringLiteral("华强电子"));
        QCOMPARE(edit(&form, "EdtMan")->text(), QStringLiteral("李四"));
        edit(&form, "edtordernum")->clear();
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(
            boxes.texts(), (QStringList { QStringLiteral("客户编码必须输入"), QStringLiteral("销售单号必须输入") }));
        // Satisfies the check for an order number but is not stored: the saved order below has
        // CK202612170001, so the final number of a new order is drawn while saving.
        edit(&form, "edtordernum")->setText(QStringLiteral("typed"));

        // No row with model, price and quantity.
        boxes.clear();
        // A model and a quantity without a price do not make a line, so the save stops before the
        // confirmation.
        fillRow(form.grid(), 0, { QStringLiteral("LM358"), {}, {}, {}, {}, {}, {}, QStringLiteral("5") });
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("没有一条合规则的库存") });

        // Checked numbers: the deposit and a line's price.
        boxes.clear();
        form.grid()->Clear();
        // Rows 0 and 2 are filled and row 1 stays blank. The message about the price speaks of
        // 第3行, so it counts grid rows from 1 and includes the empty one. The deposit is checked
        // before the lines, hence its message comes first.
        fillRow(form.grid(), 0, line(QStringLiteral("LM358"), QStringLiteral("2"), QStringLiteral("5")));
        fillRow(form.grid(), 2, line(QStringLiteral("NE555"), QStringLiteral("1..4"), QStringLiteral("3")));
        edit(&form, "edtDeposit")->setText(QStringLiteral("abc"));
        child<QPushButton>(&form, "BtnSubmit")->click();
        edit(&form, "edtDeposit")->setText(QStringLiteral("100"));
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts(),
            (QStringList { QStringLiteral("客户定金必须是数字"), QStringLiteral("第3行的售价必须是数字") }));
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder")), 0);

        // Cancel at the confirmation stores nothing.
        boxes.clear();
        // Repairs the price in the third row, which makes two valid lines. The blank row between
        // them is not counted in the question.
        form.grid()->setCells(6, 2, QStringLiteral("4"));
        // The queued answer is used up by the next box. The later save in this test therefore goes
        // through again without queuing anything.
        boxes.queue(QMessageBox::Cancel);
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("合规则的库存条数为：2，确定要保存吗？") });
        QVERIFY(form.isVisible());
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder")), 0);

        // The user's dates are kept.
        const QDateTime orderDate(QDate(2026, 12, 1), QTime(8, 0));
        // A date different from the clock's, so the comparison after the save shows whether the
        // typed order date or the current time was stored.
        child<QDateTimeEdit>(&form, "edtOrderdate")->setDateTime(orderDate);
        edit(&form, "EdtFreight")->setText(QStringLiteral("5"));
        boxes.clear();
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts(),
            (QStringList { QStringLiteral("合规则的库存条数为：2，确定要保存吗？"), QStringLiteral("保存完毕") }));
        QVERIFY(!form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Accepted));

        QCOMPARE(orderCodes(), QStringList { QStringLiteral("CK202612170001") });
        // Both parts started with 10: 10 - 5 = 5 and 10 - 3 = 7.
        QCOMPARE(stockOf(QStringLiteral("LM358")), 5.0);
        QCOMPARE(stockOf(QStringLiteral("NE555")), 7.0);
        const QList<TModelSellOrderEx> orders = BllSellOrder().GetOrderList(QString());
        QCOMPARE(orders.size(), 1);
        const TModelSellOrderEx& o = orders[0];
        QCOMPARE(o.CompanyName, QStringLiteral("华强电子"));
        QCOMPARE(o.OrderDate, orderDate);
        QCOMPARE(o.DepositAmount, 100.0);
        QCOMPARE(o.CarriageAmount, 5.0);
        // The lines give 2 × 5 = 10 and 4 × 3 = 12 at rate 0, and 5 freight makes 27. The deposit
        // of 100 is stored but does not reduce the amount due.
        QCOMPARE(o.NeedPay, 27.0);
        QCOMPARE(o.DataFrom, 1);
        QCOMPARE(o.AddUserID, 7);
        QCOMPARE(o.Recvmoneydate, QDate(2026, 12, 17));
        // The blank grid row leaves no gap in the stored order: the second stored line is the
        // third row of the grid.
        QCOMPARE(o.Stocks.size(), 2);
        QCOMPARE(o.Stocks[0].PModel, QStringLiteral("LM358"));
        QCOMPARE(o.Stocks[0].PQuantity, 5.0);
        QCOMPARE(o.Stocks[0].PaymentTaxAmount, 10.0);
        QCOMPARE(o.Stocks[1].PPrice, 4.0);
        QCOMPARE(logTexts().last(), QStringLiteral("新增销售单完成CK202612170001"));

        // A part with no stock line: the order is stored and the stock goes
        // below zero with a shortage record.
        openForAdding(form);
        QCOMPARE(edit(&form, "edtordernum")->text(), QStringLiteral("CK202612170002"));
        edit(&form, "EdtCode")->setText(QStringLiteral("C01"));
        fillRow(form.grid(), 0, line(QStringLiteral("NOSTOCK"), QStringLiteral("1"), QStringLiteral("4")));
        boxes.clear();
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存完毕"));
        // Selling more than there is does not block the order. The part had no stock, so 4 sold
        // pieces leave -4, and one record in IClack keeps the shortage.
        QCOMPARE(stockOf(QStringLiteral("NOSTOCK")), -4.0);
        QCOMPARE(f.count(QStringLiteral("select count(*) from IClack where PModel = 'NOSTOCK'")), 1);
    }

    void failureInTheMiddleLeavesNothing_data() { TestDb::addBackendRows(); }
    void failureInTheMiddleLeavesNothing()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        stockAndCustomer({ QStringLiteral("LM358"), QStringLiteral("BAD1") });
        // The second line's stock move fails.
        QVERIFY(failWrites(DbBackend(backend), QStringLiteral("ic"), QStringLiteral("update"), QStringLiteral("PModel"),
            QStringLiteral("BAD1")));
        ScriptedAnswerer boxes;
        TOrder_AddSellForm form;
        openForAdding(form);
        edit(&form, "EdtCode")->setText(QStringLiteral("C01"));
        fillRow(form.grid(), 0, line(QStringLiteral("LM358"), QStringLiteral("2"), QStringLiteral("5")));
        fillRow(form.grid(), 1, line(QStringLiteral("BAD1"), QStringLiteral("2"), QStringLiteral("3")));
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存失败"));
        // The screen stays open with its input, which the second attempt below relies on: nothing
        // is typed again.
        QVERIFY(form.isVisible());
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder")), 0);
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrderDetail")), 0);
        // The stock of both parts must be back at 10. A first line that had been booked separately
        // would leave 5 here.
        QCOMPARE(stockOf(QStringLiteral("LM358")), 10.0);
        QCOMPARE(stockOf(QStringLiteral("BAD1")), 10.0);
        QVERIFY(!logTexts().contains(QStringLiteral("新增销售单完成CK202612170001")));

        // Once the cause is gone a second click stores the order once.
        dropFailure(DbBackend(backend), QStringLiteral("ic"));
        // The repeated click has to book each line exactly once: 10 - 5 = 5 and 10 - 3 = 7. The
        // order also gets 0001, so the failed attempt used up no number.
        boxes.clear();
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存完毕"));
        QCOMPARE(orderCodes(), QStringList { QStringLiteral("CK202612170001") });
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrderDetail")), 2);
        QCOMPARE(stockOf(QStringLiteral("LM358")), 5.0);
        QCOMPARE(stockOf(QStringLiteral("BAD1")), 7.0);
    }

    void modifyGivesStockBack_data() { TestDb::addBackendRows(); }
    void modifyGivesStockBack()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        stockAndCustomer({ QStringLiteral("LM358"), QStringLiteral("NE555"), QStringLiteral("TL431") });
        ScriptedAnswerer boxes;
        TOrder_AddSellForm form;
        openForAdding(form);
        edit(&form, "EdtCode")->setText(QStringLiteral("C01"));
        fillRow(form.grid(), 0, line(QStringLiteral("LM358"), QStringLiteral("2"), QStringLiteral("5")));
        fillRow(form.grid(), 1, line(QStringLiteral("NE555"), QStringLiteral("2"), QStringLiteral("3")));
        child<QPushButton>(&form, "BtnSubmit")->click();
        // The second order serves two purposes below: its number is the one already taken, and its
        // TL431 line has moved that part's stock from 10 to 9 before the change.
        openForAdding(form);
        edit(&form, "EdtCode")->setText(QStringLiteral("C01"));
        fillRow(form.grid(), 0, line(QStringLiteral("TL431"), QStringLiteral("1"), QStringLiteral("1")));
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(orderCodes(), (QStringList { QStringLiteral("CK202612170001"), QStringLiteral("CK202612170002") }));
        QCOMPARE(stockOf(QStringLiteral("LM358")), 5.0);
        QCOMPARE(stockOf(QStringLiteral("TL431")), 9.0);
        // The order is fetched by its number through a bound parameter. If none were found,
        // value(0) would give an empty order instead of failing here.
        const QString guid = BllSellOrder()
                                 .GetOrderList(QStringLiteral("OrderCode = :c"),
                                     { { QStringLiteral("c"), QStringLiteral("CK202612170001") } })
                                 .value(0)
                                 .SalesOrderGUID;

        // The sales tab's "修改".
        auto open = [&form, &guid](TOperType mode) {
            form.opertype = mode;
            form.ClearAllData();
            form.OldSellstockEx = BllSellOrder().GetOrder(guid);
            form.Dispdata(*form.OldSellstockEx);
            form.show();
        };
        open(OTmodi);
        QCOMPARE(edit(&form, "edtordernum")->text(), QStringLiteral("CK202612170001"));
        // The grid has exactly the stored lines and no spare rows, and it adds none on its own in
        // this mode. The 6 in column 9 is 2 × 3.
        QCOMPARE(form.grid()->RowCount(), 2);
        QCOMPARE(form.grid()->Cells(0, 1), QStringLiteral("NE555"));
        QCOMPARE(form.grid()->Cells(9, 1), QStringLiteral("6"));
        QCOMPARE(logTexts().last(), QStringLiteral("进入修改销售单CK202612170001"));
        QCOMPARE(child<QPushButton>(&form, "BtnSubmit")->text(), QStringLiteral("保存并打印"));
        QVERIFY(!form.grid()->AutoAddRow());

        // Another order's number is refused.
        boxes.clear();
        // Typed in lower case on purpose: the check for a number already in use must ignore case,
        // or the same number could exist twice in two spellings.
        edit(&form, "edtordernum")->setText(QStringLiteral("ck202612170002"));
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("销售单号已经存在") });
        edit(&form, "edtordernum")->setText(QStringLiteral("CK202612170001"));

        // The first line becomes another part, the second takes 8 instead
        // of 3; the order date typed is not stored.
        form.grid()->setCells(0, 0, QStringLiteral("TL431"));
        // Only the model changes in the first row, so its quantity of 5 now belongs to TL431. The
        // second row keeps its part and gets a new quantity, which covers both ways a line can
        // change.
        form.grid()->setCells(7, 1, QStringLiteral("8"));
        child<QDateTimeEdit>(&form, "edtOrderdate")->setDateTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
        boxes.clear();
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts(), (QStringList { QStringLiteral("确定要保存吗？"), QStringLiteral("保存完毕") }));
        // A successful save empties the loaded order, so the next opening has to load it again.
        QVERIFY(!form.OldSellstockEx);
        // LM358 gets its 5 back: 5 + 5 = 10. TL431 gives 5: 9 - 5 = 4. NE555 gets 3 back and gives
        // 8: 7 + 3 - 8 = 2. A save that forgot to return the old quantities would end at 5, 4 and
        // -1.
        QCOMPARE(stockOf(QStringLiteral("LM358")), 10.0);
        QCOMPARE(stockOf(QStringLiteral("TL431")), 4.0);
        QCOMPARE(stockOf(QStringLiteral("NE555")), 2.0);
        TModelSellOrderEx changed = BllSellOrder().GetOrder(guid);
        QCOMPARE(changed.OrderDate, kNow);
        QCOMPARE(changed.Stocks.size(), 2);
        QCOMPARE(changed.Stocks[1].PQuantity, 8.0);
        QCOMPARE(changed.AddUserID, 7);
        QCOMPARE(logTexts().last(), QStringLiteral("修改销售单完成CK202612170001"));

        // A header that cannot be written: lines and stock stay.
        QVERIFY(failWrites(DbBackend(backend), QStringLiteral("SalesOrder"), QStringLiteral("update"),
            QStringLiteral("Remark"), QStringLiteral("refuse")));
        open(OTmodi);
        form.grid()->setCells(7, 1, QStringLiteral("1"));
        child<QPlainTextEdit>(&form, "Remark")->setPlainText(QStringLiteral("refuse"));
        boxes.clear();
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存失败"));
        QVERIFY(form.isVisible());
        changed = BllSellOrder().GetOrder(guid);
        // The stored line still has 8 and the stock of NE555 is still 2. Had the stock part been
        // committed, it would be 2 + 8 - 1 = 9.
        QCOMPARE(changed.Stocks.size(), 2);
        QCOMPARE(changed.Stocks[1].PQuantity, 8.0);
        QCOMPARE(stockOf(QStringLiteral("NE555")), 2.0);
        QCOMPARE(stockOf(QStringLiteral("TL431")), 4.0);
        dropFailure(DbBackend(backend), QStringLiteral("SalesOrder"));

        // A row cleared: its quantity goes back and the order keeps the rest.
        form.grid()->setCells(0, 1, QString());
        child<QPlainTextEdit>(&form, "Remark")->clear();
        boxes.clear();
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存完毕"));
        QCOMPARE(stockOf(QStringLiteral("NE555")), 10.0);
        QCOMPARE(BllSellOrder().GetOrder(guid).Stocks.size(), 1);
    }

    void viewTurnsToModify_data() { TestDb::addBackendRows(); }
    void viewTurnsToModify()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        TModelSellOrderEx stored;
        stored.SalesOrderGUID = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
        stored.OrderCode = QStringLiteral("CK202612010001");
        // The missing code also serves as a probe: the check of the required fields would report
        // it, so a first click without any message proves that the check did not run.
        stored.CompanyCode = QString(); // a stored order without a code
        stored.SalesStatus = 1; // delivered
        stored.PayStatus = 3; // partly paid
        stored.PayMethod = 1;
        stored.PayCurrency = 1;
        stored.CreateTime = kNow;
        TModelSellOrderDetail d;
        d.SalesOrderDetailGUID = QStringLiteral("{00000000-0000-0000-0000-000000000002}");
        d.SalesOrderGuid = stored.SalesOrderGUID;
        d.PModel = QStringLiteral("LM358");
        d.PPrice = 2;
        d.PQuantity = 1;
        stored.Stocks << d;
        // Stored through the order class directly, since the screen would refuse an order without
        // a customer code.
        QVERIFY(BllSellOrder().AddOrder(stored));
        ScriptedAnswerer boxes;
        TOrder_AddSellForm form;
        form.opertype = OTLook;
        form.ClearAllData();
        form.OldSellstockEx = BllSellOrder().GetOrder(stored.SalesOrderGUID);
        form.Dispdata(*form.OldSellstockEx);
        form.show();
        auto* submit = child<QPushButton>(&form, "BtnSubmit");
        QCOMPARE(submit->text(), QStringLiteral("修改"));
        // View mode locks the edits, combo boxes, date pickers and the grid that are checked here,
        // but the submit button has to stay usable, as it is the way into modify mode.
        QVERIFY(!edit(&form, "EdtCode")->isEnabled());
        QVERIFY(!child<QComboBox>(&form, "Edtstatus")->isEnabled());
        QVERIFY(!child<QDateTimeEdit>(&form, "edtSellDate")->isEnabled());
        QVERIFY(!form.grid()->Enabled());
        QVERIFY(submit->isEnabled());
        QCOMPARE(logTexts(), QStringList { QStringLiteral("进入修改销售单CK202612010001") });
        // Neither the privilege step queued at creation nor a change of
        // operator brings an editor back in view mode.
        QCoreApplication::processEvents();
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        ScreenRules::ChangeOperator(&form);
        QVERIFY(!edit(&form, "EdtCode")->isEnabled());
        QVERIFY(!child<QComboBox>(&form, "BoxPayStatus")->isEnabled());
        QVERIFY(!form.grid()->Enabled());

        // The first click only turns the screen to modify mode, before any
        // check of the fields.
        submit->click();
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(form.opertype, OTmodi);
        QCOMPARE(submit->text(), QStringLiteral("保存并打印"));
        QVERIFY(edit(&form, "EdtCode")->isEnabled());
        QVERIFY(form.grid()->Enabled());
        // The status boxes follow the stored order's state: delivered stays
        // delivered, a partly paid order may still be paid.
        QVERIFY(!child<QComboBox>(&form, "Edtstatus")->isEnabled());
        QVERIFY(child<QComboBox>(&form, "BoxPayStatus")->isEnabled());
        // Switching the mode writes no second log entry; the one from the opening already covers
        // it.
        QCOMPARE(logTexts().size(), 1);
        // The same button now saves, and the empty customer code is reported at once.
        submit->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("客户编码必须输入") });

        // Opened in modify mode the same rules hold.
        form.hide();
        // Only the mode is set and the screen is shown again without reloading. The locked status
        // box therefore has to follow from the order still held by the form.
        form.opertype = OTmodi;
        form.show();
        QVERIFY(!child<QComboBox>(&form, "Edtstatus")->isEnabled());
        QVERIFY(child<QComboBox>(&form, "BoxPayStatus")->isEnabled());
        QVERIFY(child<QComboBox>(&form, "Boxpaytype")->isEnabled());
    }

    void priceColumnsByPrivilege_data() { TestDb::addBackendRows(); }
    void priceColumnsByPrivilege()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        TOrder_AddSellForm form;
        // User 9 has neither privilege nor the administrator flag. Signing in comes before the
        // screen is opened, because showing it applies the rules for whoever is signed in at that
        // moment.
        TradingFixture::signIn(9, QStringLiteral("王五"), 0, {});
        openForAdding(form);
        // Column 5 is the cost and is hidden completely; column 6 is the price, which may be seen
        // but not changed.
        QVERIFY(!form.grid()->Columns()[5]->Visible());
        QVERIFY(form.grid()->Columns()[6]->ReadOnly());
        form.hide();
        TradingFixture::signIn(9, QStringLiteral("王五"), 0, { QStringLiteral("1001"), QStringLiteral("1006") });
        openForAdding(form);
        QVERIFY(form.grid()->Columns()[5]->Visible());
        QVERIFY(!form.grid()->Columns()[5]->ReadOnly());
        QVERIFY(!form.grid()->Columns()[6]->ReadOnly());
        form.hide();
        // The privilege list is empty here: the administrator flag alone must open both columns.
        TradingFixture::signIn(1, QStringLiteral("admin"), 1, {});
        openForAdding(form);
        QVERIFY(form.grid()->Columns()[5]->Visible());
        QVERIFY(!form.grid()->Columns()[6]->ReadOnly());
        // Another operator takes over the desk while the screen stays open.
        TradingFixture::signIn(9, QStringLiteral("王五"), 0, {});
        // The screen stays visible, so no new showing can apply the rules. ChangeOperator has to
        // do it and must also take rights away that the previous operator had.
        ScreenRules::ChangeOperator(&form);
        QVERIFY(!form.grid()->Columns()[5]->Visible());
        QVERIFY(form.grid()->Columns()[6]->ReadOnly());
    }

    void twoDesksGetDifferentNumbers_data() { TestDb::addBackendRows(); }
    void twoDesksGetDifferentNumbers()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        stockAndCustomer({ QStringLiteral("LM358") });
        ScriptedAnswerer boxes;
        TOrder_AddSellForm form;
        openForAdding(form);
        edit(&form, "EdtCode")->setText(QStringLiteral("C01"));
        fillRow(form.grid(), 0, line(QStringLiteral("LM358"), QStringLiteral("2"), QStringLiteral("1")));
        // Both screens showed the same next number.
        QCOMPARE(edit(&form, "edtordernum")->text(), QStringLiteral("CK202612170001"));

        // The other desk draws its number inside its saving batch and
        // commits a moment later; this desk saves meanwhile.
        QSemaphore drawn;
        QString otherCode;
        const QString connection = f.db->connectionString();
        std::unique_ptr<QThread> other(QThread::create([&] {
            // The second desk has its own connection pool, created inside its thread, so the two
            // saves meet only in the database as they would from two computers.
            TBaseDbMrg pool(connection);
            BllSellOrder desk(&pool);
            TModelSellOrderEx o;
            o.SalesOrderGUID = QStringLiteral("{00000000-0000-0000-0000-0000000000AA}");
            o.CreateTime = kNow;
            // AddNewOrder writes the drawn number into the order, where it is read before the
            // commit. The order has no lines, so it does not touch the stock.
            if (desk.StartBatch() && desk.AddNewOrder(o)) {
                otherCode = o.OrderCode;
                drawn.release();
                // Keeps the batch open long enough for this desk's save to run into it. If the
                // commit came at once, the two saves would just follow each other and test
                // nothing.
                QThread::msleep(300);
                desk.CommitBatch();
            } else {
                // The release is needed on failure too, or the main thread would wait in acquire()
                // forever. The number then stays empty and the comparison below fails.
                drawn.release();
            }
        }));
        other->start();
        drawn.acquire();
        child<QPushButton>(&form, "BtnSubmit")->click();
        // The thread writes to local variables of this function, so it has to be finished before
        // otherCode is read.
        QVERIFY(other->wait());
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存完毕"));
        // The other desk drew first and keeps 0001. This desk had shown 0001 as well but stores
        // 0002, so the number on screen is only a forecast.
        QCOMPARE(otherCode, QStringLiteral("CK202612170001"));
        QCOMPARE(orderCodes(), (QStringList { QStringLiteral("CK202612170001"), QStringLiteral("CK202612170002") }));
        // Only this desk's order has a line: 10 - 1 = 9.
        QCOMPARE(stockOf(QStringLiteral("LM358")), 9.0);
    }

    void printMemoKept()
    {
        // The footnote lines go to printtxt.txt in the program folder when
        // the screen closes (in GB18030, GBK's superset) and replace the
        // design text at the next showing; an empty memo leaves the file.
        TradingFixture f { DbBackend::SQLite };
        REQUIRE_FIXTURE(f);
        const QString path = platform::programFolder() + QStringLiteral("printtxt.txt");
        // A file left by an earlier run would replace the design text, and the first check would
        // fail.
        QFile::remove(path);
        TOrder_AddSellForm form;
        auto* memo = child<QPlainTextEdit>(&form, "printmemo");
        QVERIFY(memo->toPlainText().startsWith(QStringLiteral("1.请客户收到货按单核对")));
        memo->setPlainText(QStringLiteral("第一行\n第二行"));
        form.show();
        form.close();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte by byte: each line break of the memo becomes CR LF, and the last line gets
        // one too.
        QCOMPARE(file.readAll(), platform::toAnsi(QStringLiteral("第一行\r\n第二行\r\n")));
        file.close();

        TOrder_AddSellForm again;
        again.opertype = OTmodi; // no database needed to show a stored order
        again.show();
        QCOMPARE(child<QPlainTextEdit>(&again, "printmemo")->toPlainText(), QStringLiteral("第一行\n第二行"));
        // Blanks alone count as empty. The closing that follows must leave the two lines in the
        // file.
        child<QPlainTextEdit>(&again, "printmemo")->setPlainText(QStringLiteral("  "));
        again.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), platform::toAnsi(QStringLiteral("第一行\r\n第二行\r\n")));
        file.close();
        // A file with a byte order mark is read as it says.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // FF FE announces little-endian UTF-16. The four bytes are the two characters as they lie
        // in memory, which fits on a little-endian machine.
        file.write(QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(u"注意"), 4));
        file.close();
        again.hide();
        again.show();
        QCOMPARE(child<QPlainTextEdit>(&again, "printmemo")->toPlainText(), QStringLiteral("注意"));
        // Characters beyond GBK come back as written; a file the Windows
        // code page wrote reads its "€" (0x80) as "€".
        child<QPlainTextEdit>(&again, "printmemo")->setPlainText(QStringLiteral("单价 €5 ¥3 1〜5 👍"));
        again.close();
        again.show();
        QCOMPARE(child<QPlainTextEdit>(&again, "printmemo")->toPlainText(), QStringLiteral("单价 €5 ¥3 1〜5 👍"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // In the Windows code page the single byte 0x80 is the euro sign, whereas toAnsi writes
        // GB18030. The byte is therefore put in by hand.
        file.write(QByteArray("\x80") + platform::toAnsi(QStringLiteral("5元\r\n")));
        file.close();
        // Hidden rather than closed: closing writes the memo to the file and would overwrite the
        // bytes just prepared. The next showing reads them.
        again.hide();
        again.show();
        QCOMPARE(child<QPlainTextEdit>(&again, "printmemo")->toPlainText(), QStringLiteral("€5元"));
        // Removed again, so that the text cannot turn up in another test or run that uses the same
        // program folder.
        QFile::remove(path);
    }

    void smallCommands()
    {
        TradingFixture f { DbBackend::SQLite };
        REQUIRE_FIXTURE(f);
        ScriptedAnswerer boxes;
        TOrder_AddSellForm form;
        // The signal is sent directly instead of clicking on the link, whose position in the label
        // depends on the font.
        emit child<QLabel>(&form, "Label17")->linkActivated(QStringLiteral("#"));
        QCOMPARE(boxes.shown().value(0).caption, QStringLiteral("替代型号说明"));
        QCOMPARE(boxes.texts().value(0),
            QStringLiteral("当客户需要的产品型号是BU406，\r而库存中只有型号BU406_1，那么在出销售单时\rBU406就是BU406_"
                           "1的替代型号"));
        // Printing comes with its layouts; until then the commands say so.
        boxes.clear();
        child<QPushButton>(&form, "btnpreview")->click();
        form.findChild<QAction*>(QStringLiteral("N1"))->trigger();
        form.findChild<QAction*>(QStringLiteral("N2"))->trigger();
        // Three commands, three identical messages: the button and both actions must each answer
        // exactly once.
        QCOMPARE(boxes.texts(), QStringList(3, QStringLiteral("该打印功能尚未提供")));
        // Closing by the button asks first.
        form.show();
        boxes.clear();
        boxes.queue(QMessageBox::Cancel);
        child<QPushButton>(&form, "BtnClose")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("确定要关闭吗？") });
        QVERIFY(form.isVisible());
        boxes.queue(QMessageBox::Ok);
        child<QPushButton>(&form, "BtnClose")->click();
        QVERIFY(!form.isVisible());
        // The collection date: the calendar shows while its edit has the
        // focus, and a click on a date puts it there.
        form.show();
        QLineEdit* date = edit(&form, "lbledtGetMoneydate");
        auto* calendar = form.findChild<QCalendarWidget*>(QStringLiteral("datetimepick"));
        QVERIFY(!calendar->isVisible());
        // A widget gets the keyboard focus only in the active window, which a test run without a
        // desktop does not provide by itself.
        QApplication::setActiveWindow(&form);
        date->setFocus();
        // The focus change may arrive through the event loop, so the test keeps trying for a while
        // instead of checking once.
        QTRY_VERIFY(calendar->isVisible());
        QCOMPARE(calendar->firstDayOfWeek(), Qt::Monday);
        // Plays a click on a day. The date goes into the edit without leading zeros, and the
        // calendar closes after the choice.
        emit calendar->clicked(QDate(2027, 2, 3));
        QCOMPARE(date->text(), QStringLiteral("2027/2/3"));
        QVERIFY(!calendar->isVisible());
    }

    void customerLookUpAndPicker_data() { TestDb::addBackendRows(); }
    void customerLookUpAndPicker()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        addCustomer(QStringLiteral("C01"), QStringLiteral("华强电子"));
        RegisterTradingScreens();
        TOrder_AddSellForm form;
        edit(&form, "EdtCode")->setText(QStringLiteral("C01"));
        QCOMPARE(edit(&form, "edtName")->text(), QStringLiteral("华强电子"));
        QCOMPARE(edit(&form, "edtaddress")->text(), QStringLiteral("深圳"));
        // A code no customer has empties the customer's fields.
        edit(&form, "EdtCode")->setText(QStringLiteral("C0"));
        QVERIFY(edit(&form, "edtName")->text().isEmpty());
        QVERIFY(edit(&form, "EdtMan")->text().isEmpty());
        // The code edit's button opens the customer picker; its choice
        // becomes the code and is looked up.
        ModalScript modal;
        // Acts as the user once the picker opens. If it was opened with another CustomType it is
        // rejected, the code stays C0, and the checks below fail.
        modal.on(QStringLiteral("ChoseCustomerForm"), [](QDialog* d) {
            auto* picker = static_cast<TChoseCustomerForm*>(d);
            if (picker->CustomType != 1)
                return int(QDialog::Rejected);
            picker->currentcode = QStringLiteral("C01");
            return int(QDialog::Accepted);
        });
        const QList<QAction*> actions = edit(&form, "EdtCode")->actions();
        // The edit has exactly one action, the picker button, so index 0 cannot hit another one.
        QCOMPARE(actions.size(), 1);
        actions[0]->trigger();
        QCOMPARE(modal.shown(), QStringList { QStringLiteral("ChoseCustomerForm") });
        QCOMPARE(edit(&form, "EdtCode")->text(), QStringLiteral("C01"));
        QCOMPARE(edit(&form, "edtName")->text(), QStringLiteral("华强电子"));
        // The picker still exists after its choice has been taken, so it is deleted here before
        // the screens are unregistered.
        delete ChoseCustomerForm;
        unregisterTradingScreens();
    }

    void filledByTheStockQuery_data() { TestDb::addBackendRows(); }
    void filledByTheStockQuery()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        RegisterTradingScreens();
        // The stock query's "生成销售单" hands its selected lines over by name.
        QVariantList rows;
        // Two lines more than the screen allows. M0 to M5 are taken in order, and M6 and M7 are
        // dropped.
        for (int i = 0; i < 8; ++i)
            rows << QVariant(QStringList { QStringLiteral("M%1").arg(i), QStringLiteral("TI") });
        // The caller knows the screen only by its name and passes named values, so neither side
        // has to include the other's class. The test casts the result to look inside.
        auto* form = static_cast<TOrder_AddSellForm*>(screens::prepared(QStringLiteral("Order_AddSellForm"),
            { { QStringLiteral("opertype"), int(OTAdd) }, { QStringLiteral("clear"), true },
                { QStringLiteral("rows"), rows } }));
        QVERIFY(form);
        QCOMPARE(form->opertype, OTAdd);
        QCOMPARE(form->grid()->RowCount(), 6);
        QCOMPARE(form->grid()->Cells(0, 5), QStringLiteral("M5"));
        QCOMPARE(form->grid()->Cells(1, 0), QStringLiteral("TI"));

        // Open with input of its own, the screen asks before another opener
        // replaces it.
        ScriptedAnswerer boxes;
        form->show();
        // A refusal has to leave the lines untouched, which M5 in the last row shows.
        boxes.queue(QMessageBox::Cancel);
        screens::prepared(QStringLiteral("Order_AddSellForm"),
            { { QStringLiteral("opertype"), int(OTAdd) }, { QStringLiteral("clear"), true },
                { QStringLiteral("rows"), QVariantList { QVariant(QStringList { QStringLiteral("X1") }) } } });
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("当前单据还没有保存，确定要放弃已输入的内容吗？") });
        QCOMPARE(form->grid()->Cells(0, 5), QStringLiteral("M5"));
        boxes.queue(QMessageBox::Ok);
        screens::prepared(QStringLiteral("Order_AddSellForm"),
            { { QStringLiteral("opertype"), int(OTAdd) }, { QStringLiteral("clear"), true },
                { QStringLiteral("rows"), QVariantList { QVariant(QStringList { QStringLiteral("X1") }) } } });
        // The new lines replace the old ones and are not added to them: one row remains out of
        // six.
        QCOMPARE(form->grid()->RowCount(), 1);
        QCOMPARE(form->grid()->Cells(0, 0), QStringLiteral("X1"));
        // No rows handed over: one empty row to type into.
        form->hide();
        // An empty list and a missing one differ. With an empty list the grid has one row, while
        // the call below without any list leaves the three rows of a cleared screen.
        screens::prepared(QStringLiteral("Order_AddSellForm"),
            { { QStringLiteral("clear"), true }, { QStringLiteral("rows"), QVariantList() } });
        QCOMPARE(form->grid()->RowCount(), 1);
        // Hidden, it is simply refilled.
        form->hide();
        boxes.clear();
        screens::prepared(QStringLiteral("Order_AddSellForm"), { { QStringLiteral("clear"), true } });
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(form->grid()->RowCount(), 3);
        // The prepared screen lives on after the call, so the test deletes it itself before the
        // registration is taken back.
        delete form;
        unregisterTradingScreens();
    }
};

// Provides main() with the QApplication that the widgets need. The include after it is required
// because the class with Q_OBJECT is defined in a .cpp file, so its generated code has to be
// compiled in here.
QTEST_MAIN(TestSellOrder)
#include "tst_sellorder.moc"
