/*
 * Reads and writes companies and their contacts as SQL text with named values, run on the shared
 * query pool. Rows become records through fromRow and contactFromRow, and company records go back
 * through bodyParams, so the column lists, the row readers and the parameter names must stay in
 * step. Single statements report success by the number of rows they touched, and list reads go
 * through openOrNull, which turns a failed query into a null pointer. No state is kept here, but
 * adding a company and building the company list depend on the globals of the signed-in user. Work
 * that spans several statements is bracketed by StartBatch and CommitBatch or CancelBatch, with
 * StillAsRead called inside the bracket before the writes.
 */
#include "core/bll/CustomerUnit.h"

#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/db/DBModal.h"
#include "core/db/SqlDialect.h"
#include "platform/Clock.h"

#include <optional>

namespace
{
// Every select that feeds fromRow takes its columns from here. A column added to fromRow must be
// added here too, and to bodyParams with the insert and update texts if it is to be stored.
const QString kColumns = QStringLiteral(
    "CustomerID, CustomerGUID, CompanyName, Homepage, Address, LinkMan, Phone, Fax, Bank, BankCount, CompanyCode, "
    "PrimaryBusiness, CustomerLevel, Postcode, Introduction, Remark, CustomerType, IsSecrecy, AddUserID, AddUserName, "
    "CreateTime, UpdateTime, UpdateUserid");
// The same pairing for contacts: contactFromRow reads exactly these columns.
const QString kContactColumns
    = QStringLiteral("ContactID, CustomerContactGUID, Name, Position, Telephone, Mobile, Email, QQ, Msn, CustomerGUID");

// Dereferences the global data module on each call, so DataModule1 and its DBOperate must exist
// before any method of the class runs.
TBaseDbMrg& pool()
{
    return *DataModule1->DBOperate;
}

// The values for both the insert and the update of a company; each name must match a placeholder
// in those statements. CustomerID is left out because neither statement writes it: the update
// finds its row by CustomerGUID, which is why that value is in the list as well.
SqlParams bodyParams(const TModelcustomer& v)
{
    return { { QStringLiteral("CustomerGUID"), v.CustomerGuid }, { QStringLiteral("CompanyName"), v.CompanyName },
        { QStringLiteral("Homepage"), v.Homepage }, { QStringLiteral("Address"), v.Address },
        { QStringLiteral("LinkMan"), v.LinkMan }, { QStringLiteral("Phone"), v.Phone },
        { QStringLiteral("Fax"), v.Fax }, { QStringLiteral("Bank"), v.Bank },
        { QStringLiteral("BankCount"), v.BankCount }, { QStringLiteral("CompanyCode"), v.CompanyCode },
        { QStringLiteral("PrimaryBusiness"), v.PrimaryBusiness }, { QStringLiteral("CustomerLevel"), v.CustomerLevel },
        { QStringLiteral("Postcode"), v.Postcode }, { QStringLiteral("Introduction"), v.Introduction },
        { QStringLiteral("Remark"), v.Remark }, { QStringLiteral("CustomerType"), v.CustomerType },
        { QStringLiteral("IsSecrecy"), v.IsSecrecy }, { QStringLiteral("AddUserID"), v.AddUserID },
        { QStringLiteral("AddUserName"), v.AddUserName }, { QStringLiteral("CreateTime"), v.CreateTime },
        { QStringLiteral("UpdateTime"), v.UpdateTime }, { QStringLiteral("UpdateUserid"), v.UpdateUserid } };
}

/// Opens a reader's query; null when it failed (the pool showed its box).
DbQueryPtr openOrNull(const QString& sql, const SqlParams& params)
{
    auto q = pool().OpenDataset(sql, params);
    // A failed statement still hands back a query object, only not an active one. Turning it into
    // null lets each reader test one pointer.
    return q->Active() ? q : nullptr;
}
} // namespace

