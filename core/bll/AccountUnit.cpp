/*
 * Runs the SQL behind user accounts and behind the stored virtual stock settings. Account lookups
 * share one column list and go through firstAccount, which turns the first row into a
 * TmodelAccount or gives nullopt when nothing matches. Lookups and CheckLogin let database
 * exceptions reach the caller, while most of the writes turn them into false. SaveAccount and
 * DeleteAccount run several statements as one batch on the pool's connection, and a shared SQL
 * condition stops them and SetAccountStatus from touching the last active administrator where that
 * matters. The settings part copies between the virtualset table and six program-wide variables,
 * creating the table when it is absent.
 */
#include "core/bll/AccountUnit.h"

#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/MD5Ex.h"
#include "core/bll/BllBatch.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/BaseSchema.h"
#include "core/db/DBModal.h"
#include "core/db/SqlDialect.h"
#include "platform/TextCodec.h"

namespace {
TBaseDbMrg& pool()
{
    return PoolOrRaise();
}

// Tells which SQL dialect to write for. It throws when the pool has no connection, so no statement
// is built for an unknown backend.
DbBackend backend()
{
    DbConnection* conn = pool().GetConn();
    if (!conn)
        throw DbError(QStringLiteral("数据库连接已关闭"));
    return conn->backend();
}

// readAccount fetches its values by these names, so a column added to one must be added to the
// other.
const QString kAccountColumns = QStringLiteral(
    "UserID, UserName, UserPwd, UserType, CreateTime, OnlineStatus, AccountStatus, RealName, Tel, LastLoginTime, "
    "LastLoginIp, LoginTimes");

// Reads the row the query stands on and does not move it; the caller has to check Eof() first.
TmodelAccount readAccount(const DbQuery& q)
{
    TmodelAccount a;
    a.UserID = q.AsInteger(QStringLiteral("UserID"));
    a.UserName = q.AsString(QStringLiteral("UserName"));
    a.UserPwd = q.AsString(QStringLiteral("UserPwd"));
    a.UserType = q.AsInteger(QStringLiteral("UserType"));
    a.CreateTime = q.AsDateTime(QStringLiteral("CreateTime"));
    a.OnlineStatus = q.AsInteger(QStringLiteral("OnlineStatus"));
    a.AccountStatus = q.AsInteger(QStringLiteral("AccountStatus"));
    a.RealName = q.AsString(QStringLiteral("RealName"));
    a.Tel = q.AsString(QStringLiteral("Tel"));
    a.LastLoginTime = q.AsDateTime(QStringLiteral("LastLoginTime"));
    a.LastLoginIp = q.AsString(QStringLiteral("LastLoginIp"));
    a.LoginTimes = q.AsInteger(QStringLiteral("LoginTimes"));
    return a;
}

/// Runs a reader's select and gives the first row as an account.
std::optional<TmodelAccount> firstAccount(const QString& sql, const SqlParams& params)
{
    DbQueryPtr q = pool().OpenDatasetOrRaise(sql, params);
    std::optional<TmodelAccount> result;
    q->First();
    // No matching row is an ordinary outcome: the result stays nullopt. A found row is copied into
    // a plain struct, so the account remains usable after the query is closed.
    if (!q->Eof())
        result = readAccount(*q);
    q->Close();
    return result;
}
} // namespace

// Compares `password` with the stored column exactly as given, without hashing it, so the caller
// passes it in the form the row holds (ChangeUserPass stores MD5Hex of the text). An unknown name,
// a wrong password and an account that is not active all give the same nullopt.
std::optional<TmodelAccount> BLLAccount::CheckLogin(const QString& username, const QString& password)
{
    std::optional<TmodelAccount> account = firstAccount(
        QStringLiteral("select %1 from UserAccount where AccountStatus = 1 and UserName = :name and UserPwd = :pwd")
            .arg(kAccountColumns),
        {{QStringLiteral("name"), username}, {QStringLiteral("pwd"), password}});
    if (!account)
        return std::nullopt;
    // The name comes back as it was typed, not as it is stored: the name column ignores letter
    // case, so a login as "bob" may have found "Bob".
    account->UserName = username;
    account->UserPwd = password;
    // Set in the returned struct only; the update below does not write OnlineStatus. The added
    // login matches the count the update stores, while LastLoginTime and LastLoginIp keep the
    // values read before it, those of the previous stamp.
    account->OnlineStatus = 1;
    account->LoginTimes += 1;

    // The stamp comes from the database server's clock: running copies on
    // different computers compare it to detect an account in use elsewhere.
    // The count goes up by one as stored, so two logins at once both count.
    pool().ExecAnSql(QStringLiteral("update UserAccount set LastLoginTime = %1, LastLoginIp = :ip, "
                                    "LoginTimes = coalesce(LoginTimes, 0) + 1 where UserID = :id")
                         .arg(SqlDialect::serverNow(backend())),
                     {{QStringLiteral("ip"), GetComputerNameStr()},
                      {QStringLiteral("id"), account->UserID}});
    return account;
}

