// Saves from a copy a screen read a while before, on both back ends: when
// another desk's return, change or delete was stored meanwhile, the change
// or delete of the order stores nothing and says why, so the other desk's
// work stands; a copy that is still what is stored saves as before.
#include "core/bll/BllText.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/OrderMoney.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/SaleReturnUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/SavingTestSupport.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/orders/OrderListView.h"
#include "trading/orders/Order_AddSellUnit.h"
#include "trading/orders/Order_QrySellUnit.h"

#include <QItemSelectionModel>
#include <QPushButton>

namespace
{

using namespace SavingTest;

double stockOf(const TradingFixture& f, const QString& part)
{
    auto q = f.pool().OpenDatasetOrRaise(
        QStringLiteral("select sum(PQuantity) as n from ic where PModel = :m"), { { QStringLiteral("m"), part } });
    const double n = q->AsFloat(QStringLiteral("n"));
    q->Close();
    return n;
}

/// A sale of 10 pieces of LM358 at 1.00, tax rate 17: 11.70 due.
TModelSellOrderEx storedSale()
{
    TModelSellOrderEx o = sellOrder({ QStringLiteral("LM358") });
    o.CompanyName = QStringLiteral("华强电子");
    o.TaxRate = 17;
    TModelSellOrderDetail& d = o.Stocks[0];
    d.PQuantity = 10;
    d.PPrice = 1;
    d.PaymentAmount = 10;
    d.PaymentTaxAmount = OrderMoney::taxAmount(d.PaymentAmount, o.TaxRate);
    o.NeedPay = OrderMoney::due(o);
    return o;
}

QString staleText()
{
    return QStringLiteral("保存失败：") + BllText::staleCopyText();
}

} // namespace

class TestReadCopies : public QObject
{
    Q_OBJECT

private slots:
    void init() { TradingFixture::signIn(1, QStringLiteral("admin"), 1); }

