// The end of a desk whose PostgreSQL server went away: the program's own
// start and end (Program::start, the message loop, Program::finish) on a
// private server that the test stops under the running desk, with the
// schema upgrade finished or still waiting, in several rounds. Every round
// ends the desk cleanly: the close question and the database's error box
// are answered, the upgrade thread is over, every connection of the desk is
// closed and its screens are gone. Run under the sanitizer build, a freed
// object still in use or a thread still running at the end is a failure.
#include "app/Program.h"
#include "core/GlobalUnit.h"
#include "core/MD5Ex.h"
#include "core/db/BaseSchema.h"
#include "core/db/ConnectionSettings.h"
#include "core/db/DBModal.h"
#include "core/db/PMyBaseDebug.h"
#include "core/db/UpdateDataBase.h"
#include "desk/shell/LoginUnit.h"
#include "desk/shell/MainUnit.h"
#include "platform/AppPaths.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "tests/desk/DeskTestSupport.h"
#include "tests/support/PrivatePgServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{

const QString kDbError = QStringLiteral("数据库操作没有完成，详细原因已记入当天的日志");

/// A connection of the test itself to the private server.
class Admin
{
public:
    Admin(int port, const QString& database)
        : m_name(QStringLiteral("exit_admin_%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port);
        db.setDatabaseName(database);
        db.setUserName(QStringLiteral("sdtest"));
        db.setPassword(QStringLiteral("sdtest"));
        if (!db.open())
            m_error = db.lastError().text();
    }
    ~Admin()
    {
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }
    Admin(const Admin&) = delete;
    Admin& operator=(const Admin&) = delete;

    [[nodiscard]] bool ok() const { return m_error.isEmpty(); }
    [[nodiscard]] const QString& error() const { return m_error; }
    bool exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (q.exec(sql))
            return true;
        m_error = q.lastError().text();
        return false;
    }
    /// The rows of `sql`, one a line, values joined by " | ".
    QString rows(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql))
            return q.lastError().text();
        QStringList lines;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            lines << values.join(QStringLiteral(" | "));
        }
        return lines.join(QLatin1Char('\n'));
    }
    /// The first value of `sql`, as a number; -1 when it failed.
    int number(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        if (!q.exec(sql) || !q.next()) {
            m_error = q.lastError().text();
            return -1;
        }
        return q.value(0).toInt();
    }

private:
    static inline int s_count = 0;
    QString m_name;
    QString m_error;
};

/// Answers every message box with OK as a user would: the box stays open a
/// moment, and the event loop runs meanwhile as under a real box.
class Boxes
{
public:
    Boxes()
    {
        platform::setMessageBoxHandler([this](const platform::MessageBoxRequest& request) {
            m_texts << request.text;
            QTest::qWait(60);
            return QMessageBox::Ok;
        });
    }
    ~Boxes() { platform::setMessageBoxHandler({}); }
    Boxes(const Boxes&) = delete;
    Boxes& operator=(const Boxes&) = delete;
    [[nodiscard]] const QStringList& texts() const { return m_texts; }

private:
    QStringList m_texts;
};

enum class Stage { AfterUpgrade, UpgradeWaiting };

} // namespace

class TestExitWithoutServer : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrivatePgServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;

    /// The desk's database connection as its setting.ini names it.
    [[nodiscard]] ConnectionSettings settings() const
    {
        ConnectionSettings s;
        s.backend = DbBackend::PostgreSQL;
        s.serverName = QStringLiteral("127.0.0.1,%1").arg(m_server->port());
        s.userName = QStringLiteral("sdtest");
        s.password = QStringLiteral("sdtest");
        return s;
    }

    /// True while the schema upgrade waits for the transaction `admin` holds
    /// (at the row it locked, or at a step before).
    static bool upgradeWaits(Admin& admin)
    {
        return admin.number(QStringLiteral("select count(*) from pg_stat_activity where datname = 'doverud' "
                                           "and wait_event_type = 'Lock'"))
            >= 1;
    }

    /// The desk's connections still open on the server (any but `admin`'s).
    static int deskConnections(Admin& admin)
    {
        return admin.number(QStringLiteral("select count(*) from pg_stat_activity where datname = 'doverud' "
                                           "and backend_type = 'client backend' and pid <> pg_backend_pid()"));
    }