// Lists active accounts only. The select has no order, so callers must not rely on one.
QStringList BLLAccount::GetUserNameList()
{
    DbQueryPtr q = pool().OpenDatasetOrRaise(QStringLiteral("select UserName from UserAccount where AccountStatus = 1"));
    QStringList names;
    for (q->First(); !q->Eof(); q->Next())
        names << q->AsString(QStringLiteral("UserName"));
    q->Close();
    return names;
}

std::optional<TmodelAccount> BLLAccount::GetAccount(const QString& username)
{
    std::optional<TmodelAccount> account = firstAccount(
        QStringLiteral("select %1 from UserAccount where AccountStatus = 1 and UserName = :name").arg(kAccountColumns),
        {{QStringLiteral("name"), username}});
    if (account)
        account->UserName = username;
    return account;
}

// Finds active accounts only; GetAccountAnyStatus also finds the others.
std::optional<TmodelAccount> BLLAccount::GetAccount(int userid)
{
    return firstAccount(
        QStringLiteral("select %1 from UserAccount where AccountStatus = 1 and UserID = :id").arg(kAccountColumns),
        {{QStringLiteral("id"), userid}});
}

// A new row starts offline and active (the 0 and 1 in the statement), whatever the struct says,
// and its UserID is ignored. The new id is not handed back: SaveAccount looks it up by name. A
// database exception and an insert of no row both give false.
bool BLLAccount::AddAccount(const TmodelAccount& account)
{
    try {
        return pool().ExecAnSql(
                   QStringLiteral("insert into UserAccount (UserName, UserPwd, UserType, CreateTime, OnlineStatus, "
                                  "AccountStatus, RealName, Tel) values (:name, :pwd, :type, :created, 0, 1, :real, "
                                  ":tel)"),
                   {{QStringLiteral("name"), account.UserName},
                    {QStringLiteral("pwd"), account.UserPwd},
                    {QStringLiteral("type"), account.UserType},
                    {QStringLiteral("created"), account.CreateTime},
                    {QStringLiteral("real"), account.RealName},
                    {QStringLiteral("tel"), account.Tel}})
            > 0;
    } catch (const std::exception&) {
        return false;
    }
}

// Writes every column except the key from the struct, including the login time, address and count.
// A struct read earlier therefore puts its old login values back; SaveAccount updates only the
// name, password, type, real name and telephone and leaves the rest as stored.
bool BLLAccount::UpdateAccount(const TmodelAccount& Account)
{
    try {
        return pool().ExecAnSql(
                   QStringLiteral("update UserAccount set UserName = :name, UserPwd = :pwd, UserType = :type, "
                                  "CreateTime = :created, OnlineStatus = :online, AccountStatus = :status, "
                                  "RealName = :real, Tel = :tel, LastLoginTime = :last, LastLoginIp = :ip, "
                                  "LoginTimes = :times where UserID = :id"),
                   {{QStringLiteral("name"), Account.UserName},
                    {QStringLiteral("pwd"), Account.UserPwd},
                    {QStringLiteral("type"), Account.UserType},
                    {QStringLiteral("created"), Account.CreateTime},
                    {QStringLiteral("online"), Account.OnlineStatus},
                    {QStringLiteral("status"), Account.AccountStatus},
                    {QStringLiteral("real"), Account.RealName},
                    {QStringLiteral("tel"), Account.Tel},
                    {QStringLiteral("last"), Account.LastLoginTime},
                    {QStringLiteral("ip"), Account.LastLoginIp},
                    {QStringLiteral("times"), Account.LoginTimes},
                    {QStringLiteral("id"), Account.UserID}})
            > 0;
    } catch (const std::exception&) {
        return false;
    }
}

// An empty result means the password is acceptable; otherwise the message names the first
// character that platform::firstNonAnsiChar reports.
QString BLLAccount::PasswordError(const QString& password)
{
    const QString lost = platform::firstNonAnsiChar(password);
    if (lost.isEmpty())
        return {};
    return QStringLiteral("密码不能含有字符“%1”，请换用其他字符").arg(lost);
}