// Reads the row the query stands on, by column name, so the caller must have checked that there is
// one. It fits queries built on kColumns; the rows of GetViewCustomers carry no Bank and give
// LinkMan under the name "name", so they cannot be read with it.
TModelcustomer BllCustomer::fromRow(const MemDataSet& q)
{
    TModelcustomer r;
    r.CustomerID = q.AsInteger(QStringLiteral("CustomerID"));
    r.CustomerGuid = q.AsString(QStringLiteral("CustomerGUID"));
    r.CompanyName = q.AsString(QStringLiteral("CompanyName"));
    r.Homepage = q.AsString(QStringLiteral("Homepage"));
    r.Address = q.AsString(QStringLiteral("Address"));
    r.LinkMan = q.AsString(QStringLiteral("LinkMan"));
    r.Phone = q.AsString(QStringLiteral("Phone"));
    r.Fax = q.AsString(QStringLiteral("Fax"));
    r.Bank = q.AsString(QStringLiteral("Bank"));
    r.BankCount = q.AsString(QStringLiteral("BankCount"));
    r.CompanyCode = q.AsString(QStringLiteral("CompanyCode"));
    r.PrimaryBusiness = q.AsString(QStringLiteral("PrimaryBusiness"));
    r.CustomerLevel = q.AsString(QStringLiteral("CustomerLevel"));
    r.Postcode = q.AsString(QStringLiteral("Postcode"));
    r.Introduction = q.AsString(QStringLiteral("Introduction"));
    r.Remark = q.AsString(QStringLiteral("Remark"));
    r.CustomerType = q.AsInteger(QStringLiteral("CustomerType"));
    r.IsSecrecy = q.AsInteger(QStringLiteral("IsSecrecy"));
    r.AddUserID = q.AsInteger(QStringLiteral("AddUserID"));
    r.AddUserName = q.AsString(QStringLiteral("AddUserName"));
    r.CreateTime = q.AsDateTime(QStringLiteral("CreateTime"));
    r.UpdateTime = q.AsDateTime(QStringLiteral("UpdateTime"));
    r.UpdateUserid = q.AsInteger(QStringLiteral("UpdateUserid"));
    return r;
}

// Reads the current row and moves nothing, like fromRow; the loop in GetLinkManlist does the
// stepping.
TModelCustomerMan BllCustomer::contactFromRow(const MemDataSet& q)
{
    TModelCustomerMan r;
    r.ContactID = q.AsInteger(QStringLiteral("ContactID"));
    r.CustomerContactGUID = q.AsString(QStringLiteral("CustomerContactGUID"));
    r.Name = q.AsString(QStringLiteral("Name"));
    r.Position = q.AsString(QStringLiteral("Position"));
    r.Telephone = q.AsString(QStringLiteral("Telephone"));
    r.Mobile = q.AsString(QStringLiteral("Mobile"));
    r.Email = q.AsString(QStringLiteral("Email"));
    r.QQ = q.AsString(QStringLiteral("QQ"));
    r.Msn = q.AsString(QStringLiteral("Msn"));
    r.CustomerGUID = q.AsString(QStringLiteral("CustomerGUID"));
    return r;
}

bool BllCustomer::Exists(const QString& gid)
{
    return pool().IsExitThis(QStringLiteral("Customer"), QStringLiteral("CustomerGUID"), gid);
}

bool BllCustomer::ExistsByCode(int customtype, const QString& code)
{
    auto q
        = openOrNull(QStringLiteral("select count(*) as n from Customer where CustomerType = :t and CompanyCode = :c"),
            { { QStringLiteral("t"), customtype }, { QStringLiteral("c"), code } });
    // False therefore means either that no company has the code or that the query failed.
    if (!q)
        return false;
    // A count without grouping gives exactly one row even when nothing matches, so no test for an
    // empty result is needed.
    const bool found = q->AsInteger(QStringLiteral("n")) > 0;
    q->Close();
    return found;
}

