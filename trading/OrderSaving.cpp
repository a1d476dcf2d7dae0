#include "trading/OrderSaving.h"

#include "core/db/DBModal.h"
#include "core/db/DbConnection.h"
#include "core/GlobalUnit.h"
#include "core/bll/BllBatch.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/SimpleICUnit.h"

#include <optional>

namespace
{

/// The stock record of a sales line for a move of `quantity` (signed).
TModelsimpleIC stockMove(const TModelSellOrderDetail& line, double quantity)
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
    s.PMemo = line.PRemark;
    s.WarnQuantity = 0;
    s.AddUserID = CurUserID;
    s.UpdateUserID = CurUserID;
    s.PQuantity = quantity;
    return s;
}

/// The stock record of a purchase line for a move of `quantity` (signed).
TModelsimpleIC stockMove(const TModelInstockOrderDetail& line, double quantity)
{
    TModelsimpleIC s;
    s.PModel = line.PModel;
    s.PProductor = line.PProductor;
    s.PProductDate = line.PProductDate;
    s.PPackage = line.PPackage;
    s.PCostPrice = line.PCostPrice;
    s.PPrice = line.PPrice;
    s.StoreLocation = line.StoreLocation;
    s.Marking = line.Marking;
    s.PMemo = line.PMemo;
    s.Description = line.Description;
    s.Packaging = line.Packaging;
    s.Punit = line.Punit;
    s.CompanyCode = line.CompanyCode;
    s.WarnQuantity = 0;
    s.AddUserID = CurUserID;
    s.UpdateUserID = CurUserID;
    s.PQuantity = quantity;
    return s;
}

