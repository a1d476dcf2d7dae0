// Purchase and sales orders on both back ends: order numbers through a day
// (prefixes, a changed sales prefix, midnight, past the 9999th order), two
// connections drawing numbers at once, an order stored, read back, changed
// and deleted, and batches that fail leaving nothing behind.
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/OrderKind.h"
#include "core/bll/OrderUnit.h"
#include "core/db/DBModal.h"
#include "core/db/UpdateDataBase.h"
#include "platform/Clock.h"
#include "tests/support/FixedClock.h"
#include "tests/support/SalesLines.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QSemaphore>
#include <QSet>
#include <QTest>
#include <QThread>

namespace
{

/// Brings the fresh database up to this release's schema, as start-up does.
bool upgrade(TDataModule1& module)
{
    return TestDb::upgrade(*module.ADOConnection1);
}

const QDate kDay(2011, 3, 15);

// Table and condition become part of the SQL text, so values belong in `params`. Both go in
// through one `arg` call, which fills the two places in a single pass, and an empty `where` counts
// the whole table.
int countRows(TBaseDbMrg& pool, const QString& table, const QString& where = {}, const SqlParams& params = {})
{
    return TestDb::count(pool,
        QStringLiteral("select count(*) from %1%2")
            .arg(table, where.isEmpty() ? QString() : QStringLiteral(" where ") + where),
        params);
}

// Builds the order in memory only; storing it is up to the caller. Some values carry more decimals
// than are kept, so that reading back shows the rounding: 10.123456 comes back as 10.1235, the
// quantity 2.346 as 2.35 and the cost 1.23456 as 1.2346.
TModelInstockEx purchaseOrder(const QString& code, const QDateTime& created, int lines = 2)
{
    TModelInstockEx o;
    o.InStockGUID = NewGuidText();
    o.OrderCode = code;
    o.CompanyCode = QStringLiteral("S001");
    o.CompanyName = QStringLiteral("深圳供应商");
    o.Linkman = QStringLiteral("王五");
    o.Phone = QStringLiteral("0755-1234");
    o.Fax = QStringLiteral("0755-5678");
    o.Address = QStringLiteral("华强北");
    // A day before `kDay` and at midnight, so that a mix-up with `CreateTime` would show when the
    // order is read back.
    o.InStockDate = QDateTime(QDate(2011, 3, 14), QTime(0, 0));
    o.BuyerUserID = 0;
    o.BuyerUserName = QStringLiteral("buyer");
    o.PayStatus = 2;
    o.PayCurrency = 1;
    o.PayMethod = 2;
    o.PayAmount = 10.123456;
    o.TaxRate = 17;
    o.ReceiveMan = QStringLiteral("收货人");
    o.CarriageAmount = 5.5;
    o.OthersAmount = 1.25;
    o.Remark = QStringLiteral("备注");
    o.CreateTime = created;
    o.AddUserID = 1;
    o.AddUserName = QStringLiteral("admin");
    o.UpdateTime = created;
    o.UpdateUserID = 1;
    for (int i = 0; i < lines; ++i) {
        TModelInstockOrderDetail d;
        d.InStockDetailGUID = NewGuidText();
        // Each line gets its own part number, LM317_A and LM318_A for two lines, so that lines
        // swapped or repeated on reading are noticed.
        d.PModel = QStringLiteral("LM%1_A").arg(317 + i);
        d.PProductor = QStringLiteral("TI");
        d.PProductDate = QStringLiteral("10+");
        d.PPackage = QStringLiteral("TO-220");
        d.Punit = QStringLiteral("PCS");
        d.PQuantity = 2.346;
        d.PCostPrice = 1.23456;
        d.PPrice = 2.5;
        d.StoreLocation = QStringLiteral("A1");
        d.CompanyCode = QStringLiteral("S001");
        d.PayAmount = 2.9;
        d.PayTaxAmount = 3.39;
        d.PMemo = QStringLiteral("memo");
        d.Description = QStringLiteral("desc");
        d.Packaging = QStringLiteral("管装");
        d.Marking = QStringLiteral("MK");
        // The link from line to header. `GetDetailOrders` and `DelDetailOrderByMainGuid` are later
        // called with this same key to reach the lines.
        d.InstockGuid = o.InStockGUID;
        o.Stocks.append(d);
    }
    return o;
}

// The sales counterpart of `purchaseOrder`, also in memory only. The line values come from
// `salesLine`, and the loop adds only the fields that helper's callers here want different;
// `salesOrderLife` relies on the first line being 10 pieces at 2.5.
TModelSellOrderEx salesOrder(const QString& code, const QDateTime& created, int lines = 2)
{
    TModelSellOrderEx o;
    o.SalesOrderGUID = NewGuidText();
    o.OrderCode = code;
    o.CompanyCode = QStringLiteral("C001");
    o.CompanyName = QStringLiteral("客户公司");
    o.Linkman = QStringLiteral("李四");
    o.Phone = QStringLiteral("010-1");
    o.Fax = QStringLiteral("010-2");
    o.Address = QStringLiteral("北京");
    o.OrderDate = QDateTime(QDate(2011, 3, 15), QTime(9, 30));
    o.SalesStatus = 1;
    o.SalesDate = QDateTime(QDate(2011, 3, 16), QTime(10, 0));
    o.ReleaseMethod = QStringLiteral("货运");
    o.SalesUserID = 3;
    o.SalesUserName = QStringLiteral("seller");
    o.SalePart = QStringLiteral("销售一部");
    o.Deliverdate = QDateTime(QDate(2011, 3, 17), QTime(11, 0));
    // One digit past the four decimals kept; it reads back as 100.0001.
    o.DepositAmount = 100.00005;
    o.PayStatus = 3;
    o.PayCurrency = 2;
    o.PayMethod = 3;
    o.PayAmount = 50;
    o.NeedPay = 29.25;
    o.TaxRate = 17;
    o.Deliveryman = QStringLiteral("送货人");
    o.CarriageAmount = 2;
    o.OthersAmount = 3;
    o.ReceMoneyman = QStringLiteral("收款人");
    o.Remark = QStringLiteral("r");
    o.DataFrom = 1;
    o.CreateTime = created;
    o.AddUserID = 1;
    o.AddUserName = QStringLiteral("admin");
    o.UpdateUserID = 1;
    o.UpdateTime = created;
    o.Recvmoneydate = QDate(2011, 4, 1);
    for (int i = 0; i < lines; ++i) {
        TModelSellOrderDetail d = salesLine(o.SalesOrderGUID, i);
        d.PModelReplace = QStringLiteral("SE555");
        d.PRemark = QStringLiteral("line");
        // Has no column to go to: `salesOrderLife` checks that it reads back empty.
        d.ReplaceModel = QStringLiteral("in memory only");
        o.Stocks.append(d);
    }
    return o;
}

/// A field of an order record by its column name, as the record holds it
/// (through the column list its business class reads and writes with).
template <typename Record> QVariant fieldOf(const Record& r, const QString& column)
{
    // The members have different types, so the list holds them in a variant and `std::visit` turns
    // whichever one it is into a QVariant. Names match without letter case, so a test may spell a
    // column differently from the list.
    for (const RecordColumn<Record>& c : recordColumns<Record>())
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return std::visit([&](auto m) { return QVariant::fromValue(r.*m); }, c.member);
    return QStringLiteral("(no column %1)").arg(column);
}

/// What a field of a record read back holds: the value written (none
/// given) or the one given (money to 4 decimals, quantities to 2).
struct Field {
    const char* column;
    // An invalid QVariant means "none given", so 0 or an empty text still counts as a given value.
    // Give money and quantities as doubles (17.0, not 17): only when both sides are doubles does
    // `compareFields` compare them as numbers.
    QVariant value = {};
};

/// Every field of the list of a record read back holds what it should;
/// false (after the failure) at the first that does not.
template <typename Record>
[[nodiscard]] bool compareFields(const Record& read, const Record& written, const QList<Field>& fields)
{
    for (const Field& f : fields) {
        const QString column = QLatin1String(f.column);
        const QVariant expected = f.value.isValid() ? f.value : fieldOf(written, column);
        const QVariant actual = fieldOf(read, column);
        // Makes the failure message name the field, such as read.PayAmount, since file and line
        // are the same for every field compared here.
        const QByteArray name = QByteArrayLiteral("read.") + f.column;
        // Money and quantities compare as QCOMPARE compares numbers.
        const bool same = actual.typeId() == QMetaType::Double && expected.typeId() == QMetaType::Double
            ? QTest::qCompare(actual.toDouble(), expected.toDouble(), name.constData(), "expected", __FILE__, __LINE__)
            : QTest::qCompare(actual, expected, name.constData(), "expected", __FILE__, __LINE__);
        // `qCompare` records the failure but does not leave the test function. The false result
        // has to travel up so that the caller can return.
        if (!same)
            return false;
    }
    return true;
}

// Times are on `kDay` unless another day is given, as the midnight test does. Orders and clock
// both take their times from here and so stay in step.
QDateTime at(int hour, int minute, int second = 0, const QDate& day = kDay)
{
    return QDateTime(day, QTime(hour, minute, second));
}

} // namespace

