#include "core/bll/OrderUnit.h"

#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/Utils.h"
#include "core/bll/OrderKind.h"
#include "core/db/DBModal.h"
#include "core/db/PDataBaseMrg.h"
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

QString lastOfDaySql(const OrderKind& t)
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
int highestSequenceOfDay(TBaseDbMrg& pool, const OrderKind& t, const QDate& day)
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
bool numberStored(TBaseDbMrg& pool, const OrderKind& t, const QString& code)
{
    return !silentRead(pool, QStringLiteral("select OrderCode from %1 where OrderCode = :c limit 1").arg(t.header),
        { { QStringLiteral("c"), code } })
                .IsEmpty();
}

/// The first sequence from `sequence` on whose number no stored order of
/// the table carries (whatever day it was created, letter case ignored as
/// the column compares): a pasted or typed number is never drawn again.
/// One index look-up per number tried. Throws DbError.
int freeSequence(TBaseDbMrg& pool, const OrderKind& t, const QString& prefix, const QDate& day, int sequence)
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

SqlParams counterParams(const OrderKind& t, const QDate& day)
{
    return { { QStringLiteral("OrderTable"), t.header }, { QStringLiteral("DayCode"), OrderNumbering::datePart(day) } };
}

/// The last sequence drawn on `day`, without locking; 0 when none or when
/// it cannot be read.
int peekCounter(TBaseDbMrg& pool, const OrderKind& t, const QDate& day)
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
void lockOrderNumber(TBaseDbMrg& pool, const OrderKind& t, const QString& code)
{
    const QString sql = SqlDialect::keyLockStatement(pool.GetConn()->backend(), SqlDialect::kOrderNumberLocks);
    if (!sql.isEmpty())
        silentRead(pool, sql, { { QStringLiteral("sd_lock_key"), t.header + QLatin1Char('|') + code.toUpper() } });
}

