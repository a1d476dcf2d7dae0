// Virtual-stock settings on both back ends: the table made with its one row
// when a database lacks it, the six globals saved and loaded back, NULL
// columns, a second row made elsewhere, and a dropped connection.
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/bll/AccountUnit.h"
#include "core/db/DBModal.h"
#include "core/db/SqlDialect.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QTest>

namespace {
using Six = QList<int>;

void setGlobals(const Six& v)
{
    VirtualQuantityType = v[0];
    VirtualQuantityAdd = v[1];
    VirtualCostPriceType = v[2];
    VirtualCostPriceAdd = v[3];
    VirtualPPriceType = v[4];
    VirtualPPriceAdd = v[5];
}

Six globals()
{
    return {VirtualQuantityType, VirtualQuantityAdd, VirtualCostPriceType,
            VirtualCostPriceAdd, VirtualPPriceType,  VirtualPPriceAdd};
}

bool hasTable(TDataModule1& module)
{
    return SqlDialect::tableNames(module.ADOConnection1->database()).contains(QStringLiteral("virtualset"));
}

/// Every row of the table, ordered by its key, six values each.
QList<Six> rows(TDataModule1& module)
{
    auto q = module.DBOperate->OpenDataset(
        QStringLiteral("select ID, QuantityType, QuantityAdd, CostPricetype, Costpriceadd, ppricetype, ppriceadd "
                       "from virtualset order by ID"));
    QList<Six> all;
    for (q->First(); !q->Eof(); q->Next()) {
        Six r;
        for (int c = 1; c <= 6; ++c)
            r << MemDataSet::toInteger(q->FieldValue(c));
        all << r;
    }
    q->Close();
    return all;
}
} // namespace

class TestVirtualSet : public QObject {
    Q_OBJECT

private slots:
    void init() { setGlobals({0, 0, 0, 0, 0, 0}); }

    void tableMadeWhenMissing_data() { TestDb::addBackendRows(); }
    void tableMadeWhenMissing()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        ScriptedAnswerer boxes;
        QVERIFY(!hasTable(*module));

        // The first login: the globals are still 0, so is the new row.
        bllSet().ReadVirtualStocksetting();
        QVERIFY(hasTable(*module));
        QCOMPARE(rows(*module), QList<Six>{Six({0, 0, 0, 0, 0, 0})});
        QCOMPARE(globals(), Six({0, 0, 0, 0, 0, 0}));

        // Reading again makes no second table or row.
        bllSet().ReadVirtualStocksetting();
        QCOMPARE(rows(*module).size(), 1);
        QVERIFY(boxes.shown().isEmpty());

        // The columns take whole numbers and NULL.
        QCOMPARE(module->DBOperate->ExecAnSql(QStringLiteral("update virtualset set QuantityAdd = NULL, "
                                                             "ppriceadd = :v"),
                                              {{QStringLiteral("v"), -250}}),
                 1);
        setGlobals({9, 9, 9, 9, 9, 9});
        bllSet().ReadVirtualStocksetting();
        QCOMPARE(globals(), Six({0, 0, 0, 0, 0, -250}));
    }

    void saveMakesTableWithGlobals_data() { TestDb::addBackendRows(); }
    void saveMakesTableWithGlobals()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        setGlobals({1, 500, 0, 15, 1, 3});
        QVERIFY(bllSet().SaveVirtualStockSetting());
        QCOMPARE(rows(*module), QList<Six>{Six({1, 500, 0, 15, 1, 3})});
    }

    void roundTrip_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<Six>("values");
        for (DbBackend b : TestDb::backends()) {
            const QString be = SqlDialect::backendName(b);
            QTest::newRow(qPrintable(be + QStringLiteral("/percentages"))) << int(b) << Six({0, 100, 0, 5, 0, 20});
            QTest::newRow(qPrintable(be + QStringLiteral("/amounts"))) << int(b) << Six({1, 1000, 1, 2, 1, 37});
            QTest::newRow(qPrintable(be + QStringLiteral("/mixed, negative amount"))) << int(b) << Six({1, -10, 0, 0, 1, 2147483647});
        }
    }
    void roundTrip()
    {
        QFETCH(Six, values);
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        ScriptedAnswerer boxes;
        bllSet().ReadVirtualStocksetting(); // the login made the table

        setGlobals(values);
        QVERIFY(bllSet().SaveVirtualStockSetting());
        setGlobals({7, 7, 7, 7, 7, 7});
        bllSet().ReadVirtualStocksetting();
        QCOMPARE(globals(), values);
        QCOMPARE(rows(*module), QList<Six>{values});
        QVERIFY(boxes.shown().isEmpty());
    }

    void secondRowAndEmptyTable_data() { TestDb::addBackendRows(); }
    void secondRowAndEmptyTable()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        bllSet().ReadVirtualStocksetting();
        // A second row made outside the program: reads take the first row,
        // a save rewrites both.
        QCOMPARE(module->DBOperate->ExecAnSql(
                     QStringLiteral("insert into virtualset (QuantityType, QuantityAdd, CostPricetype, Costpriceadd, "
                                    "ppricetype, ppriceadd) values (1, 2, 1, 2, 1, 2)")),
                 1);
        setGlobals({5, 5, 5, 5, 5, 5});
        bllSet().ReadVirtualStocksetting();
        QCOMPARE(globals(), Six({0, 0, 0, 0, 0, 0}));
        setGlobals({1, 8, 0, 9, 1, 10});
        QVERIFY(bllSet().SaveVirtualStockSetting());
        QCOMPARE(rows(*module), (QList<Six>{Six({1, 8, 0, 9, 1, 10}), Six({1, 8, 0, 9, 1, 10})}));

        // A table without rows reads as zeros, and a save keeps the values
        // in a row of their own.
        QVERIFY(module->DBOperate->ExecAnSql(QStringLiteral("delete from virtualset")) == 2);
        bllSet().ReadVirtualStocksetting();
        QCOMPARE(globals(), Six({0, 0, 0, 0, 0, 0}));
        setGlobals({0, 30, 1, 4, 0, 6});
        QVERIFY(bllSet().SaveVirtualStockSetting());
        QCOMPARE(rows(*module), QList<Six>{Six({0, 30, 1, 4, 0, 6})});
    }

    void droppedConnection_data() { TestDb::addBackendRows(); }
    void droppedConnection()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        ScriptedAnswerer boxes;
        setGlobals({1, 2, 1, 3, 1, 4});
        QVERIFY(bllSet().SaveVirtualStockSetting());

        // The pool's connection is gone: the read shows the error box and
        // raises, the globals keep their values; the save says it failed.
        module->DBOperate->GetConn()->Close();
        setGlobals({0, 50, 0, 60, 0, 70});
        QVERIFY_THROWS_EXCEPTION(DbError, bllSet().ReadVirtualStocksetting());
        QCOMPARE(globals(), Six({0, 50, 0, 60, 0, 70}));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("错误"));
        QVERIFY(!bllSet().SaveVirtualStockSetting());
        QCOMPARE(globals(), Six({0, 50, 0, 60, 0, 70}));

        // Back on a fresh pool the stored values are the saved ones.
        module->ADOConnection1->Close();
        bllSet().ReadVirtualStocksetting();
        QCOMPARE(globals(), Six({1, 2, 1, 3, 1, 4}));
    }
};

QTEST_GUILESS_MAIN(TestVirtualSet)
#include "tst_virtualset.moc"
