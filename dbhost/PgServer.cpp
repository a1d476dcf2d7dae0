/*
 * Makes, starts, watches and stops one PostgreSQL server on one data folder, and builds the tool
 * processes that talk to it. A server is either a child held in m_process or one adopted by its
 * process number in m_adoptedPid, and the status and stop code checks for the child first.
 * prepareFolders() must have run before a start, since the server does not make its socket folder
 * itself. m_port and m_socketDir hold where the current server listens; start() resets them from
 * the options and adopt() reads them from the lock file. Child output passes through readOutput()
 * into m_tail, from which lastComplaint() builds the failure text.
 */
#include "dbhost/PgServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Upper bound of m_tail. It is larger than the six lines lastComplaint() shows, because that
// method drops session lines and routine progress first.
constexpr int kTailLines = 20;

bool processExists(qint64 pid)
{
    // kill() gives 0 and negative numbers a group meaning (0 is the caller's own process group),
    // so they must never get that far.
    if (pid <= 0)
        return false;
    // Signal 0 delivers nothing and only tests whether the process can be signalled. A zombie
    // still passes, so callers pair this with isPostgresProcess().
    if (::kill(static_cast<pid_t>(pid), 0) == 0)
        return true;
    // EPERM means the process is there but belongs to another user.
    return errno == EPERM;
}

/// Whether `pid` runs a PostgreSQL server program (and is not a zombie).
bool isPostgresProcess(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The text reads like "123 (postgres) S 1 ...": the brackets are at 4 and 13, so the state
    // letter is at 13 + 2 = 15. The last ')' is searched for because a program name may itself
    // contain brackets.
    const QByteArray text = stat.readAll();
    const int open = text.indexOf('(');
    const int close = text.lastIndexOf(')');
    if (open < 0 || close < open || close + 2 >= text.size())
        return false;
    const QByteArray comm = text.mid(open + 1, close - open - 1);
    const char state = text.at(close + 2);
    // Z is a zombie and X a dead process: the number is still listed, but no server runs behind
    // it.
    if (state == 'Z' || state == 'X')
        return false;
    return comm == "postgres" || comm == "postmaster";
}

/// A value of the server's folder list setting, quoted when it holds blanks
/// or commas.
QString quotedDirectory(const QString& dir)
{
    // The server splits this setting at commas, so an unquoted "/srv/a,b" would be read as two
    // folders. With quotes it stays one, and a quote inside the name is doubled.
    if (!dir.contains(QLatin1Char(' ')) && !dir.contains(QLatin1Char(',')))
        return dir;
    QString quoted = dir;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

/// The server's own lines read "<time> [<process>] LEVEL: text"; lines of a
/// client's session carry "(user@database)" after the process, so that
/// what one client did wrong can be told from the server's own trouble.
const char kLinePrefix[] = "%m [%p] %q(%u@%d) ";

// The server uses the first line that matches a login. The trust line relies on the 0700 mode of
// the socket folder and on the socket permissions start() passes, so these must change together.
// Only initCluster() writes this text; an edit here does not reach a cluster that already exists.
const char kHba[] = "# Written by the database host service.\n"
                    "# The socket folder is private to the service account, which logs in\n"
                    "# there as the superuser; every login over TCP needs its password.\n"
                    "local   all   all                  trust\n"
                    "host    all   all   127.0.0.1/32   scram-sha-256\n"
                    "host    all   all   ::1/128        scram-sha-256\n"
                    "host    all   all   0.0.0.0/0      scram-sha-256\n"
                    "host    all   all   ::/0           scram-sha-256\n";
} // namespace

