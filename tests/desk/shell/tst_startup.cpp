// Start-up and shutdown of the desktop program, headless: the setting.ini
// check, connection failures and the connection dialog, a new embedded
// database, the login loop, the close question and the day log of unhandled
// exceptions.
#include "core/DesEx.h"
#include "core/GlobalUnit.h"
#include "core/MD5Ex.h"
#include "core/bll/AccountUnit.h"
#include "core/db/BaseSchema.h"
#include "core/db/ConnectionSettings.h"
#include "core/db/DBModal.h"
#include "core/db/UpdateDataBase.h"
#include "desk/shell/FirstStart.h"
#include "desk/shell/MainUnit.h"
#include "desk/shell/frm_AccessExmain.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "tests/desk/DeskTestSupport.h"
#include "tests/support/FileMode.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Runs the real start-up of TMainForm against a temporary program folder and checks what it leaves
// behind: message boxes, dialogs, globals, database rows and log lines. init() sets up the folder
// and the administrator password, a test usually writes a setting.ini there, and FormCreate() then
// takes the program through connection and login. Message boxes go to ScriptedAnswerer, which
// records them and gives the queued buttons; dialogs go to ModalScript or to a handler passed to
// platform::setModalHandler. DataModule1, CurUserID, the modal handler, the clock and the
// environment belong to the whole process, so answers must be in place before the call that needs
// them, and cleanup() drops the handler and the folder.
class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;

    // Must run before FormCreate() or a TfrmConset is made, since both work from the settings on
    // disk. QVERIFY returns from this helper only: after a failed open the calling test goes on,
    // with the failure already recorded.
    void writeSettings(const QByteArray& text)
    {
        // Opened without the Text flag, so the line ends reach the file just as the test spells
        // them. The file is flushed and closed when f goes out of scope.
        QFile f(m_dir->filePath(QStringLiteral("setting.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    /// A copy signs in as admin and ends, with the close question answered
    /// (a clean exit) or without it (the process ended).
    void runFirstCopy(ScriptedAnswerer& boxes, bool cleanExit)
    {
        ModalScript modal;
        modal.login(QStringLiteral("admin"), QStringLiteral("secret"));
        // The form is local, so it is destroyed when this helper returns; only the database and
        // the process globals carry the first copy's login over to the caller.
        TMainForm first;
        QVERIFY(first.FormCreate());
        QVERIFY(WaitForUpdateDataBase());
        // Leaving here skips close(), so no question is asked and no exit is carried out. The
        // account then stays held, as duplicateLoginEndsTheProgram() relies on.
        if (!cleanExit)
            return;
        first.show();
        // The answer is queued first because close() asks its question before it returns.
        boxes.queue(QMessageBox::Ok);
        QVERIFY(first.close());
    }

private slots:
    void init()
    {
        // A fresh folder for each test keeps one test's setting.ini, database and day log out of
        // the next.
        m_dir = new QTemporaryDir;
        platform::setProgramFolder(m_dir->path());
        // Lets a new database be made without the password dialog. The start removes the variable
        // once it has read it, so it has to be set again for each test.
        qputenv(kAdminPasswordVariable, "secret");
    }
    void cleanup()
    {
        // The wait comes first: the folder with the database file is deleted further down and must
        // not be in use by then.
        QVERIFY(WaitForUpdateDataBase());
        delete LoginForm;
        delete frmConset;
        // The handlers capture locals of the test by reference. One left in place would point at
        // variables that are gone when the next dialog opens.
        platform::setModalHandler({});
        // Reset before the folder is deleted, so the program folder does not name a directory that
        // QTemporaryDir has just removed.
        platform::setProgramFolder({});
        delete m_dir;
        m_dir = nullptr;
    }

    // Writes no setting.ini on purpose; the folder from init() is empty.
    void missingSettingsFile()
    {
        ScriptedAnswerer boxes;
        // A value other than 0 is planted so that the 0 expected below proves a reset by
        // FormCreate() and not just an untouched start value.
        CurUserID = 7;
        TMainForm form;
        QVERIFY(!form.FormCreate());
        QVERIFY(form.terminated());
        // Comparing the whole list also proves that no second box followed.
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("配置文件不存在!") });
        QCOMPARE(CurUserID, 0); // the globals were reset first
        QVERIFY(!DataModule1);
    }

    // QTest calls this before connectionFailures() and runs that test once for each row. The
    // column expected is what the dialog tells the user, and logged is what the day log must hold.
    void connectionFailures_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("logged");
        // The letter z is no hexadecimal digit, so the stored password cannot be decoded. The
        // start fails on it although the provider is sqlite, which is given only a file name here.
        QTest::newRow("password not hexadecimal")
            << QByteArray("[system]\r\nprovider=sqlite\r\nservername=x.db\r\npassword=zz-not-hex\r\n")
            << QStringLiteral("数据库密码已经损坏") << QStringLiteral("Error: not a Hex String");
        // With no provider line the backend is PostgreSQL, the default checked in
        // settingsDefaultsAndRoundTrip(). The number after the comma is the port.
        QTest::newRow("unreachable server")
            << QByteArray("[system]\r\nservername=127.0.0.1,1\r\nusername=sa\r\n")
            << QStringLiteral("连接不到数据库服务器") << QStringLiteral("Unable to connect");
        // Here both texts are the same: the port "http" is refused in the program's own words, so
        // there is no driver text to translate.
        QTest::newRow("bad port") << QByteArray("[system]\r\nservername=127.0.0.1,http\r\n")
                                  << QStringLiteral("服务器端口不正确") << QStringLiteral("服务器端口不正确");
        QTest::newRow("sqlite file in a missing folder")
            << QByteArray("[system]\r\nprovider=sqlite\r\nservername=/nonexistent/folder/x.db\r\n")
            << QStringLiteral("不能打开数据文件") << QStringLiteral("unable to open database file");
    }
    void connectionFailures()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, expected);
        writeSettings(settings);
        ScriptedAnswerer boxes;
        ModalScript modal;
        QString reason;
        // Runs in place of the dialog's own event loop. The label is copied here, while the dialog
        // is open, because the checks come after FormCreate() has returned.
        modal.on(QStringLiteral("frmConset"), [&](QDialog* dialog) {
            reason = dialog->findChild<QLabel*>(QStringLiteral("lblReason"))->text();
            return int(QDialog::Rejected);
        });
        TMainForm form;
        QVERIFY(!form.FormCreate());
        QVERIFY(form.terminated());
        // The dialog asked for the connection; cancelling it ended the
        // program before any login.
        QCOMPARE(modal.shown(), QStringList { QStringLiteral("frmConset") });
        // Looks for the sentence inside the label, so further text around it does not fail the
        // test.
        QVERIFY2(reason.contains(expected), qPrintable(reason));
        // The reason is shown in the dialog alone; a message box as well would tell the user
        // twice.
        QVERIFY(boxes.shown().isEmpty());
        QVERIFY(!DataModule1);
        // The user reads plain words; the driver's own text is in the day log.
        QFETCH(QString, logged);
        QFile log(m_dir->filePath(platform::now().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll()).contains(logged));
    }

    // Failed connections in the user's words, from the texts the drivers
    // give (English and Chinese client messages).
    void failureInWords_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("words");
        // Several driver texts lead to each of these sentences, so the rows check the sorting into
        // kinds and not a one to one translation.
        const QString unreached = QStringLiteral("连接不到数据库服务器");
        const QString refused = QStringLiteral("数据库服务器拒绝了登录");
        const QString missing = QStringLiteral("数据库服务器上没有数据库 doverud");
        // This text contains the word "refused" but means that no server answered. It must not be
        // taken for a refused login.
        QTest::newRow("refused port") << QStringLiteral(
            "could not connect to server: Connection refused\n\tIs the server running on host \"db1\"? "
            "QPSQL: Unable to connect")
                                      << unreached;
        QTest::newRow("unknown host") << QStringLiteral(
            "could not translate host name \"db9\" to address: Name or service not known QPSQL: Unable to connect")
                                      << unreached;
        QTest::newRow("time-out") << QStringLiteral("timeout expired QPSQL: Unable to connect") << unreached;
        QTest::newRow("wrong password") << QStringLiteral(
            "FATAL:  password authentication failed for user \"sa\" QPSQL: Unable to connect")
                                        << refused;
        // "does not exist" is said of roles and of databases alike. With a role it is a login
        // matter, while the "no database" row has the same words and another result.
        QTest::newRow("unknown login") << QStringLiteral("FATAL:  role \"bob\" does not exist QPSQL: Unable to connect")
                                       << refused;
        // The database name appears here too, yet the server turned the client away, so the answer
        // is the refusal and not the absent database.
        QTest::newRow("not allowed from here")
            << QStringLiteral("FATAL:  no pg_hba.conf entry for host \"10.0.0.9\", user \"sa\", database \"doverud\"")
            << refused;
        QTest::newRow("no database") << QStringLiteral(
            "FATAL:  database \"doverud\" does not exist QPSQL: Unable to connect")
                                     << missing;
        QTest::newRow("no database, Chinese client")
            << QStringLiteral("致命错误:  数据库 \"doverud\" 不存在") << missing;
        // Mixed text: the word Password is English within a Chinese message, so matching on the
        // English phrase alone would miss it.
        QTest::newRow("wrong password, Chinese client")
            << QStringLiteral("致命错误:  用户 \"sa\" Password 认证失败") << refused;
        QTest::newRow("file") << QStringLiteral("unable to open database file Error opening database")
                              << QStringLiteral("不能打开数据文件");
        // A message that is already in the program's words comes through with its detail: the ":
        // http" at the end is still there.
        QTest::newRow("our own words") << QStringLiteral("服务器端口不正确: http")
                                       << QStringLiteral("服务器端口不正确: http");
        // The fallback for a text that fits none of the kinds above is the general sentence.
        QTest::newRow("anything else") << QStringLiteral("SSL SYSCALL error: EOF detected")
                                       << QStringLiteral("不能建立与数据服务器的链接");
    }
    void failureInWords()
    {
        QFETCH(QString, driver);
        QFETCH(QString, words);
        const QString said = TfrmConset::failureInWords(driver);
        // Only the beginning is compared, which leaves room for details after the sentence.
        QVERIFY2(said.startsWith(words), qPrintable(said));
    }

    void connectionDialogThenLogin()
    {
        // The address is one that does not answer, so the first attempt fails and the dialog
        // opens. AdminAccount makes the new database's administrator "boss" instead of "admin".
        writeSettings("[system]\r\nservername=127.0.0.1,1\r\n[Install]\r\nAdminAccount=boss\r\n");
        ScriptedAnswerer boxes;
        ModalScript modal;
        int tries = 0;
        // One opening of the dialog serves both attempts. Returning dialog->result() hands the
        // start the same outcome the button left.
        modal.on(QStringLiteral("frmConset"), [&](QDialog* dialog) {
            auto* provider = dialog->findChild<QComboBox*>(QStringLiteral("cbbProvider"));
            auto* server = dialog->findChild<QLineEdit*>(QStringLiteral("edtComputer"));
            auto* login = dialog->findChild<QPushButton*>(QStringLiteral("btnLogin"));
            // First a database file in a folder that does not exist: the
            // dialog says so and stays.
            provider->setCurrentIndex(provider->findData(int(DbBackend::SQLite)));
            server->setText(QStringLiteral("/nonexistent/folder/x.db"));
            // click() runs the button's slot before it returns, so the result can be read straight
            // away.
            login->click();
            ++tries;
            // Should the bad path be accepted, the handler stops with tries at 1 and the
            // comparison with 2 below fails.
            if (dialog->result() == QDialog::Accepted)
                return int(QDialog::Accepted);
            // The blanks are typed on purpose: the saved name must come out as "doVerud.db".
            server->setText(QStringLiteral("  doVerud.db "));
            login->click();
            ++tries;
            return dialog->result();
        });
        modal.login(QStringLiteral("boss"), QStringLiteral("secret"));
        TMainForm form;
        QVERIFY(form.FormCreate());
        QCOMPARE(tries, 2);
        // Two attempts but one box: it belongs to the first, and the successful second attempt
        // says nothing.
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("不能建立与数据服务器的链接，程序将中止！！") });
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("警告"));
        QCOMPARE(modal.shown(), (QStringList { QStringLiteral("frmConset"), QStringLiteral("LoginForm") }));
        QCOMPARE(CurUserName, QStringLiteral("boss"));

        // The settings that connected were saved; the next start uses them
        // without asking.
        const platform::IniFile ini(m_dir->filePath(QStringLiteral("setting.ini")));
        QCOMPARE(ini.readString(QStringLiteral("system"), QStringLiteral("provider")), QStringLiteral("sqlite"));
        QCOMPARE(ini.readString(QStringLiteral("system"), QStringLiteral("servername")), QStringLiteral("doVerud.db"));
        // Saving the connection must leave the other sections alone; AdminAccount was in the file
        // before and the dialog does not ask for it.
        QCOMPARE(ini.readString(QStringLiteral("Install"), QStringLiteral("AdminAccount")), QStringLiteral("boss"));
        // The file holds the database login: only its owner may read it.
        QCOMPARE(fileModeBits(ini.fileName()), 0600);
        QVERIFY(WaitForUpdateDataBase());
        // A new script with a login and no answer for frmConset, so its list shows only what the
        // second start opened.
        ModalScript second;
        second.login(QStringLiteral("boss"), QStringLiteral("secret"));
        TMainForm again;
        // The first run's stamp is fresh: wait it out on the server clock by
        // moving the stamp back rather than sleeping.
        DataModule1->DBOperate->ExecAnSql(QStringLiteral("update UserAccount set LastLoginTime = :t"),
            { { QStringLiteral("t"), QDateTime::currentDateTime().addSecs(-60) } });
        QVERIFY(again.FormCreate());
        // LoginForm alone means that the saved settings connected without the dialog.
        QCOMPARE(second.shown(), QStringList { QStringLiteral("LoginForm") });
    }

    // The dialog offers the server (or database file) the settings name.
    void serverFieldFromSettings_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("server");
        QTest::newRow("this machine") << QByteArray("[system]\r\nservername=.\r\n") << QStringLiteral(".");
        // Blanks around the value are dropped and the port stays part of the field: " db1,5432 "
        // becomes "db1,5432".
        QTest::newRow("server and port") << QByteArray("[system]\r\nservername= db1,5432 \r\n")
                                         << QStringLiteral("db1,5432");
        QTest::newRow("database file") << QByteArray("[system]\r\nprovider=sqlite\r\nservername=data/x.db\r\n")
                                       << QStringLiteral("data/x.db");
        // With no servername the field stays empty, although ConnectionSettings::read() gives "."
        // for the same case.
        QTest::newRow("none") << QByteArray("[system]\r\n") << QString();
    }
    void serverFieldFromSettings()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QString, server);
        writeSettings(settings);
        // The constructor already fills the fields from setting.ini, so no show() is needed, and
        // the file must be written before this line.
        TfrmConset dialog;
        QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("edtComputer"))->text(), server);
    }

    void serverPortRule_data()
    {
        // The enum travels as an int, which a QTest column holds without registering a type, and
        // is cast back in the test.
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("server");
        // The name is trimmed before the default port is added: " db1 " gives "db1,7788". A port
        // that was typed, as in the next row, is kept and nothing is added.
        QTest::newRow("bare name") << int(DbBackend::PostgreSQL) << QStringLiteral(" db1 ")
                                   << QStringLiteral("db1,7788");
        QTest::newRow("with port") << int(DbBackend::PostgreSQL) << QStringLiteral(" db1,5432 ")
                                   << QStringLiteral("db1,5432");
        QTest::newRow("this machine") << int(DbBackend::PostgreSQL) << QStringLiteral(".") << QStringLiteral(".,7788");
        // A file path is only trimmed. A port added to it would name a different file.
        QTest::newRow("database file") << int(DbBackend::SQLite) << QStringLiteral(" data/x.db ")
                                       << QStringLiteral("data/x.db");
    }
    void serverPortRule()
    {
        QFETCH(int, backend);
        QFETCH(QString, typed);
        QFETCH(QString, server);
        QCOMPARE(TfrmConset::serverWithPort(DbBackend(backend), typed), server);
    }

    void connectionDialogOnDatabaseServer()
    {
        // The test needs a running server, so it is skipped where the test set-up does not list
        // PostgreSQL.
        if (!TestDb::backends().contains(DbBackend::PostgreSQL))
            QSKIP("PostgreSQL test server not expected");
        // The dialog on the PostgreSQL server: a wrong password is refused
        // with the dialog's message, and nothing is saved.
        writeSettings("[system]\r\nservername=127.0.0.1,1\r\n");
        ScriptedAnswerer boxes;
        // Made before the dialog, because the login button works on this module's connection,
        // which is checked at the end.
        auto module = std::make_unique<TDataModule1>();
        TfrmConset dialog;
        dialog.findChild<QLineEdit*>(QStringLiteral("edtComputer"))
            ->setText(QStringLiteral("127.0.0.1,") + qEnvironmentVariable("SD_TEST_PG_PORT", QStringLiteral("55432")));
        dialog.findChild<QLineEdit*>(QStringLiteral("edtUser"))->setText(QStringLiteral("sdtest"));
        dialog.findChild<QLineEdit*>(QStringLiteral("edtPassword"))->setText(QStringLiteral("wrong password"));
        dialog.findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("不能建立与数据服务器的链接，程序将中止！！") });
        const QString reason = dialog.findChild<QLabel*>(QStringLiteral("lblReason"))->text();
        QVERIFY2(reason.startsWith(QStringLiteral("数据库服务器拒绝了登录")), qPrintable(reason));
        QVERIFY(dialog.result() != QDialog::Accepted);
        // A failed attempt must not leave the shared connection open behind a dialog that is still
        // asking.
        QVERIFY(!module->ADOConnection1->Connected());
        const platform::IniFile ini(m_dir->filePath(QStringLiteral("setting.ini")));
        QCOMPARE(ini.readString(QStringLiteral("system"), QStringLiteral("servername")), QStringLiteral("127.0.0.1,1"));
        // The preset login is the private server's.
        TfrmConset fresh;
        // The file still names no user, so the new dialog shows its presets and not the login
        // typed into the first one.
        QCOMPARE(fresh.findChild<QLineEdit*>(QStringLiteral("edtUser"))->text(), QStringLiteral("sa"));
        QCOMPARE(fresh.findChild<QLineEdit*>(QStringLiteral("edtPassword"))->text(), QStringLiteral("tarvo"));
    }

    void passwordBeyondLatin1IsRefused()
    {
        // The stored form keeps one byte per character: "密码123" would come
        // back changed, so it is refused before any connection is tried.
        writeSettings("[system]\r\nservername=127.0.0.1,1\r\n");
        ScriptedAnswerer boxes;
        auto module = std::make_unique<TDataModule1>();
        TfrmConset dialog;
        auto* provider = dialog.findChild<QComboBox*>(QStringLiteral("cbbProvider"));
        provider->setCurrentIndex(provider->findData(int(DbBackend::PostgreSQL)));
        // Port 2 here against port 1 in the file: the unchanged file below proves that nothing was
        // saved.
        dialog.findChild<QLineEdit*>(QStringLiteral("edtComputer"))->setText(QStringLiteral("127.0.0.1,2"));
        dialog.findChild<QLineEdit*>(QStringLiteral("edtPassword"))->setText(QStringLiteral("密码123"));
        dialog.findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        // The only box is the one about the characters. A connection attempt would have brought
        // the general failure message.
        QCOMPARE(boxes.texts(), QStringList { TfrmConset::kPasswordCharsMessage });
        QVERIFY(dialog.result() != QDialog::Accepted);
        const platform::IniFile ini(m_dir->filePath(QStringLiteral("setting.ini")));
        QCOMPARE(ini.readString(QStringLiteral("system"), QStringLiteral("servername")), QStringLiteral("127.0.0.1,1"));
        // The key must be absent altogether, since even an altered form of the password would be
        // used by the next start.
        QVERIFY(!ini.valueExists(QStringLiteral("system"), QStringLiteral("password")));
    }

    void newEmbeddedDatabase()
    {
        writeSettings("[system]\r\nprovider=sqlite\r\nservername=doVerud.db\r\n[Install]\r\nAdminAccount=boss\r\n");
        ScriptedAnswerer boxes;
        ModalScript modal;
        // The login uses the same password as the environment variable set in init(), from which
        // the new administrator account is made.
        modal.login(QStringLiteral("boss"), QStringLiteral("secret"));
        TMainForm form;
        QVERIFY(form.FormCreate());
        // An empty list shows that making a new database raises no question when the variable
        // supplies the password.
        QVERIFY(boxes.shown().isEmpty());
        QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("doVerud.db"))));
        QVERIFY(DataModule1 && DataModule1->DBOperate);
        // The settings spell the account "boss" and the query asks for "BOSS", so one row shows
        // that the name is found whatever its case.
        auto q = DataModule1->DBOperate->OpenDataset(
            QStringLiteral("select UserPwd, UserType, AccountStatus from UserAccount where UserName = :n"),
            { { QStringLiteral("n"), QStringLiteral("BOSS") } });
        QCOMPARE(q->RecordCount(), 1);
        // The table holds the MD5 text of the password and not the password itself.
        QCOMPARE(q->AsString(QStringLiteral("UserPwd")), MD5Hex(QStringLiteral("secret")));
        QCOMPARE(q->AsInteger(QStringLiteral("UserType")), 1);
        QCOMPARE(q->AsInteger(QStringLiteral("AccountStatus")), 1);
        q->Close();
        q = DataModule1->DBOperate->OpenDataset(QStringLiteral("select count(*) as n from Companys"));
        QCOMPARE(q->AsInteger(QStringLiteral("n")), 1);
        q->Close();
        // Read once, the password leaves the environment: programs started
        // later (the updater among them) do not inherit it.
        QVERIFY(!qEnvironmentVariableIsSet(kAdminPasswordVariable));
    }

    void newDatabaseWithoutPassword()
    {
        // Takes back what init() set, so the password has to be asked for.
        qunsetenv(kAdminPasswordVariable);
        writeSettings("[system]\r\nprovider=sqlite\r\nservername=doVerud.db\r\n");
        int asked = 0;
        QString dialogName;
        // A plain handler instead of ModalScript: it rejects whatever dialog comes and notes its
        // name, so the count also shows an unexpected second one.
        platform::setModalHandler([&](QDialog* dialog) -> int {
            ++asked;
            dialogName = dialog->objectName();
            return QDialog::Rejected;
        });
        ScriptedAnswerer boxes;
        TMainForm form;
        QVERIFY(!form.FormCreate());
        // A cancelled password ends the start at once; the login box is not reached.
        QCOMPARE(asked, 1);
        QCOMPARE(dialogName, QStringLiteral("AdminPasswordDialog"));
        QCOMPARE(boxes.shown().size(), 1);
        // Nothing half made: the next start asks again on an empty database.
        DbConnection c;
        // A connection of the test's own looks at the file directly, apart from the program's data
        // module.
        c.setConnectionString(
            QStringLiteral("Provider=sqlite;Data Source=") + m_dir->filePath(QStringLiteral("doVerud.db")));
        c.Open();
        QVERIFY(BaseSchema::isEmptyDatabase(c));
    }

    // The administrator password of a new database meets the rule of every
    // password: a character the hash cannot hold is refused, from the
    // dialog (which asks again) and from the environment (nothing made).
    void newDatabasePasswordOutsideCodePage()
    {
        // This character lies above U+FFFF, so it takes two QChar units in the string. The rule
        // has to treat the pair as one character to name it in the message.
        const QString face = QString::fromUcs4(U"\U0001F600");
        const QString message = BLLAccount::PasswordError(QStringLiteral("pass") + face);
        // Makes sure the expected message is a real one. An empty text would let the startsWith()
        // check below pass on any box.
        QVERIFY(message.contains(face));
        DbConnection c;
        c.setConnectionString(QStringLiteral("Provider=sqlite;Data Source=") + m_dir->filePath(QStringLiteral("n.db")));
        c.Open();

        // The variable is passed as UTF-8 bytes, so the character reaches the check intact and is
        // refused there.
        qputenv(kAdminPasswordVariable, (QStringLiteral("pass") + face).toUtf8());
        {
            // The inner block ends this answerer before the next one is made, so each route counts
            // its own boxes.
            ScriptedAnswerer boxes;
            QVERIFY(!PrepareNewDatabase(c, QStringLiteral("admin"), nullptr));
            QCOMPARE(boxes.shown().size(), 1);
            QVERIFY2(boxes.shown().first().text.startsWith(message), qPrintable(boxes.shown().first().text));
            QVERIFY(BaseSchema::isEmptyDatabase(c));
        }

        qunsetenv(kAdminPasswordVariable);
        ScriptedAnswerer boxes;
        // The second entry ends in a real question mark, the sign commonly put in place of a
        // character a code page lacks. Typed as itself it must be accepted.
        QStringList typed { QStringLiteral("pass") + face, QStringLiteral("pass?") };
        platform::setModalHandler([&](QDialog* dialog) -> int {
            auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // The first click is refused and leaves the dialog open, so the loop types the next
            // password into the same dialog. An empty list ends the loop even if nothing was
            // accepted.
            while (!typed.isEmpty() && dialog->result() != QDialog::Accepted) {
                const QString password = typed.takeFirst();
                dialog->findChild<QLineEdit*>(QStringLiteral("edtPassword"))->setText(password);
                dialog->findChild<QLineEdit*>(QStringLiteral("edtConfirm"))->setText(password);
                ok->click();
            }
            return dialog->result();
        });
        QVERIFY(PrepareNewDatabase(c, QStringLiteral("admin"), nullptr));
        // One message for two entries: the first was refused, the second passed in silence.
        QCOMPARE(boxes.texts(), QStringList { message });
        QVERIFY(!BaseSchema::isEmptyDatabase(c));
        DbQuery q(&c);
        q.setSQL(QStringLiteral("select UserPwd from UserAccount where UserName = 'admin'"));
        q.Open();
        // Shows that the accepted password was stored and not the refused one before it.
        QCOMPARE(q.AsString(QStringLiteral("UserPwd")), MD5Hex(QStringLiteral("pass?")));
    }

    void settingsDefaultsAndRoundTrip()
    {
        const QString key = QStringLiteral("72956027");
        // No such file exists, so each value read from it is a default.
        platform::IniFile empty(m_dir->filePath(QStringLiteral("empty.ini")));
        const ConnectionSettings defaults = ConnectionSettings::read(empty, key);
        QCOMPARE(defaults.backend, DbBackend::PostgreSQL);
        QCOMPARE(defaults.userName, QStringLiteral("sa"));
        QCOMPARE(defaults.password, QString());
        QCOMPARE(defaults.serverName, QStringLiteral("."));

        ConnectionSettings s;
        s.backend = DbBackend::PostgreSQL;
        s.userName = QStringLiteral("sa");
        // The password contains a semicolon and a key name, which would replace the server if it
        // went into the connection string unquoted.
        s.password = QStringLiteral("p;Data Source=evil");
        s.serverName = QStringLiteral("db1,7788");
        platform::IniFile ini(m_dir->filePath(QStringLiteral("rt.ini")));
        QVERIFY(s.write(ini, key));
        // The file is opened anew to see what was really written: the password must not be
        // readable there as typed.
        QVERIFY(!platform::IniFile(ini.fileName())
                     .readString(QStringLiteral("system"), QStringLiteral("password"))
                     .contains(QStringLiteral("evil")));
        // Reading needs the same key as writing; the password then comes back unchanged.
        const ConnectionSettings back = ConnectionSettings::read(platform::IniFile(ini.fileName()), key);
        QCOMPARE(back.password, s.password);
        // A password cannot add or change a key of the connection string.
        const QString text = back.connectionString();
        QVERIFY(text.contains(QStringLiteral("Data Source=db1,7788")));
        // The quotes keep the semicolon inside the value, so "Data Source=evil" is part of the
        // password and the server stays db1,7788.
        QVERIFY(text.contains(QStringLiteral("Password=\"p;Data Source=evil\"")));

        // The README's example, comments after the values and all.
        writeSettings("[system]\nprovider=postgresql\nservername=dbserver          ; host, optionally \",port\" "
                      "(7788 when none; \".\" is this machine)\n");
        const ConnectionSettings readme
            = ConnectionSettings::read(platform::IniFile(m_dir->filePath(QStringLiteral("setting.ini"))), key);
        QCOMPARE(readme.backend, DbBackend::PostgreSQL);
        QCOMPARE(readme.serverName, QStringLiteral("dbserver"));
    }

    void closeQuestion()
    {
        writeSettings("[system]\r\nprovider=sqlite\r\nservername=doVerud.db\r\n");
        ScriptedAnswerer boxes;
        ModalScript modal;
        modal.login(QStringLiteral("admin"), QStringLiteral("secret"));
        TMainForm form;
        QVERIFY(form.FormCreate());
        form.show();

        // Cancel makes close() return false, and the program has to stay fully usable, as the next
        // checks show.
        boxes.queue(QMessageBox::Cancel);
        QVERIFY(!form.close());
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("确定要退了吗？") });
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("提示"));
        QVERIFY(form.isVisible());
        QVERIFY(DataModule1->ADOConnection1->Connected());

        // Read between the two attempts, so an exit logged by the cancelled close would show up
        // here.
        QCOMPARE(logTexts(), QStringList { QStringLiteral("登录") });
        boxes.queue(QMessageBox::Ok);
        QVERIFY(form.close());
        // The flag has to outlast the close, because a later query could otherwise open the
        // connection again.
        QVERIFY(DataModule1->shuttingDown());
        QVERIFY(!DataModule1->ADOConnection1->Connected()); // not reopened during shutdown
        // The exit was logged before the connection closed.
        DataModule1->ADOConnection1->Open();
        // The list needs the connection that was reopened just above. Its order proves that the
        // login was written before the exit.
        QCOMPARE(logTexts(), (QStringList { QStringLiteral("登录"), QStringLiteral("退出系统") }));
    }

    void startupToMainWindow()
    {
        // The [Install] values are Chinese text in UTF-8 and must arrive in the globals unchanged.
        writeSettings("[system]\r\nprovider=sqlite\r\nservername=doVerud.db\r\n"
                      "[Install]\r\nMyCompanyName=本公司\r\nMyCompanyTel=0755-1\r\n");
        ScriptedAnswerer boxes;
        ModalScript modal;
        modal.login(QStringLiteral("admin"), QStringLiteral("secret"));
        TMainForm form;
        QVERIFY(form.FormCreate());
        QVERIFY(!form.terminated());
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(CurUserName, QStringLiteral("admin"));
        // The global keeps the hash, in the same form as the UserPwd column, and not the typed
        // text.
        QCOMPARE(CurUserPwd, MD5Hex(QStringLiteral("secret")));
        QCOMPARE(CurUserType, 1);
        QVERIFY(CurUserID > 0);
        // The installation's identity and the company row were loaded.
        QCOMPARE(MyCompanyName, QStringLiteral("本公司"));
        QCOMPARE(MyCompanyTel, QStringLiteral("0755-1"));
        // This value is not in the setting.ini written above, so the check covers more than
        // reading the file.
        QCOMPARE(MySellSign, QStringLiteral("CK"));
        QCOMPARE(form.windowTitle(), QStringLiteral("MolteIC商务管理—主控台"));
        QCOMPARE(form.statusText(0), QStringLiteral("当前登录帐号：admin"));
        QCOMPARE(form.statusText(1), QStringLiteral("MolteIC商务管理"));
        // Only the label is compared, because the time after it changes from run to run.
        QVERIFY(form.statusText(2).startsWith(QStringLiteral("当前时间:")));
        QVERIFY(form.logintime->isActive());
        // The interval is in milliseconds, so the login timer fires every five seconds.
        QCOMPARE(form.logintime->interval(), 5000);
        QVERIFY(form.popuptime->isActive());
        QVERIFY(form.nowtimer->isActive());
        // The heartbeat ran at once: the account carries a stamp.
        auto q = DataModule1->DBOperate->OpenDataset(
            QStringLiteral("select LastLoginTime, LoginTimes from UserAccount where UserID = :id"),
            { { QStringLiteral("id"), CurUserID } });
        QVERIFY(q->AsDateTime(QStringLiteral("LastLoginTime")).isValid());
        // The account is new, so this login is its first and the count goes from nothing to 1.
        QCOMPARE(q->AsInteger(QStringLiteral("LoginTimes")), 1);
        q->Close();
        QCOMPARE(logTexts(), QStringList { QStringLiteral("登录") });
    }

    void loginFailures_data()
    {
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<bool>("started");
        QTest::addColumn<QStringList>("messages");
        const QString retry = QStringLiteral("密码错误，请重试");
        // The third failure brings the closing message in place of the retry one: three attempts
        // give three boxes, not four.
        QTest::newRow("three wrong passwords") << QStringList { QStringLiteral("a"), QStringLiteral("b"),
            QStringLiteral("c") } << false << QStringList { retry, retry, QStringLiteral("您已经失败3次，程序将终止") };
        // " secret" with a leading blank counts as wrong, so the password is compared untrimmed.
        // Two failures still leave the third attempt open.
        QTest::newRow("two wrong, then right") << QStringList { QStringLiteral("a"), QStringLiteral(" secret"),
            QStringLiteral("secret") } << true << QStringList { retry, retry };
        // No login is queued, so the box is not accepted. Giving up ends the start without a
        // message.
        QTest::newRow("cancelled") << QStringList {} << false << QStringList {};
    }
    void loginFailures()
    {
        QFETCH(QStringList, passwords);
        QFETCH(bool, started);
        QFETCH(QStringList, messages);
        writeSettings("[system]\r\nprovider=sqlite\r\nservername=doVerud.db\r\n");
        ScriptedAnswerer boxes;
        ModalScript modal;
        // The logins are used up in the order they are queued, one for each showing of the box.
        for (const QString& p : passwords)
            modal.login(QStringLiteral("admin"), p);
        TMainForm form;
        QCOMPARE(form.FormCreate(), started);
        // From here on each check follows from started: a refused start is terminated, has no user
        // and runs no login timer.
        QCOMPARE(form.terminated(), !started);
        QCOMPARE(boxes.texts(), messages);
        QCOMPARE(CurUserID > 0, started);
        QCOMPARE(form.logintime->isActive(), started);
    }

    void emptyPasswordKeepsTheBoxOpen()
    {
        writeSettings("[system]\r\nprovider=sqlite\r\nservername=doVerud.db\r\n");
        // Starts as true so that the test fails if the login box is never shown.
        bool closedOnEmpty = true;
        // ModalScript gives one login per showing; this test needs two clicks in a single one, so
        // it brings its own handler.
        platform::setModalHandler([&](QDialog* dialog) {
            auto* box = qobject_cast<TLoginForm*>(dialog);
            // Any other dialog is cancelled, which makes FormCreate() fail instead of hiding the
            // surprise.
            if (!box)
                return int(QDialog::Rejected);
            // QDialog::exec() clears the result when it starts. The handler stands in for it and
            // must do the same, or an old result could pass for an acceptance.
            dialog->setResult(0);
            box->findChild<QPushButton*>(QStringLiteral("btnlogin"))->click();
            closedOnEmpty = dialog->result() == QDialog::Accepted;
            box->passwordEdit()->setText(QStringLiteral("secret"));
            box->findChild<QPushButton*>(QStringLiteral("btnlogin"))->click();
            return dialog->result();
        });
        TMainForm form;
        QVERIFY(form.FormCreate());
        QVERIFY(!closedOnEmpty);
        // The name was never entered here: the box already had the account chosen.
        QCOMPARE(CurUserName, QStringLiteral("admin"));
    }

    void loginBoxTakesThePasswordFirst()
    {
        writeSettings("[system]\r\nprovider=sqlite\r\nservername=doVerud.db\r\n");
        ScriptedAnswerer boxes;
        int shows = 0;
        platform::setModalHandler([&](QDialog* dialog) {
            auto* box = qobject_cast<TLoginForm*>(dialog);
            if (!box)
                return int(QDialog::Rejected);
            ++shows;
            dialog->setResult(0);
            // The other tests press buttons on hidden dialogs, but keyboard focus needs a window
            // that is shown and active.
            dialog->show();
            dialog->activateWindow();
            if (!QTest::qWaitForWindowActive(dialog))
                return int(QDialog::Rejected);
            // The first name is chosen: the typing goes into the password.
            [&] { QCOMPARE(QApplication::focusWidget(), box->passwordEdit()); }();
            // The keys go to whatever widget has the focus and not to the password field by name,
            // so a wrong initial focus makes the login fail.
            QTest::keyClicks(
                QApplication::focusWidget(), shows == 1 ? QStringLiteral("wrong") : QStringLiteral("secret"));
            if (shows == 2)
                box->userBox()->setFocus(); // Enter in the name list logs in as well
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            // No event loop of the dialog is running to hide it on acceptance, so the handler does
            // it before returning.
            dialog->hide();
            return dialog->result();
        });
        TMainForm form;
        QVERIFY(form.FormCreate());
        // The wrong password in the first round makes the login loop show the box again; the
        // second round gets in.
        QCOMPARE(shows, 2);
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("密码错误，请重试") });
        QCOMPARE(CurUserName, QStringLiteral("admin"));
    }

    void cleanExitFreesTheAccount()
    {
        writeSettings("[system]\r\nprovider=sqlite\r\nservername=doVerud.db\r\n");
        ScriptedAnswerer boxes;
        // The first copy leaves through the close question, which puts one text into boxes before
        // the second copy starts.
        runFirstCopy(boxes, true);
        // The same desk starts again at once: no duplicate login.
        ModalScript modal;
        modal.login(QStringLiteral("admin"), QStringLiteral("secret"));
        TMainForm second;
        QVERIFY(second.FormCreate());
        QVERIFY(!second.terminated());
        // Still only the first copy's close question: the second login added no box.
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("确定要退了吗？") });
        // A copy that ended without a clean exit still holds its account.
        ModalScript third;
        // The second copy was not closed, so its stamp is fresh and the same account is refused.
        third.login(QStringLiteral("admin"), QStringLiteral("secret"));
        TMainForm other;
        QVERIFY(!other.FormCreate());
        // Only the last text is compared because boxes has collected since the first copy.
        QCOMPARE(boxes.texts().last(), QStringLiteral("帐号重复登录"));
    }

    void duplicateLoginEndsTheProgram()
    {
        writeSettings("[system]\r\nprovider=sqlite\r\nservername=doVerud.db\r\n");
        ScriptedAnswerer boxes;
        runFirstCopy(boxes, false);
        // Another copy signs in to the same account while the first one's
        // stamp is fresh.
        ModalScript modal;
        modal.login(QStringLiteral("admin"), QStringLiteral("secret"));
        // One login more than needed. If the program asked again after the refusal, this one would
        // be used and the count of 1 below would fail.
        modal.login(QStringLiteral("admin"), QStringLiteral("secret"));
        TMainForm second;
        QVERIFY(!second.FormCreate());
        QVERIFY(second.terminated());
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("帐号重复登录") });
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("提示"));
        QCOMPARE(modal.count(QStringLiteral("LoginForm")), 1);
        // The password was right, yet a refused login must not leave a current user behind.
        QCOMPARE(CurUserID, 0);
    }

    void dayLogOfUnhandledExceptions()
    {
        // Fixes the date, so the name of the log file is known: 17 December 2026 gives
        // 20261217.log.
        platform::setClock([] { return QDateTime(QDate(2026, 12, 17), QTime(9, 0)); });
        const QString file = m_dir->filePath(QStringLiteral("20261217.log"));
        {
            // The block closes the file before the form writes to it, so the earlier line is on
            // disk by then.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("earlier crash\r\n");
        }
        TMainForm form;
        form.AppException(QStringLiteral("boom"), QStringLiteral("#0 here"));
        // An empty trace keeps its label: the line reads "Msg:againTrace:".
        form.AppException(QStringLiteral("again"), QString());
        // Put back before the checks, since a failing one returns at once and would leave the
        // fixed clock to the tests after it.
        platform::setClock({});
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The earlier line still comes first, so entries are appended. Each one ends in a carriage
        // return and line feed, with nothing between the message and "Trace:".
        QCOMPARE(QString::fromUtf8(f.readAll()),
            QStringLiteral("earlier crash\r\nMsg:boomTrace:#0 here\r\nMsg:againTrace:\r\n"));
    }
};

// Creates the application object the widgets need and runs the slots. The class is defined in a
// .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
