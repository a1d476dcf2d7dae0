/*
 * Keeps a PostgreSQL server running and backs its database up on schedule. After ServiceStart two
 * timers drive the work: StartTime steps the states Idle, Starting, Running and Waiting, which
 * start the server, notice its end and retry; Timer1, started once the server answers, attaches
 * the database and begins due backups. Starting and attaching share one admin connection, opened
 * as superuser through the server's socket folder. Start, attach and backup each have their own
 * failure count and deadline, so their waits double independently. ServiceStop ends the dump, the
 * connection and the server in that order.
 */
#include "dbhost/MainUnit.h"

#include "core/Formats.h"
#include "dbhost/BackupPlan.h"
#include "dbhost/LoginSecret.h"
#include "dbhost/PgServer.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
/// A server that ran this long counts as started well: its next failure
/// waits only the first retry time again.
constexpr qint64 kStableServerMs = 60000;

// Flushes a file or a folder to disk; a descriptor opened for reading is enough for fsync on
// Linux, and a folder cannot be opened for writing.
bool syncPath(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}
} // namespace

// Reads the settings and wires the timers, but starts nothing; that waits for ServiceStart. The
// connection name holds the object's address because Qt keeps connections in one list for the
// whole process, where two live objects must not share a name.
TMolteserver::TMolteserver(const QString& programFolder, QObject* parent)
    : QObject(parent)
    , m_programFolder(programFolder)
    , m_settings(readDbHostSettings(programFolder))
    , FLogFile(programFolder)
    , m_connectionName(QStringLiteral("dbhost-admin-%1").arg(reinterpret_cast<quintptr>(this)))
{
    connect(&StartTime, &QTimer::timeout, this, &TMolteserver::StartTimeTimer);
    connect(&Timer1, &QTimer::timeout, this, &TMolteserver::Timer1Timer);
}

TMolteserver::~TMolteserver()
{
    // An object destroyed while in service still takes the dump and the server down through the
    // ordinary stop.
    if (m_state != State::Stopped && m_server)
        ServiceStop();
    closeAdminConnection();
}

// Returns false only when the operating-system account cannot be resolved. True means that the
// service is running, not that the server is: later failures to start are retried by the timer and
// show up in the log.
bool TMolteserver::ServiceStart()
{
    FTickCount = 0;
    FStartedAt = platform::now();
    for (const QString& note : std::as_const(m_settings.notes))
        FLogFile.AddLog(note);
    QString error;
    const auto account = ServiceAccount::resolve(m_settings.serviceUser, &error);
    if (!account) {
        FLogFile.AddLog(QStringLiteral("Cannot start: %1").arg(error));
        return false;
    }
    PgServer::Options options;
    options.binDir = PgServer::binDirFor(m_programFolder);
    options.dataDir = m_programFolder + QStringLiteral("data");
    options.port = m_settings.port;
    // The listen address is decided here, once, from the password setting: without a password of
    // the installation's own this is "localhost", whatever ListenAddresses says.
    options.listenAddresses = effectiveListenAddresses(m_settings);
    options.account = *account;
    m_server = std::make_unique<PgServer>(options);

    FLogFile.AddLog(QStringLiteral("Service started: server programs %1, cluster %2, port %3, user %4")
                        .arg(options.binDir, options.dataDir)
                        .arg(options.port)
                        .arg(account->name));
    if (m_settings.saPasswordCommented)
        FLogFile.AddLog(
            QStringLiteral("SaPassword in setting.ini is ignored: its line has a ';' at its start or after a "
                           "blank, as a comment would, so where the password ends cannot be told; the "
                           "server listens on the loopback address only until the password stands alone "
                           "on its line (a comment goes on a line of its own)"));
    else if (m_settings.saPasswordRefused)
        FLogFile.AddLog(QStringLiteral("SaPassword in setting.ini is ignored: it holds characters beyond Latin-1, "
                                       "which the desktops cannot store"));
    // A password refused for its characters counts as not set, so the loopback message follows its
    // own message too. The commented case is left out because its message already names the
    // loopback address.
    if (m_settings.saPasswordBuiltIn)
        FLogFile.AddLog(QStringLiteral("SaPassword in setting.ini is the built-in password, which everyone who has the "
                                       "program knows: it counts as no password, so the server listens on the "
                                       "loopback address only until a password of the installation's own is set"));
    else if (!m_settings.saPasswordSet && !m_settings.saPasswordCommented)
        FLogFile.AddLog(QStringLiteral("No SaPassword in setting.ini: the login %1 has the built-in password, so the "
                                       "server listens on the loopback address only until a password is set")
                            .arg(QLatin1String(kLoginName)));
    warnWhenSettingsOpen();
    if (!m_settings.FileFound)
        FLogFile.AddLog(QStringLiteral("No setting.ini: no backups are taken"));
    else
        FLogFile.AddLog(QStringLiteral("type:%1 everyday:%2 everyweek:%3 everymonth:%4 backuppath:%5")
                            .arg(m_settings.FBackupType)
                            .arg(m_settings.FEveryDay)
                            .arg(m_settings.FEveryWeek)
                            .arg(m_settings.FEveryMonth)
                            .arg(m_settings.FBackupPath));
    // Done before the timers run, so no dump of this object can be writing one of the files
    // removed.
    removeStalePartFiles();

    m_state = State::Idle;
    m_failures = 0;
    StartTime.start(m_timing.tickMs);
    // Makes the first start attempt at once instead of one tick later. The state must already be
    // Idle, as Stopped would make the call do nothing.
    StartTimeTimer();
    return true;
}

