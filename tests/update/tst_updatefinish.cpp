// Finishing an update: stopping the caller's processes, putting the new files
// in place and starting the caller again, or running the manifest's command.
#include "platform/AppPaths.h"
#include "tests/support/FileMode.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/update/UpdateTestServer.h"
#include "tests/update/UpdateTestSupport.h"
#include "update/Installer.h"
#include "update/MainForm.h"
#include "update/ProcessStopper.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

// Plays whole updates inside a temporary program folder, with real processes, real files and a
// local server. The caller is a copy of sleep; runToFinishPage() brings the form through its
// downloads, and finish() clicks once more and waits for updateEnded. That signal comes for a
// failed update as well, so the tests tell success from failure by the messages the
// ScriptedAnswerer recorded, the files on disk and the processes still alive. New programs leave a
// started.pid file behind, which shows that they ran and lets cleanup() kill them.
class TestUpdateFinish : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void stopper_data();
    void stopper();
    void copyMode();
    void copyIntoTheCallersOwnFolder();
    void emptyListRestartsCaller();
    void failures_data();
    void failures();
    void runAfterDone();
    void placesOutsideTheFolder_data();
    void placesOutsideTheFolder();
    void resolvedPaths_data();
    void resolvedPaths();
    void stopsOnlyOwnProcesses();
    void copyRefusesLinksOutOfTheFolder();
    void failedDownloadLeavesTheCallersFolderAlone();
    void closeOnFinishPage();
    void folderLeadsOutWhenFinishing();

private:
    QString makeCaller(const QString& name);
    // The default argument is sleep's 600 seconds, far longer than a test takes, so a process that
    // is gone was stopped and did not simply run out.
    qint64 startProcess(const QString& program, const QStringList& arguments = { "600" });
    qint64 startIgnoringTerm(const QString& program);
    ManifestBuilder builder() const;
    // Sets m_form and m_ended, which finish() relies on. False when the manifest is not saved, no
    // form is made or the Finish page does not come in time.
    bool runToFinishPage(const ManifestBuilder& b);
    bool finish();
    QStringList leftovers(const QString& folder) const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<UpdateTestServer> m_server;
    std::unique_ptr<TfrmMain> m_form;
    // Created before the first click on the form, so that no end of the update is missed.
    std::unique_ptr<QSignalSpy> m_ended;
    // Whatever is listed here gets killed in cleanup(), even when the test failed half-way.
    QList<qint64> m_pids;
    QString m_app; // the updater's and the caller's folder, with '/'
    QString m_staging; // LocalLocation, with '/', inside m_app as the desk hands it over
    // Compared as text with what processFileName() reports for a running process.
    QString m_caller;
};

namespace
{
// The new program: notes its id in its working folder, then waits.
const QByteArray newProgram = "#!/bin/sh\necho $$ > started.pid\nexec sleep 600\n";

// Looks at the owner's run bit itself, not at whether the current user could run the file.
bool isExecutable(const QString& path)
{
    return QFileInfo(path).permissions() & QFileDevice::ExeOwner;
}
} // namespace

void TestUpdateFinish::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_server = std::make_unique<UpdateTestServer>();
    QVERIFY(m_server->isListening());
    m_app = m_dir->filePath("app") + QLatin1Char('/');
    m_staging = m_app + QStringLiteral("MTUpdateFiles/");
    // Only the program folder is made. The staging folder stays absent, which lets a test prove
    // that a refused update did not create it.
    QVERIFY(QDir().mkpath(m_app));
    // The updater runs from the program folder, as the desk starts it.
    platform::setProgramFolder(m_app);
    // Needs m_app, which must be set and exist by now.
    m_caller = makeCaller("stockdesk");
    QVERIFY(!m_caller.isEmpty());
}

void TestUpdateFinish::cleanup()
{
    // The form goes first, so that it cannot start or stop anything while the processes are
    // cleaned up.
    m_form.reset();
    m_ended.reset();
    // newProgram writes its shell's id and then execs sleep, which keeps that id, so the number
    // read here names the process still running. It lies in whichever folder the program was
    // started in.
    for (const QString& folder : { m_app, m_staging }) {
        bool ok = false;
        const qint64 pid = readAllOf(folder + "started.pid").trimmed().toLongLong(&ok);
        // A failed conversion yields 0, and kill(0, ...) would signal the test's own process
        // group, so a number counts only when ok says so.
        if (ok)
            m_pids.append(pid);
    }
    // SIGKILL, because some of these processes ignore SIGTERM.
    for (qint64 pid : std::as_const(m_pids)) {
        if (!ProcessStopper::hasExited(pid))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }
    m_pids.clear();
    m_server.reset();
    m_dir.reset();
    platform::setProgramFolder(QString());
}