bool BLLAccount::ChangeUserPass(int UserID, const QString& newstring)
{
    // The check has to come before hashing, as the digest no longer shows which characters went
    // in. False here looks the same as a missing user or a database failure, so a caller that
    // wants the reason asks PasswordError itself.
    if (!PasswordError(newstring).isEmpty())
        return false;
    try {
        return pool().ExecAnSql(QStringLiteral("update UserAccount set UserPwd = :pwd where UserID = :id"),
                                {{QStringLiteral("pwd"), MD5Hex(newstring)}, {QStringLiteral("id"), UserID}})
            > 0;
    } catch (const std::exception&) {
        return false;
    }
}

namespace
{
/// The condition that keeps an active administrator: the row is none, or
/// another active administrator remains.
const QString kKeepsAnAdmin = QStringLiteral(
    "(UserType <> 1 or AccountStatus <> 1 or exists (select 1 from UserAccount o where o.UserType = 1 and "
    "o.AccountStatus = 1 and o.UserID <> :id))");
} // namespace

// Has no AccountStatus condition, so an account that is switched off can be loaded too.
std::optional<TmodelAccount> BLLAccount::GetAccountAnyStatus(int userid)
{
    return firstAccount(QStringLiteral("select %1 from UserAccount where UserID = :id").arg(kAccountColumns),
        { { QStringLiteral("id"), userid } });
}

// `exceptUserID` leaves out the account being edited, so keeping its own name is no clash.
// Accounts that are not active count as well, since their rows still hold the name.
bool BLLAccount::NameTaken(const QString& username, int exceptUserID)
{
    // The name column ignores letter case, so "=" finds "Bob" for "bob".
    DbQueryPtr q = pool().OpenDatasetOrRaise(
        QStringLiteral("select count(*) as n from UserAccount where UserName = :name and UserID <> :id"),
        { { QStringLiteral("name"), username }, { QStringLiteral("id"), exceptUserID } });
    // A count without grouping always yields exactly one row, so there is no Eof() check.
    const int n = q->AsInteger(QStringLiteral("n"));
    q->Close();
    return n > 0;
}

// Counts the active administrators other than `exceptUserID`. With 1 and 2 as the active ones,
// leaving out 1 gives 1; a result of 0 means nobody else could take over.
int BLLAccount::ActiveAdminCount(int exceptUserID)
{
    DbQueryPtr q = pool().OpenDatasetOrRaise(
        QStringLiteral("select count(*) as n from UserAccount where UserType = 1 and AccountStatus = 1 and "
                       "UserID <> :id"),
        { { QStringLiteral("id"), exceptUserID } });
    const int n = q->AsInteger(QStringLiteral("n"));
    q->Close();
    return n;
}

// A UserID of 0 means a new account, any other value an update of that row. The privileges are
// saved in the same batch, and the first step that fails ends the work with false.
bool BLLAccount::SaveAccount(
    TmodelAccount& account, const QList<TmodelUserPrivilege>& rules, const QList<TmodelDataPrivilege>& dataRules)
{
    TBaseDbMrg* db = CurrentPool();
    DbConnection* conn = db ? db->GetConn() : nullptr;
    // Without a pool or connection this returns false, whereas pool() would throw.
    if (!conn)
        return false;
    // The work is done on a copy. If a new account fails after its insert, the caller's struct
    // still has UserID 0, so another attempt inserts again and does not update a row that may not
    // exist.
    TmodelAccount stored = account;
    const bool ok = BllBatch::inBatch(*conn, [&] {
        if (stored.UserID == 0) {
            if (!AddAccount(stored))
                return false;
            // Names are unique: the new row is the one of this name.
            DbQueryPtr q
                = db->OpenDatasetOrRaise(QStringLiteral("select UserID from UserAccount where UserName = :name"),
                    { { QStringLiteral("name"), stored.UserName } });
            stored.UserID = q->AsInteger(QStringLiteral("UserID"));
            q->Close();
            // Brings the copy in line with what AddAccount puts in a new row, whatever the
            // caller's struct held.
            stored.OnlineStatus = 0;
            stored.AccountStatus = AccountValues::StatusActive;
            if (stored.UserID <= 0)
                return false;
        } else {
            QString sql = QStringLiteral("update UserAccount set UserName = :name, UserPwd = :pwd, UserType = :type, "
                                         "RealName = :real, Tel = :tel where UserID = :id");
            // Only a change to another type can cost an administrator, so only then is the
            // condition added. If account 1 is the sole active administrator, all three parts of
            // the condition fail for it, no row is updated and the save returns false. The
            // condition uses :id itself, so it fits only statements that bind that name.
            if (stored.UserType != AccountValues::UserTypeAdmin)
                sql += QStringLiteral(" and ") + kKeepsAnAdmin;
            // Anything but one row means that the id is unknown, the condition refused the change
            // or the statement failed.
            if (db->ExecAnSql(sql,
                    { { QStringLiteral("name"), stored.UserName }, { QStringLiteral("pwd"), stored.UserPwd },
                        { QStringLiteral("type"), stored.UserType }, { QStringLiteral("real"), stored.RealName },
                        { QStringLiteral("tel"), stored.Tel }, { QStringLiteral("id"), stored.UserID } })
                != 1)
                return false;
        }
        // Needs the id found above: for a new account the caller's struct still says 0.
        return BllUserPrivilege().SavePrivileges(stored.UserID, rules, dataRules);
    });
    // The caller sees the new id and the status values only once the whole batch has succeeded.
    if (ok)
        account = stored;
    return ok;
}