// Ends everything in the order of dependence: the dump and the admin connection are clients of the
// server, so they go first. A second call returns early and does not emit stopped() again.
void TMolteserver::ServiceStop()
{
    if (m_state == State::Stopped)
        return;
    StartTime.stop();
    Timer1.stop();
    if (m_dump) {
        // Without the disconnect, waitForFinished would deliver the finished signal to
        // dumpFinished, which would count the killed dump as a failed backup and set a retry.
        m_dump->disconnect(this);
        m_dump->kill();
        m_dump->waitForFinished(10000);
        m_dump.reset();
        QFile::remove(m_dumpPartFile);
        FLogFile.AddLog(QStringLiteral("Backup cancelled by the stop: %1").arg(m_dumpFile));
    }
    closeAdminConnection();
    if (m_server && m_server->isAlive()) {
        FLogFile.AddLog(QStringLiteral("Stopping the database server"));
        m_server->stop(m_timing.stopTimeoutMs);
        FLogFile.AddLog(QStringLiteral("Database server stopped"));
    }
    m_state = State::Stopped;
    FLogFile.AddLog(QStringLiteral("Service stopped"));
    emit stopped();
}

// One step of the state machine, run on each tick of StartTime and called directly where waiting
// for a tick would only cost time. It checks and returns; waiting between attempts is done with
// deadlines, not by sleeping.
void TMolteserver::StartTimeTimer()
{
    if (!m_server)
        return;
    switch (m_state) {
    case State::Idle:
        StartDatabaseServer();
        break;
    case State::Waiting:
        if (m_nextStart.hasExpired())
            StartDatabaseServer();
        break;
    case State::Starting: {
        // Checked before connecting, so a server that died early is reported with its own last
        // complaint rather than with a connection error after the full timeout.
        if (!m_server->isAlive()) {
            startFailed(QStringLiteral("the server ended: %1").arg(m_server->lastComplaint()));
            break;
        }
        QString error;
        // A successful connection is the sign that the server is ready. A failed one is normal
        // while it is still starting, so the error is used only once startTimeoutMs has passed.
        if (openAdminConnection(&error)) {
            serverUp();
        } else if (m_startClock.elapsed() >= m_timing.startTimeoutMs) {
            startFailed(QStringLiteral("the server did not answer within %1 s: %2")
                            .arg(m_timing.startTimeoutMs / 1000)
                            .arg(error));
        }
        break;
    }
    case State::Running:
        if (!m_server->isAlive()) {
            Timer1.stop();
            closeAdminConnection();
            FLogFile.AddLog(QStringLiteral("The database server has stopped: %1").arg(m_server->lastComplaint()));
            // After five failures, a run of 59 s leaves the count at 5 and the next failure is the
            // sixth, with 32 times the first wait unless the maximum is lower. A run of 60 s
            // clears the count, so the wait is the first one again.
            if (m_upClock.elapsed() >= kStableServerMs)
                m_failures = 0;
            startFailed(QStringLiteral("the server stopped while running"));
        }
        break;
    case State::Stopped:
        break;
    }
}

