// Four desks for 15 s on one database, each process killed now and then
// and started again, doing the mix of a trading site through the business
// layer; then the check of the database against what every desk was told
// (sd_stress run). On a fresh SQLite file and a fresh PostgreSQL database.
// Two desks saving orders of the same two parts in opposite line order
// (sd_stress pair), and the check on copies of a run's database damaged by
// hand.
#include "core/db/DbConnection.h"
#include "core/db/DbQuery.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace
{

/// Runs sd_stress with `args`; its output, and its exit code in `code`.
QString stress(const QStringList& args, int* code)
{
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(SD_STRESS_PROGRAM), args);
    if (!run.waitForStarted() || !run.waitForFinished(300000)) {
        *code = -1;
        return QStringLiteral("sd_stress did not run");
    }
    *code = run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    return QString::fromUtf8(run.readAll());
}

/// The desks' log lines of a run's folder, file by file.
QMap<QString, QList<QByteArray>> readLogs(const QString& folder)
{
    QMap<QString, QList<QByteArray>> logs;
    for (const QString& name : QDir(folder).entryList({ QStringLiteral("desk-*.log") }, QDir::Files)) {
        QFile f(QDir(folder).filePath(name));
        if (f.open(QIODevice::ReadOnly))
            logs.insert(name, f.readAll().split('\n'));
    }
    return logs;
}

