// Sales returns on both back ends: the return rows themselves, and a return
// applied to a stored sales order, which lowers the order line and the amount
// due, writes the return rows and puts the pieces back into stock in one
// batch, or, when any step fails, changes nothing at all.
#include "core/Decimal.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/Utils.h"
#include "core/bll/OrderMoney.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/SaleReturnUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/DBModal.h"
#include "core/db/SqlDialect.h"
#include "core/db/UpdateDataBase.h"
#include "platform/Clock.h"
#include "tests/support/SalesLines.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QTest>

namespace
{

/// Brings the fresh database up to this release's schema, as start-up does.
bool upgrade(TDataModule1& module)
{
    return TestDb::upgrade(*module.ADOConnection1);
}

const QDateTime kNow(QDate(2011, 3, 20), QTime(14, 30, 15, 250));

int countRows(TBaseDbMrg& pool, const QString& table)
{
    auto q = pool.OpenDatasetOrRaise(QStringLiteral("select count(*) as n from %1").arg(table));
    const int n = q->AsInteger(QStringLiteral("n"));
    q->Close();
    return n;
}

/// The quantity of the one stock line of a part; -1 when there is none.
double stockOf(TBaseDbMrg& pool, const QString& model)
{
    auto q = pool.OpenDatasetOrRaise(
        QStringLiteral("select PQuantity from ic where PModel = :m"), { { QStringLiteral("m"), model } });
    const double quantity = q->IsEmpty() ? -1 : q->AsFloat(QStringLiteral("PQuantity"));
    const int rows = q->RecordCount();
    q->Close();
    return rows > 1 ? -2 : quantity;
}

TModelsimpleIC stockLine(const QString& model, double quantity)
{
    TModelsimpleIC s;
    s.ICGUID = NewGuidText();
    s.PModel = model;
    s.PProductor = QStringLiteral("ST");
    s.PProductDate = QStringLiteral("11+");
    s.PPackage = QStringLiteral("DIP8");
    s.StoreLocation = QStringLiteral("B2");
    s.CompanyCode = QStringLiteral("S001");
    s.PQuantity = quantity;
    s.PCostPrice = 1.5;
    s.PPrice = 3;
    return s;
}

/// A sales order at tax rate 17 with two lines of 10 pieces at 2.5
/// (amount due 2 × 29.25), as the entry screen stores it.
TModelSellOrderEx twoLineOrder()
{
    TModelSellOrderEx o;
    o.SalesOrderGUID = NewGuidText();
    o.OrderCode = QStringLiteral("CK201103200001");
    o.CompanyCode = QStringLiteral("C001");
    o.CompanyName = QStringLiteral("客户公司");
    o.OrderDate = kNow.addDays(-1);
    o.PayStatus = 2;
    o.PayAmount = 0;
    o.NeedPay = 58.5;
    o.TaxRate = 17;
    o.CreateTime = kNow.addDays(-1);
    o.AddUserID = 1;
    o.AddUserName = QStringLiteral("admin");
    for (int i = 0; i < 2; ++i) {
        TModelSellOrderDetail d = salesLine(o.SalesOrderGUID, i);
        d.PRemark = QStringLiteral("line %1").arg(i);
        o.Stocks.append(d);
    }
    return o;
}

void compareOrders(const TModelSellOrderEx& actual, const TModelSellOrderEx& expected)
{
    QCOMPARE(actual.SalesOrderGUID, expected.SalesOrderGUID);
    QCOMPARE(actual.NeedPay, expected.NeedPay);
    QCOMPARE(actual.PayAmount, expected.PayAmount);
    QCOMPARE(actual.PayStatus, expected.PayStatus);
    QCOMPARE(actual.Stocks.size(), expected.Stocks.size());
    for (qsizetype i = 0; i < actual.Stocks.size(); ++i) {
        QCOMPARE(actual.Stocks[i].SalesOrderDetailGUID, expected.Stocks[i].SalesOrderDetailGUID);
        QCOMPARE(actual.Stocks[i].PQuantity, expected.Stocks[i].PQuantity);
        QCOMPARE(actual.Stocks[i].PaymentAmount, expected.Stocks[i].PaymentAmount);
        QCOMPARE(actual.Stocks[i].PaymentTaxAmount, expected.Stocks[i].PaymentTaxAmount);
    }
}

} // namespace

