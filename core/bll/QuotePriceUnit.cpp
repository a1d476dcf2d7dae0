/*
 * Stores and reads price inquiries together with the quotes given for them and the stock lines
 * paired with them; the three tables are tied by QuotePriceGUID. Records become bound values
 * through inquiryParams and paireParams, and rows become records again through fromRow and
 * paireFromRow. AddQuotePriceEX, ReplaceQuotePriceEX and DeleteInquiry, among others, wrap their
 * steps in BllBatch::inBatch on the pool's connection, and a step that returns false fails the
 * batch. Finished has to agree with the quotes: AddQuoteFinished sets it, while DeleteQuote and
 * ReplaceQuotePriceEX check it against QuoteBao.
 */
#include "core/bll/QuotePriceUnit.h"

#include "core/GlobalUnit.h"
#include "core/bll/BllBatch.h"
#include "core/bll/BllText.h"
#include "core/db/DBModal.h"
#include "platform/Clock.h"

namespace
{
// fromRow asks for its fields by these names, so a field added there must be added here too; both
// inquiry readers splice this list into their select.
const QString kColumns = QStringLiteral(
    "QuotePriceID, QuotePriceGUID, PModel, PProductor, PProductDate, PPackage, PQuantity, PMemo, CompanyCode, Linkman, "
    "Phone, ExpectPrice, QuotePrice, Remark, AddUserID, AddUserName, CreateTime, UpdateUserID, UpdateTime, Finished, "
    "OrderLevel, huoqi, quotetype");
const QString kPaireColumns = QStringLiteral(
    "QuoteDuiID, QuoteDuiGUID, QuotePriceGUID, PModel, PProductor, PMemo, PProductDate, PPackage, PQuantity, "
    "CompanyCode, PCostPrice, PPrice, Remark, AddUserID, AddUserName, CreateTime");

// DataModule1 and its DBOperate must be set up before any method that runs SQL is called, since
// the reference is taken straight from them.
TBaseDbMrg& pool()
{
    return *DataModule1->DBOperate;
}

/// The first value `sql` reads, as a number; -1 when the read failed.
int countOf(const QString& sql, const SqlParams& params)
{
    auto q = pool().GetAnQuery();
    q->setSQL(sql);
    q->setParams(params);
    // The exception is turned into -1 so that a failed read can be told from a count of 0:
    // AddQuoteFinished reports the first as Failed and the second as NoInquiry.
    try {
        q->Open();
    } catch (const std::exception&) {
        q->Close();
        return -1;
    }
    const int n = q->IsEmpty() ? 0 : MemDataSet::toInteger(q->value(0, 0));
    q->Close();
    return n;
}

// The quote text alone decides, with surrounding blanks ignored: "  " gives 0 and "12.5" gives 1.
// It is not parsed as a number, so a word counts as a quote too.
qint16 finishedOf(const TModelQuotePrice& v)
{
    return v.QuotePrice.trimmed().isEmpty() ? 0 : 1;
}

// Shared by the insert and the update of a pair, so its keys must cover the placeholders of both.
// Quantities are rounded to 2 decimals and prices to 4 on the way out, while the record keeps its
// own figures: a PPrice of 1.23456 is bound as 1.2346.
SqlParams paireParams(const TmodelQuotePaire& p)
{
    return { { QStringLiteral("QuoteDuiGUID"), p.QuoteDuiGUID }, { QStringLiteral("QuotePriceGUID"), p.QuotePriceGUID },
        { QStringLiteral("PModel"), p.PModel }, { QStringLiteral("PProductor"), p.PProductor },
        { QStringLiteral("PProductDate"), p.PProductDate }, { QStringLiteral("PPackage"), p.PPackage },
        { QStringLiteral("PQuantity"), BllText::round(p.PQuantity, 2) }, { QStringLiteral("PMemo"), p.PMemo },
        { QStringLiteral("CompanyCode"), p.CompanyCode },
        { QStringLiteral("PCostPrice"), BllText::round(p.PCostPrice, 4) },
        { QStringLiteral("PPrice"), BllText::round(p.PPrice, 4) }, { QStringLiteral("Remark"), p.Remark },
        { QStringLiteral("AddUserID"), p.AddUserID }, { QStringLiteral("AddUserName"), p.AddUserName },
        { QStringLiteral("CreateTime"), p.CreateTime } };
}
/// The values of an inquiry's columns, by column name.
SqlParams inquiryParams(const TModelQuotePrice& v)
{
    // Each of the two statements that take this set leaves one value unused: the insert names no
    // :QuotePrice and the update no :quotetype, so an update does not change the stored type.
    return { { QStringLiteral("QuotePriceGUID"), v.QuotePriceGUID }, { QStringLiteral("PModel"), v.PModel },
        { QStringLiteral("PProductor"), v.PProductor }, { QStringLiteral("PProductDate"), v.PProductDate },
        { QStringLiteral("PPackage"), v.PPackage }, { QStringLiteral("PQuantity"), BllText::round(v.PQuantity, 2) },
        { QStringLiteral("PMemo"), v.PMemo }, { QStringLiteral("CompanyCode"), v.CompanyCode },
        { QStringLiteral("Linkman"), v.Linkman }, { QStringLiteral("Phone"), v.Phone },
        { QStringLiteral("ExpectPrice"), v.ExpectPrice }, { QStringLiteral("QuotePrice"), v.QuotePrice },
        { QStringLiteral("Remark"), v.Remark }, { QStringLiteral("AddUserID"), v.AddUserID },
        { QStringLiteral("AddUserName"), v.AddUserName }, { QStringLiteral("CreateTime"), v.CreateTime },
        { QStringLiteral("UpdateUserID"), v.UpdateUserID }, { QStringLiteral("UpdateTime"), v.UpdateTime },
        { QStringLiteral("Finished"), int(v.Finished) }, { QStringLiteral("OrderLevel"), v.OrderLevel },
        { QStringLiteral("huoqi"), v.Huoqi }, { QStringLiteral("quotetype"), int(v.Quotetype) } };
}

/// Inserts the inquiry row (its quote text goes to the quotes); true when
/// it was stored.
bool insertInquiry(const TModelQuotePrice& v)
{
    return pool().ExecAnSql(
               QStringLiteral(
                   "insert into QuotePrice (QuotePriceGUID, PModel, PProductor, PProductDate, PPackage, PQuantity, "
                   "PMemo, CompanyCode, Linkman, Phone, ExpectPrice, Remark, AddUserID, AddUserName, CreateTime, "
                   "updateuserid, UpdateTime, Finished, OrderLevel, huoqi, quotetype) values (:QuotePriceGUID, "
                   ":PModel, :PProductor, :PProductDate, :PPackage, :PQuantity, :PMemo, :CompanyCode, :Linkman, "
                   ":Phone, :ExpectPrice, :Remark, :AddUserID, :AddUserName, :CreateTime, :UpdateUserID, "
                   ":UpdateTime, :Finished, :OrderLevel, :huoqi, :quotetype)"),
               inquiryParams(v))
        > 0;
}

/// Inserts one pair as it stands; true when it was stored.
bool insertPaire(const TmodelQuotePaire& p)
{
    return pool().ExecAnSql(
               QStringLiteral("insert into QuotePriceDui (QuoteDuiGUID, QuotePriceGUID, PModel, PProductor, "
                              "PProductDate, PPackage, PQuantity, PMemo, CompanyCode, PCostPrice, PPrice, Remark, "
                              "AddUserID, AddUserName, CreateTime) values (:QuoteDuiGUID, :QuotePriceGUID, :PModel, "
                              ":PProductor, :PProductDate, :PPackage, :PQuantity, :PMemo, :CompanyCode, :PCostPrice, "
                              ":PPrice, :Remark, :AddUserID, :AddUserName, :CreateTime)"),
               paireParams(p))
        > 0;
}

// Being apart from insertPaire lets ReplaceQuotePriceEX store a pair again without losing who
// created it and when; AddQuotePaire stamps whatever the record held before.
void stampPaire(TmodelQuotePaire& p)
{
    p.AddUserID = CurUserID;
    p.AddUserName = CurUserName;
    p.CreateTime = platform::now();
}

/// Inserts one quote row; true when it was stored.
bool insertQuote(const QString& guid, const QString& cmpcode, const QString& linkman, const QString& phone,
    const QString& price, const QDateTime& time, const QString& remark, int userid, const QString& username)
{
    return pool().ExecAnSql(QStringLiteral("insert into QuoteBao (QuotePriceGUID, BaoCmpCode, BaoLinkMan, BaoPhone, "
                                           "QuotePrice, AddTime, Remark, AddUserID, AddUserName) values (:g, :c, :l, "
                                           ":p, :q, :t, :r, :u, :n)"),
               { { QStringLiteral("g"), guid }, { QStringLiteral("c"), cmpcode }, { QStringLiteral("l"), linkman },
                   { QStringLiteral("p"), phone }, { QStringLiteral("q"), price }, { QStringLiteral("t"), time },
                   { QStringLiteral("r"), remark }, { QStringLiteral("u"), userid },
                   { QStringLiteral("n"), username } })
        > 0;
}
} // namespace

