#pragma once

#include "core/model/SellOrderEXUnit.h"

#include <QList>

#include <functional>

/// Storing orders together with the stock they move: the order, its lines
/// and every stock move in one batch on the pool's connection, so that a
/// failure anywhere leaves the order and the stock as they were, and a
/// second try cannot store the order twice. No widgets: the entry screens
/// and the benchmarks call the same code.
namespace OrderSaving
{

/// Runs `work` in one batch: committed when it returns true, rolled back
/// when it returns false or raises. False also when no batch could begin.
[[nodiscard]] bool inOneBatch(const std::function<bool()>& work);

/// A new sales order: its number drawn inside the batch (so two desks
/// saving at once get different numbers; `order.OrderCode` is set to it),
/// header and lines stored, and each line's quantity taken from the stock
/// line of its identity (a part not in stock gets a line with the negative
/// quantity and a shortage record, as the stock lines do).
[[nodiscard]] bool addSellOrder(TModelSellOrderEx& order);

/// A changed sales order: its stored lines replaced by `order.Stocks` and
/// its header rewritten; the `stored` lines give their quantities back to
/// their own stock lines and the new lines take theirs.
[[nodiscard]] bool changeSellOrder(const TModelSellOrderEx& order, const QList<TModelSellOrderDetail>& stored);

} // namespace OrderSaving
