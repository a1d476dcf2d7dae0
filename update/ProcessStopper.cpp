/*
 * Finds processes through /proc, signals them and follows their exit from a timer, so the caller
 * is not blocked. stop() collects the ids to wait for and starts the timer; poll() drops those
 * that have exited, turns to SIGKILL after the grace period and ends in done(), which emits the
 * signal. The static helpers keep no run state, while the lists, the elapsed time and the kill
 * flag belong to one run and are reset by stop().
 */
#include "update/ProcessStopper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace
{
// Milliseconds between polls and also the step m_elapsed grows by, so waiting time is counted in
// ticks: a grace period of 5000 is used up at the 100th poll.
constexpr int pollInterval = 50;

// canonicalFilePath() is empty for a file that does not exist, so a program already removed from
// disk is compared by its cleaned absolute path instead.
QString canonicalProgram(const QString& program)
{
    const QFileInfo info(program);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}
} // namespace

ProcessStopper::ProcessStopper(QObject* parent)
    : QObject(parent)
{
    m_timer.setInterval(pollInterval);
    connect(&m_timer, &QTimer::timeout, this, &ProcessStopper::poll);
}

QString ProcessStopper::processFileName(qint64 pid)
{
    QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    // A program file replaced or removed while it runs shows as "… (deleted)";
    // that process still runs the caller's program.
    static const QString deleted = QStringLiteral(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return target;
}

QList<qint64> ProcessStopper::processesRunning(const QString& program)
{
    QList<qint64> pids;
    if (program.trimmed().isEmpty() || QDir::isRelativePath(program))
        return pids;
    const QString wanted = canonicalProgram(program);
    const QString wantedAsGiven = QDir::cleanPath(program);
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Entries that are not numbers, such as "self", fail the conversion and are passed over.
        if (!ok || pid == self || processUser(pid) != qint64(::getuid()))
            continue;
        const QString file = processFileName(pid);
        if (file.isEmpty())
            continue;
        if (file == wanted || file == wantedAsGiven)
            pids.append(pid);
    }
    return pids;
}

qint64 ProcessStopper::processUser(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // "Uid:" then the real, effective, saved and file-system user ids.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (!line.startsWith("Uid:"))
            continue;
        // "Uid:\t1000\t1001" loses its label and has its tabs made single blanks, so the first
        // item is "1000".
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool ok = false;
        const qint64 uid = ids.value(0).toLongLong(&ok);
        return ok ? uid : -1;
    }
    return -1;
}

bool ProcessStopper::hasExited(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state follows the command name, which is wrapped in parentheses
    // and may itself hold blanks or parentheses.
    const qsizetype close = line.lastIndexOf(')');
    // In "12 (a b) S 1" the state stands two places after the last ')'. A line too short to hold
    // it counts as still running.
    if (close < 0 || close + 2 >= line.size())
        return false;
    const char state = line.at(close + 2);
    return state == 'Z' || state == 'X';
}

void ProcessStopper::stop(const QString& program)
{
    m_waiting.clear();
    m_failed.clear();
    m_elapsed = 0;
    m_killed = false;
    const QList<qint64> pids = processesRunning(program);
    for (qint64 pid : pids) {
        // ESRCH means the process ended after it was listed, which is success and not a failure.
        if (::kill(static_cast<pid_t>(pid), SIGTERM) == 0)
            m_waiting.append(pid);
        else if (errno != ESRCH)
            m_failed.append(pid);
    }
    if (m_waiting.isEmpty()) {
        // Report on the next turn of the event loop, as when waiting.
        QTimer::singleShot(0, this, &ProcessStopper::done);
        return;
    }
    m_timer.start();
}

void ProcessStopper::poll()
{
    m_elapsed += pollInterval;
    m_waiting.removeIf([](qint64 pid) { return hasExited(pid); });
    if (m_waiting.isEmpty()) {
        done();
        return;
    }
    if (!m_killed && m_elapsed >= m_grace) {
        m_killed = true;
        // Counting restarts here so that m_killWait runs from SIGKILL; a process that this signal
        // does not end stays in m_waiting and is reported as failed later.
        m_elapsed = 0;
        for (qint64 pid : std::as_const(m_waiting))
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        return;
    }
    if (m_killed && m_elapsed >= m_killWait) {
        m_failed.append(m_waiting);
        m_waiting.clear();
        done();
    }
}

void ProcessStopper::done()
{
    // The timer stops before the signal goes out, so that a receiver calling stop() again keeps
    // its newly started timer.
    m_timer.stop();
    emit finished(m_failed);
}