// Reads the one row the dataset stands on and expects the columns of kColumns. Finished and
// Quotetype are narrowed to 16 bits. Baocmpcode, BaoLinkman and Baophone are not set, since they
// are stored with the quote rows and have no column here.
TModelQuotePrice BllQuotePrice::fromRow(const MemDataSet& q)
{
    TModelQuotePrice r;
    r.QuotePriceID = q.AsInteger(QStringLiteral("QuotePriceID"));
    r.QuotePriceGUID = q.AsString(QStringLiteral("QuotePriceGUID"));
    r.PModel = q.AsString(QStringLiteral("PModel"));
    r.PProductor = q.AsString(QStringLiteral("PProductor"));
    r.PProductDate = q.AsString(QStringLiteral("PProductDate"));
    r.PPackage = q.AsString(QStringLiteral("PPackage"));
    r.PQuantity = q.AsFloat(QStringLiteral("PQuantity"));
    r.PMemo = q.AsString(QStringLiteral("PMemo"));
    r.CompanyCode = q.AsString(QStringLiteral("CompanyCode"));
    r.Linkman = q.AsString(QStringLiteral("Linkman"));
    r.Phone = q.AsString(QStringLiteral("Phone"));
    r.ExpectPrice = q.AsString(QStringLiteral("ExpectPrice"));
    r.QuotePrice = q.AsString(QStringLiteral("QuotePrice"));
    r.Remark = q.AsString(QStringLiteral("Remark"));
    r.AddUserID = q.AsInteger(QStringLiteral("AddUserID"));
    r.AddUserName = q.AsString(QStringLiteral("AddUserName"));
    r.CreateTime = q.AsDateTime(QStringLiteral("CreateTime"));
    r.UpdateUserID = q.AsInteger(QStringLiteral("UpdateUserID"));
    r.UpdateTime = q.AsDateTime(QStringLiteral("UpdateTime"));
    r.Finished = qint16(q.AsInteger(QStringLiteral("Finished")));
    r.OrderLevel = q.AsString(QStringLiteral("OrderLevel"));
    r.Huoqi = q.AsString(QStringLiteral("huoqi"));
    r.Quotetype = qint16(q.AsInteger(QStringLiteral("quotetype")));
    return r;
}

