/*
 * Runs the service object inside the test process against a real PostgreSQL server, and checks it
 * through SQL logins, its log, its signals and the files it leaves. Each test takes a temporary
 * folder and a free port, writes settings, starts the service and then waits with the event loop
 * running until the wanted state is reached. Desktop logins go through the server's port as an
 * ordinary user, while adminValue() goes through the private socket as superuser. Tests about
 * backups replace the process-wide clock, and cleanup() takes it out again after each test.
 */
#include "DbHostTestSupport.h"

#include "dbhost/MainUnit.h"
#include "dbhost/PgServer.h"
#include "platform/Clock.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStandardPaths>

#include <csignal>
#include <memory>
#include <sys/stat.h>

using namespace dbhosttest;

// The service against a real PostgreSQL server of its own, run as the
// service account in a temporary program folder.
class TestDbHostService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void startConnectAndQuietLog();
    void scheduledBackupAndRestore();
    void failedBackupKeepsOldOne();
    void restartOverExistingCluster();
    void serverAlreadyRunning();
    void portInUse();
    void deadServerStartedAgain();
    void saPasswordAppliedAndNeverSentInClear();
    void deepProgramFolder();
    void foreignDataFolderLeftAlone();
    void readmeExampleListensOnLoopback();

private:
    // The service comes back configured but not started. Declare it after the QTemporaryDir, as
    // the tests do, so that it is destroyed before its folder is removed.
    std::unique_ptr<TMolteserver> newService(const QTemporaryDir& dir);
    // QTemporaryDir::path() has no slash at its end, and the tests append file names directly to
    // this result.
    static QString folderOf(const QTemporaryDir& dir) { return dir.path() + QLatin1Char('/'); }
    static int count(const QString& text, const QString& what) { return int(text.count(what)); }
    /// A process that has ended may linger as a zombie when nobody reaps it.
    static bool processExists(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
            return false;
        // The stat line holds the pid, the program name in parentheses, then a one-letter state.
        // The name may itself contain a ')', so the last one is sought. In "812 (postgres) S 1" it
        // is at index 13 and the state at 15. A state of Z, a zombie, counts as ended.
        const QByteArray text = stat.readAll();
        const int close = text.lastIndexOf(')');
        return close > 0 && close + 2 < text.size() && text.at(close + 2) != 'Z';
    }
    /// Runs an SQL text on the cluster as its superuser, through the private socket.
    static QVariant adminValue(TMolteserver& service, const QString& database, const QString& sql);
    /// The first tables a desktop makes in a new database.
    static bool makeSystemTables(TMolteserver& service);

    // Each test sets this from freePort() before it writes its settings, so the service and the
    // desktop logins use the same port.
    int m_port = 0;
};

void TestDbHostService::initTestCase()
{
    // A skip in initTestCase() skips all the tests of the class, so they need not check for the
    // account or the server themselves.
    QString why;
    if (!prepareServiceUser(&why))
        QSKIP(qPrintable(why));
    if (!QFileInfo(PgServer::binDirFor(QStringLiteral("/nonexistent/")) + QStringLiteral("postgres")).isExecutable())
        QSKIP("PostgreSQL 15 is not installed");
}

void TestDbHostService::cleanup()
{
    // QtTest calls this after a failed test too, when a QVERIFY has returned early. A fake clock
    // therefore does not reach the next test, which matters for one that refers to a local
    // variable of its test.
    platform::setClock({});
}

// Shortens the service's waits so that several ticks and retries fit into a test. With a tick of
// 200 ms, a test that waits 1000 ms to see that nothing happens gives the service about five
// chances to do it. The stop timeout stays at 30 s, because a real server has to shut down within
// it.
std::unique_ptr<TMolteserver> TestDbHostService::newService(const QTemporaryDir& dir)
{
    auto service = std::make_unique<TMolteserver>(folderOf(dir));
    TMolteserver::Timing timing;
    timing.tickMs = 200;
    timing.firstRetryMs = 300;
    timing.maxRetryMs = 1000;
    timing.attachRetryMs = 300;
    timing.backupRetryMs = 300;
    timing.maxBackupRetryMs = 1000;
    timing.stopTimeoutMs = 30000;
    service->setTiming(timing);
    return service;
}

// Backups are held back until a desktop has set up the database, so tests that want one call this
// first. CREATE TABLE returns no row, so adminValue() gives an invalid value on success, and a
// valid one is its error text. The first error ends the loop with false. The tables must not exist
// yet.
bool TestDbHostService::makeSystemTables(TMolteserver& service)
{
    for (const QString& sql :
        { QStringLiteral("CREATE TABLE useraccount (userid int)"), QStringLiteral("CREATE TABLE ic (icid int)") }) {
        if (adminValue(service, QStringLiteral("doverud"), sql).isValid())
            return false;
    }
    return true;
}

