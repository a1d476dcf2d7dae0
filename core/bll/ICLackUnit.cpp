/*
 * Stores and reads rows of the IClack table through the query pool, converting between a row and a
 * TModelICLack. Add and Update draw on one parameter list and the readers on one column list that
 * fromRow unpacks, so a new column has to be entered in all of these and in both write statements.
 * LackGuid is the key for rewriting and deleting a record, while ICGUID ties records to a stock
 * line and may occur more than once. The writers turn the affected-row count into true or false.
 */
#include "core/bll/ICLackUnit.h"

#include "core/Guid.h"
#include "core/bll/BllText.h"
#include "core/db/DBModal.h"

namespace
{
// Fills the %1 of each select. fromRow looks up every one of these names, so the list and that
// method have to change together.
const QString kColumns = QStringLiteral(
    "LackID, LackGuid, PModel, PProductor, PProductDate, PPackage, PQuantity, PCostPrice, Pprice, ExpectPrice, "
    "QuotePrice, Packaging, Remark, LackLevel, CompanyCode, CompanyName, Address, LinkMan, Phone, Fax, AddUserid, "
    "AddUsername, CreateTime, LackType, ICGUID");

TBaseDbMrg& pool()
{
    // DataModule1 and its DBOperate must both exist before a method that runs a statement is
    // called.
    return *DataModule1->DBOperate;
}

// The values Add and Update have in common. LackType and ICGUID are left out because the update
// statement has no placeholders for them; Add inserts those two itself. Rounding touches only the
// bound copy: a Pprice of 1.236 is bound as 1.24 while the record in memory still holds 1.236.
SqlParams bodyParams(const TModelICLack& v)
{
    return { { QStringLiteral("LackGuid"), v.LackGuid }, { QStringLiteral("PModel"), v.PModel },
        { QStringLiteral("PProductor"), v.PProductor }, { QStringLiteral("PProductDate"), v.PProductDate },
        { QStringLiteral("PPackage"), v.PPackage }, { QStringLiteral("PQuantity"), BllText::round(v.PQuantity, 2) },
        { QStringLiteral("PCostPrice"), BllText::round(v.PCostPrice, 2) },
        { QStringLiteral("Pprice"), BllText::round(v.Pprice, 2) },
        { QStringLiteral("ExpectPrice"), BllText::round(v.ExpectPrice, 2) },
        { QStringLiteral("QuotePrice"), BllText::round(v.QuotePrice, 2) }, { QStringLiteral("Packaging"), v.Packaging },
        { QStringLiteral("Remark"), v.Remark }, { QStringLiteral("LackLevel"), v.LackLevel },
        { QStringLiteral("CompanyCode"), v.CompanyCode }, { QStringLiteral("CompanyName"), v.CompanyName },
        { QStringLiteral("Address"), v.Address }, { QStringLiteral("LinkMan"), v.LinkMan },
        { QStringLiteral("Phone"), v.Phone }, { QStringLiteral("Fax"), v.Fax },
        { QStringLiteral("AddUserid"), v.AddUserid }, { QStringLiteral("AddUsername"), v.AddUsername },
        { QStringLiteral("CreateTime"), v.CreateTime } };
}
} // namespace

// Fields are fetched by column name, so their order in the select does not matter. The result must
// stand on a row, which the callers here make sure of with IsEmpty or Eof.
TModelICLack BllICLack::fromRow(const MemDataSet& q)
{
    TModelICLack r;
    r.LackID = q.AsInteger(QStringLiteral("LackID"));
    r.LackGuid = q.AsString(QStringLiteral("LackGuid"));
    r.PModel = q.AsString(QStringLiteral("PModel"));
    r.PProductor = q.AsString(QStringLiteral("PProductor"));
    r.PProductDate = q.AsString(QStringLiteral("PProductDate"));
    r.PPackage = q.AsString(QStringLiteral("PPackage"));
    r.PQuantity = q.AsFloat(QStringLiteral("PQuantity"));
    r.PCostPrice = q.AsFloat(QStringLiteral("PCostPrice"));
    r.Pprice = q.AsFloat(QStringLiteral("Pprice"));
    r.ExpectPrice = q.AsFloat(QStringLiteral("ExpectPrice"));
    r.QuotePrice = q.AsFloat(QStringLiteral("QuotePrice"));
    r.Packaging = q.AsString(QStringLiteral("Packaging"));
    r.Remark = q.AsString(QStringLiteral("Remark"));
    r.LackLevel = q.AsString(QStringLiteral("LackLevel"));
    r.CompanyCode = q.AsString(QStringLiteral("CompanyCode"));
    r.CompanyName = q.AsString(QStringLiteral("CompanyName"));
    r.Address = q.AsString(QStringLiteral("Address"));
    r.LinkMan = q.AsString(QStringLiteral("LinkMan"));
    r.Phone = q.AsString(QStringLiteral("Phone"));
    r.Fax = q.AsString(QStringLiteral("Fax"));
    r.AddUserid = q.AsInteger(QStringLiteral("AddUserid"));
    r.AddUsername = q.AsString(QStringLiteral("AddUsername"));
    r.CreateTime = q.AsDateTime(QStringLiteral("CreateTime"));
    r.LackType = q.AsInteger(QStringLiteral("LackType"));
    r.ICGUID = q.AsString(QStringLiteral("ICGUID"));
    return r;
}

