#pragma once

#include "core/db/SqlDialect.h"

#include <QString>

namespace platform {
class IniFile;
}

/// The database connection as setting.ini section `system` describes it:
/// `provider` ("sqlite" or "postgresql"; absent means PostgreSQL),
/// `servername` (PostgreSQL host with an optional ",port", 7788 when none,
/// "." for this machine; for SQLite the database file, relative to the
/// program folder unless absolute), `username` and `password` (DES
/// hexadecimal text under the installation's DES key).
struct ConnectionSettings {
    DbBackend backend = DbBackend::PostgreSQL;
    QString userName = QStringLiteral("sa");
    QString password; // plain text, in memory only
    QString serverName = QStringLiteral(".");

    /// Reads section `system`; throws AppError when the stored password is
    /// not hexadecimal text.
    static ConnectionSettings read(const platform::IniFile& ini, const QString& desKey);
    /// Writes section `system` (the password DES-encrypted); false when the
    /// file cannot be written.
    bool write(platform::IniFile& ini, const QString& desKey) const;

    /// The connection string for doVerud.
    [[nodiscard]] QString connectionString() const;
};

/// The file name of the embedded database a new installation starts on.
QString defaultSqliteFile();
