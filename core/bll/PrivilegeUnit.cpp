/*
 * Reads, replaces and tests what an account may do, split between function privileges in
 * UserPrivilege and data codes in DataPrivilege. Statements go through CurrentPool() with the user
 * id bound as :u, and a missing pool turns into an empty list or false. SavePrivileges runs the
 * deletes and inserts for both tables on one connection, so they succeed or fail together.
 * UserHasRule and UserHasDataRule touch no table: they look at lists held in globals, which
 * nothing here refreshes after a save.
 */
#include "core/bll/PrivilegeUnit.h"

#include "core/GlobalUnit.h"
#include "core/db/DBModal.h"

namespace {
TBaseDbMrg* pool()
{
    return CurrentPool();
}

bool insertRule(TBaseDbMrg& db, const TmodelUserPrivilege& rule)
{
    // ExecAnSql's result is compared as a row count, so an insert that stores nothing counts as a
    // failure just like a negative result.
    return db.ExecAnSql(QStringLiteral("insert into UserPrivilege (UserID, Itemname, cnname) values (:u, :item, :cn)"),
                        {{QStringLiteral("u"), rule.Userid},
                         {QStringLiteral("item"), rule.ItemName},
                         {QStringLiteral("cn"), rule.Cnname}})
        > 0;
}

bool insertDataRule(TBaseDbMrg& db, const TmodelDataPrivilege& rule)
{
    return db.ExecAnSql(QStringLiteral("insert into DataPrivilege (UserID, DataCode) values (:u, :code)"),
                        {{QStringLiteral("u"), rule.Userid}, {QStringLiteral("code"), rule.DataCode}})
        > 0;
}

bool deleteRows(const QString& sql, int userid)
{
    // Zero deleted rows is a success here, since an account may hold no privileges; only a
    // negative result or a missing pool gives false.
    TBaseDbMrg* db = pool();
    return db && db->ExecAnSql(sql, {{QStringLiteral("u"), userid}}) >= 0;
}

const QString kDeleteRules = QStringLiteral("delete from UserPrivilege where UserID = :u");
const QString kDeleteDataRules = QStringLiteral("delete from DataPrivilege where UserID = :u");
} // namespace

const QList<DataCodes::Entry>& DataCodes::all()
{
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the returned reference.
    static const QList<Entry> entries{
        {SeeCostPrice, QStringLiteral("查看进价")},
        {SeeListPrice, QStringLiteral("查看定价")},
        {EditCostPrice, QStringLiteral("修改进价")},
        {EditListPrice, QStringLiteral("修改定价")},
        {SeeSalePrice, QStringLiteral("查看售价")},
        {EditSalePrice, QStringLiteral("修改售价")},
        {SeeCustomerDetails, QStringLiteral("查看客户详细资料")},
        {SeeSupplierDetails, QStringLiteral("查看供应商详细资料")},
    };
    return entries;
}

bool UserHasRule(const QString& key)
{
    return CurUserType == 1 || CurUserRules.contains(key, Qt::CaseInsensitive);
}

bool UserHasDataRule(const QString& code)
{
    return CurUserType == 1 || CurUserDataRules.contains(code, Qt::CaseInsensitive);
}

QList<TmodelUserPrivilege> BllUserPrivilege::GetUserPrivilege(int userid)
{
    QList<TmodelUserPrivilege> list;
    TBaseDbMrg* db = pool();
    if (!db)
        return list;
    DbQueryPtr q = db->OpenDataset(QStringLiteral("select UserID, Itemname, cnname from UserPrivilege where UserID = :u"),
                                   {{QStringLiteral("u"), userid}});
    // Active is tested before Eof so that a dataset that did not open ends the loop at once.
    for (q->First(); q->Active() && !q->Eof(); q->Next())
        list.append({q->AsInteger(QStringLiteral("UserID")), q->AsString(QStringLiteral("Itemname")),
                     q->AsString(QStringLiteral("cnname"))});
    q->Close();
    return list;
}

bool BllUserPrivilege::DelUserPrivilege(int userid)
{
    return deleteRows(kDeleteRules, userid);
}

bool BllUserPrivilege::ADDUserPrivilege(const QList<TmodelUserPrivilege>& value)
{
    TBaseDbMrg* db = pool();
    if (!db)
        return false;
    for (const TmodelUserPrivilege& rule : value)
        if (!insertRule(*db, rule))
            return false;
    return true;
}

bool BllUserPrivilege::SavePrivileges(int userid, const QList<TmodelUserPrivilege>& rules,
                                      const QList<TmodelDataPrivilege>& dataRules)
{
    TBaseDbMrg* db = pool();
    DbConnection* conn = db ? db->GetConn() : nullptr;
    if (!conn)
        return false;

    // Old rows must go before new ones come in, as the deletes match on the user id alone and
    // would otherwise remove the fresh rows too. Saving two rules for an account that has five
    // deletes five and inserts two.
    const auto run = [&] {
        if (db->ExecAnSql(kDeleteRules, {{QStringLiteral("u"), userid}}) < 0)
            return false;
        if (db->ExecAnSql(kDeleteDataRules, {{QStringLiteral("u"), userid}}) < 0)
            return false;
        // Taken by value because the caller's list is const and the copy's Userid is overwritten.
        for (TmodelUserPrivilege rule : rules) {
            rule.Userid = userid;
            if (!insertRule(*db, rule))
                return false;
        }
        for (TmodelDataPrivilege rule : dataRules) {
            rule.Userid = userid;
            if (!insertDataRule(*db, rule))
                return false;
        }
        return true;
    };

    // On this path a false leaves the statements already run pending in the caller's batch, so the
    // caller has to roll back to undo them.
    if (conn->InTransaction())
        return run();
    DbTransaction batch(*conn);
    if (!batch.active())
        return false;
    if (!run())
        return false; // the guard rolls the batch back
    return batch.commit();
}

QList<TmodelDataPrivilege> BllDataPrivilege::GetDataPrivilege(int userid)
{
    QList<TmodelDataPrivilege> list;
    TBaseDbMrg* db = pool();
    if (!db)
        return list;
    DbQueryPtr q = db->OpenDataset(QStringLiteral("select UserID, DataCode from DataPrivilege where UserID = :u"),
                                   {{QStringLiteral("u"), userid}});
    for (q->First(); q->Active() && !q->Eof(); q->Next())
        list.append({q->AsInteger(QStringLiteral("UserID")), q->AsString(QStringLiteral("DataCode"))});
    q->Close();
    return list;
}

bool BllDataPrivilege::DeldataPrivilege(int userid)
{
    return deleteRows(kDeleteDataRules, userid);
}

bool BllDataPrivilege::ADDdataPrivilege(const QList<TmodelDataPrivilege>& value)
{
    TBaseDbMrg* db = pool();
    if (!db)
        return false;
    for (const TmodelDataPrivilege& rule : value)
        if (!insertDataRule(*db, rule))
            return false;
    return true;
}
