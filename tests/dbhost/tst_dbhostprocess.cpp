/*
 * Runs the built service executable as a child process and judges it from outside, by exit code,
 * output, signals and the files it leaves. One test covers two command-line switches. The other
 * starts the service on a temporary program folder, waits until a desktop login works, sends a
 * stop signal and checks that the service and the PostgreSQL server under it are both gone. That
 * test skips where the service account or PostgreSQL is not available.
 */
#include "DbHostTestSupport.h"

#include "dbhost/PgServer.h"

#include <QFileInfo>

#include <csignal>

using namespace dbhosttest;

// The service program itself, as systemd runs and stops it.
class TestDbHostProcess : public QObject
{
    Q_OBJECT

private slots:
    void printsUnit();
    void stopSignal_data();
    void stopSignal();
};

void TestDbHostProcess::printsUnit()
{
    QProcess dbhost;
    dbhost.start(QStringLiteral(DBHOST_EXECUTABLE), { QStringLiteral("--unit") });
    QVERIFY(dbhost.waitForFinished(30000));
    QCOMPARE(dbhost.exitCode(), 0);
    const QString unit = QString::fromLocal8Bit(dbhost.readAllStandardOutput());
    QVERIFY(unit.contains(QStringLiteral("Description=MolteIC管理软件服务")));
    QVERIFY(unit.contains(QStringLiteral("ExecStart=") + QStringLiteral(DBHOST_EXECUTABLE)));

    QProcess wrong;
    wrong.start(QStringLiteral(DBHOST_EXECUTABLE), { QStringLiteral("--bogus") });
    QVERIFY(wrong.waitForFinished(30000));
    QCOMPARE(wrong.exitCode(), 2);
}

void TestDbHostProcess::stopSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestDbHostProcess::stopSignal()
{
    QFETCH(int, signalNumber);
    QString why;
    if (!prepareServiceUser(&why))
        QSKIP(qPrintable(why));
    if (!QFileInfo(PgServer::binDirFor(QStringLiteral("/nonexistent/")) + QStringLiteral("postgres")).isExecutable())
        QSKIP("PostgreSQL 15 is not installed");

    QTemporaryDir dir;
    const int port = freePort();
    QVERIFY(writeProgramFolder(dir, port, QStringLiteral("BackupType=0")));
    QProcess dbhost;
    // Merging the channels lets one readAll() return stdout and stderr together, so a message is
    // found whichever stream it was written to.
    dbhost.setProcessChannelMode(QProcess::MergedChannels);
    dbhost.start(QStringLiteral(DBHOST_EXECUTABLE), { QStringLiteral("--program-folder"), dir.path() });
    QVERIFY(dbhost.waitForStarted(30000));

    const auto desktopCanConnect = [port]() {
        bool open = false;
        {
            // The inner scope destroys the handle before dropConnection(): Qt wants no live
            // QSqlDatabase copy when a connection is removed.
            QSqlDatabase db = connectAsDesktop(QStringLiteral("desk"), port);
            open = db.isOpen();
        }
        dropConnection(QStringLiteral("desk"));
        return open;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(desktopCanConnect(), dbhost.readAll().constData(), 60000);

    QFile pidFile(dir.filePath(QStringLiteral("data/postmaster.pid")));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    // The first line of postmaster.pid is the server's process id. It is read while the server
    // runs, because the file goes away on a clean stop.
    const pid_t serverPid = pid_t(pidFile.readLine().trimmed().toInt());
    pidFile.close();
    // Signal 0 delivers nothing and just tells whether the process exists.
    QVERIFY(serverPid > 0 && ::kill(serverPid, 0) == 0);

    QVERIFY(::kill(pid_t(dbhost.processId()), signalNumber) == 0);
    QVERIFY(dbhost.waitForFinished(120000));
    const QByteArray output = dbhost.readAll();
    QVERIFY2(dbhost.exitStatus() == QProcess::NormalExit && dbhost.exitCode() == 0, output.constData());
    // PostgreSQL logs this for a fast shutdown, which ends open sessions instead of waiting for
    // them. Both rows expect it, whichever signal the service itself received.
    QVERIFY2(output.contains("received fast shutdown request"), output.constData());
    QVERIFY(output.contains("Database server stopped"));
    QVERIFY(::kill(serverPid, 0) != 0);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("data/postmaster.pid"))));
}

QTEST_GUILESS_MAIN(TestDbHostProcess)
#include "tst_dbhostprocess.moc"
