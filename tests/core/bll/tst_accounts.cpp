// Staff accounts on both back ends: the login check (right and wrong
// password, disabled and unknown accounts, letter case of the name), the
// login stamp on the database server's clock, reading, adding and rewriting
// accounts, the password change by account id, and readers that fail.
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/MD5Ex.h"
#include "core/bll/AccountUnit.h"
#include "core/db/DBModal.h"
#include "platform/Clock.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QTest>

namespace {
// A date decades away from the server's, so a stamp taken from the desktop's clock by mistake
// cannot pass for the server's time.
const QDateTime kDesktopClock(QDate(2001, 2, 3), QTime(4, 5, 6));

/// Adds an account straight into the table, as another desktop would have.
int addAccount(const QString& name, const QString& password, int status, int loginTimes = 0, int type = 0)
{
    // Bypasses BLLAccount: AddAccount() starts accounts as active, while the tests also need
    // disabled ones, preset login counts and passwords that ChangeUserPass() refuses.
    // LastLoginTime is left out of the insert, so the row starts without a stamp. The helpers work
    // through DataModule1, so db.connect() has to come first.
    TBaseDbMrg& pool = *DataModule1->DBOperate;
    const int rows = pool.ExecAnSql(
        QStringLiteral("insert into UserAccount (UserName, UserPwd, UserType, CreateTime, OnlineStatus, "
                       "AccountStatus, RealName, Tel, LoginTimes) values (:n, :p, :t, :c, 0, :s, :r, '', :l)"),
        {{QStringLiteral("n"), name},
         {QStringLiteral("p"), MD5Hex(password)},
         {QStringLiteral("t"), type},
         {QStringLiteral("c"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))},
         {QStringLiteral("s"), status},
         {QStringLiteral("r"), name + QStringLiteral("的名字")},
         {QStringLiteral("l"), loginTimes}});
    if (rows != 1)
        return 0;
    return pool.GetLastID(QStringLiteral("UserAccount"), QStringLiteral("UserID"));
}

QVariant column(int userid, const QString& name)
{
    return DataModule1->DBOperate->GetSomeThing(QStringLiteral("UserAccount"), name, QStringLiteral("UserID"), userid);
}

// Gives an invalid QDateTime for an account that has no login stamp, which the tests use as proof
// that nothing was written.
QDateTime storedStamp(int userid)
{
    auto q = DataModule1->DBOperate->OpenDataset(
        QStringLiteral("select LastLoginTime from UserAccount where UserID = :id"), {{QStringLiteral("id"), userid}});
    const QDateTime stamp = q->AsDateTime(QStringLiteral("LastLoginTime"));
    q->Close();
    return stamp;
}
} // namespace

