/*
 * Builds the text of a systemd unit, writes it to disk and registers it through systemctl.
 * unitText() puts the text together with quoteExecWord(), and install() and uninstall() wrap file
 * work and runSystemctl() calls around it. Both clear the caller's message first and then gather
 * in it what was done and what failed, so it must not be null.
 */
#include "dbhost/ServiceUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace ServiceUnit
{
namespace
{
/// systemd expands '%' specifiers everywhere in a unit.
QString escapeSpecifiers(QString text)
{
    // "50%" becomes "50%%", which systemd reads back as a single percent sign.
    return text.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

bool runSystemctl(const QStringList& args, QString* message)
{
    const QString systemctl = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
    if (systemctl.isEmpty()) {
        *message += QStringLiteral("systemctl not found; run: systemctl %1\n").arg(args.join(QLatin1Char(' ')));
        return false;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(systemctl, args);
    // waitForFinished() is also false when the program could not be started, so this covers a
    // failed start, more than 60 seconds, a crash and a non-zero exit code.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *message += QStringLiteral("systemctl %1 failed: %2\n")
                        .arg(args.join(QLatin1Char(' ')), QString::fromLocal8Bit(process.readAll()).trimmed());
        return false;
    }
    return true;
}
} // namespace

QString unitFileName()
{
    return QLatin1String(kServiceName) + QStringLiteral(".service");
}

QString quoteExecWord(const QString& word)
{
    QString escaped;
    // An empty word needs quotes, or it would vanish from the command line.
    bool needsQuotes = word.isEmpty();
    for (const QChar c : word) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"')) {
            escaped += QLatin1Char('\\');
            escaped += c;
        } else if (c == QLatin1Char('%')) {
            escaped += QStringLiteral("%%");
        } else if (c == QLatin1Char('$')) {
            // systemd replaces $NAME with environment variables in a command line; a doubled sign
            // stands for a plain one.
            escaped += QStringLiteral("$$");
        } else {
            // Spaces would split the word, a single quote would open a quoted part, and a lone
            // semicolon separates commands. For example, /opt/my app%1 comes out as "/opt/my
            // app%%1", quotes included.
            if (c.isSpace() || c == QLatin1Char('\'') || c == QLatin1Char(';'))
                needsQuotes = true;
            escaped += c;
        }
    }
    return needsQuotes ? QLatin1Char('"') + escaped + QLatin1Char('"') : escaped;
}

QString unitText(const QString& executable, const QString& programFolder)
{
    const QString exe = QFileInfo(executable).absoluteFilePath();
    // cleanPath drops a trailing slash, so /opt/x/ equals the executable's folder /opt/x below and
    // the option is left out.
    QString folder = QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath());
    QString execStart = quoteExecWord(exe);
    if (folder != QFileInfo(exe).absolutePath())
        execStart += QStringLiteral(" --program-folder ") + quoteExecWord(folder);

    QString text;
    text += QStringLiteral("[Unit]\n");
    text += QStringLiteral("Description=MolteIC管理软件服务\n");
    text += QStringLiteral("After=network.target\n");
    text += QStringLiteral("\n[Service]\n");
    text += QStringLiteral("Type=simple\n");
    text += QStringLiteral("ExecStart=") + execStart + QLatin1Char('\n');
    // This setting takes the rest of the line as one path, so only the percent signs are escaped
    // and no quotes are added.
    text += QStringLiteral("WorkingDirectory=") + escapeSpecifiers(folder) + QLatin1Char('\n');
    // The service stops its database server itself on SIGTERM; only what is
    // left after the time-out is killed.
    text += QStringLiteral("KillMode=mixed\n");
    text += QStringLiteral("KillSignal=SIGTERM\n");
    text += QStringLiteral("TimeoutStopSec=180\n");
    text += QStringLiteral("Restart=on-failure\n");
    text += QStringLiteral("RestartSec=10\n");
    text += QStringLiteral("\n[Install]\n");
    text += QStringLiteral("WantedBy=multi-user.target\n");
    return text;
}

bool install(const QString& unitDir, const QString& executable, const QString& programFolder, bool useSystemctl,
    QString* message)
{
    message->clear();
    const QString path = QDir(unitDir).filePath(unitFileName());
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an earlier unit file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(unitText(executable, programFolder).toUtf8()) < 0
        || !file.commit()) {
        *message = QStringLiteral("cannot write %1: %2\n").arg(path, file.errorString());
        return false;
    }
    QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    *message = QStringLiteral("wrote %1\n").arg(path);
    if (!useSystemctl)
        return true;
    // systemd must reread its units before it can enable the new one. If either step fails, the
    // unit file stays where it was written.
    if (!runSystemctl({ QStringLiteral("daemon-reload") }, message)
        || !runSystemctl({ QStringLiteral("enable"), unitFileName() }, message))
        return false;
    *message += QStringLiteral("enabled %1; start it with: systemctl start %1\n").arg(unitFileName());
    return true;
}

bool uninstall(const QString& unitDir, bool useSystemctl, QString* message)
{
    message->clear();
    const QString path = QDir(unitDir).filePath(unitFileName());
    bool ok = true;
    // The unit is disabled and stopped while its file is still there, since systemctl needs the
    // file to find it. A failure here is remembered in ok but does not keep the file from being
    // removed.
    if (useSystemctl && QFileInfo::exists(path))
        ok = runSystemctl({ QStringLiteral("disable"), QStringLiteral("--now"), unitFileName() }, message);
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        *message += QStringLiteral("cannot remove %1\n").arg(path);
        return false;
    }
    *message += QStringLiteral("removed %1\n").arg(path);
    // runSystemctl() stands before ok so that the reload also runs after a failed disable.
    if (useSystemctl)
        ok = runSystemctl({ QStringLiteral("daemon-reload") }, message) && ok;
    return ok;
}

} // namespace ServiceUnit
