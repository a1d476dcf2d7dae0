/*
 * Runs the day logger and the debug window against a clock frozen at 2026-03-09 23:59:58, so file
 * names, time stamps and file contents can be compared as exact text. Each test builds its logger
 * or window in a temporary folder, writes through it and reads the bytes, the memo or the recorded
 * message boxes back. The debug window is one global object, which CreateMyBaseDebug fills in and
 * FreeMyBaseDebug clears; a test that looks for its files must set the program folder before
 * creating it. The clock and the folder are shared by the whole process, so they are set up and
 * dropped around each test.
 */
#include "core/Errors.h"
#include "core/db/DbQuery.h"
#include "core/db/PMyBaseDebug.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// A file that cannot be opened reads as an empty array, so a comparison with expected text fails
// for a missing file too. Opened without the text flag, so the \r\n line ends arrive unchanged on
// each platform.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Two seconds before midnight, so a small step reaches the next day. The one-digit month and day
// show the two forms apart: 20260309 in file names, 2026/3/9 in lines.
QDateTime fixedNow()
{
    return QDateTime(QDate(2026, 3, 9), QTime(23, 59, 58));
}

} // namespace

class TestDayLog : public QObject
{
    Q_OBJECT

private slots:
    // Must come before a logger is built, because the logger takes its file name from the clock
    // when it is created.
    void init() { platform::setClock(fixedNow); }
    void cleanup()
    {
        // Clock and folder go first, so a window freed here no longer sees the test's values. A
        // test that checks what freeing writes has to free the window itself. FreeMyBaseDebug also
        // runs when no window was made or it is already gone.
        platform::setClock({});
        platform::setProgramFolder({});
        FreeMyBaseDebug();
    }

    void appendsAcrossLoggersOfOneDay()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        {
            // The inner scope ends this logger before the second one opens the same file, as two
            // runs of the program would.
            TDebugLogFile first(folder);
            QCOMPARE(first.fileName(), folder + QStringLiteral("20260309.log"));
            first.AddLog(QStringLiteral("Msg:第一次崩溃Trace:a"));
        }
        // A second run of the same day keeps the earlier line.
        TDebugLogFile second(folder);
        // Read before the second logger writes, so it shows that creating a logger does not empty
        // the file. The line is 28 bytes in UTF-8: 4 + 15 for the five Chinese characters + 7 + 2
        // for the line end.
        QCOMPARE(QFileInfo(second.fileName()).size(), qint64(QByteArray("Msg:第一次崩溃Trace:a\r\n").size()));
        second.AddLog(QStringLiteral("second"));
        // An empty text still writes its line end, hence the two \r\n in a row below.
        second.AddLog(QString());
        QCOMPARE(readAll(second.fileName()), QByteArray("Msg:第一次崩溃Trace:a\r\nsecond\r\n\r\n"));