// Making an account active can never reduce the number of administrators, so only other statuses
// carry the condition. False covers a refusal, an unknown id and a database exception alike.
bool BLLAccount::SetAccountStatus(int UserID, int status)
{
    QString sql = QStringLiteral("update UserAccount set AccountStatus = :status where UserID = :id");
    if (status != AccountValues::StatusActive)
        sql += QStringLiteral(" and ") + kKeepsAnAdmin;
    try {
        return pool().ExecAnSql(sql, { { QStringLiteral("status"), status }, { QStringLiteral("id"), UserID } }) == 1;
    } catch (const std::exception&) {
        return false;
    }
}

bool BLLAccount::DeleteAccount(int UserID)
{
    TBaseDbMrg* db = CurrentPool();
    DbConnection* conn = db ? db->GetConn() : nullptr;
    if (!conn)
        return false;
    const SqlParams id { { QStringLiteral("id"), UserID } };
    // The privilege rows go first, and having none is fine, hence >= 0. The account itself must be
    // exactly one row: for an administrator or an unknown id the last delete hits nothing and the
    // batch gets false.
    return BllBatch::inBatch(*conn, [&] {
        return db->ExecAnSql(QStringLiteral("delete from UserPrivilege where UserID = :id"), id) >= 0
            && db->ExecAnSql(QStringLiteral("delete from DataPrivilege where UserID = :id"), id) >= 0
            // Administrators are never deleted (the database puts them back).
            && db->ExecAnSql(QStringLiteral("delete from UserAccount where UserID = :id and UserType <> 1"), id) == 1;
    });
}

bool BLLAccount::Exists(int UserID)
{
    return pool().IsExitThis(QStringLiteral("UserAccount"), QStringLiteral("UserID"), UserID);
}

bool BLLAccount::Exists(const QString& UserName)
{
    return pool().IsExitThis(QStringLiteral("UserAccount"), QStringLiteral("UserName"), UserName);
}

// Uses the same server clock expression as the login stamps, so comparing the two does not involve
// this computer's clock.
QDateTime BLLAccount::ServerTime()
{
    DbQueryPtr q =
        pool().OpenDatasetOrRaise(QStringLiteral("select %1 as ServerTime").arg(SqlDialect::serverNow(backend())));
    const QDateTime now = q->AsDateTime(QStringLiteral("ServerTime"));
    q->Close();
    return now;
}

// Renews only the time; unlike CheckLogin it leaves the login count and address alone.
bool BLLAccount::StampLoginTime(int UserID)
{
    try {
        return pool().ExecAnSql(QStringLiteral("update UserAccount set LastLoginTime = %1 where UserID = :id")
                                    .arg(SqlDialect::serverNow(backend())),
                                {{QStringLiteral("id"), UserID}})
            > 0;
    } catch (const std::exception&) {
        return false;
    }
}

