#pragma once

#include <QDateTime>
#include <QString>

/// One staff account, a row of table UserAccount.
///
/// UserType: 0 normal user, 1 administrator (passes every function and data
/// privilege test), 2 a normal user whom the account editor marks as
/// allowed to work on other users' inquiries (everywhere else it acts as 0).
/// AccountStatus: 1 active, 2 disabled; only active accounts log in.
struct TmodelAccount {
    int UserID = 0;
    QString UserName;
    QString UserPwd; // MD5 of the password, 32 upper-case hex digits
    int UserType = 0;
    QDateTime CreateTime;
    int OnlineStatus = 0;
    int AccountStatus = 1;
    QString RealName;
    QString Tel;
    QDateTime LastLoginTime; // database server's clock; invalid when never logged in
    QString LastLoginIp; // computer name of the last login
    int LoginTimes = 0;
};

/// User types and account states as stored.
namespace AccountValues
{
inline constexpr int UserTypeNormal = 0;
inline constexpr int UserTypeAdmin = 1;
inline constexpr int UserTypeOthersQuotes = 2;
inline constexpr int StatusActive = 1;
inline constexpr int StatusDisabled = 2;
} // namespace AccountValues
