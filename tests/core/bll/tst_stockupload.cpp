// Upload texts of the three trading sites: each site's field order and
// separators, the virtual-stock mark-ups by percentage (quantities to a
// whole number with halves to the even neighbour, prices to 2 decimals) and
// by amount, values that hold the separators themselves, and prices the
// user may not see left empty.
#include "core/GlobalUnit.h"
#include "core/bll/StockUploadText.h"

#include <QTest>

using StockUpload::Markup;
using StockUpload::Markups;
using StockUpload::Site;

namespace
{

// Builds a row with fixed text fields, so a test states only what it varies. Description stays
// empty, which leaves an empty column in the expected texts, and an omitted cost is 0, which
// prints as "0" rather than as nothing.
TModelsimpleIC line(const QString& model, double quantity, double price, double cost = 0)
{
    TModelsimpleIC r;
    r.PModel = model;
    r.PProductor = QStringLiteral("TI");
    r.PQuantity = quantity;
    r.PPrice = price;
    r.PCostPrice = cost;
    r.PProductDate = QStringLiteral("09");
    r.PPackage = QStringLiteral("DIP8");
    r.Description = QString();
    r.StoreLocation = QStringLiteral("A1");
    r.CompanyCode = QStringLiteral("S001");
    r.PMemo = QStringLiteral("memo");
    return r;
}

// All three parameters have the same type, so a swapped order still compiles: quantity, cost,
// list. showCost and showList keep their defaults, and the layout rows rely on those defaults
// showing both prices.
Markups markups(Markup q, Markup cost, Markup list)
{
    Markups m;
    m.quantity = q;
    m.costPrice = cost;
    m.listPrice = list;
    return m;
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot named with the suffix _data fills
// the table for its namesake, which then runs once per row. The names must keep matching, or
// QFETCH finds no data.
class TestStockUpload : public QObject
{
    Q_OBJECT

private slots:
    // Type 0 adds a percentage and rounds to a whole number; the other types used here, 1 and 7,
    // add the plain amount.
    void quantity_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("add");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<double>("expected");
        QTest::newRow("30% of 100") << 0 << 30 << 100.0 << 130.0;
        QTest::newRow("50% of 3: 4.5 to even 4") << 0 << 50 << 3.0 << 4.0;
        QTest::newRow("50% of 5: 7.5 to even 8") << 0 << 50 << 5.0 << 8.0;
        QTest::newRow("50% of 1: 1.5 to even 2") << 0 << 50 << 1.0 << 2.0;
        QTest::newRow("10% of 5: 5.5 to even 6") << 0 << 10 << 5.0 << 6.0;
        // Together with the row above this separates half-to-even from half-up: 5 * 1.1 = 5.5 goes
        // up to 6, but 15 * 1.1 = 16.5 goes down to 16.
        QTest::newRow("10% of 15: 16.5 to even 16") << 0 << 10 << 15.0 << 16.0;
        QTest::newRow("15% of 10: 11.5 to even 12") << 0 << 15 << 10.0 << 12.0;
        QTest::newRow("30% of 7: 9.1 down") << 0 << 30 << 7.0 << 9.0;
        QTest::newRow("30% of 9: 11.7 up") << 0 << 30 << 9.0 << 12.0;
        QTest::newRow("0% keeps") << 0 << 0 << 42.0 << 42.0;
        QTest::newRow("amount") << 1 << 30 << 100.0 << 130.0;
        // Rounding belongs to the percentage mode only: 5.5 + 2 stays 7.5.
        QTest::newRow("amount on a fraction") << 1 << 2 << 5.5 << 7.5;
        QTest::newRow("other mode is amount") << 7 << 5 << 10.0 << 15.0;
        // The result is not clamped at zero: 10 - 20 gives -10.
        QTest::newRow("negative amount") << 1 << -20 << 10.0 << -10.0;
    }
    void quantity()
    {
        QFETCH(int, type);
        QFETCH(int, add);
        QFETCH(double, quantity);
        QFETCH(double, expected);
        // For doubles QCOMPARE is a fuzzy comparison, so tiny binary differences pass while a
        // wrongly rounded whole number does not.
        QCOMPARE(StockUpload::markedQuantity(quantity, { type, add }), expected);
    }

    void price_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("add");
        QTest::addColumn<double>("price");
        QTest::addColumn<double>("expected");
        QTest::newRow("10% of 2.5") << 0 << 10 << 2.5 << 2.75;
        // 1.05 * 1.1 is a tie only in decimal, as 1.155 has no exact double. The tie rows expect
        // the decimal reading, whichever side of the tie the binary product falls on.
        QTest::newRow("10% of 1.05: 1.155 up to 1.16") << 0 << 10 << 1.05 << 1.16;
        QTest::newRow("30% of 0.1") << 0 << 30 << 0.1 << 0.13;
        QTest::newRow("17% of 125.5: 146.835 up to 146.84") << 0 << 17 << 125.5 << 146.84;
        QTest::newRow("17% of 7.5: 8.775 up to 8.78") << 0 << 17 << 7.5 << 8.78;
        QTest::newRow("-10% of 2.35: 2.115 up to 2.12") << 0 << -10 << 2.35 << 2.12;
        // An amount keeps its third decimal: 2.555 + 1 = 3.555, where the percentage mode would
        // cut to two.
        QTest::newRow("amount, no rounding") << 1 << 1 << 2.555 << 3.555;
        QTest::newRow("amount 0") << 1 << 0 << 0.125 << 0.125;
    }
    void price()
    {
        QFETCH(int, type);
        QFETCH(int, add);
        QFETCH(double, price);
        QFETCH(double, expected);
        QCOMPARE(StockUpload::markedPrice(price, { type, add }), expected);
    }