// Returns the first column of the first row, or a string beginning "error: " when the statement
// fails. The result is an invalid QVariant when the statement gives no rows, as with CREATE
// DATABASE, or when the connection does not open. The connection name is fixed, so each call drops
// it before returning.
QVariant TestDbHostService::adminValue(TMolteserver& service, const QString& database, const QString& sql)
{
    QVariant result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("test-admin"));
        // libpq takes a host name that begins with a slash as the folder of a Unix socket, and the
        // port then selects the socket file in it.
        db.setHostName(service.server()->socketDir());
        db.setPort(service.server()->port());
        db.setUserName(service.server()->superUser());
        db.setDatabaseName(database);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                result = query.value(0);
            else if (query.lastError().isValid())
                result = QStringLiteral("error: ") + query.lastError().text();
        }
    }
    // The handle and the query went out of scope above, as they must before their connection is
    // removed.
    dropConnection(QStringLiteral("test-admin"));
    return result;
}

// Covers the plain life of the service from first start to stop: a new cluster, the rights of the
// desktop login, file ownership, the address it listens on, and a log that stays quiet when
// nothing happens.
void TestDbHostService::startConnectAndQuietLog()
{
    QTemporaryDir dir;
    m_port = freePort();
    QVERIFY(writeProgramFolder(dir, m_port, QStringLiteral("BackupType=0")));
    auto service = newService(dir);
    // True does not mean that the server is up: portInUse() gets it while the port is taken.
    // Readiness comes later and is waited for on the next line.
    QVERIFY(service->ServiceStart());
    QTRY_VERIFY_WITH_TIMEOUT(service->isDatabaseReady(), 60000);

    // The desktops' login owns the database: it makes the tables and the
    // trusted extensions, and is no superuser.
    {
        QSqlDatabase db = connectAsDesktop(QStringLiteral("desk"), m_port);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        // A role that is no superuser may create a trusted extension if it has the CREATE right on
        // the database, which the owner has.
        QVERIFY2(q.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")), qPrintable(q.lastError().text()));
        QVERIFY2(q.exec(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm")), qPrintable(q.lastError().text()));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE ic (pmodel citext NOT NULL)")));
        QVERIFY(q.exec(QStringLiteral("CREATE INDEX ic_trgm ON ic USING gin (pmodel gin_trgm_ops)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO ic VALUES ('LM358_DR')")));
        // The row holds 'LM358_DR' and the query asks for 'lm358_dr'. They match because citext
        // compares without regard to case; a varchar column would give 0.
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM ic WHERE pmodel = 'lm358_dr'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // The three role attributes are joined with OR, so a single true one fails the test.
        QVERIFY(q.exec(QStringLiteral("SELECT rolsuper OR rolcreaterole OR rolcreatedb FROM pg_roles "
                                      "WHERE rolname = current_user"))
            && q.next());
        QCOMPARE(q.value(0).toBool(), false);
        QVERIFY(q.exec(QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = 'doverud'"))
            && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("sa"));
    }
    dropConnection(QStringLiteral("desk"));
    {
        // This refusal gives the successful logins their meaning: if the server let local
        // connections in unchecked, a wrong password would open too.
        QSqlDatabase wrong = connectAsDesktop(QStringLiteral("wrong"), m_port, QStringLiteral("nottarvo"));
        QVERIFY(!wrong.isOpen());
    }
    dropConnection(QStringLiteral("wrong"));

    // The cluster and the server belong to the service account.
    const QFileInfo data(dir.filePath(QStringLiteral("data")));
    QCOMPARE(data.ownerId(), serviceUid());
    // Masking out the listed bits and comparing with an empty set requires that none of them is
    // set: the group may not list the folder, and others may neither list nor enter it.
    QCOMPARE(data.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
        QFileDevice::Permissions());
    // The /proc folder of a process belongs to the account it runs as. The pid is also kept for
    // the check after the stop.
    const qint64 pid = service->server()->pid();
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1").arg(pid)).ownerId(), serviceUid());

    // With the built-in password only this machine may connect, and the log
    // says so; setting.ini, readable by everyone here, draws a warning.
    QCOMPARE(adminValue(*service, QStringLiteral("postgres"), QStringLiteral("SHOW listen_addresses")).toString(),
        QStringLiteral("localhost"));
    const QString log = readAll(service->logFileName());
    QVERIFY(log.contains(QStringLiteral("No SaPassword in setting.ini")));
    QVERIFY(log.contains(QStringLiteral("listens on the loopback address only")));
    QVERIFY(log.contains(QStringLiteral("can be read by other users of this machine")));

    // While nothing changes, the log stays as it is.
    QCOMPARE(count(log, QStringLiteral("Succ attach")), 1);
    // 1500 ms is about seven ticks. The whole text is compared, so even one line written per tick
    // would fail here.
    QTest::qWait(1500);
    QCOMPARE(readAll(service->logFileName()), log);

    QSignalSpy stopped(service.get(), &TMolteserver::stopped);
    service->ServiceStop();
    // Nothing is waited for after ServiceStop(), so by the time it returns the signal must have
    // been emitted and the server process ended.
    QCOMPARE(stopped.count(), 1);
    QVERIFY(!processExists(pid));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("data/postmaster.pid"))));
    QVERIFY(readAll(service->logFileName()).contains(QStringLiteral("Database server stopped")));
}

