// Order numbers of pasted and drawn orders: a pasted number that is stored
// already is stored again only when the user allowed it, and a drawn number
// never equals a stored one, pasted numbers just ahead of the day's
// numbering included.
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "tests/trading/SavingTestSupport.h"
#include "tests/trading/TradingTestSupport.h"

namespace
{

// Both builders hand over a one-element model list, so the orders in these tests differ in nothing
// but their number. An empty code leaves the number to be drawn while the order is saved, which
// the second test relies on.
TModelSellOrderEx sellOrder(const QString& code)
{
    return SavingTest::sellOrder({ QStringLiteral("N1") }, code);
}

TModelInstockEx buyOrder(const QString& code)
{
    return SavingTest::buyOrder({ QStringLiteral("N1") }, code);
}

} // namespace

class TestOrderNumbers : public QObject
{
    Q_OBJECT

private slots:
    void pastedNumberRepeatsOnlyWhenAllowed_data()
    {
        // Two rows per back end, sales and purchase, since each kind has its own table and its own
        // saving call.
        QTest::addColumn<int>("backend");
        QTest::addColumn<bool>("sales");
        for (DbBackend b : TestDb::backends())
            for (bool sales : { true, false })
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(
                    b == DbBackend::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql"),
                    sales ? QStringLiteral("sales") : QStringLiteral("purchase"))))
                    << int(b) << sales;
    }
    void pastedNumberRepeatsOnlyWhenAllowed()
    {
        QFETCH(int, backend);
        QFETCH(bool, sales);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        const QString table = sales ? QStringLiteral("SalesOrder") : QStringLiteral("InStockOrder");
        // The last argument carries the user's answer about repeated numbers. The calls below give
        // false, false, then true, and just the answer changes the outcome for P-7.
        const auto paste = [sales](const QString& code, bool repeatAllowed) {
            return sales ? OrderSaving::addPastedSellOrder(sellOrder(code), true, repeatAllowed)
                         : OrderSaving::addPastedInStockOrder(buyOrder(code), true, repeatAllowed);
        };
        // The table name is put into the text because SQL cannot bind identifiers; the number
        // itself is bound.
        const auto stored = [&](const QString& code) {
            return f.count(QStringLiteral("select count(*) from %1 where OrderCode = :c").arg(table),
                { { QStringLiteral("c"), code } });
        };
        QVERIFY(paste(QStringLiteral("P-7"), false));
        // Letter case does not make it another number.
        QVERIFY(!paste(QStringLiteral("p-7"), false));
        QCOMPARE(OrderSaving::failureText(), QStringLiteral("保存失败：单号p-7已经存在"));
        QCOMPARE(stored(QStringLiteral("P-7")), 1);
        // The whole table is counted as well, since p-7 could have been stored under its own
        // spelling, which a count of P-7 need not show.
        QCOMPARE(f.count(QStringLiteral("select count(*) from %1").arg(table)), 1);
        // Asked and answered yes: stored again.
        QVERIFY(paste(QStringLiteral("P-7"), true));
        QCOMPARE(stored(QStringLiteral("P-7")), 2);
    }

    void drawnNumberPassesPastedOnes_data() { TestDb::addBackendRows(); }
    void drawnNumberPassesPastedOnes()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        // This prefix must be the one given to format() below, or the second pasted number would
        // not be the direct follower of the first.
        MySellSign = QStringLiteral("CK");
        // Numbers pasted just ahead of the day's numbering: the next two a
        // new order would draw.
        const QString next = BllSellOrder().NextOrderCode();
        const QDate day = platform::now().date();
        // The counter is taken out of the number so that one can be added to it: if next ends in
        // counter n, after is the same day's number with n + 1. A result of 0 or less would mean
        // the number was not understood, and the test stops.
        const int sequence = OrderNumbering::sequenceOf(next, OrderNumbering::datePart(day));
        QVERIFY(sequence > 0);
        const QString after = OrderNumbering::format(QStringLiteral("CK"), day, sequence + 1);
        QVERIFY(OrderSaving::addPastedSellOrder(sellOrder(next), false, false));
        QVERIFY(OrderSaving::addPastedSellOrder(sellOrder(after), false, false));
        QStringList drawn;
        for (int i = 0; i < 3; ++i) {
            // The order must be a variable, since the drawn number is read back from its OrderCode
            // after saving.
            TModelSellOrderEx o = sellOrder({});
            QVERIFY(OrderSaving::addSellOrder(o));
            drawn << o.OrderCode;
        }
        for (const QString& code : drawn) {
            QVERIFY(code != next && code != after);
            QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder where OrderCode = :c"),
                         { { QStringLiteral("c"), code } }),
                1);
        }
        // The set drops duplicates, so a size of 3 proves that the three draws differ from each
        // other too.
        QCOMPARE(QSet<QString>(drawn.cbegin(), drawn.cend()).size(), 3);
    }
};

QTEST_MAIN(TestOrderNumbers)
#include "tst_ordernumbers.moc"
