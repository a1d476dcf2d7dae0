// The two batch paste screens on both back ends: rows pasted from a
// spreadsheet become orders of one line each, with and without their stock
// moves; a title row, blank rows and bad cells; a row that fails leaves
// nothing behind and is not counted; saving the same rows again is asked
// about; closing empties the grid.
#include "controls/ExcelGrid.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/DBModal.h"
#include "core/db/PDataBaseMrg.h"
#include "core/db/SqlDialect.h"
#include "desk/kit/ScreenRegistry.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/TradingScreens.h"
#include "trading/orders/OrderInstockPasteUnit.h"
#include "trading/orders/OrderSellPasteUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace
{

// The moment the fixed clock shows. Rows with a blank date cell are expected to be stored with
// exactly this value, 10:30 included, while a cell with a bare date gives midnight.
const QDateTime kNow(QDate(2026, 12, 17), QTime(10, 30));

/// A stock line of TI, SOP8, date code 2025 at A1 from supplier S01.
QString addLine(const QString& model, double quantity)
{
    // The fields besides the model are the ones the pasted rows repeat (TI, SOP8, 2025, S01, A1),
    // so that a purchase row can find this line and add to it instead of opening a new one.
    TModelsimpleIC s;
    s.ICGUID = NewGuidText();
    s.PModel = model;
    s.PProductor = QStringLiteral("TI");
    s.PPackage = QStringLiteral("SOP8");
    s.PProductDate = QStringLiteral("2025");
    s.CompanyCode = QStringLiteral("S01");
    s.StoreLocation = QStringLiteral("A1");
    s.PQuantity = quantity;
    // An empty result means the line was not stored. Callers check for it, because the quantities
    // expected later build on this line.
    if (!BllSimpleIC::AddSimple(false, s))
        return {};
    return s.ICGUID;
}

/// The quantities of a model's stock lines, oldest first.
QList<double> linesOf(const QString& model)
{
    QList<double> q;
    // The order by ICID matters: the sales test expects 6 before 10, which says that the older of
    // two equal lines gave the quantity.
    auto ds = DataModule1->DBOperate->OpenDataset(
        QStringLiteral("select PQuantity from ic where PModel = :m order by ICID"), { { QStringLiteral("m"), model } });
    for (ds->First(); !ds->Eof(); ds->Next())
        q << ds->AsFloat(QStringLiteral("PQuantity"));
    ds->Close();
    return q;
}

/// Pastes rows (cells joined by TAB) at the grid's first cell, as Ctrl+V
/// does with a block copied from a spreadsheet.
void paste(TExcelGrid* grid, const QStringList& rows)
{
    // A block copied from a spreadsheet ends its last row with a line break too, so one is added
    // here. The paste starts at the current cell, hence the move to column 0, row 0 first; a
    // second paste in the same test would otherwise begin wherever the cursor stood.
    QApplication::clipboard()->setText(rows.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    grid->setCol(0);
    grid->setRow(0);
    grid->PasteFromClipboard();
}

void clickSave(QWidget* form, ScriptedAnswerer& boxes, QMessageBox::StandardButton answer = QMessageBox::Ok)
{
    // The answer is queued before the click because the click runs the whole save, questions
    // included, before it returns. Answers are used in order: a test that expects two questions
    // queues Ok for the first itself and passes the answer to the second here.
    boxes.queue(answer);
    child<QPushButton>(form, "btnsave")->click();
}

// Sixteen columns, counted from 0 in the checks: 1 is the order number, 4 the model, 8 the
// quantity, 9 the cost price and 11 the amount. The starred ones are the number, model and
// quantity, and the rows below that lack one of these are not saved.
const QString kPurchaseTitles = QStringLiteral(
    "入库日期\t入库单号*\t编码\t供应商\t型号*\t品牌\t封装\t年份\t数量*\t进价\t定价\t金额\t位置\tMark\t备注\t采购");
// Thirteen columns. The first twelve hold the same kind of value at the same place as in the
// purchase titles, so the date test can paste one block into either screen. The thirteenth is the
// seller here but the location there.
const QString kSalesTitles = QStringLiteral(
    "销售日期\t销售单号*\t客户编码\t客户名称\t型号*\t品牌\t封装\t年份\t数量*\t进价\t售价\t金额\t销售员");

} // namespace

class TestOrderPaste : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each data row, not once per test. User 7 and the name signed in
    // here are expected later as AddUserID and AddUserName of the stored orders.
    void init()
    {
        ResetLoginGlobals();
        TradingFixture::signIn(7, QStringLiteral("张三"), 0);
    }

    void registeredByName()
    {
        // Asking the registry for an instance creates the form, and the cast proves that the name
        // leads to the right class. The instances are destroyed and the names taken out again so
        // that the following tests start with an empty registry.
        RegisterTradingScreens();
        QVERIFY(qobject_cast<TOrderinstockpasteForm*>(screens::instance(QStringLiteral("OrderinstockpasteForm"))));
        QVERIFY(qobject_cast<TOrderSellPasteForm*>(screens::instance(QStringLiteral("OrderSellPasteForm"))));
        screens::destroyAll();
        screens::unregisterScreen(QStringLiteral("OrderinstockpasteForm"));
        screens::unregisterScreen(QStringLiteral("OrderSellPasteForm"));
        unregisterTradingScreens();
    }

    void purchaseRows_data() { TestDb::addBackendRows(); }
    void purchaseRows()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        // The clock is fixed before the form is made, so that whatever the form and the save read
        // as the current time is kNow.
        FixedClock clock(kNow);
        QVERIFY(!addLine(QStringLiteral("LM358"), 10).isEmpty());
        ScriptedAnswerer boxes;
        TOrderinstockpasteForm form;
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("批量添加入库单"));
        // The state of a fresh form: five empty rows, the stock box off and the entry logged once.
        // Later checks rely on the box being off, as it has to be ticked before stock moves.
        QCOMPARE(form.grid()->RowCount(), 5);
        QCOMPARE(form.grid()->ColCount(), 16);
        QVERIFY(!form.stockBox()->isChecked());
        QCOMPARE(logTexts(), QStringList { QStringLiteral("进入批量添加入库单") });

        // Five pasted rows, of which two can be stored. The title row has no number as its
        // quantity, RK3 has a single space as its model, and the last row has a space as its order
        // number. RK1 fills every column; RK2 leaves the date blank and has letters in the cost
        // price.
        paste(form.grid(),
            { kPurchaseTitles,
                QStringLiteral(
                    "2026/12/1\tRK1\tS01\t深圳供应商\tLM358\tTI\tSOP8\t2025\t5\t1.5\t3\t7.5\tA1\tM1\t备注\t王五"),
                QStringLiteral("\tRK2\tS02\t\tNE555\tST\tDIP8\t2024\t3\tabc\t\t\tB2\t\t\t"),
                QStringLiteral("\tRK3\t\t\t \t\t\t\t4"), QStringLiteral("\t \t\t\tLM324\t\t\t\t4") });
        // What is no number in the quantity and price columns shows as 0,
        // the title row among them.
        QCOMPARE(form.grid()->Cells(8, 0), QStringLiteral("0"));
        // Cells takes the column first, then the row. Row 2 is RK2: its "abc" in the price column
        // has become 0, while its blank amount stays blank and is not turned into 0.
        QCOMPARE(form.grid()->Cells(9, 2), QStringLiteral("0"));
        QCOMPARE(form.grid()->Cells(11, 2), QString());

        form.stockBox()->setChecked(true);
        clickSave(&form, boxes);
        // The first box is the question and the last one the result, so first() and last() hold
        // whatever may be shown between them.
        QCOMPARE(boxes.shown().first().text, QStringLiteral("确定要保存吗？"));
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("请问"));
        QCOMPARE(boxes.shown().last().caption, QStringLiteral("保存成功"));
        QCOMPARE(boxes.shown().last().text, QStringLiteral("成功保存了2条记录"));
        QCOMPARE(f.count(QStringLiteral("select count(*) from InStockOrder")), 2);

        // The orders are read back through the business layer, header and lines together, so this
        // also proves that each row became one header with exactly one line.
        BllInStockOrder book;
        const auto orders = book.GetOrderList(QStringLiteral("OrderCode = :c"), { { QStringLiteral("c"), "RK1" } });
        QCOMPARE(orders.size(), 1);
        const TModelInstockEx& o = orders.first();
        QCOMPARE(o.InStockDate, QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        QCOMPARE(o.CompanyCode, QStringLiteral("S01"));
        QCOMPARE(o.CompanyName, QStringLiteral("深圳供应商"));
        QCOMPARE(o.BuyerUserName, QStringLiteral("王五"));
        // The row's amount of 7.5 (5 pieces at 1.5) lands on the header as the sum paid and on the
        // line as its amount with tax. Status 1 goes with an order paid in full.
        QCOMPARE(o.PayAmount, 7.5);
        QCOMPARE(o.PayStatus, 1);
        QCOMPARE(o.AddUserID, 7);
        QCOMPARE(o.AddUserName, QStringLiteral("张三"));
        QCOMPARE(o.Stocks.size(), 1);
        const TModelInstockOrderDetail& d = o.Stocks.first();
        QCOMPARE(d.PModel, QStringLiteral("LM358"));
        QCOMPARE(d.PQuantity, 5.0);
        QCOMPARE(d.PCostPrice, 1.5);
        QCOMPARE(d.PPrice, 3.0);
        QCOMPARE(d.PayTaxAmount, 7.5);
        QCOMPARE(d.Marking, QStringLiteral("M1"));
        QCOMPARE(d.PMemo, QStringLiteral("备注"));
        QCOMPARE(d.CompanyCode, QStringLiteral("S01"));
        const auto second = book.GetOrderList(QStringLiteral("OrderCode = :c"), { { QStringLiteral("c"), "RK2" } });
        QCOMPARE(second.size(), 1);
        // The blank date cell of RK2 takes the current moment with its time, unlike RK1, whose
        // written date is stored at midnight.
        QCOMPARE(second.first().InStockDate, kNow);
        QCOMPARE(second.first().Stocks.first().PCostPrice, 0.0);

        // The matching stock line took the quantity; the other part got a
        // line of its own.
        QCOMPARE(linesOf(QStringLiteral("LM358")), QList<double> { 15 });
        QCOMPARE(linesOf(QStringLiteral("NE555")), QList<double> { 3 });

        // The same rows again: their numbers are stored, so the save asks;
        // skipping them stores nothing, saving them anyway stores them again.
        boxes.clear();
        // This Ok answers the question whether to save; the No passed to clickSave answers the
        // second question, about the repeated numbers. Queued the other way round, the save would
        // end at the first box.
        boxes.queue(QMessageBox::Ok);
        clickSave(&form, boxes, QMessageBox::No);
        QVERIFY(boxes.shown().at(1).text.contains(QStringLiteral("RK1、RK2")));
        QCOMPARE(boxes.shown().last().text, QStringLiteral("没有保存任何记录"));
        QCOMPARE(f.count(QStringLiteral("select count(*) from InStockOrder")), 2);
        boxes.clear();
        boxes.queue(QMessageBox::Ok);
        clickSave(&form, boxes, QMessageBox::Yes);
        QCOMPARE(boxes.shown().last().text, QStringLiteral("成功保存了2条记录"));
        QCOMPARE(f.count(QStringLiteral("select count(*) from InStockOrder")), 4);
        // The second saving of RK1 moves stock again: 10 at the start, 15 after the first save, 20
        // now. The skipped attempt between them added nothing.
        QCOMPARE(linesOf(QStringLiteral("LM358")), QList<double> { 20 });

        // Cancel at the first question stores nothing.
        boxes.clear();
        clickSave(&form, boxes, QMessageBox::Cancel);
        // A single box was shown, so the cancelled save ended before it came to the question about
        // repeated numbers.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(f.count(QStringLiteral("select count(*) from InStockOrder")), 4);

        // Closing logs, empties the grid and leaves five rows; the next show
        // logs the entry again.
        child<QPushButton>(&form, "btnclose")->click();
        QCOMPARE(form.grid()->RowCount(), 5);
        QCOMPARE(form.grid()->Cells(1, 0), QString());
        QCOMPARE(logTexts().last(), QStringLiteral("退出批量添加入库单"));
        form.show();
        QCOMPARE(logTexts().last(), QStringLiteral("进入批量添加入库单"));
    }

    void purchaseWithoutStock_data() { TestDb::addBackendRows(); }
    void purchaseWithoutStock()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        ScriptedAnswerer boxes;
        TOrderinstockpasteForm form;
        form.show();
        // The row ends after the quantity. The cells to its right were not pasted at all and count
        // as blank. The stock box stays off, so the order is stored and the stock table stays
        // empty.
        paste(form.grid(), { QStringLiteral("\tRK9\tS01\t\tLM358\tTI\tSOP8\t2025\t5") });
        clickSave(&form, boxes);
        QCOMPARE(boxes.shown().last().text, QStringLiteral("成功保存了1条记录"));
        QCOMPARE(f.count(QStringLiteral("select count(*) from InStockOrder")), 1);
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 0);
        // Deleting it later takes back no stock it never added.
        auto q = DataModule1->DBOperate->OpenDataset(QStringLiteral("select InStockGUID from InStockOrder"));
        // The table holds one order, so the query needs no condition to find its key. The key is
        // copied out before the dataset is closed.
        const QString guid = q->AsString(QStringLiteral("InStockGUID"));
        q->Close();
        QVERIFY(OrderSaving::deleteInStockOrder(guid));
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 0);

        // Nothing to store at all.
        form.grid()->Clear();
        boxes.clear();
        clickSave(&form, boxes);
        QCOMPARE(boxes.shown().last().text, QStringLiteral("没有正确的记录"));
        QCOMPARE(boxes.shown().last().caption, QStringLiteral("提示"));
    }

    void salesRows_data() { TestDb::addBackendRows(); }
    void salesRows()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        // Two equal stock lines are stored on purpose: the sale below must choose between them,
        // and the choice shows in which of the two drops.
        QVERIFY(!addLine(QStringLiteral("LM358"), 10).isEmpty());
        QVERIFY(!addLine(QStringLiteral("LM358"), 10).isEmpty());
        ScriptedAnswerer boxes;
        TOrderSellPasteForm form;
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("批量添加销售单"));
        QCOMPARE(form.grid()->ColCount(), 13);
        QCOMPARE(logTexts(), QStringList { QStringLiteral("进入批量添加销售单") });

        // CK1 has an amount of 100 although 4 pieces at 3 make 12, which shows that the amount
        // cell is taken as written. CK2 has spaces around its quantity and no usable price. CK3
        // has letters as its quantity, which read as 0, so it is left out of the count.
        paste(form.grid(),
            { kSalesTitles,
                QStringLiteral("2026/12/2\tCK1\tC01\t华强电子\tLM358\tTI\tSOP8\t2025\t4\t1.5\t3\t100\t李四"),
                QStringLiteral("\tCK2\tC02\t\tNE555\t\t\t\t 2 \t-\tabc\t\t"),
                QStringLiteral("\tCK3\tC02\t\tNE555\t\t\t\tabc") });
        form.stockBox()->setChecked(true);
        clickSave(&form, boxes);
        QCOMPARE(boxes.shown().last().text, QStringLiteral("成功保存了2条记录"));

        BllSellOrder book;
        const auto orders = book.GetOrderList(QStringLiteral("OrderCode = :c"), { { QStringLiteral("c"), "CK1" } });
        QCOMPARE(orders.size(), 1);
        const TModelSellOrderEx& o = orders.first();
        // Two dates with different sources: the sales date comes from the cell, at midnight, and
        // the order date from the clock.
        QCOMPARE(o.SalesDate, QDateTime(QDate(2026, 12, 2), QTime(0, 0)));
        QCOMPARE(o.OrderDate, kNow);
        // Received in full: the amount due is the line's amount.
        QCOMPARE(o.PayAmount, 100.0);
        QCOMPARE(o.NeedPay, 100.0);
        QCOMPARE(o.PayStatus, 1);
        QCOMPARE(o.SalesStatus, 1);
        QCOMPARE(o.DataFrom, 2);
        QCOMPARE(o.SalesUserName, QStringLiteral("李四"));
        QCOMPARE(o.CompanyName, QStringLiteral("华强电子"));
        QCOMPARE(o.Stocks.first().PaymentAmount, 100.0);
        QCOMPARE(o.Stocks.first().PaymentTaxAmount, 100.0);
        QCOMPARE(o.Stocks.first().PQuantity, 4.0);
        // A "-" or letters in a price cell read as 0.
        const auto second = book.GetOrderList(QStringLiteral("OrderCode = :c"), { { QStringLiteral("c"), "CK2" } });
        QCOMPARE(second.first().Stocks.first().PCostPrice, 0.0);
        QCOMPARE(second.first().Stocks.first().PPrice, 0.0);
        QCOMPARE(second.first().SalesDate, kNow);

        // The oldest of the two matching lines gave the quantity; the part
        // not in stock got a line below zero with its shortage record.
        QCOMPARE(linesOf(QStringLiteral("LM358")), (QList<double> { 6, 10 }));
        // CK2 sells 2 pieces of a part that has no stock line, so a line of -2 appears. CK1 took 4
        // from the first LM358 line: 10 - 4 = 6.
        QCOMPARE(linesOf(QStringLiteral("NE555")), QList<double> { -2 });
        QCOMPARE(f.count(QStringLiteral("select count(*) from IClack")), 1);

        // Without the box the stock stays.
        form.stockBox()->setChecked(false);
        // The grid still holds CK1 and CK2, and saving them again would raise the question about
        // repeated numbers. It is cleared so that the next save sees CK7 alone.
        form.grid()->Clear();
        paste(form.grid(), { QStringLiteral("\tCK7\tC01\t\tLM358\tTI\t\t\t1") });
        boxes.clear();
        clickSave(&form, boxes);
        QCOMPARE(boxes.shown().last().text, QStringLiteral("成功保存了1条记录"));
        QCOMPARE(linesOf(QStringLiteral("LM358")), (QList<double> { 6, 10 }));
        // Three orders: CK1 and CK2 from the first save and CK7 from this one.
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder")), 3);
        // Deleting it later gives back no stock it never took.
        auto q = DataModule1->DBOperate->OpenDataset(
            QStringLiteral("select SalesOrderGUID from SalesOrder where OrderCode = :code"),
            { { QStringLiteral("code"), QStringLiteral("CK7") } });
        QVERIFY(OrderSaving::deleteSellOrder(q->AsString(QStringLiteral("SalesOrderGUID"))));
        q->Close();
        QCOMPARE(linesOf(QStringLiteral("LM358")), (QList<double> { 6, 10 }));
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder")), 2);

        child<QPushButton>(&form, "btnclose")->click();
        QCOMPARE(logTexts().last(), QStringLiteral("退出批量添加销售单"));
        QCOMPARE(form.grid()->RowCount(), 5);
    }

    // The date forms spreadsheets copy, on both screens: each is read (at
    // midnight unless it carries a time); a date that cannot be read names
    // its row and nothing of the block is stored.
    void pastedDateForms_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<bool>("sales");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QDateTime>("stored"); // invalid: refused
        // The 15th is chosen because no month has that number: 15/03/2026 can only start with the
        // day and 3/15/2026 only with the month. In 03/04/2026 both readings are possible, so that
        // form is refused and not guessed.
        const QDate day(2026, 3, 15);
        const struct {
            const char* name;
            QString cell;
            QDateTime stored;
        } cases[] = {
            { "ISO", QStringLiteral("2026-03-15"), QDateTime(day, QTime(0, 0)) },
            { "ISO one digit", QStringLiteral("2026-3-15"), QDateTime(day, QTime(0, 0)) },
            { "ISO with time", QStringLiteral("2026-03-15 10:20"), QDateTime(day, QTime(10, 20)) },
            { "ISO with seconds", QStringLiteral("2026-03-15T10:20:30"), QDateTime(day, QTime(10, 20, 30)) },
            { "slashes", QStringLiteral("2026/3/15"), QDateTime(day, QTime(0, 0)) },
            { "slashes with time", QStringLiteral("2026/03/15 8:05"), QDateTime(day, QTime(8, 5)) },
            { "day first", QStringLiteral("15/03/2026"), QDateTime(day, QTime(0, 0)) },
            { "month first", QStringLiteral("3/15/2026"), QDateTime(day, QTime(0, 0)) },
            { "Chinese", QStringLiteral("2026年3月15日"), QDateTime(day, QTime(0, 0)) },
            { "blank is now", QStringLiteral(" "), kNow },
            { "either way round", QStringLiteral("03/04/2026"), QDateTime() },
            { "no such day", QStringLiteral("2026-02-30"), QDateTime() },
            { "words", QStringLiteral("明天"), QDateTime() },
            { "time out of range", QStringLiteral("2026-03-15 25:00"), QDateTime() },
        };
        // Fourteen forms on two screens make 28 rows per back end. The row names hold all three
        // parts, so a failure names its back end, screen and form.
        for (DbBackend b : TestDb::backends())
            for (bool sales : { false, true })
                for (const auto& c : cases)
                    QTest::addRow(
                        "%s, %s, %s", qPrintable(SqlDialect::backendName(b)), sales ? "sales" : "purchase", c.name)
                        << int(b) << sales << c.cell << c.stored;
    }
    void pastedDateForms()
    {
        QFETCH(int, backend);
        QFETCH(bool, sales);
        QFETCH(QString, cell);
        QFETCH(QDateTime, stored);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        ScriptedAnswerer boxes;
        // The two forms share a base class with grid, stock box and show, so the rest of the test
        // is written once against the base pointer.
        std::unique_ptr<OrderPasteBase> form;
        if (sales)
            form = std::make_unique<TOrderSellPasteForm>();
        else
            form = std::make_unique<TOrderinstockpasteForm>();
        form->show();
        // A good row first: a bad date further down still stores nothing.
        paste(form->grid(),
            { QStringLiteral("2026-01-02\tN1\tC01\t\tLM358\tTI\t\t\t1"),
                cell + QStringLiteral("\tN2\tC01\t\tNE555\tTI\t\t\t2") });
        clickSave(form.get(), boxes);
        const QString table = sales ? QStringLiteral("SalesOrder") : QStringLiteral("InStockOrder");
        const QString column = sales ? QStringLiteral("SalesDate") : QStringLiteral("InStockDate");
        if (!stored.isValid()) {
            // Two boxes: the question whether to save, then the refusal. The dates are thus
            // checked after the user has confirmed and before the first row is written.
            QCOMPARE(boxes.shown().size(), 2);
            const QString text = boxes.shown().last().text;
            // Rows are counted from 1 in the message, so the second pasted row is 第2行. The cell is
            // quoted without outer spaces.
            QVERIFY2(text.contains(QStringLiteral("第2行：") + cell.trimmed()), qPrintable(text));
            QVERIFY(text.contains(sales ? QStringLiteral("销售日期") : QStringLiteral("入库日期")));
            QCOMPARE(f.count(QStringLiteral("select count(*) from %1").arg(table)), 0);
            // The checks below expect two stored rows and must not run for a refused date.
            return;
        }
        QCOMPARE(boxes.shown().last().text, QStringLiteral("成功保存了2条记录"));
        auto q = DataModule1->DBOperate->OpenDataset(
            QStringLiteral("select %1 from %2 where OrderCode = 'N2'").arg(column, table));
        QCOMPARE(q->AsDateTime(column), stored);
        q->Close();
    }

    // A row whose stock move fails leaves neither its order nor any stock
    // change and is not counted; the other rows are stored.
    void failingRowLeavesNothing_data() { TestDb::addBackendRows(); }
    void failingRowLeavesNothing()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        QVERIFY(!addLine(QStringLiteral("LM358"), 10).isEmpty());
        QVERIFY(!addLine(QStringLiteral("BAD1"), 10).isEmpty());
        const DbBackend b = DbBackend(backend);
        // The failure is tied to updates of stock lines with the model BAD1. The sale of that part
        // is stopped at its stock move, while the two LM358 rows can still change their line.
        QVERIFY(failWrites(
            b, QStringLiteral("ic"), QStringLiteral("update"), QStringLiteral("PModel"), QStringLiteral("BAD1")));
        ScriptedAnswerer boxes;
        TOrderSellPasteForm form;
        form.show();
        paste(form.grid(),
            { QStringLiteral("\tCK1\t\t\tLM358\tTI\t\t\t1"), QStringLiteral("\tCK2\t\t\tBAD1\tTI\t\t\t1"),
                QStringLiteral("\tCK3\t\t\tLM358\tTI\t\t\t2") });
        form.stockBox()->setChecked(true);
        clickSave(&form, boxes);
        // The failure is taken away before the checks: a failing check returns from the test at
        // once and would leave it in the database.
        dropFailure(b, QStringLiteral("ic"));
        QCOMPARE(boxes.shown().last().icon, platform::MsgIcon::Warning);
        // The count comes first and the failed row after it, in one warning. The message has to be
        // read with startsWith and contains because it also gives details of the failure.
        QVERIFY(boxes.shown().last().text.startsWith(QStringLiteral("成功保存了2条记录")));
        QVERIFY(boxes.shown().last().text.contains(QStringLiteral("第2行保存失败")));
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder")), 2);
        // Order lines are counted besides the orders, since a line without its order would not
        // show in the first count.
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrderDetail")), 2);
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder where OrderCode = 'CK2'")), 0);
        // Rows 1 and 3 took 1 and 2 pieces: 10 - 1 - 2 = 7. The BAD1 line keeps its 10, as its row
        // was undone.
        QCOMPARE(linesOf(QStringLiteral("LM358")), QList<double> { 7 });
        QCOMPARE(linesOf(QStringLiteral("BAD1")), QList<double> { 10 });
    }

    // A number repeated inside the pasted block is asked about like a
    // stored one.
    void repeatedNumberInBlock_data() { TestDb::addBackendRows(); }
    void repeatedNumberInBlock()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        ScriptedAnswerer boxes;
        TOrderSellPasteForm form;
        form.show();
        paste(form.grid(),
            { QStringLiteral("\tCK1\t\t\tLM358\t\t\t\t1"), QStringLiteral("\tck1\t\t\tNE555\t\t\t\t1"),
                QStringLiteral("\tCK2\t\t\tNE555\t\t\t\t1") });
        // The two answers in order: Ok to saving, No to storing the repeated number.
        boxes.queue(QMessageBox::Ok);
        clickSave(&form, boxes, QMessageBox::No);
        QVERIFY(boxes.shown().at(1).text.contains(QStringLiteral("ck1")));
        QCOMPARE(boxes.shown().last().text, QStringLiteral("成功保存了2条记录"));
        // CK1 and ck1 count as one number, so the No drops the second row. NE555 was in that row
        // and in CK2, and one line of it proves that the dropped row is the repeated one.
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrderDetail where PModel = 'NE555'")), 1);
        // Cancel at the question stores nothing more.
        boxes.clear();
        boxes.queue(QMessageBox::Ok);
        clickSave(&form, boxes, QMessageBox::Cancel);
        // By now the numbers are stored as well, so the same question comes as the second box.
        // Cancel there ends the save without a result box, whereas No would go on with the
        // remaining rows.
        QCOMPARE(boxes.shown().size(), 2);
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder")), 2);
    }
};

QTEST_MAIN(TestOrderPaste)
#include "tst_orderpaste.moc"