TmodelQuotePaire BllQuotePrice::paireFromRow(const MemDataSet& q)
{
    TmodelQuotePaire r;
    r.QuoteDuiID = q.AsInteger(QStringLiteral("QuoteDuiID"));
    r.QuoteDuiGUID = q.AsString(QStringLiteral("QuoteDuiGUID"));
    r.QuotePriceGUID = q.AsString(QStringLiteral("QuotePriceGUID"));
    r.PModel = q.AsString(QStringLiteral("PModel"));
    r.PProductor = q.AsString(QStringLiteral("PProductor"));
    r.PMemo = q.AsString(QStringLiteral("PMemo"));
    r.PProductDate = q.AsString(QStringLiteral("PProductDate"));
    r.PPackage = q.AsString(QStringLiteral("PPackage"));
    r.PQuantity = q.AsFloat(QStringLiteral("PQuantity"));
    r.CompanyCode = q.AsString(QStringLiteral("CompanyCode"));
    r.PCostPrice = q.AsFloat(QStringLiteral("PCostPrice"));
    r.PPrice = q.AsFloat(QStringLiteral("PPrice"));
    r.Remark = q.AsString(QStringLiteral("Remark"));
    r.AddUserID = q.AsInteger(QStringLiteral("AddUserID"));
    r.AddUserName = q.AsString(QStringLiteral("AddUserName"));
    r.CreateTime = q.AsDateTime(QStringLiteral("CreateTime"));
    return r;
}

