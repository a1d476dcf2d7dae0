#pragma once

#include <QString>

/// What the service reads from `setting.ini` in its program folder, once at
/// start.
///
/// Section `Backup` holds the schedule. When `setting.ini` is missing nothing
/// is read: the schedule stays 0 and the backup folder empty, so no backup is
/// taken and none is deleted. Keys missing from an existing file take their
/// defaults.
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
    int port = 7788;
    QString listenAddresses = QStringLiteral("*");
    QString serviceUser = QStringLiteral("postgres");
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
