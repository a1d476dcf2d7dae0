#pragma once

#include "core/model/AccountUnit.h"
#include "core/model/PrivilegeUnit.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

/// Staff accounts (table UserAccount): the login check, reading, adding and
/// rewriting accounts, password change and the names for the login box.
///
/// Stateless; every statement runs on the query pool with bound values.
/// User names compare without regard to letter case, as text columns do.
/// Writers report failure by their result; readers whose query fails show
/// the pool's error box and then throw DbError.
class BLLAccount {
public:
    /// The login check. `password` is the MD5 hex of the typed password.
    /// Finds the active account with that name and password; none gives
    /// nullopt and writes nothing (a wrong password, an unknown and a
    /// disabled account look alike). Otherwise stamps the row's
    /// LastLoginTime with the database server's clock, its LastLoginIp with
    /// this computer's name and counts the login, and returns the account
    /// as it was before this login (LastLoginTime is the previous stamp),
    /// with UserName and UserPwd as given, OnlineStatus 1 and LoginTimes
    /// the new count.
    std::optional<TmodelAccount> CheckLogin(const QString& username, const QString& password);

    /// UserName of every active account, in the order the database gives.
    QStringList GetUserNameList();

    /// The first active account of that name, UserName as given.
    std::optional<TmodelAccount> GetAccount(const QString& username);
    /// The active account of that id.
    std::optional<TmodelAccount> GetAccount(int userid);

    /// Inserts a new active account (OnlineStatus 0, AccountStatus 1) with
    /// the record's name, password hash, type, creation time, real name and
    /// telephone. True when a row was inserted.
    bool AddAccount(const TmodelAccount& account);

    /// Rewrites every column of the account whose UserID is the record's.
    /// True when the row was updated.
    bool UpdateAccount(const TmodelAccount& Account);

    /// Sets the password hash of the account with that id to the MD5 hex of
    /// `newstring` (the caller has checked the old password). Addresses the
    /// one account by id, never others that share its name. True when the
    /// row changed; false, changing nothing, for a password PasswordError
    /// refuses.
    bool ChangeUserPass(int UserID, const QString& newstring);

    /// Why `password` cannot be set, for the user; empty when it can.
    /// Passwords are hashed over the GBK code page, which writes "?" for
    /// a character it cannot hold: "pass😀", "pass한" and "pass?" would be
    /// one password. Such characters are refused wherever a password is
    /// set; hashes stored earlier keep working at the login.
    static QString PasswordError(const QString& password);

    /// The account of that id whatever its status (the account list edits
    /// disabled accounts too); nullopt when there is none.
    std::optional<TmodelAccount> GetAccountAnyStatus(int userid);

    /// Whether an account other than `exceptUserID` already has the name,
    /// whatever its status, letter case ignored. Throws DbError when the
    /// read fails.
    bool NameTaken(const QString& username, int exceptUserID = 0);

    /// Active administrators other than `exceptUserID`. Throws DbError
    /// when the read fails.
    int ActiveAdminCount(int exceptUserID = 0);

    /// Stores an account from the account editor with its function and data
    /// privileges replacing the old ones, all in one batch: everything is
    /// stored or nothing. An account without UserID is added (active,
    /// OnlineStatus 0) and gets its new UserID; otherwise the name, the
    /// password hash, the type, the real name and the telephone of that
    /// account are rewritten and its status, login stamp and count stay as
    /// the database has them. A rewrite that would leave no active
    /// administrator is refused. False when anything failed or was refused.
    bool SaveAccount(
        TmodelAccount& account, const QList<TmodelUserPrivilege>& rules, const QList<TmodelDataPrivilege>& dataRules);

    /// Sets the account's status (AccountStatus 1 active, 2 disabled).
    /// Disabling the last active administrator is refused. True when the
    /// row changed.
    bool SetAccountStatus(int UserID, int status);

    /// Deletes an account that is no administrator, with its function and
    /// data privileges, in one batch. True when the account went.
    bool DeleteAccount(int UserID);

    bool Exists(int UserID);
    bool Exists(const QString& UserName);

    /// The database server's clock: the clock of the login stamps, for the
    /// duplicate-login test (a stamp less than 10 seconds before this is an
    /// account in use elsewhere). Throws DbError when it cannot be read.
    QDateTime ServerTime();

    /// Stamps LastLoginTime of the account with the server's clock (the
    /// heartbeat of a running program). True when the row was stamped.
    bool StampLoginTime(int UserID);

    /// Ends the account's session on this computer (a clean exit, another
    /// user signing in): its stamp goes back `windowSeconds` on the server's
    /// clock, so the duplicate-login test no longer finds it in use while it
    /// still tells when it was last in use. True when the row was changed.
    bool ReleaseLoginStamp(int UserID, int windowSeconds);
};

/// Virtual-stock settings: the one row of table virtualset, loaded into and
/// saved from the six Virtual* login globals. Both operations create the
/// table with its one row (from the current globals) when it is missing.
class bllSet {
public:
    /// Loads the first row into the globals (NULL columns and a missing row
    /// give 0). When the read fails the pool's box is shown, the globals keep
    /// their values and DbError is thrown.
    void ReadVirtualStocksetting();
    /// Writes the globals into every row of the table. False when the
    /// update failed (the globals keep the new values for this run).
    bool SaveVirtualStockSetting();

private:
    void ensureTable();
};
