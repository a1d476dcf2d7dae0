#include "core/bll/SaleReturnUnit.h"

#include "core/Decimal.h"
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/Utils.h"
#include "core/bll/BllBatch.h"
#include "core/bll/OrderMoney.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/DBModal.h"
#include "core/db/PDataBaseMrg.h"
#include "platform/Clock.h"

#include <algorithm>

namespace
{

const QStringList& writtenColumns()
{
    static const QStringList columns {
        QStringLiteral("SalesReturnGUID"),
        QStringLiteral("CreateTime"),
        QStringLiteral("PModel"),
        QStringLiteral("PProductor"),
        QStringLiteral("PPackage"),
        QStringLiteral("PProductDate"),
        QStringLiteral("PQuantity"),
        QStringLiteral("Punit"),
        QStringLiteral("Pprice"),
        QStringLiteral("Amount"),
        QStringLiteral("TaxAmount"),
        QStringLiteral("AddUserID"),
        QStringLiteral("AddUserName"),
        QStringLiteral("Remark"),
        QStringLiteral("OrderCode"),
        QStringLiteral("SalesOrderGUID"),
        QStringLiteral("SalesOrderDetailGUID"),
        QStringLiteral("CompanyCode"),
        QStringLiteral("CompanyName"),
    };
    return columns;
}

SqlParams paramsOf(const TModelSellReturn& r)
{
    return {
        { QStringLiteral("SalesReturnGUID"), r.SalesReturnGUID },
        { QStringLiteral("CreateTime"), r.CreateTime },
        { QStringLiteral("PModel"), r.PModel },
        { QStringLiteral("PProductor"), r.PProductor },
        { QStringLiteral("PPackage"), r.PPackage },
        { QStringLiteral("PProductDate"), r.PProductDate },
        { QStringLiteral("PQuantity"), RoundDecimal(2, r.PQuantity) },
        { QStringLiteral("Punit"), r.PUnit },
        { QStringLiteral("Pprice"), RoundDecimal(4, r.Pprice) },
        { QStringLiteral("Amount"), RoundDecimal(4, r.Amount) },
        { QStringLiteral("TaxAmount"), RoundDecimal(4, r.TaxAmount) },
        { QStringLiteral("AddUserID"), r.AddUserid },
        { QStringLiteral("AddUserName"), r.AddUsername },
        { QStringLiteral("Remark"), r.Remark },
        { QStringLiteral("OrderCode"), r.OrderCode },
        { QStringLiteral("SalesOrderGUID"), r.SalesOrderGUID },
        { QStringLiteral("SalesOrderDetailGUID"), r.SalesOrderDetailGUID },
        { QStringLiteral("CompanyCode"), r.CompanyCode },
        { QStringLiteral("CompanyName"), r.CompanyName },
    };
}

TModelSellReturn returnOf(const DbQuery& q)
{
    TModelSellReturn r;
    r.SalesReturnID = q.AsInteger(QStringLiteral("SalesReturnID"));
    r.SalesReturnGUID = q.AsString(QStringLiteral("SalesReturnGUID"));
    r.CreateTime = q.AsDateTime(QStringLiteral("CreateTime"));
    r.PModel = q.AsString(QStringLiteral("PModel"));
    r.PProductor = q.AsString(QStringLiteral("PProductor"));
    r.PPackage = q.AsString(QStringLiteral("PPackage"));
    r.PProductDate = q.AsString(QStringLiteral("PProductDate"));
    r.PQuantity = q.AsFloat(QStringLiteral("PQuantity"));
    r.PUnit = q.AsString(QStringLiteral("Punit"));
    r.Pprice = q.AsFloat(QStringLiteral("Pprice"));
    r.Amount = q.AsFloat(QStringLiteral("Amount"));
    r.TaxAmount = q.AsFloat(QStringLiteral("TaxAmount"));
    r.AddUserid = q.AsInteger(QStringLiteral("AddUserID"));
    r.AddUsername = q.AsString(QStringLiteral("AddUserName"));
    r.Remark = q.AsString(QStringLiteral("Remark"));
    r.OrderCode = q.AsString(QStringLiteral("OrderCode"));
    r.SalesOrderGUID = q.AsString(QStringLiteral("SalesOrderGUID"));
    r.SalesOrderDetailGUID = q.AsString(QStringLiteral("SalesOrderDetailGUID"));
    r.CompanyCode = q.AsString(QStringLiteral("CompanyCode"));
    r.CompanyName = q.AsString(QStringLiteral("CompanyName"));
    return r;
}

QList<TModelSellReturn> readReturns(TBaseDbMrg& pool, const QString& sql, const SqlParams& params)
{
    DbQueryPtr q = pool.OpenDatasetOrRaise(sql, params);
    QList<TModelSellReturn> list;
    try {
        for (q->First(); !q->Eof(); q->Next())
            list.append(returnOf(*q));
    } catch (...) {
        q->Close();
        throw;
    }
    q->Close();
    return list;
}

bool writeRows(TBaseDbMrg* given, const QString& sql, const SqlParams& params, int wanted = 0)
{
    try {
        TBaseDbMrg* pool = CurrentPool(given);
        if (!pool)
            return false;
        const int rows = pool->ExecAnSql(sql, params);
        return wanted > 0 ? rows == wanted : rows > 0;
    } catch (...) {
        return false;
    }
}

} // namespace