    void layouts_data()
    {
        // The site travels as an int and is cast back in the test. For ICnet the separators are
        // the literal characters #9 and #13#10, so "#9130" reads as a separator followed by 130,
        // and "#909" as a separator followed by 09.
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("expected");
        // Quantity 100 +30%, list price 2.5 +1, cost 1.2 +10%.
        QTest::newRow("ICnet") << int(Site::ICnet)
                               << QStringLiteral("NE555#9TI#9130#93.5#909#9DIP8#9#13#10"
                                                 "LM358#9TI#913#91.5#909#9DIP8#9#13#10");
        // Each field is followed by a TAB, the last one too, before CR LF. The empty column after
        // the list price is Description. In the second row 10 becomes 13, 0.5 becomes 1.5 and the
        // cost of 0 stays 0 after its 10%.
        QTest::newRow("Hqew") << int(Site::Hqew)
                              << QStringLiteral("NE555\tTI\t09\tDIP8\t130\t3.5\t\tA1\tS001\t1.32\tmemo\t\r\n"
                                                "LM358\tTI\t09\tDIP8\t13\t1.5\t\tA1\tS001\t0\tmemo\t\r\n");
        // This layout carries no prices, and the package comes before the date, the reverse of
        // Hqew.
        QTest::newRow("WeiKu") << int(Site::WeiKu)
                               << QStringLiteral("NE555\tTI\tDIP8\t09\t130\tmemo\t\r\n"
                                                 "LM358\tTI\tDIP8\t09\t13\tmemo\t\r\n");
    }
    void layouts()
    {
        QFETCH(int, site);
        QFETCH(QString, expected);
        const QList<TModelsimpleIC> rows { line(QStringLiteral("NE555"), 100, 2.5, 1.2),
            line(QStringLiteral("LM358"), 10, 0.5) };
        QCOMPARE(StockUpload::uploadText(Site(site), rows, markups({ 0, 30 }, { 0, 10 }, { 1, 1 })), expected);
    }

    // uploadText neither escapes nor replaces separators inside values, so a TAB in the memo looks
    // just like a column break in the result.
    void valuesHoldingSeparatorsPassUnchanged()
    {
        TModelsimpleIC r = line(QStringLiteral("A#9B"), 1, 1);
        r.Description = QStringLiteral("x#13#10y\tz\r\nw");
        r.PMemo = QStringLiteral("m\tn");
        // Type 1 with 0 is the neutral mark-up: nothing is added and nothing is rounded.
        const Markups none = markups({ 1, 0 }, { 1, 0 }, { 1, 0 });
        QCOMPARE(StockUpload::uploadText(Site::ICnet, { r }, none),
            QStringLiteral("A#9B#9TI#91#91#909#9DIP8#9x#13#10y\tz\r\nw#13#10"));
        QCOMPARE(
            StockUpload::uploadText(Site::WeiKu, { r }, none), QStringLiteral("A#9B\tTI\tDIP8\t09\t1\tm\tn\t\r\n"));
    }