// Changes the caller's record as well: times, shortened texts and Finished are written back to it.
// The caller must have filled QuotePriceGUID, which ties the quote row to the inquiry and is not
// created here.
bool BllQuotePrice::AddQuotePrice(TModelQuotePrice& quoteprice)
{
    TModelQuotePrice& v = quoteprice;
    v.CreateTime = platform::now();
    v.UpdateTime = platform::now();
    v.PModel = BllText::cut(v.PModel, 50);
    v.PProductor = BllText::cut(v.PProductor, 50);
    v.PProductDate = BllText::cut(v.PProductDate, 50);
    v.PPackage = BllText::cut(v.PPackage, 50);
    v.CompanyCode = BllText::cut(v.CompanyCode, 50);
    v.Linkman = BllText::cut(v.Linkman, 50);
    v.Phone = BllText::cut(v.Phone, 50);
    // The delivery time's column holds 20 characters.
    v.Huoqi = BllText::cut(v.Huoqi, 20);
    v.PMemo = BllText::cut(v.PMemo, 100);
    // Has to be settled before the batch, as it is stored with the inquiry and then decides
    // whether a quote row follows. With QuotePrice "12.5" two rows are written, with a blank one
    // only the inquiry.
    v.Finished = finishedOf(v);
    // The inquiry and its first quote are stored together or not at all:
    // an inquiry marked quoted has its quote.
    return BllBatch::inBatch(*pool().GetConn(), [&v] {
        if (!insertInquiry(v))
            return false;
        // An unquoted inquiry is complete at this point, so the batch succeeds without a quote
        // row. UpdateTime is reused as the quote's time, so both rows carry the same moment.
        return v.Finished != 1
            || insertQuote(v.QuotePriceGUID, v.Baocmpcode, v.BaoLinkman, v.Baophone, v.QuotePrice, v.UpdateTime,
                v.Remark, v.AddUserID, v.AddUserName);
    });
}

bool BllQuotePrice::AddQuotePriceList(QList<TModelQuotePrice>& value)
{
    for (TModelQuotePrice& v : value)
        AddQuotePrice(v);
    return true;
}

// Finished is left alone here; AddQuoteFinished is the variant that also checks for the inquiry
// and marks it.
bool BllQuotePrice::AddAgainQuote(const QString& quotepriceguid, const QString& baocmpcode, const QString& baolinkman,
    const QString& baophone, const QString& quoteprice, const QString& remark, const QString& addusername,
    int adduserid)
{
    // The quote and the inquiry's stamp go together; an inquiry that is not
    // there is not stamped, and the quote still counts.
    return BllBatch::inBatch(*pool().GetConn(), [&] {
        if (!insertQuote(quotepriceguid, baocmpcode, baolinkman, baophone, quoteprice, platform::now(), remark,
                adduserid, addusername))
            return false;
        return pool().ExecAnSql(
                   QStringLiteral("update QuotePrice set UpdateUserid = :u, updatetime = :t where QuotePriceGUID = :g"),
                   { { QStringLiteral("u"), adduserid }, { QStringLiteral("t"), platform::now() },
                       { QStringLiteral("g"), quotepriceguid } })
            >= 0;
    });
}

bool BllQuotePrice::SetQuoteFinished(const QString& quotepriceguid)
{
    return pool().ExecAnSql(QStringLiteral("update QuotePrice set Finished = 1 where QuotePriceGUID = :g"),
               { { QStringLiteral("g"), quotepriceguid } })
        > 0;
}

BllQuotePrice::QuoteOutcome BllQuotePrice::AddQuoteFinished(const QString& quotepriceguid, const QString& baocmpcode,
    const QString& baolinkman, const QString& baophone, const QString& quoteprice, const QString& remark,
    const QString& addusername, int adduserid)
{
    // Set inside the batch and read after it, because the batch itself reports only true or false.
    // It stays false when the batch fails for another reason, which gives Failed.
    bool missing = false;
    const bool stored = BllBatch::inBatch(*pool().GetConn(), [&] {
        // The check comes first because AddAgainQuote would store a quote even for a key that no
        // inquiry has.
        const int found = countOf(QStringLiteral("select count(*) from QuotePrice where QuotePriceGUID = :g"),
            { { QStringLiteral("g"), quotepriceguid } });
        if (found <= 0) {
            missing = found == 0;
            return false;
        }
        return AddAgainQuote(
                   quotepriceguid, baocmpcode, baolinkman, baophone, quoteprice, remark, addusername, adduserid)
            && SetQuoteFinished(quotepriceguid);
    });
    if (stored)
        return QuoteOutcome::Stored;
    return missing ? QuoteOutcome::NoInquiry : QuoteOutcome::Failed;
}

