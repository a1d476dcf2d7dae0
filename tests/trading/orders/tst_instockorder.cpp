// The purchase order screen, headless: its amounts as a table, the typing
// filter, the price columns by privilege, and saving on both back ends — a
// new order with its stock, a change that takes the old quantities back
// and puts the new ones in, a failing change that leaves everything as it
// was, and the openers that reach it by name.
#include "controls/ExcelGrid.h"
#include "core/GlobalUnit.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/OrderUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/TradingScreens.h"
#include "trading/orders/Order_AddStockUnit.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace
{

// Drives the real purchase order form through its own fields, grid and submit button, then checks
// the result in the form, in the database and in the log. Amounts, typing filter and price columns
// are checked on the form alone. Saving, refusals, changes and opening by name each run once for
// every back end row. A form is put into a mode, cleared, filled and submitted in that order, and
// ScriptedAnswerer takes the message boxes the submit raises. The signed-in user is global state,
// so it is set afresh before every test.
const QDateTime kNow(QDate(2026, 12, 17), QTime(10, 30));

// Only code and name vary, because the form finds a supplier by the code typed in and fills in the
// name, which the tests then compare.
void addSupplier(const QString& code, const QString& name)
{
    addTradingCompany(2, code, name, QStringLiteral("王五"), QStringLiteral("0755-2"));
}

/// A purchase line of the stock identity the support's addStock makes
/// (supplier S01, place A1): model, brand, package, quantity, year,
/// packaging, cost, list price, -, -, place.
QStringList line(const QString& model, const QString& quantity, const QString& cost = QStringLiteral("1"))
{
    // Values stand in grid column order, so fillRow can write them from the first column on. The
    // supplier is not among them: it comes from the form's EdtCode. With the default cost of 1 an
    // amount equals its quantity, so 5 pieces give the PayAmount of 5.0 that addSavesOrderAndStock
    // expects.
    return { model, QStringLiteral("TI"), QStringLiteral("SOP8"), quantity, QStringLiteral("2025"), {}, cost,
        QStringLiteral("2"), {}, {}, QStringLiteral("A1") };
}

// Returns the codes of all stored purchase orders. An order stored twice shows up as a second
// entry, and the sorting keeps comparisons with a fixed list independent of the database's row
// order.
QStringList purchaseCodes()
{
    QStringList codes;
    auto q
        = DataModule1->DBOperate->OpenDataset(QStringLiteral("select OrderCode from InStockOrder order by OrderCode"));
    for (q->First(); !q->Eof(); q->Next())
        codes << q->AsString(QStringLiteral("OrderCode"));
    q->Close();
    return codes;
}

// The mode goes in before the form is cleared and shown, since the rights FormShow gives the price
// columns depend on it. On return a new order already has its number in edtordernum.
void openForAdding(TOrder_addStockForm& form)
{
    form.opertype = OTAdd;
    form.ClearAllData();
    form.show();
}

} // namespace

