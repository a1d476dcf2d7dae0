#include "core/bll/OrderSaving.h"

#include "core/GlobalUnit.h"
#include "core/bll/BllBatch.h"
#include "core/bll/BllText.h"
#include "core/bll/OrderKind.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/DBModal.h"
#include "core/db/DbConnection.h"
#include "core/db/SqlDialect.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>

namespace
{

/// The business class of an order kind, its header and its line.
template <class Ex>
using BookOf = std::conditional_t<std::is_same_v<Ex, TModelSellOrderEx>, BllSellOrder, BllInStockOrder>;
template <class Ex>
using HeaderOf = std::conditional_t<std::is_same_v<Ex, TModelSellOrderEx>, TModelSellOrder, TModelInstockOrder>;
template <class Ex> using LineOf = typename decltype(Ex::Stocks)::value_type;

/// The stock record of an order line for a move of `quantity` (signed):
/// what both kinds of line carry.
template <class Line> TModelsimpleIC stockRecord(const Line& line, double quantity)
{
    TModelsimpleIC s;
    s.PModel = line.PModel;
    s.PProductor = line.PProductor;
    s.PProductDate = line.PProductDate;
    s.PPackage = line.PPackage;
    s.PCostPrice = line.PCostPrice;
    s.PPrice = line.PPrice;
    s.StoreLocation = line.StoreLocation;
    s.Punit = line.Punit;
    s.CompanyCode = line.CompanyCode;
    s.WarnQuantity = 0;
    s.AddUserID = CurUserID;
    s.UpdateUserID = CurUserID;
    s.PQuantity = quantity;
    return s;
}

/// The row number (identity) of an order line, as the order lists show it.
int lineId(const TModelSellOrderDetail& line)
{
    return line.SalesOrderDetailID;
}
int lineId(const TModelInstockOrderDetail& line)
{
    return line.InStockDetailID;
}

} // namespace

namespace OrderSaving
{

TModelsimpleIC stockMove(const TModelSellOrderDetail& line, double quantity)
{
    TModelsimpleIC s = stockRecord(line, quantity);
    s.PMemo = line.PRemark;
    return s;
}

TModelsimpleIC stockMove(const TModelInstockOrderDetail& line, double quantity)
{
    TModelsimpleIC s = stockRecord(line, quantity);
    s.Marking = line.Marking;
    s.PMemo = line.PMemo;
    s.Description = line.Description;
    s.Packaging = line.Packaging;
    return s;
}

} // namespace OrderSaving

