/*
 * Turns setting.ini into a DbHostSettings that the service can use without further checks of its
 * ranges. Each value starts at its default and is replaced only when the file gives an acceptable
 * one, so a bad line costs that one setting and not the start. Refused numbers and folders leave a
 * line in notes, while a refused password sets one of the saPassword flags instead. Only
 * saPasswordSet lets effectiveListenAddresses go beyond the loopback address.
 */
#include "dbhost/DbHostSettings.h"

#include "core/DesEx.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

QString normalisedBackupPath(const QString& value, const QString& programFolder)
{
    QString path = value.trimmed();
    // With the program folder /opt/db/, an empty value gives /opt/db/, "bak" gives /opt/db/bak/
    // and "/srv/bak" gives /srv/bak/. The closing '/' is needed because file names are appended to
    // the result directly.
    if (path.isEmpty())
        path = programFolder;
    else if (QDir::isRelativePath(path))
        path = programFolder + path;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

namespace
{

/// Reads the integer `key` of `section` into `value` when it is present and
/// within [low, high]; anything else keeps `value` (the default) and notes
/// what was refused.
void readNumber(const platform::IniFile& ini, const QString& section, const QString& key, int low, int high,
    const QString& range, int& value, QStringList& notes)
{
    if (!ini.valueExists(section, key))
        return;
    const QString text = ini.readValue(section, key);
    bool ok = false;
    const int number = text.toInt(&ok);
    if (ok && number >= low && number <= high) {
        value = number;
        return;
    }
    // An EveryDay of 25 parses, so the note gives the range; "noon" does not, so the note says it
    // is not a number. The value printed last is the default still held.
    notes << QStringLiteral("setting.ini: %1=%2 is refused (%3); %4 is used instead")
                 .arg(key, text, ok ? range : QStringLiteral("not a number"))
                 .arg(value);
}

/// True when a backup folder can be there: it is a folder, or it can be made
/// (the nearest part of its path that exists is a folder).
bool canHoldBackups(const QString& folder)
{
    QString path = QDir::cleanPath(folder);
    // Climbs towards the root until something exists. For /srv/a/b with only /srv present it stops
    // at /srv, and the answer is whether that is a folder. A path that is its own parent ends the
    // climb.
    while (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            return false;
        path = parent;
    }
    return QFileInfo(path).isDir();
}

} // namespace

DbHostSettings readDbHostSettings(const QString& programFolder)
{
    DbHostSettings s;
    const QString fileName = programFolder + QStringLiteral("setting.ini");
    if (!QFileInfo(fileName).isFile())
        return s;

    const platform::IniFile ini(fileName);
    s.FileFound = true;
    const QString backup = QStringLiteral("Backup");
    s.FBackupType = 1;
    s.FEveryDay = 12;
    s.FEveryWeek = 1;
    s.FEveryMonth = 1;
    if (ini.valueExists(backup, QStringLiteral("BackupType"))) {
        const QString type = ini.readValue(backup, QStringLiteral("BackupType"));
        bool isNumber = false;
        const int number = type.toInt(&isNumber);
        if (!isNumber) {
            s.notes << QStringLiteral("setting.ini: BackupType=%1 is refused (not a number); 1 (daily) is used instead")
                           .arg(type);
        } else {
            s.FBackupType = number;
            // An unknown number is kept, not replaced by the default: BackupPlan::isDue answers
            // false for it, which switches backups off.
            if (number < 1 || number > 3)
                s.notes << QStringLiteral("setting.ini: BackupType=%1 is not 1 (daily), 2 (weekly) or 3 (monthly): "
                                          "no backups are taken")
                               .arg(type);
        }
    }
    readNumber(
        ini, backup, QStringLiteral("EveryDay"), 0, 23, QStringLiteral("an hour is 0 to 23"), s.FEveryDay, s.notes);
    readNumber(ini, backup, QStringLiteral("EveryWeek"), 1, 7, QStringLiteral("a weekday is 1 Monday to 7 Sunday"),
        s.FEveryWeek, s.notes);
    readNumber(ini, backup, QStringLiteral("EveryMonth"), 1, 31, QStringLiteral("a day of the month is 1 to 31"),
        s.FEveryMonth, s.notes);
    const QString path = ini.readValue(backup, QStringLiteral("backuppath"));
    s.FBackupPath = normalisedBackupPath(path, programFolder);
    if (!canHoldBackups(s.FBackupPath)) {
        s.FBackupPath = programFolder;
        s.notes << QStringLiteral("setting.ini: backuppath=%1 is refused (not a folder, nor one that can be made); "
                                  "the program folder %2 is used instead")
                       .arg(path, programFolder);
    }

    const QString install = QStringLiteral("Install");
    const QString password = ini.readString(install, QStringLiteral("SaPassword"));
    // Tested in this order, at most one flag is set. In the three refusing branches saPassword
    // keeps the built-in value and saPasswordSet stays false. The password is never put into a
    // note, since notes go to the log.
    if (platform::IniFile::withoutTrailingComment(password) != password) {
        s.saPasswordCommented = true;
    } else if (!password.isEmpty() && !DesKeepsText(password)) {
        s.saPasswordRefused = true;
    } else if (password == DbHostSettings::builtInPassword()) {
        s.saPasswordBuiltIn = true;
    } else if (!password.isEmpty()) {
        s.saPassword = password;
        s.saPasswordSet = true;
    }
    readNumber(
        ini, install, QStringLiteral("ServerPort"), 1, 65535, QStringLiteral("a port is 1 to 65535"), s.port, s.notes);
    const QString listen = ini.readValue(install, QStringLiteral("ListenAddresses"));
    if (!listen.isEmpty())
        s.listenAddresses = listen;
    const QString user = ini.readValue(install, QStringLiteral("ServiceUser"));
    if (!user.isEmpty())
        s.serviceUser = user;
    return s;
}