// Brings the server process up, or takes over one that already runs, and leaves the state at
// Starting. Each obstacle goes through startFailed, which sets the state to Waiting and the time
// of the next attempt.
void TMolteserver::StartDatabaseServer()
{
    const qint64 running = m_server->runningPostmaster();
    // Two servers must not work on one data folder, so a running one is adopted. It may answer
    // already, hence the direct call of StartTimeTimer; the state has to be Starting by then, or
    // that call would lead back here.
    if (running > 0) {
        FLogFile.AddLog(QStringLiteral("The database server already runs on the cluster (process %1)").arg(running));
        m_server->adopt(running);
        m_state = State::Starting;
        m_startClock.start();
        StartTimeTimer();
        return;
    }

    const QFileInfo program(m_server->options().binDir + QStringLiteral("postgres"));
    if (!program.isFile() || !program.isExecutable()) {
        startFailed(QStringLiteral("no database server program at %1").arg(program.filePath()));
        return;
    }
    QString error;
    switch (m_server->clusterState()) {
    case PgServer::ClusterState::Foreign:
        startFailed(QStringLiteral("%1 holds files but no database cluster; it is left as it is")
                        .arg(m_server->options().dataDir));
        return;
    case PgServer::ClusterState::Missing:
        FLogFile.AddLog(QStringLiteral("Creating the database cluster in %1").arg(m_server->options().dataDir));
        if (!m_server->initCluster(&error)) {
            startFailed(error);
            return;
        }
        // A cluster just created goes on to the same start as one that was ready.
        break;
    case PgServer::ClusterState::Ready:
        break;
    }
    // The folders come first, and the server is not started when they cannot be prepared; either
    // failure leaves its reason in error.
    if (!m_server->prepareFolders(&error) || !m_server->start(&error)) {
        startFailed(error);
        return;
    }
    FLogFile.AddLog(QStringLiteral("Starting the database server (process %1)").arg(m_server->pid()));
    m_state = State::Starting;
    m_startClock.start();
}

// Common end of each failed start and of a server lost while running. The state on entry matters:
// only from Starting is a live process of our own stopped, so the state is changed after that
// test.
void TMolteserver::startFailed(const QString& why)
{
    closeAdminConnection();
    // A server of our own that did not come up is ended before the next try;
    // one found running is left to whoever started it.
    if (m_state == State::Starting && m_server->ownsProcess() && m_server->isAlive())
        m_server->stop(10000);
    ++m_failures;
    // The wait doubles with each failure: with a first wait of 5 s it is 5, 10, 20, 40 s, until
    // maxRetryMs caps it. Holding the shift at 20 keeps the 64-bit product from overflowing
    // however long the failures go on.
    const qint64 shift = std::min(m_failures - 1, 20);
    const qint64 wait = std::min<qint64>(qint64(m_timing.firstRetryMs) << shift, m_timing.maxRetryMs);
    m_nextStart.setRemainingTime(wait);
    m_state = State::Waiting;
    // A lasting cause is written once, while the attempt line below is written each time. serverUp
    // clears the remembered text, so the same cause is told again after a good start.
    if (why != m_lastStartError)
        FLogFile.AddLog(QStringLiteral("Database server start failed: %1").arg(why));
    FLogFile.AddLog(QStringLiteral("Start attempt %1 failed; next attempt in %2 s")
                        .arg(m_failures)
                        .arg(Formats::formatFloat(double(wait) / 1000.0)));
    m_lastStartError = why;
}

// Runs once for each time the server comes up, also after a crash. The database is attached anew
// each time, first directly and then, if that fails, from Timer1.
void TMolteserver::serverUp()
{
    m_state = State::Running;
    m_upClock.start();
    m_lastStartError.clear();
    FLogFile.AddLog(QStringLiteral("Database server ready on port %1").arg(m_server->port()));
    emit serverReady();
    m_attached = false;
    m_nextAttach = QDeadlineTimer(0);
    AtachtimerTimer();
    Timer1.start(m_timing.tickMs);
}