BLLsaleReturn::BLLsaleReturn(TBaseDbMrg* pool)
    : m_pool(pool)
{
}

bool BLLsaleReturn::Add(const TModelSellReturn& value)
{
    QStringList values;
    for (const QString& c : writtenColumns())
        values << QLatin1Char(':') + c;
    return writeRows(m_pool,
        QStringLiteral("insert into SalesReturn (%1) values (%2)")
            .arg(writtenColumns().join(QStringLiteral(", ")), values.join(QStringLiteral(", "))),
        paramsOf(value), 1);
}

QList<TModelSellReturn> BLLsaleReturn::Getlist(const QString& wherestr, const SqlParams& params)
{
    QString condition = wherestr.trimmed();
    if (condition.startsWith(QLatin1String("where "), Qt::CaseInsensitive))
        condition = condition.mid(6).trimmed();
    QString sql = QStringLiteral("select * from SalesReturn");
    if (!condition.isEmpty())
        sql += QStringLiteral(" where ") + condition;
    sql += QStringLiteral(" order by SalesReturnID");
    return readReturns(PoolOrRaise(m_pool), sql, params);
}

bool BLLsaleReturn::Exists(const QString& gid)
{
    TBaseDbMrg* pool = CurrentPool(m_pool);
    return pool && pool->IsExitThis(QStringLiteral("SalesReturn"), QStringLiteral("SalesReturnGUID"), gid);
}

bool BLLsaleReturn::Del(const TModelSellReturn& value)
{
    return Del(value.SalesReturnGUID);
}

bool BLLsaleReturn::Del(const QString& Guid)
{
    return writeRows(m_pool, QStringLiteral("delete from SalesReturn where SalesReturnGUID = :g"),
        { { QStringLiteral("g"), Guid } });
}

bool BLLsaleReturn::Update(const TModelSellReturn& value)
{
    QStringList sets;
    for (const QString& c : writtenColumns())
        if (c != QLatin1String("SalesReturnGUID"))
            sets << c + QStringLiteral(" = :") + c;
    return writeRows(m_pool,
        QStringLiteral("update SalesReturn set %1 where SalesReturnGUID = :SalesReturnGUID")
            .arg(sets.join(QStringLiteral(", "))),
        paramsOf(value));
}

TModelSellReturn BLLsaleReturn::Get(const QString& gid)
{
    const QList<TModelSellReturn> found = readReturns(PoolOrRaise(m_pool),
        QStringLiteral("select * from SalesReturn where SalesReturnGUID = :g order by SalesReturnID limit 1"),
        { { QStringLiteral("g"), gid } });
    return found.isEmpty() ? TModelSellReturn() : found.first();
}

bool BLLsaleReturn::submitReturn(TModelSellOrderEx& order, const QList<double>& quantities, const QString& remark)
{
    // The stock class works on the program's pool; the whole return must run
    // on that one connection to be one batch.
    TBaseDbMrg* program = CurrentPool(nullptr);
    if (!program || (m_pool && m_pool != program))
        return false;
    DbConnection* connection = program->GetConn();
    if (!connection || !connection->reopenIfDropped())
        return false;
    for (qsizetype i = 0; i < quantities.size(); ++i)
        if (quantities.at(i) > 0 && i >= order.Stocks.size())
            return false;
    // A return that met another desk's work (a deadlock the server broke)
    // runs again whole; error boxes wait for the outcome.
    QuietDbErrors quiet;
    return BllBatch::retried(*connection, [&] { return submitOnce(program, connection, order, quantities, remark); });
}