// Changes this one column and leaves UpdateTime and UpdateUserid alone. An editor holding an older
// copy still notices, because StillAsRead compares CustomerType itself and not just the stamps.
bool BllCustomer::UpdateCustomerType(const QString& Guid, int value)
{
    return pool().ExecAnSql(QStringLiteral("update Customer set CustomerType = :v where CustomerGUID = :g"),
               { { QStringLiteral("v"), value }, { QStringLiteral("g"), Guid } })
        > 0;
}

// Like UpdateCustomerType, it leaves the update stamps as they were.
bool BllCustomer::UpdateCustomerSec(const QString& guid, int value)
{
    return pool().ExecAnSql(QStringLiteral("update Customer set IsSecrecy = :v where CustomerGUID = :g"),
               { { QStringLiteral("v"), value }, { QStringLiteral("g"), guid } })
        > 0;
}

// The record is changed in place, so afterwards the caller has the GUID needed to give the
// contacts their CustomerGUID. CustomerID is not filled in; it is known only after reading the
// company back.
bool BllCustomer::AddCustomer(TModelcustomer& value)
{
    if (value.CustomerGuid.trimmed().isEmpty())
        value.CustomerGuid = NewGuidText();
    // Replaces whatever owner the caller had set. The owner decides who sees the company:
    // ViewCustomersSource compares AddUserID with the signed-in user.
    value.AddUserID = CurUserID;
    value.AddUserName = CurUserName;
    value.CreateTime = platform::now();
    // The clock is read a second time, so the two stamps of a new company need not be equal.
    value.UpdateTime = platform::now();
    value.UpdateUserid = CurUserID;
    return pool().ExecAnSql(
               QStringLiteral(
                   "insert into Customer (CustomerGUID, CompanyName, Homepage, Address, LinkMan, Phone, Fax, Bank, "
                   "BankCount, CompanyCode, PrimaryBusiness, CustomerLevel, Postcode, Introduction, Remark, "
                   "CustomerType, "
                   "IsSecrecy, AddUserID, AddUserName, CreateTime, UpdateTime, UpdateUserid) values (:CustomerGUID, "
                   ":CompanyName, :Homepage, :Address, :LinkMan, :Phone, :Fax, :Bank, :BankCount, :CompanyCode, "
                   ":PrimaryBusiness, :CustomerLevel, :Postcode, :Introduction, :Remark, :CustomerType, :IsSecrecy, "
                   ":AddUserID, :AddUserName, :CreateTime, :UpdateTime, :UpdateUserid)"),
               bodyParams(value))
        > 0;
}

// Only the GUID of the record counts; its other fields are not compared with the stored row.
bool BllCustomer::DelCustomer(const TModelcustomer& value)
{
    return DelCustomer(value.CustomerGuid);
}

bool BllCustomer::DelCustomer(const QString& Guid)
{
    return pool().ExecAnSql(
               QStringLiteral("delete from Customer where CustomerGUID = :g"), { { QStringLiteral("g"), Guid } })
        > 0;
}

// Nothing is stamped here, unlike in AddCustomer: UpdateTime and UpdateUserid are written as they
// stand in the record, so the caller sets them first. The owner and CreateTime are written back
// too, so a record that was only partly filled would blank the rest of the row.
bool BllCustomer::UpdateCustomer(const TModelcustomer& value)
{
    return pool().ExecAnSql(
               QStringLiteral(
                   "update Customer set CompanyName = :CompanyName, Homepage = :Homepage, Address = :Address, "
                   "LinkMan = :LinkMan, Phone = :Phone, Fax = :Fax, Bank = :Bank, BankCount = :BankCount, "
                   "CompanyCode = :CompanyCode, PrimaryBusiness = :PrimaryBusiness, CustomerLevel = :CustomerLevel, "
                   "Postcode = :Postcode, Introduction = :Introduction, Remark = :Remark, CustomerType = "
                   ":CustomerType, "
                   "IsSecrecy = :IsSecrecy, AddUserID = :AddUserID, AddUserName = :AddUserName, "
                   "CreateTime = :CreateTime, UpdateTime = :UpdateTime, UpdateUserid = :UpdateUserid "
                   "where CustomerGUID = :CustomerGUID"),
               bodyParams(value))
        > 0;
}