// Qt Test calls init before each test function and again before each of its data rows. A slot
// ending in _data supplies the rows for the slot of the same name, and QFETCH reads the current
// row by column name.
class TestInStockOrder : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A sign-in made inside a test, such as the administrator in priceColumnsByPrivilege,
        // would otherwise carry over into the next one.
        ResetLoginGlobals();
        // An ordinary user, type 0, whose rights come from the list. 1001 and 1002 must be in it
        // or the price and amount columns are hidden.
        TradingFixture::signIn(
            7, QStringLiteral("张三"), 0, { QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003") });
    }

    void amounts_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("before"); // amounts of before in both columns
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("taxAmount");
        QTest::addColumn<QString>("total");
        // The tax is added on top of the amount: 100 x 0.25 = 25, and 25 x 1.17 = 29.25.
        QTest::newRow("100 at 0.25, 17%") << "100"
                                          << "0.25"
                                          << "17"
                                          << ""
                                          << "25"
                                          << "29.25"
                                          << "29.25";
        // The plain amount keeps its third decimal while the taxed one is rounded to cents: 3015 x
        // 9.681 = 29188.215 becomes 29188.22. That half cent has no exact binary form, so rounding
        // a double carelessly could give 29188.21.
        QTest::newRow("half a cent rounds up: 29188.215") << "3015"
                                                          << "9.681"
                                                          << "0"
                                                          << ""
                                                          << "29188.215"
                                                          << "29188.22"
                                                          << "29188.22";
        // The cost is rounded to 4 decimals before it is multiplied: 1.00004 counts as 1.0000 and
        // gives 1000. Multiplying first would give 1000.04.
        QTest::newRow("cost typed past 4 decimals") << "1000"
                                                    << "1.00004"
                                                    << "0"
                                                    << ""
                                                    << "1000"
                                                    << "1000"
                                                    << "1000";
        QTest::newRow("no tax") << "3"
                                << "1.5"
                                << "0"
                                << ""
                                << "4.5"
                                << "4.5"
                                << "4.5";
        QTest::newRow("empty rate is 0") << "2"
                                         << "2"
                                         << ""
                                         << ""
                                         << "4"
                                         << "4"
                                         << "4";
        // A row with only one of the two numbers gets 0 written over the stale 99, so an old
        // amount cannot survive in the cell or in the total.
        QTest::newRow("quantity without cost drops the old amounts") << "100"
                                                                     << ""
                                                                     << "17"
                                                                     << "99"
                                                                     << "0"
                                                                     << "0"
                                                                     << "0";
        // With quantity and cost both empty the stale 99 is blanked instead of becoming 0, and the
        // row adds nothing to the total.
        QTest::newRow("empty row stays empty") << ""
                                               << ""
                                               << "17"
                                               << "99"
                                               << ""
                                               << ""
                                               << "0";
    }
    void amounts()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, cost);
        QFETCH(QString, rate);
        QFETCH(QString, before);
        TOrder_addStockForm form;
        TExcelGrid* g = form.grid();
        // Stale amounts are planted before the inputs, so the check shows that RecalcAmounts
        // overwrites them.
        g->setCells(TOrder_addStockForm::colAmount, 0, before);
        g->setCells(TOrder_addStockForm::colTaxAmount, 0, before);
        g->setCells(TOrder_addStockForm::colModel, 0, QStringLiteral("LM358"));
        g->setCells(TOrder_addStockForm::colProductor, 0, QStringLiteral("TI"));
        g->setCells(TOrder_addStockForm::colQuantity, 0, quantity);
        g->setCells(TOrder_addStockForm::colCostPrice, 0, cost);
        // A row without a brand is no line: it has no amount and is not in
        // the total.
        g->setCells(TOrder_addStockForm::colModel, 1, QStringLiteral("NE555"));
        // Were this row counted, it would add 10 x 7 = 70 to the total, which every data row would
        // notice.
        g->setCells(TOrder_addStockForm::colQuantity, 1, QStringLiteral("10"));
        g->setCells(TOrder_addStockForm::colCostPrice, 1, QStringLiteral("7"));
        edit(&form, "EdtRate")->setText(rate);
        form.RecalcAmounts();
        // The row without a brand is given a 0, unlike a branded row with no numbers, which stays
        // blank.
        QCOMPARE(g->Cells(TOrder_addStockForm::colAmount, 1), QStringLiteral("0"));
        // Recalculating also writes an empty rate back into the field as 0; a rate that was typed
        // is left as it is.
        QCOMPARE(edit(&form, "EdtRate")->text(), rate.isEmpty() ? QStringLiteral("0") : rate);
        QTEST(g->Cells(TOrder_addStockForm::colAmount, 0), "amount");
        QTEST(g->Cells(TOrder_addStockForm::colTaxAmount, 0), "taxAmount");
        QFETCH(QString, total);
        // The label sums the taxed amounts, not the plain ones: 29.25 for the first data row, not
        // 25.
        QCOMPARE(child<QLabel>(&form, "lblCountMoney")->text(), QStringLiteral("金额：") + total);
    }

    void typingFilter_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("full stop into an empty cost") << ""
                                                      << "." << false;
        QTest::newRow("full stop after 12") << "12"
                                            << "." << true;
        QTest::newRow("second full stop") << "12."
                                          << "." << false;
        QTest::newRow("letter") << "1"
                                << "a" << false;
        QTest::newRow("digit") << "1."
                               << "5" << true;
    }
    // The filter's verdict depends on what the cell already holds: a full stop needs something
    // before it and may occur once. It sees typed keys only. Text set directly into a cell passes
    // it by, which is how refusals gets "1..2" as far as the submit check.
    void typingFilter()
    {
        QFETCH(QString, cell);
        QFETCH(QString, typed);
        TOrder_addStockForm form;
        TExcelGrid* g = form.grid();
        g->setCells(TOrder_addStockForm::colCostPrice, 0, cell);
        // The handler receives only the grid and the key, so the cell to judge has to be the
        // current one.
        g->setCol(TOrder_addStockForm::colCostPrice);
        g->setRow(0);
        QChar key = typed.at(0);
        // The key is passed by reference, and the handler refuses it by setting it to null.
        g->OnKeyPress(g, key);
        QTEST(!key.isNull(), "taken");
    }

    void priceColumnsByPrivilege()
    {
        TradingFixture f { DbBackend::SQLite };
        REQUIRE_FIXTURE(f);
        TOrder_addStockForm form;
        TExcelGrid* g = form.grid();
        // Rights are applied in FormShow, so it runs again on each call; a changed mode or user
        // takes effect only then. The four entries are visibility and write access, first of the
        // cost, then of the list price.
        const auto state = [&] {
            form.FormShow();
            return QStringList { g->Columns()[TOrder_addStockForm::colCostPrice]->Visible() ? "cost" : "-",
                g->Columns()[TOrder_addStockForm::colCostPrice]->ReadOnly() ? "ro" : "rw",
                g->Columns()[TOrder_addStockForm::colPrice]->Visible() ? "list" : "-",
                g->Columns()[TOrder_addStockForm::colPrice]->ReadOnly() ? "ro" : "rw" };
        };
        form.opertype = OTmodi;
        // Sees both, may change the cost only.
        QCOMPARE(state(), (QStringList { "cost", "rw", "list", "ro" }));
        form.opertype = OTAdd;
        QCOMPARE(state(), (QStringList { "cost", "rw", "list", "rw" }));
        // Without 1001 and 1002 neither price nor the amounts show.
        TradingFixture::signIn(8, QStringLiteral("李四"), 0, {});
        // The mode is still adding, which let the first user write both prices. Missing rights
        // outweigh it: the columns are hidden and also locked.
        QCOMPARE(state(), (QStringList { "-", "ro", "-", "ro" }));
        QVERIFY(!g->Columns()[TOrder_addStockForm::colAmount]->Visible());
        // An administrator needs no rights in the list, and may write the list price even when
        // changing an order, where the first user could not.
        TradingFixture::signIn(1, QStringLiteral("admin"), 1, {});
        form.opertype = OTmodi;
        QCOMPARE(state(), (QStringList { "cost", "rw", "list", "rw" }));
    }

    void addSavesOrderAndStock_data() { TestDb::addBackendRows(); }
    void addSavesOrderAndStock()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        // The clock has to be fixed before the form opens, because the order number is built from
        // the date: RK, then 20261217, then 0001 as the first number.
        FixedClock clock(kNow);
        // Only LM358 is in stock beforehand, so one save covers both cases: adding to existing
        // stock, 10 + 5 = 15, and creating new stock, 7 pieces of NE555.
        addStock(QStringLiteral("LM358"), 10);
        addSupplier(QStringLiteral("S01"), QStringLiteral("深圳供应商"));
        // Has to exist before the first click. It records each box's text, and with no answer
        // queued the save question lets the save go ahead.
        ScriptedAnswerer boxes;
        TOrder_addStockForm form;
        openForAdding(form);
        QCOMPARE(edit(&form, "edtordernum")->text(), QStringLiteral("RK202612170001"));
        edit(&form, "EdtCode")->setText(QStringLiteral("S01"));
        QCOMPARE(edit(&form, "edtName")->text(), QStringLiteral("深圳供应商"));
        fillRow(form.grid(), 0, line(QStringLiteral("LM358"), QStringLiteral("5")));
        fillRow(form.grid(), 1, line(QStringLiteral("NE555"), QStringLiteral("7")));
        // Without a brand a row is skipped.
        fillRow(form.grid(), 2, { QStringLiteral("TL431"), {}, {}, QStringLiteral("3") });
        child<QPushButton>(&form, "BtnSubmit")->click();
        // The question counts 2 lines although 3 rows are filled: the brandless TL431 is already
        // left out here, and below it has neither a detail row nor stock.
        QCOMPARE(boxes.texts(),
            (QStringList { QStringLiteral("合规则的库存条数为：2，确定要保存吗？"), QStringLiteral("保存完毕") }));
        QVERIFY(!form.isVisible());
        QCOMPARE(purchaseCodes(), QStringList { QStringLiteral("RK202612170001") });
        QCOMPARE(f.count(QStringLiteral("select count(*) from InStockOrderDetail")), 2);
        QCOMPARE(stockOf(QStringLiteral("LM358")), 15.0);
        QCOMPARE(stockOf(QStringLiteral("NE555")), 7.0);
        QCOMPARE(stockOf(QStringLiteral("TL431")), 0.0);
        QVERIFY(logTexts().contains(QStringLiteral("新增入库单完成RK202612170001")));
        // Reads the order back from the database rather than from the form. value(0) yields a
        // default-made element when the list is empty, so a lost order fails the comparison
        // instead of crashing.
        const TModelInstockEx stored = BllInStockOrder().GetOrderList(QString()).value(0);
        QCOMPARE(stored.Stocks.value(0).CompanyCode, QStringLiteral("S01"));
        QCOMPARE(stored.Stocks.value(0).PayAmount, 5.0);

        // Asked to save once more, the stored order is not stored again.
        child<QPushButton>(&form, "BtnSubmit")->click();
        // A second save would show as another code here, as 4 detail rows, or as LM358 at 20.
        QCOMPARE(purchaseCodes(), QStringList { QStringLiteral("RK202612170001") });
        QCOMPARE(f.count(QStringLiteral("select count(*) from InStockOrderDetail")), 2);
        QCOMPARE(stockOf(QStringLiteral("LM358")), 15.0);
    }

    void refusals_data() { TestDb::addBackendRows(); }
    // The submit checks run in a fixed order: supplier, then at least one line, then the numbers
    // in the lines. Each step here satisfies the check before it to reach the next.
    void refusals()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        ScriptedAnswerer boxes;
        TOrder_addStockForm form;
        openForAdding(form);
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("供应商编码必须输入"));
        // S09 is not a stored supplier, so the name is typed by hand. That is enough to pass the
        // supplier check.
        edit(&form, "EdtCode")->setText(QStringLiteral("S09"));
        edit(&form, "edtName")->setText(QStringLiteral("某公司"));
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("没有一条合规则的库存"));
        fillRow(form.grid(), 0, line(QStringLiteral("LM358"), QStringLiteral("1..2")));
        child<QPushButton>(&form, "BtnSubmit")->click();
        // The message counts rows from 1, so grid row 0 is reported as row 1.
        QCOMPARE(boxes.texts().last(), QStringLiteral("第1行的数量必须是数字"));
        QCOMPARE(f.count(QStringLiteral("select count(*) from InStockOrder")), 0);
    }

    void modifyMovesStock_data() { TestDb::addBackendRows(); }
    // Saves an order, changes it, then changes it again with the header write made to fail. Stock
    // is compared after each step, since a change has to undo the old quantities and apply the new
    // ones as one unit.
    void modifyMovesStock()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        addStock(QStringLiteral("LM358"), 100);
        addStock(QStringLiteral("NE555"), 100);
        ScriptedAnswerer boxes;
        TOrder_addStockForm form;
        openForAdding(form);
        edit(&form, "EdtCode")->setText(QStringLiteral("S01"));
        edit(&form, "edtName")->setText(QStringLiteral("深圳供应商"));
        fillRow(form.grid(), 0, line(QStringLiteral("LM358"), QStringLiteral("10")));
        fillRow(form.grid(), 1, line(QStringLiteral("NE555"), QStringLiteral("10")));
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(stockOf(QStringLiteral("LM358")), 110.0);
        // The GUID finds the same order again for both changes and for the final read.
        const QString guid = BllInStockOrder().GetOrderList(QString()).value(0).InStockGUID;

        // The purchase tab's "修改": 10 become 4 on the first line, the
        // second line's model changes.
        const auto openStored = [&] {
            // The order of steps matters: clearing comes before loading so that it cannot wipe the
            // loaded order, and OldInstockEx must be filled before Dispdata dereferences it.
            // OldInstockEx keeps the order as stored while the grid is edited.
            form.opertype = OTmodi;
            form.ClearAllData();
            form.OldInstockEx = BllInStockOrder().GetOrder(guid);
            form.Dispdata(*form.OldInstockEx);
            form.show();
        };
        openStored();
        QCOMPARE(form.grid()->Cells(TOrder_addStockForm::colQuantity, 0), QStringLiteral("10"));
        QCOMPARE(edit(&form, "edtordernum")->text(), QStringLiteral("RK202612170001"));
        form.grid()->setCells(TOrder_addStockForm::colQuantity, 0, QStringLiteral("4"));
        form.grid()->setCells(TOrder_addStockForm::colModel, 1, QStringLiteral("TL431"));
        form.grid()->setCells(TOrder_addStockForm::colQuantity, 1, QStringLiteral("4"));
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存完毕"));
        // LM358 goes 110 - 10 + 4 = 104. NE555 is no longer on the order, so its 10 go back out
        // and leave 100, while TL431 starts from nothing and gets 4.
        QCOMPARE(stockOf(QStringLiteral("LM358")), 104.0);
        QCOMPARE(stockOf(QStringLiteral("NE555")), 100.0);
        QCOMPARE(stockOf(QStringLiteral("TL431")), 4.0);
        // A change keeps the order's number and adds no second order.
        QCOMPARE(purchaseCodes(), QStringList { QStringLiteral("RK202612170001") });
        QVERIFY(logTexts().contains(QStringLiteral("修改入库单完成RK202612170001")));

        // A change whose header cannot be written leaves lines, header and
        // stock as they were.
        QVERIFY(failWrites(DbBackend(backend), QStringLiteral("InStockOrder"), QStringLiteral("update"),
            QStringLiteral("OrderCode"), QStringLiteral("RK202612170001")));
        // Loaded again from the database, so the old quantity of the first line is now 4 and no
        // longer 10.
        openStored();
        // Had this change gone through, LM358 would stand at 104 - 4 + 50 = 150.
        form.grid()->setCells(TOrder_addStockForm::colQuantity, 0, QStringLiteral("50"));
        boxes.clear();
        child<QPushButton>(&form, "BtnSubmit")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存失败"));
        // After a failed save the form stays open with what was typed, whereas a successful one
        // closes it.
        QVERIFY(form.isVisible());
        QCOMPARE(stockOf(QStringLiteral("LM358")), 104.0);
        QCOMPARE(stockOf(QStringLiteral("TL431")), 4.0);
        // Read afresh, because the form still shows the 50 that was not stored.
        const TModelInstockEx after = BllInStockOrder().GetOrder(guid);
        QCOMPARE(after.Stocks.size(), 2);
        QCOMPARE(after.Stocks.value(0).PQuantity, 4.0);
        dropFailure(DbBackend(backend), QStringLiteral("InStockOrder"));
    }

    void openers_data() { TestDb::addBackendRows(); }
    void openers()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        RegisterTradingScreens();
        // The cast relies on this name being registered for exactly this form type. Later calls
        // with the same name prepare this same instance again, which is why the checks go on using
        // the pointer.
        auto* form = static_cast<TOrder_addStockForm*>(
            screens::prepared(QStringLiteral("Order_addStockForm"), { { QStringLiteral("opertype"), int(OTAdd) } }));
        QVERIFY(form);
        QCOMPARE(form->grid()->ColCount(), 14);
        form->grid()->setCells(0, 0, QStringLiteral("LM358"));
        // Open with input of its own, the screen asks before a new order
        // replaces it; hidden, it simply starts empty.
        ScriptedAnswerer boxes;
        form->show();
        // Queued before the call, because the question is raised inside prepared. Cancel keeps the
        // input, so the cell still holds LM358 afterwards.
        boxes.queue(QMessageBox::Cancel);
        screens::prepared(QStringLiteral("Order_addStockForm"), { { QStringLiteral("opertype"), int(OTAdd) } });
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("当前单据还没有保存，确定要放弃已输入的内容吗？") });
        QCOMPARE(form->grid()->Cells(0, 0), QStringLiteral("LM358"));
        form->hide();
        // Planted so that the reset can be seen: left in place, a new order would still carry the
        // one it replaced.
        form->OldInstockEx = TModelInstockEx();
        screens::prepared(QStringLiteral("Order_addStockForm"), { { QStringLiteral("opertype"), int(OTAdd) } });
        QCOMPARE(form->grid()->Cells(0, 0), QString());
        // A cleared grid has 3 empty rows to type into.
        QCOMPARE(form->grid()->RowCount(), 3);
        QVERIFY(!form->OldInstockEx);
        QCOMPARE(form->opertype, OTAdd);
        // The form was handed out as a plain pointer and is deleted here, before the screens are
        // unregistered.
        delete form;
        unregisterTradingScreens();
    }
};

QTEST_MAIN(TestInStockOrder)
#include "tst_instockorder.moc"