bool BLLsaleReturn::submitOnce(TBaseDbMrg* program, DbConnection* connection, TModelSellOrderEx& order,
    const QList<double>& quantities, const QString& remark)
{
    // The part numbers of the lines returned, from the caller's copy.
    QStringList parts;
    for (qsizetype i = 0; i < quantities.size(); ++i)
        if (quantities.at(i) > 0)
            parts << order.Stocks.at(i).PModel;

    // Other desks may return goods of the same order at the same time, each
    // from its own copy. The stored header and lines are locked (row locks
    // on PostgreSQL; on SQLite the batch holds the database's write lock)
    // and every check and change starts from what is stored: a return past
    // what is left of a line is refused, and only the changed columns are
    // written, never the caller's copy.
    constexpr double tolerance = 1e-9;
    try {
        DbWork work(*connection);
        if (!work.active())
            return false;
        // The parts' locks come first, in the one order every desk takes
        // them in, then the order's rows: the order an order's change takes
        // its locks in too.
        if (!BllSimpleIC::LockPartNumbers(parts))
            return false;
        const QString lock = SqlDialect::forUpdate(connection->backend());
        const SqlParams key { { QStringLiteral("g"), order.SalesOrderGUID } };
        const auto lockRows = [&](const QString& sql) {
            DbQuery q(connection);
            q.setSQL(sql + lock);
            q.setParams(key);
            q.Open();
            return q.RecordCount();
        };
        if (lockRows(QStringLiteral("select SalesOrderGUID from SalesOrder where SalesOrderGUID = :g")) < 1)
            return false;
        lockRows(QStringLiteral("select SalesOrderDetailGUID from SalesOrderDetail where SalesOrderGUID = :g"));
        BllSellOrder orders(program);
        const TModelSellOrderEx stored = orders.GetOrder(order.SalesOrderGUID);
        const double rate = stored.TaxRate;
        // The order as the return leaves it: its amount due is what the
        // remaining lines and the charges make, so returns of parts of a
        // line leave no rounding remainder behind.
        TModelSellOrderEx remaining = stored;
        bool returned = false;
        for (qsizetype i = 0; i < quantities.size(); ++i) {
            // Returned quantities count as stored: 2 decimals.
            const double r = OrderMoney::storedQuantity(quantities.at(i));
            if (!(r > 0))
                continue;
            const QString lineKey = order.Stocks.at(i).SalesOrderDetailGUID;
            const auto it = std::find_if(stored.Stocks.cbegin(), stored.Stocks.cend(),
                [&](const TModelSellOrderDetail& d) { return d.SalesOrderDetailGUID == lineKey; });
            if (it == stored.Stocks.cend() || r > it->PQuantity + tolerance)
                return false;
            if (!parts.contains(it->PModel, Qt::CaseInsensitive)) {
                // The line changed its part before the locks were had.
                connection->noteConflict();
                return false;
            }
            TModelSellOrderDetail& line = remaining.Stocks[it - stored.Stocks.cbegin()];
            // The pieces returned are priced as the line was; the return
            // that takes the last pieces takes what is left of the line's
            // amounts, so the line and its returns add up to what it billed.
            const double left = Decimal::sum(2, { line.PQuantity, -r });
            const bool last = left <= 0;
            const double amount
                = OrderMoney::returnedShare(OrderMoney::lineAmount(line.PPrice, r), line.PaymentAmount, last);
            const double taxAmount = OrderMoney::returnedShare(
                OrderMoney::lineTaxAmount(line.PPrice, r, rate), line.PaymentTaxAmount, last);
            line.PQuantity = std::max(left, 0.0);
            line.PaymentAmount = Decimal::sum(4, { line.PaymentAmount, -amount });
            line.PaymentTaxAmount = Decimal::sum(4, { line.PaymentTaxAmount, -taxAmount });
            if (!writeRows(program,
                    QStringLiteral("update SalesOrderDetail set PQuantity = :q, PaymentAmount = :a, "
                                   "PaymentTaxAmount = :t where SalesOrderDetailGUID = :k"),
                    { { QStringLiteral("q"), line.PQuantity }, { QStringLiteral("a"), line.PaymentAmount },
                        { QStringLiteral("t"), line.PaymentTaxAmount }, { QStringLiteral("k"), lineKey } },
                    1))
                return false;

            TModelSellReturn back;
            back.SalesReturnGUID = NewGuidText();
            back.CreateTime = platform::now();
            back.PModel = line.PModel;
            back.PProductor = line.PProductor;
            back.PPackage = line.PPackage;
            back.PProductDate = line.PProductDate;
            back.PQuantity = r;
            back.PUnit = line.Punit;
            back.Pprice = line.PPrice;
            back.Amount = amount;
            back.TaxAmount = taxAmount;
            back.AddUserid = CurUserID;
            back.AddUsername = CurUserName;
            back.Remark = remark;
            back.OrderCode = stored.OrderCode;
            back.SalesOrderGUID = stored.SalesOrderGUID;
            back.SalesOrderDetailGUID = lineKey;
            back.CompanyCode = stored.CompanyCode;
            back.CompanyName = stored.CompanyName;
            if (!BLLsaleReturn(program).Add(back))
                return false;

            // The returned pieces go back to the stock line of the line's
            // identity (a new line when there is none).
            TModelsimpleIC stock = OrderSaving::stockMove(line, r);
            if (!BllSimpleIC::AddSimple(true, stock))
                return false;
            returned = true;
        }
        if (returned
            && !writeRows(program, QStringLiteral("update SalesOrder set NeedPay = :n where SalesOrderGUID = :g"),
                { { QStringLiteral("n"), OrderMoney::due(remaining) }, { QStringLiteral("g"), stored.SalesOrderGUID } },
                1))
            return false;
        TModelSellOrderEx after = returned ? orders.GetOrder(order.SalesOrderGUID) : stored;
        if (!work.commit())
            return false;
        order = std::move(after);
        return true;
    } catch (...) {
        return false;
    }
}