        // Past midnight the logger keeps writing its creation day's file.
        platform::setClock([] { return fixedNow().addSecs(10); });
        // The clock now says 00:00:08 on the 10th, but the name was fixed at construction.
        second.AddLog(QStringLiteral("after midnight"));
        QVERIFY(readAll(second.fileName()).endsWith("after midnight\r\n"));
        QVERIFY(!QFile::exists(folder + QStringLiteral("20260310.log")));
    }

    void folders()
    {
        QTemporaryDir dir;
        // One missing level is created.
        const QString fresh = dir.path() + QStringLiteral("/logs/");
        // The file exists as soon as the constructor returns, before a first AddLog.
        TDebugLogFile created(fresh);
        QVERIFY(QFileInfo(fresh).isDir());
        QVERIFY(QFile::exists(fresh + QStringLiteral("20260309.log")));

        // Without a trailing separator the folder text is a name prefix.
        const QString bare = dir.path() + QStringLiteral("/bare");
        // The folder "bare" is made all the same, but the file lands beside it as
        // bare20260309.log, because name and date are simply joined.
        TDebugLogFile prefixed(bare);
        prefixed.AddLog(QStringLiteral("x"));
        QVERIFY(QFileInfo(bare).isDir());
        QCOMPARE(readAll(dir.path() + QStringLiteral("/bare20260309.log")), QByteArray("x\r\n"));

        // Two missing levels cannot be made.
        try {
            // Neither "a" nor "b" exists, so the constructor throws and no logger comes to be.
            TDebugLogFile bad(dir.path() + QStringLiteral("/a/b/"));
            QFAIL("no exception");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QStringLiteral("错误的路径，日志类对象不能被创建"));
        }
    }

    void writeFailureIsSwallowed()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        TDebugLogFile logger(folder);
        // The result is not checked here; the mkdir on the same path succeeds only if the file is
        // really gone.
        QFile::remove(logger.fileName());
        QVERIFY(QDir().mkdir(logger.fileName())); // a folder where the file was
        // A folder cannot be opened for writing, so the line is lost. An exception would escape
        // the test function and fail it.
        logger.AddLog(QStringLiteral("lost")); // must not throw
        QVERIFY(QFileInfo(logger.fileName()).isDir());
    }

    void debuglogComposesLines()
    {
        QTemporaryDir dir;
        QPlainTextEdit memo;
        // The logger holds a pointer to the memo, so the memo is declared first and outlives it.
        TDebuglog logger(&memo, dir.path() + QLatin1Char('/'));
        QStringList announced;
        logger.setAfterShowed([&](const QString& line) { announced << line; });
        logger.AddLine(QStringLiteral("hello"));
        // One call gives a stamped line, \r\n and a rule of 63 equals signs. The memo shows the
        // break as \n, and the file gets a further \r\n after the rule.
        const QString expected = QStringLiteral("2026/3/9 23:59:58 hello\r\n") + QString(63, QLatin1Char('='));
        QCOMPARE(announced, QStringList { expected });
        QCOMPARE(memo.toPlainText(), QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        QCOMPARE(readAll(logger.logFile()->fileName()), (expected + QStringLiteral("\r\n")).toUtf8());

        // With both switches off the text passes through exactly as given.
        logger.setIsAddTime(false);
        logger.setIsNeedSplitChar(false);
        logger.AddLine(QStringLiteral("plain"));
        QCOMPARE(announced.last(), QStringLiteral("plain"));
    }

    void containersClearAtTheMark()
    {
        QPlainTextEdit memo;
        TDebuglog onMemo(&memo, QString());
        onMemo.setIsAddTime(false);
        onMemo.setIsNeedSplitChar(false);
        // The mark is compared with the index of the line just added: with 3, the lines at 0, 1
        // and 2 stay.
        onMemo.setClearTager(3);
        // The return value is the index the line got in the container, counted from 0.
        QCOMPARE(onMemo.ShowInContainer(QStringLiteral("0")), 0);
        QCOMPARE(onMemo.ShowInContainer(QStringLiteral("1")), 1);
        QCOMPARE(onMemo.ShowInContainer(QStringLiteral("2")), 2);
        QCOMPARE(memo.toPlainText(), QStringLiteral("0\n1\n2"));
        // The line at index 3 clears the memo, itself included.
        QCOMPARE(onMemo.ShowInContainer(QStringLiteral("3")), 3);
        QVERIFY(memo.toPlainText().isEmpty());
        // Counting starts again at 0 after the clearing.
        QCOMPARE(onMemo.ShowInContainer(QStringLiteral("again")), 0);

        QListWidget list;
        TDebuglog onList(&list, QString());
        onList.setClearTager(2);
        onList.AddLine(QStringLiteral("a"));
        onList.AddLine(QStringLiteral("b"));
        QCOMPARE(list.count(), 2);
        // With the mark at 2, "c" gets index 2 and clears the list, itself included. AddLine
        // follows the same rule as ShowInContainer.
        onList.AddLine(QStringLiteral("c"));
        QCOMPARE(list.count(), 0);

        // No container is allowed: nothing is shown and the result is 0.
        TDebuglog none(nullptr, QString());
        QCOMPARE(none.ShowInContainer(QStringLiteral("x")), 0);

        QLineEdit edit;
        // A widget of an unsupported class is accepted at construction and refused when a line is
        // shown; the message ends with its class name.
        TDebuglog wrong(&edit, QString());
        try {
            wrong.AddLine(QStringLiteral("x"));
            QFAIL("no exception");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QStringLiteral("默认容器错误:QLineEdit"));
        }
    }

    void debugWindow()
    {
        QTemporaryDir dir;
        // Set before the window is created, so that its files go to the temporary folder.
        platform::setProgramFolder(dir.path());
        CreateMyBaseDebug();
        QVERIFY(MyBaseDebug);
        QWidget* window = MyBaseDebug->window();
        QCOMPARE(window->windowTitle(), QStringLiteral("Tamsel的Debug模块"));
        QVERIFY(!window->isVisible());
        QCOMPARE(window->size(), QSize(430, 300));
        QCOMPARE(MyBaseDebug->trackBar()->minimum(), 50);
        QCOMPARE(MyBaseDebug->trackBar()->maximum(), 255);
        QCOMPARE(MyBaseDebug->alphaBlendValue(), 200);
        MyBaseDebug->trackBar()->setValue(120);
        QCOMPARE(MyBaseDebug->alphaBlendValue(), 120);
        // The slider changes the stored alpha value, while the real opacity of the window stays at
        // 1.0.
        QCOMPARE(window->windowOpacity(), 1.0);
        const QString start = MyBaseDebug->memo()->toPlainText();
        QVERIFY(start.contains(QStringLiteral("程序启动...")));
        QVERIFY(start.contains(QStringLiteral("程序名(")));

        // The hot keys work from any window of the program.
        QLineEdit other;
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QTest::keyClick(&other, Qt::Key_O, Qt::AltModifier);
        QVERIFY(window->isVisible());
        // The hot key is consumed: no "o" reaches the edit that had the key press.
        QVERIFY(other.text().isEmpty());
        QTest::keyClick(&other, Qt::Key_O, Qt::AltModifier);
        QVERIFY(!window->isVisible());

        // Alt+P twice: two pairs of state lines, the setting as it was.
        QVERIFY(!MyBaseDebug->wantAutoSaveLog());
        QTest::keyClick(&other, Qt::Key_P, Qt::AltModifier);
        QVERIFY(MyBaseDebug->wantAutoSaveLog());
        QTest::keyClick(&other, Qt::Key_P, Qt::AltModifier);
        QVERIFY(!MyBaseDebug->wantAutoSaveLog());
        const QString text = MyBaseDebug->memo()->toPlainText();
        // One such line for each press; the order check below shows True came before the last
        // False.
        QCOMPARE(text.count(QStringLiteral("当前自动保存的状态改为： ")), 2);
        QVERIFY(text.indexOf(QStringLiteral("True")) < text.lastIndexOf(QStringLiteral("False")));

        // Other keys pass on to the window that has them.
        QTest::keyClick(&other, Qt::Key_O);
        QCOMPARE(other.text(), QStringLiteral("o"));
    }

    void debugHelpersAndSave()
    {
        QTemporaryDir dir;
        platform::setProgramFolder(dir.path());
        CreateMyBaseDebug();
        ScriptedAnswerer answers;
        // ShowVar shows the value in a box and hands it back, so it can stand inside an
        // expression. The answerer records the box instead of waiting for a user.
        QCOMPARE(MyBaseDebug->ShowVar(42).toInt(), 42);
        QCOMPARE(answers.shown().size(), 1);
        QCOMPARE(answers.shown().first().caption, QStringLiteral("Debug"));
        QCOMPARE(answers.shown().first().text, QStringLiteral("42"));

        MyBaseDebug->AddLogShower(QStringLiteral("数量"), 5);
        MyBaseDebug->AddLogShower("%d-%s", 7, "x");
        // Right and bottom are printed as left + width and top + height: 1 + 10 = 11 and 2 + 20 =
        // 22, not Qt's own right() and bottom(), which give 10 and 21.
        MyBaseDebug->AddLogShower(QRect(1, 2, 10, 20));
        const unsigned char bytes[] = { 0x00, 0xAB, 0x1F };
        QCOMPARE(MyBaseDebug->AddLogShower(bytes, 3), QStringLiteral("$00$AB$1F"));
        MyBaseDebug->AddLogShower(QStringList { QStringLiteral("甲"), QStringLiteral("乙") });
        const QString text = MyBaseDebug->memo()->toPlainText();
        QVERIFY(text.contains(QStringLiteral("描述<数量> <值: 5>")));
        QVERIFY(text.contains(QStringLiteral("7-x")));
        QVERIFY(text.contains(QStringLiteral("rect : left<1> top<2> right<11> bottom<22>")));
        QVERIFY(text.contains(QStringLiteral("内存数据<3>:$00$AB$1F")));
        QVERIFY(text.contains(QStringLiteral("描述<>>>开始显示Strings Items数量> <值: 2>")));

        MyBaseDebug->StartLogTime();
        // The elapsed time varies, so just an upper bound is checked.
        QVERIFY(MyBaseDebug->EndLogTIme() < 60000);

        // Saving at the end when asked: the memo goes to DebugLog/.
        MyBaseDebug->setWantAutoSaveLog(true);
        // Freed here and not left to cleanup(), because the file name needs the fixed clock and
        // the path needs the folder.
        FreeMyBaseDebug();
        QVERIFY(!MyBaseDebug);
        // The name starts with the full time in 14 digits, year to second.
        const QString saved = dir.path() + QStringLiteral("/DebugLog/20260309235958LogFile.log");
        const QString content = QString::fromUtf8(readAll(saved));
        QVERIFY(content.contains(QStringLiteral("内存数据<3>:$00$AB$1F\r\n")));
        QVERIFY(content.contains(QStringLiteral("程序结束时间(2026/3/9 23:59:58)")));
    }

    void dataSetDump()
    {
        CreateMyBaseDebug();
        MemDataSet set;
        set.setFields({ QStringLiteral("PModel"), QStringLiteral("PQuantity") });
        set.appendRow({ QStringLiteral("LM358"), 5 });
        set.appendRow({ QStringLiteral("NE555"), 2.5 });
        set.appendRow({ QStringLiteral("TL431"), 7 });
        set.setActive(true);
        MyBaseDebug->memo()->clear();
        // Two rows are asked for, so the third is left out, yet the total still says 3.
        MyBaseDebug->AddLogShower(set, Sshowkind_Number, 2);
        const QString text = MyBaseDebug->memo()->toPlainText();
        QVERIFY(text.contains(QStringLiteral("打开与否:True")));
        QVERIFY(text.contains(QStringLiteral("描述<总记录数> <值: 3>")));
        QVERIFY(text.contains(QStringLiteral(" | PModel | PQuantity")));
        QVERIFY(text.contains(QStringLiteral(" | LM358 | 5")));
        QVERIFY(text.contains(QStringLiteral(" | NE555 | 2.5")));
        QVERIFY(!text.contains(QStringLiteral("TL431")));
        QVERIFY(text.endsWith(QStringLiteral("显示DataSet完毕<<<")));

        MyBaseDebug->memo()->clear();
        // Record numbers count from 0, so 2 is the third row, TL431. The row count of 0 passed
        // below does not matter when the current row is asked for.
        set.setRecNo(2);
        MyBaseDebug->AddLogShower(set, Sshowkind_CurrNo, 0);
        QVERIFY(MyBaseDebug->memo()->toPlainText().contains(QStringLiteral(" | TL431 | 7")));
        QVERIFY(!MyBaseDebug->memo()->toPlainText().contains(QStringLiteral("LM358")));
    }

    void statementBuilders()
    {
        TestDb db(DbBackend::SQLite);
        REQUIRE_DB(db);
        auto module = db.connect();
        CreateMyBaseDebug();
        DbQuery q(module->ADOConnection1);
        const QString insert = MyBaseDebug->GetSqlWithTableName(q, QStringLiteral("Companys"), SSk_insert);
        QCOMPARE(insert,
            QStringLiteral("insert into Companys (CompanyEngName, Linkman, Postcode, LogoImg) values "
                           "(:CompanyEngName, :Linkman, :Postcode, :LogoImg)"));
        // The built update has no where clause and would change the whole table, so the caller
        // must add one, as the run below does.
        const QString update = MyBaseDebug->GetSqlWithTableName(q, QStringLiteral("Companys"), SSk_update);
        QCOMPARE(update,
            QStringLiteral("update Companys set CompanyEngName = :CompanyEngName, Linkman = :Linkman, "
                           "Postcode = :Postcode, LogoImg = :LogoImg"));
        // The statements run with bound values.
        DbQuery run(module->ADOConnection1);
        run.setSQL(update + QStringLiteral(" where 1 = 1"));
        run.setParams({ { QStringLiteral("CompanyEngName"), QStringLiteral("O'Neil Ltd") },
            { QStringLiteral("Linkman"), QStringLiteral("王") },
            { QStringLiteral("Postcode"), QStringLiteral("518000") },
            { QStringLiteral("LogoImg"), QByteArray("\x00") } });
        // The condition 1 = 1 holds for every row, so the result 1 means the table has one row.
        QCOMPARE(run.ExecSQL(), 1);

        MyBaseDebug->memo()->clear();
        // An unknown table and a name carrying SQL end alike: an empty statement and one line in
        // the memo. The memo was cleared first, so the count of 2 covers just these calls.
        QCOMPARE(MyBaseDebug->GetSqlWithTableName(q, QStringLiteral("NoSuchTable"), SSk_insert), QString());
        QCOMPARE(MyBaseDebug->GetSqlWithTableName(q, QStringLiteral("ic; drop table ic"), SSk_insert), QString());
        QCOMPARE(
            MyBaseDebug->memo()->toPlainText().count(QStringLiteral("生成语句函数读取数据库时异常,语句生成失败")), 2);
    }

    void saveLogFailure()
    {
        QTemporaryDir dir;
        platform::setProgramFolder(dir.path());
        // A file where the DebugLog folder should be.
        QFile blocker(dir.filePath(QStringLiteral("DebugLog")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        CreateMyBaseDebug();
        try {
            // Unlike AddLog, SaveLog reports the failure to its caller with an AppError.
            MyBaseDebug->SaveLog(QStringLiteral("x.log"));
            QFAIL("no exception");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QStringLiteral("保存Debug日志失败"));
        }
    }
};

// The tests use widgets, so they need the full application object that QTEST_MAIN creates.
QTEST_MAIN(TestDayLog)
#include "tst_daylog.moc"
