/*
 * Works out from the settings and a given date which backup file belongs to a day, whether one is
 * due and which one may go, and creates the backup folder. Nothing here keeps state or reads the
 * clock. Because the name carries the day, the folder itself is the record: a day's backup is
 * found by building its name and looking for that file.
 */
#include "dbhost/BackupPlan.h"

#include "dbhost/DbHostSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace BackupPlan
{

QString fileFor(const QString& folder, const QDate& day)
{
    return folder + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".bak");
}

QString partFileFor(const QString& folder, const QDate& day)
{
    return fileFor(folder, day) + QStringLiteral(".part");
}

bool isDue(const DbHostSettings& settings, const QDateTime& now)
{
    if (settings.FBackupPath.isEmpty())
        return false;
    switch (settings.FBackupType) {
    case 1:
        // Due for the whole hour: with EveryDay 12, any time from 12:00 to 12:59.
        return now.time().hour() == settings.FEveryDay;
    case 2:
        return now.date().dayOfWeek() == settings.FEveryWeek;
    case 3: {
        // A day past the month's end (the 31st in April, the 29th to 31st
        // in February) falls on the month's last day, so no month goes
        // without its backup.
        const QDate today = now.date();
        return today.day() == std::min(settings.FEveryMonth, today.daysInMonth());
    }
    default:
        return false;
    }
}

QString expiredBackup(const QString& folder, const QDate& today)
{
    if (folder.isEmpty())
        return {};
    // For 10 March only the file of 3 March is a candidate, and one non-empty file of 4 to 10
    // March is enough to let it go.
    const QDate old = today.addDays(-7);
    const QString oldFile = fileFor(folder, old);
    if (!QFileInfo(oldFile).isFile())
        return {};
    for (QDate day = old.addDays(1); day <= today; day = day.addDays(1)) {
        const QFileInfo newer(fileFor(folder, day));
        if (newer.isFile() && newer.size() > 0)
            return oldFile;
    }
    return {};
}

bool makeFolder(const QString& folder, QString* error)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    const QStringList steps = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& step : steps) {
        current += QLatin1Char('/') + step;
        const QByteArray name = QFile::encodeName(current);
        // One folder is made per step, as mkdir makes no parents; EEXIST passes only when the
        // existing entry is a folder.
        if (::mkdir(name.constData(), 0700) == 0 || errno == EEXIST) {
            if (QFileInfo(current).isDir())
                continue;
            *error = QStringLiteral("cannot make the folder %1: %2 is not a folder").arg(folder, current);
            return false;
        }
        *error
            = QStringLiteral("cannot make the folder %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

} // namespace BackupPlan
