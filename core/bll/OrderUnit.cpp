#include "core/bll/OrderUnit.h"

#include "core/db/DBModal.h"
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/db/PDataBaseMrg.h"
#include "core/Utils.h"
#include "platform/Clock.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <functional>

// ---------------------------------------------------------------------------
// Order numbers
// ---------------------------------------------------------------------------

namespace OrderNumbering
{
namespace
{
bool allDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    return std::all_of(
        text.begin(), text.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}
} // namespace

QString datePart(const QDate& day)
{
    return day.toString(QStringLiteral("yyyyMMdd"));
}

int sequenceOf(const QString& code, const QString& dayText)
{
    const QString text = code.trimmed();
    if (!dayText.isEmpty()) {
        // The digits that follow the date part, however many there are: a
        // day past its 9999th order goes on with five digits.
        qsizetype from = 0;
        qsizetype at = -1;
        while ((at = text.indexOf(dayText, from)) >= 0) {
            const QStringView rest = QStringView(text).mid(at + dayText.size());
            if (rest.size() >= 4 && rest.size() <= 9 && allDigits(rest))
                return rest.toInt();
            from = at + 1;
        }
    }
    if (text.size() >= 4) {
        const QStringView last = QStringView(text).right(4);
        if (allDigits(last))
            return last.toInt();
    }
    return -1;
}

QString format(const QString& prefix, const QDate& day, int sequence)
{
    return prefix + datePart(day) + QString::number(sequence).rightJustified(4, QLatin1Char('0'));
}

QString next(const QString& prefix, const QDate& day, const QString& lastCode, int lastIssued)
{
    int sequence = 0;
    if (!lastCode.trimmed().isEmpty())
        sequence = std::max(0, sequenceOf(lastCode, datePart(day)));
    sequence = std::max(sequence, lastIssued);
    return format(prefix, day, sequence + 1);
}

QString counterTable()
{
    return QStringLiteral("OrderCodeSeq");
}

} // namespace OrderNumbering

