#include "dbhost/ServiceLogFile.h"
#include "platform/Clock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The service's day log: like the desktop's, except that a folder it cannot
// use costs the log, never the service.
class TestServiceLogFile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { platform::setClock({}); }
    void writesDayFile();
    void unusableFolder_data();
    void unusableFolder();
};

void TestServiceLogFile::writesDayFile()
{
    platform::setClock([] { return QDateTime(QDate(2026, 3, 15), QTime(23, 59)); });
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/MolteLog/");
    ServiceLogFile log(folder, false);
    QCOMPARE(log.fileName(), folder + QStringLiteral("20260315.log"));
    log.AddLog(QStringLiteral("Start attach"));
    // A run that goes past midnight stays with the file of its first day.
    platform::setClock([] { return QDateTime(QDate(2026, 3, 16), QTime(0, 1)); });
    log.AddLog(QStringLiteral("Succ attach"));
    QFile file(folder + QStringLiteral("20260315.log"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("Start attach\r\nSucc attach\r\n"));
}

void TestServiceLogFile::unusableFolder_data()
{
    QTest::addColumn<QString>("relative");
    QTest::newRow("two levels missing") << QStringLiteral("/a/b/");
    QTest::newRow("a file in the way") << QStringLiteral("/file/");
}

void TestServiceLogFile::unusableFolder()
{
    QFETCH(QString, relative);
    QTemporaryDir dir;
    {
        QFile blocker(dir.path() + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    ServiceLogFile log(dir.path() + relative, false);
    QVERIFY(log.fileName().isEmpty());
    log.AddLog(QStringLiteral("lost line")); // dropped without a fault
    QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/a")));
}

QTEST_GUILESS_MAIN(TestServiceLogFile)
#include "tst_servicelogfile.moc"
