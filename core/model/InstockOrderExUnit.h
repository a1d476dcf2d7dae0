#pragma once

#include "core/model/InStockOrderDetailUnit.h"
#include "core/model/InStockOrderUnit.h"

#include <QList>

/// A purchase order header with its lines. The order holds its lines by
/// value: a line taken out of `Stocks` is a copy that outlives the order.
struct TModelInstockEx : TModelInstockOrder {
    QList<TModelInstockOrderDetail> Stocks;
};