bool BllQuotePrice::DeleteQuote(int baoid, const QString& quotepriceguid)
{
    return BllBatch::inBatch(*pool().GetConn(), [&] {
        // Both keys must match, so a BaoID that belongs to another inquiry deletes nothing and
        // ends the batch with false. The update below relies on this delete having run, since it
        // looks for remaining quotes: with two quotes, the first deletion leaves Finished as it
        // was and the second sets it to 0.
        if (pool().ExecAnSql(QStringLiteral("delete from QuoteBao where BaoID = :b and QuotePriceGUID = :g"),
                { { QStringLiteral("b"), baoid }, { QStringLiteral("g"), quotepriceguid } })
            != 1)
            return false;
        // The inquiry is open again once its last quote is gone.
        return pool().ExecAnSql(QStringLiteral("update QuotePrice set Finished = 0 where QuotePriceGUID = :g and not "
                                               "exists (select 1 from QuoteBao where QuotePriceGUID = :g)"),
                   { { QStringLiteral("g"), quotepriceguid } })
            >= 0;
    });
}

bool BllQuotePrice::DeleteInquiry(const QString& quotepriceguid)
{
    const SqlParams key { { QStringLiteral("g"), quotepriceguid } };
    return BllBatch::inBatch(*pool().GetConn(), [&] {
        // Quotes and pairs may be absent, hence >= 0 for them; the inquiry itself must go, hence >
        // 0, so an unknown key gives false. The chain stops at the first delete that fails.
        return pool().ExecAnSql(QStringLiteral("delete from QuoteBao where QuotePriceGUID = :g"), key) >= 0
            && pool().ExecAnSql(QStringLiteral("delete from QuotePriceDui where QuotePriceGUID = :g"), key) >= 0
            && pool().ExecAnSql(QStringLiteral("delete from QuotePrice where QuotePriceGUID = :g"), key) > 0;
    });
}

// True as well when there was nothing to delete. Finished is not touched, unlike in DeleteQuote.
bool BllQuotePrice::DeleteAllQuote(const QString& quotepriceguid)
{
    return pool().ExecAnSql(QStringLiteral("delete from QuoteBao where QuotePriceGUID = :g"),
               { { QStringLiteral("g"), quotepriceguid } })
        >= 0;
}

// AddQuotePrice opens its own inBatch inside this one. Pairs are stored with the QuotePriceGUID
// they already carry, so the caller has to set it to the inquiry's key beforehand;
// ReplaceQuotePriceEX does that itself.
bool BllQuotePrice::AddQuotePriceEX(TmodelQuotePriceEx& quotepriceEX)
{
    return BllBatch::inBatch(*pool().GetConn(), [&quotepriceEX] {
        if (!AddQuotePrice(quotepriceEX))
            return false;
        for (TmodelQuotePaire& paire : quotepriceEX.pairlist)
            if (!AddQuotePaire(paire))
                return false;
        return true;
    });
}

bool BllQuotePrice::UpdateQuotePriceEX(TmodelQuotePriceEx& value)
{
    if (UpdateQuotePrice(value))
        for (const TmodelQuotePaire& p : value.pairlist)
            UpdateQuotePaire(p);
    return true;
}

bool BllQuotePrice::ReplaceQuotePriceEX(TmodelQuotePriceEx& value)
{
    const SqlParams key { { QStringLiteral("g"), value.QuotePriceGUID } };
    return BllBatch::inBatch(*pool().GetConn(), [&] {
        // This writes Finished from the record's own quote text, so an inquiry with a blank text
        // but two rows in QuoteBao is first set to 0. The next update finds those quotes and puts
        // it back to 1. Without quotes that update matches no row and the value from the text
        // stands.
        if (!UpdateQuotePrice(value))
            return false;
        // The quote of a stored inquiry lives in its quotes, not in its own
        // quote text: an inquiry with quotes is still quoted.
        const int quoted
            = pool().ExecAnSql(QStringLiteral("update QuotePrice set Finished = 1 where QuotePriceGUID = :g "
                                              "and exists (select 1 from QuoteBao where QuotePriceGUID = :g)"),
                key);
        if (quoted < 0)
            return false;
        // Brings the record in line with the row, as UpdateQuotePrice has set value.Finished from
        // the text.
        if (quoted > 0)
            value.Finished = 1;
        // Having no old pairs is fine, so only a negative result fails. The delete has to precede
        // the inserts, which carry the same QuotePriceGUID.
        if (pool().ExecAnSql(QStringLiteral("delete from QuotePriceDui where QuotePriceGUID = :g"), key) < 0)
            return false;
        for (TmodelQuotePaire& p : value.pairlist) {
            // The list is this inquiry's.
            p.QuotePriceGUID = value.QuotePriceGUID;
            if (!p.CreateTime.isValid())
                stampPaire(p);
            if (!insertPaire(p))
                return false;
        }
        return true;
    });
}

