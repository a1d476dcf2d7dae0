/*
 * Runs a separate PostgreSQL server through a shell script that learns its port and folder from
 * environment variables. The constructor picks the port, derives the folder from it and starts the
 * server; the destructor stops it. Start, stop and the header's down and up all go through
 * script(), while SQL goes through TestDb on the same port. A failure leaves its reason in
 * m_error, which a later success does not clear.
 */
#include "tests/support/PrivatePgServer.h"

#include "tests/support/TestDb.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
/// A TCP port of 127.0.0.1 that nothing listens on now.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The port in the zeroed address is 0, so bind() lets the kernel pick one and getsockname()
    // tells which.
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}
} // namespace

PrivatePgServer::PrivatePgServer()
    : m_port(freePort())
{
    if (m_port == 0) {
        m_error = QStringLiteral("no free port");
        return;
    }
    // Directly under /tmp: the server runs as an unprivileged user, who must
    // reach the folder.
    m_dir = QStringLiteral("/tmp/stockdesk-private-pg-%1").arg(m_port);
    m_ok = script(QStringLiteral("start"));
}

PrivatePgServer::~PrivatePgServer()
{
    // Stop also runs after a failed start, to clear what it may have left; port 0 means no start
    // was tried.
    if (m_port != 0)
        script(QStringLiteral("stop"));
}

bool PrivatePgServer::script(const QString& command)
{
    const QString source = qEnvironmentVariable("SD_SOURCE_DIR");
    if (source.isEmpty()) {
        m_error = QStringLiteral("SD_SOURCE_DIR not set");
        return false;
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SD_TEST_PG_PORT"), QString::number(m_port));
    env.insert(QStringLiteral("SD_TEST_PG_DIR"), m_dir);
    process.setProcessEnvironment(env);
    process.start(source + QStringLiteral("/scripts/pg-test-server.sh"), { command });
    // waitForFinished() is false after two minutes and also when the script could not be launched.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("pg-test-server.sh %1: %2")
                      .arg(command, QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

bool PrivatePgServer::exec(const QString& sql, const QString& database)
{
    return TestDb::adminExec(sql, &m_error, m_port, database);
}