// Runs the numbering rule first on plain values and then through `BllInStockOrder` and
// `BllSellOrder` on a database. Each database test makes its own `TestDb`, so orders and counters
// do not pass from one test to the next. What the tests do share is global: the logged-in user,
// the sales prefix and the clock, which `init` and `cleanup` look after. Most expected numbers
// depend on three things set in step: the clock, the creation time of the orders and the order in
// which they are saved.
class TestOrders : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The reset has to come first: it also clears the current user, and would undo the two
        // assignments below.
        ResetLoginGlobals();
        CurUserID = 1;
        CurUserName = QStringLiteral("admin");
    }
    // Runs after a failed test too, so a fixed time never reaches the next one.
    void cleanup() { platform::setClock({}); }

    // ----- the number rule -----

    void numberRule_data()
    {
        // The rows describe one rule: take the larger of the last code's sequence and the last
        // number issued, add one, and write it after prefix and day with at least four digits. A
        // last code without a readable sequence counts as 0.
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("lastCode");
        QTest::addColumn<int>("lastIssued");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first of the day") << "RK"
                                          << "" << 0 << "RK201103150001";
        // Blanks alone are the same as no last code.
        QTest::newRow("blank last code") << "RK"
                                         << "   " << 0 << "RK201103150001";
        QTest::newRow("after 9") << "RK"
                                 << "RK201103150009" << 0 << "RK201103150010";
        // Only the sequence of the last code is used. Its prefix need not match the one asked for,
        // so changing the prefix does not start the count again.
        QTest::newRow("other prefix last") << "XS"
                                           << "CK201103150005" << 0 << "XS201103150006";
        QTest::newRow("sales after purchase prefix") << "CK"
                                                     << "RK201103150041" << 0 << "CK201103150042";
        // Four digits are a minimum width, not a limit: 9999 + 1 is written as 10000 and does not
        // wrap to 0000.
        QTest::newRow("past 9999") << "CK"
                                   << "CK201103159999" << 0 << "CK2011031510000";
        // The whole sequence behind the day has to be read. The last four digits alone would be
        // 0000 and bring back 0001.
        QTest::newRow("five digits go on") << "CK"
                                           << "CK2011031510000" << 0 << "CK2011031510001";
        // The larger of 9 and 12 is 12, so the next is 13. With the counter at 3 in the following
        // row, the 9 of the last code wins and the next is 10.
        QTest::newRow("counter ahead") << "RK"
                                       << "RK201103150009" << 12 << "RK201103150013";
        QTest::newRow("counter behind") << "RK"
                                        << "RK201103150009" << 3 << "RK201103150010";
        QTest::newRow("counter alone") << "RK"
                                       << "" << 7 << "RK201103150008";
        // This code does not contain the day, so its last four characters are read instead: 0041
        // leads to 42.
        QTest::newRow("edited code, four digits") << "RK"
                                                  << "RK-OLD-0041" << 0 << "RK201103150042";
        // The last four characters are no number, which leaves 0 and, with no counter either, the
        // first number of the day.
        QTest::newRow("edited code, no digits") << "RK"
                                                << "PASTED" << 0 << "RK201103150001";
        QTest::newRow("edited code, counter") << "RK"
                                              << "PASTED" << 5 << "RK201103150006";
    }
    void numberRule()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, lastCode);
        QFETCH(int, lastIssued);
        QFETCH(QString, expected);
        // The day is passed in and nothing is read from database or clock, so these rows pin the
        // rule down on its own.
        QCOMPARE(OrderNumbering::next(prefix, kDay, lastCode, lastIssued), expected);
    }

    void sequenceOf_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("sequence");
        // When the code contains the day asked for, everything behind it is the sequence.
        QTest::newRow("four digits") << "RK201103150123" << 123;
        // Reading a fixed four digits would give 2345 here.
        QTest::newRow("five digits") << "CK2011031512345" << 12345;
        // The digit in the prefix must not shift the search for the day: after K9 and 20110315
        // comes 0007.
        QTest::newRow("prefix with digits") << "K9201103150007" << 7;
        // The day asked for is the 15th and is not found in this code, so the last four digits
        // count: 0031 is 31.
        QTest::newRow("other day") << "RK201103140031" << 31;
        // -1 says that there is no sequence to read, which keeps this case apart from a sequence
        // of 0.
        QTest::newRow("no sequence") << "RK20110315ABCD" << -1;
        QTest::newRow("too short") << "R1" << -1;
    }
    void sequenceOf()
    {
        QFETCH(QString, code);
        QFETCH(int, sequence);
        QCOMPARE(OrderNumbering::sequenceOf(code, QStringLiteral("20110315")), sequence);
    }

    // ----- numbers on the database -----

    void numberingThroughADay_data() { TestDb::addBackendRows(); }
    void numberingThroughADay()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        QVERIFY(upgrade(*module));
        // Has to live until the end of the test: the last check asks it whether any message box
        // came up on the way.
        ScriptedAnswerer boxes;
        // The numbers take their day from this clock, while each order brings its own creation
        // time. The two have to be moved together by hand.
        FixedClock clock(at(8, 0));
        BllInStockOrder purchase;
        BllSellOrder sales;

        // Nothing today yet.
        QCOMPARE(purchase.GetMaxOrderNum(), QString());
        // Looking at the next number does not draw it: the first order saved below still gets
        // 0001.
        QCOMPARE(purchase.NextOrderCode(), QStringLiteral("RK201103150001"));
        QCOMPARE(sales.NextOrderCode(), QStringLiteral("CK201103150001"));

        // Numbers drawn while saving; each kind of order counts on its own.
        TModelInstockEx p1 = purchaseOrder(QStringLiteral("shown on the screen"), at(8, 0));
        // `AddNewOrder` ignores the code in the record and writes the drawn number into it, so the
        // text "shown on the screen" is gone afterwards.
        QVERIFY(purchase.AddNewOrder(p1));
        QCOMPARE(p1.OrderCode, QStringLiteral("RK201103150001"));
        clock.set(at(8, 5));
        TModelInstockEx p2 = purchaseOrder({}, at(8, 5));
        QVERIFY(purchase.AddNewOrder(p2));
        QCOMPARE(p2.OrderCode, QStringLiteral("RK201103150002"));
        QCOMPARE(purchase.GetMaxOrderNum(), QStringLiteral("RK201103150002"));
        QCOMPARE(purchase.GetOrder(p2.InStockGUID).OrderCode, QStringLiteral("RK201103150002"));
        TModelSellOrderEx s1 = salesOrder({}, at(8, 6));
        QVERIFY(sales.AddNewOrder(s1));
        // Two purchase orders already have numbers, yet the first sales order gets 0001.
        QCOMPARE(s1.OrderCode, QStringLiteral("CK201103150001"));

        // Pasted orders keep their numbers; the one created last counts, not
        // the highest.
        QVERIFY(purchase.AddOrder(purchaseOrder(QStringLiteral("RK201103150020"), at(9, 0))));
        // Lower than the 0020 pasted before it but created half an hour later, which makes it the
        // last code.
        QVERIFY(purchase.AddOrder(purchaseOrder(QStringLiteral("RK201103150009"), at(9, 30))));
        clock.set(at(10, 0));
        QCOMPARE(purchase.GetMaxOrderNum(), QStringLiteral("RK201103150009"));
        // The counter stands at 2 from the two drawn numbers and the last code at 9, so the next
        // is 10. Going by the highest number would give 21.
        QCOMPARE(purchase.NextOrderCode(), QStringLiteral("RK201103150010"));
        TModelInstockEx p3 = purchaseOrder({}, at(10, 0));
        QVERIFY(purchase.AddNewOrder(p3));
        QCOMPARE(p3.OrderCode, QStringLiteral("RK201103150010"));

        // A pasted number below those already drawn today never brings a
        // drawn number back.
        QVERIFY(purchase.AddOrder(purchaseOrder(QStringLiteral("RK201103150001"), at(10, 30))));
        clock.set(at(11, 0));
        // The last code is now 0001, but the counter has reached 10. The larger one wins and gives
        // 11; going by the last code alone would give 0002, which p2 has.
        QCOMPARE(purchase.NextOrderCode(), QStringLiteral("RK201103150011"));
        TModelInstockEx p4 = purchaseOrder({}, at(11, 0));
        QVERIFY(purchase.AddNewOrder(p4));
        QCOMPARE(p4.OrderCode, QStringLiteral("RK201103150011"));

        // Orders of yesterday do not count; the first order after midnight
        // starts again at 0001.
        clock.set(at(0, 0, 1, kDay.addDays(1)));
        QCOMPARE(purchase.GetMaxOrderNum(), QString());
        // The counter belongs to a day as well: yesterday's 11 has no effect on the 16th.
        QCOMPARE(purchase.NextOrderCode(), QStringLiteral("RK201103160001"));
        TModelInstockEx p5 = purchaseOrder({}, at(0, 0, 1, kDay.addDays(1)));
        QVERIFY(purchase.AddNewOrder(p5));
        QCOMPARE(p5.OrderCode, QStringLiteral("RK201103160001"));
        // Five orders with drawn numbers and three pasted ones, among them the pasted 0001 that
        // repeats the number of p1.
        QCOMPARE(countRows(pool, QStringLiteral("InStockOrder")), 8);
        QVERIFY(boxes.shown().isEmpty());
    }

    // Pasted numbers above the last drawn one are passed over when the
    // drawing reaches them.
    void pastedNumberNeverDrawn_data() { TestDb::addBackendRows(); }
    void pastedNumberNeverDrawn()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        QVERIFY(upgrade(*module));
        FixedClock clock(at(9, 0));
        BllSellOrder sales;
        TModelSellOrderEx first = salesOrder({}, at(9, 0), 1);
        QVERIFY(sales.AddNewOrder(first));
        QCOMPARE(first.OrderCode, QStringLiteral("CK201103150001"));
        QVERIFY(sales.AddOrder(salesOrder(QStringLiteral("CK201103150004"), at(9, 10), 1)));
        // Created last, so drawing goes on from its 2 and not from the 4 pasted before it.
        QVERIFY(sales.AddOrder(salesOrder(QStringLiteral("ck201103150002"), at(9, 20), 1)));
        QStringList drawn;
        for (int i = 0; i < 2; ++i) {
            clock.set(at(9, 30 + i));
            TModelSellOrderEx order = salesOrder({}, at(9, 30 + i), 1);
            QVERIFY(sales.AddNewOrder(order));
            drawn << order.OrderCode;
            // After 0003 was drawn, 4 would be next, but a pasted order holds it. The preview
            // already steps over it, just as the second draw does.
            if (i == 0)
                QCOMPARE(sales.NextOrderCode(), QStringLiteral("CK201103150005"));
        }
        QCOMPARE(drawn, QStringList({ QStringLiteral("CK201103150003"), QStringLiteral("CK201103150005") }));
        // The pasted order is still the only one with this number.
        QCOMPARE(countRows(*module->DBOperate, QStringLiteral("SalesOrder"), QStringLiteral("OrderCode = :c"),
                     { { QStringLiteral("c"), QStringLiteral("CK201103150004") } }),
            1);
    }

    void salesPrefixChanged_data() { TestDb::addBackendRows(); }
    void salesPrefixChanged()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        QVERIFY(upgrade(*module));
        FixedClock clock(at(9, 0));
        BllSellOrder sales;

        // The prefix is a global that this test changes below, so it is checked before anything is
        // built on it.
        QCOMPARE(MySellSign, QStringLiteral("CK"));
        QVERIFY(sales.AddOrder(salesOrder(QStringLiteral("CK201103150005"), at(9, 0))));
        MySellSign = QStringLiteral("XS");
        clock.set(at(9, 10));
        // The sequence goes on from CK...0005 under the new prefix: 5 + 1 gives XS...0006, not
        // XS...0001.
        QCOMPARE(sales.NextOrderCode(), QStringLiteral("XS201103150006"));
        TModelSellOrderEx order = salesOrder({}, at(9, 10));
        QVERIFY(sales.AddNewOrder(order));
        QCOMPARE(order.OrderCode, QStringLiteral("XS201103150006"));
        QVERIFY(sales.ExistsByOrderCode(QStringLiteral("XS201103150006")));
    }

    void pastTheNineThousandNineHundredNinetyNinth_data() { TestDb::addBackendRows(); }
    void pastTheNineThousandNineHundredNinetyNinth()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        QVERIFY(upgrade(*module));
        FixedClock clock(at(17, 0));
        BllSellOrder sales;

        // Stored so that a count that wrapped round to 0001 would show up as a second row with
        // this code, which the last check counts.
        QVERIFY(sales.AddOrder(salesOrder(QStringLiteral("CK201103150001"), at(8, 0), 0)));
        // Creating it at 16:59, after the 0001 of 8:00, makes 9999 the last code when drawing
        // starts at 17:00.
        QVERIFY(sales.AddOrder(salesOrder(QStringLiteral("CK201103159999"), at(16, 59), 0)));
        QStringList drawn;
        for (int i = 0; i < 2; ++i) {
            clock.set(at(17, i));
            TModelSellOrderEx order = salesOrder({}, at(17, i), 1);
            QVERIFY(sales.AddNewOrder(order));
            drawn << order.OrderCode;
        }
        // The second draw is the harder one: it has to read all five digits of 10000 to arrive at
        // 10001.
        QCOMPARE(drawn, QStringList({ QStringLiteral("CK2011031510000"), QStringLiteral("CK2011031510001") }));
        QCOMPARE(sales.NextOrderCode(), QStringLiteral("CK2011031510002"));
        QCOMPARE(countRows(*module->DBOperate, QStringLiteral("SalesOrder"), QStringLiteral("OrderCode = :c"),
                     { { QStringLiteral("c"), QStringLiteral("CK201103150001") } }),
            1);
    }

    // Two desktops draw numbers at the same moment: each on its own
    // connection and thread, started together.
    void twoConnectionsNumberAtOnce_data() { TestDb::addBackendRows(); }
    void twoConnectionsNumberAtOnce()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        QVERIFY(upgrade(*module));
        FixedClock clock(at(12, 0));
        constexpr int perDesktop = 25;

        // `ready` counts the desktops that are set up and `go` lets them off together. Without
        // them one thread could be through its orders before the other had connected.
        QSemaphore ready;
        QSemaphore go;
        QStringList codes[2];
        QString errors[2];
        // Each desktop writes only to its own places in `codes` and `errors`, and these are read
        // after both threads have ended, so no lock is needed.
        auto desktop = [&](int n) {
            try {
                // Each desktop opens a pool of its own inside its thread, so the two meet only in
                // the database.
                TBaseDbMrg pool(db.connectionString());
                BllSellOrder sales(&pool);
                ready.release();
                go.acquire();
                for (int i = 0; i < perDesktop; ++i) {
                    // All orders have the same creation time, so the last one created does not
                    // tell which number comes next. The text given as code has to be replaced by
                    // the drawn number.
                    TModelSellOrderEx order = salesOrder(QStringLiteral("desk %1").arg(n), at(12, 0), 2);
                    if (!sales.AddNewOrder(order)) {
                        // Failures are kept as text for the main thread. A check macro here would
                        // return from this lambda only and not from the test.
                        errors[n] = QStringLiteral("save %1 failed: %2").arg(i).arg(pool.GetConn()->lastError());
                        return;
                    }
                    codes[n] << order.OrderCode;
                }
            } catch (const std::exception& e) {
                errors[n] = QString::fromUtf8(e.what());
                // For a desktop that fails before it could report ready: without this,
                // `ready.acquire(2)` would wait forever.
                ready.release();
            }
        };
        std::unique_ptr<QThread> threads[2] = { std::unique_ptr<QThread>(QThread::create(desktop, 0)),
            std::unique_ptr<QThread>(QThread::create(desktop, 1)) };
        for (auto& t : threads)
            t->start();
        // Both permits are needed before either desktop is let go.
        ready.acquire(2);
        go.release(2);
        // The threads use locals of this function by reference, so both must have ended before the
        // results are read.
        for (auto& t : threads)
            QVERIFY(t->wait());
        QCOMPARE(errors[0], QString());
        QCOMPARE(errors[1], QString());

        const QStringList all = codes[0] + codes[1];
        QCOMPARE(all.size(), 2 * perDesktop);
        // A set drops duplicates, so equal sizes mean that no number was given out twice.
        QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), all.size());
        QStringList expected;
        // Beyond being unique, the numbers must have no gaps: 2 x 25 orders take exactly 0001 to
        // 0050.
        for (int i = 1; i <= 2 * perDesktop; ++i)
            expected << OrderNumbering::format(QStringLiteral("CK"), kDay, i);
        QStringList sorted = all;
        // Sorting as text gives number order here because all the sequences have four digits.
        sorted.sort();
        QCOMPARE(sorted, expected);
        // Every order was stored with its lines under the number it got.
        BllSellOrder sales;
        // Both desktops' pools are gone by now, so what this reads is what they committed. The
        // empty condition selects every order.
        const QList<TModelSellOrderEx> stored = sales.GetOrderList({});
        QCOMPARE(stored.size(), 2 * perDesktop);
        for (const TModelSellOrderEx& o : stored) {
            QVERIFY(all.contains(o.OrderCode));
            QCOMPARE(o.Stocks.size(), 2);
        }
    }

    // One desktop has drawn a number in a batch it has not committed yet;
    // the other waits for it and takes the next number.
    void numberHeldUntilCommit_data() { TestDb::addBackendRows(); }
    void numberHeldUntilCommit()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        FixedClock clock(at(14, 0));

        TBaseDbMrg first(db.connectionString());
        BllInStockOrder firstDesk(&first);
        // The batch stays open across `AddNewOrder`, so the number drawn there is not final until
        // `CommitBatch`.
        QVERIFY(firstDesk.StartBatch());
        TModelInstockEx a = purchaseOrder({}, at(14, 0));
        QVERIFY(firstDesk.AddNewOrder(a));
        QCOMPARE(a.OrderCode, QStringLiteral("RK201103150001"));

        QString secondCode;
        QString secondError;
        // The second desktop runs in a thread because its save may block on the first one's open
        // batch. In the main thread it would then block the commit it is waiting for.
        std::unique_ptr<QThread> second(QThread::create([&] {
            try {
                TBaseDbMrg pool(db.connectionString());
                TModelInstockEx b = purchaseOrder({}, at(14, 0));
                if (BllInStockOrder(&pool).AddNewOrder(b))
                    secondCode = b.OrderCode;
                else
                    secondError = pool.GetConn()->lastError();
            } catch (const std::exception& e) {
                secondError = QString::fromUtf8(e.what());
            }
        }));
        second->start();
        // Committing has to come before `wait`. The other way round, each side could wait for the
        // other: this thread for the second desktop, and that one for the number held here.
        QVERIFY(firstDesk.CommitBatch());
        QVERIFY(second->wait());
        QCOMPARE(secondError, QString());
        // The result is the same whether the second desktop asked before or after the commit. A
        // second 0001 would mean that it had not seen the number already drawn.
        QCOMPARE(secondCode, QStringLiteral("RK201103150002"));
    }

    // ----- an order's life -----

    void purchaseOrderLife_data() { TestDb::addBackendRows(); }
    void purchaseOrderLife()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        ScriptedAnswerer boxes;
        BllInStockOrder bll;
        // With milliseconds, so that a column or format that keeps whole seconds only would fail
        // the comparison.
        const QDateTime created(kDay, QTime(10, 11, 12, 345));

        TModelInstockEx order = purchaseOrder(QStringLiteral("RK201103150001"), created, 2);
        QVERIFY(bll.AddOrder(order));
        QVERIFY(bll.Exists(order.InStockGUID));
        QVERIFY(!bll.Exists(NewGuidText()));
        QVERIFY(bll.ExistsByOrderCode(QStringLiteral("rk201103150001"))); // codes compare without letter case
        QVERIFY(!bll.ExistsByOrderCode(QStringLiteral("RK201103150002")));

        // Read back: every column, quantities to 2 and money to 4 decimals.
        TModelInstockEx read = bll.GetOrder(order.InStockGUID);
        // The identity is given by the database, so only its being set can be checked.
        QVERIFY(read.InStockID > 0);
        // The header type is named because the column list belongs to it; the lines of the larger
        // record are compared separately below. On a mismatch the failure is already recorded, and
        // the return keeps the test from running on.
        if (!compareFields<TModelInstockOrder>(read, order,
                { { "InStockGUID" }, { "OrderCode" }, { "CompanyCode" }, { "CompanyName" }, { "Linkman" }, { "Phone" },
                    { "Fax" }, { "Address" }, { "InStockDate" }, { "BuyerUserName" }, { "PayStatus", 2 },
                    { "PayCurrency", 1 }, { "PayMethod", 2 }, { "PayAmount", 10.1235 }, { "TaxRate", 17.0 },
                    { "ReceiveMan" }, { "CarriageAmount", 5.5 }, { "OthersAmount", 1.25 }, { "Remark" },
                    { "CreateTime", created }, { "AddUserID", 1 }, { "AddUserName", QStringLiteral("admin") },
                    { "UpdateTime", created }, { "UpdateUserID", 1 } }))
            return;
        QCOMPARE(read.Stocks.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(read.Stocks.at(i).InStockDetailID > 0);
            // The given values are the rounded ones: 2.346 pieces read as 2.35 and a cost of
            // 1.23456 as 1.2346.
            if (!compareFields(read.Stocks.at(i), order.Stocks.at(i),
                    { { "InStockDetailGUID" }, { "PModel" }, { "PProductor" }, { "PProductDate" }, { "PPackage" },
                        { "Punit" }, { "PQuantity", 2.35 }, { "PCostPrice", 1.2346 }, { "PPrice", 2.5 },
                        { "StoreLocation" }, { "CompanyCode" }, { "PayAmount", 2.9 }, { "PayTaxAmount", 3.39 },
                        { "PMemo" }, { "Description" }, { "Packaging" }, { "Marking" },
                        { "InStockGUID", order.InStockGUID } }))
                return;
        }
        QCOMPARE(bll.GetDetailOrders(order.InStockGUID).size(), 2);

        // Changing it as the entry screen does: lines replaced and the header
        // rewritten in one batch.
        TModelInstockEx changed = read;
        changed.CompanyName = QStringLiteral("新供应商");
        changed.PayAmount = 99.99;
        changed.CreateTime = created.addSecs(60);
        changed.Stocks.removeFirst();
        changed.Stocks[0].PQuantity = 4;
        TModelInstockOrderDetail added = changed.Stocks[0];
        // The copied line needs a key of its own, since single lines are deleted by that key
        // further down.
        added.InStockDetailGUID = NewGuidText();
        added.PModel = QStringLiteral("NEW_PART");
        changed.Stocks.append(added);
        QVERIFY(bll.StartBatch());
        // The old lines have to go before the new ones are added: this removes all lines of the
        // order and would take the new ones along.
        QVERIFY(bll.DelDetailOrderByMainGuid(changed.InStockGUID));
        for (const auto& d : std::as_const(changed.Stocks))
            QVERIFY(bll.AddDetailOrder(d));
        QVERIFY(bll.UpdateMainOrder(changed));
        QVERIFY(bll.CommitBatch());
        read = bll.GetOrder(order.InStockGUID);
        QCOMPARE(read.CompanyName, QStringLiteral("新供应商"));
        QCOMPARE(read.PayAmount, 99.99);
        QCOMPARE(read.CreateTime, created.addSecs(60));
        // The header was changed in place: deleting and inserting it would have given it another
        // identity.
        QCOMPARE(read.InStockID, changed.InStockID);
        QCOMPARE(read.Stocks.size(), 2);
        QCOMPARE(read.Stocks[0].PQuantity, 4.0);
        QCOMPARE(read.Stocks[1].PModel, QStringLiteral("NEW_PART"));

        // One line rewritten, one deleted by its key and one by its identity.
        TModelInstockOrderDetail line = read.Stocks[0];
        line.PMemo = QStringLiteral("rewritten");
        QVERIFY(bll.UpdateDetailOrder(line));
        QCOMPARE(bll.GetDetailOrders(order.InStockGUID).first().PMemo, QStringLiteral("rewritten"));
        QVERIFY(bll.DelDetailOrder(read.Stocks[1].InStockDetailGUID));
        // Deleting reports whether a row went, so the same key gives false the second time.
        QVERIFY(!bll.DelDetailOrder(read.Stocks[1].InStockDetailGUID));
        // The overload for the number the database gave the line, not its GUID.
        QVERIFY(bll.DelDetailOrder(read.Stocks[0].InStockDetailID));
        QVERIFY(bll.GetDetailOrders(order.InStockGUID).isEmpty());
        // No lines are left to delete, which gives false. In the batch above the same call had to
        // give true.
        QVERIFY(!bll.DelDetailOrderByMainGuid(order.InStockGUID));

        // A list by condition with its values.
        QVERIFY(bll.AddOrder(purchaseOrder(QStringLiteral("RK201103150002"), created, 1)));
        // The first order has lost all its lines by now and is still listed.
        QCOMPARE(bll.GetOrderList({}).size(), 2);
        const QList<TModelInstockEx> one = bll.GetOrderList(
            QStringLiteral("OrderCode = :c"), { { QStringLiteral("c"), QStringLiteral("RK201103150002") } });
        QCOMPARE(one.size(), 1);
        QCOMPARE(one.first().Stocks.size(), 1);

        // Deleting: header and lines; an order without lines loses its
        // header and reports false; a blank key deletes nothing.
        QVERIFY(!bll.DelOrder(QStringLiteral("  ")));
        QVERIFY(bll.DelOrder(one.first()));
        QVERIFY(!bll.Exists(one.first().InStockGUID));
        QCOMPARE(countRows(pool, QStringLiteral("InStockOrderDetail")), 0);
        // The lines were deleted one by one above, so this is the order without lines: the result
        // is false, yet the next check finds the header gone.
        QVERIFY(!bll.DelOrder(order.InStockGUID));
        QVERIFY(!bll.Exists(order.InStockGUID));
        QVERIFY(!bll.DelMainOrder(order.InStockGUID));
        QVERIFY(!bll.UpdateMainOrder(order));

        // A key that matches nothing: empty fields, the key kept, no lines.
        const TModelInstockEx missing = bll.GetOrder(order.InStockGUID);
        // The purchase side hands back the key it was asked for, so `OrderCode` or `InStockID` has
        // to tell whether the order was found. The sales side leaves the key empty too.
        QCOMPARE(missing.InStockGUID, order.InStockGUID);
        QCOMPARE(missing.OrderCode, QString());
        QCOMPARE(missing.InStockID, 0);
        QVERIFY(missing.Stocks.isEmpty());
        QVERIFY(boxes.shown().isEmpty());
    }

    void salesOrderLife_data() { TestDb::addBackendRows(); }
    void salesOrderLife()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        QVERIFY(upgrade(*module));
        ScriptedAnswerer boxes;
        BllSellOrder bll;
        // 18 milliseconds, so the fraction has a leading zero: .018 must not come back as .18.
        const QDateTime created(kDay, QTime(15, 16, 17, 18));

        TModelSellOrderEx order = salesOrder(QStringLiteral("CK201103150001"), created, 2);
        // The second line gets the values with too many decimals, so the first keeps the round
        // figures of `salesLine`.
        order.Stocks[1].PQuantity = 2.346;
        order.Stocks[1].PPrice = 1.23456;
        QVERIFY(bll.AddOrder(order));
        // Written straight into the table, so that the link has a known value which the rewrite of
        // the line further down must leave alone.
        pool.ExecAnSql(QStringLiteral("update SalesOrderDetail set StockICGuid = :g where SalesOrderDetailGUID = :d"),
            { { QStringLiteral("g"), QStringLiteral("{STOCK}") },
                { QStringLiteral("d"), order.Stocks[0].SalesOrderDetailGUID } });

        TModelSellOrderEx read = bll.GetOrder(order.SalesOrderGUID);
        QVERIFY(read.SalesOrderID > 0);
        if (!compareFields<TModelSellOrder>(read, order,
                { { "SalesOrderGUID" }, { "OrderCode" }, { "CompanyCode" }, { "CompanyName" }, { "Linkman" },
                    { "Phone" }, { "Fax" }, { "Address" }, { "OrderDate" }, { "SalesStatus", 1 }, { "SalesDate" },
                    { "ReleaseMethod" }, { "SalesUserID", 3 }, { "SalesUserName" }, { "SalePart" }, { "Deliverdate" },
                    { "DepositAmount", 100.0001 }, { "PayStatus", 3 }, { "PayCurrency", 2 }, { "PayMethod", 3 },
                    { "PayAmount", 50.0 }, { "NeedPay", 29.25 }, { "TaxRate", 17.0 }, { "Deliveryman" },
                    { "CarriageAmount", 2.0 }, { "OthersAmount", 3.0 }, { "ReceMoneyman" }, { "Remark" },
                    { "DataFrom", 1 }, { "CreateTime", created }, { "AddUserID", 1 }, { "AddUserName" },
                    { "UpdateUserID", 1 }, { "UpdateTime", created }, { "recvmoneydate", QDate(2011, 4, 1) } }))
            return;
        QCOMPARE(read.Stocks.size(), 2);
        const TModelSellOrderDetail& d0 = read.Stocks[0];
        QVERIFY(d0.SalesOrderDetailID > 0);
        // The amounts fit together: 10 x 2.5 is 25.0, and with 17 % tax 29.25.
        if (!compareFields(d0, order.Stocks[0],
                { { "SalesOrderDetailGUID" }, { "PModel" }, { "PModelReplace", QStringLiteral("SE555") },
                    { "PProductor", QStringLiteral("ST") }, { "PProductDate", QStringLiteral("11+") },
                    { "PPackage", QStringLiteral("DIP8") }, { "Punit", QStringLiteral("PCS") }, { "PQuantity", 10.0 },
                    { "PCostPrice", 1.5 }, { "PPrice", 2.5 }, { "StoreLocation", QStringLiteral("B2") },
                    { "CompanyCode", QStringLiteral("S001") }, { "PaymentAmount", 25.0 }, { "PaymentTaxAmount", 29.25 },
                    { "PRemark", QStringLiteral("line") }, { "SalesOrderGUID", order.SalesOrderGUID },
                    { "StockICGuid", QStringLiteral("{STOCK}") } }))
            return;
        QCOMPARE(d0.ReplaceModel, QString()); // not stored
        QCOMPARE(read.Stocks[1].PQuantity, 2.35);
        QCOMPARE(read.Stocks[1].PPrice, 1.2346);

        // A rewrite of a line leaves its stock link alone.
        TModelSellOrderDetail line = read.Stocks[0];
        line.PQuantity = 6;
        // A value that must not be stored: the row still has to hold {STOCK} after the update,
        // while the new quantity of 6 goes through.
        line.StockICGuid = QStringLiteral("{OTHER}");
        QVERIFY(bll.UpdateDetailOrder(line));
        QCOMPARE(bll.GetDetailOrders(order.SalesOrderGUID).first().PQuantity, 6.0);
        QCOMPARE(bll.GetDetailOrders(order.SalesOrderGUID).first().StockICGuid, QStringLiteral("{STOCK}"));

        // The header rewritten, creation fields included; an unset due date
        // is stored empty.
        TModelSellOrder header = read;
        header.NeedPay = 17.55;
        header.AddUserName = QStringLiteral("other");
        // An invalid date has to come back as invalid and not as some default day.
        header.Recvmoneydate = QDate();
        QVERIFY(bll.UpdateMainOrder(header));
        read = bll.GetOrder(order.SalesOrderGUID);
        QCOMPARE(read.NeedPay, 17.55);
        QCOMPARE(read.AddUserName, QStringLiteral("other"));
        QVERIFY(!read.Recvmoneydate.isValid());

        // A change saved whole: lines replaced and the header rewritten.
        TModelSellOrderEx change = bll.GetOrder(order.SalesOrderGUID);
        // Drops the first line, so the one that stays is the original second line. Its key is
        // checked after the rewrite.
        change.Stocks.removeFirst();
        TModelSellOrderDetail extra = change.Stocks[0];
        extra.SalesOrderDetailGUID = NewGuidText();
        extra.PModel = QStringLiteral("NEW_PART");
        change.Stocks.append(extra);
        change.Remark = QStringLiteral("改过");
        // Replaces lines and header in a single call. `purchaseOrderLife` does the same by hand
        // between `StartBatch` and `CommitBatch`.
        QVERIFY(bll.rewriteOrder(change));
        read = bll.GetOrder(order.SalesOrderGUID);
        QCOMPARE(read.Remark, QStringLiteral("改过"));
        QCOMPARE(read.Stocks.size(), 2);
        // The kept line still has its old key, so other data may go on pointing to it by GUID.
        QCOMPARE(read.Stocks[0].SalesOrderDetailGUID, order.Stocks[1].SalesOrderDetailGUID);
        QCOMPARE(read.Stocks[1].PModel, QStringLiteral("NEW_PART"));

        // Deleting as the query tab does, then by identity.
        QVERIFY(bll.DelMainOrder(order.SalesOrderGUID));
        // True here shows that `DelMainOrder` took the header alone and left the lines behind.
        QVERIFY(bll.DelDetailOrderByMainGuid(order.SalesOrderGUID));
        const TModelSellOrderEx missing = bll.GetOrder(order.SalesOrderGUID);
        QCOMPARE(missing.SalesOrderGUID, QString()); // the key comes from the row read
        QVERIFY(missing.Stocks.isEmpty());
        TModelSellOrderEx other = salesOrder(QStringLiteral("CK201103150002"), created, 1);
        QVERIFY(bll.AddOrder(other));
        // The identity is read back from the database, where the new order received it.
        const int id = bll.GetOrder(other.SalesOrderGUID).SalesOrderID;
        QVERIFY(bll.DelMainOrder(id));
        QVERIFY(!bll.DelMainOrder(id));
        QVERIFY(bll.DelOrder(other.SalesOrderGUID) == false); // header gone already
        // With the header gone, `DelOrder` reports false and leaves the order's one line in the
        // table. The purchase order above was the opposite case: a header without lines, which did
        // go.
        QCOMPARE(countRows(pool, QStringLiteral("SalesOrderDetail")), 1);
        QVERIFY(boxes.shown().isEmpty());
    }

    // ----- batches that fail -----

    void failedBatches_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("failure");
        for (DbBackend b : TestDb::backends()) {
            const QByteArray name = SqlDialect::backendName(b).toUtf8();
            // Each back end gets both failures, named like "backend: header" in the results.
            for (const char* failure : { "header", "third line" })
                QTest::newRow(name + ": " + failure) << int(b) << QString::fromLatin1(failure);
        }
    }
    void failedBatches()
    {
        QFETCH(QString, failure);
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        QVERIFY(upgrade(*module));
        ScriptedAnswerer boxes;
        FixedClock clock(at(9, 0));
        // The schema as the program makes it refuses a repeated key.
        BllSellOrder bll;
        TModelSellOrderEx first = salesOrder({}, at(9, 0), 1);
        QVERIFY(bll.AddNewOrder(first));
        QCOMPARE(first.OrderCode, QStringLiteral("CK201103150001"));

        TModelSellOrderEx bad = salesOrder({}, at(9, 5), 3);
        // Two places to fail. A header key already in use clashes with the stored order. A third
        // line with the key of the first clashes only after rows of the same batch are in, and
        // these have to be taken back.
        if (failure == QLatin1String("header"))
            bad.SalesOrderGUID = first.SalesOrderGUID;
        else
            bad.Stocks[2].SalesOrderDetailGUID = bad.Stocks[0].SalesOrderDetailGUID;
        // The lines follow the header's key, which may just have changed, so that the repeated key
        // is the only thing wrong with the order.
        for (auto& line : bad.Stocks)
            line.SalesOrderGuid = bad.SalesOrderGUID;

        // Stored with a typed number, and under a drawn number: both refused
        // whole.
        bad.OrderCode = QStringLiteral("CK201103150077");
        QVERIFY(!bll.AddOrder(bad));
        clock.set(at(9, 5));
        QVERIFY(!bll.AddNewOrder(bad));
        // After a refused save the record keeps the code it came with. The number tried for it
        // must not stay behind as if it had been given out.
        QCOMPARE(bad.OrderCode, QStringLiteral("CK201103150077"));
        // One header and one line, both from `first`: neither attempt left a row behind.
        QCOMPARE(countRows(pool, QStringLiteral("SalesOrder")), 1);
        QCOMPARE(countRows(pool, QStringLiteral("SalesOrderDetail")), 1);
        // A batch left open here would take in the saves that follow on this connection.
        QVERIFY(!pool.GetConn()->InTransaction());

        // A change that cannot be saved whole leaves the stored order as it
        // was: a header that is not there, or a line refused.
        TModelSellOrderEx change = bll.GetOrder(first.SalesOrderGUID);
        change.Remark = QStringLiteral("changed");
        if (failure == QLatin1String("header")) {
            // No stored header has this new key, so there is nothing to rewrite and the call must
            // fail.
            change.SalesOrderGUID = NewGuidText();
            for (auto& line : change.Stocks)
                line.SalesOrderGuid = change.SalesOrderGUID;
        } else {
            // The same line twice has the same key twice. By the time the second is refused, the
            // stored line may already have been replaced, so the checks below look for the
            // original again.
            change.Stocks.append(change.Stocks[0]);
        }
        QVERIFY(!bll.rewriteOrder(change));
        const TModelSellOrderEx kept = bll.GetOrder(first.SalesOrderGUID);
        QCOMPARE(kept.Remark, first.Remark);
        QCOMPARE(kept.Stocks.size(), 1);
        // The key shows that this is the stored line itself and not just some single line.
        QCOMPARE(kept.Stocks[0].SalesOrderDetailGUID, first.Stocks[0].SalesOrderDetailGUID);
        QCOMPARE(countRows(pool, QStringLiteral("SalesOrderDetail")), 1);
        QVERIFY(!pool.GetConn()->InTransaction());

        // The refused save drew no number: the next one is 0002.
        TModelSellOrderEx next = salesOrder({}, at(9, 6), 0);
        QVERIFY(bll.AddNewOrder(next)); // a header alone is an order
        // The counter went back together with the refused batch: after 0001 comes 0002, not 0003.
        QCOMPARE(next.OrderCode, QStringLiteral("CK201103150002"));
        QVERIFY(bll.Exists(next.SalesOrderGUID));
        QVERIFY(boxes.shown().isEmpty());
    }

    void readersRaise_data() { TestDb::addBackendRows(); }
    void readersRaise()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        QVERIFY(upgrade(*module));
        ScriptedAnswerer boxes;
        BllInStockOrder purchase;
        BllSellOrder sales;
        // The condition is passed on as SQL text, so an unknown column fails in the database and
        // not before.
        QVERIFY_THROWS_EXCEPTION(DbError, purchase.GetOrderList(QStringLiteral("NoSuchColumn = 1")));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("错误"));
        // Stored while both tables are there, so that `GetOrder` below has a header to find and
        // fails for want of the line table.
        TModelSellOrderEx stored = salesOrder(QStringLiteral("CK201103150001"), at(9, 0), 1);
        QVERIFY(sales.AddOrder(stored));
        // The result is a row count, and dropping a table need not affect any rows, so 0 is a
        // success as well.
        QVERIFY(module->DBOperate->ExecAnSql(QStringLiteral("drop table SalesOrderDetail")) >= 0);
        QVERIFY_THROWS_EXCEPTION(DbError, sales.GetDetailOrders(NewGuidText()));
        QVERIFY_THROWS_EXCEPTION(DbError, sales.GetOrder(stored.SalesOrderGUID));
        QVERIFY(module->DBOperate->ExecAnSql(QStringLiteral("drop table SalesOrder")) >= 0);
        QVERIFY_THROWS_EXCEPTION(DbError, sales.GetMaxOrderNum());
        // Answers false where the other readers throw, but still shows its box.
        QVERIFY(!sales.Exists(NewGuidText()));
        // One box for each failed read: the list, the lines, the order, the last number and
        // `Exists`. A failure reported on two levels would make it more than five.
        QCOMPARE(boxes.shown().size(), 5);
        // Writers stay silent.
        TModelSellOrderEx order = salesOrder({}, at(9, 0), 1);
        QVERIFY(!sales.AddOrder(order));
        QVERIFY(!sales.AddNewOrder(order));
        QVERIFY(!sales.DelOrder(order));
        // Still five after three failed writes: the caller learns of them from the result alone.
        QCOMPARE(boxes.shown().size(), 5);
    }
};

// No GUI application is needed, since the message boxes go to `ScriptedAnswerer` and no window
// opens.
QTEST_GUILESS_MAIN(TestOrders)
#include "tst_orders.moc"