// Takes the weekly backup through a day when none is due, a due day with an empty database, the
// backup itself and the ticks after it, then restores the file to show that it is usable.
void TestDbHostService::scheduledBackupAndRestore()
{
    QTemporaryDir dir;
    m_port = freePort();
    // Weekly on Sunday, into a folder below the program folder.
    QVERIFY(writeProgramFolder(dir, m_port, QStringLiteral("BackupType=2\nEveryWeek=7\nbackuppath=bak")));
    const QString bak = dir.filePath(QStringLiteral("bak/"));
    QVERIFY(QDir().mkpath(bak));
    {
        // A backup of the Sunday before, to be deleted once a newer one is complete. It is found
        // by its date name, so the content does not matter.
        QFile old(bak + QStringLiteral("2026-03-08.bak"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("last week");
    }
    QDateTime now(QDate(2026, 3, 14), QTime(9, 0)); // a Saturday: nothing due
    // The clock holds a reference to now, so assigning to now moves the service's time at its next
    // look. now is declared before the service and so outlives it.
    platform::setClock([&now] { return now; });

    auto service = newService(dir);
    QSignalSpy backups(service.get(), &TMolteserver::backupFinished);
    QVERIFY(service->ServiceStart());
    QTRY_VERIFY_WITH_TIMEOUT(service->isDatabaseReady(), 60000);
    {
        QSqlDatabase db = connectAsDesktop(QStringLiteral("desk"), m_port);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE EXTENSION citext")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE customer (companycode citext, name varchar(100))")));
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO customer VALUES (?, ?)")));
        // execBatch() takes each list as one column, so row 1 is C001 with the first name, row 2
        // is C002 with the second. The Chinese name checks that text outside ASCII survives backup
        // and restore.
        q.addBindValue(QStringList { QStringLiteral("C001"), QStringLiteral("C002"), QStringLiteral("C003") });
        q.addBindValue(QStringList { QStringLiteral("深圳电子"), QStringLiteral("Acme"), QStringLiteral("Ltd") });
        QVERIFY2(q.execBatch(), qPrintable(q.lastError().text()));
    }
    dropConnection(QStringLiteral("desk"));
    // Saturday is day 6 and the setting asks for day 7, so no backup may have run.
    QCOMPARE(backups.count(), 0);

    // Sunday, but no desktop has set the database up yet: a backup of it
    // would not be the day's one. The one made once the tables are there is.
    now = QDateTime(QDate(2026, 3, 15), QTime(8, 0));
    QTRY_VERIFY_WITH_TIMEOUT(readAll(service->logFileName()).contains(QStringLiteral("No backup yet")), 60000);
    // The log line shows that the service has seen the due day. About five more ticks then show
    // that it keeps waiting instead of backing up an empty database.
    QTest::qWait(1000);
    QCOMPARE(backups.count(), 0);
    QVERIFY(!QFileInfo::exists(bak + QStringLiteral("2026-03-15.bak")));
    QVERIFY(makeSystemTables(*service));
    QTRY_VERIFY_WITH_TIMEOUT(backups.count() >= 1, 60000);
    // The signal carries the file path as argument 0 and success as argument 1.
    QCOMPARE(backups.first().at(1).toBool(), true);
    const QString file = bak + QStringLiteral("2026-03-15.bak");
    QCOMPARE(backups.first().at(0).toString(), file);
    const QFileInfo info(file);
    QVERIFY(info.isFile() && info.size() > 0);
    QCOMPARE(info.ownerId(), serviceUid());
    // Qt reports the owner's rights and also those of the user running the test. The latter are
    // masked out, so that what remains must be exactly mode 0600.
    QCOMPARE(info.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The unfinished backup has the same name with .part added, and none may remain beside the
    // finished file.
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".part")));
    QVERIFY(!QFileInfo::exists(bak + QStringLiteral("2026-03-08.bak")));
    const QString log = readAll(service->logFileName());
    // The line end is part of the text sought: log lines end in CR LF, and nothing may follow the
    // word.
    QVERIFY(log.contains(QStringLiteral("StartBack\r\n")));
    QVERIFY(log.contains(QStringLiteral("FinishBack\r\n")));
    QVERIFY(log.contains(QStringLiteral("Deleted the old backup")));

    // One backup a day: later ticks find today's file.
    QTest::qWait(1000);
    QCOMPARE(backups.count(), 1);

    // The backup restores into a scratch database.
    QCOMPARE(
        adminValue(*service, QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE restore_check")), QVariant());
    auto restore = service->server()->newTool(QStringLiteral("pg_restore"));
    // With --exit-on-error pg_restore stops at the first failing statement instead of carrying on
    // with the rest.
    restore->setArguments(service->server()->superUserArgs()
        + QStringList { QStringLiteral("--dbname=restore_check"), QStringLiteral("--exit-on-error"), file });
    restore->setProcessChannelMode(QProcess::MergedChannels);
    restore->start();
    QVERIFY(restore->waitForFinished(120000));
    QVERIFY2(restore->exitStatus() == QProcess::NormalExit && restore->exitCode() == 0, restore->readAll().constData());
    // The codes were stored as C001 to C003 and are asked for in lower case. They match only if
    // the restored column is still citext, so this checks the extension as well as the rows.
    QCOMPARE(adminValue(*service, QStringLiteral("restore_check"),
                 QStringLiteral("SELECT string_agg(name, ',' ORDER BY companycode) FROM customer "
                                "WHERE companycode IN ('c001', 'c002', 'c003')"))
                 .toString(),
        QStringLiteral("深圳电子,Acme,Ltd"));
    service->ServiceStop();
}

// Blocks the backup, checks that the previous one is kept while attempts fail, then removes the
// obstacle and expects the service to recover by itself.
void TestDbHostService::failedBackupKeepsOldOne()
{
    QTemporaryDir dir;
    m_port = freePort();
    QVERIFY(writeProgramFolder(dir, m_port, QStringLiteral("BackupType=1\nEveryDay=23")));
    const QString folder = folderOf(dir);
    {
        QFile old(folder + QStringLiteral("2026-03-08.bak"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("a week ago");
    }
    // Something in the way of the unfinished file makes the backup fail.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("2026-03-15.bak.part")));
    // The clock stands still at 23:10, past the set hour of 23, so the backup is due and the day
    // cannot change: each retry is for the same file name. The obstacle made above is a folder,
    // which no account can open for writing as a file, whereas file permissions would not hold
    // back root.
    platform::setClock([] { return QDateTime(QDate(2026, 3, 15), QTime(23, 10)); });

    auto service = newService(dir);
    QSignalSpy backups(service.get(), &TMolteserver::backupFinished);
    QVERIFY(service->ServiceStart());
    QTRY_VERIFY_WITH_TIMEOUT(service->isDatabaseReady(), 60000);
    QVERIFY(makeSystemTables(*service));
    // The second failure can only come from a retry, so waiting for two shows that the service
    // does not give up for the day.
    QTRY_VERIFY_WITH_TIMEOUT(backups.count() >= 2, 60000);
    for (const auto& args : backups)
        QCOMPARE(args.at(1).toBool(), false);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("2026-03-08.bak")));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("2026-03-15.bak")));
    const QString log = readAll(service->logFileName());
    // The full failure is logged once and later attempts get a short line with their number, so
    // repeated retries do not fill the log.
    QCOMPARE(count(log, QStringLiteral("Backup failed")), 1);
    QVERIFY(log.contains(QStringLiteral("Backup attempt 2 failed")));

    // Once the backup succeeds, the old one goes.
    QVERIFY(QDir(folder + QStringLiteral("2026-03-15.bak.part")).removeRecursively());
    // last() is read anew at each poll. More failures may arrive before the retry that succeeds,
    // so no fixed index would do.
    QTRY_VERIFY_WITH_TIMEOUT(backups.last().at(1).toBool(), 60000);
    QVERIFY(QFileInfo(folder + QStringLiteral("2026-03-15.bak")).size() > 0);
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("2026-03-08.bak")));
    service->ServiceStop();
}