class TestReturns : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ResetLoginGlobals();
        CurUserID = 7;
        CurUserName = QStringLiteral("退货员");
        platform::setClock([] { return kNow; });
    }
    void cleanup() { platform::setClock({}); }

    void returnRows_data() { TestDb::addBackendRows(); }
    void returnRows()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        ScriptedAnswerer boxes;
        BLLsaleReturn bll;

        // 3 pieces at 1.23456, tax rate 17, as the return screen fills it.
        TModelSellReturn r;
        r.SalesReturnGUID = NewGuidText();
        r.CreateTime = kNow;
        r.PModel = QStringLiteral("LM317");
        r.PProductor = QStringLiteral("TI");
        r.PPackage = QStringLiteral("TO-220");
        r.PProductDate = QStringLiteral("10+");
        r.PQuantity = 3;
        r.PUnit = QStringLiteral("PCS");
        r.Pprice = 1.23456;
        r.Amount = 3 * 1.23456;
        r.TaxAmount = 4.33;
        r.AddUserid = 7;
        r.AddUsername = QStringLiteral("退货员");
        r.Remark = QStringLiteral("质量问题");
        r.OrderCode = QStringLiteral("CK201103150001");
        r.SalesOrderGUID = NewGuidText();
        r.SalesOrderDetailGUID = NewGuidText();
        r.CompanyCode = QStringLiteral("C001");
        r.CompanyName = QStringLiteral("客户公司");
        QVERIFY(bll.Add(r));
        QVERIFY(bll.Exists(r.SalesReturnGUID));
        QVERIFY(!bll.Exists(NewGuidText()));

        const TModelSellReturn read = bll.Get(r.SalesReturnGUID);
        QVERIFY(read.SalesReturnID > 0);
        QCOMPARE(read.SalesReturnGUID, r.SalesReturnGUID);
        QCOMPARE(read.CreateTime, kNow);
        QCOMPARE(read.PModel, r.PModel);
        QCOMPARE(read.PProductor, r.PProductor);
        QCOMPARE(read.PPackage, r.PPackage);
        QCOMPARE(read.PProductDate, r.PProductDate);
        QCOMPARE(read.PQuantity, 3.0);
        QCOMPARE(read.PUnit, r.PUnit);
        QCOMPARE(read.Pprice, 1.2346);
        QCOMPARE(read.Amount, 3.7037);
        QCOMPARE(read.TaxAmount, 4.33);
        QCOMPARE(read.AddUserid, 7);
        QCOMPARE(read.AddUsername, r.AddUsername);
        QCOMPARE(read.Remark, r.Remark);
        QCOMPARE(read.OrderCode, r.OrderCode);
        QCOMPARE(read.SalesOrderGUID, r.SalesOrderGUID);
        QCOMPARE(read.SalesOrderDetailGUID, r.SalesOrderDetailGUID);
        QCOMPARE(read.CompanyCode, r.CompanyCode);
        QCOMPARE(read.CompanyName, r.CompanyName);

        // Lists by condition, in the order stored.
        TModelSellReturn second = r;
        second.SalesReturnGUID = NewGuidText();
        second.OrderCode = QStringLiteral("CK201103150002");
        QVERIFY(bll.Add(second));
        const QList<TModelSellReturn> ofFirst = bll.Getlist(
            QStringLiteral("OrderCode = :c"), { { QStringLiteral("c"), QStringLiteral("CK201103150001") } });
        QCOMPARE(ofFirst.size(), 1);
        QCOMPARE(ofFirst.first().SalesReturnGUID, r.SalesReturnGUID);
        QVERIFY(bll.Getlist(QStringLiteral("OrderCode = :c"), { { QStringLiteral("c"), QStringLiteral("none") } })
                    .isEmpty());
        const QList<TModelSellReturn> all = bll.Getlist({});
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[1].SalesReturnGUID, second.SalesReturnGUID);

        // Rewritten and deleted.
        TModelSellReturn changed = read;
        changed.PQuantity = 2;
        changed.PPackage = QStringLiteral("SOT-223");
        changed.Remark = QStringLiteral("改");
        QVERIFY(bll.Update(changed));
        QCOMPARE(bll.Get(r.SalesReturnGUID).PQuantity, 2.0);
        QCOMPARE(bll.Get(r.SalesReturnGUID).PPackage, QStringLiteral("SOT-223"));
        QCOMPARE(bll.Get(r.SalesReturnGUID).Remark, QStringLiteral("改"));
        QVERIFY(bll.Del(changed));
        QVERIFY(!bll.Del(changed));
        QVERIFY(!bll.Update(changed));
        QVERIFY(bll.Del(second.SalesReturnGUID));
        const TModelSellReturn missing = bll.Get(r.SalesReturnGUID);
        QCOMPARE(missing.SalesReturnID, 0);
        QCOMPARE(missing.SalesReturnGUID, QString());
        QVERIFY(bll.Getlist({}).isEmpty());
        QVERIFY(boxes.shown().isEmpty());
    }

    // A return for the second line only: that line, one return row and one
    // stock line change; then a return for a part with no stock line.
    // Returns in parts: each return is priced as its pieces were billed, to
    // the cent, but never more than is left of the line, and the return that
    // takes the last pieces takes what is left; so a line's returns never
    // add up to more than it billed, and after each one the amount due is
    // what the remaining lines and the charges make.
    void partReturnsLeaveNoRemainder_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("charges");
        QTest::addColumn<QList<double>>("returns");
        QTest::addColumn<QList<double>>("returned");
        QTest::addColumn<QList<double>>("needAfter");
        struct Case {
            const char* name;
            double price;
            double quantity;
            double charges;
            QList<double> returns;
            QList<double> returned;
            QList<double> needAfter;
        };
        const Case cases[] = {
            // 10 × 2.5 × 1.17 = 29.25; each half 14.625 → 14.63, the last
            // takes the 14.62 left.
            { "29.25 in halves", 2.5, 10, 0, { 5, 5 }, { 14.63, 14.62 }, { 14.62, 0 } },
            // 10 × 0.11 × 1.17 = 1.287 → 1.29; each half 0.6435 → 0.64.
            { "two halves", 0.11, 10, 7, { 5, 5 }, { 0.64, 0.65 }, { 7.65, 7 } },
            // The price is stored as 1.2346: 3 × 1.444482 → 4.33.
            { "three thirds", 1.23456, 3, 0, { 1, 1, 1 }, { 1.44, 1.44, 1.45 }, { 2.89, 1.45, 0 } },
            { "a part only", 2.5, 10, 0, { 4 }, { 11.7 }, { 17.55 } },
            { "sub-cent price", 0.0013, 1000, 2.5, { 333, 667 }, { 0.51, 1.01 }, { 3.51, 2.5 } },
            // 3 × 0.005 = 0.015 → 0.02; a piece's own 0.005 → 0.01.
            { "shares past the line", 0.005, 3, 0, { 1, 1, 1 }, { 0.01, 0.01, 0 }, { 0.01, 0, 0 } },
        };
        for (DbBackend b : TestDb::backends())
            for (const Case& c : cases)
                QTest::addRow("%s, %s", qPrintable(SqlDialect::backendName(b)), c.name)
                    << int(b) << c.price << c.quantity << c.charges << c.returns << c.returned << c.needAfter;
    }
    void partReturnsLeaveNoRemainder()
    {
        QFETCH(int, backend);
        QFETCH(double, price);
        QFETCH(double, quantity);
        QFETCH(double, charges);
        QFETCH(QList<double>, returns);
        QFETCH(QList<double>, returned);
        QFETCH(QList<double>, needAfter);
        TestDb db { DbBackend(backend) };
        REQUIRE_DB(db);
        auto module = db.connect();
        QVERIFY(upgrade(*module));
        ScriptedAnswerer boxes;
        BllSellOrder orders;
        TModelSellOrderEx o = twoLineOrder();
        o.Stocks.removeLast();
        TModelSellOrderDetail& d = o.Stocks.first();
        d.PQuantity = quantity;
        d.PPrice = price;
        d.PaymentAmount = OrderMoney::lineAmount(price, quantity);
        d.PaymentTaxAmount = OrderMoney::lineTaxAmount(price, quantity, 17);
        o.CarriageAmount = charges;
        o.NeedPay = OrderMoney::due(o);
        QVERIFY(orders.AddOrder(o));
        const double billed = d.PaymentTaxAmount;
        const double billedWithoutTax = d.PaymentAmount;
        TModelSellOrderEx order = orders.GetOrder(o.SalesOrderGUID);
        for (int i = 0; i < returns.size(); ++i) {
            QVERIFY(BLLsaleReturn().submitReturn(order, { returns[i] }, QString()));
            const TModelSellOrderEx after = orders.GetOrder(o.SalesOrderGUID);
            QCOMPARE(after.NeedPay, needAfter[i]);
            QCOMPARE(after.NeedPay, RoundDecimal(4, after.Stocks[0].PaymentTaxAmount + after.CarriageAmount));
        }
        // The stored return rows and what is left of the line add up to
        // what the line billed, with and without tax.
        const QList<TModelSellReturn> rows = BLLsaleReturn().Getlist(
            QStringLiteral("SalesOrderDetailGUID = :k"), { { QStringLiteral("k"), d.SalesOrderDetailGUID } });
        QCOMPARE(rows.size(), returns.size());
        const TModelSellOrderEx last = orders.GetOrder(o.SalesOrderGUID);
        QList<double> taxAmounts { last.Stocks[0].PaymentTaxAmount };
        QList<double> amounts { last.Stocks[0].PaymentAmount };
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].TaxAmount, returned[i]);
            taxAmounts << rows[i].TaxAmount;
            amounts << rows[i].Amount;
        }
        QCOMPARE(Decimal::sum(4, taxAmounts), billed);
        QCOMPARE(Decimal::sum(4, amounts), billedWithoutTax);
        if (last.Stocks[0].PQuantity == 0) {
            QCOMPARE(last.Stocks[0].PaymentAmount, 0.0);
            QCOMPARE(last.Stocks[0].PaymentTaxAmount, 0.0);
        }
        QVERIFY(boxes.shown().isEmpty());
    }

    void returnMovesStockBack_data() { TestDb::addBackendRows(); }
    void returnMovesStockBack()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        QVERIFY(upgrade(*module));
        ScriptedAnswerer boxes;
        BllSellOrder orders;
        TModelsimpleIC stock = stockLine(QStringLiteral("NE555_1"), 10);
        QVERIFY(BllSimpleIC::AddSimple(false, stock));
        const TModelSellOrderEx stored = twoLineOrder();
        QVERIFY(orders.AddOrder(stored));

        TModelSellOrderEx order = orders.GetOrder(stored.SalesOrderGUID);
        QVERIFY(BLLsaleReturn().submitReturn(order, { 0, 4 }, QStringLiteral("坏了")));
        QVERIFY(!pool.GetConn()->InTransaction());

        // The order as stored now, and the caller's copy alike.
        const TModelSellOrderEx after = orders.GetOrder(stored.SalesOrderGUID);
        QCOMPARE(after.Stocks[0].PQuantity, 10.0);
        QCOMPARE(after.Stocks[0].PaymentAmount, 25.0);
        QCOMPARE(after.Stocks[1].PQuantity, 6.0);
        QCOMPARE(after.Stocks[1].PaymentAmount, 15.0);
        QCOMPARE(after.Stocks[1].PaymentTaxAmount, 17.55);
        QCOMPARE(after.NeedPay, 46.8); // 58.5 - 11.7
        QCOMPARE(after.PayStatus, 2);
        compareOrders(order, after);

        const QList<TModelSellReturn> rows = BLLsaleReturn().Getlist({});
        QCOMPARE(rows.size(), 1);
        const TModelSellReturn& r = rows.first();
        QCOMPARE(r.PQuantity, 4.0);
        QCOMPARE(r.Pprice, 2.5);
        QCOMPARE(r.Amount, 10.0);
        QCOMPARE(r.TaxAmount, 11.7);
        QCOMPARE(r.PModel, QStringLiteral("NE555_1"));
        QCOMPARE(r.PProductor, QStringLiteral("ST"));
        QCOMPARE(r.PPackage, QStringLiteral("DIP8"));
        QCOMPARE(r.PProductDate, QStringLiteral("11+"));
        QCOMPARE(r.PUnit, QStringLiteral("PCS"));
        QCOMPARE(r.Remark, QStringLiteral("坏了"));
        QCOMPARE(r.OrderCode, stored.OrderCode);
        QCOMPARE(r.SalesOrderGUID, stored.SalesOrderGUID);
        QCOMPARE(r.SalesOrderDetailGUID, stored.Stocks[1].SalesOrderDetailGUID);
        QCOMPARE(r.CompanyCode, stored.CompanyCode);
        QCOMPARE(r.CompanyName, stored.CompanyName);
        QCOMPARE(r.AddUserid, 7);
        QCOMPARE(r.AddUsername, QStringLiteral("退货员"));
        QCOMPARE(r.CreateTime, kNow);

        QCOMPARE(stockOf(pool, QStringLiteral("NE555_1")), 14.0);
        QCOMPARE(stockOf(pool, QStringLiteral("NE555_0")), -1.0);
        QCOMPARE(countRows(pool, QStringLiteral("ic")), 1);

        // The first line's part has no stock line: one is made.
        QVERIFY(BLLsaleReturn().submitReturn(order, { 2 }, QString()));
        QCOMPARE(stockOf(pool, QStringLiteral("NE555_0")), 2.0);
        QCOMPARE(stockOf(pool, QStringLiteral("NE555_1")), 14.0);
        QCOMPARE(orders.GetOrder(stored.SalesOrderGUID).Stocks[0].PQuantity, 8.0);
        QCOMPARE(BLLsaleReturn().Getlist({}).size(), 2);

        // Nothing entered: the header is written back unchanged.
        QVERIFY(BLLsaleReturn().submitReturn(order, {}, QString()));
        compareOrders(orders.GetOrder(stored.SalesOrderGUID), order);
        QCOMPARE(BLLsaleReturn().Getlist({}).size(), 2);
        QVERIFY(boxes.shown().isEmpty());
    }

    // Two desks return goods of one order, each from the copy it read
    // before the other's return: every return is checked against and
    // applied to what is stored, so none goes past the line and neither
    // return's changes are lost.
    void returnsFromTwoCopies_data() { TestDb::addBackendRows(); }
    void returnsFromTwoCopies()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        QVERIFY(upgrade(*module));
        ScriptedAnswerer boxes;
        BllSellOrder orders;
        const TModelSellOrderEx stored = twoLineOrder();
        QVERIFY(orders.AddOrder(stored));
        TModelSellOrderEx first = orders.GetOrder(stored.SalesOrderGUID);
        TModelSellOrderEx second = first;

        QVERIFY(BLLsaleReturn().submitReturn(first, { 0, 6 }, QString()));
        // 6 of the 4 pieces left: refused, though the copy still shows 10.
        const TModelSellOrderEx before = second;
        QVERIFY(!BLLsaleReturn().submitReturn(second, { 0, 6 }, QString()));
        compareOrders(second, before);
        // Another line and what is left of the first: both changes stay.
        QVERIFY(BLLsaleReturn().submitReturn(second, { 2, 4 }, QString()));
        const TModelSellOrderEx after = orders.GetOrder(stored.SalesOrderGUID);
        QCOMPARE(after.Stocks[0].PQuantity, 8.0);
        QCOMPARE(after.Stocks[1].PQuantity, 0.0);
        QCOMPARE(after.Stocks[1].PaymentAmount, 0.0);
        QCOMPARE(after.NeedPay, 23.4); // 58.5 - 17.55 - 5.85 - 11.7
        compareOrders(second, after);
        QCOMPARE(countRows(pool, QStringLiteral("SalesReturn")), 3);
        QCOMPARE(stockOf(pool, QStringLiteral("NE555_1")), 10.0);
        QCOMPARE(stockOf(pool, QStringLiteral("NE555_0")), 2.0);
        QVERIFY(!BLLsaleReturn().submitReturn(first, { 0, 1 }, QString()));
        QVERIFY(boxes.shown().isEmpty());
    }

    // A step of the return fails: the database and the caller's order stay
    // as they were, and the same return succeeds once the fault is gone.
    void failedReturnChangesNothing_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("broken");
        for (DbBackend b : TestDb::backends()) {
            const QByteArray name = SqlDialect::backendName(b).toUtf8();
            for (const char* table : { "SalesReturn", "SalesOrderDetail", "ic", "SalesOrder", "" })
                QTest::newRow(name + ": " + (*table ? table : "more than the line"))
                    << int(b) << QString::fromLatin1(table);
        }
    }
    void failedReturnChangesNothing()
    {
        QFETCH(QString, broken);
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        QVERIFY(upgrade(*module));
        ScriptedAnswerer boxes;
        BllSellOrder orders;
        TModelsimpleIC stock = stockLine(QStringLiteral("NE555_1"), 1);
        QVERIFY(BllSimpleIC::AddSimple(false, stock));
        const TModelSellOrderEx stored = twoLineOrder();
        QVERIFY(orders.AddOrder(stored));
        TModelSellOrderEx order = orders.GetOrder(stored.SalesOrderGUID);
        const TModelSellOrderEx before = order;

        QList<double> quantities { 3, 4 };
        if (broken.isEmpty())
            quantities = { 3, 10.5 };
        else
            QVERIFY(pool.ExecAnSql(QStringLiteral("alter table %1 rename to %1_gone").arg(broken)) >= 0);
        QVERIFY(!BLLsaleReturn().submitReturn(order, quantities, QStringLiteral("坏了")));
        QVERIFY(!pool.GetConn()->InTransaction());
        if (!broken.isEmpty())
            QVERIFY(pool.ExecAnSql(QStringLiteral("alter table %1_gone rename to %1").arg(broken)) >= 0);

        compareOrders(order, before);
        compareOrders(orders.GetOrder(stored.SalesOrderGUID), before);
        QCOMPARE(countRows(pool, QStringLiteral("SalesReturn")), 0);
        QCOMPARE(countRows(pool, QStringLiteral("ic")), 1);
        QCOMPARE(stockOf(pool, QStringLiteral("NE555_1")), 1.0);
        QCOMPARE(countRows(pool, QStringLiteral("IClack")), 0);

        // With the fault gone the same return goes through whole.
        boxes.clear();
        QVERIFY(BLLsaleReturn().submitReturn(order, { 2, 4 }, QStringLiteral("坏了")));
        QCOMPARE(countRows(pool, QStringLiteral("SalesReturn")), 2);
        QCOMPARE(stockOf(pool, QStringLiteral("NE555_1")), 5.0);
        QCOMPARE(stockOf(pool, QStringLiteral("NE555_0")), 2.0);
        QCOMPARE(orders.GetOrder(stored.SalesOrderGUID).NeedPay, 40.95); // 58.5 - 5.85 - 11.7
        QVERIFY(boxes.shown().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReturns)
#include "tst_returns.moc"