// Housekeeping while the server is up: attach first, then delete what has expired, then back up if
// due. Each test returns early, so a later step can count on an attached database and no dump in
// progress.
void TMolteserver::Timer1Timer()
{
    ++FTickCount;
    // The first tick after ServiceStart is skipped. The count is reset only there, so a server
    // that is restarted later does not skip a tick again.
    if (FTickCount == 1 || m_state != State::Running)
        return;
    if (!m_attached) {
        if (m_nextAttach.hasExpired())
            AtachtimerTimer();
        // Asked again because the call above may just have succeeded; then this same tick goes on
        // to the backups.
        if (!m_attached)
            return;
    }
    if (m_dump)
        return;

    const QDateTime now = platform::now();
    const QDate today = now.date();
    deleteExpiredBackup(today);
    const QString todayFile = BackupPlan::fileFor(m_settings.FBackupPath, today);
    // The existing file is what stops repeats: in daily mode a backup finished at 12:05 is found
    // by the ticks up to 12:59. The deadline holds back a new try after a failure.
    if (m_settings.FBackupPath.isEmpty() || QFileInfo::exists(todayFile) || !m_nextBackup.hasExpired())
        return;
    if (!BackupPlan::isDue(m_settings, now))
        return;
    QString error;
    if (!hasSystemTables(QLatin1String(kDatabaseName), &error)) {
        // A new installation: the desktops have not made the tables yet, so
        // a backup now would hold nothing, yet count as the day's one. Asked
        // again after the wait of a failed backup.
        m_nextBackup.setRemainingTime(m_timing.backupRetryMs);
        // An error means that the question could not be answered, and backupFailed then replaces
        // the wait just set with its growing one. No error means that the tables are not there
        // yet; that is told once, until they have been found.
        if (!error.isEmpty()) {
            backupFailed(QStringLiteral("Backup failed: %1").arg(error));
        } else if (!std::exchange(m_toldNoTables, true)) {
            FLogFile.AddLog(QStringLiteral("No backup yet: the database %1 does not hold the system's tables "
                                           "(no desktop has set it up); the backup is made once it does")
                                .arg(QLatin1String(kDatabaseName)));
        }
        return;
    }
    m_toldNoTables = false;
    FLogFile.AddLog(QStringLiteral("type:%1").arg(m_settings.FBackupType));
    FLogFile.AddLog(QStringLiteral("everyday:%1").arg(m_settings.FEveryDay));
    BackupDatabase(QLatin1String(kDatabaseName), todayFile);
}

// One attach attempt and its bookkeeping. A failure doubles the wait up to maxAttachRetryMs, and
// Timer1Timer tries again when it has passed; a success clears the count.
void TMolteserver::AtachtimerTimer()
{
    FLogFile.AddLog(QStringLiteral("Start attach"));
    if (AttachDatabase(QLatin1String(kDatabaseName))) {
        m_attached = true;
        m_attachFailures = 0;
        FLogFile.AddLog(QStringLiteral("Succ attach"));
        emit databaseReady();
    } else {
        ++m_attachFailures;
        const int shift = std::min(m_attachFailures - 1, 20);
        m_nextAttach.setRemainingTime(
            std::min<qint64>(qint64(m_timing.attachRetryMs) << shift, m_timing.maxAttachRetryMs));
        FLogFile.AddLog(QStringLiteral("attach Error!"));
    }
}