QString TestUpdateFinish::makeCaller(const QString& name)
{
    // A stand-in for the desktop program: a copy of sleep under its name.
    const QString path = m_app + name;
    // A copy and not a link: the system reports the file a process really runs, so a link would
    // show up as sleep itself. copy() does not overwrite, so a name can be used once per test.
    if (!QFile::copy(QStringLiteral("/bin/sleep"), path))
        return {};
    // The owner keeps write access because several tests overwrite this file with a script later.
    QFile::setPermissions(path,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup);
    return path;
}

// Returns 0 on failure, which lets callers check the id as a truth value. The process is detached,
// so it outlives the call and no QProcess object ends it.
qint64 TestUpdateFinish::startProcess(const QString& program, const QStringList& arguments)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(program, arguments, m_app, &pid))
        return 0;
    // Noted at once, before any check in the test can fail and return.
    m_pids.append(pid);
    return pid;
}

qint64 TestUpdateFinish::startIgnoringTerm(const QString& program)
{
    // An ignored signal stays ignored across exec, so the program itself
    // shrugs off SIGTERM.
    return startProcess(QStringLiteral("/bin/sh"), { "-c", "trap '' TERM; exec \"$0\" 600", program });
}

ManifestBuilder TestUpdateFinish::builder() const
{
    ManifestBuilder b;
    b.caller = m_caller;
    b.remote = m_server->base();
    // Inside the program folder, as the checks on the download folder demand.
    b.local = m_staging;
    return b;
}

bool TestUpdateFinish::runToFinishPage(const ManifestBuilder& b)
{
    const QString path = m_dir->filePath("MTUpdate.xml");
    if (!b.save(path))
        return false;
    m_form = TfrmMain::create({ "update", path });
    if (!m_form)
        return false;
    // Short, so that a process ignoring SIGTERM is killed well within the five seconds finish()
    // waits.
    m_form->stopper()->setGracePeriod(300);
    m_ended = std::make_unique<QSignalSpy>(m_form.get(), &TfrmMain::updateEnded);
    m_form->show();
    QTest::mouseClick(m_form->findChild<QPushButton*>("btnNext"), Qt::LeftButton);
    const auto* nb = m_form->findChild<QStackedWidget*>("nb");
    // A failed download opens a question instead of turning the page, so this then runs into its
    // time limit and returns false.
    return QTest::qWaitFor([nb] { return nb->currentWidget()->objectName() == QLatin1String("Finish"); });
}

// Works once per form: it waits for a count of exactly one, counted from the spy's creation. True
// means that the update ended, not that it succeeded.
bool TestUpdateFinish::finish()
{
    QTest::mouseClick(m_form->findChild<QPushButton*>("btnNext"), Qt::LeftButton);
    return QTest::qWaitFor([this] { return m_ended->count() == 1; });
}

QStringList TestUpdateFinish::leftovers(const QString& folder) const
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // Matches anywhere in the full path and minds the case, so the folder MTUpdateFiles does
        // not count as a leftover.
        if (file.contains(QLatin1String(".mtupdate")))
            found << file;
    }
    return found;
}

void TestUpdateFinish::stopper_data()
{
    QTest::addColumn<bool>("ignoresTerm");

    QTest::newRow("stops on SIGTERM") << false;
    QTest::newRow("ignores SIGTERM, gets SIGKILL") << true;
}

void TestUpdateFinish::stopper()
{
    QFETCH(bool, ignoresTerm);
    // The same bytes under another name: the stopper has to go by the path, not by what the
    // program is.
    const QString other = makeCaller("other");
    const qint64 first = ignoresTerm ? startIgnoringTerm(m_caller) : startProcess(m_caller);
    const qint64 second = startProcess(m_caller);
    const qint64 bystander = startProcess(other);
    QVERIFY(first && second && bystander);
    // One row starts the first process through a shell, which needs a moment to become the caller.
    QTRY_COMPARE(ProcessStopper::processFileName(first), m_caller);

    QList<qint64> running = ProcessStopper::processesRunning(m_caller);
    // The order of the ids is not part of what is tested, so both lists are sorted.
    std::sort(running.begin(), running.end());
    QList<qint64> expected { first, second };
    std::sort(expected.begin(), expected.end());
    QCOMPARE(running, expected);
    // The same file written another way matches; an empty or bare name never does.
    QCOMPARE(ProcessStopper::processesRunning(m_app + "./stockdesk").size(), 2);
    QVERIFY(ProcessStopper::processesRunning(QString()).isEmpty());
    QVERIFY(ProcessStopper::processesRunning(QStringLiteral("stockdesk")).isEmpty());
    // A folder is no program, even though both processes run from it.
    QVERIFY(ProcessStopper::processesRunning(m_app).isEmpty());

    ProcessStopper stopper;
    stopper.setGracePeriod(200);
    QSignalSpy finished(&stopper, &ProcessStopper::finished);
    stopper.stop(m_caller);
    QTRY_COMPARE(finished.count(), 1);
    // The signal carries a list of process ids; with both processes gone it is empty.
    QVERIFY(finished.at(0).at(0).value<QList<qint64>>().isEmpty());
    QVERIFY(ProcessStopper::hasExited(first));
    QVERIFY(ProcessStopper::hasExited(second));
    QVERIFY(!ProcessStopper::hasExited(bystander));

    // Nothing left to stop: finished() still comes.
    stopper.stop(m_caller);
    // The spy keeps the earlier signal, so the second makes two. Without it, code that waits for
    // finished() before going on would hang when the caller was not running.
    QTRY_COMPARE(finished.count(), 2);
}

