#pragma once

#include <QString>

/// A PostgreSQL server of one test's own (scripts/pg-test-server.sh on a free
/// port and in a folder of its own), for tests that stop or restart a
/// server: the suite's shared server is never touched. Its superuser is
/// "sdtest" with password "sdtest". Started by the constructor, stopped and
/// removed with the object.
class PrivatePgServer
{
public:
    PrivatePgServer();
    ~PrivatePgServer();
    PrivatePgServer(const PrivatePgServer&) = delete;
    PrivatePgServer& operator=(const PrivatePgServer&) = delete;

    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] const QString& error() const { return m_error; }
    [[nodiscard]] int port() const { return m_port; }
    /// The server's own log file.
    [[nodiscard]] QString logFile() const { return m_dir + QStringLiteral("/server.log"); }

    /// Stops the server as an administrator would: every session is ended.
    bool down() { return script(QStringLiteral("down")); }
    /// Starts the stopped server again on the same data.
    bool up() { return script(QStringLiteral("up")); }
    bool restart() { return down() && up(); }

    /// Runs one statement as the superuser on `database`.
    bool exec(const QString& sql, const QString& database = QStringLiteral("postgres"));

private:
    bool script(const QString& command);

    int m_port = 0;
    QString m_dir;
    QString m_error;
    bool m_ok = false;
};
