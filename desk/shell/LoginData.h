#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// What the login, the main window and the password dialog ask of the
// account, privilege, settings and log business classes, in one place.
namespace LoginData
{

/// The account a login check found, as it was before this login.
struct Account {
    int UserID = 0;
    QString UserName;
    QString UserPwd; // MD5 hex
    int UserType = 0;
    QDateTime LastLoginTime; // server clock; invalid when never logged in
};

/// Names of the active accounts, in the database's order.
QStringList userNames();
/// The login check; stamps the account's login on success.
std::optional<Account> checkLogin(const QString& userName, const QString& passwordHash);
/// The database server's clock (the clock of the login stamps).
QDateTime serverTime();
/// The heartbeat: stamps the account's LastLoginTime with the server clock.
bool stampLoginTime(int userId);
/// Ends the account's session here (clean exit, change of operator): a new
/// login to it is no longer refused as a duplicate.
bool releaseLoginStamp(int userId);
/// Replaces CurUserRules and CurUserDataRules with the user's privileges.
void loadPrivileges(int userId);
/// Loads the virtual-stock settings into their globals.
void readVirtualStock();
/// Sets the account's password; true when the row changed.
bool changePassword(int userId, const QString& newPassword);
/// One operation-log row for the logged-in user.
bool addLog(const QString& operateName, int operateType, int status = 0);

} // namespace LoginData
