// The money of order lines against an exact reference: amounts whose exact
// value ends in half a cent round up (half away from zero), and over many
// random lines at the precision the entry screens take no figure is a cent
// off what integer arithmetic on the scaled numbers gives.
#include "core/Decimal.h"
#include "core/Formats.h"
#include "core/bll/OrderMoney.h"

#include <QRandomGenerator>
#include <QTest>

namespace
{

using Int = __int128;

/// `n` / `d` rounded half away from zero (d > 0).
Int divideRounded(Int n, Int d)
{
    const Int q = n / d;
    const Int r = n % d;
    if ((r < 0 ? -r : r) * 2 >= d)
        return q + (n < 0 ? -1 : 1);
    return q;
}

/// The double nearest to `units` / 10^`decimals`.
double scaled(Int units, int decimals)
{
    double p = 1;
    for (int i = 0; i < decimals; ++i)
        p *= 10;
    return double(units) / p; // both exact below 2^53: one correctly rounded division
}

/// A number of `decimals` decimals as the screens read it from its text.
double typed(Int units, int decimals)
{
    return Formats::formatFloat(scaled(units, decimals)).toDouble();
}

} // namespace

class TestOrderMoney : public QObject
{
    Q_OBJECT

private slots:
    // Each line at its order's tax rate: its amount, its amount with tax and
    // its price with tax.
    void halfCents_data()
    {
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("taxAmount");
        QTest::addColumn<double>("taxPrice");
        QTest::newRow("2.5 x 3 at 17 %: 8.775") << 2.5 << 3.0 << 17.0 << 7.5 << 8.78 << 2.925;
        QTest::newRow("125.5 at 17 %: 146.835") << 125.5 << 1.0 << 17.0 << 125.5 << 146.84 << 146.835;
        QTest::newRow("0.65 x 10 at 17 %: 7.605") << 0.65 << 10.0 << 17.0 << 6.5 << 7.61 << 0.7605;
        QTest::newRow("9.681 x 3015 at 0 %: 29188.215") << 9.681 << 3015.0 << 0.0 << 29188.215 << 29188.22 << 9.681;
        QTest::newRow("1.005 at 0 %") << 1.005 << 1.0 << 0.0 << 1.005 << 1.01 << 1.005;
        QTest::newRow("0.0013 x 333 at 17 %: 0.506493") << 0.0013 << 333.0 << 17.0 << 0.4329 << 0.51 << 0.0015;
        QTest::newRow("price with tax half a mill") << 0.0005 << 1.0 << 10.0 << 0.0005 << 0.0 << 0.0006;
        QTest::newRow("negative half cent") << -2.5 << 3.0 << 17.0 << -7.5 << -8.78 << -2.925;
        QTest::newRow("rate with decimals") << 100.0 << 1.0 << 13.125 << 100.0 << 113.13 << 113.125;
        // Prices are stored to 4 decimals: the amount is worked out from the
        // stored price, never from what was typed past it.
        QTest::newRow("typed past 4 decimals") << 1.00004 << 1000.0 << 0.0 << 1000.0 << 1000.0 << 1.0;
        QTest::newRow("a third typed") << 0.333333 << 3.0 << 17.0 << 0.9999 << 1.17 << 0.39;
        QTest::newRow("quantity to 2 decimals") << 10.0 << 2.345 << 0.0 << 23.5 << 23.5 << 10.0;
    }
    void halfCents()
    {
        QFETCH(double, price);
        QFETCH(double, quantity);
        QFETCH(double, rate);
        QTEST(OrderMoney::lineAmount(price, quantity), "amount");
        QTEST(OrderMoney::lineTaxAmount(price, quantity, rate), "taxAmount");
        QTEST(OrderMoney::taxPrice(price, rate), "taxPrice");
    }

    // An order of such lines: its total and amount due are the exact sums
    // of the lines' cents (163.20 when each line lost half a cent).
    void orderOfHalfCents()
    {
        TModelSellOrderEx order;
        order.TaxRate = 17;
        order.CarriageAmount = 5.005;
        order.OthersAmount = 0.1;
        const QList<std::pair<double, double>> priced { { 2.5, 3.0 }, { 125.5, 1.0 }, { 0.65, 10.0 } };
        for (const auto& [price, quantity] : priced) {
            TModelSellOrderDetail d;
            d.PPrice = price;
            d.PQuantity = quantity;
            d.PaymentAmount = OrderMoney::lineAmount(price, quantity);
            d.PaymentTaxAmount = OrderMoney::lineTaxAmount(price, quantity, order.TaxRate);
            order.Stocks << d;
        }
        QCOMPARE(OrderMoney::linesTotal(order.Stocks), 163.23);
        QCOMPARE(OrderMoney::due(order), 168.335);
        QCOMPARE(Formats::formatMoney(OrderMoney::linesTotal(order.Stocks)), QStringLiteral("163.23"));
    }

