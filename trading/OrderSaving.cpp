#include "trading/OrderSaving.h"

#include "core/DBModal.h"
#include "core/DbConnection.h"
#include "core/GlobalUnit.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/SimpleICUnit.h"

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
    DbConnection* connection = DataModule1 && DataModule1->DBOperate ? DataModule1->DBOperate->GetConn() : nullptr;
    if (!connection)
        return false;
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
}

bool addSellOrder(TModelSellOrderEx& order)
{
    return inOneBatch([&order] { return BllSellOrder().AddNewOrder(order) && moveStock(order.Stocks, -1); });
}

bool changeSellOrder(const TModelSellOrderEx& order, const QList<TModelSellOrderDetail>& stored)
{
    return inOneBatch([&order, &stored] {
        // An order that moved no stock when it was stored moves none when
        // it changes either.
        const bool moves = sellOrderMovedStock(order.SalesOrderGUID);
        return BllSellOrder().rewriteOrder(order) && (!moves || (moveStock(stored, +1) && moveStock(order.Stocks, -1)));
    });
}

bool deleteSellOrder(const QString& guid)
{
    if (guid.trimmed().isEmpty())
        return false;
    return inOneBatch([&guid] {
        BllSellOrder book;
        const TModelSellOrderEx order = book.GetOrder(guid);
        if (order.SalesOrderGUID.isEmpty())
            return false;
        return (!sellOrderMovedStock(guid) || moveStock(order.Stocks, +1))
            && deleteHeaderAndLines(book, guid, !order.Stocks.isEmpty());
    });
}

bool addInStockOrder(TModelInstockEx& order)
{
    return inOneBatch([&order] { return BllInStockOrder().AddNewOrder(order) && moveStock(order.Stocks, +1); });
}

bool changeInStockOrder(const TModelInstockEx& order, const QList<TModelInstockOrderDetail>& stored)
{
    return inOneBatch([&order, &stored] {
        // The bought quantities come back out of the stock lines they went
        // to, then the new lines go in; an order that moved no stock when it
        // was stored moves none when it changes either.
        if (!inStockOrderMovedStock(order.InStockGUID))
            return BllInStockOrder().rewriteOrder(order);
        for (const TModelInstockOrderDetail& line : stored) {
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
        const TModelInstockEx order = book.GetOrder(guid);
        return (!inStockOrderMovedStock(guid) || moveStock(order.Stocks, -1))
            && deleteHeaderAndLines(book, guid, !order.Stocks.isEmpty());
    });
}

bool addPastedSellOrder(const TModelSellOrderEx& order, bool takeStock)
{
    return inOneBatch([&order, takeStock] {
        return BllSellOrder().AddOrder(order)
            && (takeStock ? moveStock(order.Stocks, -1) : markNoStockMoved(true, order.SalesOrderGUID));
    });
}

bool addPastedInStockOrder(const TModelInstockEx& order, bool addStock)
{
    return inOneBatch([&order, addStock] {
        return BllInStockOrder().AddOrder(order)
            && (addStock ? moveStock(order.Stocks, +1) : markNoStockMoved(false, order.InStockGUID));
    });
}

} // namespace OrderSaving
