// The operation log on both back ends: rows written for the current user
// and read back, texts stored as given, deleting, reading unknown rows, and
// failures that neither throw nor show anything on the writing side.
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/db/DBModal.h"
#include "platform/Clock.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QRegularExpression>
#include <QTest>

namespace
{
const QDateTime kNow(QDate(2026, 4, 1), QTime(9, 30, 15, 250));
}

class TestOperateLog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ResetLoginGlobals();
        platform::setClock([] { return kNow; });
    }
    void cleanup()
    {
        ResetLoginGlobals();
        platform::setClock({});
    }

    void writtenAndReadBack_data() { TestDb::addBackendRows(); }
    void writtenAndReadBack()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        ScriptedAnswerer boxes;

        // Before anyone logged in: user 0, no name.
        QVERIFY(BllOperateLog().AddLog(QStringLiteral("登录"), QString(), QString(), 0, 0));
        CurUserID = 12;
        CurUserName = QStringLiteral("张三");
        const QString oldData = QStringLiteral("型号:LM'358;数量:5;");
        const QString newData = QStringLiteral("it's \"quoted\"; -- not SQL");
        QVERIFY(BllOperateLog().AddLog(QStringLiteral("删除用户"), oldData, newData, 3, 1));
        QVERIFY(BllOperateLog().AddLog(QStringLiteral("其他"), QString(), QString(), 7, 0));

        DbQuery rows;
        QVERIFY(BllOperateLog().GetLogs(QString(), rows));
        QCOMPARE(rows.RecordCount(), 3);
        QCOMPARE(rows.AsInteger(QStringLiteral("UserID")), 0);
        QVERIFY(rows.AsString(QStringLiteral("UserName")).isEmpty());
        rows.Next();
        const int id = rows.AsInteger(QStringLiteral("LogID"));
        const QString guid = rows.AsString(QStringLiteral("LogGUID"));
        QVERIFY(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                    .match(guid)
                    .hasMatch());

        for (const TmodelOperateLog& log : { BllOperateLog().GetLog(id), BllOperateLog().GetLog(guid) }) {
            QCOMPARE(log.Logid, id);
            QCOMPARE(log.LogGUID, guid);
            QCOMPARE(log.Userid, 12);
            QCOMPARE(log.UserName, QStringLiteral("张三"));
            QCOMPARE(log.Createtime, kNow);
            QCOMPARE(log.OperateName, QStringLiteral("删除用户"));
            QCOMPARE(log.OldData, oldData);
            QCOMPARE(log.NewData, newData);
            QCOMPARE(log.OperateType, 3);
            QCOMPARE(log.RequestIP, GetComputerNameStr());
            QCOMPARE(log.Status, 1);
        }
        // A type outside 0 to 3 is stored as given and shown empty.
        rows.Next();
        QCOMPARE(rows.AsInteger(QStringLiteral("OperateType")), 7);
        QCOMPARE(BllOperateLog::OperateTypeText(7), QString());
        QCOMPARE(BllOperateLog::OperateTypeText(3), QStringLiteral("删除"));

        // By user, and by a condition with bound values.
        DbQuery mine;
        QVERIFY(BllOperateLog().GetLogs(12, mine));
        QCOMPARE(mine.RecordCount(), 2);
        DbQuery found;
        QVERIFY(BllOperateLog().GetLogs(
            QStringLiteral("OperateName = :n"), found, { { QStringLiteral("n"), QStringLiteral("登录") } }));
        QCOMPARE(found.RecordCount(), 1);
        DbQuery none;
        QVERIFY(!BllOperateLog().GetLogs(99, none));
        QVERIFY(none.Active());

        // A record of its own keeps a GUID it brings and gets one when it has none.
        TmodelOperateLog record;
        record.OperateName = QStringLiteral("手工");
        QVERIFY(BllOperateLog().AddLog(record));
        QCOMPARE(record.LogGUID.size(), 38);
        QCOMPARE(BllOperateLog().GetLog(record.LogGUID).OperateName, QStringLiteral("手工"));

        // Deleting: true when a row went.
        QVERIFY(BllOperateLog().DelLog(id));
        QVERIFY(!BllOperateLog().DelLog(id));
        QVERIFY(BllOperateLog().DelLog(record.LogGUID));
        QVERIFY(!BllOperateLog().DelLog(QStringLiteral("{no such row}")));

        // Unknown rows read as empty records.
        const TmodelOperateLog missing = BllOperateLog().GetLog(id);
        QCOMPARE(missing.Logid, 0);
        QVERIFY(missing.LogGUID.isEmpty());
        QVERIFY(missing.OperateName.isEmpty());
        QVERIFY(!missing.Createtime.isValid());
        QVERIFY(boxes.shown().isEmpty());
    }

    void failures_data() { TestDb::addBackendRows(); }
    void failures()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        ScriptedAnswerer boxes;
        {
            // No data module: nothing written, nothing thrown.
            QVERIFY(!BllOperateLog().AddLog(QStringLiteral("x"), QString(), QString(), 0, 0));
            QVERIFY(!BllOperateLog().DelLog(1));
        }
        auto module = db.connect();
        module->ADOConnection1->executeDirect(QStringLiteral("drop table OperationLog"));
        // Writing fails silently; reading shows the box and throws.
        QVERIFY(!BllOperateLog().AddLog(QStringLiteral("x"), QString(), QString(), 0, 0));
        QVERIFY(!BllOperateLog().DelLog(QStringLiteral("{x}")));
        QVERIFY(boxes.shown().isEmpty());
        QVERIFY_THROWS_EXCEPTION(DbError, BllOperateLog().GetLog(1));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("错误"));
        DbQuery q;
        QVERIFY_THROWS_EXCEPTION(DbError, BllOperateLog().GetLogs(1, q));
        QCOMPARE(boxes.shown().size(), 2);
    }
};

QTEST_MAIN(TestOperateLog)
#include "tst_operatelog.moc"