    // Random lines as the screens take them: prices to 4 decimals (half of
    // them to 2), whole quantities, rates from 0 to 17 % (half of them with
    // decimals). Each figure against integer arithmetic on the scaled
    // numbers; the order totals too.
    void randomLinesAgainstExactReference()
    {
        QRandomGenerator rng(20491);
        constexpr int kLines = 100000;
        int off = 0;
        Int totalCents = 0;
        QList<TModelSellOrderDetail> lines;
        for (int i = 0; i < kLines; ++i) {
            const bool cents = i % 2 == 0;
            // price = P / 10^4, quantity = Q, rate = R / 10^4 percent
            const Int P = cents ? Int(rng.bounded(1, 1000000)) * 100 : Int(rng.bounded(1, 100000000));
            const Int Q = rng.bounded(1, 20000);
            const Int R = i % 4 < 2 ? Int(rng.bounded(0, 18)) * 10000 : Int(rng.bounded(0, 170001));
            const double price = typed(P, 4);
            const double quantity = double(Q);
            const double rate = typed(R, 4);

            // amount = P·Q / 10^4; with tax ×(10^6 + R) / 10^6; price with tax
            // P·(10^6 + R) / 10^10 to 4 decimals.
            const double amount = scaled(P * Q, 4);
            const double taxAmount = scaled(divideRounded(P * Q * (1000000 + R), Int(100000000)), 2);
            const double taxPrice = scaled(divideRounded(P * (1000000 + R), Int(1000000)), 4);
            const double gotAmount = OrderMoney::lineAmount(price, quantity);
            const double gotTax = OrderMoney::lineTaxAmount(price, quantity, rate);
            const double gotPrice = OrderMoney::taxPrice(price, rate);
            if (gotAmount != amount || gotTax != taxAmount || gotPrice != taxPrice) {
                if (++off <= 5)
                    qWarning("%s x %s at %s%%: %s %s %s, exact %s %s %s", qPrintable(Formats::formatFloat(price)),
                        qPrintable(Formats::formatFloat(quantity)), qPrintable(Formats::formatFloat(rate)),
                        qPrintable(Formats::formatFloat(gotAmount)), qPrintable(Formats::formatFloat(gotTax)),
                        qPrintable(Formats::formatFloat(gotPrice)), qPrintable(Formats::formatFloat(amount)),
                        qPrintable(Formats::formatFloat(taxAmount)), qPrintable(Formats::formatFloat(taxPrice)));
            }
            if (i < 600) { // orders of a few hundred lines
                TModelSellOrderDetail d;
                d.PaymentTaxAmount = gotTax;
                lines << d;
                totalCents += divideRounded(P * Q * (1000000 + R), Int(100000000));
            }
        }
        QCOMPARE(off, 0);
        QCOMPARE(OrderMoney::linesTotal(lines), scaled(totalCents, 2));
    }

    // The share a return takes of a line: its own amount, but never more
    // than is left, and the last pieces take all that is left.
    void returnedShare_data()
    {
        QTest::addColumn<double>("own");
        QTest::addColumn<double>("left");
        QTest::addColumn<bool>("last");
        QTest::addColumn<double>("share");
        QTest::newRow("first half of 29.25") << 14.63 << 29.25 << false << 14.63;
        QTest::newRow("last half of 29.25") << 14.63 << 14.62 << true << 14.62;
        QTest::newRow("more than is left") << 0.51 << 0.5 << false << 0.5;
        QTest::newRow("last pieces take what is left") << 0.0 << 0.01 << true << 0.01;
    }
    void returnedShare()
    {
        QFETCH(double, own);
        QFETCH(double, left);
        QFETCH(bool, last);
        QTEST(OrderMoney::returnedShare(own, left, last), "share");
    }
};

QTEST_GUILESS_MAIN(TestOrderMoney)
#include "tst_ordermoney.moc"