/// Moves each line's quantity times `sign` in or out of stock, merged into
/// the stock line of the same identity.
template <class Line> bool moveStock(const QList<Line>& lines, double sign)
{
    for (const Line& line : lines) {
        TModelsimpleIC move = stockMove(line, sign * line.PQuantity);
        if (!BllSimpleIC::AddSimple(true, move))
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
template <class Book, class Line> std::optional<QList<Line>> storedLines(const QString& guid, const QStringList& locked)
{
    const QList<Line> lines = Book().GetDetailOrders(guid);
    for (const Line& line : lines) {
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
template <class Book, class Order> std::optional<Order> readLocked(const QString& guid, bool (*stored)(const Order&))
{
    Order order = Book().GetOrder(guid);
    const QStringList locked = partsOf(order.Stocks);
    if (!stored(order) || !BllSimpleIC::LockPartNumbers(locked))
        return std::nullopt;
    using Line = typename decltype(order.Stocks)::value_type;
    const auto now = storedLines<Book, Line>(guid, locked);
    if (!now)
        return std::nullopt;
    order.Stocks = *now;
    return order;
}

bool sellStored(const TModelSellOrderEx& order)
{
    return !order.SalesOrderGUID.isEmpty();
}

/// Purchase orders read as empty rather than missing: the caller looked
/// whether it is stored before.
bool inStockStored(const TModelInstockEx&)
{
    return true;
}

/// Deletes a header and its lines (an order may have none).
template <class Book> bool deleteHeaderAndLines(Book& book, const QString& guid, bool hasLines)
{
    return book.DelMainOrder(guid) && (!hasLines || book.DelDetailOrderByMainGuid(guid));
}

/// Whether the stored order moved stock when it was saved: orders pasted
/// with the stock box off did not (StockMoved 0); every other order did,
/// those stored before the mark existed (NULL) included. Table and column
/// names are the program's own.
bool orderMovedStock(const char* table, const char* key, const QString& guid)
{
    auto q = DataModule1->DBOperate->OpenDatasetOrRaise(
        QStringLiteral("select StockMoved from %1 where %2 = :guid").arg(QLatin1String(table), QLatin1String(key)),
        { { QStringLiteral("guid"), guid } });
    const bool moved
        = q->Eof() || q->IsNull(QStringLiteral("StockMoved")) || q->AsInteger(QStringLiteral("StockMoved")) != 0;
    q->Close();
    return moved;
}

bool sellOrderMovedStock(const QString& guid)
{
    return orderMovedStock("SalesOrder", "SalesOrderGUID", guid);
}

bool inStockOrderMovedStock(const QString& guid)
{
    return orderMovedStock("InStockOrder", "InStockGUID", guid);
}

} // namespace

namespace OrderSaving
{

bool markNoStockMoved(bool sales, const QString& guid)
{
    const QString sql = sales ? QStringLiteral("update SalesOrder set StockMoved = 0 where SalesOrderGUID = :guid")
                              : QStringLiteral("update InStockOrder set StockMoved = 0 where InStockGUID = :guid");
    return DataModule1->DBOperate->ExecAnSql(sql, { { QStringLiteral("guid"), guid } }) == 1;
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
    return inOneBatch([&order] {
        return lockParts(order.Stocks) && BllSellOrder().AddNewOrder(order) && moveStock(order.Stocks, -1);
    });
}

bool changeSellOrder(const TModelSellOrderEx& order, const QList<TModelSellOrderDetail>& stored)
{
    return inOneBatch([&order, &stored] {
        const QStringList locked = partsOf(stored) + partsOf(order.Stocks);
        if (!BllSimpleIC::LockPartNumbers(locked))
            return false;
        // What is stored now goes back, not the caller's copy of it: a
        // return saved since has lowered the lines.
        const auto now = storedLines<BllSellOrder, TModelSellOrderDetail>(order.SalesOrderGUID, locked);
        if (!now)
            return false;
        // An order that moved no stock when it was stored moves none when
        // it changes either.
        const bool moves = sellOrderMovedStock(order.SalesOrderGUID);
        return BllSellOrder().rewriteOrder(order) && (!moves || (moveStock(*now, +1) && moveStock(order.Stocks, -1)));
    });
}

bool deleteSellOrder(const QString& guid)
{
    if (guid.trimmed().isEmpty())
        return false;
    return inOneBatch([&guid] {
        const std::optional<TModelSellOrderEx> order = readLocked<BllSellOrder>(guid, &sellStored);
        if (!order)
            return false;
        BllSellOrder book;
        return (!sellOrderMovedStock(guid) || moveStock(order->Stocks, +1))
            && deleteHeaderAndLines(book, guid, !order->Stocks.isEmpty());
    });
}

bool addInStockOrder(TModelInstockEx& order)
{
    return inOneBatch([&order] {
        return lockParts(order.Stocks) && BllInStockOrder().AddNewOrder(order) && moveStock(order.Stocks, +1);
    });
}

bool changeInStockOrder(const TModelInstockEx& order, const QList<TModelInstockOrderDetail>& stored)
{
    return inOneBatch([&order, &stored] {
        const QStringList locked = partsOf(stored) + partsOf(order.Stocks);
        if (!BllSimpleIC::LockPartNumbers(locked))
            return false;
        const auto now = storedLines<BllInStockOrder, TModelInstockOrderDetail>(order.InStockGUID, locked);
        if (!now)
            return false;
        // The bought quantities come back out of the stock lines they went
        // to, then the new lines go in; an order that moved no stock when it
        // was stored moves none when it changes either.
        if (!inStockOrderMovedStock(order.InStockGUID))
            return BllInStockOrder().rewriteOrder(order);
        for (const TModelInstockOrderDetail& line : *now) {
            if (!BllSimpleIC::UpdateCount(line.PModel, line.PProductor, line.PPackage, line.PProductDate,
                    line.StoreLocation, line.CompanyCode, -line.PQuantity))
                return false;
        }
        return BllInStockOrder().rewriteOrder(order) && moveStock(order.Stocks, +1);
    });
}

bool deleteInStockOrder(const QString& guid)
{
    if (guid.trimmed().isEmpty())
        return false;
    return inOneBatch([&guid] {
        BllInStockOrder book;
        if (!book.Exists(guid))
            return false;
        const std::optional<TModelInstockEx> order = readLocked<BllInStockOrder>(guid, &inStockStored);
        if (!order)
            return false;
        return (!inStockOrderMovedStock(guid) || moveStock(order->Stocks, -1))
            && deleteHeaderAndLines(book, guid, !order->Stocks.isEmpty());
    });
}

/// Inside the save: the pasted number locked and, unless the user allowed
/// a repeat, found free.
template <class Book> bool claimNumber(const QString& code, bool repeatAllowed)
{
    Book book;
    if (book.ClaimOrderCode(code, repeatAllowed))
        return true;
    try {
        if (DataModule1->DBOperate->GetConn()->batchHeld() && book.ExistsByOrderCode(code))
            failureReason() = QStringLiteral("单号%1已经存在").arg(code);
    } catch (const std::exception&) {
    }
    return false;
}

bool addPastedSellOrder(const TModelSellOrderEx& order, bool takeStock, bool repeatAllowed)
{
    return inOneBatch([&order, takeStock, repeatAllowed] {
        return lockParts(order.Stocks) && claimNumber<BllSellOrder>(order.OrderCode, repeatAllowed)
            && BllSellOrder().AddOrder(order)
            && (takeStock ? moveStock(order.Stocks, -1) : markNoStockMoved(true, order.SalesOrderGUID));
    });
}

bool addPastedInStockOrder(const TModelInstockEx& order, bool addStock, bool repeatAllowed)
{
    return inOneBatch([&order, addStock, repeatAllowed] {
        return lockParts(order.Stocks) && claimNumber<BllInStockOrder>(order.OrderCode, repeatAllowed)
            && BllInStockOrder().AddOrder(order)
            && (addStock ? moveStock(order.Stocks, +1) : markNoStockMoved(false, order.InStockGUID));
    });
}

} // namespace OrderSaving