// Stamps the current user and time into the record before writing it. The creator and CreateTime
// are written from the record too, so a caller should start from a loaded inquiry; fields left
// blank in a partly filled one overwrite the stored values.
bool BllQuotePrice::UpdateQuotePrice(TModelQuotePrice& quoteprice)
{
    TModelQuotePrice& v = quoteprice;
    v.UpdateTime = platform::now();
    v.UpdateUserID = CurUserID;
    v.Finished = finishedOf(v);
    return pool().ExecAnSql(
               QStringLiteral(
                   "update QuotePrice set PModel = :PModel, PProductor = :PProductor, PProductDate = :PProductDate, "
                   "PPackage = :PPackage, PQuantity = :PQuantity, PMemo = :PMemo, CompanyCode = :CompanyCode, "
                   "Linkman = :Linkman, Phone = :Phone, ExpectPrice = :ExpectPrice, QuotePrice = :QuotePrice, "
                   "Remark = :Remark, AddUserID = :AddUserID, AddUserName = :AddUserName, CreateTime = :CreateTime, "
                   "UpdateTime = :UpdateTime, UpdateUserID = :UpdateUserID, Finished = :Finished, "
                   "OrderLevel = :OrderLevel, huoqi = :huoqi where QuotePriceGUID = :QuotePriceGUID"),
               inquiryParams(v))
        > 0;
}

TmodelQuotePriceEx BllQuotePrice::GetQuotePriceEX(const QString& Guid)
{
    TmodelQuotePriceEx r;
    // Ordering by QuotePriceID before limit 1 makes the result definite if a key occurs twice: the
    // lowest id wins.
    auto q = pool().OpenDatasetOrRaise(
        QStringLiteral("select %1 from QuotePrice where QuotePriceGUID = :g order by QuotePriceID limit 1")
            .arg(kColumns),
        { { QStringLiteral("g"), Guid } });
    // Assigning through the base reference fills just the inquiry part of the extended record;
    // pairlist is filled separately below.
    if (!q->IsEmpty())
        static_cast<TModelQuotePrice&>(r) = fromRow(*q);
    q->Close();
    r.pairlist = GetPaireList(Guid);
    return r;
}

bool BllQuotePrice::AddQuotePaire(TmodelQuotePaire& paire)
{
    stampPaire(paire);
    return insertPaire(paire);
}

// The row is found by QuoteDuiGUID. QuotePriceGUID is bound but not written, so this cannot move a
// pair to another inquiry. Creator and time come from the record and are not stamped anew.
bool BllQuotePrice::UpdateQuotePaire(const TmodelQuotePaire& paire)
{
    return pool().ExecAnSql(
               QStringLiteral("update QuotePriceDui set PModel = :PModel, PProductor = :PProductor, "
                              "PProductDate = :PProductDate, PPackage = :PPackage, PQuantity = :PQuantity, "
                              "PMemo = :PMemo, CompanyCode = :CompanyCode, PCostPrice = :PCostPrice, PPrice = :PPrice, "
                              "Remark = :Remark, AddUserID = :AddUserID, AddUserName = :AddUserName, "
                              "CreateTime = :CreateTime where QuoteDuiGUID = :QuoteDuiGUID"),
               paireParams(paire))
        > 0;
}

QList<TmodelQuotePaire> BllQuotePrice::GetPaireList(const QString& QuotePriceGuid)
{
    auto q = pool().OpenDatasetOrRaise(
        QStringLiteral("select %1 from QuotePriceDui where QuotePriceGUID = :g order by QuoteDuiID").arg(kPaireColumns),
        { { QStringLiteral("g"), QuotePriceGuid } });
    QList<TmodelQuotePaire> list;
    // No Active test is needed here, as OpenDatasetOrRaise throws when the query fails.
    for (q->First(); !q->Eof(); q->Next())
        list.append(paireFromRow(*q));
    q->Close();
    return list;
}