// Runs two services in turn on one folder and port. The second has to take up the cluster that the
// first made, with its data, and not create it again.
void TestDbHostService::restartOverExistingCluster()
{
    QTemporaryDir dir;
    m_port = freePort();
    QVERIFY(writeProgramFolder(dir, m_port, QStringLiteral("BackupType=0")));
    {
        // The block destroys the first service before the second is made, since both use the same
        // data folder and port.
        auto first = newService(dir);
        QVERIFY(first->ServiceStart());
        QTRY_VERIFY_WITH_TIMEOUT(first->isDatabaseReady(), 60000);
        {
            QSqlDatabase db = connectAsDesktop(QStringLiteral("desk"), m_port);
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("CREATE TABLE companys (companyname varchar(100))")),
                qPrintable(q.lastError().text()));
            QVERIFY(q.exec(QStringLiteral("INSERT INTO companys VALUES ('MolteIC')")));
        }
        dropConnection(QStringLiteral("desk"));
        first->ServiceStop();
    }

    auto second = newService(dir);
    QVERIFY(second->ServiceStart());
    QTRY_VERIFY_WITH_TIMEOUT(second->isDatabaseReady(), 60000);
    {
        QSqlDatabase db = connectAsDesktop(QStringLiteral("desk"), m_port);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT companyname FROM companys")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("MolteIC"));
    }
    dropConnection(QStringLiteral("desk"));
    const QString log = readAll(second->logFileName());
    // Both runs append to one log, so the counts cover both: the cluster and the login are created
    // once, in the first run, and each run attaches once, which makes 2.
    QCOMPARE(count(log, QStringLiteral("Creating the database cluster")), 1);
    QCOMPARE(count(log, QStringLiteral("Created the login sa")), 1);
    QCOMPARE(count(log, QStringLiteral("Succ attach")), 2);
    second->ServiceStop();
}