// Reads the row again with the dialect's locking clause and compares it field by field with the
// editor's copy. The lock is what makes the answer last: without it another user could change the
// row between this test and the update that follows.
bool BllCustomer::StillAsRead(const TModelcustomer& read)
{
    std::optional<TModelcustomer> now;
    try {
        DbConnection* conn = pool().GetConn();
        DbQuery q(conn);
        // The order and limit are those of GetCustomer, so if several rows shared a GUID, both
        // would pick the one with the lowest CustomerID and the comparison would be of the same
        // row.
        q.setSQL(QStringLiteral("select %1 from Customer where CustomerGUID = :g order by CustomerID limit 1%2")
                     .arg(kColumns, SqlDialect::forUpdate(conn->backend())));
        q.setParams({ { QStringLiteral("g"), read.CustomerGuid } });
        q.Open();
        if (!q.Eof())
            now = fromRow(q);
    } catch (const std::exception&) {
        // A read that fails counts as changed, so the caller does not write over data it could not
        // check.
        return false;
    }
    // An empty `now` means the row is gone. Every field fromRow fills is compared; a new column
    // must be added here as well, or a change to it by another user would go unnoticed.
    return now && now->CustomerID == read.CustomerID && now->CompanyName == read.CompanyName
        && now->Homepage == read.Homepage && now->Address == read.Address && now->LinkMan == read.LinkMan
        && now->Phone == read.Phone && now->Fax == read.Fax && now->Bank == read.Bank
        && now->BankCount == read.BankCount && now->CompanyCode == read.CompanyCode
        && now->PrimaryBusiness == read.PrimaryBusiness && now->CustomerLevel == read.CustomerLevel
        && now->Postcode == read.Postcode && now->Introduction == read.Introduction && now->Remark == read.Remark
        && now->CustomerType == read.CustomerType && now->IsSecrecy == read.IsSecrecy
        && now->AddUserID == read.AddUserID && now->AddUserName == read.AddUserName
        && now->CreateTime == read.CreateTime && now->UpdateTime == read.UpdateTime
        && now->UpdateUserid == read.UpdateUserid;
}

TModelcustomer BllCustomer::GetCustomer(const QString& gid)
{
    TModelcustomer r;
    auto q = openOrNull(
        QStringLiteral("select %1 from Customer where CustomerGUID = :g order by CustomerID limit 1").arg(kColumns),
        { { QStringLiteral("g"), gid } });
    if (!q)
        return r;
    if (!q->IsEmpty())
        r = fromRow(*q);
    q->Close();
    return r;
}

// When several companies share the code, the lowest CustomerID wins, not the closest type. With
// CustomerID 7 of type 3 and CustomerID 9 of type 1, asking for type 1 gives 7.
TModelcustomer BllCustomer::GetCustomerByCode(const QString& code, int CustomerType)
{
    TModelcustomer r;
    auto q = openOrNull(QStringLiteral("select %1 from Customer where CompanyCode = :c and (CustomerType = 3 or "
                                       "CustomerType = :t) order by CustomerID limit 1")
                            .arg(kColumns),
        { { QStringLiteral("c"), code }, { QStringLiteral("t"), CustomerType } });
    if (!q)
        return r;
    if (!q->IsEmpty())
        r = fromRow(*q);
    q->Close();
    return r;
}

QList<TModelcustomer> BllCustomer::GetCusomers(const QString& wherestr, int customertype, const SqlParams& params)
{
    QString sql = QStringLiteral("select %1 from Customer where ").arg(kColumns);
    // The brackets keep an "or" in the caller's conditions from escaping the type test: without
    // them "A or B and type" would let through every company meeting A, whatever its type.
    if (!wherestr.trimmed().isEmpty())
        sql += QLatin1Char('(') + wherestr + QStringLiteral(") and ");
    sql += QStringLiteral("(CustomerType = 3 or CustomerType = :sd_type)");
    SqlParams all = params;
    // The name sd_type is taken here, so the caller's conditions must not use it for a value of
    // their own. The same goes for ViewCustomersSource, which also takes sd_user.
    all.insert(QStringLiteral("sd_type"), customertype);
    QList<TModelcustomer> list;
    auto q = openOrNull(sql, all);
    if (!q)
        return list;
    for (q->First(); !q->Eof(); q->Next())
        list.append(fromRow(*q));
    q->Close();
    return list;
}

