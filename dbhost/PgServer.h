#pragma once

#include "dbhost/ServiceAccount.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

/// One private PostgreSQL server: its cluster folder, the server process and
/// the tools that work on it. The server listens on TCP for the desktops and
/// on a socket in a folder only the service account can enter, where the
/// account's own superuser logs in without a password; over TCP every login
/// needs its password (SCRAM).
class PgServer : public QObject
{
    Q_OBJECT
public:
    struct Options {
        QString binDir; ///< folder of postgres, initdb, pg_dump; ends with '/'
        QString dataDir; ///< the cluster folder, without a trailing '/'
        int port = 7788;
        QString listenAddresses = QStringLiteral("*");
        ServiceAccount account;
    };

    enum class ClusterState {
        Ready, ///< a cluster is there
        Missing, ///< no folder, or an empty one: initCluster makes it
        Foreign, ///< a folder with other files: left alone
    };

    explicit PgServer(Options options, QObject* parent = nullptr);
    ~PgServer() override;

    /// The program folder's `binn/` when it holds a server program, else the
    /// system's PostgreSQL 15 programs.
    [[nodiscard]] static QString binDirFor(const QString& programFolder);

    [[nodiscard]] const Options& options() const { return m_options; }
    [[nodiscard]] QString superUser() const { return m_options.account.name; }
    /// Socket folder and port of the running server (those of a server found
    /// running may differ from the options).
    [[nodiscard]] QString socketDir() const { return m_socketDir; }
    [[nodiscard]] int port() const { return m_port; }

    [[nodiscard]] ClusterState clusterState() const;
    /// Makes the cluster with initdb, run as the service account. Blocks.
    bool initCluster(QString* error);
    /// Makes the folders the account's own (data 0700) and the socket folder.
    bool prepareFolders(QString* error);

    /// The process id of a server already running on this cluster, or 0.
    [[nodiscard]] qint64 runningPostmaster() const;
    /// Takes over a server found running: watched and stopped like our own.
    void adopt(qint64 pid);

    /// Launches the server; whether it comes up is seen by connecting.
    bool start(QString* error);
    [[nodiscard]] bool isAlive() const;
    [[nodiscard]] qint64 pid() const;
    /// True for a server this object launched, false for one it took over.
    [[nodiscard]] bool ownsProcess() const { return m_process != nullptr; }
    /// The last lines the server printed, for the log when it fails.
    [[nodiscard]] QString lastOutput() const { return m_tail.join(QLatin1Char('\n')); }
    /// The server's last few lines without their time stamps: the same
    /// failure reads the same each time.
    [[nodiscard]] QString lastComplaint() const;

    /// Fast shutdown (sessions ended, everything written out), then harder
    /// signals if the server does not end in `timeoutMs`. Blocks.
    void stop(int timeoutMs);

    /// A tool of the server's folder (pg_dump, pg_restore, psql) prepared to
    /// run as the service account, and the arguments that reach the server
    /// as its superuser.
    [[nodiscard]] std::unique_ptr<QProcess> newTool(const QString& tool) const;
    [[nodiscard]] QStringList superUserArgs() const;

signals:
    /// The server process ended while it was meant to run.
    void serverExited();

private:
    void readOutput();
    void stopProcess(int timeoutMs);
    [[nodiscard]] QString pickSocketDir() const;

    Options m_options;
    QString m_socketDir;
    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
    qint64 m_adoptedPid = 0;
    QStringList m_tail;
    QString m_exit;
    bool m_stopping = false;
};