// Lets a caller combine several calls of this class into one batch. The three batch methods act on
// the pool's connection, the one inBatch is given too, so a StartBatch has to be followed by
// CommitBatch or CancelBatch.
void BllQuotePrice::StartBatch()
{
    pool().GetConn()->BeginTrans();
}

void BllQuotePrice::CommitBatch()
{
    pool().GetConn()->CommitTrans();
}

void BllQuotePrice::CancelBatch()
{
    pool().GetConn()->RollbackTrans();
}

bool BllQuotePrice::Exists(int id)
{
    return pool().IsExitThis(QStringLiteral("QuotePrice"), QStringLiteral("QuotePriceID"), id);
}

bool BllQuotePrice::ExistsByGuid(const QString& Guid)
{
    return pool().IsExitThis(QStringLiteral("QuotePrice"), QStringLiteral("QuotePriceGUID"), Guid);
}

// Removes the inquiry row alone, with no statement for its quotes or pairs; DeleteInquiry covers
// all three tables.
bool BllQuotePrice::DelQuotePrice(int ID)
{
    return pool().ExecAnSql(
               QStringLiteral("delete from QuotePrice where QuotePriceID = :i"), { { QStringLiteral("i"), ID } })
        > 0;
}

bool BllQuotePrice::DelQuotePrice(const QString& guid)
{
    return pool().ExecAnSql(
               QStringLiteral("delete from QuotePrice where QuotePriceGUID = :g"), { { QStringLiteral("g"), guid } })
        > 0;
}

bool BllQuotePrice::DelQuotePaire(int id)
{
    return pool().ExecAnSql(
               QStringLiteral("delete from QuotePriceDui where QuoteDuiID = :i"), { { QStringLiteral("i"), id } })
        > 0;
}

bool BllQuotePrice::DelQuotePaire(const QString& guid)
{
    return pool().ExecAnSql(
               QStringLiteral("delete from QuotePriceDui where QuoteDuiGUID = :g"), { { QStringLiteral("g"), guid } })
        > 0;
}

// False means that the statement failed or that the inquiry had no pairs.
bool BllQuotePrice::DelQuotePaireByMainGuid(const QString& guid)
{
    return pool().ExecAnSql(
               QStringLiteral("delete from QuotePriceDui where QuotePriceGUID = :g"), { { QStringLiteral("g"), guid } })
        > 0;
}

bool BllQuotePrice::DelQuotePriceEx(const TmodelQuotePriceEx& quotepriceEX)
{
    return DelQuotePriceEx(quotepriceEX.QuotePriceGUID);
}

bool BllQuotePrice::DelQuotePriceEx(const QString& guid)
{
    // A blank key is turned away before any statement runs, and the pairs are left alone when no
    // inquiry was deleted.
    if (guid.trimmed().isEmpty())
        return false;
    if (!DelQuotePrice(guid))
        return false;
    return DelQuotePaireByMainGuid(guid);
}

QList<TmodelQuotePriceEx> BllQuotePrice::GetQuotePriceEXList(const QString& wherestr, const SqlParams& params)
{
    QString sql = QStringLiteral("select %1 from QuotePrice").arg(kColumns);
    // wherestr is the bare condition without the word where, and values belong in params under the
    // names it uses. No order is added here, so a caller that needs one appends it to the
    // condition.
    if (!wherestr.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + wherestr;
    auto q = pool().OpenDatasetOrRaise(sql, params);
    QList<TmodelQuotePriceEx> list;
    list.reserve(q->RecordCount());
    for (q->First(); !q->Eof(); q->Next()) {
        TmodelQuotePriceEx r;
        static_cast<TModelQuotePrice&>(r) = fromRow(*q);
        list.append(r);
    }
    q->Close();
    // Pairs are read after the inquiry dataset has been closed, with one further query per
    // inquiry: 50 inquiries take 51 queries. If one of them fails, the exception leaves the method
    // and no list is returned.
    for (TmodelQuotePriceEx& r : list)
        r.pairlist = GetPaireList(r.QuotePriceGUID);
    return list;
}
