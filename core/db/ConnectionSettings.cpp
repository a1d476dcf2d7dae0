/*
 * Moves the database settings between the ini section `system`, a ConnectionSettings value and a
 * connection string. read() and write() mirror each other, with the password encrypted in the ini
 * and plain in memory, so both need the same `desKey`. connectionString() then puts the four
 * fields into the template of ConnectionString.
 */
#include "core/db/ConnectionSettings.h"

#include "core/DesEx.h"
#include "core/db/ConnectionString.h"
#include "platform/IniFile.h"

namespace {
const QString kSystem = QStringLiteral("system");
}

QString defaultSqliteFile()
{
    return QStringLiteral("doVerud.db");
}

ConnectionSettings ConnectionSettings::read(const platform::IniFile& ini, const QString& desKey)
{
    ConnectionSettings s;
    // Provider and server may carry a trailing comment; the login and its
    // password are taken whole.
    s.backend = SqlDialect::backendFromName(ini.readValue(kSystem, QStringLiteral("provider")));
    s.userName = ini.readString(kSystem, QStringLiteral("username"), QStringLiteral("sa"));
    s.password = DesDecryptHex(ini.readString(kSystem, QStringLiteral("password"), desKey), desKey);
    s.serverName = ini.readValue(kSystem, QStringLiteral("servername"), QStringLiteral("."));
    return s;
}

bool ConnectionSettings::write(platform::IniFile& ini, const QString& desKey) const
{
    // The && chain stops at the first key that fails, so the keys after it are not attempted.
    return ini.writeString(kSystem, QStringLiteral("provider"), SqlDialect::backendName(backend))
        && ini.writeString(kSystem, QStringLiteral("username"), userName)
        && ini.writeString(kSystem, QStringLiteral("password"), DesEncryptHex(password, desKey))
        && ini.writeString(kSystem, QStringLiteral("servername"), serverName);
}

QString ConnectionSettings::connectionString() const
{
    // The names on the left must match the words in templateText(); fill() skips one it cannot
    // find, and its field would be missing from the result.
    return ConnectionString::fill(ConnectionString::templateText(),
                                  {{QStringLiteral("lindelprovider"), SqlDialect::backendName(backend)},
                                   {QStringLiteral("lindelusername"), userName},
                                   {QStringLiteral("lindelpass"), password},
                                   {QStringLiteral("lindelservername"), serverName}});
}