void TestUpdateFinish::copyMode()
{
    const qint64 first = startProcess(m_caller);
    // One process that obeys SIGTERM and one that does not, so finishing has to go through both
    // ways of stopping.
    const qint64 second = startIgnoringTerm(m_caller);
    QVERIFY(first && second);
    QTRY_COMPARE(ProcessStopper::processFileName(second), m_caller);

    // A read-only file in the caller's folder gets replaced too.
    QVERIFY(QDir().mkpath(m_app + "data"));
    QVERIFY(writeFileWith(m_app + "data/old.txt", "old"));
    // Writing into this file in place would fail for an ordinary user, so the installer has to
    // replace it.
    QVERIFY(QFile::setPermissions(m_app + "data/old.txt", QFileDevice::ReadOwner));

    const QByteArray text = "new data";
    const QByteArray extra = "a new file in a new folder";
    m_server->serve("stockdesk", newProgram);
    m_server->serve("data/old.txt", text);
    m_server->serve("plugins/p.so", extra);
    ManifestBuilder b = builder();
    b.add("stockdesk", newProgram);
    b.add("data\\old.txt", text);
    b.add("plugins\\p.so", extra);

    ScriptedAnswerer answerer;
    QVERIFY(runToFinishPage(b));
    // Downloads arrive without a run bit of their own.
    QVERIFY(!isExecutable(m_staging + "stockdesk"));
    // Downloading leaves the caller running; it is stopped in finish().
    QVERIFY(!ProcessStopper::hasExited(first));
    QVERIFY(finish());

    QVERIFY(answerer.shown().isEmpty());
    QVERIFY(!m_form->cancelled());
    QVERIFY(ProcessStopper::hasExited(first));
    QVERIFY(ProcessStopper::hasExited(second));
    QCOMPARE(readAllOf(m_caller), newProgram);
    // The staged copy had no run bit, so installing must have set it.
    QVERIFY(isExecutable(m_caller));
    QCOMPARE(readAllOf(m_app + "data/old.txt"), text);
    QCOMPARE(readAllOf(m_app + "plugins/p.so"), extra);
    // No temporary or saved copy may stay in the program folder after a success either.
    QCOMPARE(leftovers(m_app), QStringList());
    // The caller runs again, in its own folder.
    QTRY_VERIFY(!readAllOf(m_app + "started.pid").isEmpty());
}

void TestUpdateFinish::copyIntoTheCallersOwnFolder()
{
    // The usual hand-over: the files are fetched straight into the program
    // folder, so copying has nothing left to do.
    const qint64 running = startProcess(m_caller);
    QVERIFY(running);
    QTRY_COMPARE(ProcessStopper::processFileName(running), m_caller);
    m_server->serve("stockdesk", newProgram);
    m_server->serve("lib/x.so", "x");
    ManifestBuilder b = builder();
    // With both folders the same, the new files reach their final place when the download pass
    // ends, before anything is stopped.
    b.local = m_app;
    b.add("stockdesk", newProgram);
    b.add("lib\\x.so", "x");

    ScriptedAnswerer answerer;
    // After this the program file is the new one while the old process still runs. Linux then
    // marks that process's file as deleted, and processFileName() has to give the plain path all
    // the same, or the process would not be found and stopped.
    QVERIFY(runToFinishPage(b));
    // The running program was replaced under it and is still found.
    QCOMPARE(ProcessStopper::processFileName(running), m_caller);
    QVERIFY(finish());
    QVERIFY(answerer.shown().isEmpty());
    QVERIFY(ProcessStopper::hasExited(running));
    QCOMPARE(readAllOf(m_caller), newProgram);
    // The run bit has to be there even though no file was copied.
    QVERIFY(isExecutable(m_caller));
    QCOMPARE(readAllOf(m_app + "lib/x.so"), QByteArray("x"));
    QTRY_VERIFY(!readAllOf(m_app + "started.pid").isEmpty());
}

void TestUpdateFinish::emptyListRestartsCaller()
{
    // Nothing to fetch: Finish still starts the caller (here a program that
    // notes its start), in its own folder.
    QVERIFY(writeFileWith(m_caller, newProgram));

    ScriptedAnswerer answerer;
    // The builder lists no files, so the pass has nothing to fetch and goes on to the Finish page.
    QVERIFY(runToFinishPage(builder()));
    QVERIFY(finish());
    QVERIFY(answerer.shown().isEmpty());
    QTRY_VERIFY(!readAllOf(m_app + "started.pid").isEmpty());
    QCOMPARE(readAllOf(m_caller), newProgram);
}