// Has the service find a server that it did not start. It must attach to that server, make its
// backups and still stop it in the end.
void TestDbHostService::serverAlreadyRunning()
{
    QTemporaryDir dir;
    m_port = freePort();
    QVERIFY(writeProgramFolder(dir, m_port, QStringLiteral("BackupType=3\nEveryMonth=15")));
    QString dataDir;
    {
        auto first = newService(dir);
        QVERIFY(first->ServiceStart());
        QTRY_VERIFY_WITH_TIMEOUT(first->isDatabaseReady(), 60000);
        // Copied out because the first service is gone when the server is started by hand below.
        dataDir = first->server()->options().dataDir;
        first->ServiceStop();
    }

    // Someone starts the server by hand before the service starts.
    const QString bin = PgServer::binDirFor(folderOf(dir));
    // pg_ctl refuses to run as root, so runuser switches to the service account. With -w it
    // returns once the server is ready, and so 0 means that it is running. The -o text gives the
    // server the port from the settings and puts its socket into the data folder.
    const int rc = QProcess::execute(QStringLiteral("runuser"),
        { QStringLiteral("-u"), kServiceUser, QStringLiteral("--"), bin + QStringLiteral("pg_ctl"),
            QStringLiteral("-D"), dataDir, QStringLiteral("-l"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
            QStringLiteral("-o"),
            QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -c unix_socket_directories=%2")
                .arg(m_port)
                .arg(dataDir),
            QStringLiteral("start") });
    QCOMPARE(rc, 0);

    // The 15th is the day set by EveryMonth=15, so a backup is due from the start and waits just
    // for the tables.
    platform::setClock([] { return QDateTime(QDate(2026, 4, 15), QTime(3, 0)); });
    auto service = newService(dir);
    QSignalSpy backups(service.get(), &TMolteserver::backupFinished);
    QVERIFY(service->ServiceStart());
    QTRY_VERIFY_WITH_TIMEOUT(service->isDatabaseReady(), 60000);
    // False shows that the service attached to the running server and did not start one of its
    // own.
    QVERIFY(!service->server()->ownsProcess());
    // Taken before the stop, so that the process can be looked for afterwards.
    const qint64 pid = service->server()->pid();
    QVERIFY(readAll(service->logFileName()).contains(QStringLiteral("already runs on the cluster")));
    QVERIFY(makeSystemTables(*service));

    // The backups run for a server the service found running too.
    QTRY_VERIFY_WITH_TIMEOUT(!backups.isEmpty(), 60000);
    QCOMPARE(backups.first().at(1).toBool(), true);
    QVERIFY(QFileInfo(folderOf(dir) + QStringLiteral("2026-04-15.bak")).size() > 0);

    service->ServiceStop();
    QVERIFY(!processExists(pid));
}

// Holds the port so that the server cannot start, then frees it and expects the service to come up
// without a second ServiceStart().
void TestDbHostService::portInUse()
{
    QTemporaryDir dir;
    m_port = freePort();
    QVERIFY(writeProgramFolder(dir, m_port, QStringLiteral("BackupType=0")));
    // No SaPassword is set, so the server listens on the loopback address, and that is where the
    // port has to be occupied.
    QTcpServer blocker;
    QVERIFY(blocker.listen(QHostAddress::LocalHost, quint16(m_port)));

    auto service = newService(dir);
    QVERIFY(service->ServiceStart());
    // Three failures need at least two retries, enough to see how repeated attempts are logged.
    QTRY_VERIFY_WITH_TIMEOUT(service->startFailures() >= 3, 60000);
    QVERIFY(!service->isServerReady());
    const QString log = readAll(service->logFileName());
    QVERIFY2(log.contains(QStringLiteral("Address already in use")), qPrintable(log));
    // The same reason is told once, then only the attempts.
    QCOMPARE(count(log, QStringLiteral("Database server start failed")), 1);
    QVERIFY(log.contains(QStringLiteral("Start attempt 3 failed")));

    blocker.close();
    // The service is left alone here; its own next retry finds the port free.
    QTRY_VERIFY_WITH_TIMEOUT(service->isDatabaseReady(), 60000);
    {
        QSqlDatabase db = connectAsDesktop(QStringLiteral("desk"), m_port);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    }
    dropConnection(QStringLiteral("desk"));
    service->ServiceStop();
}

// Kills the server under a running service, which must notice, start another and log the right
// cause, not an older message from the server's output.
void TestDbHostService::deadServerStartedAgain()
{
    QTemporaryDir dir;
    m_port = freePort();
    QVERIFY(writeProgramFolder(dir, m_port, QStringLiteral("BackupType=0")));
    auto service = newService(dir);
    QVERIFY(service->ServiceStart());
    QTRY_VERIFY_WITH_TIMEOUT(service->isDatabaseReady(), 60000);
    const qint64 first = service->server()->pid();
    // A client's failed login before: the server prints it, but it has
    // nothing to do with why the server stops later.
    {
        QSqlDatabase wrong = connectAsDesktop(QStringLiteral("wrong"), m_port, QStringLiteral("nottarvo"));
        QVERIFY(!wrong.isOpen());
    }
    dropConnection(QStringLiteral("wrong"));
    // The server's output arrives with a delay. The refused login has to be in it before the kill,
    // or the later check that the reason does not mention it would prove nothing.
    QTRY_VERIFY(service->server()->lastOutput().contains(QStringLiteral("password authentication failed")));

    // SIGKILL leaves the server no time to clean up, so the next one starts over a leftover
    // postmaster.pid and has to recover the cluster.
    QVERIFY(::kill(pid_t(first), SIGKILL) == 0);
    // Waits for the loss to be noticed first. Otherwise isDatabaseReady() could still be true for
    // the old server, and the pid would be compared too early.
    QTRY_VERIFY_WITH_TIMEOUT(!service->isServerReady(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(service->isDatabaseReady(), 60000);
    QVERIFY(service->server()->pid() != first);
    const QString log = readAll(service->logFileName());
    const qsizetype at = log.indexOf(QStringLiteral("The database server has stopped"));
    QVERIFY(at >= 0);
    // Cuts out the one log line: if it begins at 120 and its newline is at 190, mid(120, 70) takes
    // it without the newline. The rest of the log may mention passwords freely.
    const QString reason = log.mid(at, log.indexOf(QLatin1Char('\n'), at) - at);
    QVERIFY2(!reason.contains(QStringLiteral("password authentication")), qPrintable(reason));
    QVERIFY2(reason.contains(QStringLiteral("ended by a signal")), qPrintable(reason));
    {
        QSqlDatabase db = connectAsDesktop(QStringLiteral("desk"), m_port);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    }
    dropConnection(QStringLiteral("desk"));
    service->ServiceStop();
}

// Starts the service five times on one cluster with different password settings: the first
// password, the same one with the login missing, a changed one, the changed one again, and a line
// that is refused. The server's statement log shows what was sent to it, and logins show which
// password counts.
void TestDbHostService::saPasswordAppliedAndNeverSentInClear()
{
    QTemporaryDir dir;
    m_port = freePort();
    QVERIFY(writeProgramFolder(dir, m_port, QStringLiteral("BackupType=0"), QStringLiteral("SaPassword=first-pw")));
    // Mode 0600 keeps other users from reading the file, so the warning about a readable
    // setting.ini must stay out of the log.
    QVERIFY(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("setting.ini"))).constData(), 0600) == 0);
    const auto canLogIn = [this](const QString& password) {
        bool open = false;
        {
            QSqlDatabase db = connectAsDesktop(QStringLiteral("desk"), m_port, password);
            open = db.isOpen();
        }
        dropConnection(QStringLiteral("desk"));
        return open;
    };
    // Kept outside the blocks because the log is read once more after the last service is gone.
    QString logFile;
    // Uses qWaitFor() because the QTRY macros leave with a plain return, which a lambda that
    // returns a value cannot have. The result of the wait is dropped, so each caller checks
    // isDatabaseReady() itself.
    const auto startService = [&]() {
        auto service = newService(dir);
        logFile = service->logFileName();
        if (service->ServiceStart())
            (void)QTest::qWaitFor([&service] { return service->isDatabaseReady(); }, 60000);
        return service;
    };

    {
        auto service = startService();
        QVERIFY(service->isDatabaseReady());
        QVERIFY(canLogIn(QStringLiteral("first-pw")));
        // A password of its own opens the configured addresses; a private
        // setting.ini draws no warning.
        QCOMPARE(adminValue(*service, QStringLiteral("postgres"), QStringLiteral("SHOW listen_addresses")).toString(),
            QStringLiteral("127.0.0.1"));
        const QString log = readAll(service->logFileName());
        QVERIFY(!log.contains(QStringLiteral("No SaPassword")));
        QVERIFY(!log.contains(QStringLiteral("can be read by other users")));
        // From now on the server writes every statement that changes a login
        // to its output; the login goes, so the next start makes it again.
        for (const QString& sql : { QStringLiteral("ALTER SYSTEM SET log_statement = 'ddl'"),
                 QStringLiteral("DROP DATABASE doverud"), QStringLiteral("DROP ROLE sa") })
            QVERIFY(
                !adminValue(*service, QStringLiteral("postgres"), sql).toString().startsWith(QLatin1String("error")));
        // The order above matters: PostgreSQL refuses to drop a role that still owns a database,
        // so doverud goes before sa. The ALTER SYSTEM setting is stored in the cluster and so
        // applies to all the later starts.
        service->ServiceStop();
    }
    {
        auto service = startService();
        QVERIFY(service->isDatabaseReady());
        // The role is created before the database it owns, so once CREATE DATABASE is in the
        // output, the CREATE ROLE line is there as well.
        QTRY_VERIFY(service->server()->lastOutput().contains(QStringLiteral("CREATE DATABASE")));
        const QString output = service->server()->lastOutput();
        QVERIFY2(output.contains(QStringLiteral("CREATE ROLE")), qPrintable(output));
        // The statement carries a ready SCRAM verifier in place of the password, so a server that
        // logs its statements does not reveal the password.
        QVERIFY(output.contains(QStringLiteral("SCRAM-SHA-256$")));
        QVERIFY(!output.contains(QStringLiteral("first-pw")));
        QVERIFY(canLogIn(QStringLiteral("first-pw")));
        service->ServiceStop();
    }

    // A changed password is given to the login at the next start.
    QVERIFY(writeProgramFolder(dir, m_port, QStringLiteral("BackupType=0"), QStringLiteral("SaPassword=second-pw")));
    {
        auto service = startService();
        QVERIFY(service->isDatabaseReady());
        QTRY_VERIFY(service->server()->lastOutput().contains(QStringLiteral("ALTER ROLE")));
        const QString output = service->server()->lastOutput();
        QVERIFY(!output.contains(QStringLiteral("second-pw")));
        QVERIFY(canLogIn(QStringLiteral("second-pw")));
        // Without this check, a service that ignored the change but accepted both passwords would
        // pass.
        QVERIFY(!canLogIn(QStringLiteral("first-pw")));
        service->ServiceStop();
    }
    // Unchanged, it is left alone.
    {
        // This start adds no line about a changed password, which the count at the end of the test
        // relies on.
        auto service = startService();
        QVERIFY(service->isDatabaseReady());
        QVERIFY(canLogIn(QStringLiteral("second-pw")));
        service->ServiceStop();
    }
    // A comment after the password, as the README once showed it: where the
    // password ends cannot be told, so it is refused. The server goes back to
    // the loopback address, the login keeps the password it has, and the log
    // says why, as it does for a backup day that cannot be.
    QVERIFY(writeProgramFolder(dir, m_port, QStringLiteral("BackupType=3\nEveryMonth=0"),
        QStringLiteral("SaPassword=third-pw   ; default tarvo: loopback only")));
    QVERIFY(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("setting.ini"))).constData(), 0600) == 0);
    {
        auto service = startService();
        QVERIFY(service->isDatabaseReady());
        QCOMPARE(adminValue(*service, QStringLiteral("postgres"), QStringLiteral("SHOW listen_addresses")).toString(),
            QStringLiteral("localhost"));
        QVERIFY(canLogIn(QStringLiteral("second-pw")));
        // Tries both ways the line could have been read, cut off before the ';' and taken whole.
        // Neither may have become the password.
        QVERIFY(!canLogIn(QStringLiteral("third-pw")));
        QVERIFY(!canLogIn(QStringLiteral("third-pw   ; default tarvo: loopback only")));
        service->ServiceStop();
        const QString log = readAll(logFile);
        QVERIFY(log.contains(QStringLiteral("SaPassword in setting.ini is ignored: its line has a ';'")));
        QVERIFY(log.contains(QStringLiteral("setting.ini: EveryMonth=0 is refused (a day of the month is 1 to 31); "
                                            "1 is used instead")));
    }
    const QString log = readAll(logFile);
    // The log covers all five starts and the password changed once, between the second and the
    // third. The passwords may not appear in it anywhere.
    QCOMPARE(count(log, QStringLiteral("The password of the login sa changed")), 1);
    QVERIFY(!log.contains(QStringLiteral("first-pw")));
    QVERIFY(!log.contains(QStringLiteral("second-pw")));
    QVERIFY(!log.contains(QStringLiteral("third-pw")));
}

