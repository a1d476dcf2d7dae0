#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

/// Stops every process of the current user that runs a given program file
/// and waits until each has exited: SIGTERM first, SIGKILL for those still
/// running after the grace period. A process of another user (even when the
/// updater runs as root and could read its program) is never touched, nor
/// is one whose program cannot be read, nor the updater itself.
class ProcessStopper : public QObject
{
    Q_OBJECT
public:
    explicit ProcessStopper(QObject* parent = nullptr);

    /// Ids of the current user's running processes whose program file is
    /// `program`. An empty or relative `program` matches nothing.
    static QList<qint64> processesRunning(const QString& program);
    /// The program file of a process; empty when it cannot be read.
    static QString processFileName(qint64 pid);
    /// The real user id of a process; -1 when it cannot be read.
    static qint64 processUser(qint64 pid);
    /// True when the process has exited (gone, or a zombie nobody reaped yet).
    static bool hasExited(qint64 pid);

    /// Starts stopping; finished() follows, also when nothing matched.
    void stop(const QString& program);
    void setGracePeriod(int msecs) { m_grace = msecs; }
    void setKillWait(int msecs) { m_killWait = msecs; }

signals:
    /// `failed` holds the ids that could not be signalled or did not exit.
    void finished(const QList<qint64>& failed);

private:
    void poll();
    void done();

    QTimer m_timer;
    QList<qint64> m_waiting;
    QList<qint64> m_failed;
    int m_grace = 5000;
    int m_killWait = 5000;
    int m_elapsed = 0;
    bool m_killed = false;
};