private slots:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("SD_TEST_PG"))
            QSKIP("PostgreSQL test server not expected");
        m_server = std::make_unique<PrivatePgServer>();
        QVERIFY2(m_server->ok(), qPrintable(m_server->error()));
        {
            Admin admin(m_server->port(), QStringLiteral("postgres"));
            QVERIFY2(admin.ok(), qPrintable(admin.error()));
            QVERIFY2(admin.exec(QStringLiteral("create database doverud")), qPrintable(admin.error()));
        }
        m_dir = std::make_unique<QTemporaryDir>();
        platform::setProgramFolder(m_dir->path());
        platform::IniFile ini(m_dir->filePath(QStringLiteral("setting.ini")));
        QVERIFY(settings().write(ini, QStringLiteral("72956027")));
        // The fixed administrator account is "boss"; the desk signs in as
        // "clerk", so that a lock on boss's row stops the schema upgrade
        // (which makes boss an administrator) and nothing the desk does.
        QVERIFY(ini.writeString(QStringLiteral("Install"), QStringLiteral("AdminAccount"), QStringLiteral("boss")));

        DbConnection conn;
        conn.setConnectionString(settings().connectionString());
        conn.Open();
        QString error;
        QVERIFY2(BaseSchema::create(conn, QStringLiteral("boss"), MD5Hex(QStringLiteral("secret")), &error),
            qPrintable(error));
        QVERIFY(RunSchemaUpgrade(conn, QStringLiteral("boss")).completed);
        DbQuery q(&conn);
        q.setSQL(QStringLiteral("insert into UserAccount (UserName, UserPwd, UserType, OnlineStatus, AccountStatus, "
                                "LoginTimes) values ('clerk', :p, 1, 0, 1, 0)"));
        q.setParams({ { QStringLiteral("p"), MD5Hex(QStringLiteral("secret")) } });
        q.ExecSQL();
    }
    void cleanupTestCase()
    {
        platform::setProgramFolder({});
        m_dir.reset();
        m_server.reset();
    }

    void closeWithTheServerGone_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("stop"); // how the server goes; empty: it stays
        QTest::newRow("server stopped, then closed") << int(Stage::AfterUpgrade) << "fast";
        QTest::newRow("server killed, then closed") << int(Stage::AfterUpgrade) << "immediate";
        QTest::newRow("server stopped during the upgrade") << int(Stage::UpgradeWaiting) << "fast";
        QTest::newRow("closed during the upgrade") << int(Stage::UpgradeWaiting) << "";
    }
    void closeWithTheServerGone()
    {
        QFETCH(int, stage);
        QFETCH(QString, stop);
        for (int round = 1; round <= 2; ++round) {
            Admin admin(m_server->port(), QStringLiteral("doverud"));
            QVERIFY2(admin.ok(), qPrintable(admin.error()));
            // The last round's stamp (left when its server went) is old.
            QVERIFY(admin.exec(QStringLiteral("update UserAccount set LastLoginTime = now() - interval '1 hour'")));
            if (Stage(stage) == Stage::UpgradeWaiting) {
                QVERIFY(admin.exec(QStringLiteral("begin")));
                QVERIFY(admin.exec(QStringLiteral("select 1 from UserAccount where UserName = 'boss' for update")));
            }

            Boxes boxes;
            ModalScript modal;
            modal.login(QStringLiteral("clerk"), QStringLiteral("secret"));
            CreateMyBaseDebug();
            // A round that fails half way still ends its desk.
            const auto end = qScopeGuard([] { Program::finish(); });
            QVERIFY(Program::start());
            QVERIFY(MainForm && MainForm->isVisible());
            if (Stage(stage) == Stage::UpgradeWaiting) {
                if (!QTest::qWaitFor([&] { return upgradeWaits(admin); }, 30000))
                    QFAIL(qPrintable(QStringLiteral("the upgrade does not wait for the row: ")
                        + admin.rows(QStringLiteral("select state, wait_event_type, wait_event, left(query, 80) "
                                                    "from pg_stat_activity where datname = 'doverud'"))));
            } else {
                QVERIFY(WaitForUpdateDataBase());
            }
            // The heartbeat and the reminders beat often meanwhile, before
            // and after the server goes.
            MainForm->logintime->setInterval(20);
            MainForm->popuptime->setInterval(20);
            QTest::qWait(100);
            if (!stop.isEmpty())
                QVERIFY2(m_server->down(stop), qPrintable(m_server->error()));
            QTest::qWait(100);

            // The user closes the main window; the message loop ends, and
            // then the program's end.
            QTimer::singleShot(0, MainForm, [] { MainForm->close(); });
            QTimer watchdog;
            watchdog.setSingleShot(true);
            QObject::connect(&watchdog, &QTimer::timeout, qApp, [] {
                qWarning("the desk did not close");
                QApplication::exit(1);
            });
            watchdog.start(120000);
            QCOMPARE(QApplication::exec(), 0);
            watchdog.stop();
            Program::finish();

            QVERIFY(!MainForm);
            QVERIFY(!DataModule1);
            QVERIFY(!LoginForm);
            QVERIFY(!MyBaseDebug);
            QVERIFY(StopUpdateDataBase(0)); // no upgrade thread left
            QVERIFY(!boxes.texts().isEmpty());
            QCOMPARE(boxes.texts().first(), QStringLiteral("确定要退了吗？"));
            for (const QString& text : boxes.texts().mid(1))
                QCOMPARE(text, kDbError);
            if (stop.isEmpty()) {
                // The upgrade was stopped, not waited out: the lock that
                // held it is still there. Its server process notices the
                // connection gone once the lock lets it go; none of the
                // desk's connections is left then.
                QCOMPARE(boxes.texts().size(), 1);
                QVERIFY(admin.exec(QStringLiteral("rollback")));
                QTRY_COMPARE_WITH_TIMEOUT(deskConnections(admin), 0, 30000);
                continue;
            }
            // The server went: the exit could not be logged, and the user
            // was told.
            QVERIFY(boxes.texts().contains(kDbError));
            QVERIFY2(m_server->up(), qPrintable(m_server->error()));
            Admin after(m_server->port(), QStringLiteral("doverud"));
            QVERIFY2(after.ok(), qPrintable(after.error()));
            QCOMPARE(deskConnections(after), 0);
        }
    }
};

int main(int argc, char* argv[])
{
    // The program's own application object: an exception that escapes an
    // event handler goes to the day log, as in the program.
    platform::Application app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    TestExitWithoutServer test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exitwithoutserver.moc"
