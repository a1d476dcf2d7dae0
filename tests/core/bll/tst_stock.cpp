// Stock lines on both back ends: the stock road (adding to a line, new
// lines, lines going below zero and being refilled, with their shortage
// records), identity look-ups, the keyword history, rewrites and their price
// rights, deletions and their outcomes, split and merge as one batch, adding
// many lines at once, and the stock list with its joins and the keyword
// searches served by the search indexes.
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/ICLackUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/DBModal.h"
#include "core/db/SqlDialect.h"
#include "core/db/StockSearchIndexes.h"
#include "core/db/UpdateDataBase.h"
#include "platform/Clock.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>
#include <algorithm>

namespace
{

struct Fixture {
    explicit Fixture(DbBackend backend)
        : db(backend)
    {
        if (!db.ok())
            return;
        module = db.connect();
        TestDb::upgrade(*module->ADOConnection1);
        CurUserID = 1;
        CurUserName = QStringLiteral("admin");
        CurUserType = 1;
        CurUserDataRules.clear();
    }
    ~Fixture()
    {
        platform::setClock({});
        ResetLoginGlobals();
    }
    TBaseDbMrg& pool() { return *module->DBOperate; }
    DbConnection& conn() { return *module->DBOperate->GetConn(); }

    int count(const QString& sql, const SqlParams& params = {}) { return TestDb::count(pool(), sql, params); }
    double quantity(const QString& guid)
    {
        auto q = pool().OpenDataset(
            QStringLiteral("select PQuantity from ic where ICGUID = :g"), { { QStringLiteral("g"), guid } });
        const double n = q->AsFloat(QStringLiteral("PQuantity"));
        q->Close();
        return n;
    }
    QList<double> lacks(const QString& icguid)
    {
        QList<double> list;
        for (const TModelICLack& l :
            BllICLack::Getlist(QStringLiteral("ICGUID = :g order by LackID"), { { QStringLiteral("g"), icguid } }))
            list << l.PQuantity;
        return list;
    }

    TestDb db;
    std::unique_ptr<TDataModule1> module;
};

TModelsimpleIC line(const QString& model, double quantity, const QString& brand = QStringLiteral("TI"),
    const QString& package = QStringLiteral("SOP8"), const QString& year = QStringLiteral("2023"),
    const QString& location = QStringLiteral("A1"), const QString& code = QStringLiteral("SUP1"))
{
    TModelsimpleIC v;
    v.PModel = model;
    v.PProductor = brand;
    v.PPackage = package;
    v.PProductDate = year;
    v.StoreLocation = location;
    v.CompanyCode = code;
    v.PQuantity = quantity;
    v.PCostPrice = 1.5;
    v.PPrice = 2.5;
    v.AddUserID = 1;
    v.UpdateUserID = 1;
    return v;
}

} // namespace

class TestStock : public QObject
{
    Q_OBJECT

private:
    /// Rows for each back end, with the search indexes and without them.
    static void addIndexRows()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<bool>("indexes");
        for (DbBackend b : TestDb::backends()) {
            const QString n = SqlDialect::backendName(b) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "indexes")) << int(b) << true;
            QTest::newRow(qPrintable(n + "no indexes")) << int(b) << false;
        }
    }