namespace
{

// ---------------------------------------------------------------------------
// Shared machinery of the two order classes
// ---------------------------------------------------------------------------

/// Where one kind of order lives.
struct OrderTables {
    QString header; // header table
    QString headerKey; // its GUID key column
    QString headerId; // its identity column
    QStringList headerCols; // columns written (all but the identity)
    QString detail; // line table
    QString detailKey; // its GUID key column
    QString detailId; // its identity column
    QString detailHeaderKey; // column of the line holding the header key
    QStringList detailCols; // columns written (all but the identity)
};

const OrderTables& inStockTables()
{
    static const OrderTables t {
        QStringLiteral("InStockOrder"),
        QStringLiteral("InStockGUID"),
        QStringLiteral("InStockID"),
        { QStringLiteral("InStockGUID"), QStringLiteral("OrderCode"), QStringLiteral("CompanyCode"),
            QStringLiteral("CompanyName"), QStringLiteral("Linkman"), QStringLiteral("Phone"), QStringLiteral("Fax"),
            QStringLiteral("Address"), QStringLiteral("InStockDate"), QStringLiteral("BuyerUserID"),
            QStringLiteral("BuyerUserName"), QStringLiteral("PayStatus"), QStringLiteral("PayCurrency"),
            QStringLiteral("PayMethod"), QStringLiteral("PayAmount"), QStringLiteral("TaxRate"),
            QStringLiteral("ReceiveMan"), QStringLiteral("CarriageAmount"), QStringLiteral("OthersAmount"),
            QStringLiteral("Remark"), QStringLiteral("CreateTime"), QStringLiteral("AddUserID"),
            QStringLiteral("AddUserName"), QStringLiteral("UpdateTime"), QStringLiteral("UpdateUserID") },
        QStringLiteral("InStockOrderDetail"),
        QStringLiteral("InStockDetailGUID"),
        QStringLiteral("InStockDetailID"),
        QStringLiteral("InStockGUID"),
        { QStringLiteral("InStockDetailGUID"), QStringLiteral("PModel"), QStringLiteral("PProductor"),
            QStringLiteral("PProductDate"), QStringLiteral("PPackage"), QStringLiteral("Punit"),
            QStringLiteral("PQuantity"), QStringLiteral("PCostPrice"), QStringLiteral("PPrice"),
            QStringLiteral("StoreLocation"), QStringLiteral("CompanyCode"), QStringLiteral("PayAmount"),
            QStringLiteral("PayTaxAmount"), QStringLiteral("PMemo"), QStringLiteral("Description"),
            QStringLiteral("Packaging"), QStringLiteral("Marking"), QStringLiteral("InStockGUID") },
    };
    return t;
}

const OrderTables& sellTables()
{
    static const OrderTables t {
        QStringLiteral("SalesOrder"),
        QStringLiteral("SalesOrderGUID"),
        QStringLiteral("SalesOrderID"),
        { QStringLiteral("SalesOrderGUID"), QStringLiteral("OrderCode"), QStringLiteral("CompanyCode"),
            QStringLiteral("CompanyName"), QStringLiteral("Linkman"), QStringLiteral("Phone"), QStringLiteral("Fax"),
            QStringLiteral("Address"), QStringLiteral("OrderDate"), QStringLiteral("SalesStatus"),
            QStringLiteral("SalesDate"), QStringLiteral("ReleaseMethod"), QStringLiteral("SalesUserID"),
            QStringLiteral("SalesUserName"), QStringLiteral("SalePart"), QStringLiteral("Deliverdate"),
            QStringLiteral("DepositAmount"), QStringLiteral("PayStatus"), QStringLiteral("PayCurrency"),
            QStringLiteral("PayMethod"), QStringLiteral("PayAmount"), QStringLiteral("NeedPay"),
            QStringLiteral("TaxRate"), QStringLiteral("Deliveryman"), QStringLiteral("CarriageAmount"),
            QStringLiteral("OthersAmount"), QStringLiteral("ReceMoneyman"), QStringLiteral("Remark"),
            QStringLiteral("DataFrom"), QStringLiteral("CreateTime"), QStringLiteral("AddUserID"),
            QStringLiteral("AddUserName"), QStringLiteral("UpdateUserID"), QStringLiteral("UpdateTime"),
            QStringLiteral("recvmoneydate") },
        QStringLiteral("SalesOrderDetail"),
        QStringLiteral("SalesOrderDetailGUID"),
        QStringLiteral("SalesOrderDetailID"),
        QStringLiteral("SalesOrderGUID"),
        { QStringLiteral("SalesOrderDetailGUID"), QStringLiteral("PModel"), QStringLiteral("PModelReplace"),
            QStringLiteral("PProductor"), QStringLiteral("PProductDate"), QStringLiteral("PPackage"),
            QStringLiteral("Punit"), QStringLiteral("PQuantity"), QStringLiteral("PCostPrice"),
            QStringLiteral("PPrice"), QStringLiteral("StoreLocation"), QStringLiteral("CompanyCode"),
            QStringLiteral("PaymentAmount"), QStringLiteral("PaymentTaxAmount"), QStringLiteral("PRemark"),
            QStringLiteral("SalesOrderGUID") },
    };
    return t;
}

double money(double x)
{
    return RoundDecimal(4, x);
}

double quantity(double x)
{
    return RoundDecimal(2, x);
}

QString insertSql(const QString& table, const QStringList& columns)
{
    QStringList values;
    for (const QString& c : columns)
        values << QLatin1Char(':') + c;
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

QString updateSql(const QString& table, const QStringList& columns, const QString& key)
{
    QStringList sets;
    for (const QString& c : columns)
        if (c.compare(key, Qt::CaseInsensitive) != 0)
            sets << c + QStringLiteral(" = :") + c;
    return QStringLiteral("update %1 set %2 where %3 = :%3").arg(table, sets.join(QStringLiteral(", ")), key);
}

/// Runs one writing statement silently; true when it touched `wanted` rows
/// (at least one when `wanted` is 0). Never raises.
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

bool deleteWhere(TBaseDbMrg* given, const QString& table, const QString& column, const QVariant& value)
{
    return writeRows(
        given, QStringLiteral("delete from %1 where %2 = :v").arg(table, column), { { QStringLiteral("v"), value } });
}

bool existsWhere(TBaseDbMrg* given, const QString& table, const QString& column, const QString& value)
{
    TBaseDbMrg* pool = CurrentPool(given);
    return pool && pool->IsExitThis(table, column, value);
}

/// The condition of a caller's filter without a leading "where".
QString conditionText(const QString& wherestr)
{
    QString text = wherestr.trimmed();
    if (text.startsWith(QLatin1String("where "), Qt::CaseInsensitive))
        text = text.mid(6).trimmed();
    return text;
}

QString lastOfDaySql(const OrderTables& t)
{
    return QStringLiteral("select OrderCode from %1 where CreateTime >= :dayStart and CreateTime < :dayEnd "
                          "order by CreateTime desc, %2 desc limit 1")
        .arg(t.header, t.headerId);
}

SqlParams dayParams(const QDate& day)
{
    return { { QStringLiteral("dayStart"), day.startOfDay() },
        { QStringLiteral("dayEnd"), day.addDays(1).startOfDay() } };
}

/// A read on the pool's connection that shows no box; throws DbError.
DbQuery silentRead(TBaseDbMrg& pool, const QString& sql, const SqlParams& params)
{
    DbQuery q(pool.GetConn());
    q.setSQL(sql);
    q.setParams(params);
    q.Open();
    return q;
}

/// The highest sequence among the numbers of the orders created on `day`,
/// for a last number that carries none (a pasted or edited number).
int highestSequenceOfDay(TBaseDbMrg& pool, const OrderTables& t, const QDate& day)
{
    DbQuery q = silentRead(pool,
        QStringLiteral("select OrderCode from %1 where CreateTime >= :dayStart and CreateTime < :dayEnd").arg(t.header),
        dayParams(day));
    int highest = 0;
    const QString dayText = OrderNumbering::datePart(day);
    for (q.First(); !q.Eof(); q.Next())
        highest = std::max(highest, OrderNumbering::sequenceOf(q.AsString(QStringLiteral("OrderCode")), dayText));
    return highest;
}

/// Whether an order of the table carries number `code` (letter case
/// ignored as the column compares). Throws DbError.
bool numberStored(TBaseDbMrg& pool, const OrderTables& t, const QString& code)
{
    return !silentRead(pool, QStringLiteral("select OrderCode from %1 where OrderCode = :c limit 1").arg(t.header),
        { { QStringLiteral("c"), code } })
                .IsEmpty();
}

/// The first sequence from `sequence` on whose number no stored order of
/// the table carries (whatever day it was created, letter case ignored as
/// the column compares): a pasted or typed number is never drawn again.
/// One index look-up per number tried. Throws DbError.
int freeSequence(TBaseDbMrg& pool, const OrderTables& t, const QString& prefix, const QDate& day, int sequence)
{
    while (numberStored(pool, t, OrderNumbering::format(prefix, day, sequence)))
        ++sequence;
    return sequence;
}

// The numbering counter: one row per order table and day holding the last
// sequence drawn. Drawing a number updates the row first, which locks it
// until the saving batch ends: a row lock on PostgreSQL, the database's write
// lock on SQLite (the first statement of the batch is a write, so the batch
// takes the lock before it reads anything). A second desktop drawing a number
// waits there and then sees the first one's order and counter.

QString counterKeyOf(DbConnection* c)
{
    return c->database().connectionName() + QLatin1Char('|') + c->connectionString();
}

/// Creates the counter table when the database lacks it (once per
/// connection; a failure is left to the statements that need the table).
void ensureCounterTable(TBaseDbMrg& pool)
{
    static QMutex mutex;
    static QSet<QString> done;
    DbConnection* c = pool.GetConn();
    if (!c)
        return;
    const QString key = counterKeyOf(c);
    {
        QMutexLocker lock(&mutex);
        if (done.contains(key))
            return;
    }
    const int result = pool.ExecAnSql(
        QStringLiteral("create table if not exists %1 (OrderTable varchar(30) not null, DayCode varchar(8) not null, "
                       "LastSeq integer not null default 0, primary key (OrderTable, DayCode))")
            .arg(OrderNumbering::counterTable()));
    if (result >= 0) {
        QMutexLocker lock(&mutex);
        done.insert(key);
    }
}

SqlParams counterParams(const OrderTables& t, const QDate& day)
{
    return { { QStringLiteral("OrderTable"), t.header }, { QStringLiteral("DayCode"), OrderNumbering::datePart(day) } };
}

/// The last sequence drawn on `day`, without locking; 0 when none or when
/// it cannot be read.
int peekCounter(TBaseDbMrg& pool, const OrderTables& t, const QDate& day)
{
    try {
        DbQuery q = silentRead(pool,
            QStringLiteral("select LastSeq from %1 where OrderTable = :OrderTable and DayCode = :DayCode")
                .arg(OrderNumbering::counterTable()),
            counterParams(t, day));
        return q.IsEmpty() ? 0 : q.AsInteger(QStringLiteral("LastSeq"));
    } catch (...) {
        return 0;
    }
}

/// Inside a saving batch: locks order number `code` of the table until the
/// batch ends (PostgreSQL: an advisory lock on a hash of the table and the
/// number as the column compares it; SQLite: the batch holds the database's
/// write lock already). Throws DbError when the lock failed.
void lockOrderNumber(TBaseDbMrg& pool, const OrderTables& t, const QString& code)
{
    const QString sql = SqlDialect::keyLockStatement(pool.GetConn()->backend(), SqlDialect::kOrderNumberLocks);
    if (!sql.isEmpty())
        silentRead(pool, sql, { { QStringLiteral("sd_lock_key"), t.header + QLatin1Char('|') + code.toUpper() } });
}

/// Inside the saving batch: locks the day's counter and gives the next
/// number, writing it back to the counter. Empty when any step failed.
/// Each number tried is locked before it is looked up, so a pasted order
/// saved at the same moment under that number cannot slip in between.
QString drawNumber(TBaseDbMrg& pool, const OrderTables& t, const QString& prefix, const QDate& day)
{
    const QString table = OrderNumbering::counterTable();
    const SqlParams key = counterParams(t, day);
    if (pool.ExecAnSql(QStringLiteral("insert into %1 (OrderTable, DayCode, LastSeq) values (:OrderTable, :DayCode, 0) "
                                      "on conflict (OrderTable, DayCode) do nothing")
                           .arg(table),
            key)
        < 0)
        return {};
    if (pool.ExecAnSql(
            QStringLiteral("update %1 set LastSeq = LastSeq where OrderTable = :OrderTable and DayCode = :DayCode")
                .arg(table),
            key)
        != 1)
        return {};
    DbQuery counter = silentRead(pool,
        QStringLiteral("select LastSeq from %1 where OrderTable = :OrderTable and DayCode = :DayCode").arg(table), key);
    const int issued = counter.IsEmpty() ? 0 : counter.AsInteger(QStringLiteral("LastSeq"));

    DbQuery last = silentRead(pool, lastOfDaySql(t), dayParams(day));
    const QString lastCode = last.IsEmpty() ? QString() : last.AsString(QStringLiteral("OrderCode"));
    int previous = issued;
    if (!lastCode.trimmed().isEmpty()) {
        const int sequence = OrderNumbering::sequenceOf(lastCode, OrderNumbering::datePart(day));
        previous = std::max(previous, sequence >= 0 ? sequence : highestSequenceOfDay(pool, t, day));
    }
    int sequence = previous + 1;
    for (;; ++sequence) {
        const QString code = OrderNumbering::format(prefix, day, sequence);
        lockOrderNumber(pool, t, code);
        if (!numberStored(pool, t, code))
            break;
    }
    SqlParams set = key;
    set.insert(QStringLiteral("LastSeq"), sequence);
    if (pool.ExecAnSql(
            QStringLiteral("update %1 set LastSeq = :LastSeq where OrderTable = :OrderTable and DayCode = :DayCode")
                .arg(table),
            set)
        != 1)
        return {};
    return OrderNumbering::format(prefix, day, sequence);
}

/// The number a new order would get now, nothing locked or written.
QString previewNumber(TBaseDbMrg& pool, const OrderTables& t, const QString& prefix, const QString& lastCode)
{
    const QDate day = platform::now().date();
    ensureCounterTable(pool);
    const int issued = peekCounter(pool, t, day);
    int previous = issued;
    if (!lastCode.trimmed().isEmpty()) {
        int sequence = OrderNumbering::sequenceOf(lastCode, OrderNumbering::datePart(day));
        if (sequence < 0) {
            try {
                sequence = highestSequenceOfDay(pool, t, day);
            } catch (...) {
                sequence = 0;
            }
        }
        previous = std::max(previous, sequence);
    }
    int sequence = previous + 1;
    try {
        sequence = freeSequence(pool, t, prefix, day, sequence);
    } catch (...) {
        // shown as the rule gives it; the save draws again
    }
    return OrderNumbering::format(prefix, day, sequence);
}

/// A transaction for one operation: begun here when none is open (and then
/// committed or rolled back here), joined when the caller's batch is open
/// (the caller then commits or cancels it).
class BatchScope
{
public:
    explicit BatchScope(TBaseDbMrg* pool)
        : m_connection(pool ? pool->GetConn() : nullptr)
    {
        if (!m_connection || !m_connection->Connected())
            return;
        if (m_connection->InTransaction()) {
            m_ok = true;
            return;
        }
        m_own = m_connection->BeginTrans();
        m_ok = m_own;
    }
    ~BatchScope()
    {
        if (m_own)
            m_connection->RollbackTrans();
    }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;

    [[nodiscard]] bool ok() const { return m_ok; }
    bool commit()
    {
        if (!m_own)
            return m_ok;
        m_own = false;
        return m_connection->CommitTrans();
    }

private:
    DbConnection* m_connection = nullptr;
    bool m_own = false;
    bool m_ok = false;
};

bool startBatch(TBaseDbMrg* given)
{
    try {
        TBaseDbMrg* pool = CurrentPool(given);
        DbConnection* c = pool ? pool->GetConn() : nullptr;
        return c && c->BeginTrans();
    } catch (...) {
        return false;
    }
}

bool commitBatch(TBaseDbMrg* given)
{
    try {
        TBaseDbMrg* pool = CurrentPool(given);
        DbConnection* c = pool ? pool->GetConn() : nullptr;
        return c && c->CommitTrans();
    } catch (...) {
        return false;
    }
}

bool cancelBatch(TBaseDbMrg* given)
{
    try {
        TBaseDbMrg* pool = CurrentPool(given);
        DbConnection* c = pool ? pool->GetConn() : nullptr;
        return c && c->RollbackTrans();
    } catch (...) {
        return false;
    }
}

/// Header and lines in one batch, each statement checked.
template <class Order, class AddHeader, class AddLine>
bool addOrderInBatch(TBaseDbMrg* given, const Order& order, AddHeader addHeader, AddLine addLine)
{
    try {
        BatchScope batch(CurrentPool(given));
        if (!batch.ok())
            return false;
        if (!addHeader(order))
            return false;
        for (const auto& line : order.Stocks)
            if (!addLine(line))
                return false;
        return batch.commit();
    } catch (...) {
        return false;
    }
}

/// A new order under a number drawn inside its own saving batch.
template <class Order, class AddHeader, class AddLine>
bool addNumberedOrder(
    TBaseDbMrg* given, const OrderTables& t, const QString& prefix, Order& order, AddHeader addHeader, AddLine addLine)
{
    try {
        TBaseDbMrg* pool = CurrentPool(given);
        if (!pool)
            return false;
        ensureCounterTable(*pool);
        BatchScope batch(pool);
        if (!batch.ok())
            return false;
        const QString code = drawNumber(*pool, t, prefix, platform::now().date());
        if (code.isEmpty())
            return false;
        Order numbered = order;
        numbered.OrderCode = code;
        if (!addHeader(numbered))
            return false;
        for (const auto& line : numbered.Stocks)
            if (!addLine(line))
                return false;
        if (!batch.commit())
            return false;
        order.OrderCode = code;
        return true;
    } catch (...) {
        return false;
    }
}

/// A stored order's lines replaced and its header rewritten, in the
/// caller's batch or one of its own.
template <class Order, class AddHeader, class AddLine>
bool rewriteInBatch(TBaseDbMrg* given, const OrderTables& t, const QString& guid, const Order& order,
    AddHeader updateHeader, AddLine addLine)
{
    if (guid.trimmed().isEmpty())
        return false;
    try {
        TBaseDbMrg* pool = CurrentPool(given);
        if (!pool)
            return false;
        BatchScope batch(pool);
        if (!batch.ok())
            return false;
        // An order stored without lines has none to delete: 0 rows is fine.
        if (pool->ExecAnSql(QStringLiteral("delete from %1 where %2 = :g").arg(t.detail, t.detailHeaderKey),
                { { QStringLiteral("g"), guid } })
            < 0)
            return false;
        for (const auto& line : order.Stocks)
            if (!addLine(line))
                return false;
        if (!updateHeader(order))
            return false;
        return batch.commit();
    } catch (...) {
        return false;
    }
}

/// Deletes a header and then its lines in one batch; the result is that of
/// the lines' delete. Nothing is deleted when a statement fails.
bool deleteOrder(TBaseDbMrg* given, const OrderTables& t, const QString& guid)
{
    if (guid.trimmed().isEmpty())
        return false;
    try {
        TBaseDbMrg* pool = CurrentPool(given);
        if (!pool)
            return false;
        BatchScope batch(pool);
        if (!batch.ok())
            return false;
        if (pool->ExecAnSql(QStringLiteral("delete from %1 where %2 = :g").arg(t.header, t.headerKey),
                { { QStringLiteral("g"), guid } })
            <= 0)
            return false;
        const int lines
            = pool->ExecAnSql(QStringLiteral("delete from %1 where %2 = :g").arg(t.detail, t.detailHeaderKey),
                { { QStringLiteral("g"), guid } });
        if (lines < 0)
            return false;
        return batch.commit() && lines > 0;
    } catch (...) {
        return false;
    }
}

QString selectLinesSql(const OrderTables& t)
{
    return QStringLiteral("select * from %1 where %2 = :g order by %3").arg(t.detail, t.detailHeaderKey, t.detailId);
}

QDate dateOf(const DbQuery& q, const QString& field)
{
    if (q.fieldIndex(field) < 0)
        return {};
    return q.AsDateTime(field).date();
}

// ----- purchase records <-> rows -----

SqlParams paramsOf(const TModelInstockOrder& o)
{
    return {
        { QStringLiteral("InStockGUID"), o.InStockGUID },
        { QStringLiteral("OrderCode"), o.OrderCode },
        { QStringLiteral("CompanyCode"), o.CompanyCode },
        { QStringLiteral("CompanyName"), o.CompanyName },
        { QStringLiteral("Linkman"), o.Linkman },
        { QStringLiteral("Phone"), o.Phone },
        { QStringLiteral("Fax"), o.Fax },
        { QStringLiteral("Address"), o.Address },
        { QStringLiteral("InStockDate"), o.InStockDate },
        { QStringLiteral("BuyerUserID"), o.BuyerUserID },
        { QStringLiteral("BuyerUserName"), o.BuyerUserName },
        { QStringLiteral("PayStatus"), o.PayStatus },
        { QStringLiteral("PayCurrency"), o.PayCurrency },
        { QStringLiteral("PayMethod"), o.PayMethod },
        { QStringLiteral("PayAmount"), money(o.PayAmount) },
        { QStringLiteral("TaxRate"), money(o.TaxRate) },
        { QStringLiteral("ReceiveMan"), o.ReceiveMan },
        { QStringLiteral("CarriageAmount"), money(o.CarriageAmount) },
        { QStringLiteral("OthersAmount"), money(o.OthersAmount) },
        { QStringLiteral("Remark"), o.Remark },
        { QStringLiteral("CreateTime"), o.CreateTime },
        { QStringLiteral("AddUserID"), o.AddUserID },
        { QStringLiteral("AddUserName"), o.AddUserName },
        { QStringLiteral("UpdateTime"), o.UpdateTime },
        { QStringLiteral("UpdateUserID"), o.UpdateUserID },
    };
}

SqlParams paramsOf(const TModelInstockOrderDetail& d)
{
    return {
        { QStringLiteral("InStockDetailGUID"), d.InStockDetailGUID },
        { QStringLiteral("PModel"), d.PModel },
        { QStringLiteral("PProductor"), d.PProductor },
        { QStringLiteral("PProductDate"), d.PProductDate },
        { QStringLiteral("PPackage"), d.PPackage },
        { QStringLiteral("Punit"), d.Punit },
        { QStringLiteral("PQuantity"), quantity(d.PQuantity) },
        { QStringLiteral("PCostPrice"), money(d.PCostPrice) },
        { QStringLiteral("PPrice"), money(d.PPrice) },
        { QStringLiteral("StoreLocation"), d.StoreLocation },
        { QStringLiteral("CompanyCode"), d.CompanyCode },
        { QStringLiteral("PayAmount"), money(d.PayAmount) },
        { QStringLiteral("PayTaxAmount"), money(d.PayTaxAmount) },
        { QStringLiteral("PMemo"), d.PMemo },
        { QStringLiteral("Description"), d.Description },
        { QStringLiteral("Packaging"), d.Packaging },
        { QStringLiteral("Marking"), d.Marking },
        { QStringLiteral("InStockGUID"), d.InstockGuid },
    };
}

void readInto(const DbQuery& q, TModelInstockOrder& o)
{
    o.InStockGUID = q.AsString(QStringLiteral("InStockGUID"));
    o.InStockID = q.AsInteger(QStringLiteral("InStockID"));
    o.OrderCode = q.AsString(QStringLiteral("OrderCode"));
    o.CompanyCode = q.AsString(QStringLiteral("CompanyCode"));
    o.CompanyName = q.AsString(QStringLiteral("CompanyName"));
    o.Linkman = q.AsString(QStringLiteral("Linkman"));
    o.Phone = q.AsString(QStringLiteral("Phone"));
    o.Fax = q.AsString(QStringLiteral("Fax"));
    o.Address = q.AsString(QStringLiteral("Address"));
    o.InStockDate = q.AsDateTime(QStringLiteral("InStockDate"));
    o.BuyerUserID = q.AsInteger(QStringLiteral("BuyerUserID"));
    o.BuyerUserName = q.AsString(QStringLiteral("BuyerUserName"));
    o.PayStatus = q.AsInteger(QStringLiteral("PayStatus"));
    o.PayCurrency = q.AsInteger(QStringLiteral("PayCurrency"));
    o.PayMethod = q.AsInteger(QStringLiteral("PayMethod"));
    o.PayAmount = q.AsFloat(QStringLiteral("PayAmount"));
    o.TaxRate = q.AsFloat(QStringLiteral("TaxRate"));
    o.ReceiveMan = q.AsString(QStringLiteral("ReceiveMan"));
    o.CarriageAmount = q.AsFloat(QStringLiteral("CarriageAmount"));
    o.OthersAmount = q.AsFloat(QStringLiteral("OthersAmount"));
    o.Remark = q.AsString(QStringLiteral("Remark"));
    o.CreateTime = q.AsDateTime(QStringLiteral("CreateTime"));
    o.AddUserID = q.AsInteger(QStringLiteral("AddUserID"));
    o.AddUserName = q.AsString(QStringLiteral("AddUserName"));
    o.UpdateTime = q.AsDateTime(QStringLiteral("UpdateTime"));
    o.UpdateUserID = q.AsInteger(QStringLiteral("UpdateUserID"));
}

TModelInstockOrderDetail inStockLineOf(const DbQuery& q)
{
    TModelInstockOrderDetail d;
    d.InStockDetailGUID = q.AsString(QStringLiteral("InStockDetailGUID"));
    d.InStockDetailID = q.AsInteger(QStringLiteral("InStockDetailID"));
    d.PModel = q.AsString(QStringLiteral("PModel"));
    d.PProductor = q.AsString(QStringLiteral("PProductor"));
    d.PProductDate = q.AsString(QStringLiteral("PProductDate"));
    d.PPackage = q.AsString(QStringLiteral("PPackage"));
    d.Punit = q.AsString(QStringLiteral("Punit"));
    d.PQuantity = q.AsFloat(QStringLiteral("PQuantity"));
    d.PCostPrice = q.AsFloat(QStringLiteral("PCostPrice"));
    d.PPrice = q.AsFloat(QStringLiteral("PPrice"));
    d.StoreLocation = q.AsString(QStringLiteral("StoreLocation"));
    d.CompanyCode = q.AsString(QStringLiteral("CompanyCode"));
    d.PayAmount = q.AsFloat(QStringLiteral("PayAmount"));
    d.PayTaxAmount = q.AsFloat(QStringLiteral("PayTaxAmount"));
    d.PMemo = q.AsString(QStringLiteral("PMemo"));
    d.Description = q.AsString(QStringLiteral("Description"));
    d.Packaging = q.AsString(QStringLiteral("Packaging"));
    d.Marking = q.AsString(QStringLiteral("Marking"));
    d.InstockGuid = q.AsString(QStringLiteral("InStockGUID"));
    return d;
}

// ----- sales records <-> rows -----

SqlParams paramsOf(const TModelSellOrder& o)
{
    return {
        { QStringLiteral("SalesOrderGUID"), o.SalesOrderGUID },
        { QStringLiteral("OrderCode"), o.OrderCode },
        { QStringLiteral("CompanyCode"), o.CompanyCode },
        { QStringLiteral("CompanyName"), o.CompanyName },
        { QStringLiteral("Linkman"), o.Linkman },
        { QStringLiteral("Phone"), o.Phone },
        { QStringLiteral("Fax"), o.Fax },
        { QStringLiteral("Address"), o.Address },
        { QStringLiteral("OrderDate"), o.OrderDate },
        { QStringLiteral("SalesStatus"), o.SalesStatus },
        { QStringLiteral("SalesDate"), o.SalesDate },
        { QStringLiteral("ReleaseMethod"), o.ReleaseMethod },
        { QStringLiteral("SalesUserID"), o.SalesUserID },
        { QStringLiteral("SalesUserName"), o.SalesUserName },
        { QStringLiteral("SalePart"), o.SalePart },
        { QStringLiteral("Deliverdate"), o.Deliverdate },
        { QStringLiteral("DepositAmount"), money(o.DepositAmount) },
        { QStringLiteral("PayStatus"), o.PayStatus },
        { QStringLiteral("PayCurrency"), o.PayCurrency },
        { QStringLiteral("PayMethod"), o.PayMethod },
        { QStringLiteral("PayAmount"), money(o.PayAmount) },
        { QStringLiteral("NeedPay"), money(o.NeedPay) },
        { QStringLiteral("TaxRate"), money(o.TaxRate) },
        { QStringLiteral("Deliveryman"), o.Deliveryman },
        { QStringLiteral("CarriageAmount"), money(o.CarriageAmount) },
        { QStringLiteral("OthersAmount"), money(o.OthersAmount) },
        { QStringLiteral("ReceMoneyman"), o.ReceMoneyman },
        { QStringLiteral("Remark"), o.Remark },
        { QStringLiteral("DataFrom"), o.DataFrom },
        { QStringLiteral("CreateTime"), o.CreateTime },
        { QStringLiteral("AddUserID"), o.AddUserID },
        { QStringLiteral("AddUserName"), o.AddUserName },
        { QStringLiteral("UpdateUserID"), o.UpdateUserID },
        { QStringLiteral("UpdateTime"), o.UpdateTime },
        { QStringLiteral("recvmoneydate"), o.Recvmoneydate },
    };
}

SqlParams paramsOf(const TModelSellOrderDetail& d)
{
    return {
        { QStringLiteral("SalesOrderDetailGUID"), d.SalesOrderDetailGUID },
        { QStringLiteral("PModel"), d.PModel },
        { QStringLiteral("PModelReplace"), d.PModelReplace },
        { QStringLiteral("PProductor"), d.PProductor },
        { QStringLiteral("PProductDate"), d.PProductDate },
        { QStringLiteral("PPackage"), d.PPackage },
        { QStringLiteral("Punit"), d.Punit },
        { QStringLiteral("PQuantity"), quantity(d.PQuantity) },
        { QStringLiteral("PCostPrice"), money(d.PCostPrice) },
        { QStringLiteral("PPrice"), money(d.PPrice) },
        { QStringLiteral("StoreLocation"), d.StoreLocation },
        { QStringLiteral("CompanyCode"), d.CompanyCode },
        { QStringLiteral("PaymentAmount"), money(d.PaymentAmount) },
        { QStringLiteral("PaymentTaxAmount"), money(d.PaymentTaxAmount) },
        { QStringLiteral("PRemark"), d.PRemark },
        { QStringLiteral("SalesOrderGUID"), d.SalesOrderGuid },
    };
}

void readInto(const DbQuery& q, TModelSellOrder& o)
{
    o.SalesOrderGUID = q.AsString(QStringLiteral("SalesOrderGUID"));
    o.SalesOrderID = q.AsInteger(QStringLiteral("SalesOrderID"));
    o.OrderCode = q.AsString(QStringLiteral("OrderCode"));
    o.CompanyCode = q.AsString(QStringLiteral("CompanyCode"));
    o.CompanyName = q.AsString(QStringLiteral("CompanyName"));
    o.Linkman = q.AsString(QStringLiteral("Linkman"));
    o.Phone = q.AsString(QStringLiteral("Phone"));
    o.Fax = q.AsString(QStringLiteral("Fax"));
    o.Address = q.AsString(QStringLiteral("Address"));
    o.OrderDate = q.AsDateTime(QStringLiteral("OrderDate"));
    o.SalesStatus = q.AsInteger(QStringLiteral("SalesStatus"));
    o.SalesDate = q.AsDateTime(QStringLiteral("SalesDate"));
    o.ReleaseMethod = q.AsString(QStringLiteral("ReleaseMethod"));
    o.SalesUserID = q.AsInteger(QStringLiteral("SalesUserID"));
    o.SalesUserName = q.AsString(QStringLiteral("SalesUserName"));
    o.SalePart = q.AsString(QStringLiteral("SalePart"));
    o.Deliverdate = q.AsDateTime(QStringLiteral("Deliverdate"));
    o.DepositAmount = q.AsFloat(QStringLiteral("DepositAmount"));
    o.PayStatus = q.AsInteger(QStringLiteral("PayStatus"));
    o.PayCurrency = q.AsInteger(QStringLiteral("PayCurrency"));
    o.PayMethod = q.AsInteger(QStringLiteral("PayMethod"));
    o.PayAmount = q.AsFloat(QStringLiteral("PayAmount"));
    o.NeedPay = q.AsFloat(QStringLiteral("NeedPay"));
    o.TaxRate = q.AsFloat(QStringLiteral("TaxRate"));
    o.Deliveryman = q.AsString(QStringLiteral("Deliveryman"));
    o.CarriageAmount = q.AsFloat(QStringLiteral("CarriageAmount"));
    o.OthersAmount = q.AsFloat(QStringLiteral("OthersAmount"));
    o.ReceMoneyman = q.AsString(QStringLiteral("ReceMoneyman"));
    o.Remark = q.AsString(QStringLiteral("Remark"));
    o.DataFrom = q.AsInteger(QStringLiteral("DataFrom"));
    o.CreateTime = q.AsDateTime(QStringLiteral("CreateTime"));
    o.AddUserID = q.AsInteger(QStringLiteral("AddUserID"));
    o.AddUserName = q.AsString(QStringLiteral("AddUserName"));
    o.UpdateUserID = q.AsInteger(QStringLiteral("UpdateUserID"));
    o.UpdateTime = q.AsDateTime(QStringLiteral("UpdateTime"));
    o.Recvmoneydate = dateOf(q, QStringLiteral("recvmoneydate"));
}

TModelSellOrderDetail sellLineOf(const DbQuery& q)
{
    TModelSellOrderDetail d;
    d.SalesOrderDetailGUID = q.AsString(QStringLiteral("SalesOrderDetailGUID"));
    d.SalesOrderDetailID = q.AsInteger(QStringLiteral("SalesOrderDetailID"));
    d.PModel = q.AsString(QStringLiteral("PModel"));
    d.PModelReplace = q.AsString(QStringLiteral("PModelReplace"));
    d.PProductor = q.AsString(QStringLiteral("PProductor"));
    d.PProductDate = q.AsString(QStringLiteral("PProductDate"));
    d.PPackage = q.AsString(QStringLiteral("PPackage"));
    d.Punit = q.AsString(QStringLiteral("Punit"));
    d.PQuantity = q.AsFloat(QStringLiteral("PQuantity"));
    d.PCostPrice = q.AsFloat(QStringLiteral("PCostPrice"));
    d.PPrice = q.AsFloat(QStringLiteral("PPrice"));
    d.StoreLocation = q.AsString(QStringLiteral("StoreLocation"));
    d.CompanyCode = q.AsString(QStringLiteral("CompanyCode"));
    d.PaymentAmount = q.AsFloat(QStringLiteral("PaymentAmount"));
    d.PaymentTaxAmount = q.AsFloat(QStringLiteral("PaymentTaxAmount"));
    d.PRemark = q.AsString(QStringLiteral("PRemark"));
    d.SalesOrderGuid = q.AsString(QStringLiteral("SalesOrderGUID"));
    d.StockICGuid = q.AsString(QStringLiteral("StockICGuid"));
    return d;
}

/// Reads every row of a query with `make`, closing the query also when a
/// read raises.
template <class T, class Make> QList<T> readAll(const DbQueryPtr& q, Make make)
{
    QList<T> list;
    try {
        for (q->First(); !q->Eof(); q->Next())
            list.append(make(*q));
    } catch (...) {
        q->Close();
        throw;
    }
    q->Close();
    return list;
}

template <class Line, class Make>
QList<Line> readLines(TBaseDbMrg* given, const OrderTables& t, const QString& orderGuid, Make make)
{
    TBaseDbMrg& pool = PoolOrRaise(given);
    return readAll<Line>(pool.OpenDatasetOrRaise(selectLinesSql(t), { { QStringLiteral("g"), orderGuid } }), make);
}

template <class Order, class Line, class MakeLine, class KeyOf>
QList<Order> readOrders(TBaseDbMrg* given, const OrderTables& t, const QString& wherestr, const SqlParams& params,
    MakeLine makeLine, KeyOf keyOf)
{
    TBaseDbMrg& pool = PoolOrRaise(given);
    const QString condition = conditionText(wherestr);
    QString sql = QStringLiteral("select * from %1").arg(t.header);
    if (!condition.isEmpty())
        sql += QStringLiteral(" where ") + condition;
    QList<Order> orders = readAll<Order>(pool.OpenDatasetOrRaise(sql, params), [](const DbQuery& q) {
        Order o;
        readInto(q, o);
        return o;
    });
    for (Order& o : orders)
        o.Stocks = readLines<Line>(given, t, keyOf(o), makeLine);
    return orders;
}

} // namespace

// ---------------------------------------------------------------------------
// The operations both kinds of order share
// ---------------------------------------------------------------------------

namespace
{

/// What tells the two kinds apart: their tables, how a line is read, the
/// key of an order and the prefix of its numbers.
template <typename Ex> struct OrderKind;

template <> struct OrderKind<TModelInstockEx> {
    static const OrderTables& tables() { return inStockTables(); }
    static TModelInstockOrderDetail lineOf(const DbQuery& q) { return inStockLineOf(q); }
    static QString keyOf(const TModelInstockEx& o) { return o.InStockGUID; }
    static QString prefix() { return BllInStockOrder::prefix(); }
};

template <> struct OrderKind<TModelSellOrderEx> {
    static const OrderTables& tables() { return sellTables(); }
    static TModelSellOrderDetail lineOf(const DbQuery& q) { return sellLineOf(q); }
    static QString keyOf(const TModelSellOrderEx& o) { return o.SalesOrderGUID; }
    static QString prefix() { return BllSellOrder::prefix(); }
};

} // namespace

template <typename Header, typename Line, typename Ex> QString OrderBook<Header, Line, Ex>::GetMaxOrderNum()
{
    TBaseDbMrg& pool = PoolOrRaise(m_pool);
    const QStringList codes = readAll<QString>(
        pool.OpenDatasetOrRaise(lastOfDaySql(OrderKind<Ex>::tables()), dayParams(platform::now().date())),
        [](const DbQuery& q) { return q.AsString(QStringLiteral("OrderCode")); });
    return codes.value(0);
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::Exists(const QString& gid)
{
    const OrderTables& t = OrderKind<Ex>::tables();
    return existsWhere(m_pool, t.header, t.headerKey, gid);
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::ExistsByOrderCode(const QString& OrderCode)
{
    return existsWhere(m_pool, OrderKind<Ex>::tables().header, QStringLiteral("OrderCode"), OrderCode);
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::AddMainOrder(const Header& order)
{
    const OrderTables& t = OrderKind<Ex>::tables();
    return writeRows(m_pool, insertSql(t.header, t.headerCols), paramsOf(order), 1);
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::DelMainOrder(const QString& Guid)
{
    const OrderTables& t = OrderKind<Ex>::tables();
    return deleteWhere(m_pool, t.header, t.headerKey, Guid);
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::DelMainOrder(int id)
{
    const OrderTables& t = OrderKind<Ex>::tables();
    return deleteWhere(m_pool, t.header, t.headerId, id);
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::UpdateMainOrder(const Header& order)
{
    const OrderTables& t = OrderKind<Ex>::tables();
    return writeRows(m_pool, updateSql(t.header, t.headerCols, t.headerKey), paramsOf(order));
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::AddDetailOrder(const Line& detail)
{
    const OrderTables& t = OrderKind<Ex>::tables();
    return writeRows(m_pool, insertSql(t.detail, t.detailCols), paramsOf(detail), 1);
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::DelDetailOrder(const QString& Guid)
{
    const OrderTables& t = OrderKind<Ex>::tables();
    return deleteWhere(m_pool, t.detail, t.detailKey, Guid);
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::DelDetailOrder(int ID)
{
    const OrderTables& t = OrderKind<Ex>::tables();
    return deleteWhere(m_pool, t.detail, t.detailId, ID);
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::DelDetailOrderByMainGuid(const QString& guid)
{
    const OrderTables& t = OrderKind<Ex>::tables();
    return deleteWhere(m_pool, t.detail, t.detailHeaderKey, guid);
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::UpdateDetailOrder(const Line& Detail)
{
    const OrderTables& t = OrderKind<Ex>::tables();
    return writeRows(m_pool, updateSql(t.detail, t.detailCols, t.detailKey), paramsOf(Detail));
}

template <typename Header, typename Line, typename Ex>
QList<Line> OrderBook<Header, Line, Ex>::GetDetailOrders(const QString& OrderGuid)
{
    return readLines<Line>(m_pool, OrderKind<Ex>::tables(), OrderGuid, &OrderKind<Ex>::lineOf);
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::AddOrder(const Ex& order)
{
    return addOrderInBatch(
        m_pool, order, [this](const Header& o) { return AddMainOrder(o); },
        [this](const Line& d) { return AddDetailOrder(d); });
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::DelOrder(const Ex& order)
{
    return DelOrder(OrderKind<Ex>::keyOf(order));
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::DelOrder(const QString& Guid)
{
    return deleteOrder(m_pool, OrderKind<Ex>::tables(), Guid);
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::rewriteOrder(const Ex& order)
{
    return rewriteInBatch(
        m_pool, OrderKind<Ex>::tables(), OrderKind<Ex>::keyOf(order), order,
        [this](const Header& o) { return UpdateMainOrder(o); }, [this](const Line& d) { return AddDetailOrder(d); });
}

template <typename Header, typename Line, typename Ex>
QList<Ex> OrderBook<Header, Line, Ex>::GetOrderList(const QString& wherestr, const SqlParams& params)
{
    return readOrders<Ex, Line>(
        m_pool, OrderKind<Ex>::tables(), wherestr, params, &OrderKind<Ex>::lineOf, &OrderKind<Ex>::keyOf);
}

template <typename Header, typename Line, typename Ex>
std::optional<Ex> OrderBook<Header, Line, Ex>::readOrder(const QString& OrderGuid)
{
    const OrderTables& t = OrderKind<Ex>::tables();
    QList<Ex> found = readOrders<Ex, Line>(m_pool, t, QStringLiteral("%1 = :OrderGuid").arg(t.headerKey),
        { { QStringLiteral("OrderGuid"), OrderGuid } }, &OrderKind<Ex>::lineOf, &OrderKind<Ex>::keyOf);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::StartBatch()
{
    return startBatch(m_pool);
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::CommitBatch()
{
    return commitBatch(m_pool);
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::CancelBatch()
{
    return cancelBatch(m_pool);
}

template <typename Header, typename Line, typename Ex> QString OrderBook<Header, Line, Ex>::NextOrderCode()
{
    const QString last = GetMaxOrderNum();
    return previewNumber(PoolOrRaise(m_pool), OrderKind<Ex>::tables(), OrderKind<Ex>::prefix(), last);
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::AddNewOrder(Ex& order)
{
    return addNumberedOrder(
        m_pool, OrderKind<Ex>::tables(), OrderKind<Ex>::prefix(), order,
        [this](const Header& o) { return AddMainOrder(o); }, [this](const Line& d) { return AddDetailOrder(d); });
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::ClaimOrderCode(const QString& code, bool repeatAllowed)
{
    try {
        TBaseDbMrg& pool = PoolOrRaise(m_pool);
        const OrderTables& t = OrderKind<Ex>::tables();
        lockOrderNumber(pool, t, code);
        return repeatAllowed || !numberStored(pool, t, code);
    } catch (...) {
        return false;
    }
}

template class OrderBook<TModelInstockOrder, TModelInstockOrderDetail, TModelInstockEx>;
template class OrderBook<TModelSellOrder, TModelSellOrderDetail, TModelSellOrderEx>;

// ---------------------------------------------------------------------------
// BllInStockOrder, BllSellOrder
// ---------------------------------------------------------------------------

TModelInstockEx BllInStockOrder::GetOrder(const QString& OrderGuid)
{
    TModelInstockEx order = readOrder(OrderGuid).value_or(TModelInstockEx());
    order.InStockGUID = OrderGuid;
    return order;
}

QString BllSellOrder::prefix()
{
    return MySellSign;
}

TModelSellOrderEx BllSellOrder::GetOrder(const QString& OrderGuid)
{
    return readOrder(OrderGuid).value_or(TModelSellOrderEx());
}