bool BllICLack::Exists(const QString& gid)
{
    return pool().IsExitThis(QStringLiteral("IClack"), QStringLiteral("LackGuid"), gid);
}

bool BllICLack::Add(TModelICLack& value)
{
    // A record is rewritten and deleted by its key: one without a key of
    // its own could be neither.
    if (value.LackGuid.trimmed().isEmpty())
        value.LackGuid = NewGuidText();
    // Without an identifier of its own, a record tied to no stock line would share the empty
    // ICGUID with others like it, and GetByICGUID would take them for one line.
    if (value.ICGUID.isEmpty())
        value.ICGUID = NewGuidText();
    SqlParams params = bodyParams(value);
    // These two are written at insertion only, which is why they join the shared values here and
    // not in bodyParams.
    params.insert(QStringLiteral("LackType"), value.LackType);
    params.insert(QStringLiteral("ICGUID"), value.ICGUID);
    const QString sql = QStringLiteral(
        "insert into IClack (LackGuid, PModel, PProductor, PProductDate, PPackage, PQuantity, PCostPrice, Pprice, "
        "ExpectPrice, QuotePrice, Packaging, Remark, LackLevel, CompanyCode, CompanyName, Address, LinkMan, Phone, "
        "Fax, "
        "AddUserid, AddUsername, CreateTime, LackType, ICGUID) values (:LackGuid, :PModel, :PProductor, :PProductDate, "
        ":PPackage, :PQuantity, :PCostPrice, :Pprice, :ExpectPrice, :QuotePrice, :Packaging, :Remark, :LackLevel, "
        ":CompanyCode, :CompanyName, :Address, :LinkMan, :Phone, :Fax, :AddUserid, :AddUsername, :CreateTime, "
        ":LackType, :ICGUID)");
    // Generated keys are already in the caller's record at this point and stay there even when the
    // insert fails.
    return pool().ExecAnSql(sql, params) > 0;
}

bool BllICLack::Del(const TModelICLack& value)
{
    return Del(value.LackGuid);
}

bool BllICLack::Del(const QString& Guid)
{
    // A record that never received a key ends here without a statement being sent.
    if (Guid.isEmpty())
        return false;
    return pool().ExecAnSql(QStringLiteral("delete from IClack where LackGuid = :g"), { { QStringLiteral("g"), Guid } })
        > 0;
}

// LackGuid only selects the row and is not itself changed. A key that matches nothing gives false;
// no row is inserted in its place.
bool BllICLack::Update(const TModelICLack& value)
{
    const QString sql = QStringLiteral(
        "update IClack set PModel = :PModel, PProductor = :PProductor, PProductDate = :PProductDate, "
        "PPackage = :PPackage, PQuantity = :PQuantity, PCostPrice = :PCostPrice, Pprice = :Pprice, "
        "ExpectPrice = :ExpectPrice, QuotePrice = :QuotePrice, Packaging = :Packaging, Remark = :Remark, "
        "LackLevel = :LackLevel, CompanyCode = :CompanyCode, CompanyName = :CompanyName, Address = :Address, "
        "LinkMan = :LinkMan, Phone = :Phone, Fax = :Fax, AddUserid = :AddUserid, AddUsername = :AddUsername, "
        "CreateTime = :CreateTime where LackGuid = :LackGuid");
    return pool().ExecAnSql(sql, bodyParams(value)) > 0;
}

std::optional<TModelICLack> BllICLack::Get(const QString& gid)
{
    auto q = pool().OpenDatasetOrRaise(
        QStringLiteral("select %1 from IClack where LackGuid = :g").arg(kColumns), { { QStringLiteral("g"), gid } });
    std::optional<TModelICLack> r;
    // The row is copied before the query is closed; an unknown key leaves the optional empty.
    if (!q->IsEmpty())
        r = fromRow(*q);
    q->Close();
    return r;
}

std::optional<TModelICLack> BllICLack::GetByICGUID(const QString& icguid)
{
    // The oldest record first, so a line's shortages are settled in the
    // order they arose.
    auto q = pool().OpenDatasetOrRaise(
        QStringLiteral("select %1 from IClack where ICGUID = :g order by LackID limit 1").arg(kColumns),
        { { QStringLiteral("g"), icguid } });
    // With LackID 7 and 12 on the same ICGUID this gives 7; once 7 is deleted, the next call gives
    // 12.
    std::optional<TModelICLack> r;
    if (!q->IsEmpty())
        r = fromRow(*q);
    q->Close();
    return r;
}

QList<TModelICLack> BllICLack::Getlist(const QString& wherestr, const SqlParams& params)
{
    // The column list is filled in before the condition is appended, so a "%1" inside the
    // condition, as in a like pattern, is not mistaken for the placeholder.
    QString sql = QStringLiteral("select %1 from IClack").arg(kColumns);
    // The condition becomes part of the SQL text as it stands, without the word "where"; its
    // values belong in params under the names it uses.
    if (!wherestr.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + wherestr;
    auto q = pool().OpenDatasetOrRaise(sql, params);
    QList<TModelICLack> list;
    list.reserve(q->RecordCount());
    for (q->First(); !q->Eof(); q->Next())
        list.append(fromRow(*q));
    q->Close();
    return list;
}
