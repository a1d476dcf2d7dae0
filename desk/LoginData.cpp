/*
 * Reads and writes the account tables for logging in and for the session that follows, passing
 * user values as bound parameters. checkLogin matches a name and an already hashed password and
 * records the login in the same call, while loadPrivileges fills the global rule lists. Login
 * times come from the database server's clock, whereas addLog stamps its rows with
 * platform::now(). Apart from stampLoginTime and addLog, which test for it, the queries need the
 * data module to exist before they are called.
 */
#include "desk/LoginData.h"

#include "core/DBModal.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/MD5Ex.h"
#include "core/SqlDialect.h"
#include "platform/Clock.h"

namespace LoginData {
namespace {

// Dereferences both pointers untested, so a caller that may run without a data module has to check
// first.
TBaseDbMrg& pool()
{
    return *DataModule1->DBOperate;
}

} // namespace

QStringList userNames()
{
    QStringList names;
    auto q = pool().OpenDatasetOrRaise(QStringLiteral("select UserName from UserAccount where AccountStatus = 1"));
    for (q->First(); !q->Eof(); q->Next())
        names << q->AsString(QStringLiteral("UserName"));
    q->Close();
    return names;
}

// The hash is compared as given. changePassword stores MD5Hex of the password, so the caller has
// to hash the typed text the same way for it to match.
std::optional<Account> checkLogin(const QString& userName, const QString& passwordHash)
{
    auto q = pool().OpenDatasetOrRaise(
        QStringLiteral("select UserID, UserType, LastLoginTime, LoginTimes from UserAccount "
                       "where AccountStatus = 1 and UserName = :n and UserPwd = :p"),
        {{QStringLiteral("n"), userName}, {QStringLiteral("p"), passwordHash}});
    // An unknown name, a wrong password and an account whose AccountStatus is not 1 all end here,
    // and the caller cannot tell them apart.
    if (q->Eof()) {
        q->Close();
        return std::nullopt;
    }
    Account a;
    a.UserID = q->AsInteger(QStringLiteral("UserID"));
    a.UserType = q->AsInteger(QStringLiteral("UserType"));
    a.UserName = userName;
    a.UserPwd = passwordHash;
    // Read before the update below, so the result carries the previous login's time; a NULL leaves
    // the field at its default.
    if (!q->IsNull(QStringLiteral("LastLoginTime")))
        a.LastLoginTime = q->AsDateTime(QStringLiteral("LastLoginTime"));
    const int times = q->AsInteger(QStringLiteral("LoginTimes")) + 1;
    q->Close();
    // This is SQL text, not a value, so it is put into the statement with arg() while the values
    // are bound.
    const QString now = SqlDialect::serverNow(pool().GetConn()->backend());
    pool().ExecAnSql(QStringLiteral("update UserAccount set LastLoginTime = %1, LastLoginIp = :ip, LoginTimes = :t "
                                    "where UserID = :id")
                         .arg(now),
                     {{QStringLiteral("ip"), GetComputerNameStr()},
                      {QStringLiteral("t"), times},
                      {QStringLiteral("id"), a.UserID}});
    return a;
}

QDateTime serverTime()
{
    auto q = pool().OpenDatasetOrRaise(
        QStringLiteral("select %1 as n").arg(SqlDialect::serverNow(pool().GetConn()->backend())));
    const QDateTime t = q->AsDateTime(QStringLiteral("n"));
    q->Close();
    return t;
}

// True only when a row was updated, so an unknown user ID gives false.
bool stampLoginTime(int userId)
{
    if (!DataModule1 || !DataModule1->DBOperate)
        return false;
    const QString now = SqlDialect::serverNow(pool().GetConn()->backend());
    return pool().ExecAnSql(QStringLiteral("update UserAccount set LastLoginTime = %1 where UserID = :id").arg(now),
                            {{QStringLiteral("id"), userId}})
        > 0;
}

void loadPrivileges(int userId)
{
    // Both lists are emptied first, or the rights of a user logged in earlier would stay in force.
    CurUserRules.clear();
    CurUserDataRules.clear();
    auto q = pool().OpenDataset(QStringLiteral("select Itemname from UserPrivilege where UserID = :id"),
                                {{QStringLiteral("id"), userId}});
    for (q->First(); !q->Eof(); q->Next())
        CurUserRules << q->AsString(QStringLiteral("Itemname"));
    q->Close();
    q = pool().OpenDataset(QStringLiteral("select DataCode from DataPrivilege where UserID = :id"),
                           {{QStringLiteral("id"), userId}});
    for (q->First(); !q->Eof(); q->Next())
        CurUserDataRules << q->AsString(QStringLiteral("DataCode"));
    q->Close();
}

void readVirtualStock()
{
}

bool changePassword(int userId, const QString& newPassword)
{
    return pool().ExecAnSql(QStringLiteral("update UserAccount set UserPwd = :p where UserID = :id"),
                            {{QStringLiteral("p"), MD5Hex(newPassword)}, {QStringLiteral("id"), userId}})
        > 0;
}

// The user is taken from the login globals, so these must be set before the call.
bool addLog(const QString& operateName, int operateType, int status)
{
    if (!DataModule1 || !DataModule1->DBOperate)
        return false;
    return pool().ExecAnSql(
               QStringLiteral("insert into OperationLog (LogGUID, UserID, UserName, CreateTime, OperateName, OldData, "
                              "NewData, OperateType, RequestIP, Status) values (:g, :u, :n, :t, :o, '', '', :ty, :ip, :s)"),
               {{QStringLiteral("g"), NewGuidText()},
                {QStringLiteral("u"), CurUserID},
                {QStringLiteral("n"), CurUserName},
                {QStringLiteral("t"), platform::now()},
                {QStringLiteral("o"), operateName},
                {QStringLiteral("ty"), operateType},
                {QStringLiteral("ip"), GetComputerNameStr()},
                {QStringLiteral("s"), status}})
        > 0;
}

} // namespace LoginData