// Makes sure that the login and the database exist, and can be repeated at no harm since it
// creates only what is absent. The login comes first because it becomes the owner of the database.
bool TMolteserver::AttachDatabase(const QString& name)
{
    QString error;
    if (!openAdminConnection(&error)) {
        FLogFile.AddLog(error);
        return false;
    }
    const QString login = QLatin1String(kLoginName);
    if (!applyLogin(login))
        return false;
    QVariant found;
    if (!execAdmin(
            QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = :name"), { name }, &found, &error)) {
        FLogFile.AddLog(error);
        return false;
    }
    if (found.toInt() == 0) {
        QVariant statement;
        if (!execAdmin(QStringLiteral("SELECT format('CREATE DATABASE %I OWNER %I ENCODING %L TEMPLATE template0', "
                                      "CAST(:name AS text), CAST(:owner AS text), CAST(:encoding AS text))"),
                { name, login, QStringLiteral("UTF8") }, &statement, &error)
            || !execAdmin(statement.toString(), {}, nullptr, &error)) {
            FLogFile.AddLog(QStringLiteral("Cannot create the database %1: %2").arg(name, error));
            return false;
        }
        FLogFile.AddLog(QStringLiteral("Created the database %1 owned by %2").arg(name, login));
    }
    return true;
}

// Creates the login when it is absent, and changes the password of an existing one only when
// setting.ini gives a password that its stored secret does not match. Needs the admin connection
// open.
bool TMolteserver::applyLogin(const QString& login)
{
    // The row is read by the superuser: pg_authid holds the stored secret.
    QString error;
    QVariant found;
    QVariant secret;
    // The secret is read only for a login that exists. One without a password yields an empty
    // text, which LoginSecret::matches rejects, so a set password is then applied.
    if (!execAdmin(QStringLiteral("SELECT count(*) FROM pg_authid WHERE rolname = :name"), { login }, &found, &error)
        || (found.toInt() > 0
            && !execAdmin(QStringLiteral("SELECT coalesce(rolpassword, '') FROM pg_authid WHERE rolname = :name"),
                { login }, &secret, &error))) {
        FLogFile.AddLog(error);
        return false;
    }
    const bool exists = found.toInt() > 0;
    // Without a password of its own the built-in one creates the login; an
    // existing login keeps whatever it has. A set password is applied at
    // every start where it differs.
    if (exists && (!m_settings.saPasswordSet || LoginSecret::matches(secret.toString(), m_settings.saPassword)))
        return true;

    // The password goes as the server's secret, never as itself: names and
    // passwords cannot be bound in CREATE or ALTER ROLE, so the server quotes
    // them from bound values.
    const QString hashed
        = LoginSecret::make(QSqlDatabase::database(m_connectionName, false), login, m_settings.saPassword, &error);
    QVariant statement;
    const QString form = exists ? QStringLiteral("SELECT format('ALTER ROLE %I PASSWORD %L', "
                                                 "CAST(:name AS text), CAST(:secret AS text))")
                                : QStringLiteral("SELECT format('CREATE ROLE %I LOGIN PASSWORD %L', "
                                                 "CAST(:name AS text), CAST(:secret AS text))");
    // An empty secret means that LoginSecret::make failed and left the reason in error; the chain
    // stops there, before a role could be given an empty password.
    if (hashed.isEmpty() || !execAdmin(form, { login, hashed }, &statement, &error)
        || !execAdmin(statement.toString(), {}, nullptr, &error)) {
        FLogFile.AddLog(QStringLiteral("Cannot %1 the login %2: %3")
                            .arg(exists ? QStringLiteral("change") : QStringLiteral("create"), login, error));
        return false;
    }
    FLogFile.AddLog(exists
            ? QStringLiteral("The password of the login %1 changed to SaPassword of setting.ini").arg(login)
            : QStringLiteral("Created the login %1").arg(login));
    return true;
}

void TMolteserver::warnWhenSettingsOpen()
{
    const QString file = m_programFolder + QStringLiteral("setting.ini");
    struct stat st {
    };
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return;
    // Mode 0640 has the group's read bit and is warned about; 0600 has neither bit and passes. The
    // file is only reported, its mode is not changed.
    if (st.st_mode & (S_IRGRP | S_IROTH))
        FLogFile.AddLog(QStringLiteral("Warning: %1 can be read by other users of this machine, and it holds the "
                                       "password of the login %2; make it private with: chmod 600 %1")
                            .arg(file, QLatin1String(kLoginName)));
}

// Starts a dump and returns while pg_dump is still running; dumpFinished takes the result. The
// dump goes to the ".part" name, so that an interrupted one is never taken for the day's backup.
void TMolteserver::BackupDatabase(const QString& name, const QString& file)
{
    FLogFile.AddLog(QStringLiteral("StartBack"));
    const auto fail = [this](const QString& why) { backupFailed(why); };
    m_dumpFile = file;
    m_dumpPartFile = file + QStringLiteral(".part");
    if (QFileInfo::exists(file))
        return;
    const QString folder = QFileInfo(file).absolutePath();
    QString why;
    if (!BackupPlan::makeFolder(folder, &why)) {
        fail(QStringLiteral("Backup failed: %1").arg(why));
        return;
    }

    // The file is made here, private to the service account, and pg_dump
    // writes into it through its standard output; so the account needs no
    // right on the backup folder and nobody else can read the dump.
    const QByteArray part = QFile::encodeName(m_dumpPartFile);
    // O_NOFOLLOW makes the open fail when the part name is a symbolic link, so that no file
    // elsewhere is emptied through it.
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        fail(QStringLiteral("Backup failed: cannot write %1: %2")
                 .arg(m_dumpPartFile, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    const ServiceAccount& account = m_server->options().account;
    // The mode given to open counts only for a file it creates; one left from before keeps its old
    // mode, so it is set here on the descriptor, before any data is written.
    bool owned = ::fchmod(fd, 0600) == 0;
    if (account.switchUser)
        owned = owned && ::fchown(fd, account.uid, account.gid) == 0;
    ::close(fd);
    if (!owned) {
        QFile::remove(m_dumpPartFile);
        fail(QStringLiteral("Backup failed: cannot protect %1").arg(m_dumpPartFile));
        return;
    }

    m_dump = m_server->newTool(QStringLiteral("pg_dump"));
    m_dump->setArguments(m_server->superUserArgs()
        + QStringList { QStringLiteral("--format=custom"), QStringLiteral("--dbname=") + name });
    m_dump->setStandardOutputFile(m_dumpPartFile, QIODevice::Truncate);
    connect(m_dump.get(), &QProcess::finished, this, &TMolteserver::dumpFinished);
    // QProcess sends finished only for a process that did start, so a failed start has to be
    // passed on here. Other errors, such as a crash, are followed by finished and would be handled
    // twice.
    connect(m_dump.get(), &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            dumpFinished();
    });
    m_dump->start();
}

// Judges the ended dump and either gives the file its final name or removes it. Both ways end in
// backupFinished, and the failing ones set the next try through backupFailed.
void TMolteserver::dumpFinished()
{
    if (!m_dump)
        return;
    const std::unique_ptr<QProcess> dump = std::move(m_dump);
    dump->disconnect(this);
    const QString errors = QString::fromLocal8Bit(dump->readAllStandardError()).trimmed();
    const bool ran = dump->error() != QProcess::FailedToStart && dump->exitStatus() == QProcess::NormalExit
        && dump->exitCode() == 0;
    const QFileInfo part(m_dumpPartFile);
    // A clean exit alone is not enough: an empty file is refused too. The message is what pg_dump
    // wrote to its standard error, or Qt's description when it wrote nothing.
    if (!ran || !part.isFile() || part.size() == 0) {
        QFile::remove(m_dumpPartFile);
        backupFailed(QStringLiteral("Backup failed: %1").arg(errors.isEmpty() ? dump->errorString() : errors));
        return;
    }
    // The data is flushed before the rename, so the final name cannot appear after a power cut on
    // a file whose contents never reached the disk. A rename within one folder is a single step:
    // the ".bak" is there whole or not at all.
    if (!syncPath(m_dumpPartFile)
        || ::rename(QFile::encodeName(m_dumpPartFile).constData(), QFile::encodeName(m_dumpFile).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(m_dumpPartFile);
        backupFailed(QStringLiteral("Backup failed: cannot complete %1: %2").arg(m_dumpFile, why));
        return;
    }
    // The new name is an entry of the folder, which needs a flush of its own to last.
    syncPath(QFileInfo(m_dumpFile).absolutePath());
    m_backupFailures = 0;
    m_lastBackupError.clear();
    FLogFile.AddLog(QStringLiteral("FinishBack"));
    // With the new file in place, the backup of seven days ago may go now rather than at the next
    // tick.
    deleteExpiredBackup(platform::now().date());
    emit backupFinished(m_dumpFile, true);
}

// Tells whether both tables exist in the database name. False with an empty error means that they
// are absent; false with a text means that the check failed, and the caller treats the two
// differently.
bool TMolteserver::hasSystemTables(const QString& name, QString* error)
{
    // A PostgreSQL connection belongs to one database and the admin connection is on "postgres",
    // so a short-lived one with its own name is opened here.
    const QString connection = m_connectionName + QStringLiteral("-tables");
    bool has = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
        db.setHostName(m_server->socketDir());
        db.setPort(m_server->port());
        db.setUserName(m_server->superUser());
        db.setDatabaseName(name);
        db.setConnectOptions(QStringLiteral("connect_timeout=3"));
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            // The accounts and the stock: the first tables a desktop makes.
            QSqlQuery q(db);
            // to_regclass gives null for a table that does not exist instead of raising an error,
            // so a missing table is an ordinary false.
            if (q.exec(QStringLiteral("SELECT to_regclass('public.useraccount') IS NOT NULL "
                                      "AND to_regclass('public.ic') IS NOT NULL"))
                && q.next())
                has = q.value(0).toBool();
            else
                *error = q.lastError().text();
        }
        db.close();
    }
    // Stands outside the block because Qt wants no QSqlDatabase or QSqlQuery of the connection
    // left when it is removed.
    QSqlDatabase::removeDatabase(connection);
    return has;
}

void TMolteserver::backupFailed(const QString& why)
{
    // The same failure is told once; the waits between tries grow.
    ++m_backupFailures;
    const int shift = std::min(m_backupFailures - 1, 20);
    // With a retry time of 60 s the waits are 60, 120, 240 s and so on up to maxBackupRetryMs.
    // Timer1Timer starts nothing before this deadline, even when the schedule says that a backup
    // is due.
    const qint64 wait = std::min<qint64>(qint64(m_timing.backupRetryMs) << shift, m_timing.maxBackupRetryMs);
    m_nextBackup.setRemainingTime(wait);
    if (why != m_lastBackupError)
        FLogFile.AddLog(why);
    FLogFile.AddLog(QStringLiteral("Backup attempt %1 failed; next attempt in %2 s")
                        .arg(m_backupFailures)
                        .arg(Formats::formatFloat(double(wait) / 1000.0)));
    m_lastBackupError = why;
    emit backupFinished(m_dumpFile, false);
}

// Called on the ticks that reach the backup step and after each good backup;
// BackupPlan::expiredBackup decides, and gives nothing without a backup folder. A file that cannot
// be removed is left for the next call.
void TMolteserver::deleteExpiredBackup(const QDate& today)
{
    const QString expired = BackupPlan::expiredBackup(m_settings.FBackupPath, today);
    if (expired.isEmpty())
        return;
    if (QFile::remove(expired))
        FLogFile.AddLog(QStringLiteral("Deleted the old backup %1").arg(expired));
}

// Clears what a service that ended in the middle of a dump left behind. Finished backups do not
// match the pattern, as their names end in ".bak".
void TMolteserver::removeStalePartFiles()
{
    if (m_settings.FBackupPath.isEmpty())
        return;
    const QDir folder(m_settings.FBackupPath);
    const QStringList parts = folder.entryList({ QStringLiteral("*.bak.part") }, QDir::Files | QDir::Hidden);
    for (const QString& name : parts) {
        if (QFile::remove(folder.filePath(name)))
            FLogFile.AddLog(QStringLiteral("Removed the unfinished backup %1").arg(folder.filePath(name)));
    }
}

// Makes the admin connection usable: an open one is kept if it still answers, otherwise it is
// opened again under the same name. It serves both as the readiness test during the start and as
// the first step of AttachDatabase.
bool TMolteserver::openAdminConnection(QString* error)
{
    if (QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            // isOpen knows only this side of the connection; a query shows whether the server is
            // still at the other end, for instance after a restart.
            QSqlQuery ping(db);
            if (ping.exec(QStringLiteral("SELECT 1")))
                return true;
            db.close();
        }
    }
    QSqlDatabase db = QSqlDatabase::contains(m_connectionName)
        ? QSqlDatabase::database(m_connectionName, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    // libpq takes a host that begins with '/' as the folder of a Unix socket, so this does not
    // depend on the addresses the server listens on.
    db.setHostName(m_server->socketDir());
    db.setPort(m_server->port());
    db.setUserName(m_server->superUser());
    db.setPassword(QString());
    // This database is made together with the cluster, so it can be reached before the program's
    // own database exists.
    db.setDatabaseName(QStringLiteral("postgres"));
    db.setConnectOptions(QStringLiteral("connect_timeout=3"));
    if (db.open())
        return true;
    *error = db.lastError().text();
    return false;
}

void TMolteserver::closeAdminConnection()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        // The handle lives in its own block so that it is gone before removeDatabase, which
        // otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

// Runs one statement on the admin connection. Without values it goes to the server directly and
// firstValue is left untouched; with values it is prepared, and firstValue receives the first
// column of the first row, or an invalid QVariant when there is no row.
bool TMolteserver::execAdmin(const QString& sql, const QVariantList& values, QVariant* firstValue, QString* error)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    if (values.isEmpty()) {
        // Statements the server cannot prepare (CREATE ROLE, CREATE DATABASE).
        if (!query.exec(sql)) {
            *error = query.lastError().text();
            return false;
        }
        return true;
    }
    if (!query.prepare(sql)) {
        *error = query.lastError().text();
        return false;
    }
    // Values are bound by position, so their order in the list must be that of the placeholders in
    // the text; the names there only help the reader.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    if (firstValue)
        *firstValue = query.next() ? query.value(0) : QVariant();
    return true;
}