namespace
{

/// Moves each line's quantity times `sign` in or out of stock, merged into
/// the stock line of the same identity.
template <class Line> bool moveStock(const QList<Line>& lines, double sign)
{
    for (const Line& line : lines) {
        TModelsimpleIC move = OrderSaving::stockMove(line, sign * line.PQuantity);
        if (!BllSimpleIC::AddSimple(true, move))
            return false;
    }
    return true;
}

/// The stored lines of a changed order undo their stock move. Sold lines go
/// back into stock as deleting the order does; bought lines come back out
/// of the stock lines of their identity (a line no longer there is made
/// with the negative quantity).
bool undoStoredLines(const QList<TModelSellOrderDetail>& lines)
{
    return moveStock(lines, +1);
}

bool undoStoredLines(const QList<TModelInstockOrderDetail>& lines)
{
    for (const TModelInstockOrderDetail& line : lines) {
        if (!BllSimpleIC::UpdateCount(line.PModel, line.PProductor, line.PPackage, line.PProductDate,
                line.StoreLocation, line.CompanyCode, -line.PQuantity))
            return false;
    }
    return true;
}

/// Why the last save failed, in plain words; empty when nothing more than
/// "保存失败" can be said.
QString& failureReason()
{
    static QString reason;
    return reason;
}

/// The part numbers of `lines`.
template <class Line> QStringList partsOf(const QList<Line>& lines)
{
    QStringList parts;
    for (const Line& line : lines)
        parts << line.PModel;
    return parts;
}

/// Locks every part number the lines of a save touch, before anything else
/// of it, in the one order every desk takes them in.
template <class Line> bool lockParts(const QList<Line>& lines)
{
    return BllSimpleIC::LockPartNumbers(partsOf(lines));
}

/// Inside the save, after the part locks of `locked` were had: the stored
/// lines of the order as they are now (another desk's return or change may
/// have come after the caller read them). When one of them is of a part not
/// locked, the save is given up as one to run again whole.
template <class Ex> std::optional<decltype(Ex::Stocks)> storedLines(const QString& guid, const QStringList& locked)
{
    const auto lines = BookOf<Ex>().GetDetailOrders(guid);
    for (const auto& line : lines) {
        if (!locked.contains(line.PModel, Qt::CaseInsensitive)) {
            DataModule1->DBOperate->GetConn()->noteConflict();
            return std::nullopt;
        }
    }
    return lines;
}

/// Reads a stored order, locks the part numbers of its lines, and reads its
/// lines again under the locks (see storedLines). Empty when the order is
/// not stored or the look failed.
template <class Ex> std::optional<Ex> readLocked(const QString& guid)
{
    std::optional<Ex> order = BookOf<Ex>().readOrder(guid);
    if (!order)
        return std::nullopt;
    const QStringList locked = partsOf(order->Stocks);
    if (!BllSimpleIC::LockPartNumbers(locked))
        return std::nullopt;
    const auto now = storedLines<Ex>(guid, locked);
    if (!now)
        return std::nullopt;
    order->Stocks = *now;
    return order;
}

/// Whether two reads of one record hold the same in every column.
template <class Record> bool sameRecord(const Record& a, const Record& b)
{
    for (const RecordColumn<Record>& c : recordColumns<Record>())
        if (c.valueOf(a) != c.valueOf(b))
            return false;
    return true;
}

/// Whether two reads of an order hold the same header and the same lines.
template <class Ex> bool sameOrder(const Ex& a, const Ex& b)
{
    if (!sameRecord<HeaderOf<Ex>>(a, b) || a.Stocks.size() != b.Stocks.size())
        return false;
    for (qsizetype i = 0; i < a.Stocks.size(); ++i)
        if (!sameRecord<LineOf<Ex>>(a.Stocks[i], b.Stocks[i]))
            return false;
    return true;
}

/// The save is refused: what the screen read is no longer what is stored.
bool refuseAsStale()
{
    failureReason() = BllText::staleCopyText();
    return false;
}

/// Inside the save, after the parts' locks: the order's row locked to the
/// end of the batch, and the order as stored now. Empty when it is gone.
template <class Ex> std::optional<Ex> lockedOrder(const QString& guid)
{
    const OrderKind& kind = orderKindOf<Ex>();
    DbConnection* conn = DataModule1->DBOperate->GetConn();
    DbQuery q(conn);
    q.setSQL(QStringLiteral("select %2 from %1 where %2 = :g%3")
                 .arg(kind.header, kind.headerKey, SqlDialect::forUpdate(conn->backend())));
    q.setParams({ { QStringLiteral("g"), guid } });
    q.Open();
    if (q.Eof())
        return std::nullopt;
    return BookOf<Ex>().readOrder(guid);
}

/// Inside the save, after the parts' locks of every line of `read`: true
/// when the stored order is still exactly what the screen read; otherwise
/// the save is refused as stale.
template <class Ex> bool unchangedSinceRead(const Ex& read)
{
    const std::optional<Ex> now = lockedOrder<Ex>(orderKey(read));
    return now && sameOrder(read, *now) ? true : refuseAsStale();
}

/// Whether the stored order moved stock when it was saved: orders pasted
/// with the stock box off did not (StockMoved 0); every other order did,
/// those stored before the mark existed (NULL) included.
bool orderMovedStock(const OrderKind& kind, const QString& guid)
{
    auto q = DataModule1->DBOperate->OpenDatasetOrRaise(
        QStringLiteral("select StockMoved from %1 where %2 = :guid").arg(kind.header, kind.headerKey),
        { { QStringLiteral("guid"), guid } });
    const bool moved
        = q->Eof() || q->IsNull(QStringLiteral("StockMoved")) || q->AsInteger(QStringLiteral("StockMoved")) != 0;
    q->Close();
    return moved;
}

/// Marks a stored order as one that moved no stock (see orderMovedStock).
bool markNoStock(const OrderKind& kind, const QString& guid)
{
    return DataModule1->DBOperate->ExecAnSql(
               QStringLiteral("update %1 set StockMoved = 0 where %2 = :guid").arg(kind.header, kind.headerKey),
               { { QStringLiteral("guid"), guid } })
        == 1;
}

/// Inside the save: the pasted number locked and, unless the user allowed
/// a repeat, found free.
template <class Ex> bool claimNumber(const QString& code, bool repeatAllowed)
{
    BookOf<Ex> book;
    if (book.ClaimOrderCode(code, repeatAllowed))
        return true;
    try {
        if (DataModule1->DBOperate->GetConn()->batchHeld() && book.ExistsByOrderCode(code))
            failureReason() = QStringLiteral("单号%1已经存在").arg(code);
    } catch (const std::exception&) {
    }
    return false;
}

/// A new order under a number drawn in the save, its lines moving stock
/// in the kind's direction.
template <class Ex> bool addNew(Ex& order)
{
    const int direction = orderKindOf<Ex>().stockDirection;
    return OrderSaving::inOneBatch([&order, direction] {
        return lockParts(order.Stocks) && BookOf<Ex>().AddNewOrder(order) && moveStock(order.Stocks, direction);
    });
}

/// A stored order changed from the copy the screen read: the stored lines
/// (checked to be that copy) undo their stock move, the order is rewritten
/// and the new lines move theirs.
template <class Ex> bool changeStored(const Ex& order, const Ex& read)
{
    if (orderKey(order) != orderKey(read) || orderKey(read).trimmed().isEmpty())
        return false;
    return OrderSaving::inOneBatch([&order, &read] {
        const OrderKind& kind = orderKindOf<Ex>();
        if (!BllSimpleIC::LockPartNumbers(partsOf(read.Stocks) + partsOf(order.Stocks)))
            return false;
        // What is stored must be what the screen read: a return or change
        // another desk saved since would otherwise be undone unseen.
        if (!unchangedSinceRead(read))
            return false;
        // An order that moved no stock when it was stored moves none when
        // it changes either.
        if (!orderMovedStock(kind, orderKey(read)))
            return BookOf<Ex>().rewriteOrder(order);
        return undoStoredLines(read.Stocks) && BookOf<Ex>().rewriteOrder(order)
            && moveStock(order.Stocks, kind.stockDirection);
    });
}

/// A stored order deleted, its lines moving their stock back. Each line
/// of `shownLines` must still be stored with the quantity shown.
template <class Ex> bool deleteStored(const QString& guid, const QHash<int, double>& shownLines)
{
    if (guid.trimmed().isEmpty())
        return false;
    return OrderSaving::inOneBatch([&guid, &shownLines] {
        const OrderKind& kind = orderKindOf<Ex>();
        const std::optional<Ex> order = readLocked<Ex>(guid);
        if (!order)
            return shownLines.isEmpty() ? false : refuseAsStale();
        for (auto it = shownLines.cbegin(); it != shownLines.cend(); ++it) {
            const auto line = std::find_if(order->Stocks.cbegin(), order->Stocks.cend(),
                [&](const LineOf<Ex>& d) { return lineId(d) == it.key(); });
            if (line == order->Stocks.cend() || std::abs(line->PQuantity - it.value()) > 1e-9)
                return refuseAsStale();
        }
        BookOf<Ex> book;
        // An order may have no lines.
        return (!orderMovedStock(kind, guid) || moveStock(order->Stocks, -kind.stockDirection))
            && book.DelMainOrder(guid) && (order->Stocks.isEmpty() || book.DelDetailOrderByMainGuid(guid));
    });
}

/// A pasted order stored under its own number, moving stock or marked as
/// one that moved none.
template <class Ex> bool addPasted(const Ex& order, bool withStock, bool repeatAllowed)
{
    return OrderSaving::inOneBatch([&order, withStock, repeatAllowed] {
        const OrderKind& kind = orderKindOf<Ex>();
        return lockParts(order.Stocks) && claimNumber<Ex>(order.OrderCode, repeatAllowed)
            && BookOf<Ex>().AddOrder(order)
            && (withStock ? moveStock(order.Stocks, kind.stockDirection) : markNoStock(kind, orderKey(order)));
    });
}

} // namespace