QString BllCustomer::ViewCustomersSource(const QString& where, int customtype, SqlParams& params)
{
    // The left join keeps companies without contacts, as one row whose CustomerMan columns are
    // NULL. A company with three contacts gives three rows.
    QString sql
        = QStringLiteral(" from Customer left join CustomerMan on CustomerMan.CustomerGUID = Customer.CustomerGUID");
    QStringList tests;
    if (!where.trimmed().isEmpty())
        tests << QLatin1Char('(') + where + QLatin1Char(')');
    tests << QStringLiteral("(Customer.CustomerType = 3 or Customer.CustomerType = :sd_type)");
    params.insert(QStringLiteral("sd_type"), customtype);
    // The value is added only together with the test that uses it, so the parameters match the
    // placeholders in the text.
    if (CurUserType != 1) {
        tests << QStringLiteral("Customer.AddUserID = :sd_user");
        params.insert(QStringLiteral("sd_user"), CurUserID);
    }
    return sql + QStringLiteral(" where ") + tests.join(QStringLiteral(" and "));
}

// Joins the column list to the text of ViewCustomersSource and leaves the result open in the
// caller's query. False covers both a failed query and an empty list; qry.Active() tells them
// apart.
bool BllCustomer::GetViewCustomers(const QString& where, int customtype, DbQuery& qry, const SqlParams& params)
{
    QString sql = QStringLiteral(
        "select Customer.CustomerGUID, Customer.CustomerID, Customer.CompanyName, Customer.Homepage, Customer.Address, "
        "Customer.Remark, Customer.CompanyCode, Customer.PrimaryBusiness, Customer.Postcode, Customer.Introduction, "
        "Customer.CustomerType, Customer.IsSecrecy, Customer.CompanyID, Customer.AddUserID, Customer.CreateTime, "
        "Customer.Fax as fax, CustomerMan.QQ, CustomerMan.Msn, CustomerMan.Email, Customer.UpdateTime, "
        "Customer.Phone as Telephone, CustomerMan.Mobile, CustomerMan.Position, Customer.LinkMan as name, "
        "CustomerMan.ContactID, Customer.CustomerLevel, Customer.AddUserName, CustomerMan.CustomerContactGUID, ");
    // The number of inquiries per company code (customers only) comes from
    // a grouped count joined after the filter's tables.
    sql += customtype == 1 ? QStringLiteral("qc.Quotecount") : QStringLiteral("0 as Quotecount");
    // Works on a copy, because ViewCustomersSource adds its own values and the caller's parameters
    // are const.
    SqlParams all = params;
    QString source = ViewCustomersSource(where, customtype, all);
    if (customtype == 1) {
        // The first " where " is the start of the filter: the join text before it contains none,
        // and one inside the caller's conditions can only come later. Changing that join text to
        // include a where would put the insertion in the wrong place.
        const qsizetype at = source.indexOf(QStringLiteral(" where "));
        // Counting in a subquery gives at most one row per company code, so the join does not
        // multiply the list: a company with two contacts and five inquiries shows two rows, each
        // with 5. A company without inquiries gets NULL here, not 0.
        source.insert(at,
            QStringLiteral(" left join (select CompanyCode, count(*) as Quotecount from QuotePrice group by "
                           "CompanyCode) qc on qc.CompanyCode = Customer.CompanyCode"));
    }
    pool().OpenDataset(sql + source, all, qry);
    return qry.Active() && !qry.IsEmpty();
}

