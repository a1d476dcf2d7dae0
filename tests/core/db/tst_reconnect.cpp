// A desk whose PostgreSQL sessions the server ended keeps working: its main
// connection, the pool's connection and the pool's side connection are
// opened again at their next piece of work outside a batch, with the stored
// login, and statements prepared in the old sessions are prepared again. A
// batch that loses its connection stores nothing and says so plainly; the
// save after it is stored. Sessions are ended by an administrator's command
// on the suite's server, and by restarts of a server of the test's own.
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/bll/OrderSaving.h"
#include "core/db/DBModal.h"
#include "core/db/DbQuery.h"
#include "platform/AppPaths.h"
#include "tests/support/PrivatePgServer.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"
#include "tests/trading/SavingTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <thread>

namespace
{

const QString kLost = QStringLiteral("保存失败：与数据库的连接已断开");

QVariant valueOf(DbConnection& connection, const QString& sql, const SqlParams& params = {})
{
    DbQuery q(&connection);
    q.setSQL(sql);
    q.setParams(params);
    q.Open();
    return q.FieldValue(0);
}

int sessionOf(DbConnection& connection)
{
    return valueOf(connection, QStringLiteral("select pg_backend_pid()")).toInt();
}

/// Ends the server sessions `pids` as an administrator does, from a
/// connection of the superuser, and waits until they are gone.
bool endSessions(const QString& adminConnection, const QList<int>& pids)
{
    DbConnection admin;
    admin.setConnectionString(adminConnection);
    admin.Open();
    for (int pid : pids)
        valueOf(admin, QStringLiteral("select pg_terminate_backend(:p)"), { { QStringLiteral("p"), pid } });
    for (int tries = 0; tries < 500; ++tries) {
        bool gone = true;
        for (int pid : pids)
            gone = gone
                && valueOf(admin, QStringLiteral("select count(*) from pg_stat_activity where pid = :p"),
                       { { QStringLiteral("p"), pid } })
                        .toInt()
                    == 0;
        if (gone)
            return true;
        QThread::msleep(10);
    }
    return false;
}

/// Ends the session `pid` once it runs a statement that sleeps, from a
/// thread of its own while the session's owner waits for the statement.
std::thread endWhileSleeping(const QString& adminConnection, int pid)
{
    return std::thread([adminConnection, pid] {
        DbConnection admin;
        admin.setConnectionString(adminConnection);
        admin.Open();
        for (int tries = 0; tries < 500; ++tries) {
            if (valueOf(admin,
                    QStringLiteral("select count(*) from pg_stat_activity where pid = :p and state = 'active' "
                                   "and query like '%pg_sleep%'"),
                    { { QStringLiteral("p"), pid } })
                    .toInt()
                > 0) {
                endSessions(adminConnection, { pid });
                return;
            }
            QThread::msleep(10);
        }
    });
}

/// A sales order saved as the entry screen saves it; false with the
/// user's message when it was not stored.
bool saveOrder(const QString& part)
{
    TModelSellOrderEx order = SavingTest::sellOrder({ part });
    return OrderSaving::addSellOrder(order);
}

/// A batch of two log rows, cut between them by `cut`.
bool batchCutBy(TBaseDbMrg& pool, const std::function<bool()>& cut)
{
    const auto row = [&pool](const QString& name) {
        return pool.ExecAnSql(QStringLiteral("insert into OperationLog (OperateName, UserID) values (:n, 1)"),
                   { { QStringLiteral("n"), name } })
            == 1;
    };
    return OrderSaving::inOneBatch(
        [&] { return row(QStringLiteral("cut-1")) && cut() && row(QStringLiteral("cut-2")); });
}

int count(TBaseDbMrg& pool, const QString& sql)
{
    return TestDb::count(pool, sql);
}

/// Everything the program writes to Qt's message log while one lives.
class MessageLog
{
public:
    MessageLog()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&MessageLog::keep);
    }
    ~MessageLog() { qInstallMessageHandler(m_previous); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;
    [[nodiscard]] QString text() const
    {
        const QMutexLocker lock(&s_guard);
        return s_lines.join(QLatin1Char('\n'));
    }

private:
    static void keep(QtMsgType, const QMessageLogContext&, const QString& message)
    {
        const QMutexLocker lock(&s_guard);
        s_lines << message;
    }
    static inline QMutex s_guard;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

/// A desk on a fresh database of the suite's server, of this release's
/// schema.
struct Desk {
    TestDb db { DbBackend::PostgreSQL };
    std::unique_ptr<TDataModule1> module = db.ok() ? db.connect() : nullptr;
    bool ok = module && TestDb::upgrade(*module->ADOConnection1);
    [[nodiscard]] TBaseDbMrg& pool() const { return *module->DBOperate; }
};

#define REQUIRE_DESK(desk) QVERIFY2((desk).ok, qPrintable((desk).db.error()))

void signIn()
{
    CurUserID = 1;
    CurUserName = QStringLiteral("admin");
    CurUserType = 1;
}

} // namespace

