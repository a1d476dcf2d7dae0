#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

struct DbHostSettings;

/// The backup schedule and the names of the backup files. Plain functions of
/// the settings and the clock, so the rules can be checked without a server.
namespace BackupPlan
{

/// `folder` + the day as "yyyy-MM-dd" + ".bak". `folder` ends with '/'.
[[nodiscard]] QString fileFor(const QString& folder, const QDate& day);

/// The name a backup is written under until it is complete; it never counts
/// as the day's backup.
[[nodiscard]] QString partFileFor(const QString& folder, const QDate& day);

/// True when the schedule asks for a backup at `now`: `BackupType` 1 in the
/// hour `EveryDay`, 2 on the weekday `EveryWeek` (1 Monday to 7 Sunday), 3 on
/// the day of the month `EveryMonth` (its last day when the month is
/// shorter); any other type never, nor without a backup folder. Whether
/// today's file already exists is the caller's test.
[[nodiscard]] bool isDue(const DbHostSettings& settings, const QDateTime& now);

/// The backup of seven days before `today` when it exists and may go: only
/// once a complete backup of a later day (up to today) is in the folder, so
/// deleting never leaves the folder without a backup newer than the one
/// deleted. Empty when there is nothing to delete.
[[nodiscard]] QString expiredBackup(const QString& folder, const QDate& today);

/// Makes `folder` with every missing parent, each new one private to the
/// service (0700): the backups hold the whole database. Folders that exist
/// are left as they are. False, with the reason, when it cannot.
bool makeFolder(const QString& folder, QString* error);

} // namespace BackupPlan
