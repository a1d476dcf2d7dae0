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

/// Moves each line's quantity times `sign` in or out of stock.
bool moveStock(const QList<TModelSellOrderDetail>& lines, double sign)
{
    for (const TModelSellOrderDetail& line : lines) {
        TModelsimpleIC move = stockMove(line, sign * line.PQuantity);
        if (!BllSimpleIC::AddSimple(true, move))
            return false;
    }
    return true;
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

} // namespace OrderSaving
