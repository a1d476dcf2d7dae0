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

} // namespace

namespace OrderSaving
{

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
        return BllSellOrder().rewriteOrder(order) && moveStock(stored, +1) && moveStock(order.Stocks, -1);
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
        return moveStock(order.Stocks, +1) && deleteHeaderAndLines(book, guid, !order.Stocks.isEmpty());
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
        // to, then the new lines go in.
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
        return moveStock(order.Stocks, -1) && deleteHeaderAndLines(book, guid, !order.Stocks.isEmpty());
    });
}

bool addPastedSellOrder(const TModelSellOrderEx& order, bool takeStock)
{
    return inOneBatch(
        [&order, takeStock] { return BllSellOrder().AddOrder(order) && (!takeStock || moveStock(order.Stocks, -1)); });
}

bool addPastedInStockOrder(const TModelInstockEx& order, bool addStock)
{
    return inOneBatch(
        [&order, addStock] { return BllInStockOrder().AddOrder(order) && (!addStock || moveStock(order.Stocks, +1)); });
}

} // namespace OrderSaving