    void fieldListsKeepSeparatorsInTheirValues_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("paste");
        // The empty paste text is a marker: the test then checks only the field list for this
        // site.
        QTest::newRow("first site") << int(Site::ICnet)
                                    << QStringList { "A#9B", "TI", "1", "1", "09", "DIP8", "x#13#10y\tz\r\nw" }
                                    << QString();
        // TAB, CR and LF each become one space, so the CR LF before "w" leaves two. The characters
        // #13#10 stay, since they are ordinary text to a site that splits at TAB.
        QTest::newRow("second site") << int(Site::Hqew)
                                     << QStringList { "A#9B", "TI", "09", "DIP8", "1", "1", "x#13#10y\tz\r\nw", "A1",
                                            "S001", "0", "m\tn" }
                                     << QStringLiteral(
                                            "A#9B\tTI\t09\tDIP8\t1\t1\tx#13#10y z  w\tA1\tS001\t0\tm n\t\r\n");
        QTest::newRow("third site") << int(Site::WeiKu) << QStringList { "A#9B", "TI", "DIP8", "09", "1", "m\tn" }
                                    << QStringLiteral("A#9B\tTI\tDIP8\t09\t1\tm n\t\r\n");
    }
    void fieldListsKeepSeparatorsInTheirValues()
    {
        // The rows as field lists, values as stored; pasted into a site that
        // splits at TAB and line ends, a TAB, CR or LF inside a value is a
        // space, so no value starts another column or row.
        QFETCH(int, site);
        QFETCH(QStringList, fields);
        QFETCH(QString, paste);
        TModelsimpleIC r = line(QStringLiteral("A#9B"), 1, 1);
        r.Description = QStringLiteral("x#13#10y\tz\r\nw");
        r.PMemo = QStringLiteral("m\tn");
        const Markups none = markups({ 1, 0 }, { 1, 0 }, { 1, 0 });
        // The same row goes in twice, so the test also covers where one row ends and the next
        // begins.
        const QList<QStringList> rows = StockUpload::uploadFields(Site(site), { r, r }, none);
        QCOMPARE(rows, (QList<QStringList> { fields, fields }));
        if (!paste.isEmpty())
            QCOMPARE(StockUpload::pasteText(rows), paste + paste);
    }

    // A hidden price loses its value but keeps its column; dropping the separator too would shift
    // every later field. In "#95#9#909" the quantity 5 is followed by an empty price and then 09.
    // ICnet has no cost column, so only Hqew shows the effect of showCost.
    void hiddenPricesAreLeftEmpty()
    {
        Markups m = markups({ 1, 0 }, { 1, 0 }, { 1, 0 });
        m.showCost = false;
        m.showList = false;
        const TModelsimpleIC r = line(QStringLiteral("NE555"), 5, 2.5, 1.2);
        QCOMPARE(StockUpload::uploadText(Site::ICnet, { r }, m), QStringLiteral("NE555#9TI#95#9#909#9DIP8#9#13#10"));
        QCOMPARE(StockUpload::uploadText(Site::Hqew, { r }, m),
            QStringLiteral("NE555\tTI\t09\tDIP8\t5\t\t\tA1\tS001\t\tmemo\t\r\n"));
    }

    // QString comparison treats null and empty as equal, so either result passes.
    void noRowsNoText() { QCOMPARE(StockUpload::uploadText(Site::Hqew, {}, Markups {}), QString()); }

    // User type 1 sees both prices without any rule. Type 0 needs rule 1001 for the cost and 1002
    // for the list price, each independent of the other.
    void globalsAndPrivileges_data()
    {
        QTest::addColumn<int>("userType");
        QTest::addColumn<QStringList>("dataRules");
        QTest::addColumn<bool>("cost");
        QTest::addColumn<bool>("list");
        QTest::newRow("administrator") << 1 << QStringList() << true << true;
        QTest::newRow("1001 only") << 0 << QStringList { QStringLiteral("1001") } << true << false;
        QTest::newRow("1002 only") << 0 << QStringList { QStringLiteral("1002") } << false << true;
        QTest::newRow("none") << 0 << QStringList() << false << false;
    }
    void globalsAndPrivileges()
    {
        QFETCH(int, userType);
        QFETCH(QStringList, dataRules);
        QFETCH(bool, cost);
        QFETCH(bool, list);
        // fromGlobals takes no arguments, so everything it is checked on must be set before the
        // call. Each row assigns all of these globals again and does not depend on the row before
        // it.
        CurUserType = userType;
        CurUserDataRules = dataRules;
        VirtualQuantityType = 0;
        // The three amounts differ (50, 2, 10), so a mark-up read from the wrong global fails the
        // comparison.
        VirtualQuantityAdd = 50;
        VirtualCostPriceType = 1;
        VirtualCostPriceAdd = 2;
        VirtualPPriceType = 0;
        VirtualPPriceAdd = 10;
        const Markups m = Markups::fromGlobals();
        QCOMPARE(m.quantity.type, 0);
        QCOMPARE(m.quantity.add, 50);
        QCOMPARE(m.costPrice.type, 1);
        QCOMPARE(m.costPrice.add, 2);
        QCOMPARE(m.listPrice.add, 10);
        QCOMPARE(m.showCost, cost);
        QCOMPARE(m.showList, list);
        ResetLoginGlobals();
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestStockUpload)
#include "tst_stockupload.moc"