/// Inside the saving batch: locks the day's counter and gives the next
/// number, writing it back to the counter. Empty when any step failed.
/// Each number tried is locked before it is looked up, so a pasted order
/// saved at the same moment under that number cannot slip in between.
QString drawNumber(TBaseDbMrg& pool, const OrderKind& t, const QString& prefix, const QDate& day)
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
QString previewNumber(TBaseDbMrg& pool, const OrderKind& t, const QString& prefix, const QString& lastCode)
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
    TBaseDbMrg* given, const OrderKind& t, const QString& prefix, Order& order, AddHeader addHeader, AddLine addLine)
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
bool rewriteInBatch(TBaseDbMrg* given, const OrderKind& t, const QString& guid, const Order& order,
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
        if (pool->ExecAnSql(QStringLiteral("delete from %1 where %2 = :g").arg(t.line, t.lineHeaderKey),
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
bool deleteOrder(TBaseDbMrg* given, const OrderKind& t, const QString& guid)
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
            = pool->ExecAnSql(QStringLiteral("delete from %1 where %2 = :g").arg(t.line, t.lineHeaderKey),
                { { QStringLiteral("g"), guid } });
        if (lines < 0)
            return false;
        return batch.commit() && lines > 0;
    } catch (...) {
        return false;
    }
}

QString selectLinesSql(const OrderKind& t)
{
    return QStringLiteral("select * from %1 where %2 = :g order by %3").arg(t.line, t.lineHeaderKey, t.lineId);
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

/// The lines of one order, in the order they were stored.
template <class Line> QList<Line> readLines(TBaseDbMrg* given, const OrderKind& t, const QString& orderGuid)
{
    TBaseDbMrg& pool = PoolOrRaise(given);
    return readAll<Line>(pool.OpenDatasetOrRaise(selectLinesSql(t), { { QStringLiteral("g"), orderGuid } }),
        [](const DbQuery& q) { return readRecord(recordColumns<Line>(), q); });
}

/// Every order meeting the condition, each with its lines.
template <class Ex, class Header, class Line>
QList<Ex> readOrders(TBaseDbMrg* given, const QString& wherestr, const SqlParams& params)
{
    const OrderKind& t = orderKindOf<Ex>();
    TBaseDbMrg& pool = PoolOrRaise(given);
    const QString condition = conditionText(wherestr);
    QString sql = QStringLiteral("select * from %1").arg(t.header);
    if (!condition.isEmpty())
        sql += QStringLiteral(" where ") + condition;
    QList<Ex> orders = readAll<Ex>(pool.OpenDatasetOrRaise(sql, params), [](const DbQuery& q) {
        Ex o;
        static_cast<Header&>(o) = readRecord(recordColumns<Header>(), q);
        return o;
    });
    for (Ex& o : orders)
        o.Stocks = readLines<Line>(given, t, orderKey(o));
    return orders;
}

} // namespace

// ---------------------------------------------------------------------------
// The operations both kinds of order share
// ---------------------------------------------------------------------------

template <typename Header, typename Line, typename Ex> QString OrderBook<Header, Line, Ex>::GetMaxOrderNum()
{
    TBaseDbMrg& pool = PoolOrRaise(m_pool);
    const QStringList codes = readAll<QString>(
        pool.OpenDatasetOrRaise(lastOfDaySql(orderKindOf<Ex>()), dayParams(platform::now().date())),
        [](const DbQuery& q) { return q.AsString(QStringLiteral("OrderCode")); });
    return codes.value(0);
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::Exists(const QString& gid)
{
    const OrderKind& t = orderKindOf<Ex>();
    return existsWhere(m_pool, t.header, t.headerKey, gid);
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::ExistsByOrderCode(const QString& OrderCode)
{
    return existsWhere(m_pool, orderKindOf<Ex>().header, QStringLiteral("OrderCode"), OrderCode);
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::AddMainOrder(const Header& order)
{
    const OrderKind& t = orderKindOf<Ex>();
    return writeRows(m_pool, insertSql(t.header, t.headerColumns), paramsOf(recordColumns<Header>(), order), 1);
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::DelMainOrder(const QString& Guid)
{
    const OrderKind& t = orderKindOf<Ex>();
    return deleteWhere(m_pool, t.header, t.headerKey, Guid);
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::DelMainOrder(int id)
{
    const OrderKind& t = orderKindOf<Ex>();
    return deleteWhere(m_pool, t.header, t.headerId, id);
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::UpdateMainOrder(const Header& order)
{
    const OrderKind& t = orderKindOf<Ex>();
    return writeRows(m_pool, updateSql(t.header, t.headerColumns, t.headerKey), paramsOf(recordColumns<Header>(), order));
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::AddDetailOrder(const Line& detail)
{
    const OrderKind& t = orderKindOf<Ex>();
    return writeRows(m_pool, insertSql(t.line, t.lineColumns), paramsOf(recordColumns<Line>(), detail), 1);
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::DelDetailOrder(const QString& Guid)
{
    const OrderKind& t = orderKindOf<Ex>();
    return deleteWhere(m_pool, t.line, t.lineKey, Guid);
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::DelDetailOrder(int ID)
{
    const OrderKind& t = orderKindOf<Ex>();
    return deleteWhere(m_pool, t.line, t.lineId, ID);
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::DelDetailOrderByMainGuid(const QString& guid)
{
    const OrderKind& t = orderKindOf<Ex>();
    return deleteWhere(m_pool, t.line, t.lineHeaderKey, guid);
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::UpdateDetailOrder(const Line& Detail)
{
    const OrderKind& t = orderKindOf<Ex>();
    return writeRows(m_pool, updateSql(t.line, t.lineColumns, t.lineKey), paramsOf(recordColumns<Line>(), Detail));
}

template <typename Header, typename Line, typename Ex>
QList<Line> OrderBook<Header, Line, Ex>::GetDetailOrders(const QString& OrderGuid)
{
    return readLines<Line>(m_pool, orderKindOf<Ex>(), OrderGuid);
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::AddOrder(const Ex& order)
{
    return addOrderInBatch(
        m_pool, order, [this](const Header& o) { return AddMainOrder(o); },
        [this](const Line& d) { return AddDetailOrder(d); });
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::DelOrder(const Ex& order)
{
    return DelOrder(orderKey(order));
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::DelOrder(const QString& Guid)
{
    return deleteOrder(m_pool, orderKindOf<Ex>(), Guid);
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::rewriteOrder(const Ex& order)
{
    return rewriteInBatch(
        m_pool, orderKindOf<Ex>(), orderKey(order), order,
        [this](const Header& o) { return UpdateMainOrder(o); }, [this](const Line& d) { return AddDetailOrder(d); });
}

template <typename Header, typename Line, typename Ex>
QList<Ex> OrderBook<Header, Line, Ex>::GetOrderList(const QString& wherestr, const SqlParams& params)
{
    return readOrders<Ex, Header, Line>(m_pool, wherestr, params);
}

template <typename Header, typename Line, typename Ex>
std::optional<Ex> OrderBook<Header, Line, Ex>::readOrder(const QString& OrderGuid)
{
    const OrderKind& t = orderKindOf<Ex>();
    QList<Ex> found = readOrders<Ex, Header, Line>(m_pool, QStringLiteral("%1 = :OrderGuid").arg(t.headerKey),
        { { QStringLiteral("OrderGuid"), OrderGuid } });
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
    return previewNumber(PoolOrRaise(m_pool), orderKindOf<Ex>(), orderKindOf<Ex>().prefix(), last);
}

template <typename Header, typename Line, typename Ex> bool OrderBook<Header, Line, Ex>::AddNewOrder(Ex& order)
{
    return addNumberedOrder(
        m_pool, orderKindOf<Ex>(), orderKindOf<Ex>().prefix(), order,
        [this](const Header& o) { return AddMainOrder(o); }, [this](const Line& d) { return AddDetailOrder(d); });
}

template <typename Header, typename Line, typename Ex>
bool OrderBook<Header, Line, Ex>::ClaimOrderCode(const QString& code, bool repeatAllowed)
{
    try {
        TBaseDbMrg& pool = PoolOrRaise(m_pool);
        const OrderKind& t = orderKindOf<Ex>();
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

QString BllInStockOrder::prefix()
{
    return OrderKind::purchase().prefix();
}

QString BllSellOrder::prefix()
{
    return OrderKind::sales().prefix();
}

TModelSellOrderEx BllSellOrder::GetOrder(const QString& OrderGuid)
{
    return readOrder(OrderGuid).value_or(TModelSellOrderEx());
}