namespace OrderSaving
{

bool markNoStockMoved(bool sales, const QString& guid)
{
    return markNoStock(sales ? OrderKind::sales() : OrderKind::purchase(), guid);
}

bool inOneBatch(const std::function<bool()>& work)
{
    failureReason().clear();
    DbConnection* connection = DataModule1 && DataModule1->DBOperate ? DataModule1->DBOperate->GetConn() : nullptr;
    if (!connection) {
        failureReason() = QStringLiteral("没有连接数据库");
        return false;
    }
    // Database errors are not shown box by box: a save that met another
    // desk's work runs again, whole, and only a failure that outlasts the
    // tries is told, once, by the caller.
    QuietDbErrors quiet;
    const bool stored = BllBatch::retried(*connection, [&] {
        failureReason().clear();
        DbTransaction batch(*connection);
        if (!batch.active())
            return false;
        try {
            if (!work())
                return false;
        } catch (const std::exception&) {
            return false;
        }
        return batch.commit();
    });
    if (!stored && failureReason().isEmpty()) {
        if (!connection->Connected())
            failureReason() = QStringLiteral("与数据库的连接已断开");
        else if (connection->conflictSeen())
            failureReason() = QStringLiteral("其他用户正在修改相同的数据，请稍后再试");
    }
    return stored;
}

QString failureText()
{
    return failureReason().isEmpty() ? QStringLiteral("保存失败") : QStringLiteral("保存失败：") + failureReason();
}

bool addSellOrder(TModelSellOrderEx& order)
{
    return addNew(order);
}

bool refusedAsStale()
{
    return failureReason() == BllText::staleCopyText();
}

bool changeSellOrder(const TModelSellOrderEx& order, const TModelSellOrderEx& read)
{
    return changeStored(order, read);
}

bool deleteSellOrder(const QString& guid, const QHash<int, double>& shownLines)
{
    return deleteStored<TModelSellOrderEx>(guid, shownLines);
}

bool addInStockOrder(TModelInstockEx& order)
{
    return addNew(order);
}

bool changeInStockOrder(const TModelInstockEx& order, const TModelInstockEx& read)
{
    return changeStored(order, read);
}

bool deleteInStockOrder(const QString& guid, const QHash<int, double>& shownLines)
{
    return deleteStored<TModelInstockEx>(guid, shownLines);
}

bool addPastedSellOrder(const TModelSellOrderEx& order, bool takeStock, bool repeatAllowed)
{
    return addPasted(order, takeStock, repeatAllowed);
}

bool addPastedInStockOrder(const TModelInstockEx& order, bool addStock, bool repeatAllowed)
{
    return addPasted(order, addStock, repeatAllowed);
}

} // namespace OrderSaving