void TestDbHostService::deepProgramFolder()
{
    // Too deep for a socket path: the socket moves to a private folder.
    QTemporaryDir dir;
    m_port = freePort();
    QVERIFY(writeProgramFolder(dir, m_port, QStringLiteral("BackupType=0")));
    // This adds 102 characters to the temporary path. With a socket name such as /.s.PGSQL.50000,
    // another 15, it passes the 108 bytes that Linux allows for a socket address.
    const QString deep = dir.filePath(QString(60, QLatin1Char('d')) + QLatin1Char('/') + QString(40, QLatin1Char('e')));
    QVERIFY(QDir().mkpath(deep));
    // Climbs from the deepest folder to the temporary one and gives each new folder the same
    // permissions, so that the service account can pass through them. It ends because deep was
    // built from dir.path().
    for (QString path = deep; path != dir.path(); path = QFileInfo(path).absolutePath())
        QFile::setPermissions(path, QFile::permissions(dir.path()));
    QVERIFY(QFile::copy(dir.filePath(QStringLiteral("setting.ini")), deep + QStringLiteral("/setting.ini")));

    // Made without newService(), so the service's default timings apply, and its program folder is
    // the deep one, not the top of the temporary folder.
    auto service = std::make_unique<TMolteserver>(deep + QLatin1Char('/'));
    QVERIFY(service->ServiceStart());
    QTRY_VERIFY_WITH_TIMEOUT(service->isDatabaseReady(), 60000);
    const QFileInfo socketDir(service->server()->socketDir());
    // The socket must lie outside the deep folder, belong to the service account and be closed to
    // others; the group may not enter it either.
    QVERIFY(!socketDir.absoluteFilePath().startsWith(deep));
    QCOMPARE(socketDir.ownerId(), serviceUid());
    QCOMPARE(socketDir.permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ExeGroup),
        QFileDevice::Permissions());
    {
        QSqlDatabase db = connectAsDesktop(QStringLiteral("desk"), m_port);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    }
    dropConnection(QStringLiteral("desk"));
    service->ServiceStop();
}

