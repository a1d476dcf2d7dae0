// Four desks for 15 s on one database, each process killed now and then
// and started again, doing the mix of a trading site through the business
// layer; then the check of the database against what every desk was told
// (sd_stress run). On a fresh SQLite file and a fresh PostgreSQL database.
#include "tests/support/TestDb.h"

#include <QProcess>
#include <QTest>

class TestStress : public QObject
{
    Q_OBJECT

private slots:
    void desksAtOnce_data() { TestDb::addBackendRows(); }
    void desksAtOnce()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        QProcess run;
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QStringLiteral(SD_STRESS_PROGRAM),
            { QStringLiteral("run"), QStringLiteral("--db=") + db.connectionString(), QStringLiteral("--desks=4"),
                QStringLiteral("--seconds=15"), QStringLiteral("--kill"), QStringLiteral("--work=") + db.folder() });
        QVERIFY(run.waitForStarted());
        QVERIFY(run.waitForFinished(300000));
        const QString out = QString::fromUtf8(run.readAll());
        qInfo().noquote() << out;
        QVERIFY2(out.contains(QStringLiteral("violations: 0")), qPrintable(out));
        QCOMPARE(run.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStress)
#include "tst_stress.moc"
