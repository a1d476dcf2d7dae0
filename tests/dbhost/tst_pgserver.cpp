/*
 * Checks two decisions of PgServer against files laid out in a temporary folder: which folder the
 * server programs come from, and whether a data folder is missing, ready or foreign. The data
 * functions describe the files, and the test functions create them and ask. The files hold just
 * enough bytes to exist, and no process is started.
 */
#include "dbhost/PgServer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Where the server programs are taken from and how a data folder is judged,
// without running a server.
class TestPgServer : public QObject
{
    Q_OBJECT

private slots:
    void binDir_data();
    void binDir();
    void clusterState_data();
    void clusterState();
};

void TestPgServer::binDir_data()
{
    QTest::addColumn<bool>("makeServer");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("own");
    QTest::newRow("no binn folder") << false << false << false;
    QTest::newRow("binn with the server") << true << true << true;
    QTest::newRow("binn with a file that cannot run") << true << false << false;
}

void TestPgServer::binDir()
{
    QFETCH(bool, makeServer);
    QFETCH(bool, executable);
    QFETCH(bool, own);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // The binn folder is made for every row. What varies is whether it holds a file named postgres
    // and whether its owner may execute it.
    QVERIFY(QDir().mkpath(folder + QStringLiteral("binn")));
    if (makeServer) {
        QFile server(folder + QStringLiteral("binn/postgres"));
        QVERIFY(server.open(QIODevice::WriteOnly));
        server.write("#!/bin/sh\n");
        server.close();
        // The permissions are set outright once the file is closed, so the execute bit depends on
        // the row and not on the defaults of the machine.
        QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (executable)
            perms |= QFileDevice::ExeOwner;
        QVERIFY(server.setPermissions(perms));
    }
    // Without a runnable binn/postgres the answer is the system's folder for PostgreSQL 15. Both
    // results end in a slash.
    QCOMPARE(PgServer::binDirFor(folder),
        own ? folder + QStringLiteral("binn/") : QStringLiteral("/usr/lib/postgresql/15/bin/"));
}

void TestPgServer::clusterState_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("makeFolder");
    QTest::addColumn<int>("state");
    QTest::newRow("no folder") << QStringList() << false << int(PgServer::ClusterState::Missing);
    QTest::newRow("empty folder") << QStringList() << true << int(PgServer::ClusterState::Missing);
    QTest::newRow("cluster") << QStringList { "PG_VERSION", "postgresql.conf" } << true
                             << int(PgServer::ClusterState::Ready);
    QTest::newRow("other files") << QStringList { "doverud.mdf", "doverud_log.ldf" } << true
                                 << int(PgServer::ClusterState::Foreign);
    // One dot file is enough to make the folder Foreign, so a listing that leaves out hidden files
    // would wrongly take it for empty.
    QTest::newRow("hidden file") << QStringList { ".keep" } << true << int(PgServer::ClusterState::Foreign);
}

void TestPgServer::clusterState()
{
    QFETCH(QStringList, files);
    QFETCH(bool, makeFolder);
    QFETCH(int, state);
    QTemporaryDir dir;
    PgServer::Options options;
    // The data folder is a path below the temporary folder, which itself exists already; otherwise
    // the "no folder" row could not be set up.
    options.dataDir = dir.filePath(QStringLiteral("data"));
    if (makeFolder)
        QVERIFY(QDir().mkpath(options.dataDir));
    for (const QString& name : files) {
        QFile file(options.dataDir + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("15\n");
    }
    const PgServer server(options);
    QCOMPARE(int(server.clusterState()), state);
    // Zero means no running postmaster, and it is expected in each state, a Ready folder included.
    QCOMPARE(server.runningPostmaster(), qint64(0));
}

QTEST_GUILESS_MAIN(TestPgServer)
#include "tst_pgserver.moc"