void TestDbHostService::foreignDataFolderLeftAlone()
{
    // A data folder from elsewhere (the old server's files) is not a cluster:
    // the service says so, tries again later and touches nothing.
    QTemporaryDir dir;
    m_port = freePort();
    QVERIFY(writeProgramFolder(dir, m_port, QStringLiteral("BackupType=0")));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("data"))));
    {
        QFile mdf(dir.filePath(QStringLiteral("data/doverud.mdf")));
        QVERIFY(mdf.open(QIODevice::WriteOnly));
        mdf.write("old database");
    }
    auto service = newService(dir);
    QVERIFY(service->ServiceStart());
    // A second failure shows that the service tries again after the first refusal.
    QTRY_VERIFY_WITH_TIMEOUT(service->startFailures() >= 2, 60000);
    QVERIFY(!service->isServerReady());
    QVERIFY(readAll(service->logFileName()).contains(QStringLiteral("holds files but no database cluster")));
    QCOMPARE(QDir(dir.filePath(QStringLiteral("data"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList { QStringLiteral("doverud.mdf") });
    // A new cluster's folder is handed to the service account, as startConnectAndQuietLog()
    // checks. This one must still belong to the account that runs the test.
    QCOMPARE(QFileInfo(dir.filePath(QStringLiteral("data"))).ownerId(), ::geteuid());
    service->ServiceStop();
}

void TestDbHostService::readmeExampleListensOnLoopback()
{
    // The README's example as it stands, but for the port, the account and
    // the backup folder, which are this test's own: the server starts on
    // the built-in password, so it listens on the loopback address only.
    QTemporaryDir dir;
    m_port = freePort();
    // Called to prepare the folder; its setting.ini is overwritten below with the README's text.
    QVERIFY(writeProgramFolder(dir, m_port, QString()));
    QString ini = readmeExample();
    // Compared after the replacements, to show that none of them joined or split lines.
    const qsizetype lines = ini.count(QLatin1Char('\n'));
    // (?m) lets ^ and $ match at every line. The first two patterns end with the value, so a
    // comment after it stays in the file for the service to parse, while the backuppath pattern
    // replaces the rest of its line.
    ini.replace(QRegularExpression(QStringLiteral("(?m)^ServerPort=\\d+")), QStringLiteral("ServerPort=%1").arg(m_port))
        .replace(
            QRegularExpression(QStringLiteral("(?m)^ServiceUser=\\w+")), QStringLiteral("ServiceUser=") + kServiceUser)
        .replace(QRegularExpression(QStringLiteral("(?m)^backuppath=.*$")),
            QStringLiteral("backuppath=") + dir.filePath(QStringLiteral("bak")));
    QCOMPARE(ini.count(QLatin1Char('\n')), lines);
    // The space after the value shows that the README's own text still follows it, and keeps a
    // port such as 5432 from matching inside 54321.
    QVERIFY(ini.contains(QStringLiteral("ServerPort=%1 ").arg(m_port)));
    QVERIFY(ini.contains(QStringLiteral("ServiceUser=%1 ").arg(kServiceUser)));
    {
        QFile file(dir.filePath(QStringLiteral("setting.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini.toUtf8());
    }
    auto service = newService(dir);
    QVERIFY(service->ServiceStart());
    QTRY_VERIFY_WITH_TIMEOUT(service->isDatabaseReady(), 60000);
    QCOMPARE(adminValue(*service, QStringLiteral("postgres"), QStringLiteral("SHOW listen_addresses")).toString(),
        QStringLiteral("localhost"));
    {
        QSqlDatabase db = connectAsDesktop(QStringLiteral("desk"), m_port);
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    }
    dropConnection(QStringLiteral("desk"));
    service->ServiceStop();
    const QString log = readAll(service->logFileName());
    QVERIFY(log.contains(QStringLiteral("No SaPassword in setting.ini")));
    // No value in the example may be turned down, even with a comment after it on the same line.
    QVERIFY(!log.contains(QStringLiteral("refused")));
}

// Runs the tests under a QCoreApplication, which gives the timers, processes and sockets an event
// loop without needing a display. The .moc file is included because the Q_OBJECT class is defined
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDbHostService)
#include "tst_dbhostservice.moc"
