/*
 * Passes the requests of the shell's forms on to the business classes, using a fresh business
 * object for each call. Account data comes back as a plain struct, while the privileges go into
 * the login globals. The heartbeat, session release and log calls return false when no database is
 * open.
 */
#include "desk/shell/LoginData.h"

#include "core/GlobalUnit.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/DBModal.h"
#include "desk/shell/LoginUnit.h"

namespace LoginData
{

QStringList userNames()
{
    return BLLAccount().GetUserNameList();
}

std::optional<Account> checkLogin(const QString& userName, const QString& passwordHash)
{
    const std::optional<TmodelAccount> found = BLLAccount().CheckLogin(userName, passwordHash);
    if (!found)
        return std::nullopt;
    // Copied field by field so that callers depend on this struct and not on the model class.
    Account a;
    a.UserID = found->UserID;
    a.UserName = found->UserName;
    a.UserPwd = found->UserPwd;
    a.UserType = found->UserType;
    a.LastLoginTime = found->LastLoginTime;
    return a;
}

QDateTime serverTime()
{
    return BLLAccount().ServerTime();
}

bool stampLoginTime(int userId)
{
    if (!DataModule1 || !DataModule1->DBOperate)
        return false;
    return BLLAccount().StampLoginTime(userId);
}

bool releaseLoginStamp(int userId)
{
    // An id below 1 means nobody is signed in, so there is no stamp to release.
    if (userId < 1 || !DataModule1 || !DataModule1->DBOperate)
        return false;
    // The same time span Canpass uses to refuse a duplicate login; the two must agree.
    return BLLAccount().ReleaseLoginStamp(userId, TLoginForm::kDuplicateSeconds);
}

void loadPrivileges(int userId)
{
    const QList<TmodelUserPrivilege> rules = BllUserPrivilege().GetUserPrivilege(userId);
    const QList<TmodelDataPrivilege> dataRules = BllDataPrivilege().GetDataPrivilege(userId);
    // Cleared only after both queries have returned, so one that throws leaves the previous rules
    // in place.
    CurUserRules.clear();
    CurUserDataRules.clear();
    for (const TmodelUserPrivilege& r : rules)
        CurUserRules << r.ItemName;
    for (const TmodelDataPrivilege& d : dataRules)
        CurUserDataRules << d.DataCode;
}

void readVirtualStock()
{
    bllSet().ReadVirtualStocksetting();
}

bool changePassword(int userId, const QString& newPassword)
{
    return BLLAccount().ChangeUserPass(userId, newPassword);
}

bool addLog(const QString& operateName, int operateType, int status)
{
    // Without a database the entry is dropped and the caller just gets false.
    if (!DataModule1 || !DataModule1->DBOperate)
        return false;
    return BllOperateLog().AddLog(operateName, QString(), QString(), operateType, status);
}

} // namespace LoginData