/// The intent of the first operation of `kind` the desks were told was
/// stored.
QJsonObject firstStored(const QMap<QString, QList<QByteArray>>& logs, const QString& kind)
{
    for (const QList<QByteArray>& lines : logs) {
        QSet<QByteArray> stored;
        for (const QByteArray& line : lines)
            if (line.startsWith("C "))
                stored.insert(line.mid(2).split(' ').value(0));
        for (const QByteArray& line : lines) {
            if (!line.startsWith("I "))
                continue;
            const QJsonObject op = QJsonDocument::fromJson(line.mid(2)).object();
            if (op.value(QStringLiteral("kind")).toString() == kind
                && stored.contains(op.value(QStringLiteral("id")).toString().toUtf8()))
                return op;
        }
    }
    return {};
}

} // namespace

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

    // A sales order with lines A, B and a purchase order with lines B, A,
    // saved over and over by two desks at the same moment: every save is
    // stored on both sides.
    void oppositeLineOrders_data() { TestDb::addBackendRows(); }
    void oppositeLineOrders()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        int code = 0;
        const QString out = stress(
            { QStringLiteral("pair"), QStringLiteral("--db=") + db.connectionString(), QStringLiteral("--saves=40") },
            &code);
        qInfo().noquote() << out;
        QVERIFY2(out.contains(QStringLiteral("sales: 40 of 40 saved")), qPrintable(out));
        QVERIFY2(out.contains(QStringLiteral("purchase: 40 of 40 saved")), qPrintable(out));
        QCOMPARE(code, 0);
    }

    // The check judges every operation whole: copies of a clean run's
    // database (and its logs) damaged by hand are each found out, also when
    // the desk never heard the answer of the damaged operation.
    void checkFindsDamage()
    {
        TestDb db(DbBackend::SQLite);
        REQUIRE_DB(db);
        const QString file = db.connectionString().section(QStringLiteral("Data Source="), 1).section(';', 0, 0);
        const QString work = QDir(db.folder()).filePath(QStringLiteral("run"));
        int code = 0;
        const QString out
            = stress({ QStringLiteral("run"), QStringLiteral("--db=") + db.connectionString(),
                         QStringLiteral("--desks=3"), QStringLiteral("--seconds=4"), QStringLiteral("--work=") + work },
                &code);
        QVERIFY2(code == 0 && out.contains(QStringLiteral("violations: 0")), qPrintable(out));
        const QMap<QString, QList<QByteArray>> logs = readLogs(work);
        const QJsonObject move = firstStored(logs, QStringLiteral("move"));
        const QJsonObject giveBack = firstStored(logs, QStringLiteral("return"));
        QVERIFY2(!move.isEmpty() && !giveBack.isEmpty(), "the run stored no move or no return");
        const QJsonObject deltas = move.value(QStringLiteral("deltas")).toObject();
        const QString movedPart = deltas.keys().value(0);
        const double movedBy = deltas.value(movedPart).toDouble();

        // A change saved from a copy read before a return that was stored
        // since: the desks' logs get a stored change of the order holding its
        // lines as they are, whose screen read the returned line whole.
        QByteArray staleChange;
        {
            DbConnection conn;
            conn.setConnectionString(db.connectionString());
            conn.Open();
            DbQuery q(&conn);
            q.setSQL(QStringLiteral("select r.SalesOrderDetailGUID as l from SalesReturn r join SalesOrderDetail d on "
                                    "d.SalesOrderDetailGUID = r.SalesOrderDetailGUID"));
            q.Open();
            const QString line = q.Eof() ? QString() : q.AsString(QStringLiteral("l"));
            QJsonObject writer;
            qint64 last = -1;
            double sold = 0;
            for (const QList<QByteArray>& lines : logs) {
                QSet<QString> stored;
                for (const QByteArray& l : lines)
                    if (l.startsWith("C "))
                        stored.insert(QString::fromUtf8(l.mid(2).split(' ').value(0)));
                for (const QByteArray& l : lines) {
                    const QJsonObject op = l.startsWith("I ") ? QJsonDocument::fromJson(l.mid(2)).object() : QJsonObject();
                    const QString id = op.value(QStringLiteral("id")).toString();
                    if (!stored.contains(id) || id.section(QLatin1Char('-'), 2).toLongLong() <= last)
                        continue;
                    for (const QJsonValue& v : op.value(QStringLiteral("lines")).toArray()) {
                        if (v.toObject().value(QStringLiteral("guid")).toString() == line) {
                            writer = op;
                            last = id.section(QLatin1Char('-'), 2).toLongLong();
                            sold = v.toObject().value(QStringLiteral("qty")).toDouble();
                        }
                    }
                }
            }
            QVERIFY2(!writer.isEmpty(), "the run stored no return on a stored line");
            writer.insert(QStringLiteral("id"), QStringLiteral("9-9-999999"));
            writer.insert(QStringLiteral("kind"), QStringLiteral("change"));
            writer.insert(QStringLiteral("sales"), true);
            writer.insert(QStringLiteral("read"),
                QJsonArray { QJsonObject { { QStringLiteral("guid"), line }, { QStringLiteral("qty"), sold } } });
            staleChange = "I " + QJsonDocument(writer).toJson(QJsonDocument::Compact) + "\nC 9-9-999999\n";
        }

        const struct {
            const char* name;
            QString damage; // SQL run on the copy
            QString unheard; // the operation whose answer is taken out of the logs
            QString found; // in the check's violations
            QByteArray addedLog = {}; // lines added to the desks' logs
        } cases[] = {
            { "half a two-line move",
                QStringLiteral("update ic set PQuantity = PQuantity - (%1) where PModel = '%2'")
                    .arg(movedBy)
                    .arg(movedPart),
                {}, QStringLiteral("part %1 holds").arg(movedPart) },
            { "half a two-line move never heard of",
                QStringLiteral("update ic set PQuantity = PQuantity - (%1) where PModel = '%2'")
                    .arg(movedBy)
                    .arg(movedPart),
                move.value(QStringLiteral("id")).toString(), QStringLiteral("part %1 holds").arg(movedPart) },
            { "a return without its stock move",
                QStringLiteral("update ic set PQuantity = PQuantity - (select PQuantity from SalesReturn where "
                               "Remark = '%1') where PModel = (select PModel from SalesReturn where Remark = '%1')")
                    .arg(giveBack.value(QStringLiteral("id")).toString()),
                {}, QStringLiteral(" holds ") },
            { "a return without its stock move never heard of",
                QStringLiteral("update ic set PQuantity = PQuantity - (select PQuantity from SalesReturn where "
                               "Remark = '%1') where PModel = (select PModel from SalesReturn where Remark = '%1')")
                    .arg(giveBack.value(QStringLiteral("id")).toString()),
                giveBack.value(QStringLiteral("id")).toString(), QStringLiteral(" holds ") },
            { "a return row without its line lowered",
                QStringLiteral(
                    "update SalesOrderDetail set PQuantity = PQuantity + (select r.PQuantity from SalesReturn r "
                    "where r.SalesOrderDetailGUID = SalesOrderDetail.SalesOrderDetailGUID limit 1) where "
                    "SalesOrderDetailGUID = (select r.SalesOrderDetailGUID from SalesReturn r join "
                    "SalesOrderDetail d on d.SalesOrderDetailGUID = r.SalesOrderDetailGUID limit 1)"),
                {}, QStringLiteral("returned") },
            { "a repeated number",
                QStringLiteral("update SalesOrder set OrderCode = (select min(OrderCode) from SalesOrder) where "
                               "SalesOrderID = (select max(SalesOrderID) from SalesOrder)"),
                {}, QStringLiteral("stored 2 times") },
            { "a merge leaving a shortage record on a deleted line",
                QStringLiteral("insert into IClack (LackGuid, ICGUID, LackType, PQuantity) values "
                               "('{DA4A6E00-0000-0000-0000-000000000001}', '{DA4A6E00-0000-0000-0000-000000000002}', 1, 2)"),
                {}, QStringLiteral("shortage records of no line") },
            { "a change undoing a return its screen never saw", QStringLiteral("update ic set PQuantity = PQuantity where 1 = 0"),
                {}, QStringLiteral("returned of line"), staleChange },
        };
        for (const auto& c : cases) {
            QTemporaryDir copy;
            const QString damaged = copy.filePath(QStringLiteral("damaged.db"));
            QVERIFY(QFile::copy(file, damaged));
            if (QFile::exists(file + QStringLiteral("-wal")))
                QVERIFY(QFile::copy(file + QStringLiteral("-wal"), damaged + QStringLiteral("-wal")));
            for (auto it = logs.cbegin(); it != logs.cend(); ++it) {
                QFile log(copy.filePath(it.key()));
                QVERIFY(log.open(QIODevice::WriteOnly));
                for (const QByteArray& line : it.value())
                    if (c.unheard.isEmpty() || line.trimmed() != "C " + c.unheard.toUtf8())
                        log.write(line + '\n');
                if (it == logs.cbegin())
                    log.write(c.addedLog);
            }
            const QString connection = QStringLiteral("Provider=sqlite;Data Source=") + damaged;
            {
                DbConnection conn;
                conn.setConnectionString(connection);
                conn.Open();
                conn.executeDirect(c.damage);
            }
            const QString check = stress({ QStringLiteral("check"), QStringLiteral("--db=") + connection,
                                             QStringLiteral("--work=") + copy.path() },
                &code);
            QVERIFY2(code == 1 && check.contains(c.found),
                qPrintable(QString::fromLatin1(c.name) + QLatin1Char('\n') + check));
        }
    }
};

QTEST_GUILESS_MAIN(TestStress)
#include "tst_stress.moc"