void TestUpdateFinish::failures_data()
{
    // The kind picks the obstacle that failures() sets up; the message is the exact text the user
    // must see.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // "%1" is the app folder, "%2" the staging folder

    QTest::newRow("folder cannot be made") << "blocked"
                                           << "不能复制文件：“%1sub/x.txt”，程序没有更新。";
    QTest::newRow("a folder where a file should be") << "folder in the way"
                                                     << "不能复制文件：“%1sub/x.txt”，程序没有更新。";
    // The message names the staged file and not its target, because the check fails on what is
    // about to be copied.
    QTest::newRow("download changed before install") << "tampered"
                                                     << "文件校验失败：“%2sub/x.txt”，程序没有更新。";
    QTest::newRow("caller cannot be started") << "not runnable"
                                              << "不能启动程序：“%1stockdesk”";
}

void TestUpdateFinish::failures()
{
    // A failed update leaves every file as it was, its mode included, starts
    // the program it stopped again and says what failed.
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const bool notRunnable = kind == QLatin1String("not runnable");
    // The old program notes that it was started again.
    const QByteArray oldProgram = "#!/bin/sh\ntouch restarted\n";
    QVERIFY(writeFileWith(m_caller, oldProgram));
    QVERIFY(writeFileWith(m_app + "ro.txt", "old"));
    // Mode 0440, unlike what a newly written file would get, so a file put back without its old
    // mode is noticed.
    QVERIFY(QFile::setPermissions(m_app + "ro.txt", QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    ManifestBuilder b = builder();
    if (notRunnable) {
        // No files are listed in this row, so starting the caller is the one step left that can
        // fail.
        QVERIFY(QFile::setPermissions(m_caller, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    } else {
        m_server->serve("stockdesk", newProgram);
        m_server->serve("ro.txt", "new");
        m_server->serve("sub/x.txt", "x");
        b.add("stockdesk", newProgram);
        b.add("ro.txt", "new");
        // The file that fails is listed last. Whatever was done for the two before it must be
        // undone, or not begun at all.
        b.add("sub\\x.txt", "x");
        if (kind == QLatin1String("blocked"))
            QVERIFY(writeFileWith(m_app + "sub", "a file where a folder should be"));
        // The folder is given content of its own, so it cannot be removed as an empty one to make
        // room for the file.
        if (kind == QLatin1String("folder in the way"))
            QVERIFY(QDir().mkpath(m_app + "sub/x.txt/inside"));
    }

    ScriptedAnswerer answerer;
    QVERIFY(runToFinishPage(b));
    // Changed after the download was checked. "y" is as long as "x", so a look at the size would
    // miss it.
    if (kind == QLatin1String("tampered"))
        QVERIFY(writeFileWith(m_staging + "sub/x.txt", "y"));
    QVERIFY(finish());

    message.replace(QLatin1String("%1"), m_app).replace(QLatin1String("%2"), m_staging);
    QCOMPARE(answerer.texts(), QStringList { message });
    // Nothing half-installed, every mode as it was.
    QCOMPARE(readAllOf(m_caller), oldProgram);
    QCOMPARE(readAllOf(m_app + "ro.txt"), QByteArray("old"));
    QCOMPARE(fileModeBits(m_app + "ro.txt"), 0440);
    // isFile() and not exists(), since one row has a folder of that name in place.
    QVERIFY(!QFileInfo(m_app + "sub/x.txt").isFile());
    QCOMPARE(leftovers(m_app), QStringList());
    QVERIFY(!QFileInfo::exists(m_app + "started.pid"));
    if (notRunnable) {
        // Time for a wrongly started program to leave its mark; the same pause is used wherever
        // something must not happen.
        QTest::qWait(200);
        QVERIFY(!QFileInfo::exists(m_app + "restarted"));
    } else {
        // The old program runs again.
        QTRY_VERIFY(QFileInfo::exists(m_app + "restarted"));
    }
}

void TestUpdateFinish::runAfterDone()
{
    const qint64 running = startProcess(m_caller);
    QVERIFY(running);
    QTRY_COMPARE(ProcessStopper::processFileName(running), m_caller);

    // The installer writes its arguments, one a line, into its working folder.
    const QByteArray setup = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > args.txt\n";
    m_server->serve("setup.sh", setup);
    // Fetched, as the desk hands it over, into a folder inside the program's.
    const QString local = m_app + "MTUpdateFiles/";
    ManifestBuilder b = builder();
    b.local = local;
    b.add("setup.sh", setup);
    // The placeholder is written in two different cases and both must be filled in. The line
    // splits into the program and five arguments: --dir, the folder, two words, a; touch hacked,
    // and $HOME, the last two left as plain text.
    b.runAfterDone = QStringLiteral("%localLocation%setup.sh --dir %LOCALLOCATION% \"two words\" "
                                    "\"a; touch hacked\" $HOME");

    ScriptedAnswerer answerer;
    QVERIFY(runToFinishPage(b));
    QVERIFY(finish());
    QVERIFY(answerer.shown().isEmpty());
    QVERIFY(ProcessStopper::hasExited(running));
    // updateEnded may come before the script has written its file, hence the wait.
    QTRY_COMPARE(readAllOf(local + "args.txt"), "--dir\n" + local.toUtf8() + "\ntwo words\na; touch hacked\n$HOME\n");
    // No shell saw the line, and nothing was copied or restarted.
    QVERIFY(!QFileInfo::exists(local + "hacked"));
    QVERIFY(!QFileInfo::exists(m_app + "setup.sh"));
    // With a command to run, the old caller is stopped and not started again; that is left to the
    // command.
    QVERIFY(ProcessStopper::processesRunning(m_caller).isEmpty());
}

void TestUpdateFinish::placesOutsideTheFolder_data()
{
    // "%1" is the test's folder (holding app/), "%2" the app folder, the
    // updater's own.
    QTest::addColumn<QString>("caller");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("refused"); // caller, local, command or empty

    const QString caller = QStringLiteral("%2stockdesk");
    const QString local = QStringLiteral("%2MTUpdateFiles/");
    // In copy mode the files are copied and the caller restarted, so these rows go through
    // installFiles() further down instead of runCommandLine().
    const QString copy = QStringLiteral("%Copy%");
    // Programs of the system, the folder of each found through its caller.
    QTest::newRow("git's programs") << "/usr/lib/git-core/git" << local << "git init -q %1repo"
                                    << "caller";
    QTest::newRow("PostgreSQL's programs") << "/usr/lib/postgresql/15/bin/postgres" << local << "initdb -D %1cluster"
                                           << "caller";
    QTest::newRow("/usr/bin") << "/usr/bin/stockdesk" << local << "sh -c \"touch %1hacked\""
                              << "caller";
    QTest::newRow("/opt") << "/opt/stockdesk" << local << copy << "caller";
    QTest::newRow("another user's home") << "/home/ann/stockdesk/stockdesk" << local << copy << "caller";
    QTest::newRow("the root folder") << "/stockdesk" << local << copy << "caller";
    // As text this path lies in the updater's folder. It is refused for where the link leads, so
    // paths have to be resolved before they are compared.
    QTest::newRow("a link in the folder to git") << "%2git" << local << "git init -q %1repo"
                                                 << "caller";
    QTest::newRow("a parent step out of the folder") << "%2../stockdesk" << local << copy << "caller";
    // Below the updater's folder is not enough for a caller: it must lie directly in it.
    QTest::newRow("a folder below") << "%2bin/stockdesk" << local << copy << "caller";
    QTest::newRow("no caller") << "" << local << copy << "caller";
    // Where the files are fetched to.
    QTest::newRow("/var/tmp") << caller << "/var/tmp/stockdesk-update/" << copy << "local";
    QTest::newRow("download beside the folder") << caller << "%1staging/" << copy << "local";
    QTest::newRow("download through a parent step") << caller << "%2../staging/" << copy << "local";
    QTest::newRow("download through a link that leads out") << caller << "%2out/" << copy << "local";
    // The program of the command line.
    QTest::newRow("a system program") << caller << local << "/bin/sh -c \"touch %1hacked\""
                                      << "command";
    QTest::newRow("a program found by its name") << caller << local << "sh -c \"touch %1hacked\""
                                                 << "command";
    QTest::newRow("a parent step out") << caller << local << "%2../outside.sh"
                                       << "command";
    // The path returns to the program folder and then leaves it again, so finding the folder's
    // name in it proves nothing.
    QTest::newRow("a parent step that comes back") << caller << local << "%2../app/../outside.sh"
                                                   << "command";
    QTest::newRow("a link inside that leads out") << caller << local << "%2link.sh"
                                                  << "command";
    // The folder and the command are both outside, and the folder is the one reported: it is
    // checked before the command.
    QTest::newRow("the downloaded file outside") << caller << "%1staging/"
                                                 << "%LocalLocation%setup.sh"
                                                 << "local";
    QTest::newRow("no command") << caller << local << ""
                                << "empty";
}

void TestUpdateFinish::placesOutsideTheFolder()
{
    // The updater works in its own folder only: a caller, a download folder
    // or a command's program elsewhere is refused with a plain message
    // before anything is fetched, stopped, copied or run.
    QFETCH(QString, caller);
    QFETCH(QString, local);
    QFETCH(QString, command);
    QFETCH(QString, refused);
    const QString top = m_dir->path() + QLatin1Char('/');
    // Run from anywhere, the script leaves a file next to itself, so a run shows whichever copy
    // was used.
    const QByteArray script = "#!/bin/sh\ntouch \"$(dirname \"$0\")/hacked\"\n";
    QVERIFY(writeFileWith(top + "outside.sh", script));
    // Made runnable, so that a refusal cannot be mistaken for a missing run bit.
    QVERIFY(QFile::setPermissions(top + "outside.sh", QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QVERIFY(writeFileWith(top + "stockdesk", "another program"));
    QVERIFY(QDir().mkpath(top + "elsewhere"));
    QVERIFY(QFile::link(top + "outside.sh", m_app + "link.sh"));
    QVERIFY(QFile::link(top + "elsewhere", m_app + "out"));
    // On a machine without git this link leads nowhere, and the row expects the same refusal.
    QVERIFY(QFile::link(QStringLiteral("/usr/lib/git-core/git"), m_app + "git"));
    const qint64 running = startProcess(m_caller);
    QVERIFY(running);

    m_server->serve("setup.sh", script);
    ManifestBuilder b = builder();
    // replace() touches just the two marks, so %Copy% and %LocalLocation% reach the manifest as
    // they are.
    b.caller = QString(caller).replace(QLatin1String("%1"), top).replace(QLatin1String("%2"), m_app);
    b.local = QString(local).replace(QLatin1String("%1"), top).replace(QLatin1String("%2"), m_app);
    b.runAfterDone = QString(command).replace(QLatin1String("%1"), top).replace(QLatin1String("%2"), m_app);
    b.add("setup.sh", script);
    const QString path = m_dir->filePath("MTUpdate.xml");
    QVERIFY(b.save(path));

    // The messages quote the updater's folder with its links resolved, but the refused path as the
    // manifest wrote it.
    const QString folder = installer::resolvedPath(m_app);
    QString message;
    if (refused == QLatin1String("caller"))
        message
            = QStringLiteral("要更新的程序“%1”不在更新程序所在的文件夹“%2”中，程序没有更新。").arg(b.caller, folder);
    else if (refused == QLatin1String("local"))
        message = QStringLiteral("下载文件夹“%1”不在更新程序所在的文件夹“%2”中，程序没有更新。").arg(b.local, folder);
    else if (refused == QLatin1String("command"))
        message = QStringLiteral("更新命令的程序“%1”不在程序文件夹中，没有运行。")
                      .arg(QProcess::splitCommand(b.runAfterDone).value(0));
    else
        message = QStringLiteral("更新命令是空的，程序没有更新。");

    ScriptedAnswerer answerer;
    // No form at all is returned, so there is no page from which the user could go on.
    QVERIFY(!TfrmMain::create({ "update", path }));
    QCOMPARE(answerer.texts(), QStringList { message });
    // Nothing fetched, stopped, copied or run.
    QCOMPARE(m_server->hits("setup.sh"), 0);
    QVERIFY(!QFileInfo::exists(QStringLiteral("/var/tmp/stockdesk-update")));
    QVERIFY(!QFileInfo::exists(top + "staging"));
    QVERIFY(!QFileInfo::exists(m_staging));
    // The folder behind the link "out" must have stayed empty too.
    QCOMPARE(QDir(top + "elsewhere").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QTest::qWait(200);
    QVERIFY(!ProcessStopper::hasExited(running));
    // What the rows' commands would have left behind: "hacked" from the shell lines and scripts,
    // "repo" from git and "cluster" from initdb.
    for (const char* made : { "hacked", "repo", "cluster" }) {
        QVERIFY(!QFileInfo::exists(top + made));
        QVERIFY(!QFileInfo::exists(m_app + made));
    }

    // Refused by the installer as well, whoever calls it.
    UpdateManifest manifest;
    // The parser accepts such a manifest: judging where the paths lead is left to the form and the
    // installer.
    QCOMPARE(parseUpdateManifest(b.xml(), manifest).status, ManifestStatus::Ok);
    QString error;
    if (manifest.copyMode())
        QVERIFY(!installer::installFiles(manifest, m_app, &error));
    else
        QVERIFY(!installer::runCommandLine(manifest, m_app, &error));
    // Compared before startCaller() below gets the same string to write to.
    QCOMPARE(error, message);
    if (refused == QLatin1String("caller"))
        QVERIFY(!installer::startCaller(manifest.caller, m_app, &error));
}

void TestUpdateFinish::resolvedPaths_data()
{
    // "%1" is the test's folder; app/link leads to elsewhere/.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("resolved");
    QTest::newRow("as it is") << "%1app/stockdesk"
                              << "%1app/stockdesk";
    QTest::newRow("a dot and a doubled slash") << "%1app/.//stockdesk"
                                               << "%1app/stockdesk";
    QTest::newRow("a parent step") << "%1app/../stockdesk"
                                   << "%1stockdesk";
    QTest::newRow("through a link") << "%1app/link/x"
                                    << "%1elsewhere/x";
    // The link is followed before the parent step: app/link is elsewhere/, whose parent is the
    // test's folder, so x ends up there. Tidying the text alone would give app/x.
    QTest::newRow("a parent step after a link") << "%1app/link/../x"
                                                << "%1x";
    // Parts that do not exist yet are worked out from the text, which is needed for a download
    // folder that is still to be made.
    QTest::newRow("not there yet") << "%1app/new/sub/../x"
                                   << "%1app/new/x";
    // Unlike a missing folder, a link to nothing has no usable place, and the result is empty.
    QTest::newRow("a link that leads nowhere") << "%1app/dangling/x"
                                               << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestUpdateFinish::resolvedPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, resolved);
    // The temporary folder may itself sit behind a link, so the expected paths are built from its
    // resolved form.
    const QString top = installer::resolvedPath(m_dir->path()) + QLatin1Char('/');
    QVERIFY(QDir().mkpath(top + "elsewhere"));
    QVERIFY(QFile::link(top + "elsewhere", m_app + "link"));
    QVERIFY(QFile::link(top + "nothing", m_app + "dangling"));
    QCOMPARE(installer::resolvedPath(QString(path).replace(QLatin1String("%1"), top)),
        QString(resolved).replace(QLatin1String("%1"), top));
}

void TestUpdateFinish::stopsOnlyOwnProcesses()
{
    // The caller's file run by another user is that user's business.
    QVERIFY(QFile::setPermissions(m_dir->path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
            | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    // A temporary folder starts out open to its owner alone. The other user has to get through
    // both folders and run the file, so all three get mode 0755.
    QVERIFY(QFile::setPermissions(m_app, QFile::permissions(m_dir->path())));
    QVERIFY(QFile::setPermissions(m_caller, QFile::permissions(m_dir->path())));
    const qint64 own = startProcess(m_caller);
    QVERIFY(own);
    QTRY_COMPARE(ProcessStopper::processFileName(own), m_caller);
    QCOMPARE(ProcessStopper::processUser(own), qint64(::getuid()));
    // What was checked so far holds for any user; the rest needs the right to switch users.
    if (::getuid() != 0)
        QSKIP("starting a process as another user needs root");
    // This is the id of runuser, not of the caller it starts, so the caller's own id has to be
    // looked for below.
    const qint64 other = startProcess(QStringLiteral("runuser"), { "-u", "nobody", "--", m_caller, "600" });
    QVERIFY(other);
    // runuser starts the caller as a child of its own, after its sign-in
    // modules: on a busy machine (the suite runs in parallel) that can take
    // longer than QTRY's usual five seconds.
    constexpr int kOtherUserStart = 30000;
    qint64 others = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs).contains(QString::number(other)), kOtherUserStart);
    const auto otherUsersCaller = [&] {
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const qint64 pid = entry.toLongLong();
            // The test's own caller runs the same file as root, so the user tells the two apart.
            // Names in /proc that are no numbers convert to 0 and are passed over.
            if (pid > 0 && ProcessStopper::processUser(pid) != 0
                && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == m_caller) {
                others = pid;
                return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(otherUsersCaller(), kOtherUserStart);
    // The caller is a child of runuser and need not end with it, so cleanup() gets its id as well.
    m_pids.append(others);
    // Both processes run this file, yet the other user's is not listed.
    QCOMPARE(ProcessStopper::processesRunning(m_caller), QList<qint64> { own });
    ProcessStopper stopper;
    QSignalSpy finished(&stopper, &ProcessStopper::finished);
    stopper.stop(m_caller);
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(ProcessStopper::hasExited(own));
    QVERIFY(!ProcessStopper::hasExited(others));
}

void TestUpdateFinish::copyRefusesLinksOutOfTheFolder()
{
    // A folder of the program that is a link to somewhere else: the copy
    // would write there. Nothing is copied at all, the caller stays as it was.
    const QString outside = m_dir->filePath("elsewhere") + QLatin1Char('/');
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(QFile::link(outside, m_app + "data"));
    const QByteArray oldProgram = readAllOf(m_caller);

    m_server->serve("stockdesk", newProgram);
    m_server->serve("data/x.txt", "x");
    ManifestBuilder b = builder();
    // This file alone would be fine to copy. It is listed first to show that the targets are
    // checked before any file is replaced.
    b.add("stockdesk", newProgram);
    b.add("data\\x.txt", "x");

    ScriptedAnswerer answerer;
    QVERIFY(runToFinishPage(b));
    QVERIFY(finish());
    // The message gives the path inside the program folder and not the place the link leads to.
    QCOMPARE(answerer.texts(),
        QStringList { QStringLiteral("文件“%1data/x.txt”不在目标文件夹中，程序没有更新。").arg(m_app) });
    QVERIFY(!QFileInfo::exists(outside + "x.txt"));
    QCOMPARE(readAllOf(m_caller), oldProgram);
    QCOMPARE(leftovers(m_app), QStringList());
    QTest::qWait(200);
    QVERIFY(!QFileInfo::exists(m_app + "started.pid"));
}

void TestUpdateFinish::failedDownloadLeavesTheCallersFolderAlone()
{
    // Fetched straight into the caller's folder: the second file fails and
    // the user gives up. The first, which did arrive, must not have
    // replaced its old copy.
    const QByteArray oldProgram = readAllOf(m_caller);
    QVERIFY(writeFileWith(m_app + "b.txt", "old b"));
    m_server->serve("stockdesk", newProgram);
    m_server->route("b.txt").status = 404;
    ManifestBuilder b = builder();
    // Here a file put in place too early would overwrite the caller itself.
    b.local = m_app;
    b.add("stockdesk", newProgram);
    b.add("b.txt", "new b");

    ScriptedAnswerer answerer(QMessageBox::No);
    const QString path = m_dir->filePath("MTUpdate.xml");
    QVERIFY(b.save(path));
    // The steps of runToFinishPage() are written out because it waits for the Finish page, which
    // this pass does not reach.
    m_form = TfrmMain::create({ "update", path });
    QVERIFY(m_form);
    m_ended = std::make_unique<QSignalSpy>(m_form.get(), &TfrmMain::updateEnded);
    m_form->show();
    QTest::mouseClick(m_form->findChild<QPushButton*>("btnNext"), Qt::LeftButton);
    QTRY_COMPARE(m_ended->count(), 1);
    QCOMPARE(answerer.texts(), QStringList { QStringLiteral("不能下载文件，是否重试？") });
    QCOMPARE(readAllOf(m_caller), oldProgram);
    QCOMPARE(readAllOf(m_app + "b.txt"), QByteArray("old b"));
    QCOMPARE(leftovers(m_app), QStringList());
    // leftovers() knows one kind of name. The full listing, hidden entries included, catches a
    // stray file or folder of any other.
    QCOMPARE(QDir(m_app).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList { "b.txt", "stockdesk" }));
}

void TestUpdateFinish::closeOnFinishPage()
{
    const qint64 running = startProcess(m_caller);
    QVERIFY(running);
    m_server->serve("stockdesk", newProgram);
    ManifestBuilder b = builder();
    b.add("stockdesk", newProgram);

    ScriptedAnswerer answerer(QMessageBox::Yes);
    QVERIFY(runToFinishPage(b));
    // close() is turned down even after a Yes: the cancel is announced through updateEnded
    // instead.
    QVERIFY(!m_form->close());
    QCOMPARE(m_ended->count(), 1);
    QCOMPARE(answerer.texts(), QStringList { QStringLiteral("你确定要取消当前的操作吗？") });
    // Cancelled: nothing stopped, copied or started.
    QTest::qWait(200);
    QVERIFY(!ProcessStopper::hasExited(running));
    QVERIFY(readAllOf(m_caller) != newProgram);
    QVERIFY(!QFileInfo::exists(m_app + "started.pid"));
}

void TestUpdateFinish::folderLeadsOutWhenFinishing()
{
    // The download folder turned into a link to somewhere else while the
    // files arrived: checked again before the caller is stopped, nothing is
    // stopped, copied or run.
    const qint64 running = startProcess(m_caller);
    QVERIFY(running);
    // Waiting until the caller is really running matters here, since the test is about it not
    // being stopped.
    QTRY_COMPARE(ProcessStopper::processFileName(running), m_caller);
    m_server->serve("stockdesk", newProgram);
    ManifestBuilder b = builder();
    b.add("stockdesk", newProgram);

    ScriptedAnswerer answerer;
    QVERIFY(runToFinishPage(b));
    const QString moved = m_dir->filePath("moved");
    // Through the link the files keep their old paths and their contents, so a check of the
    // downloads would pass. Only where the folder really lies has changed.
    QVERIFY(QDir().rename(m_staging, moved));
    // cleanPath() drops the final '/', because a link cannot be created under a name that ends in
    // one.
    QVERIFY(QFile::link(moved, QDir::cleanPath(m_staging)));
    // The refusal ends the update as well, so finish() returns true here too.
    QVERIFY(finish());
    QCOMPARE(answerer.texts(),
        QStringList { QStringLiteral("下载文件夹“%1”不在更新程序所在的文件夹“%2”中，程序没有更新。")
                          .arg(m_staging, installer::resolvedPath(m_app)) });
    QTest::qWait(200);
    QVERIFY(!ProcessStopper::hasExited(running));
    // The old file is still in place, so the refusal came before any copying.
    QVERIFY(readAllOf(m_caller) != newProgram);
    QVERIFY(!QFileInfo::exists(m_app + "started.pid"));
}

QTEST_MAIN(TestUpdateFinish)
#include "tst_updatefinish.moc"