    // Desk A opens a sale of 10; desk B returns 4; desk A saves its copy
    // changed (only the remark) or unchanged. Stored from the old copy, the
    // order would hold 10 again while the return row of 4 stayed.
    void changeAfterReturn_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<bool>("remarkChanged");
        for (const DbBackend b : TestDb::backends()) {
            const QString name = SqlDialect::backendName(b);
            QTest::newRow(qPrintable(name + QStringLiteral(" remark changed"))) << int(b) << true;
            QTest::newRow(qPrintable(name + QStringLiteral(" saved unchanged"))) << int(b) << false;
        }
    }
    void changeAfterReturn()
    {
        QFETCH(int, backend);
        QFETCH(bool, remarkChanged);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        TModelSellOrderEx sale = storedSale();
        QVERIFY(OrderSaving::addSellOrder(sale));
        const TModelSellOrderEx deskA = BllSellOrder().GetOrder(sale.SalesOrderGUID);

        TModelSellOrderEx deskB = BllSellOrder().GetOrder(sale.SalesOrderGUID);
        QVERIFY(BLLsaleReturn().submitReturn(deskB, { 4 }, QStringLiteral("坏了")));
        QCOMPARE(stockOf(f, QStringLiteral("LM358")), -6.0);

        TModelSellOrderEx changed = deskA;
        if (remarkChanged)
            changed.Remark = QStringLiteral("改了备注");
        QVERIFY(!OrderSaving::changeSellOrder(changed, deskA));
        QVERIFY(OrderSaving::refusedAsStale());
        QCOMPARE(OrderSaving::failureText(), staleText());

        // Desk B's return stands: the line of 6, 7.02 due, the return row on
        // the stored line, the stock as the return left it.
        const TModelSellOrderEx now = BllSellOrder().GetOrder(sale.SalesOrderGUID);
        QCOMPARE(now.Stocks.size(), 1);
        QCOMPARE(now.Stocks[0].PQuantity, 6.0);
        QCOMPARE(now.NeedPay, 7.02);
        QCOMPARE(now.Remark, QString());
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesReturn where SalesOrderDetailGUID = :l"),
                     { { QStringLiteral("l"), now.Stocks[0].SalesOrderDetailGUID } }),
            1);
        QCOMPARE(stockOf(f, QStringLiteral("LM358")), -6.0);

        // Opened again, the screen saves what it now shows.
        TModelSellOrderEx again = now;
        again.Remark = QStringLiteral("改了备注");
        QVERIFY(OrderSaving::changeSellOrder(again, now));
        QCOMPARE(BllSellOrder().GetOrder(sale.SalesOrderGUID).Remark, QStringLiteral("改了备注"));
        QCOMPARE(stockOf(f, QStringLiteral("LM358")), -6.0);
    }

    // Other stale copies of both kinds: each refused, nothing changed.
    void changedMeanwhile_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("meanwhile");
        for (const DbBackend b : TestDb::backends()) {
            const QString name = SqlDialect::backendName(b) + QLatin1Char(' ');
            const auto row = [&](const char* save, const char* meanwhile) {
                QTest::newRow(qPrintable(name + QLatin1String(save) + QLatin1String(" after ") + QLatin1String(meanwhile)))
                    << int(b) << QString::fromLatin1(save) << QString::fromLatin1(meanwhile);
            };
            row("sale change", "change");
            row("sale change", "delete");
            row("sale delete", "return");
            row("sale delete", "change");
            row("purchase change", "change");
            row("purchase change", "delete");
            row("purchase delete", "change");
        }
    }
    void changedMeanwhile()
    {
        QFETCH(int, backend);
        QFETCH(QString, save);
        QFETCH(QString, meanwhile);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        TModelsimpleIC stocked = stock(QStringLiteral("NE555"), 20);
        QVERIFY(BllSimpleIC::AddSimple(true, stocked));
        const bool sales = save.startsWith(QLatin1String("sale"));
        QString guid;
        if (sales) {
            TModelSellOrderEx o = storedSale();
            QVERIFY(OrderSaving::addSellOrder(o));
            guid = o.SalesOrderGUID;
        } else {
            TModelInstockEx o = buyOrder({ QStringLiteral("LM358") });
            QVERIFY(OrderSaving::addInStockOrder(o));
            guid = o.InStockGUID;
        }
        const TModelSellOrderEx readSale = BllSellOrder().GetOrder(guid);
        const TModelInstockEx readBuy = BllInStockOrder().GetOrder(guid);

        // The other desk, from a copy of its own.
        if (meanwhile == QLatin1String("return")) {
            TModelSellOrderEx other = readSale;
            QVERIFY(BLLsaleReturn().submitReturn(other, { 1 }, QString()));
        } else if (meanwhile == QLatin1String("delete")) {
            QVERIFY(sales ? OrderSaving::deleteSellOrder(guid) : OrderSaving::deleteInStockOrder(guid));
        } else if (sales) {
            TModelSellOrderEx other = readSale;
            other.Stocks[0].PQuantity = 7;
            QVERIFY(OrderSaving::changeSellOrder(other, readSale));
        } else {
            TModelInstockEx other = readBuy;
            other.Stocks[0].PQuantity = 7;
            QVERIFY(OrderSaving::changeInStockOrder(other, readBuy));
        }
        const double lm358 = stockOf(f, QStringLiteral("LM358"));
        const double ne555 = stockOf(f, QStringLiteral("NE555"));
        const int lines = f.count(sales ? QStringLiteral("select count(*) from SalesOrderDetail")
                                        : QStringLiteral("select count(*) from InStockOrderDetail"));

        // This desk's save from its old copy: the new line takes NE555.
        bool stored = true;
        if (save == QLatin1String("sale change")) {
            TModelSellOrderEx mine = readSale;
            mine.Stocks[0].PModel = QStringLiteral("NE555");
            stored = OrderSaving::changeSellOrder(mine, readSale);
        } else if (save == QLatin1String("purchase change")) {
            TModelInstockEx mine = readBuy;
            mine.Stocks[0].PModel = QStringLiteral("NE555");
            stored = OrderSaving::changeInStockOrder(mine, readBuy);
        } else if (sales) {
            stored = OrderSaving::deleteSellOrder(guid, { { readSale.Stocks[0].SalesOrderDetailID, 10 } });
        } else {
            stored
                = OrderSaving::deleteInStockOrder(guid, { { readBuy.Stocks[0].InStockDetailID, readBuy.Stocks[0].PQuantity } });
        }
        QVERIFY(!stored);
        QVERIFY(OrderSaving::refusedAsStale());
        QCOMPARE(OrderSaving::failureText(), staleText());
        QCOMPARE(stockOf(f, QStringLiteral("LM358")), lm358);
        QCOMPARE(stockOf(f, QStringLiteral("NE555")), ne555);
        QCOMPARE(f.count(sales ? QStringLiteral("select count(*) from SalesOrderDetail")
                               : QStringLiteral("select count(*) from InStockOrderDetail")),
            lines);
    }

    // The sales entry screen tells the user, in the one plain text.
    void entryScreenSaysSo()
    {
        TradingFixture f { DbBackend::SQLite };
        REQUIRE_FIXTURE(f);
        addTradingCompany(1, QStringLiteral("C1"), QStringLiteral("华强电子"), QStringLiteral("李四"),
            QStringLiteral("0755-1"), QStringLiteral("深圳"));
        TModelSellOrderEx sale = storedSale();
        QVERIFY(OrderSaving::addSellOrder(sale));
        ScriptedAnswerer boxes;
        TOrder_AddSellForm form;
        form.opertype = OTmodi;
        form.ClearAllData();
        form.OldSellstockEx = BllSellOrder().GetOrder(sale.SalesOrderGUID);
        form.Dispdata(*form.OldSellstockEx);
        form.show();
        TModelSellOrderEx other = BllSellOrder().GetOrder(sale.SalesOrderGUID);
        QVERIFY(BLLsaleReturn().submitReturn(other, { 4 }, QString()));
        boxes.clear();
        child<QPushButton>(&form, "BtnSubmit")->click();
        QVERIFY2(boxes.texts().contains(staleText()), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(BllSellOrder().GetOrder(sale.SalesOrderGUID).Stocks.value(0).PQuantity, 6.0);
    }

    // The sales order list showed the order's line of 10; another desk
    // returns 1 before the user deletes it from the list: refused, said so,
    // and the return stands.
    void listDeleteAfterReturn_data() { TestDb::addBackendRows(); }
    void listDeleteAfterReturn()
    {
        FixedClock clock(QDateTime(QDate(2026, 5, 6), QTime(10, 0)));
        TradingFixture f { TestDb::currentBackend() };
        REQUIRE_FIXTURE(f);
        TModelSellOrderEx sale = storedSale();
        QVERIFY(OrderSaving::addSellOrder(sale));
        ScriptedAnswerer boxes;
        TOrder_QrySellForm tab;
        tab.show();
        child<QPushButton>(&tab, "BtnFind")->click();
        QCOMPARE(tab.listModel()->rowCount(), 1);
        OrderListGrid* g = tab.listGrid();
        g->selectionModel()->select(g->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

        TModelSellOrderEx other = BllSellOrder().GetOrder(sale.SalesOrderGUID);
        QVERIFY(BLLsaleReturn().submitReturn(other, { 1 }, QString()));
        boxes.clear();
        child<QPushButton>(&tab, "btndelete")->click();
        QVERIFY2(boxes.texts().last().endsWith(BllText::staleCopyText()), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(BllSellOrder().GetOrder(sale.SalesOrderGUID).Stocks.value(0).PQuantity, 9.0);

        // The list read again shows the line of 9: now it goes.
        child<QPushButton>(&tab, "BtnFind")->click();
        g->selectionModel()->select(g->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        boxes.clear();
        child<QPushButton>(&tab, "btndelete")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("删除完成"));
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder")), 0);
    }

    // The company editor's copy: a hand-over to another salesman meanwhile
    // is not undone by a save of the old copy.
    void companyChangedMeanwhile_data() { TestDb::addBackendRows(); }
    void companyChangedMeanwhile()
    {
        TradingFixture f { TestDb::currentBackend() };
        REQUIRE_FIXTURE(f);
        addTradingCompany(1, QStringLiteral("C1"), QStringLiteral("华强电子"), QStringLiteral("李四"),
            QStringLiteral("0755-1"), QStringLiteral("深圳"));
        const TModelcustomer read = BllCustomer::GetCustomerByCode(QStringLiteral("C1"), 1);
        QVERIFY(f.pool().GetConn()->BeginTrans());
        QVERIFY(BllCustomer::StillAsRead(read));
        f.pool().GetConn()->RollbackTrans();
        QVERIFY(f.pool().ExecAnSql(QStringLiteral("update Customer set AddUserID = 7 where CustomerGUID = :g"),
                    { { QStringLiteral("g"), read.CustomerGuid } })
            == 1);
        QVERIFY(f.pool().GetConn()->BeginTrans());
        QVERIFY(!BllCustomer::StillAsRead(read));
        f.pool().GetConn()->RollbackTrans();
    }
};

QTEST_MAIN(TestReadCopies)
#include "tst_readcopies.moc"