// Runs BLLAccount against a real database, one pass per back end and data row. A test opens a
// TestDb, connects, and then adds its accounts; it calls BLLAccount and checks the returned
// record, the table or both. Names are matched without regard to letter case and passwords by
// their hash. Readers and writers report trouble in different ways: a reader shows a box and
// throws DbError, a writer returns false. The clock set in init() lets the tests tell desktop time
// from server time.
class TestAccounts : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each data row, even a failing one, so the
    // false clock does not leak into the next.
    void init() { platform::setClock([] { return kDesktopClock; }); }
    void cleanup() { platform::setClock({}); }

    // Crosses the six cases with the back ends. checkLogin() adds the accounts behind the rows,
    // Zhang (active) and Li (disabled), so "unknown" works because nobody adds Wang. "S3cret"
    // differs from "s3cret" in case alone: names ignore case, passwords do not.
    void checkLogin_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        for (DbBackend b : TestDb::backends()) {
            const QString be = SqlDialect::backendName(b);
            const auto row = [&](const char* tag) -> QTestData& { return QTest::newRow(qPrintable(be + QLatin1Char('/') + QLatin1String(tag))); };
            row("right") << int(b) << QStringLiteral("Zhang") << QStringLiteral("s3cret") << true;
            row("name in other case") << int(b) << QStringLiteral("zHANG") << QStringLiteral("s3cret") << true;
            row("wrong password") << int(b) << QStringLiteral("Zhang") << QStringLiteral("S3cret") << false;
            row("empty password") << int(b) << QStringLiteral("Zhang") << QString() << false;
            row("disabled") << int(b) << QStringLiteral("Li") << QStringLiteral("pw") << false;
            row("unknown") << int(b) << QStringLiteral("Wang") << QStringLiteral("s3cret") << false;
        }
    }
    void checkLogin()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        ScriptedAnswerer boxes;
        // Different login counts, 3 and 5, so that a write to the wrong row shows up.
        const int zhang = addAccount(QStringLiteral("Zhang"), QStringLiteral("s3cret"), 1, 3);
        const int li = addAccount(QStringLiteral("Li"), QStringLiteral("pw"), 2, 5);
        QVERIFY(zhang > 0 && li > 0);

        const std::optional<TmodelAccount> account = BLLAccount().CheckLogin(name, MD5Hex(password));
        QCOMPARE(account.has_value(), accepted);
        if (!accepted) {
            // Nothing is written for a refused login.
            QCOMPARE(column(zhang, QStringLiteral("LoginTimes")).toInt(), 3);
            QCOMPARE(column(li, QStringLiteral("LoginTimes")).toInt(), 5);
            QVERIFY(!storedStamp(zhang).isValid());
            QVERIFY(!storedStamp(li).isValid());
            QVERIFY(boxes.shown().isEmpty());
            return;
        }
        QCOMPARE(account->UserID, zhang);
        QCOMPARE(account->UserName, name); // as typed
        QCOMPARE(account->UserPwd, MD5Hex(password));
        QCOMPARE(account->UserType, 0);
        QCOMPARE(account->AccountStatus, 1);
        QCOMPARE(account->OnlineStatus, 1);
        QCOMPARE(account->RealName, QStringLiteral("Zhang的名字"));
        QCOMPARE(account->CreateTime, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        // 3 stored logins plus this one. The record already holds the new count, whereas its
        // LastLoginTime is still the one from before this login.
        QCOMPARE(account->LoginTimes, 4);
        // The first login finds no previous stamp.
        QVERIFY(!account->LastLoginTime.isValid());

        QCOMPARE(column(zhang, QStringLiteral("LoginTimes")).toInt(), 4);
        // The column holds the computer's name in spite of its own name.
        QCOMPARE(column(zhang, QStringLiteral("LastLoginIp")).toString(), GetComputerNameStr());
        QCOMPARE(column(zhang, QStringLiteral("UserName")).toString(), QStringLiteral("Zhang")); // name kept
        QCOMPARE(column(li, QStringLiteral("LoginTimes")).toInt(), 5);
        QVERIFY(boxes.shown().isEmpty());
    }

    void loginStampUsesServerClock_data() { TestDb::addBackendRows(); }
    void loginStampUsesServerClock()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        BLLAccount accounts;
        const int id = addAccount(QStringLiteral("Zhao"), QStringLiteral("x"), 1);

        // The desktop's clock is far off; the stamp follows the server.
        QVERIFY(accounts.CheckLogin(QStringLiteral("Zhao"), MD5Hex(QStringLiteral("x"))));
        const QDateTime first = storedStamp(id);
        const QDateTime server = accounts.ServerTime();
        QVERIFY(first.isValid());
        QVERIFY2(qAbs(first.secsTo(server)) < 60, qPrintable(first.toString() + QLatin1Char(' ') + server.toString()));
        QVERIFY(first.date() != kDesktopClock.date());
        // Compares with the real clock of the test machine, since currentDateTime() is Qt's own
        // and is not touched by setClock(). The database server has to agree with it to within two
        // minutes.
        QVERIFY(qAbs(server.secsTo(QDateTime::currentDateTime())) < 120);

        // The next login gets the stamp the previous one left, which the
        // duplicate-login rule compares with the server's time.
        const std::optional<TmodelAccount> again = accounts.CheckLogin(QStringLiteral("ZHAO"), MD5Hex(QStringLiteral("x")));
        QVERIFY(again);
        QCOMPARE(again->LastLoginTime, first);
        QCOMPARE(again->LoginTimes, 2);
        QVERIFY(again->LastLoginTime.secsTo(accounts.ServerTime()) < 10);

        // The heartbeat stamp: the server's clock again, only that account.
        const int other = addAccount(QStringLiteral("Qian"), QStringLiteral("y"), 1);
        // Called after Qian exists, so that an update without its UserID condition would stamp
        // that row too and be caught.
        QVERIFY(accounts.StampLoginTime(id));
        QVERIFY(qAbs(storedStamp(id).secsTo(accounts.ServerTime())) < 60);
        QVERIFY(!storedStamp(other).isValid());
        QVERIFY(!accounts.StampLoginTime(9999));
    }

    void readAddAndRewrite_data() { TestDb::addBackendRows(); }
    void readAddAndRewrite()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        ScriptedAnswerer boxes;
        BLLAccount accounts;

        TmodelAccount fresh;
        fresh.UserName = QStringLiteral("Sun");
        fresh.UserPwd = MD5Hex(QStringLiteral("pw"));
        fresh.UserType = 2;
        fresh.CreateTime = QDateTime(QDate(2026, 12, 1), QTime(9, 0, 0));
        fresh.RealName = QStringLiteral("孙");
        fresh.Tel = QStringLiteral("010-1234");
        fresh.OnlineStatus = 7;   // not taken: a new account starts offline
        fresh.AccountStatus = 2; // not taken: a new account starts active
        QVERIFY(accounts.AddAccount(fresh));
        addAccount(QStringLiteral("Zhou"), QStringLiteral("z"), 2);

        // The name lookup ignores case and puts the argument into the record, so "SUN" comes back
        // although "Sun" is stored. A caller that wants the stored spelling has to read by id.
        std::optional<TmodelAccount> byName = accounts.GetAccount(QStringLiteral("SUN"));
        QVERIFY(byName);
        QCOMPARE(byName->UserName, QStringLiteral("SUN")); // as asked
        QCOMPARE(byName->UserPwd, fresh.UserPwd);
        QCOMPARE(byName->UserType, 2);
        QCOMPARE(byName->CreateTime, fresh.CreateTime);
        QCOMPARE(byName->OnlineStatus, 0);
        QCOMPARE(byName->AccountStatus, 1);
        QCOMPARE(byName->RealName, fresh.RealName);
        QCOMPARE(byName->Tel, fresh.Tel);
        QVERIFY(!byName->LastLoginTime.isValid());
        QCOMPARE(byName->LoginTimes, 0);

        std::optional<TmodelAccount> byId = accounts.GetAccount(byName->UserID);
        QVERIFY(byId);
        QCOMPARE(byId->UserName, QStringLiteral("Sun")); // as stored

        // The database starts with an account admin; with Sun that makes two, as Zhou is disabled
        // and left out.
        QCOMPARE(accounts.GetUserNameList().size(), 2);
        QVERIFY(accounts.GetUserNameList().contains(QStringLiteral("admin")));
        QVERIFY(accounts.GetUserNameList().contains(QStringLiteral("Sun")));
        // Exists() ignores the status, unlike GetAccount(). A name can therefore exist and yet not
        // be readable.
        QVERIFY(accounts.Exists(byId->UserID));
        QVERIFY(accounts.Exists(QStringLiteral("zhou"))); // disabled, still a row
        QVERIFY(!accounts.Exists(QStringLiteral("Wu")));
        QVERIFY(!accounts.GetAccount(QStringLiteral("Zhou"))); // disabled
        QVERIFY(!accounts.GetAccount(QStringLiteral("Wu")));

        // Rewriting takes every column from the record.
        TmodelAccount changed = *byId;
        changed.UserName = QStringLiteral("Sun2");
        changed.UserType = 1;
        changed.Tel = QStringLiteral("021-999");
        changed.LastLoginTime = QDateTime(QDate(2026, 12, 2), QTime(10, 11, 12, 130));
        changed.LastLoginIp = QStringLiteral("desk-7");
        changed.LoginTimes = 12;
        QVERIFY(accounts.UpdateAccount(changed));
        byId = accounts.GetAccount(changed.UserID);
        QVERIFY(byId);
        QCOMPARE(byId->UserName, QStringLiteral("Sun2"));
        QCOMPARE(byId->UserType, 1);
        QCOMPARE(byId->Tel, QStringLiteral("021-999"));
        QCOMPARE(byId->LastLoginTime, changed.LastLoginTime);
        QCOMPARE(byId->LastLoginIp, QStringLiteral("desk-7"));
        QCOMPARE(byId->LoginTimes, 12);

        // A disabled account is found by neither reader and is not listed.
        changed.AccountStatus = 2;
        QVERIFY(accounts.UpdateAccount(changed));
        QVERIFY(!accounts.GetAccount(changed.UserID));
        QVERIFY(!accounts.GetAccount(QStringLiteral("Sun2")));
        QCOMPARE(accounts.GetUserNameList(), QStringList{QStringLiteral("admin")});

        // No such row: False.
        changed.UserID = 9999;
        QVERIFY(!accounts.UpdateAccount(changed));
        // A value the table refuses (the hash is 32 characters at most).
        fresh.UserPwd = QString(40, QLatin1Char('A'));
        QVERIFY(!accounts.AddAccount(fresh));
        QVERIFY(boxes.shown().isEmpty());
    }

    void changePasswordById_data() { TestDb::addBackendRows(); }
    void changePasswordById()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        BLLAccount accounts;
        // An old disabled account shares the name of the active one.
        const int old = addAccount(QStringLiteral("Wu"), QStringLiteral("old"), 2);
        // The same name but for case and the same password, so id and status tell the two rows
        // apart. An update by name could change both.
        const int current = addAccount(QStringLiteral("wu"), QStringLiteral("old"), 1);

        // The password ends in a space, which is part of what gets hashed; trimming it on one side
        // would break the login.
        QVERIFY(accounts.ChangeUserPass(current, QStringLiteral("新密码 ")));
        QCOMPARE(column(current, QStringLiteral("UserPwd")).toString(), MD5Hex(QStringLiteral("新密码 ")));
        QCOMPARE(column(old, QStringLiteral("UserPwd")).toString(), MD5Hex(QStringLiteral("old")));
        QVERIFY(accounts.CheckLogin(QStringLiteral("WU"), MD5Hex(QStringLiteral("新密码 "))));
        // The disabled row still holds the hash of "old", so a check that ignored the status would
        // let this login through.
        QVERIFY(!accounts.CheckLogin(QStringLiteral("WU"), MD5Hex(QStringLiteral("old"))));

        QVERIFY(!accounts.ChangeUserPass(9999, QStringLiteral("x")));
    }

    // Passwords are hashed over GBK: a character GBK cannot hold would turn
    // into "?" and make several passwords one. Such a password is refused
    // with a message naming the character; a hash stored earlier still
    // logs in.
    void passwordOutsideCodePage_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refused"); // empty: accepted
        for (DbBackend b : TestDb::backends()) {
            const QString n = SqlDialect::backendName(b) + QLatin1Char(' ');
            // Outside the basic plane, so this is one character but two QChars in UTF-16. The
            // message must contain the pair, not half of it.
            const QString face = QString::fromUcs4(U"\U0001F600");
            QTest::newRow(qPrintable(n + "emoji")) << int(b) << QStringLiteral("pass") + face << face;
            QTest::newRow(qPrintable(n + "hangul")) << int(b) << QStringLiteral("pass한x") << QStringLiteral("한");
            QTest::newRow(qPrintable(n + "latin outside")) << int(b) << QStringLiteral("ǹpass") << QStringLiteral("ǹ");
            // A typed question mark is a legal character and must not be mistaken for the
            // replacement that a failed conversion yields.
            QTest::newRow(qPrintable(n + "question mark")) << int(b) << QStringLiteral("pass?") << QString();
            QTest::newRow(qPrintable(n + "chinese")) << int(b) << QStringLiteral("密码é·€") << QString();
        }
    }
    void passwordOutsideCodePage()
    {
        QFETCH(QString, password);
        QFETCH(QString, refused);
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        BLLAccount accounts;
        const int id = addAccount(QStringLiteral("li"), QStringLiteral("old"), 1);

        const QString error = BLLAccount::PasswordError(password);
        // PasswordError() is empty for an acceptable password. ChangeUserPass() is called next
        // without regard to that answer, so it has to apply the rule itself.
        QCOMPARE(error.isEmpty(), refused.isEmpty());
        QCOMPARE(accounts.ChangeUserPass(id, password), refused.isEmpty());
        if (refused.isEmpty()) {
            QCOMPARE(column(id, QStringLiteral("UserPwd")).toString(), MD5Hex(password));
            return;
        }
        QVERIFY2(error.contains(refused), qPrintable(error));
        QCOMPARE(column(id, QStringLiteral("UserPwd")).toString(), MD5Hex(QStringLiteral("old")));

        // An account whose password was stored before this rule logs in
        // with it as before.
        addAccount(QStringLiteral("earlier"), password, 1);
        QVERIFY(accounts.CheckLogin(QStringLiteral("earlier"), MD5Hex(password)));
    }

    void failingReadersRaise_data() { TestDb::addBackendRows(); }
    void failingReadersRaise()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        ScriptedAnswerer boxes;
        BLLAccount accounts;
        // Dropping the table makes the statements that follow fail in the database. The drop may
        // report 0 rows, hence the test for a result that is not negative.
        QVERIFY(module->DBOperate->ExecAnSql(QStringLiteral("drop table UserAccount")) >= 0);

        QVERIFY_THROWS_EXCEPTION(DbError, accounts.CheckLogin(QStringLiteral("admin"), MD5Hex(QStringLiteral("admin"))));
        QVERIFY_THROWS_EXCEPTION(DbError, accounts.GetUserNameList());
        QVERIFY_THROWS_EXCEPTION(DbError, accounts.GetAccount(QStringLiteral("admin")));
        QVERIFY_THROWS_EXCEPTION(DbError, accounts.GetAccount(1));
        // One box for each of the four readers, in addition to the exception, so a caller that
        // catches DbError need not show the error again.
        QCOMPARE(boxes.shown().size(), 4);
        for (const auto& box : boxes.shown())
            QCOMPARE(box.caption, QStringLiteral("错误"));
        // Writers only report failure.
        boxes.clear();
        // A writer's false covers a failed statement here and a missing row in the earlier tests,
        // so callers cannot tell the two apart from the result.
        QVERIFY(!accounts.AddAccount(TmodelAccount{}));
        QVERIFY(!accounts.UpdateAccount(TmodelAccount{}));
        QVERIFY(!accounts.ChangeUserPass(1, QStringLiteral("x")));
        QVERIFY(boxes.shown().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAccounts)
#include "tst_accounts.moc"