private slots:
    void stockRoad_data() { TestDb::addBackendRows(); }
    void stockRoad()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        ScriptedAnswerer boxes;

        // A new line.
        TModelsimpleIC a = line(QStringLiteral("LM358"), 10);
        QVERIFY(BllSimpleIC::AddSimple(true, a));
        QVERIFY(a.ICGUID.startsWith(QLatin1Char('{')) && a.ICGUID.size() == 38);
        QCOMPARE(f.quantity(a.ICGUID), 10.0);

        // The same identity, other prices: only the quantity grows.
        TModelsimpleIC more = line(QStringLiteral("lm358"), 5);
        more.PCostPrice = 99;
        QVERIFY(BllSimpleIC::AddSimple(true, more));
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 1);
        QCOMPARE(f.quantity(a.ICGUID), 15.0);
        QCOMPARE(more.ICGUID, a.ICGUID); // the record names the line it went to
        QCOMPARE(BllSimpleIC::GetModel(a.ICGUID)->PCostPrice, 1.5);
        QVERIFY(f.lacks(a.ICGUID).isEmpty());

        // A new line below zero: its shortage record holds what it lacks.
        TModelsimpleIC neg = line(QStringLiteral("NE555"), -5);
        QVERIFY(BllSimpleIC::AddSimple(true, neg));
        QCOMPARE(f.quantity(neg.ICGUID), -5.0);
        QCOMPARE(f.lacks(neg.ICGUID), QList<double> { 5 });
        const TModelICLack lack = *BllICLack::GetByICGUID(neg.ICGUID);
        QCOMPARE(lack.LackType, 1);
        QCOMPARE(lack.PModel, QStringLiteral("NE555"));
        QCOMPARE(lack.CompanyCode, QStringLiteral("SUP1"));
        QCOMPARE(lack.AddUsername, QStringLiteral("admin"));

        // Further below zero: a record of the amount newly lacking.
        QVERIFY(BllSimpleIC::UpdateCount(*BllSimpleIC::GetModel(neg.ICGUID), -3));
        QCOMPARE(f.quantity(neg.ICGUID), -8.0);
        QCOMPARE(f.lacks(neg.ICGUID), (QList<double> { 5, 3 }));

        // A partial refill settles the oldest record and lowers the next.
        QVERIFY(BllSimpleIC::UpdateCount(*BllSimpleIC::GetModel(neg.ICGUID), 6));
        QCOMPARE(f.quantity(neg.ICGUID), -2.0);
        QCOMPARE(f.lacks(neg.ICGUID), QList<double> { 2 });

        // Refilled above zero: settled; only what was lacking is used up.
        TModelsimpleIC refill = line(QStringLiteral("NE555"), 7);
        QVERIFY(BllSimpleIC::AddSimple(true, refill));
        QCOMPARE(f.quantity(neg.ICGUID), 5.0);
        QVERIFY(f.lacks(neg.ICGUID).isEmpty());

        // A line at 3 taken down by 5 lacks 2; taken down to 0 lacks nothing.
        TModelsimpleIC three = line(QStringLiteral("TL431"), 3);
        QVERIFY(BllSimpleIC::AddSimple(true, three));
        TModelsimpleIC b = *BllSimpleIC::GetModel(three.ICGUID);
        QVERIFY(BllSimpleIC::UpdateCount(b, -3));
        QVERIFY(f.lacks(three.ICGUID).isEmpty());
        b = *BllSimpleIC::GetModel(three.ICGUID);
        QVERIFY(BllSimpleIC::UpdateCount(b, -2));
        QCOMPARE(f.lacks(three.ICGUID), QList<double> { 2 });

        // A change of 0 succeeds and touches no record.
        b = *BllSimpleIC::GetModel(three.ICGUID);
        QVERIFY(BllSimpleIC::UpdateCount(b, 0));
        QCOMPARE(f.quantity(three.ICGUID), -2.0);
        QCOMPARE(f.lacks(three.ICGUID), QList<double> { 2 });

        // No row changed: no bookkeeping either.
        TModelsimpleIC ghost = line(QStringLiteral("GHOST"), 0);
        ghost.ICGUID = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
        QVERIFY(!BllSimpleIC::UpdateCount(ghost, -4));
        QVERIFY(f.lacks(ghost.ICGUID).isEmpty());

        // By identity: an unknown identity makes a new line without records.
        QVERIFY(BllSimpleIC::UpdateCount(QStringLiteral("BAT54"), QStringLiteral("NXP"), QStringLiteral("SOT23"),
            QStringLiteral("2022"), QStringLiteral("B2"), QStringLiteral("SUP2"), -4));
        const auto bat = BllSimpleIC::IcExist(QStringLiteral("BAT54"), {}, {}, {}, {}, {});
        QVERIFY(bat);
        QCOMPARE(bat->PQuantity, -4.0);
        QVERIFY(f.lacks(bat->ICGUID).isEmpty());
        QVERIFY(BllSimpleIC::UpdateCount(QStringLiteral("bat54"), {}, {}, {}, {}, {}, 10));
        QCOMPARE(f.quantity(bat->ICGUID), 6.0);
        QVERIFY(boxes.shown().isEmpty());
    }

    void identity_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QStringList>("parts"); // model, brand, package, year, location, code
        QTest::addColumn<int>("expected"); // index of the line found, -1 none
        const QList<DbBackend> backends = TestDb::backends();
        for (DbBackend b : backends) {
            const QString n = SqlDialect::backendName(b);
            const auto row = [&](const char* name, QStringList parts, int expected) {
                QTest::newRow(qPrintable(n + QLatin1Char(' ') + QLatin1String(name))) << int(b) << parts << expected;
            };
            row("all parts", { "LM358", "TI", "SOP8", "2023", "A1", "SUP1" }, 0);
            row("other case", { "lm358", "ti", "sop8", "2023", "a1", "sup1" }, 0);
            row("blank brand takes the oldest", { "LM358", "", "SOP8", "2023", "A1", "SUP1" }, 0);
            row("blanks are wildcards", { "LM358", " ", "", "", "", "" }, 0);
            row("second brand", { "LM358", "ST", "", "", "", "" }, 1);
            row("other location", { "LM358", "TI", "SOP8", "2023", "Z9", "SUP1" }, -1);
            row("all blank matches nothing", { "", " ", "", "", "", "" }, -1);
            row("blank model matches nothing", { " ", "TI", "SOP8", "2023", "A1", "SUP1" }, -1);
            row("unknown model", { "LM359", "", "", "", "", "" }, -1);
        }
    }
    void identity()
    {
        QFETCH(QStringList, parts);
        QFETCH(int, expected);
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        QList<TModelsimpleIC> lines { line(QStringLiteral("LM358"), 1),
            line(QStringLiteral("LM358"), 2, QStringLiteral("ST")) };
        // Without the check both go in, the TI line first.
        for (TModelsimpleIC& l : lines) {
            l.ICGUID = QStringLiteral("{%1}").arg(l.PProductor);
            QVERIFY(BllSimpleIC::AddSimple(false, l));
        }
        const auto found = BllSimpleIC::IcExist(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
        QCOMPARE(BllSimpleIC::IcExists(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]), expected >= 0);
        if (expected < 0) {
            QVERIFY(!found);
            return;
        }
        QVERIFY(found);
        QCOMPARE(found->ICGUID, lines[expected].ICGUID);
        QCOMPARE(found->PQuantity, lines[expected].PQuantity);
        QVERIFY(found->ICID > 0);
    }

    void history_data() { TestDb::addBackendRows(); }
    void history()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        QDateTime t(QDate(2024, 5, 1), QTime(9, 0));
        platform::setClock([&t] { return t; });
        QVERIFY(BllSimpleIC::GetQryhistory().isEmpty());

        // 25 searches: k0..k9 then k0..k9 again in capitals, then five more.
        QStringList typed;
        for (int i = 0; i < 10; ++i)
            typed << QStringLiteral("k%1").arg(i);
        for (int i = 0; i < 10; ++i)
            typed << QStringLiteral("K%1").arg(i);
        typed << QStringLiteral(" new1 ") << QString() << QStringLiteral("new2") << QStringLiteral("NEW1")
              << QStringLiteral("k3");
        for (const QString& k : typed) {
            t = t.addSecs(1);
            QVERIFY(BllSimpleIC::AddQryhistory(k));
        }
        // Another user's searches are not his.
        CurUserID = 2;
        t = t.addSecs(1);
        QVERIFY(BllSimpleIC::AddQryhistory(QStringLiteral("other")));
        QCOMPARE(BllSimpleIC::GetQryhistory(), QStringList { QStringLiteral("other") });
        CurUserID = 1;

        // The 20 newest rows, newest first, each keyword once.
        const QStringList expected { QStringLiteral("k3"), QStringLiteral("NEW1"), QStringLiteral("new2"),
            QStringLiteral("new1"), QStringLiteral("K9"), QStringLiteral("K8"), QStringLiteral("K7"),
            QStringLiteral("K6"), QStringLiteral("K5"), QStringLiteral("K4"), QStringLiteral("K2"),
            QStringLiteral("K1"), QStringLiteral("K0"), QStringLiteral("k9"), QStringLiteral("k8"),
            QStringLiteral("k7") };
        QStringList want;
        for (const QString& k : expected)
            if (!want.contains(k, Qt::CaseInsensitive))
                want << k;
        QCOMPARE(BllSimpleIC::GetQryhistory(), want);
    }

    void rewrite_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("userType");
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<bool>("costWritten");
        QTest::addColumn<bool>("priceWritten");
        for (DbBackend b : TestDb::backends()) {
            const QString n = SqlDialect::backendName(b) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "administrator")) << int(b) << 1 << QStringList() << true << true;
            QTest::newRow(qPrintable(n + "no rights"))
                << int(b) << 0 << QStringList { "1001", "1002" } << false << false;
            QTest::newRow(qPrintable(n + "cost only")) << int(b) << 0 << QStringList { "1003" } << true << false;
            QTest::newRow(qPrintable(n + "list only")) << int(b) << 2 << QStringList { "1004" } << false << true;
        }
    }
    void rewrite()
    {
        QFETCH(int, userType);
        QFETCH(QStringList, rules);
        QFETCH(bool, costWritten);
        QFETCH(bool, priceWritten);
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        ScriptedAnswerer boxes;
        TModelsimpleIC old = line(QStringLiteral("LM358"), 10);
        QVERIFY(BllSimpleIC::AddSimple(true, old));
        const TModelsimpleIC stored = *BllSimpleIC::GetModel(old.ICGUID);

        CurUserID = 7;
        CurUserType = userType;
        CurUserDataRules = rules;
        TModelsimpleIC n = stored;
        n.ICGUID = QStringLiteral("{11111111-1111-1111-1111-111111111111}"); // never taken over
        n.AddUserID = 99;
        n.PModel = QStringLiteral("LM358DR");
        n.PQuantity = 12.345;
        n.PCostPrice = 3;
        n.PPrice = 4;
        n.ReplaceModel = QStringLiteral("LM358B");
        QVERIFY(BllSimpleIC::Updatestock(stored, n));
        const TModelsimpleIC after = *BllSimpleIC::GetModel(old.ICGUID);
        QCOMPARE(after.ICID, stored.ICID);
        QCOMPARE(after.PModel, QStringLiteral("LM358DR"));
        QCOMPARE(after.ReplaceModel, QStringLiteral("LM358B"));
        QCOMPARE(after.PQuantity, 12.35);
        QCOMPARE(after.AddUserID, 1);
        QCOMPARE(after.UpdateUserID, 7);
        QCOMPARE(after.PCostPrice, costWritten ? 3.0 : 1.5);
        QCOMPARE(after.PPrice, priceWritten ? 4.0 : 2.5);
        QVERIFY(!BllSimpleIC::Exists(n.ICGUID));

        // By GUID, and a text wider than its column fails on both back ends.
        n.PMemo = QString(101, QLatin1Char('m'));
        QVERIFY(!BllSimpleIC::Updatestock(old.ICGUID, n));
        QVERIFY(boxes.shown().isEmpty());
        QVERIFY(!BllSimpleIC::Updatestock(after.ICID, n)); // by id: the pool's box
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("错误"));
        n.PMemo = QString(100, QChar(0x4E2D));
        QVERIFY(BllSimpleIC::Updatestock(old.ICGUID, n));
        QVERIFY(!BllSimpleIC::Updatestock(0, n));

        // Pairwise: lists of different lengths change nothing.
        QList<TModelsimpleIC> olds { after };
        QList<TModelsimpleIC> news { n, n };
        QVERIFY(!BllSimpleIC::Updatestocks(olds, news));
        news = { n };
        news[0].PModel = QStringLiteral("LM358P");
        QVERIFY(BllSimpleIC::Updatestocks(olds, news));
        QCOMPARE(BllSimpleIC::GetModel(old.ICGUID)->PModel, QStringLiteral("LM358P"));
    }

    void widths_data() { TestDb::addBackendRows(); }
    void widths()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        TModelsimpleIC v = line(QString(60, QChar(0x6A21)), 1);
        v.PMemo = QString(120, QLatin1Char('x'));
        v.CompanyCode = QString(40, QLatin1Char('c'));
        v.Punit = QStringLiteral("个");
        QVERIFY(BllSimpleIC::AddSimple(true, v));
        QCOMPARE(v.PModel.size(), 50);
        const TModelsimpleIC s = *BllSimpleIC::GetModel(v.ICGUID);
        QCOMPARE(s.PModel, QString(50, QChar(0x6A21)));
        QCOMPARE(s.PMemo.size(), 100);
        QCOMPARE(s.CompanyCode.size(), 30);
        QCOMPARE(s.Punit, QStringLiteral("个"));
        QVERIFY(!s.UpdateTime.isEmpty());

        // The same long record again finds the line it made, compared as it
        // was stored (cut), alone and in a list.
        TModelsimpleIC again = line(QString(60, QChar(0x6A21)), 2);
        again.CompanyCode = QString(40, QLatin1Char('c'));
        QVERIFY(BllSimpleIC::AddSimple(true, again));
        QList<TModelsimpleIC> list { again, again };
        list[0].PQuantity = 4;
        list[1].PModel = QString(55, QChar(0x6A21));
        QVERIFY(BllSimpleIC::Add(list));
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 1);
        QCOMPARE(f.quantity(v.ICGUID), 9.0);
        QCOMPARE(again.ICGUID, v.ICGUID);
        QCOMPARE(list[0].ICGUID, v.ICGUID);
        QCOMPARE(list[1].ICGUID, v.ICGUID);
    }

    // Desks change a line they read earlier: the shortage records follow
    // the quantity each change produced, and a change whose bookkeeping
    // fails is not kept.
    void changeFromStoredQuantity_data() { TestDb::addBackendRows(); }
    void changeFromStoredQuantity()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        ScriptedAnswerer boxes;
        TModelsimpleIC l = line(QStringLiteral("LM317"), 3);
        QVERIFY(BllSimpleIC::AddSimple(true, l));
        const TModelsimpleIC readByBoth = *BllSimpleIC::GetModel(l.ICGUID);
        QVERIFY(BllSimpleIC::UpdateCount(readByBoth, -5));
        QVERIFY(BllSimpleIC::UpdateCount(readByBoth, -5));
        QCOMPARE(f.quantity(l.ICGUID), -7.0);
        QCOMPARE(f.lacks(l.ICGUID), (QList<double> { 2, 5 }));
        QVERIFY(BllSimpleIC::UpdateCount(readByBoth, 4));
        QCOMPARE(f.lacks(l.ICGUID), QList<double> { 3 });
        TModelsimpleIC taken = line(QStringLiteral("LM317"), -1);
        QList<TModelsimpleIC> list { taken, taken };
        QVERIFY(BllSimpleIC::Add(list));
        QCOMPARE(f.quantity(l.ICGUID), -5.0);
        QCOMPARE(f.lacks(l.ICGUID), (QList<double> { 3, 1, 1 }));

        // The bookkeeping cannot be written: the change is undone, alone
        // and inside a batch, where the batch's other changes stay.
        f.conn().executeDirect(QStringLiteral("alter table IClack rename to IClack_gone"));
        QVERIFY(!BllSimpleIC::UpdateCount(readByBoth, -1));
        QVERIFY(!BllSimpleIC::AddSimple(true, taken));
        QCOMPARE(f.quantity(l.ICGUID), -5.0);
        TModelsimpleIC other = line(QStringLiteral("LM7805"), 4);
        QVERIFY(BllSimpleIC::AddSimple(true, other));
        BllSimpleIC::StartBatch();
        QVERIFY(BllSimpleIC::UpdateCount(other, -1));
        QVERIFY(!BllSimpleIC::UpdateCount(readByBoth, 2));
        BllSimpleIC::CommitBatch();
        f.conn().executeDirect(QStringLiteral("alter table IClack_gone rename to IClack"));
        QCOMPARE(f.quantity(l.ICGUID), -5.0);
        QCOMPARE(f.quantity(other.ICGUID), 3.0);
        QCOMPARE(f.lacks(l.ICGUID), (QList<double> { 3, 1, 1 }));
        boxes.clear();
    }

    // Another desk is adding the same new part number and has not committed
    // yet: this desk waits for it and adds to the line it made.
    void addWaitsForOtherDesk_data() { TestDb::addBackendRows(); }
    void addWaitsForOtherDesk()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        QSemaphore ready;
        QString error;
        std::unique_ptr<QThread> other(QThread::create([&] {
            try {
                DbConnection desk;
                desk.setConnectionString(f.db.connectionString());
                desk.Open();
                DbTransaction batch(desk);
                const QString lock = SqlDialect::keyLockStatement(desk.backend());
                if (!lock.isEmpty()) {
                    DbQuery q(&desk);
                    q.setSQL(lock);
                    q.setParams({ { QStringLiteral("sd_lock_key"), QStringLiteral("opa2134") } });
                    q.Open();
                }
                DbQuery insert(&desk);
                insert.setSQL(QStringLiteral("insert into ic (ICGUID, PModel, PProductor, PPackage, PProductDate, "
                                             "StoreLocation, CompanyCode, PQuantity) values ('{OTHER}', 'OPA2134', "
                                             "'TI', 'SOP8', '2023', 'A1', 'SUP1', 3)"));
                insert.ExecSQL();
                ready.release();
                QThread::msleep(300);
                if (!batch.commit())
                    error = desk.lastError();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
                ready.release();
            }
        }));
        other->start();
        ready.acquire();
        TModelsimpleIC mine = line(QStringLiteral("OPA2134"), 5);
        QVERIFY(BllSimpleIC::AddSimple(true, mine));
        QVERIFY(other->wait());
        QCOMPARE(error, QString());
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic where PModel = 'OPA2134'")), 1);
        QCOMPARE(mine.ICGUID, QStringLiteral("{OTHER}"));
        QCOMPARE(f.quantity(mine.ICGUID), 8.0);
    }

    void outcomes_data() { TestDb::addBackendRows(); }
    void outcomes()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        ScriptedAnswerer boxes;
        QList<TModelsimpleIC> lines { line(QStringLiteral("A1"), 1),
            line(QStringLiteral("A2"), 2, QStringLiteral("ST")),
            line(QStringLiteral("A3"), 3, QStringLiteral("ST"), {}, {}, {}, QStringLiteral("OLD")),
            line(QStringLiteral("A4"), 4) };
        QVERIFY(BllSimpleIC::Add(lines));
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 4);

        QVERIFY(!BllSimpleIC::DelByGid(QStringLiteral("{NOPE}")));
        QVERIFY(BllSimpleIC::DelByGid(lines[0].ICGUID));
        QVERIFY(!BllSimpleIC::DelByid(0));
        QVERIFY(BllSimpleIC::DelByid(BllSimpleIC::GetModel(lines[1].ICGUID)->ICID));
        // Blank parts compare as blank here.
        QVERIFY(!BllSimpleIC::DeleteUnic(QStringLiteral("A3"), QStringLiteral("ST"), {}, {}, {}, {}));
        QVERIFY(BllSimpleIC::ReplaceCode(QStringLiteral("OLD"), QStringLiteral("NEW")));
        QVERIFY(BllSimpleIC::ReplaceCode(QStringLiteral("NONE"), QStringLiteral("X"))); // ran, nothing to do
        QCOMPARE(BllSimpleIC::GetAllCompanyCode().size(), 2);
        QVERIFY(BllSimpleIC::DeleteUnic(QStringLiteral("a3"), QStringLiteral("ST"), {}, {}, {}, QStringLiteral("new")));
        QVERIFY(BllSimpleIC::SetWarnCount(lines[3].ICGUID, 5));
        QVERIFY(!BllSimpleIC::SetWarnCount(QStringLiteral("{NOPE}"), 5));
        QCOMPARE(BllSimpleIC::GetModel(lines[3].ICGUID)->WarnQuantity, 5.0);

        // A condition that fails to run is a failure; one that matches
        // nothing is not.
        QVERIFY(!BllSimpleIC::CleanStock(QStringLiteral("NoSuchColumn = 1")));
        QVERIFY(BllSimpleIC::CleanStock(QStringLiteral("ic.PQuantity > :q"), { { QStringLiteral("q"), 100 } }));
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 1);
        QVERIFY(BllSimpleIC::CleanStock(QStringLiteral("  ")));
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 0);
        QVERIFY(BllSimpleIC::CleanAll());
        QVERIFY(boxes.shown().isEmpty());
    }

    void splitAndMerge_data() { TestDb::addBackendRows(); }
    void splitAndMerge()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        TModelsimpleIC whole = line(QStringLiteral("LM358"), 10);
        QVERIFY(BllSimpleIC::AddSimple(true, whole));

        // Split: the old line goes, the parts come.
        QList<TModelsimpleIC> parts { line(QStringLiteral("LM358"), 6, QStringLiteral("TI"), QStringLiteral("SOP8"),
                                          QStringLiteral("2023"), QStringLiteral("B1")),
            line(QStringLiteral("LM358"), 4, QStringLiteral("TI"), QStringLiteral("SOP8"), QStringLiteral("2023"),
                QStringLiteral("B2")) };
        QVERIFY(BllSimpleIC::SplitStock(whole, parts));
        QVERIFY(!BllSimpleIC::Exists(whole.ICGUID));
        QCOMPARE(f.count(QStringLiteral("select sum(PQuantity) from ic")), 10);
        QVERIFY(!f.conn().InTransaction());

        // Split of a line already gone: nothing is added.
        QList<TModelsimpleIC> again { line(QStringLiteral("LM358"), 10, {}, {}, {}, QStringLiteral("C1")) };
        QVERIFY(!BllSimpleIC::SplitStock(whole, again));
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 2);
        QCOMPARE(f.count(QStringLiteral("select sum(PQuantity) from ic")), 10);

        // Merge where one old line is missing: everything stays.
        QList<TModelsimpleIC> olds { parts[0], parts[1], whole };
        TModelsimpleIC merged = line(QStringLiteral("LM358"), 10, QStringLiteral("TI"), QStringLiteral("SOP8"),
            QStringLiteral("2023"), QStringLiteral("M1"));
        merged.ICGUID = QStringLiteral("{22222222-2222-2222-2222-222222222222}");
        QVERIFY(!BllSimpleIC::MergeStock(olds, merged));
        QVERIFY(BllSimpleIC::Exists(parts[0].ICGUID));
        QVERIFY(BllSimpleIC::Exists(parts[1].ICGUID));
        QVERIFY(!BllSimpleIC::Exists(merged.ICGUID));

        // Merge of the lines there are.
        olds.removeLast();
        QVERIFY(BllSimpleIC::MergeStock(olds, merged));
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 1);
        QCOMPARE(f.quantity(merged.ICGUID), 10.0);

        // Inside a caller's batch: cancelling it undoes the merge.
        BllSimpleIC::StartBatch();
        QList<TModelsimpleIC> one { merged };
        TModelsimpleIC back = line(QStringLiteral("LM358"), 10);
        back.ICGUID = QStringLiteral("{33333333-3333-3333-3333-333333333333}");
        QVERIFY(BllSimpleIC::MergeStock(one, back));
        QVERIFY(f.conn().InTransaction());
        BllSimpleIC::CancelBatch();
        QVERIFY(BllSimpleIC::Exists(merged.ICGUID));
        QVERIFY(!BllSimpleIC::Exists(back.ICGUID));
    }

    // The merge screen reads two lines of a part; before it saves, another
    // desk sells from one of them or changes one. A sale is folded into the
    // merged line (its stock stays what the stored moves give) and the
    // shortage records go with it; any other change, or a line gone,
    // refuses the merge and changes nothing.
    void mergeAfterAnotherDesk_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<double>("first");
        QTest::addColumn<double>("second");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<double>("merged"); // NaN: refused
        for (const DbBackend b : TestDb::backends()) {
            const QString name = SqlDialect::backendName(b) + QLatin1Char(' ');
            const auto row = [&](const char* what, double first, double second, const char* meanwhile, double merged) {
                QTest::newRow(qPrintable(name + QLatin1String(what)))
                    << int(b) << first << second << QString::fromLatin1(meanwhile) << merged;
            };
            row("8, sale of 3", 5, 3, "sale", 5);
            row("-2, sale of 3", -1, -1, "sale", -5);
            row("8, sale of 6", 5, 3, "sale 6", 2);
            row("price changed", 5, 3, "price", qQNaN());
            row("line deleted", 5, 3, "delete", qQNaN());
        }
    }
    void mergeAfterAnotherDesk()
    {
        QFETCH(int, backend);
        QFETCH(double, first);
        QFETCH(double, second);
        QFETCH(QString, meanwhile);
        QFETCH(double, merged);
        Fixture f { DbBackend(backend) };
        REQUIRE_DB(f.db);
        // Two lines of one part in two places, each made as the stock road
        // makes them (a line made short has its shortage record).
        TModelsimpleIC a = line(QStringLiteral("LM358"), first);
        TModelsimpleIC b = line(QStringLiteral("LM358"), second, QStringLiteral("TI"), QStringLiteral("SOP8"),
            QStringLiteral("2023"), QStringLiteral("B1"));
        QVERIFY(BllSimpleIC::AddSimple(true, a));
        QVERIFY(BllSimpleIC::AddSimple(true, b));
        const QList<TModelsimpleIC> read { *BllSimpleIC::GetModel(a.ICGUID), *BllSimpleIC::GetModel(b.ICGUID) };

        if (meanwhile.startsWith(QLatin1String("sale"))) {
            TModelsimpleIC sale = line(QStringLiteral("LM358"), meanwhile == QLatin1String("sale") ? -3 : -6);
            QVERIFY(BllSimpleIC::AddSimple(true, sale));
            QCOMPARE(sale.ICGUID, a.ICGUID);
        } else if (meanwhile == QLatin1String("price")) {
            TModelsimpleIC repriced = read[1];
            repriced.PPrice = 9.5;
            QVERIFY(BllSimpleIC::Updatestock(repriced));
        } else {
            QVERIFY(BllSimpleIC::DelByGid(b.ICGUID));
        }
        const int linesBefore = f.count(QStringLiteral("select count(*) from ic"));
        const int lacksBefore = f.count(QStringLiteral("select count(*) from IClack"));

        TModelsimpleIC into = line(QStringLiteral("LM358"), first + second);
        into.ICGUID = NewGuidText();
        bool stale = false;
        const bool done = BllSimpleIC::MergeStock(read, into, &stale);
        if (qIsNaN(merged)) {
            QVERIFY(!done);
            QVERIFY(stale);
            QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), linesBefore);
            QCOMPARE(f.count(QStringLiteral("select count(*) from IClack")), lacksBefore);
            QVERIFY(!BllSimpleIC::Exists(into.ICGUID));
            return;
        }
        QVERIFY(done);
        QVERIFY(!stale);
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 1);
        QCOMPARE(f.quantity(into.ICGUID), merged);
        QCOMPARE(into.PQuantity, merged);
        // No record stays on a deleted line; the merged line's make what it lacks.
        QCOMPARE(f.count(QStringLiteral("select count(*) from IClack where ICGUID <> :g"),
                     { { QStringLiteral("g"), into.ICGUID } }),
            0);
        double lacking = 0;
        for (double l : f.lacks(into.ICGUID))
            lacking += l;
        QCOMPARE(lacking, merged < 0 ? -merged : 0.0);
        // Refilled as any line is, its records are settled.
        QVERIFY(BllSimpleIC::UpdateCount(*BllSimpleIC::GetModel(into.ICGUID), 10));
        QCOMPARE(f.count(QStringLiteral("select count(*) from IClack")), merged + 10 < 0 ? 1 : 0);
    }

    // The stock edit's save from the line its screen read: a sale since is
    // kept (the quantity moves by the user's change); a price another user
    // set since refuses the save and changes nothing.
    void editAfterAnotherDesk_data() { TestDb::addBackendRows(); }
    void editAfterAnotherDesk()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        TModelsimpleIC stocked = line(QStringLiteral("LM358"), 10);
        QVERIFY(BllSimpleIC::AddSimple(true, stocked));
        const TModelsimpleIC read = *BllSimpleIC::GetModel(stocked.ICGUID);
        TModelsimpleIC sale = line(QStringLiteral("LM358"), -3);
        QVERIFY(BllSimpleIC::AddSimple(true, sale));

        TModelsimpleIC edited = read;
        edited.PMemo = QStringLiteral("checked");
        edited.PQuantity = 12; // the user counted 2 more than the screen showed
        bool stale = true;
        QVERIFY(BllSimpleIC::UpdatestockKeepMoves(read, edited, &stale));
        QVERIFY(!stale);
        QCOMPARE(f.quantity(stocked.ICGUID), 9.0);

        const TModelsimpleIC again = *BllSimpleIC::GetModel(stocked.ICGUID);
        TModelsimpleIC repriced = again;
        repriced.PPrice = 7.5;
        QVERIFY(BllSimpleIC::Updatestock(repriced));
        TModelsimpleIC late = again;
        late.PMemo = QStringLiteral("late");
        QVERIFY(!BllSimpleIC::UpdatestockKeepMoves(again, late, &stale));
        QVERIFY(stale);
        const TModelsimpleIC now = *BllSimpleIC::GetModel(stocked.ICGUID);
        QCOMPARE(now.PPrice, 7.5);
        QCOMPARE(now.PMemo, QStringLiteral("checked"));

        // The warning screen's level over a level another user set since.
        QVERIFY(BllSimpleIC::SetWarnCount(stocked.ICGUID, 4));
        BllSimpleIC::StartBatch();
        QVERIFY(!BllSimpleIC::SetWarnCountAsRead(now, 6, &stale));
        QVERIFY(stale);
        BllSimpleIC::CancelBatch();
        QCOMPARE(BllSimpleIC::GetModel(stocked.ICGUID)->WarnQuantity, 4.0);
        BllSimpleIC::StartBatch();
        QVERIFY(BllSimpleIC::SetWarnCountAsRead(*BllSimpleIC::GetModel(stocked.ICGUID), 6, &stale));
        BllSimpleIC::CommitBatch();
        QCOMPARE(BllSimpleIC::GetModel(stocked.ICGUID)->WarnQuantity, 6.0);
    }

    void addMany_data() { TestDb::addBackendRows(); }
    void addMany()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        TModelsimpleIC existing = line(QStringLiteral("STM32F103"), 2);
        QVERIFY(BllSimpleIC::AddSimple(true, existing));

        QList<TModelsimpleIC> list {
            line(QStringLiteral("stm32f103"), 3), // to the existing line
            line(QStringLiteral("NEW_1"), 5), // a new line
            line(QStringLiteral("new_1"), -8), // to that new line: -3, lacks 3
            line(QStringLiteral("STM32F103"), -10), // existing: 5 -> -5, lacks 5
            line(QStringLiteral("STM32F103"), 1, QStringLiteral("ST")), // other brand: new line
            line(QStringLiteral("NEW_1"), 4), // -3 -> 1, settles 3
        };
        QVERIFY(BllSimpleIC::Add(list));
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 3);
        QCOMPARE(f.quantity(existing.ICGUID), -5.0);
        QCOMPARE(f.lacks(existing.ICGUID), QList<double> { 5 });
        QCOMPARE(list[0].ICGUID.size(), 38);
        const TModelsimpleIC fresh = *BllSimpleIC::IcExist(QStringLiteral("NEW_1"), {}, {}, {}, {}, {});
        QCOMPARE(fresh.ICGUID, list[1].ICGUID);
        QCOMPARE(fresh.PQuantity, 1.0);
        QVERIFY(f.lacks(fresh.ICGUID).isEmpty());
        QVERIFY(!list[1].UpdateTime.isEmpty());

        QCOMPARE(list[0].ICGUID, existing.ICGUID);
        QCOMPARE(list[3].ICGUID, existing.ICGUID);
        QCOMPARE(list[2].ICGUID, list[1].ICGUID);

        // Items without a part number match no line, though their other
        // parts are those of a stored line: each is a line of its own.
        QList<TModelsimpleIC> blanks { line(QString(), 1), line(QString(), 2) };
        QVERIFY(BllSimpleIC::Add(blanks));
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 5);
        QCOMPARE(f.quantity(existing.ICGUID), -5.0);
        QCOMPARE(f.lacks(existing.ICGUID), QList<double> { 5 });
        QCOMPARE(f.quantity(blanks[1].ICGUID), 2.0);

        // Many lines: several chunks of new lines and of changes.
        QList<TModelsimpleIC> many;
        for (int i = 0; i < 1000; ++i)
            many << line(QStringLiteral("P%1").arg(i % 900), 1);
        QVERIFY(BllSimpleIC::Add(many));
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic where PModel like 'P%'")), 900);
        QCOMPARE(f.count(QStringLiteral("select sum(PQuantity) from ic where PModel like 'P%'")), 1000);
        QCOMPARE(many[900].ICGUID, many[0].ICGUID);
        for (int i = 0; i < 1000; ++i)
            many[i].PQuantity = 2;
        QVERIFY(BllSimpleIC::Add(many));
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic where PModel like 'P%'")), 900);
        QCOMPARE(f.count(QStringLiteral("select sum(PQuantity) from ic where PModel like 'P%'")), 3000);
    }

    void addManyMatchesStoredLines_data() { TestDb::addBackendRows(); }
    void addManyMatchesStoredLines()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        // Per model: two stored lines of one identity but the place, the
        // older at A1, and one of another brand.
        const auto store = [](const QString& model, const QString& guidTail) {
            QList<TModelsimpleIC> stored { line(model, 1, QStringLiteral("ADI"), QStringLiteral("DIP8"),
                                               QStringLiteral("2022"), QStringLiteral("A1")),
                line(model, 1, QStringLiteral("ADI"), QStringLiteral("DIP8"), QStringLiteral("2022"),
                    QStringLiteral("B2")),
                line(model, 1, QStringLiteral("TI")) };
            for (int i = 0; i < 3; ++i) {
                stored[i].ICGUID = QStringLiteral("{00000000-0000-0000-0000-0000000000%1%2}").arg(i).arg(guidTail);
                if (!BllSimpleIC::AddSimple(false, stored[i]))
                    stored.clear();
            }
            return stored;
        };
        const auto items = [](const QString& model) {
            return QList<TModelsimpleIC> {
                line(model.toLower(), 10, QStringLiteral("adi"), {}, {}, {}, {}), // blank parts: the older line
                line(model, 20, QStringLiteral("ADI"), QStringLiteral(" \t"), QStringLiteral("2022"),
                    QStringLiteral("b2"), QStringLiteral("  ")), // blank-looking parts are blank: the newer
                line(model, 5, QStringLiteral("ROHM")), // no stored line: a new one
                line(model, 7, QStringLiteral("rohm")), // the line the item before made
                line(model, 100, {}, {}, {}, {}, {}), // every part blank but the model: the older
                line(model, -200, QStringLiteral("TI")), // the other brand's line goes short
            };
        };
        const QList<TModelsimpleIC> listed = store(QStringLiteral("AD620"), QStringLiteral("A"));
        const QList<TModelsimpleIC> oneByOne = store(QStringLiteral("AD621"), QStringLiteral("B"));
        QCOMPARE(listed.size(), 3);
        QCOMPARE(oneByOne.size(), 3);

        QList<TModelsimpleIC> list = items(QStringLiteral("AD620"));
        QVERIFY(BllSimpleIC::Add(list));
        // The same items one after the other through AddSimple end the same.
        QList<TModelsimpleIC> single = items(QStringLiteral("AD621"));
        for (TModelsimpleIC& v : single)
            QVERIFY(BllSimpleIC::AddSimple(true, v));

        for (const QList<TModelsimpleIC>* stored : { &listed, &oneByOne }) {
            QCOMPARE(f.quantity((*stored)[0].ICGUID), 111.0);
            QCOMPARE(f.quantity((*stored)[1].ICGUID), 21.0);
            QCOMPARE(f.quantity((*stored)[2].ICGUID), -199.0);
            QCOMPARE(f.lacks((*stored)[2].ICGUID), QList<double> { 199 });
            const TModelsimpleIC rohm
                = *BllSimpleIC::IcExist((*stored)[0].PModel, QStringLiteral("ROHM"), {}, {}, {}, {});
            QCOMPARE(rohm.PQuantity, 12.0);
        }
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 8);
        QCOMPARE(BllSimpleIC::IcExist(QStringLiteral("AD620"), QStringLiteral("ROHM"), {}, {}, {}, {})->ICGUID,
            list[2].ICGUID);
    }

    void addManyInChunks_data() { TestDb::addBackendRows(); }
    void addManyInChunks()
    {
        // More items than one statement takes: later chunks match lines that
        // earlier chunks made and a line stored before; a line the database
        // refuses fails alone and the lines are stored in list order.
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        TModelsimpleIC stored = line(QStringLiteral("S1"), 10);
        QVERIFY(BllSimpleIC::AddSimple(true, stored));
        DbConnection& conn = f.conn();
        if (conn.backend() == DbBackend::PostgreSQL) {
            conn.executeDirect(QStringLiteral("create function sd_test_refuse() returns trigger language plpgsql as "
                                              "$$ begin raise exception 'refused'; end $$"));
            conn.executeDirect(QStringLiteral("create trigger sd_test_refuse before insert on ic for each row when "
                                              "(new.PModel = 'C500') execute function sd_test_refuse()"));
        } else {
            conn.executeDirect(QStringLiteral("create trigger sd_test_refuse before insert on ic when new.PModel = "
                                              "'C500' begin select raise(abort, 'refused'); end"));
        }
        QList<TModelsimpleIC> list;
        for (int i = 0; i < 2600; ++i)
            list << line(QStringLiteral("C%1").arg(i % 1300), 1);
        list[2500] = line(QStringLiteral("s1"), 5);
        QVERIFY(!BllSimpleIC::Add(list));
        QCOMPARE(f.quantity(stored.ICGUID), 15.0);
        QStringList expected;
        for (int i = 0; i < 1300; ++i)
            if (i != 500)
                expected << QStringLiteral("C%1").arg(i);
        auto q = f.module->DBOperate->OpenDataset(
            QStringLiteral("select PModel, PQuantity from ic where PModel like 'C%' order by ICID"));
        QStringList models;
        double total = 0;
        for (q->First(); !q->Eof(); q->Next()) {
            models << q->AsString(QStringLiteral("PModel"));
            total += q->AsFloat(QStringLiteral("PQuantity"));
        }
        q->Close();
        QCOMPARE(models, expected);
        QCOMPARE(total, 2.0 * 1299 - 1); // C1200 lost the item that went to S1
    }

    void addManyInBatch_data() { TestDb::addBackendRows(); }
    void addManyInBatch()
    {
        // Inside a batch the list matches the lines the batch itself stored
        // and has not committed, in every chunk.
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        BllSimpleIC::StartBatch();
        TModelsimpleIC first = line(QStringLiteral("B1"), 3);
        QVERIFY(BllSimpleIC::AddSimple(true, first));
        QList<TModelsimpleIC> list;
        for (int i = 0; i < 2500; ++i)
            list << line(i % 1000 == 999 ? QStringLiteral("b1") : QStringLiteral("N%1").arg(i), 1);
        QVERIFY(BllSimpleIC::Add(list));
        BllSimpleIC::CommitBatch();
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic where PModel = 'B1'")), 1);
        QCOMPARE(f.quantity(first.ICGUID), 5.0);
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 2499);
    }

    void addManyLineGoneMeanwhile_data() { TestDb::addBackendRows(); }
    void addManyLineGoneMeanwhile()
    {
        // A stored line deleted after the list was matched with it (here by
        // a trigger when the list's new line goes in): that item fails, the
        // other stored line changes exactly once.
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        TModelsimpleIC kept = line(QStringLiteral("KEEP1"), 10);
        TModelsimpleIC gone = line(QStringLiteral("GONE1"), 20);
        QVERIFY(BllSimpleIC::AddSimple(true, kept));
        QVERIFY(BllSimpleIC::AddSimple(true, gone));
        DbConnection& conn = f.conn();
        if (conn.backend() == DbBackend::PostgreSQL) {
            conn.executeDirect(QStringLiteral("create function sd_test_drop_gone() returns trigger language plpgsql as "
                                              "$$ begin delete from ic where PModel = 'GONE1'; return null; end $$"));
            conn.executeDirect(QStringLiteral("create trigger sd_test_gone after insert on ic for each row when "
                                              "(new.PModel = 'NEW1') execute function sd_test_drop_gone()"));
        } else {
            conn.executeDirect(QStringLiteral("create trigger sd_test_gone after insert on ic when new.PModel = 'NEW1' "
                                              "begin delete from ic where PModel = 'GONE1'; end"));
        }
        QList<TModelsimpleIC> list { line(QStringLiteral("KEEP1"), 1), line(QStringLiteral("GONE1"), 2),
            line(QStringLiteral("NEW1"), 5) };
        QVERIFY(!BllSimpleIC::Add(list));
        QCOMPARE(f.quantity(kept.ICGUID), 11.0);
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic where PModel = 'GONE1'")), 0);
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic where PModel = 'NEW1'")), 1);
    }

    void stockList_data() { TestDb::addBackendRows(); }
    void stockList()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        ScriptedAnswerer boxes;
        QString error;
        QVERIFY2(EnsureStockSearchIndexes(*f.module->ADOConnection1, &error), qPrintable(error));
        QVERIFY2(EnsureStockSearchIndexes(*f.module->ADOConnection1, &error), qPrintable(error)); // again: no change

        TModelsimpleIC a = line(QStringLiteral("LM358DR"), 10);
        TModelsimpleIC b = line(QStringLiteral("LM358"), 1, QStringLiteral("ST"));
        TModelsimpleIC c = line(QStringLiteral("NE555"), 5, QStringLiteral("TI"), {}, {}, {}, QStringLiteral("BOTH"));
        QVERIFY(BllSimpleIC::AddSimple(true, a));
        QVERIFY(BllSimpleIC::AddSimple(true, b));
        QVERIFY(BllSimpleIC::AddSimple(true, c));
        QVERIFY(
            f.pool().ExecAnSql(QStringLiteral("insert into Customer (CustomerGUID, CompanyCode, Phone, CustomerType) "
                                              "values ('{S}', 'sup1', '555-1', 2), ('{B}', 'BOTH', '555-3', 3)"))
            == 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(f.pool().ExecAnSql(QStringLiteral("insert into SalesOrderDetail (SalesOrderDetailGUID, PModel, "
                                                       "PProductor, PPackage, PProductDate, SalesOrderGUID) values "
                                                       "(:g, 'lm358dr', 'TI', 'SOP8', '2023', '{SO}')"),
                         { { QStringLiteral("g"), QStringLiteral("{D%1}").arg(i) } }),
                1);
        // A line whose header is missing does not count.
        QCOMPARE(f.pool().ExecAnSql(QStringLiteral("insert into SalesOrderDetail (SalesOrderDetailGUID, PModel, "
                                                   "PProductor, PPackage, PProductDate, SalesOrderGUID) values "
                                                   "('{D9}', 'LM358DR', 'TI', 'SOP8', '2023', '{GONE}')")),
            1);
        QCOMPARE(f.pool().ExecAnSql(
                     QStringLiteral("insert into SalesOrder (SalesOrderGUID, OrderCode) values ('{SO}', 'CK1')")),
            1);
        QCOMPARE(
            f.pool().ExecAnSql(QStringLiteral("insert into QuotePrice (QuotePriceGUID, PModel, PProductor, PPackage, "
                                              "PProductDate) values ('{Q}', 'LM358DR', 'ti', 'SOP8', '2023')")),
            1);

        DbQuery q;
        QVERIFY(BllSimpleIC::QryStock(0, QString(), {}, q));
        QCOMPARE(q.RecordCount(), 3);
        for (q.First(); !q.Eof(); q.Next()) {
            const QString model = q.AsString(QStringLiteral("PModel"));
            QCOMPARE(q.AsString(QStringLiteral("Username")), QStringLiteral("admin"));
            if (model == QLatin1String("LM358DR")) {
                QCOMPARE(q.AsInteger(QStringLiteral("scount")), 2);
                QCOMPARE(q.AsInteger(QStringLiteral("qcount")), 1);
                QCOMPARE(q.AsString(QStringLiteral("phone")), QStringLiteral("555-1"));
            } else if (model == QLatin1String("NE555")) {
                // A company of both kinds is not the supplier of the list.
                QVERIFY(q.AsString(QStringLiteral("phone")).isEmpty());
                QVERIFY(q.IsNull(QStringLiteral("scount")));
                QVERIFY(q.IsNull(QStringLiteral("qcount")));
            }
        }
        QVERIFY(BllSimpleIC::QryStock(2, QString(), {}, q));
        QCOMPARE(q.RecordCount(), 2);
        QVERIFY(!BllSimpleIC::QryStock(0, QStringLiteral("NoSuchColumn = 1"), {}, q));
        QCOMPARE(boxes.shown().size(), 1);

        auto pooled = BllSimpleIC::QryStock(
            0, QStringLiteral("ICGUID, PModel"), QStringLiteral("ic.PQuantity > :q"), { { QStringLiteral("q"), 4 } });
        QCOMPARE(pooled->RecordCount(), 2);
        pooled->Close();
        pooled = BllSimpleIC::QryStock(0, QStringLiteral("PModel; delete from ic"), QString(), {});
        QVERIFY(!pooled->Active());
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 3);
    }

    void keywordSearch_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("match");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");
        using M = StockSearch::Match;
        for (DbBackend b : TestDb::backends()) {
            const QString n = SqlDialect::backendName(b) + QLatin1Char(' ');
            const auto row = [&](const char* name, M m, const char* k, QStringList e) {
                QTest::newRow(qPrintable(n + QLatin1String(name))) << int(b) << int(m) << QString::fromUtf8(k) << e;
            };
            row("prefix", M::Prefix, "stm32", { "STM32F103C8T6", "stm32f407" });
            row("prefix underscore literal", M::Prefix, "AB_", { "AB_12" });
            row("prefix via replacement", M::Prefix, "gd32", { "STM32F103C8T6", "GD32E230" });
            // The prefix's end: the whole value, letters after it, a
            // character outside ASCII, the highest character there is.
            row("prefix whole value", M::Prefix, "lm358", { "LM358" });
            row("prefix then any", M::Prefix, "ab", { "AB_12", "ABX12" });
            row("prefix chinese", M::Prefix, "电阻", { "电阻R1" });
            row("prefix highest character", M::Prefix, "z\U0010FFFF", { "Z\U0010FFFFQ" });
            row("prefix empty", M::Prefix, "",
                { "STM32F103C8T6", "stm32f407", "AB_12", "ABX12", "X%Y", "XZY", "A\"B", "LM358", "电阻R1", "电容C2",
                    "Z\U0010FFFFQ", "GD32E230", "LM317" });
            row("exact other case", M::Exact, "stm32F407", { "stm32f407" });
            row("exact replacement", M::Exact, "GD32F103C8T6", { "STM32F103C8T6" });
            row("exact both columns", M::Exact, "gd32e231", { "GD32E230" });
            row("exact none", M::Exact, "STM32", {});
            row("contains", M::Contains, "32f", { "STM32F103C8T6", "stm32f407" });
            row("contains underscore literal", M::Contains, "b_1", { "AB_12" });
            row("contains percent literal", M::Contains, "%", { "X%Y" });
            row("contains two letters", M::Contains, "c8", { "STM32F103C8T6" });
            row("contains quote", M::Contains, "a\"b", { "A\"B" });
        }
    }
    void keywordSearch()
    {
        QFETCH(int, match);
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        QString error;
        QVERIFY2(EnsureStockSearchIndexes(*f.module->ADOConnection1, &error), qPrintable(error));
        const QStringList models { "STM32F103C8T6", "stm32f407", "AB_12", "ABX12", "X%Y", "XZY", "A\"B", "LM358",
            "电阻R1", "电容C2", QString::fromUtf8("Z\U0010FFFFQ"), "GD32E230" };
        QList<TModelsimpleIC> lines;
        for (const QString& m : models)
            lines << line(m, 1);
        lines[0].ReplaceModel = QStringLiteral("GD32F103C8T6");
        // Found through both part-number columns: listed once.
        lines.last().ReplaceModel = QStringLiteral("GD32E231");
        QVERIFY(BllSimpleIC::Add(lines));
        // The index follows rewrites and deletions.
        TModelsimpleIC gone = line(QStringLiteral("STM32GONE"), 1);
        QVERIFY(BllSimpleIC::AddSimple(true, gone));
        TModelsimpleIC moved = line(QStringLiteral("STM32OLD"), 1);
        QVERIFY(BllSimpleIC::AddSimple(true, moved));
        QVERIFY(BllSimpleIC::DelByGid(gone.ICGUID));
        moved.PModel = QStringLiteral("LM317");
        QVERIFY(BllSimpleIC::Updatestock(moved.ICGUID, moved));

        const auto cond
            = StockSearch::keywordCondition(*f.module->DBOperate->GetConn(), keyword, StockSearch::Match(match));
        const auto modelsOf = [](DbQuery& q) {
            QStringList found;
            for (q.First(); !q.Eof(); q.Next())
                found << q.AsString(QStringLiteral("PModel"));
            q.Close();
            found.sort();
            return found;
        };
        expected.sort();
        DbQuery q;
        QVERIFY(BllSimpleIC::QryStock(0, cond.sql, cond.params, q));
        QCOMPARE(modelsOf(q), expected);
        // The first rows of the search (on PostgreSQL read index by index):
        // all of them when fewer, one of them when one is asked for.
        QVERIFY(BllSimpleIC::QryStock(50, cond, q));
        QCOMPARE(modelsOf(q), expected);
        QVERIFY(BllSimpleIC::QryStock(1, cond, q));
        const QStringList first = modelsOf(q);
        QCOMPARE(first.size(), std::min<qsizetype>(1, expected.size()));
        if (!first.isEmpty())
            QVERIFY(expected.contains(first.first()));
    }

    // The first rows of a contains search are the first lines, in table
    // order, that hold the fragment, whichever way the search reads them:
    // a fragment most lines hold (PostgreSQL reads the table in its order),
    // one a few lines far apart hold and one with characters the trigram
    // index splits at (through the index, handed over in table order).
    void containsFirstRowsInTableOrder_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("keyword");
        for (DbBackend b : TestDb::backends()) {
            const QString n = SqlDialect::backendName(b) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "common")) << int(b) << QStringLiteral("c8t6");
            QTest::newRow(qPrintable(n + "rare")) << int(b) << QStringLiteral("zq77");
            QTest::newRow(qPrintable(n + "split")) << int(b) << QStringLiteral("-i/s");
        }
    }
    void containsFirstRowsInTableOrder()
    {
        QFETCH(QString, keyword);
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        DbConnection& conn = *f.module->DBOperate->GetConn();
        QString error;
        QVERIFY2(EnsureStockSearchIndexes(conn, &error), qPrintable(error));
        // More lines than the program samples to tell how common a fragment
        // is.
        QList<TModelsimpleIC> lines;
        for (int i = 0; i < 6000; ++i) {
            const QString model = i % 997 == 5 ? QStringLiteral("ZQ77%1").arg(i)
                : i % 50 == 7                  ? QStringLiteral("OPA%1-I/SO").arg(i)
                : i % 3 == 0                   ? QStringLiteral("STM32F%1C8T6").arg(i)
                                               : QStringLiteral("LM%1DR").arg(i);
            lines << line(model, 1);
        }
        QVERIFY(BllSimpleIC::Add(lines));
        const bool pg = conn.backend() == DbBackend::PostgreSQL;
        // Rewritten lines (PostgreSQL keeps the new row elsewhere on the page
        // or further on): table order is then not key order.
        conn.executeDirect(QStringLiteral("update ic set PQuantity = 2 where ICID % 7 = 0"));
        conn.executeDirect(pg ? QStringLiteral("vacuum analyze ic") : QStringLiteral("analyze"));
        const auto ids = [](DbQuery& q) {
            QList<qint64> found;
            for (q.First(); !q.Eof(); q.Next())
                found << q.AsString(QStringLiteral("ICID")).toLongLong();
            q.Close();
            return found;
        };
        const auto cond = StockSearch::keywordCondition(conn, keyword, StockSearch::Match::Contains);
        DbQuery inOrder(&conn);
        inOrder.setSQL(QStringLiteral("select ICID from ic where %1 order by %2 limit 40")
                           .arg(cond.sql, pg ? QStringLiteral("ctid") : QStringLiteral("ICID")));
        inOrder.setParams(cond.params);
        inOrder.Open();
        const QList<qint64> expected = ids(inOrder);
        QVERIFY(!expected.isEmpty());
        DbQuery q;
        for (int round = 0; round < 2; ++round) {
            QVERIFY(BllSimpleIC::QryStock(40, cond, q));
            QCOMPARE(ids(q), expected);
        }
    }

    // Part numbers are written with dashes, slashes and dots; a fragment
    // with them finds exactly the lines that hold it as written, through
    // the index of the part numbers' letters and digits and without it.
    void containsPunctuation_data() { addIndexRows(); }
    void containsPunctuation()
    {
        QFETCH(bool, indexes);
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        DbConnection& conn = *f.module->DBOperate->GetConn();
        QString error;
        QVERIFY2(indexes ? EnsureStockSearchIndexes(conn, &error) : DropStockSearchIndexes(conn, true, &error),
            qPrintable(error));
        QList<TModelsimpleIC> lines { line(QStringLiteral("LM317-N/NOPB"), 1), line(QStringLiteral("LM317NNOPB"), 1),
            line(QStringLiteral("AD8-5.5V"), 1), line(QStringLiteral("OPA2-I/SO"), 1), line(QStringLiteral("X_1%"), 1),
            line(QStringLiteral("ΩMEGA-Ω1"), 1) };
        for (int i = 0; i < 40; ++i)
            lines << line(QStringLiteral("NE%1P").arg(555 + i), 1);
        QVERIFY(BllSimpleIC::Add(lines));

        struct Case {
            const char* keyword;
            int found;
        };
        const Case cases[] = { { "7-n/n", 1 }, { "7NN", 1 }, { "317", 2 }, { "-", 4 }, { "N/NOPB", 1 }, { "5.5", 1 },
            { "8-5", 1 }, { "i/so", 1 }, { "2-I/S", 1 }, { "A2I", 0 }, { "_1%", 1 }, { "%", 1 }, { "1_", 0 },
            { "--", 0 }, { "ΩMEGA", 1 }, { "mega-Ω", 1 }, { "A-Ω1", 1 }, { "Ω1", 1 }, { "17-", 1 }, { "-n/", 1 },
            { "17n", 1 } };
        DbQuery q;
        for (const Case& c : cases) {
            const QString keyword = QString::fromUtf8(c.keyword);
            const auto cond = StockSearch::keywordCondition(conn, keyword, StockSearch::Match::Contains);
            QCOMPARE(f.count(QStringLiteral("select count(*) from ic where ") + cond.sql, cond.params), c.found);
            QVERIFY2(BllSimpleIC::QryStock(50, cond, q), c.keyword);
            QCOMPARE(q.RecordCount(), c.found);
            q.Close();
        }
    }

    void prefixPlannedForItsValue()
    {
        // A prefix bounds the part-number index only in a plan made for its
        // value; a statement the server keeps gets, after five runs, a plan
        // for any value that reads the whole table. The first rows of a
        // prefix search are never kept on the server.
        if (!TestDb::backends().contains(DbBackend::PostgreSQL))
            QSKIP("PostgreSQL only");
        Fixture f(DbBackend::PostgreSQL);
        REQUIRE_DB(f.db);
        DbConnection& conn = *f.module->DBOperate->GetConn();
        QString error;
        QVERIFY2(EnsureStockSearchIndexes(conn, &error), qPrintable(error));
        QList<TModelsimpleIC> lines;
        for (int i = 0; i < 50; ++i)
            lines << line(QStringLiteral("LM%1DR").arg(i), 1);
        QVERIFY(BllSimpleIC::Add(lines));
        DbQuery q;
        for (int run = 0; run < 7; ++run) {
            const auto cond = StockSearch::keywordCondition(conn, QStringLiteral("lm1"), StockSearch::Match::Prefix);
            QVERIFY(BllSimpleIC::QryStock(20, cond, q));
            QCOMPARE(q.RecordCount(), 11);
            q.Close();
            QVERIFY(BllSimpleIC::QryStock(20, StockSearch::modelCondition(conn, QStringLiteral("lm1"),
                                                  StockSearch::Match::Prefix),
                q));
            QCOMPARE(q.RecordCount(), 11);
            q.Close();
        }
        DbQuery kept(&conn);
        kept.setSQL(QStringLiteral("select count(*) as n from pg_prepared_statements where statement like "
                                   "'%like lower($%'"));
        kept.Open();
        QCOMPARE(kept.AsInteger(QStringLiteral("n")), 0);
    }

    void olderPartIndexesReplaced()
    {
        // Earlier PostgreSQL databases indexed the citext columns themselves
        // and lower(column) beside them; the search indexes replace the
        // first pair by the second under the first pair's names.
        if (!TestDb::backends().contains(DbBackend::PostgreSQL))
            QSKIP("PostgreSQL only");
        Fixture f(DbBackend::PostgreSQL);
        REQUIRE_DB(f.db);
        DbConnection& conn = *f.module->ADOConnection1;
        QString error;
        QVERIFY2(DropStockSearchIndexes(conn, false, &error), qPrintable(error));
        conn.executeDirect(QStringLiteral("create index ix_ic_tpmodel on ic (PModel)"));
        conn.executeDirect(QStringLiteral("create index ix_ic_ReplaceModel on ic (ReplaceModel)"));
        conn.executeDirect(
            QStringLiteral("create index ix_ic_pmodel_lower on ic (lower(PModel::text) text_pattern_ops)"));
        // and the contains search's trigrams over the part numbers as written
        conn.executeDirect(QStringLiteral("create extension if not exists pg_trgm"));
        conn.executeDirect(
            QStringLiteral("create index ix_ic_pmodel_trgm on ic using gin (lower(PModel::text) gin_trgm_ops)"));
        conn.executeDirect(QStringLiteral(
            "create index ix_ic_replacemodel_trgm on ic using gin (lower(ReplaceModel::text) gin_trgm_ops)"));
        TModelsimpleIC a = line(QStringLiteral("LM358DR"), 10);
        QVERIFY(BllSimpleIC::AddSimple(true, a));

        QVERIFY2(EnsureStockSearchIndexes(conn, &error), qPrintable(error));
        QVERIFY2(EnsureStockSearchIndexes(conn, &error), qPrintable(error));
        const auto definitions = [&] {
            QStringList d;
            QSqlQuery q(conn.database());
            if (!q.exec(QStringLiteral("select indexname || ' ' || indexdef from pg_indexes where "
                                       "tablename = 'ic' and indexname like 'ix_ic_%' order by indexname")))
                return q.lastError().text();
            while (q.next())
                d << q.value(0).toString();
            return d.join(QLatin1Char('\n'));
        };
        const QString d = definitions();
        QVERIFY2(!d.contains(QStringLiteral("_lower")) && !d.contains(QStringLiteral("model_trgm")), qPrintable(d));
        QVERIFY2(d.contains(QRegularExpression(QStringLiteral("ix_ic_pmodel_alnum .*gin .*translate\\(lower"))),
            qPrintable(d));
        QVERIFY2(d.contains(QRegularExpression(QStringLiteral("ix_ic_tpmodel .*lower\\(\\(?pmodel"))), qPrintable(d));
        QVERIFY2(d.contains(QRegularExpression(QStringLiteral("ix_ic_replacemodel .*lower\\(\\(?replacemodel"))),
            qPrintable(d));
        // Lookups ignore letter case as before.
        QCOMPARE(
            BllSimpleIC::IcExist(QStringLiteral("lm358dr"), QStringLiteral("ti"), {}, {}, {}, {})->ICGUID, a.ICGUID);
        QVERIFY(BllSimpleIC::DeleteUnic(
            QStringLiteral("Lm358dR"), a.PProductor, a.PPackage, a.PProductDate, a.StoreLocation, a.CompanyCode));
    }

    // A text holding U+0000 cannot be stored: inside a list only its item
    // fails, the others are stored; a single line or a look-up with it is
    // refused with a clear message.
    void nulCharacter_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("field"); // 0 part number, 1 memo
        for (DbBackend b : TestDb::backends()) {
            const QString n = SqlDialect::backendName(b) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "part number")) << int(b) << 0;
            QTest::newRow(qPrintable(n + "memo")) << int(b) << 1;
        }
    }
    void nulCharacter()
    {
        QFETCH(int, field);
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        ScriptedAnswerer boxes;
        const QString nul = QStringLiteral("A") + QChar(0) + QStringLiteral("B");
        QList<TModelsimpleIC> lines { line(QStringLiteral("LM358"), 5), line(QStringLiteral("NE555"), 2),
            line(QStringLiteral("TL431"), 7) };
        (field == 0 ? lines[1].PModel : lines[1].PMemo) = nul;
        QVERIFY(!BllSimpleIC::Add(lines));
        QCOMPARE(f.count(QStringLiteral("select count(*) from ic")), 2);
        QVERIFY(BllSimpleIC::Exists(lines[0].ICGUID));
        QVERIFY(BllSimpleIC::Exists(lines[2].ICGUID));
        QCOMPARE(BllSimpleIC::GetModel(lines[2].ICGUID)->PQuantity, 7.0);
        QVERIFY(!f.module->DBOperate->GetConn()->InTransaction());

        // Every line reads as before.
        auto q = f.module->DBOperate->OpenDataset(QStringLiteral("select PModel, PMemo from ic order by ICID"));
        QCOMPARE(q->RecordCount(), 2);
        q->Close();
        QVERIFY(boxes.shown().isEmpty());

        // Rewriting a list: the line given such a text keeps what it had,
        // the other is rewritten.
        const QList<TModelsimpleIC> old { *BllSimpleIC::GetModel(lines[0].ICGUID),
            *BllSimpleIC::GetModel(lines[2].ICGUID) };
        QList<TModelsimpleIC> rewritten = old;
        rewritten[0].PMemo = nul;
        rewritten[1].PMemo = QStringLiteral("checked");
        QVERIFY(!BllSimpleIC::Updatestocks(old, rewritten));
        QCOMPARE(BllSimpleIC::GetModel(lines[0].ICGUID)->PMemo, old[0].PMemo);
        QCOMPARE(BllSimpleIC::GetModel(lines[2].ICGUID)->PMemo, QStringLiteral("checked"));
        QVERIFY(!f.module->DBOperate->GetConn()->InTransaction());
        boxes.clear();

        // A look-up with such a text: the pool's box says why, in a plain
        // sentence.
        QVERIFY_THROWS_EXCEPTION(DbError, BllSimpleIC::IcExist(nul, {}, {}, {}, {}, {}));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().text, QStringLiteral("输入的文字中含有无法保存的空字符(U+0000)，请删去后再试"));
    }

    // "Contains" finds a keyword of one or two characters also when they
    // lie outside the Basic Multilingual Plane (two UTF-16 units each), with
    // and without the search indexes.
    void containsCountsCharacters_data() { addIndexRows(); }
    void containsCountsCharacters()
    {
        QFETCH(bool, indexes);
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        QString error;
        if (indexes)
            QVERIFY2(EnsureStockSearchIndexes(*f.module->ADOConnection1, &error), qPrintable(error));
        const QString face = QString::fromUcs4(U"\U0001F600");
        const QString clef = QString::fromUcs4(U"\U0001D11E");
        QList<TModelsimpleIC> lines { line(QStringLiteral("LM") + face + QStringLiteral("358"), 1),
            line(QStringLiteral("X") + clef + face, 1), line(QStringLiteral("NE555"), 1) };
        QVERIFY(BllSimpleIC::Add(lines));

        struct Case {
            QString keyword;
            int found;
        };
        const Case cases[] = { { face, 2 }, { QStringLiteral("M") + face, 1 }, { clef + face, 1 },
            { face + QStringLiteral("3"), 1 }, { QStringLiteral("M") + face + QStringLiteral("3"), 1 }, { clef, 1 },
            { QStringLiteral("55"), 1 }, { QStringLiteral("x") + clef + face, 1 } };
        DbConnection& conn = *f.module->DBOperate->GetConn();
        for (const Case& c : cases) {
            const auto cond = StockSearch::keywordCondition(conn, c.keyword, StockSearch::Match::Contains);
            QCOMPARE(f.count(QStringLiteral("select count(*) from ic where ") + cond.sql, cond.params), c.found);
        }
    }

    void searchUsesIndexes_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("match");
        QTest::addColumn<QString>("keyword");
        const QString keyword = QStringLiteral("pn12_");
        for (DbBackend b : TestDb::backends()) {
            const QString n = SqlDialect::backendName(b) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "prefix")) << int(b) << int(StockSearch::Match::Prefix) << keyword;
            QTest::newRow(qPrintable(n + "exact")) << int(b) << int(StockSearch::Match::Exact) << keyword;
            QTest::newRow(qPrintable(n + "contains")) << int(b) << int(StockSearch::Match::Contains) << keyword;
            // Two digits before punctuation: found by a word's edge.
            QTest::newRow(qPrintable(n + "contains, two digits"))
                << int(b) << int(StockSearch::Match::Contains) << QStringLiteral("12_");
        }
    }
    void searchUsesIndexes()
    {
        QFETCH(int, match);
        QFETCH(QString, keyword);
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        QString error;
        QVERIFY2(EnsureStockSearchIndexes(*f.module->ADOConnection1, &error), qPrintable(error));
        QList<TModelsimpleIC> lines;
        for (int i = 0; i < 300; ++i)
            lines << line(QStringLiteral("PN%1_X").arg(i), 1);
        QVERIFY(BllSimpleIC::Add(lines));

        DbConnection& conn = *f.module->DBOperate->GetConn();
        const auto cond = StockSearch::keywordCondition(conn, keyword, StockSearch::Match(match));
        const bool pg = conn.backend() == DbBackend::PostgreSQL;
        QSqlQuery q(conn.database());
        if (pg) {
            // A table this small is cheapest to read whole; forbid that to
            // see which index the search can use.
            QVERIFY(q.exec(QStringLiteral("set enable_seqscan = off")));
            QVERIFY(q.exec(QStringLiteral("analyze ic")));
        }
        // EXPLAIN takes no placeholders on PostgreSQL: the test's own values
        // go in as literals.
        QStringList keys = cond.params.keys();
        std::sort(keys.begin(), keys.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        const auto withValues = [&](QString text) {
            for (const QString& key : keys)
                text.replace(QLatin1Char(':') + key,
                    QLatin1Char('\'')
                        + cond.params.value(key).toString().replace(QLatin1Char('\''), QStringLiteral("''"))
                        + QLatin1Char('\''));
            return text;
        };
        const QString sql = withValues((pg ? QStringLiteral("explain select ic.ICID from ic where ")
                                           : QStringLiteral("explain query plan select ic.ICID from ic where "))
            + cond.sql);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        QString plan;
        while (q.next())
            plan += q.value(q.record().count() - 1).toString() + QLatin1Char('\n');
        QVERIFY2(!plan.contains(QStringLiteral("SCAN ic\n")) && !plan.contains(QStringLiteral("Seq Scan")),
            qPrintable(plan));
        if (match == int(StockSearch::Match::Contains) && !pg)
            QVERIFY2(plan.contains(QStringLiteral("ic_search")), qPrintable(plan));
        else
            QVERIFY2(plan.contains(QStringLiteral("ix_ic_")), qPrintable(plan));
        // SQLite's first rows of "contains" walk the trigram index in line
        // order and stop at the limit: no list of every candidate first.
        QCOMPARE(cond.firstRows.isEmpty(), pg || match != int(StockSearch::Match::Contains));
        if (!cond.firstRows.isEmpty()) {
            QVERIFY(q.exec(withValues(QStringLiteral("explain query plan ") + cond.firstRows)
                               .replace(QStringLiteral(":sd_top"), QStringLiteral("5"))));
            QString firstPlan;
            while (q.next())
                firstPlan += q.value(q.record().count() - 1).toString() + QLatin1Char('\n');
            QVERIFY2(firstPlan.startsWith(QStringLiteral("SCAN ic_search"))
                    && !firstPlan.contains(QStringLiteral("LIST")) && !firstPlan.contains(QStringLiteral("B-TREE")),
                qPrintable(firstPlan));
        }

        // Each arm of a search for the first rows reads its index in order:
        // no sort of the whole family before the first row.
        QCOMPARE(cond.arms.isEmpty(), !pg || match == int(StockSearch::Match::Contains));
        for (const StockSearch::Arm& arm : cond.arms) {
            const QString armSql = withValues(
                QStringLiteral("explain select ic.ICID from ic where %1 order by %2 limit 5").arg(arm.sql, arm.order));
            QVERIFY2(q.exec(armSql), qPrintable(q.lastError().text()));
            QString armPlan;
            while (q.next())
                armPlan += q.value(0).toString() + QLatin1Char('\n');
            QVERIFY2(armPlan.contains(QStringLiteral("Index Scan using ix_ic_"))
                    && !armPlan.contains(QStringLiteral("Sort")),
                qPrintable(armPlan));
        }
        if (pg)
            q.exec(QStringLiteral("reset enable_seqscan"));
    }
};

QTEST_GUILESS_MAIN(TestStock)
#include "tst_stock.moc"
