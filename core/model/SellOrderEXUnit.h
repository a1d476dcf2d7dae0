#pragma once

#include "core/model/SellOrderDetailUnit.h"
#include "core/model/SellOrderUnit.h"

#include <QList>

/// A sales order header with its lines. The order holds its lines by value:
/// a line taken out of `Stocks` is a copy that outlives the order.
struct TModelSellOrderEx : TModelSellOrder {
    QList<TModelSellOrderDetail> Stocks;
};