QList<TModelCustomerMan> BllCustomer::GetLinkManlist(const QString& guid)
{
    QList<TModelCustomerMan> list;
    DbQueryPtr q;
    // A company not yet given a GUID falls into this branch too and would be shown everyone's
    // contacts, so the caller must have the GUID first.
    if (guid.trimmed().isEmpty())
        q = openOrNull(QStringLiteral("select %1 from CustomerMan").arg(kContactColumns), {});
    else
        q = openOrNull(QStringLiteral("select %1 from CustomerMan where CustomerGUID = :g").arg(kContactColumns),
            { { QStringLiteral("g"), guid } });
    if (!q)
        return list;
    for (q->First(); !q->Eof(); q->Next())
        list.append(contactFromRow(*q));
    q->Close();
    return list;
}

// Each contact must already carry the CustomerGUID of its company; only its own GUID is filled in
// here. An empty list succeeds without touching the database.
bool BllCustomer::AddLinkManList(QList<TModelCustomerMan>& value)
{
    for (TModelCustomerMan& man : value) {
        if (man.CustomerContactGUID.trimmed().isEmpty())
            man.CustomerContactGUID = NewGuidText();
        const int rows = pool().ExecAnSql(
            QStringLiteral("insert into CustomerMan (CustomerGUID, CustomerContactGUID, Name, Position, Telephone, "
                           "Mobile, Email, QQ, Msn) values (:CustomerGUID, :CustomerContactGUID, :Name, :Position, "
                           ":Telephone, :Mobile, :Email, :QQ, :Msn)"),
            { { QStringLiteral("CustomerGUID"), man.CustomerGUID },
                { QStringLiteral("CustomerContactGUID"), man.CustomerContactGUID },
                { QStringLiteral("Name"), man.Name }, { QStringLiteral("Position"), man.Position },
                { QStringLiteral("Telephone"), man.Telephone }, { QStringLiteral("Mobile"), man.Mobile },
                { QStringLiteral("Email"), man.Email }, { QStringLiteral("QQ"), man.QQ },
                { QStringLiteral("Msn"), man.Msn } });
        // The contacts inserted before this one are not taken back here; that is left to a batch
        // of the caller.
        if (rows < 1)
            return false;
    }
    return true;
}

// False also when the company simply had no contacts, so a caller deleting a company should not
// take it as a failure by itself.
bool BllCustomer::DelLinkMan(const QString& guid)
{
    return pool().ExecAnSql(
               QStringLiteral("delete from CustomerMan where CustomerGUID = :g"), { { QStringLiteral("g"), guid } })
        > 0;
}

// Owner id and owner name must both match, so companies stored under an earlier name of the
// account are not moved. UpdateTime stays, yet an editor's older copy is still caught, as
// StillAsRead compares the owner fields.
bool BllCustomer::MoveCustomersTo(int FromID, int ToID, const QString& Fromname, const QString& toname, int* moved)
{
    const int rows = pool().ExecAnSql(QStringLiteral("update Customer set AddUserID = :to, AddUserName = :toname where "
                                                     "(CustomerType = 1 or CustomerType = 3) and AddUserID = :from and "
                                                     "AddUserName = :fromname"),
        { { QStringLiteral("to"), ToID }, { QStringLiteral("toname"), toname }, { QStringLiteral("from"), FromID },
            { QStringLiteral("fromname"), Fromname } });
    // Set before the result is formed, since the result alone is False both for 0 companies and
    // for -1.
    if (moved)
        *moved = rows;
    return rows > 0;
}

// The three batch methods each ask the pool for its connection anew, so a batch holds together
// only while GetConn gives the same one for the begin, the statements between and the end.
void BllCustomer::StartBatch()
{
    pool().GetConn()->BeginTrans();
}

void BllCustomer::CommitBatch()
{
    pool().GetConn()->CommitTrans();
}

// Undoes the statements of the batch in the database only; GUIDs and stamps that AddCustomer or
// AddLinkManList put into the caller's records remain there.
void BllCustomer::CancelBatch()
{
    pool().GetConn()->RollbackTrans();
}
