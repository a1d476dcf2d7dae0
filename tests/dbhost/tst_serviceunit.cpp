/*
 * Checks the systemd unit text, the quoting of words in its ExecStart line, and the writing and
 * removing of the unit file. The first tests compare plain texts and files in a temporary folder.
 * The last one hands an installed unit to systemd-analyze, and skips itself where that tool is
 * absent or cannot judge units.
 */
#include "dbhost/ServiceUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The systemd unit the service writes for itself.
class TestServiceUnit : public QObject
{
    Q_OBJECT

private slots:
    void unitText();
    void quoting_data();
    void quoting();
    void installAndUninstall();
    void verifiedBySystemd_data();
    void verifiedBySystemd();
};

void TestServiceUnit::unitText()
{
    const QString exe = QStringLiteral("/opt/molte/dbhost");
    // The program folder is the executable's own folder here, so ExecStart carries no argument.
    // The closing slash is gone in WorkingDirectory.
    const QString own = ServiceUnit::unitText(exe, QStringLiteral("/opt/molte/"));
    QCOMPARE(ServiceUnit::unitFileName(), QStringLiteral("Molteserver.service"));
    // The line breaks on both sides of the searched texts make them match whole lines only, so an
    // added argument or quote would be noticed.
    QVERIFY(own.contains(QStringLiteral("\nDescription=MolteIC管理软件服务\n")));
    QVERIFY(own.contains(QStringLiteral("\nExecStart=/opt/molte/dbhost\n")));
    QVERIFY(own.contains(QStringLiteral("\nWorkingDirectory=/opt/molte\n")));
    QVERIFY(own.contains(QStringLiteral("\nKillMode=mixed\n")));
    QVERIFY(own.contains(QStringLiteral("\nWantedBy=multi-user.target\n")));

    // A folder other than the executable's has to be passed on. Its blank needs quotes in
    // ExecStart, which is split into words, but not in WorkingDirectory, which takes the rest of
    // the line.
    const QString other = ServiceUnit::unitText(exe, QStringLiteral("/srv/molte data"));
    QVERIFY2(other.contains(QStringLiteral("\nExecStart=/opt/molte/dbhost --program-folder \"/srv/molte data\"\n")),
        qPrintable(other));
    QVERIFY(other.contains(QStringLiteral("\nWorkingDirectory=/srv/molte data\n")));
}

void TestServiceUnit::quoting_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "/opt/molte/dbhost"
                           << "/opt/molte/dbhost";
    QTest::newRow("blank") << "/opt/molte ic/dbhost"
                           << "\"/opt/molte ic/dbhost\"";
    // In ExecStart a percent sign starts a specifier and a dollar sign a variable, so each is
    // doubled to stand for itself.
    QTest::newRow("percent") << "/opt/100%/dbhost"
                             << "/opt/100%%/dbhost";
    QTest::newRow("dollar") << "/opt/$HOME/dbhost"
                            << "/opt/$$HOME/dbhost";
    // Quote and backslash are escaped in place, without quotes around the word. Blank, semicolon
    // and the empty word do get them: a lone semicolon separates commands, and an unquoted empty
    // word would vanish.
    QTest::newRow("quote and backslash") << "/opt/a\"b\\c"
                                         << "/opt/a\\\"b\\\\c";
    QTest::newRow("semicolon") << "/opt/a;b"
                               << "\"/opt/a;b\"";
    QTest::newRow("empty") << ""
                           << "\"\"";
}

void TestServiceUnit::quoting()
{
    QFETCH(QString, word);
    QFETCH(QString, quoted);
    QCOMPARE(ServiceUnit::quoteExecWord(word), quoted);
}

void TestServiceUnit::installAndUninstall()
{
    QTemporaryDir dir;
    QString message;
    QVERIFY2(ServiceUnit::install(
                 dir.path(), QStringLiteral("/opt/molte/dbhost"), QStringLiteral("/opt/molte/"), false, &message),
        qPrintable(message));
    const QString path = dir.filePath(QStringLiteral("Molteserver.service"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is decoded as UTF-8 because the description holds Chinese text. It must equal
    // unitText() for the same arguments.
    QCOMPARE(QString::fromUtf8(file.readAll()),
        ServiceUnit::unitText(QStringLiteral("/opt/molte/dbhost"), QStringLiteral("/opt/molte/")));
    file.close();
    QVERIFY(!(QFileInfo(path).permissions() & QFileDevice::WriteOther));

    QVERIFY2(ServiceUnit::uninstall(dir.path(), false, &message), qPrintable(message));
    QVERIFY(!QFileInfo::exists(path));
    // Removing a unit that is not there is no error.
    QVERIFY2(ServiceUnit::uninstall(dir.path(), false, &message), qPrintable(message));
}

void TestServiceUnit::verifiedBySystemd_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("program folder") << QString();
    QTest::newRow("other folder with a blank") << QStringLiteral("molte data");
}

void TestServiceUnit::verifiedBySystemd()
{
    QFETCH(QString, folder);
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        QSKIP("systemd-analyze is not installed");

    QTemporaryDir dir;
    // DBHOST_EXECUTABLE comes from the build. It has to name an existing program, since the tool
    // refuses a unit whose program is missing.
    const QString exe = QStringLiteral(DBHOST_EXECUTABLE);
    QString programFolder = QFileInfo(exe).absolutePath();
    if (!folder.isEmpty()) {
        programFolder = dir.filePath(folder);
        QVERIFY(QDir().mkpath(programFolder));
    }
    // The unit gets a folder of its own, apart from the broken one written below.
    const QString unitDir = dir.filePath(QStringLiteral("units"));
    QVERIFY(QDir().mkpath(unitDir));

    // First make sure the tool can check a unit here at all: one naming a
    // program that does not exist must be refused.
    const QString broken = dir.filePath(QStringLiteral("Brokenunit.service"));
    {
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Unit]\nDescription=x\n[Service]\nExecStart=/nonexistent/dbhost\n");
    }
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(analyze, { QStringLiteral("verify"), broken });
    // Exit code 0 for the broken unit means that the tool did not notice the missing program, so
    // its approval of the real unit would prove nothing. A crash or more than 60 seconds also
    // leads to a skip.
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() == 0)
        QSKIP("systemd-analyze verify cannot check units here");

    QString message;
    QVERIFY2(ServiceUnit::install(unitDir, exe, programFolder, false, &message), qPrintable(message));
    QProcess verify;
    verify.setProcessChannelMode(QProcess::MergedChannels);
    verify.start(analyze, { QStringLiteral("verify"), QDir(unitDir).filePath(ServiceUnit::unitFileName()) });
    QVERIFY(verify.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(verify.readAll());
    QVERIFY2(verify.exitStatus() == QProcess::NormalExit && verify.exitCode() == 0, qPrintable(output));
    // The tool can exit with 0 and still print warnings. Any output that names the unit fails the
    // test, which is why standard error is merged into what is read.
    QVERIFY2(!output.contains(QStringLiteral("Molteserver.service")), qPrintable(output));
}

QTEST_GUILESS_MAIN(TestServiceUnit)
#include "tst_serviceunit.moc"