// pickSocketDir() reads m_options, so the class must declare m_options before m_socketDir: members
// are initialised in the order of declaration.
PgServer::PgServer(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_socketDir(pickSocketDir())
    , m_port(m_options.port)
{
}

// An adopted server is stopped here too. The wait can reach 45 seconds: 30 for the fast shutdown,
// then 10 and 5 for the harder signals.
PgServer::~PgServer()
{
    if (isAlive())
        stop(30000);
}

// The result ends with '/', because the tool names are appended to it directly. Only `postgres` is
// looked for; initdb and the other tools are then taken from the same folder.
QString PgServer::binDirFor(const QString& programFolder)
{
    const QString own = programFolder + QStringLiteral("binn/");
    const QFileInfo server(own + QStringLiteral("postgres"));
    if (server.isFile() && server.isExecutable())
        return own;
    return QStringLiteral("/usr/lib/postgresql/15/bin/");
}

QString PgServer::pickSocketDir() const
{
    // A socket path must fit in 107 bytes; a deep program folder gets a
    // private folder of its own under the temporary folder instead.
    const QString inData = m_options.dataDir;
    // For port 5432 the socket name adds 14 bytes, so a data folder path of up to 85 bytes is used
    // as it is (99 in total), and one of 86 moves to the temporary folder. The encoded bytes
    // count, not the characters.
    const QString socket = inData + QStringLiteral("/.s.PGSQL.%1").arg(m_options.port);
    if (QFile::encodeName(socket).size() < 100)
        return inData;
    return QDir::tempPath() + QStringLiteral("/molteserver-%1").arg(m_options.port);
}

// Ready rests on PG_VERSION, which initdb writes. An existing but empty folder counts as Missing
// because initdb accepts one. Anything else is Foreign; hidden entries count, so a single dot file
// is enough.
PgServer::ClusterState PgServer::clusterState() const
{
    const QDir dir(m_options.dataDir);
    if (!dir.exists())
        return ClusterState::Missing;
    if (QFileInfo(dir.filePath(QStringLiteral("PG_VERSION"))).isFile())
        return ClusterState::Ready;
    if (dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return ClusterState::Missing;
    return ClusterState::Foreign;
}

bool PgServer::prepareFolders(QString* error)
{
    const QByteArray data = QFile::encodeName(m_options.dataDir);
    // mkdir makes the last level only, so the parent folder must exist.
    if (!QFileInfo(m_options.dataDir).isDir()) {
        if (::mkdir(data.constData(), 0700) != 0) {
            *error
                = QStringLiteral("cannot make %1: %2").arg(m_options.dataDir, QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
    }
    if (!m_options.account.handOver(m_options.dataDir, error))
        return false;
    // The mode is set on an existing folder as well: PostgreSQL refuses to start on a data folder
    // that is open to other users.
    if (::chmod(data.constData(), 0700) != 0) {
        *error
            = QStringLiteral("cannot protect %1: %2").arg(m_options.dataDir, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if (m_socketDir != m_options.dataDir) {
        // A folder under the shared temporary folder: made here, or else it
        // must be a real folder of the account or of this service, never
        // one someone else prepared.
        const QByteArray sock = QFile::encodeName(m_socketDir);
        // EEXIST is accepted because an earlier run may have left the folder; the ownership test
        // below then decides.
        if (::mkdir(sock.constData(), 0700) != 0 && errno != EEXIST) {
            *error = QStringLiteral("cannot make %1: %2").arg(m_socketDir, QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        struct stat st {
        };
        // lstat does not follow a symbolic link, so a link under this name fails the folder test
        // instead of leading elsewhere.
        if (::lstat(sock.constData(), &st) != 0 || !S_ISDIR(st.st_mode)
            || (st.st_uid != m_options.account.uid && st.st_uid != ::geteuid())) {
            *error = QStringLiteral("the socket folder %1 is not the service's own").arg(m_socketDir);
            return false;
        }
        if (!m_options.account.handOverFile(m_socketDir, error) || ::chmod(sock.constData(), 0700) != 0) {
            // A failed chmod leaves no text of its own, while a message from handOverFile() is
            // kept. This works only when the caller passes in an empty string.
            if (error->isEmpty())
                *error = QStringLiteral("cannot protect %1").arg(m_socketDir);
            return false;
        }
    }
    // The account must be able to reach its folder through the program folder.
    const QFileInfo parent(QFileInfo(m_options.dataDir).absolutePath());
    const auto perms = parent.permissions();
    // On a folder the execute bit is the right to pass through it. A parent of mode 0750 with
    // another owner and another group therefore shuts the account out.
    const bool reachable = (perms & QFileDevice::ExeOther) || parent.ownerId() == m_options.account.uid
        || ((perms & QFileDevice::ExeGroup) && parent.groupId() == m_options.account.gid);
    if (m_options.account.switchUser && !reachable) {
        *error = QStringLiteral("%1 is closed to the service user %2")
                     .arg(parent.absoluteFilePath(), m_options.account.name);
        return false;
    }
    return true;
}

bool PgServer::initCluster(QString* error)
{
    if (!prepareFolders(error))
        return false;
    QProcess initdb;
    initdb.setProcessEnvironment(m_options.account.environment());
    // The modifier runs in the child between fork and exec, so it affects initdb and not the
    // service.
    initdb.setChildProcessModifier(m_options.account.childSetup());
    initdb.setWorkingDirectory(m_options.dataDir);
    initdb.setProcessChannelMode(QProcess::MergedChannels);
    // No superuser password is given. initdb accepts that only because local logins use trust;
    // with a password method for both local and host logins it would stop and demand one.
    initdb.start(m_options.binDir + QStringLiteral("initdb"),
        { QStringLiteral("-D"), m_options.dataDir, QStringLiteral("-U"), superUser(), QStringLiteral("-E"),
            QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-A"),
            QStringLiteral("scram-sha-256"), QStringLiteral("--auth-local=trust") });
    if (!initdb.waitForStarted(30000)) {
        *error = QStringLiteral("cannot run initdb: %1").arg(initdb.errorString());
        return false;
    }
    initdb.waitForFinished(300000);
    const QString output = QString::fromLocal8Bit(initdb.readAll()).trimmed();
    if (initdb.exitStatus() != QProcess::NormalExit || initdb.exitCode() != 0) {
        if (initdb.state() != QProcess::NotRunning) {
            initdb.kill();
            initdb.waitForFinished(5000);
        }
        *error = QStringLiteral("initdb failed: %1").arg(output.right(2000));
        return false;
    }

    QFile hba(m_options.dataDir + QStringLiteral("/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) || hba.write(kHba) < 0 || !hba.flush()) {
        *error = QStringLiteral("cannot write %1: %2").arg(hba.fileName(), hba.errorString());
        return false;
    }
    hba.close();
    // The service wrote this file under its own user, so it goes to the account that the server
    // runs as and must read it.
    return m_options.account.handOverFile(hba.fileName(), error);
}

// Returns 0 when no server runs on the data folder. The lock file alone proves nothing: it
// survives a crash, and its number may since belong to another program. Unreadable text converts
// to 0 and is refused as well.
qint64 PgServer::runningPostmaster() const
{
    QFile pidFile(m_options.dataDir + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    const qint64 pid = pidFile.readLine().trimmed().toLongLong();
    if (!processExists(pid) || !isPostgresProcess(pid))
        return 0;
    return pid;
}

void PgServer::adopt(qint64 pid)
{
    // Destroying a QProcess kills a child that still runs, so this may be called only when the
    // service's own server has ended.
    m_process.reset();
    m_adoptedPid = pid;
    m_stopping = false;
    // The lock file tells where that server listens: line 4 the port, line 5
    // the socket folder.
    QFile pidFile(m_options.dataDir + QStringLiteral("/postmaster.pid"));
    if (pidFile.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = pidFile.readAll().split('\n');
        // The lock file is filled in while the server starts. With fewer than five lines the
        // present port and socket folder stay as they are.
        if (lines.size() > 4) {
            const int port = lines.at(3).trimmed().toInt();
            const QString socket = QFile::decodeName(lines.at(4).trimmed());
            if (port > 0)
                m_port = port;
            if (!socket.isEmpty())
                m_socketDir = socket;
        }
    }
}

// True means only that the program was launched, not that it answers connections yet. A later exit
// is reported by serverExited(), unless stop() caused it.
bool PgServer::start(QString* error)
{
    m_adoptedPid = 0;
    m_stopping = false;
    m_tail.clear();
    // An earlier adopt() may have replaced both values with those of another server.
    m_port = m_options.port;
    m_socketDir = pickSocketDir();
    m_process = std::make_unique<QProcess>();
    QProcess* process = m_process.get();
    process->setProcessEnvironment(m_options.account.environment());
    process->setChildProcessModifier(m_options.account.childSetup());
    process->setWorkingDirectory(m_options.dataDir);
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, &QProcess::readyReadStandardOutput, this, &PgServer::readOutput);
    m_exit.clear();
    connect(process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // The last output must be in m_tail before serverExited() goes out, so that a receiver
        // calling lastComplaint() sees the reason.
        readOutput();
        m_exit = status == QProcess::CrashExit ? QStringLiteral("ended by a signal")
                                               : QStringLiteral("ended with code %1").arg(code);
        if (!m_stopping)
            emit serverExited();
    });
    // Settings given on the command line override postgresql.conf, so editing these there has no
    // effect.
    process->start(m_options.binDir + QStringLiteral("postgres"),
        { QStringLiteral("-D"), m_options.dataDir, QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-c"),
            QStringLiteral("listen_addresses=") + m_options.listenAddresses, QStringLiteral("-c"),
            QStringLiteral("unix_socket_directories=") + quotedDirectory(m_socketDir), QStringLiteral("-c"),
            QStringLiteral("unix_socket_permissions=0700"), QStringLiteral("-c"),
            QStringLiteral("log_line_prefix=") + QLatin1String(kLinePrefix) });
    if (!process->waitForStarted(30000)) {
        *error = QStringLiteral("cannot run %1: %2").arg(process->program(), process->errorString());
        m_process.reset();
        return false;
    }
    return true;
}

void PgServer::readOutput()
{
    if (!m_process)
        return;
    const QByteArray chunk = m_process->readAllStandardOutput();
    if (chunk.isEmpty())
        return;
    // The server's own messages go on to the journal beside the service's.
    std::fwrite(chunk.constData(), 1, static_cast<size_t>(chunk.size()), stderr);
    std::fflush(stderr);
    for (const QByteArray& line : chunk.split('\n')) {
        const QString text = QString::fromLocal8Bit(line).trimmed();
        if (!text.isEmpty())
            m_tail.append(text);
    }
    while (m_tail.size() > kTailLines)
        m_tail.removeFirst();
}

QString PgServer::lastComplaint() const
{
    // Lines look like "2026-03-15 12:00:00.000 UTC [123] FATAL:  text"; the
    // stamp and process number go, so that one failure reads the same on
    // every attempt.
    static const QRegularExpression level(QStringLiteral("\\b(PANIC|FATAL|ERROR|WARNING|LOG|DETAIL|HINT):\\s+"));
    // Matches the "(user@database)" part that kLinePrefix adds for client sessions; the two must
    // change together.
    static const QRegularExpression session(QStringLiteral("^\\S+ \\S+ \\S+ \\[\\d+\\] \\("));
    QStringList lines;
    for (const QString& line : m_tail) {
        // A client's failed login or statement, maybe long ago, says nothing
        // about why the server ended.
        if (session.match(line).hasMatch())
            continue;
        // Lines without a level, such as those printed before logging is set up, are kept whole.
        const QRegularExpressionMatch match = level.match(line);
        const QString text
            = match.hasMatch() ? match.captured(1) + QStringLiteral(": ") + line.mid(match.capturedEnd()) : line;
        // Routine progress lines say nothing about a failure.
        const bool routine = text.startsWith(QLatin1String("LOG: ")) && !text.contains(QLatin1String("could not"))
            && !text.contains(QLatin1String("failed")) && !text.contains(QLatin1String("terminated"));
        if (!routine)
            lines.append(text.simplified());
    }
    // Keeps the last six lines: of nine, mid(3) drops the first three; with four, the bound of 0
    // keeps them all.
    QString complaint = lines.mid(std::max<qsizetype>(0, lines.size() - 6)).join(QStringLiteral(" / "));
    if (!m_exit.isEmpty())
        complaint = complaint.isEmpty() ? m_exit : m_exit + QStringLiteral(": ") + complaint;
    return complaint;
}

bool PgServer::isAlive() const
{
    if (m_process)
        return m_process->state() != QProcess::NotRunning;
    // An adopted server is not a child and sends no exit signal, so its end shows only when this
    // is asked. The program name is checked each time because the number can be reused.
    return m_adoptedPid > 0 && processExists(m_adoptedPid) && isPostgresProcess(m_adoptedPid);
}

qint64 PgServer::pid() const
{
    if (m_process)
        return m_process->processId();
    return m_adoptedPid;
}

void PgServer::stop(int timeoutMs)
{
    // Must be set before the process ends, or the finished handler would report a wanted stop as
    // serverExited().
    m_stopping = true;
    stopProcess(timeoutMs);
    // A socket folder of its own goes with the server (only when empty).
    if (m_socketDir != m_options.dataDir)
        ::rmdir(QFile::encodeName(m_socketDir).constData());
}

void PgServer::stopProcess(int timeoutMs)
{
    // The signals get harder step by step. SIGINT is the fast shutdown, which ends the sessions
    // and closes the database in order; SIGQUIT quits at once and leaves recovery to the next
    // start; the kill comes last. With a timeout of 120000 ms the whole can block for 135 seconds.
    if (m_process) {
        if (m_process->state() != QProcess::NotRunning) {
            const auto pid = static_cast<pid_t>(m_process->processId());
            ::kill(pid, SIGINT);
            if (!m_process->waitForFinished(timeoutMs)) {
                ::kill(pid, SIGQUIT);
                if (!m_process->waitForFinished(10000)) {
                    m_process->kill();
                    m_process->waitForFinished(5000);
                }
            }
        }
        // Has to come before the reset, since readOutput() does nothing without m_process.
        readOutput();
        m_process.reset();
        return;
    }
    if (m_adoptedPid <= 0)
        return;
    const auto pid = static_cast<pid_t>(m_adoptedPid);
    // waitForFinished() works only for an own child, so the end of an adopted server is polled for
    // every 100 ms.
    const auto waitGone = [pid](int ms) {
        for (int waited = 0; waited < ms; waited += 100) {
            if (!processExists(pid) || !isPostgresProcess(pid))
                return true;
            QThread::msleep(100);
        }
        return false;
    };
    if (isPostgresProcess(pid)) {
        ::kill(pid, SIGINT);
        if (!waitGone(timeoutMs)) {
            ::kill(pid, SIGQUIT);
            if (!waitGone(10000)) {
                ::kill(pid, SIGKILL);
                waitGone(5000);
            }
        }
    }
    m_adoptedPid = 0;
}

// The process is returned ready but not started; the caller owns it and adds the arguments. It
// runs as the same account as the server, which is what lets it enter the private socket folder.
std::unique_ptr<QProcess> PgServer::newTool(const QString& tool) const
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(m_options.binDir + tool);
    process->setProcessEnvironment(m_options.account.environment());
    process->setChildProcessModifier(m_options.account.childSetup());
    process->setWorkingDirectory(m_options.dataDir);
    return process;
}

// A host that begins with '/' is taken as a socket folder, so the tool logs in through the local
// trust line without a password. The values change with start() and adopt(), so fetch them anew
// for each run.
QStringList PgServer::superUserArgs() const
{
    return { QStringLiteral("-h"), m_socketDir, QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"),
        superUser() };
}
