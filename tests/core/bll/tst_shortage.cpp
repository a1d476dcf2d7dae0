// Shortage records on both back ends: adding (own GUID or a stock line's),
// rewriting (type and line kept), rounding, deleting, the readers and how
// they fail.
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/bll/ICLackUnit.h"
#include "core/db/DBModal.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QTest>

namespace
{
// Fills every field the tests compare except ICGUID and LackType, which keep their defaults unless
// a test sets them. The key comes from the model, so demand("LM358", 4) has LackGuid
// "{LACK-LM358}" and two models in one test never collide. The price 1.234 has a third decimal so
// that rounding shows.
TModelICLack demand(const QString& model, double quantity)
{
    TModelICLack l;
    l.LackGuid = QStringLiteral("{LACK-%1}").arg(model);
    l.PModel = model;
    l.PProductor = QStringLiteral("TI");
    l.PQuantity = quantity;
    l.ExpectPrice = 1.234;
    l.QuotePrice = 1.5;
    l.LackLevel = QStringLiteral("高");
    l.CompanyCode = QStringLiteral("C01");
    l.CompanyName = QStringLiteral("华强电子");
    l.AddUserid = 1;
    l.AddUsername = QStringLiteral("admin");
    l.CreateTime = QDateTime(QDate(2024, 3, 1), QTime(10, 30));
    return l;
}
} // namespace

// Each test runs once per data row on a TestDb of its own, so the record counts start from zero.
class TestShortage : public QObject
{
    Q_OBJECT

private slots:
    void addAndRead_data() { TestDb::addBackendRows(); }
    void addAndRead()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        // The BllICLack calls take no connection, so connect() must come before them, and its
        // result is held until the test ends.
        auto module = db.connect();

        // Entered by a user: a GUID of its own, belonging to no line.
        TModelICLack entered = demand(QStringLiteral("LM358"), 3.456);
        QVERIFY(BllICLack::Add(entered));
        // Add writes the generated GUID back into the caller's record: 36 characters with hyphens
        // plus two braces make 38.
        QCOMPARE(entered.ICGUID.size(), 38);
        QVERIFY(BllICLack::Exists(entered.LackGuid));
        const TModelICLack stored = *BllICLack::Get(entered.LackGuid);
        QCOMPARE(stored.ICGUID, entered.ICGUID);
        // Quantities and prices are stored with two decimals: 3.456 becomes 3.46 and 1.234 becomes
        // 1.23.
        QCOMPARE(stored.PQuantity, 3.46);
        QCOMPARE(stored.ExpectPrice, 1.23);
        QCOMPARE(stored.CompanyName, QStringLiteral("华强电子"));
        QCOMPARE(stored.CreateTime, entered.CreateTime);
        QVERIFY(stored.LackID > 0);

        // Automatic: the stock line's GUID is kept.
        const QString line = QStringLiteral("{ABCDEF01-0000-0000-0000-000000000000}");
        TModelICLack first = demand(QStringLiteral("NE555"), 5);
        first.ICGUID = line;
        first.LackType = 1;
        TModelICLack second = demand(QStringLiteral("NE555B"), 2);
        // Several records may share one stock line; only LackGuid tells them apart.
        second.ICGUID = line;
        second.LackType = 1;
        QVERIFY(BllICLack::Add(first));
        QVERIFY(BllICLack::Add(second));
        QCOMPARE(first.ICGUID, line);
        QCOMPARE(BllICLack::GetByICGUID(line)->LackGuid, first.LackGuid); // the oldest
        QVERIFY(!BllICLack::GetByICGUID(QStringLiteral("{NONE}")));
        QVERIFY(!BllICLack::Get(QStringLiteral("{NONE}")));