bool BLLAccount::ReleaseLoginStamp(int UserID, int windowSeconds)
{
    try {
        // Moves the stamp back to the start of the window, so it no longer counts as recent. With
        // a server time of 12:00:00 and a window of 90 seconds, a stamp of 11:59:40 becomes
        // 11:58:30, while one of 11:50:00 is already older, stays as it is and gives false.
        const QDateTime released = ServerTime().addSecs(-windowSeconds);
        return pool().ExecAnSql(QStringLiteral("update UserAccount set LastLoginTime = :released "
                                               "where UserID = :id and LastLoginTime > :released"),
                   { { QStringLiteral("released"), released }, { QStringLiteral("id"), UserID } })
            > 0;
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------------------
// bllSet

namespace {
const QString kVirtualSet = QStringLiteral("virtualset");

// The insert and the update of virtualset share these parameter names, so a renamed one must
// change in both statements. The values are those the variables hold at the moment of the call.
SqlParams virtualParams()
{
    return {{QStringLiteral("qt"), VirtualQuantityType},  {QStringLiteral("qa"), VirtualQuantityAdd},
            {QStringLiteral("ct"), VirtualCostPriceType}, {QStringLiteral("ca"), VirtualCostPriceAdd},
            {QStringLiteral("pt"), VirtualPPriceType},    {QStringLiteral("pa"), VirtualPPriceAdd}};
}

bool insertVirtualRow()
{
    return pool().ExecAnSql(QStringLiteral("insert into virtualset (QuantityType, QuantityAdd, CostPricetype, "
                                           "Costpriceadd, ppricetype, ppriceadd) values (:qt, :qa, :ct, :ca, :pt, :pa)"),
                            virtualParams())
        > 0;
}
} // namespace

// Creates virtualset when the database lacks it and gives it one row from the current variables,
// so a first read returns the values the program already had. Throws when there is no connection.
void bllSet::ensureTable()
{
    if (!DataModule1 || !DataModule1->ADOConnection1)
        throw DbError(QStringLiteral("数据库连接已关闭"));
    const QStringList tables = SqlDialect::tableNames(DataModule1->ADOConnection1->database());
    // Letter case is ignored because databases differ in how they report table names.
    if (tables.contains(kVirtualSet, Qt::CaseInsensitive))
        return;
    using BaseSchema::ColumnKind;
    const BaseSchema::Table table{kVirtualSet,
                                  {{QStringLiteral("ID"), ColumnKind::Identity, 0},
                                   {QStringLiteral("QuantityType"), ColumnKind::SmallInt, 0},
                                   {QStringLiteral("QuantityAdd"), ColumnKind::Int, 0},
                                   {QStringLiteral("CostPricetype"), ColumnKind::SmallInt, 0},
                                   {QStringLiteral("Costpriceadd"), ColumnKind::Int, 0},
                                   {QStringLiteral("ppricetype"), ColumnKind::SmallInt, 0},
                                   {QStringLiteral("ppriceadd"), ColumnKind::Int, 0}}};
    // Failures are left to the read that follows: it finds no row (zeros)
    // or no table (its error box).
    if (pool().ExecAnSql(BaseSchema::createTableSql(backend(), table)) >= 0)
        insertVirtualRow();
}

void bllSet::ReadVirtualStocksetting()
{
    ensureTable();
    DbQueryPtr q = pool().OpenDatasetOrRaise(QStringLiteral("select * from virtualset"));
    // Zeros stand for a table without a row.
    int values[6] = {0, 0, 0, 0, 0, 0};
    q->First();
    if (!q->Eof()) {
        values[0] = q->AsInteger(QStringLiteral("QuantityType"));
        values[1] = q->AsInteger(QStringLiteral("QuantityAdd"));
        values[2] = q->AsInteger(QStringLiteral("CostPricetype"));
        values[3] = q->AsInteger(QStringLiteral("Costpriceadd"));
        values[4] = q->AsInteger(QStringLiteral("ppricetype"));
        values[5] = q->AsInteger(QStringLiteral("ppriceadd"));
    }
    q->Close();
    // The variables change only after the row has been read in full, so an exception on the way
    // leaves all six as they were.
    VirtualQuantityType = values[0];
    VirtualQuantityAdd = values[1];
    VirtualCostPriceType = values[2];
    VirtualCostPriceAdd = values[3];
    VirtualPPriceType = values[4];
    VirtualPPriceAdd = values[5];
}

bool bllSet::SaveVirtualStockSetting()
{
    try {
        // Inside the try, so a closed connection gives false here, while ReadVirtualStocksetting
        // passes the exception on.
        ensureTable();
        // There is no where clause: the table is meant to hold a single row, and any further rows
        // would get the same values.
        const int rows = pool().ExecAnSql(
            QStringLiteral("update virtualset set QuantityType = :qt, QuantityAdd = :qa, CostPricetype = :ct, "
                           "Costpriceadd = :ca, ppricetype = :pt, ppriceadd = :pa"),
            virtualParams());
        // A table left without its row (made elsewhere, or its first row
        // failed) gets the row now, so the settings are kept.
        if (rows == 0)
            return insertVirtualRow();
        return rows > 0;
    } catch (const std::exception&) {
        return false;
    }
}
