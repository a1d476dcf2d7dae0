// Start-up and shutdown of the desktop program, headless: the setting.ini
// check, connection failures, a new embedded database, the close question
// and the day log of unhandled exceptions.
#include "core/BaseSchema.h"
#include "core/ConnectionSettings.h"
#include "core/DBModal.h"
#include "core/DesEx.h"
#include "core/GlobalUnit.h"
#include "core/MD5Ex.h"
#include "desk/FirstStart.h"
#include "desk/MainUnit.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Each test, and each row of a data-driven one, gets its own empty program folder and the
// administrator password in the environment. A test usually writes a setting.ini, installs a
// ScriptedAnswerer to take the message boxes, and calls FormCreate() by hand, whose result says
// whether start-up went through.
class TestStartup : public QObject {
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;

    // Must run before FormCreate(), which looks for the file in the program folder. The file is
    // closed when f goes out of scope, so the form reads the complete text.
    void writeSettings(const QByteArray& text)
    {
        QFile f(m_dir->filePath(QStringLiteral("setting.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        platform::setProgramFolder(m_dir->path());
        // With this set, a new database can be made without the password dialog. It is set again
        // before each test because newDatabaseWithoutPassword() removes it.
        qputenv(kAdminPasswordVariable, "secret");
    }
    void cleanup()
    {
        // The handler installed by a test refers to that test's local variables, which are gone by
        // now, so it must not stay installed for the next test.
        platform::setModalHandler({});
        // The folder setting is taken back before the directory it names is deleted.
        platform::setProgramFolder({});
        delete m_dir;
        m_dir = nullptr;
    }

    void missingSettingsFile()
    {
        ScriptedAnswerer boxes;
        // A value other than 0, so that the comparison below can tell a reset from a variable
        // nobody touched.
        CurUserID = 7;
        TMainForm form;
        QVERIFY(!form.FormCreate());
        QVERIFY(form.terminated());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("配置文件不存在!")});
        QCOMPARE(CurUserID, 0); // the globals were reset first
        QVERIFY(!DataModule1);
    }

    void connectionFailures_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("expected");
        QTest::newRow("password not hexadecimal")
            << QByteArray("[system]\r\nprovider=sqlite\r\nservername=x.db\r\npassword=zz-not-hex\r\n")
            << QStringLiteral("Error: not a Hex String");
        // With no provider line the backend is PostgreSQL, as settingsDefaultsAndRoundTrip()
        // shows. The server name is host, comma, port, so this row tries port 1 on the local
        // machine, where normally nothing listens.
        QTest::newRow("unreachable server")
            << QByteArray("[system]\r\nservername=127.0.0.1,1\r\nusername=sa\r\n") << QStringLiteral("连接数据库失败");
        // The text after the comma is not a number, which has a message of its own rather than the
        // general connection failure.
        QTest::newRow("bad port") << QByteArray("[system]\r\nservername=127.0.0.1,http\r\n")
                                  << QStringLiteral("服务器端口不正确");
        // SQLite creates a missing database file but not a missing folder, so opening fails here
        // while newEmbeddedDatabase() succeeds.
        QTest::newRow("sqlite file in a missing folder")
            << QByteArray("[system]\r\nprovider=sqlite\r\nservername=/nonexistent/folder/x.db\r\n")
            << QStringLiteral("连接数据库失败");
    }
    void connectionFailures()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, expected);
        writeSettings(settings);
        ScriptedAnswerer boxes;
        TMainForm form;
        QVERIFY(!form.FormCreate());
        // One failure gives exactly one box. Its text is searched for the expected part, not
        // compared whole, so it may hold further details.
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.shown().first().text.contains(expected), qPrintable(boxes.shown().first().text));
        QVERIFY(!DataModule1);
    }

    void newEmbeddedDatabase()
    {
        writeSettings("[system]\r\nprovider=sqlite\r\nservername=doVerud.db\r\n[Install]\r\nAdminAccount=boss\r\n");
        ScriptedAnswerer boxes;
        TMainForm form;
        QVERIFY(form.FormCreate());
        QVERIFY(boxes.shown().isEmpty());
        // The settings give only a bare file name, so this also checks that it is resolved against
        // the program folder and not the working directory.
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("doVerud.db"))));
        QVERIFY(DataModule1 && DataModule1->DBOperate);
        // The settings say boss and the query asks for BOSS. One row must come back all the same,
        // so the account is found without regard to letter case.
        auto q = DataModule1->DBOperate->OpenDataset(
            QStringLiteral("select UserPwd, UserType, AccountStatus from UserAccount where UserName = :n"),
            {{QStringLiteral("n"), QStringLiteral("BOSS")}});
        QCOMPARE(q->RecordCount(), 1);
        // The column holds the MD5 digest in hexadecimal, not the password from the environment
        // itself.
        QCOMPARE(q->AsString(QStringLiteral("UserPwd")), MD5Hex(QStringLiteral("secret")));
        QCOMPARE(q->AsInteger(QStringLiteral("UserType")), 1);
        QCOMPARE(q->AsInteger(QStringLiteral("AccountStatus")), 1);
        q->Close();
        q = DataModule1->DBOperate->OpenDataset(QStringLiteral("select count(*) as n from Companys"));
        QCOMPARE(q->AsInteger(QStringLiteral("n")), 1);
        q->Close();
    }

    void newDatabaseWithoutPassword()
    {
        // Without the variable the start has to ask for the password. The dialog is refused below,
        // which must make FormCreate() fail with a single message.
        qunsetenv(kAdminPasswordVariable);
        writeSettings("[system]\r\nprovider=sqlite\r\nservername=doVerud.db\r\n");
        int asked = 0;
        QString dialogName;
        // Stands in for the user: it counts the dialogs, notes the name of the last one and
        // cancels it, so no window waits for input.
        platform::setModalHandler([&](QDialog* dialog) -> int {
            ++asked;
            dialogName = dialog->objectName();
            return QDialog::Rejected;
        });
        ScriptedAnswerer boxes;
        TMainForm form;
        QVERIFY(!form.FormCreate());
        QCOMPARE(asked, 1);
        QCOMPARE(dialogName, QStringLiteral("AdminPasswordDialog"));
        QCOMPARE(boxes.shown().size(), 1);
        // Nothing half made: the next start asks again on an empty database.
        DbConnection c;
        c.setConnectionString(QStringLiteral("Provider=sqlite;Data Source=") + m_dir->filePath(QStringLiteral("doVerud.db")));
        c.Open();
        QVERIFY(BaseSchema::isEmptyDatabase(c));
    }

    void settingsDefaultsAndRoundTrip()
    {
        const QString key = QStringLiteral("72956027");
        // This file is never created, so every value read from it is a default.
        platform::IniFile empty(m_dir->filePath(QStringLiteral("empty.ini")));
        const ConnectionSettings defaults = ConnectionSettings::read(empty, key);
        QCOMPARE(defaults.backend, DbBackend::PostgreSQL);
        QCOMPARE(defaults.userName, QStringLiteral("sa"));
        QCOMPARE(defaults.password, QString());
        QCOMPARE(defaults.serverName, QStringLiteral("."));

        ConnectionSettings s;
        s.backend = DbBackend::PostgreSQL;
        s.userName = QStringLiteral("sa");
        // The semicolon and the key name inside the password would start a new entry if the
        // connection string took them over without quotes.
        s.password = QStringLiteral("p;Data Source=evil");
        s.serverName = QStringLiteral("db1,7788");
        platform::IniFile ini(m_dir->filePath(QStringLiteral("rt.ini")));
        QVERIFY(s.write(ini, key));
        // A fresh IniFile reads what is on disk. The password must not appear there in plain text,
        // and the read below restores it with the same key.
        QVERIFY(!platform::IniFile(ini.fileName()).readString(QStringLiteral("system"), QStringLiteral("password")).contains(QStringLiteral("evil")));
        const ConnectionSettings back = ConnectionSettings::read(platform::IniFile(ini.fileName()), key);
        QCOMPARE(back.password, s.password);
        // A password cannot add or change a key of the connection string.
        const QString text = back.connectionString();
        QVERIFY(text.contains(QStringLiteral("Data Source=db1,7788")));
        QVERIFY(text.contains(QStringLiteral("Password=\"p;Data Source=evil\"")));
    }

    void closeQuestion()
    {
        writeSettings("[system]\r\nprovider=sqlite\r\nservername=doVerud.db\r\n");
        ScriptedAnswerer boxes;
        TMainForm form;
        QVERIFY(form.FormCreate());
        form.show();

        // Answers are queued before close() is called, because the question is asked and answered
        // within that call. Cancel must leave the window visible and the connection open.
        boxes.queue(QMessageBox::Cancel);
        QVERIFY(!form.close());
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("确定要退了吗？")});
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("提示"));
        QVERIFY(form.isVisible());
        QVERIFY(DataModule1->ADOConnection1->Connected());

        boxes.queue(QMessageBox::Ok);
        QVERIFY(form.close());
        QVERIFY(DataModule1->shuttingDown());
        QVERIFY(!DataModule1->ADOConnection1->Connected()); // not reopened during shutdown
    }

    void dayLogOfUnhandledExceptions()
    {
        // The log file is named after the clock's day as year, month and day without separators,
        // so a fixed clock makes the name known in advance.
        platform::setClock([] { return QDateTime(QDate(2026, 12, 17), QTime(9, 0)); });
        const QString file = m_dir->filePath(QStringLiteral("20261217.log"));
        {
            // The inner block closes the file before the form writes to it. Its line must survive,
            // which shows that the log is appended to and not overwritten.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier crash\r\n");
        }
        TMainForm form;
        // FormCreate() is not called, so logging has to work without settings or a database.
        // Message and trace are joined without a separator: boom and #0 here become
        // Msg:boomTrace:#0 here. An empty trace still leaves its label.
        form.AppException(QStringLiteral("boom"), QStringLiteral("#0 here"));
        form.AppException(QStringLiteral("again"), QString());
        // cleanup() does not reset the clock, so the test does it itself.
        platform::setClock({});
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QStringLiteral("earlier crash\r\nMsg:boomTrace:#0 here\r\nMsg:againTrace:\r\n"));
    }
};

// The form and dialogs are widgets and need the application object that this macro creates.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
