#pragma once

#include <QString>
#include <QStringList>

/// What the service reads from `setting.ini` in its program folder, once at
/// start.
///
/// Section `Backup` holds the schedule. When `setting.ini` is missing nothing
/// is read: the schedule stays 0 and the backup folder empty, so no backup is
/// taken and none is deleted. Keys missing from an existing file take their
/// defaults. A value that cannot be right (not a number, an hour past 23, a
/// weekday past 7, a day of the month past 31, a backup folder that is a
/// file) is refused: its default is used instead, and `notes` says so for the
/// log. A `BackupType` other than 1, 2 or 3 means no backups, as ever, and is
/// noted too.
///
/// Every value may carry a trailing comment ("EveryDay=12 ; noon"), except
/// `SaPassword`, which may hold ';' anywhere: a password line that looks as if
/// it carried one (a ';' at its start or after a blank) cannot be told from a
/// password with a comment, so it is refused and the server stays on the
/// loopback address.
///
/// Section `Install` holds the installation settings: the password of the
/// desktops' login `sa` (`SaPassword`, default "tarvo"), the server's TCP port
/// (`ServerPort`, default 7788), the addresses it listens on
/// (`ListenAddresses`, default "*", every interface, since the desktops run on
/// other machines) and the operating-system account that runs the server
/// (`ServiceUser`, default "postgres"). These apply with or without the file.
///
/// The built-in password is known to everyone who has the program: until
/// `SaPassword` gives one of the installation's own, the server listens on
/// the loopback address only. `SaPassword` set to the built-in password
/// itself gives none of the installation's own and counts as not set. A
/// password with characters beyond Latin-1 is refused (the desktops store it
/// one byte per character) and counts as not set.
struct DbHostSettings {
    bool FileFound = false;

    int FBackupType = 0;
    int FEveryDay = 0;
    int FEveryWeek = 0;
    int FEveryMonth = 0;
    /// Always ends with '/' unless empty.
    QString FBackupPath;

    /// The built-in password of the login `sa`.
    static QString builtInPassword() { return QStringLiteral("tarvo"); }
    QString saPassword = builtInPassword();
    /// `SaPassword` gave a password of the installation's own.
    bool saPasswordSet = false;
    /// `SaPassword` was given but refused (characters beyond Latin-1).
    bool saPasswordRefused = false;
    /// `SaPassword` was given as the built-in password.
    bool saPasswordBuiltIn = false;
    /// `SaPassword` was refused: its line looks as if it carried a comment.
    bool saPasswordCommented = false;
    int port = 7788;
    QString listenAddresses = QStringLiteral("*");
    QString serviceUser = QStringLiteral("postgres");

    /// Settings refused and what is used instead, one line each, for the log.
    QStringList notes;
};

/// The addresses the server listens on: the setting once a password is set,
/// else the loopback address only.
[[nodiscard]] inline QString effectiveListenAddresses(const DbHostSettings& s)
{
    return s.saPasswordSet ? s.listenAddresses : QStringLiteral("localhost");
}

/// Reads `setting.ini` of `programFolder` (which ends with '/').
[[nodiscard]] DbHostSettings readDbHostSettings(const QString& programFolder);

/// The backup folder of the setting `backuppath`: relative folders are taken
/// from the program folder, and a '/' is appended when missing.
[[nodiscard]] QString normalisedBackupPath(const QString& value, const QString& programFolder);
