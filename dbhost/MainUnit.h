#pragma once

#include "dbhost/DbHostSettings.h"
#include "dbhost/ServiceLogFile.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <memory>

class PgServer;

/// The database host service: runs the private PostgreSQL server of the
/// program folder, makes sure it holds the desktops' database `doverud` and
/// their login `sa`, backs the database up on the schedule of `setting.ini`
/// and stops the server when the service stops.
///
/// Two timers drive it on the main thread. `StartTime` watches the server
/// every second: it starts it when it does not run (or takes over one that
/// already runs on the cluster), and after a failed start it waits longer
/// each time, up to a bound, before it tries again; a server that dies is
/// started again. `Timer1` does the database work every second while the
/// server runs: the database and login once per server start, the deletion
/// of old backups and the scheduled backup. Nothing here blocks the event
/// loop for long except initdb and the final stop, so a stop request is
/// always served.
class TMolteserver : public QObject
{
    Q_OBJECT
public:
    /// Waits and bounds; tests shorten them.
    struct Timing {
        int tickMs = 1000;
        int startTimeoutMs = 20000; ///< a launched server must answer within this
        int firstRetryMs = 5000; ///< wait after the first failed start; doubles each time
        int maxRetryMs = 300000; ///< the longest wait between two start attempts
        int attachRetryMs = 30000; ///< wait after a failed database or login check; doubles
        int maxAttachRetryMs = 600000;
        int backupRetryMs = 60000; ///< wait after a failed backup; doubles each time
        int maxBackupRetryMs = 3600000;
        int stopTimeoutMs = 120000; ///< fast shutdown of the server before harder signals
    };

    static constexpr char kDatabaseName[] = "doverud";
    static constexpr char kLoginName[] = "sa";

    /// Reads the settings of `programFolder` (ending with '/') and opens the
    /// day log there.
    explicit TMolteserver(const QString& programFolder, QObject* parent = nullptr);
    /// Stops the server when the service did not stop it before.
    ~TMolteserver() override;

    void setTiming(const Timing& timing) { m_timing = timing; }

    /// Starts the timers; false, with a log line, when the service account
    /// cannot be used (a wrong setting that waiting will not mend).
    bool ServiceStart();
    /// Stops the timers, any backup in progress and the server. Blocks until
    /// the server has ended. Emits stopped().
    void ServiceStop();

    [[nodiscard]] const DbHostSettings& settings() const { return m_settings; }
    [[nodiscard]] QString programFolder() const { return m_programFolder; }
    [[nodiscard]] QString logFileName() const { return FLogFile.fileName(); }
    [[nodiscard]] bool isServerReady() const { return m_state == State::Running; }
    [[nodiscard]] bool isDatabaseReady() const { return m_state == State::Running && m_attached; }
    [[nodiscard]] bool isBackupRunning() const { return m_dump != nullptr; }
    [[nodiscard]] int startFailures() const { return m_failures; }
    [[nodiscard]] PgServer* server() const { return m_server.get(); }

signals:
    void serverReady();
    void databaseReady();
    void backupFinished(const QString& file, bool ok);
    void stopped();

private:
    enum class State { Idle, Starting, Running, Waiting, Stopped };

    void StartTimeTimer();
    void Timer1Timer();
    void StartDatabaseServer();
    void AtachtimerTimer();
    bool AttachDatabase(const QString& name);
    /// Makes the desktops' login, or gives it the password of setting.ini
    /// when that differs from the one it has.
    bool applyLogin(const QString& login);
    void warnWhenSettingsOpen();
    void BackupDatabase(const QString& name, const QString& file);

    void serverUp();
    void startFailed(const QString& why);
    void dumpFinished();
    void backupFailed(const QString& why);
    /// True when the database holds the system's tables: a backup of a
    /// database the desktops have not set up yet is not the day's backup.
    bool hasSystemTables(const QString& name, QString* error);
    void deleteExpiredBackup(const QDate& today);
    void removeStalePartFiles();
    bool openAdminConnection(QString* error);
    void closeAdminConnection();
    bool execAdmin(const QString& sql, const QVariantList& values, QVariant* firstValue, QString* error);

    QString m_programFolder;
    DbHostSettings m_settings;
    ServiceLogFile FLogFile;
    QTimer Timer1;
    QTimer StartTime;
    int FTickCount = 0;
    QDateTime FStartedAt;
    Timing m_timing;

    std::unique_ptr<PgServer> m_server;
    QString m_connectionName;
    State m_state = State::Idle;
    int m_failures = 0;
    QDeadlineTimer m_nextStart;
    QElapsedTimer m_startClock;
    QElapsedTimer m_upClock;
    QString m_lastStartError;

    bool m_attached = false;
    QDeadlineTimer m_nextAttach;
    int m_attachFailures = 0;

    std::unique_ptr<QProcess> m_dump;
    QString m_dumpFile;
    QString m_dumpPartFile;
    QDeadlineTimer m_nextBackup;
    int m_backupFailures = 0;
    QString m_lastBackupError;
    bool m_toldNoTables = false; ///< the log said once that there is nothing to back up yet
};
