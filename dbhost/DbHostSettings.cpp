#include "dbhost/DbHostSettings.h"

#include "core/DesEx.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

QString normalisedBackupPath(const QString& value, const QString& programFolder)
{
    QString path = value.trimmed();
    if (path.isEmpty())
        path = programFolder;
    else if (QDir::isRelativePath(path))
        path = programFolder + path;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

DbHostSettings readDbHostSettings(const QString& programFolder)
{
    DbHostSettings s;
    const QString fileName = programFolder + QStringLiteral("setting.ini");
    if (!QFileInfo(fileName).isFile())
        return s;

    const platform::IniFile ini(fileName);
    s.FileFound = true;
    const QString backup = QStringLiteral("Backup");
    s.FBackupType = ini.readInteger(backup, QStringLiteral("BackupType"), 1);
    s.FEveryDay = ini.readInteger(backup, QStringLiteral("EveryDay"), 12);
    s.FEveryWeek = ini.readInteger(backup, QStringLiteral("EveryWeek"), 1);
    s.FEveryMonth = ini.readInteger(backup, QStringLiteral("EveryMonth"), 1);
    s.FBackupPath = normalisedBackupPath(ini.readString(backup, QStringLiteral("backuppath")), programFolder);

    const QString install = QStringLiteral("Install");
    const QString password = ini.readString(install, QStringLiteral("SaPassword"));
    if (!password.isEmpty() && !DesKeepsText(password)) {
        s.saPasswordRefused = true;
    } else if (password == DbHostSettings::builtInPassword()) {
        s.saPasswordBuiltIn = true;
    } else if (!password.isEmpty()) {
        s.saPassword = password;
        s.saPasswordSet = true;
    }
    s.port = ini.readInteger(install, QStringLiteral("ServerPort"), s.port);
    if (s.port <= 0 || s.port > 65535)
        s.port = 7788;
    const QString listen = ini.readString(install, QStringLiteral("ListenAddresses")).trimmed();
    if (!listen.isEmpty())
        s.listenAddresses = listen;
    const QString user = ini.readString(install, QStringLiteral("ServiceUser")).trimmed();
    if (!user.isEmpty())
        s.serviceUser = user;
    return s;
}