class TestReconnect : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (!TestDb::backends().contains(DbBackend::PostgreSQL))
            QSKIP("PostgreSQL test server not expected");
        signIn();
    }

    void sessionsEndedByTheServer()
    {
        Desk desk;
        REQUIRE_DESK(desk);
        ScriptedAnswerer boxes;
        const auto& module = desk.module;
        TBaseDbMrg* pool = &desk.pool();
        DbConnection& main = *module->ADOConnection1;
        DbConnection& work = *pool->GetConn();
        DbConnection* side = pool->SideConn();
        QVERIFY(side);
        QVERIFY(saveOrder(QStringLiteral("LM358")));
        const QList<int> before { sessionOf(main), sessionOf(work), sessionOf(*side) };

        QVERIFY(endSessions(TestDb::pgConnectionString(QStringLiteral("postgres")), before));
        // The save is stored on the pool's connection opened again, its
        // statements (prepared on the server in the ended session) prepared
        // anew; the pool is the same, not one made again.
        QVERIFY2(saveOrder(QStringLiteral("NE555")), qPrintable(OrderSaving::failureText()));
        QCOMPARE(module->DBOperate.get(), pool);
        QCOMPARE(count(*pool, QStringLiteral("select count(*) from SalesOrder")), 2);
        // The main connection's own query and the side connection work
        // again, each in a new session.
        module->ADOQuery1->setSQL(QStringLiteral("select count(*) from SalesOrderDetail"));
        module->ADOQuery1->Open();
        QCOMPARE(module->ADOQuery1->FieldValue(0).toInt(), 2);
        QCOMPARE(pool->SideConn(), side);
        const QList<int> after { sessionOf(main), sessionOf(work), sessionOf(*side) };
        for (int i = 0; i < before.size(); ++i)
            QVERIFY(after[i] != before[i]);

        // A connection the program closed stays closed.
        DbConnection closed;
        closed.setConnectionString(desk.db.connectionString());
        closed.Open();
        closed.Close();
        QVERIFY(!closed.reopenIfDropped());
        DbQuery q(&closed);
        q.setSQL(QStringLiteral("select 1"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.Open());
        QVERIFY(!closed.Connected());
    }

    void batchLosesItsSession()
    {
        Desk desk;
        REQUIRE_DESK(desk);
        ScriptedAnswerer boxes;
        TBaseDbMrg& pool = desk.pool();
        QVERIFY(saveOrder(QStringLiteral("LM358")));
        const int session = sessionOf(*pool.GetConn());

        // Cut between its two rows: nothing is stored, not even the second
        // row on a connection opened again, and the user reads why.
        QVERIFY(!batchCutBy(
            pool, [&] { return endSessions(TestDb::pgConnectionString(QStringLiteral("postgres")), { session }); }));
        QCOMPARE(OrderSaving::failureText(), kLost);
        QVERIFY(!pool.GetConn()->InTransaction());
        QCOMPARE(count(pool, QStringLiteral("select count(*) from OperationLog where OperateName like 'cut-%'")), 0);
        // The next save is stored.
        QVERIFY2(saveOrder(QStringLiteral("NE555")), qPrintable(OrderSaving::failureText()));
        QCOMPARE(count(pool, QStringLiteral("select count(*) from SalesOrder")), 2);
    }

    void sessionEndsDuringAStatement()
    {
        Desk desk;
        REQUIRE_DESK(desk);
        ScriptedAnswerer boxes;
        TBaseDbMrg& pool = desk.pool();
        const QString admin = TestDb::pgConnectionString(QStringLiteral("postgres"));

        // A read whose session ends under it runs again on the connection
        // opened again.
        std::thread ending = endWhileSleeping(admin, sessionOf(*pool.GetConn()));
        auto read = pool.OpenDataset(QStringLiteral("select 42 as answer from pg_sleep(0.5)"));
        ending.join();
        QVERIFY(read->Active());
        QCOMPARE(read->FieldValue(0).toInt(), 42);
        read->Close();
        QVERIFY(boxes.shown().isEmpty());

        // A change is not run twice: it fails, and the next piece of work
        // finds the connection again.
        ending = endWhileSleeping(admin, sessionOf(*pool.GetConn()));
        QCOMPARE(pool.ExecAnSql(QStringLiteral("insert into OperationLog (OperateName, UserID) "
                                               "select 'slow', 1 from pg_sleep(0.5)")),
            -1);
        ending.join();
        QCOMPARE(count(pool, QStringLiteral("select count(*) from OperationLog where OperateName = 'slow'")), 0);
    }

    void serverRestarted()
    {
        PrivatePgServer server;
        QVERIFY2(server.ok(), qPrintable(server.error()));
        // A login of the desk's own, whose password the server asks for.
        const QString password = QStringLiteral("Desk;pw-4417");
        QVERIFY2(
            server.exec(QStringLiteral("create role desk login password 'Desk;pw-4417'")), qPrintable(server.error()));
        QVERIFY2(server.exec(QStringLiteral("create database doverud owner desk")), qPrintable(server.error()));
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        platform::setProgramFolder(folder.path());
        const auto restore = qScopeGuard([] { platform::setProgramFolder({}); });
        MessageLog messages;
        ScriptedAnswerer boxes;

        auto module = TestDb::connectTo(
            TestDb::pgConnectionString(QStringLiteral("doverud"), server.port(), QStringLiteral("desk"), password));
        QVERIFY(TestDb::upgrade(*module->ADOConnection1));
        TBaseDbMrg& pool = *module->DBOperate;
        DbConnection& work = *pool.GetConn();
        QVERIFY(saveOrder(QStringLiteral("LM358")));

        // Restarted between two saves: the second is stored, under the
        // stored login.
        QVERIFY2(server.restart(), qPrintable(server.error()));
        QVERIFY2(saveOrder(QStringLiteral("NE555")), qPrintable(OrderSaving::failureText()));
        QCOMPARE(valueOf(work, QStringLiteral("select current_user")).toString(), QStringLiteral("desk"));

        // Restarted in the middle of a batch: nothing of it is stored.
        QVERIFY(!batchCutBy(pool, [&] { return server.restart(); }));
        QCOMPARE(OrderSaving::failureText(), kLost);

        // While the server is down a save fails plainly and a read says
        // why; once it is up, the next save is stored.
        QVERIFY2(server.down(), qPrintable(server.error()));
        QVERIFY(!saveOrder(QStringLiteral("TL431")));
        QCOMPARE(OrderSaving::failureText(), kLost);
        QVERIFY(!pool.OpenDataset(QStringLiteral("select count(*) from SalesOrder"))->Active());
        QCOMPARE(boxes.shown().size(), 1);
        // So do the reminders' read on the main connection and their own
        // try to open it after.
        module->ADOQuery1->setSQL(QStringLiteral("select current_user"));
        QVERIFY_THROWS_EXCEPTION(DbError, module->ADOQuery1->Open());
        QVERIFY(!module->ADOConnection1->Connected());
        QVERIFY_THROWS_EXCEPTION(DbError, module->ADOConnection1->Open());
        QVERIFY2(server.up(), qPrintable(server.error()));
        QVERIFY2(saveOrder(QStringLiteral("TL431")), qPrintable(OrderSaving::failureText()));
        QCOMPARE(count(pool, QStringLiteral("select count(*) from SalesOrder")), 3);
        QCOMPARE(count(pool, QStringLiteral("select count(*) from OperationLog where OperateName like 'cut-%'")), 0);
        module->ADOQuery1->Open();
        QCOMPARE(module->ADOQuery1->FieldValue(0).toString(), QStringLiteral("desk"));
        QCOMPARE(module->DBOperate.get(), &pool);

        // Nothing the program wrote meanwhile (Qt's message log, the day
        // log of the failed read, the boxes) holds the password.
        QVERIFY(!messages.text().contains(password));
        QStringList dayLog;
        for (QDirIterator it(folder.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile file(it.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            dayLog << QString::fromUtf8(file.readAll());
        }
        QVERIFY2(
            dayLog.join(QString()).contains(QStringLiteral("重新连接没有成功")), qPrintable(dayLog.join(QString())));
        QVERIFY(!dayLog.join(QString()).contains(password));
        for (const auto& box : boxes.shown())
            QVERIFY(!box.text.contains(password));
    }
};

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
