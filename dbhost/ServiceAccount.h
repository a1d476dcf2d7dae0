#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <functional>
#include <optional>
#include <sys/types.h>

/// The operating-system account that runs the database server. PostgreSQL
/// refuses to run as root, so a service started as root runs the server and
/// its tools as this account and hands it the folders the server writes.
/// Started as any other user, the service runs everything as itself.
struct ServiceAccount {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    QString home;
    /// True when the service must switch to this account for its children.
    bool switchUser = false;

    /// The account for `configuredName` when the service runs as root, else
    /// the service's own account; nullopt with `error` when the configured
    /// account does not exist or is root itself.
    static std::optional<ServiceAccount> resolve(const QString& configuredName, QString* error);

    /// Gives `path` and everything under it to the account (symbolic links
    /// themselves, not their targets). Does nothing unless `switchUser`.
    bool handOver(const QString& path, QString* error) const;

    /// Gives one file to the account. Does nothing unless `switchUser`.
    bool handOverFile(const QString& path, QString* error) const;

    /// Runs in a child process between fork and exec: a session of its own
    /// (so a Ctrl+C at the service's terminal does not reach the server
    /// around the service), files private to the account, and the switch to
    /// the account. A child that cannot switch ends at once with code 127.
    [[nodiscard]] std::function<void()> childSetup() const;

    /// Environment for children: HOME, USER and LOGNAME of the account.
    [[nodiscard]] QProcessEnvironment environment() const;
};