        // One entered record plus two automatic ones; the LackType filter then leaves out the
        // entered one.
        QCOMPARE(BllICLack::Getlist().size(), 3);
        const auto automatic = BllICLack::Getlist(QStringLiteral("LackType = :t"), { { QStringLiteral("t"), 1 } });
        QCOMPARE(automatic.size(), 2);
        // Text equality ignores letter case on both back ends, so "lm358" finds the record stored
        // as "LM358".
        QVERIFY(BllICLack::Getlist(QStringLiteral("PModel = :m"), { { QStringLiteral("m"), QStringLiteral("lm358") } })
                    .size()
            == 1);
    }

    void updateAndDelete_data() { TestDb::addBackendRows(); }
    void updateAndDelete()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TModelICLack l = demand(QStringLiteral("LM358"), 4);
        l.ICGUID = QStringLiteral("{LINE}");
        l.LackType = 1;
        QVERIFY(BllICLack::Add(l));

        TModelICLack changed = l;
        changed.PQuantity = 12.345;
        changed.Remark = QStringLiteral("催货");
        changed.LackType = 0; // stays
        changed.ICGUID = QStringLiteral("{OTHER}"); // stays
        QVERIFY(BllICLack::Update(changed));
        const TModelICLack stored = *BllICLack::Get(l.LackGuid);
        // A half rounds up: 12.345 is stored as 12.35, not 12.34.
        QCOMPARE(stored.PQuantity, 12.35);
        QCOMPARE(stored.Remark, QStringLiteral("催货"));
        QCOMPARE(stored.LackType, 1);
        QCOMPARE(stored.ICGUID, QStringLiteral("{LINE}"));
        // Update finds its row by LackGuid, and a key that matches no row counts as failure, not
        // as a rewrite of nothing.
        changed.LackGuid = QStringLiteral("{NONE}");
        QVERIFY(!BllICLack::Update(changed));

        QVERIFY(!BllICLack::Del(QString()));
        QVERIFY(!BllICLack::Del(QStringLiteral("{NONE}")));
        QVERIFY(BllICLack::Del(stored));
        QVERIFY(!BllICLack::Exists(l.LackGuid));
        // The row went with the first delete, so repeating it reports false.
        QVERIFY(!BllICLack::Del(stored));
    }

    // A record added without a key of its own gets one, so it can be
    // rewritten and deleted like any other.
    void blankKey_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("key");
        for (DbBackend b : TestDb::backends()) {
            // The back end's name goes in front because both back ends add an "empty" and a
            // "spaces" row.
            const QString n = SqlDialect::backendName(b) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "empty")) << int(b) << QString();
            // A key of spaces alone has to be replaced just as an empty one is.
            QTest::newRow(qPrintable(n + "spaces")) << int(b) << QStringLiteral("  ");
        }
    }
    void blankKey()
    {
        QFETCH(QString, key);
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TModelICLack l = demand(QStringLiteral("NE555"), 2);
        l.LackGuid = key;
        QVERIFY(BllICLack::Add(l));
        QCOMPARE(l.LackGuid.size(), 38);
        // ICGUID was blank too, so Add fills both; one generated value must not serve for both.
        QVERIFY(l.LackGuid != l.ICGUID);
        QVERIFY(BllICLack::Exists(l.LackGuid));

        l.PQuantity = 5;
        // This works only because Add put the new key into l; with the blank one, Update would
        // find no row.
        QVERIFY(BllICLack::Update(l));
        QCOMPARE(BllICLack::Get(l.LackGuid)->PQuantity, 5.0);
        QVERIFY(BllICLack::Del(l));
        QVERIFY(!BllICLack::Exists(l.LackGuid));
    }

    void failingReaders_data() { TestDb::addBackendRows(); }
    void failingReaders()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        ScriptedAnswerer boxes;
        // A failed query throws after one message box, so a caller can't mistake it for an empty
        // list.
        QVERIFY_THROWS_EXCEPTION(DbError, BllICLack::Getlist(QStringLiteral("NoSuchColumn = 1")));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("错误"));
        QCOMPARE(boxes.shown().first().text, QStringLiteral("数据库操作没有完成，详细原因已记入当天的日志"));

        // A writer fails quietly.
        module->DBOperate->ExecAnSql(QStringLiteral("drop table IClack"));
        TModelICLack l = demand(QStringLiteral("X"), 1);
        QVERIFY(!BllICLack::Add(l));
        // Still one box: Add reported the missing table by its return value alone.
        QCOMPARE(boxes.shown().size(), 1);
        // Unlike an unknown GUID, which gives an empty result, a query that cannot run throws and
        // shows the second box.
        QVERIFY_THROWS_EXCEPTION(DbError, BllICLack::GetByICGUID(QStringLiteral("{X}")));
        QCOMPARE(boxes.shown().size(), 2);
    }
};

// Runs on QCoreApplication, so no widgets can be created here. The .moc include below is needed
// because a Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestShortage)
#include "tst_shortage.moc"
