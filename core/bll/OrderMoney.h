#pragma once

// The money of an order worked out one way everywhere: the entry screens'
// amounts and totals, the stored amount due, the printed sheet and contract,
// pasted orders and returns all add up the same stored lines.
//
// Every amount is the exact decimal result rounded half away from zero to
// its decimals (Decimal::product, Decimal::sum), worked out from the numbers
// as the line stores them: prices and rates to 4 decimals, quantities to 2.
// A price typed with more decimals is taken as stored, so the stored price
// and the stored amount always agree.

#include "core/Decimal.h"
#include "core/Utils.h"
#include "core/model/SellOrderEXUnit.h"

#include <QList>

#include <cmath>

namespace OrderMoney
{

/// A price, amount or rate as the order tables store it: 4 decimals.
[[nodiscard]] inline double stored(double value)
{
    return RoundDecimal(4, value);
}

/// A quantity as the order tables store it: 2 decimals.
[[nodiscard]] inline double storedQuantity(double quantity)
{
    return RoundDecimal(2, quantity);
}

/// The factor a tax rate in percent puts on an amount (17 → 1.17), exact.
[[nodiscard]] inline double withTax(double rate)
{
    return Decimal::sum(8, { 1.0, Decimal::product(8, { stored(rate), 0.01 }) });
}

/// A line's amount without tax ("金额"): price × quantity as stored, to 4
/// decimals.
[[nodiscard]] inline double lineAmount(double price, double quantity)
{
    return Decimal::product(4, { stored(price), storedQuantity(quantity) });
}

/// A line's amount with tax, to the cent ("含税金额"): price × quantity ×
/// the tax factor, rounded once.
[[nodiscard]] inline double lineTaxAmount(double price, double quantity, double rate)
{
    return Decimal::product(2, { stored(price), storedQuantity(quantity), withTax(rate) });
}

/// An amount with tax, to the cent.
[[nodiscard]] inline double taxAmount(double amount, double rate)
{
    return Decimal::product(2, { amount, withTax(rate) });
}

/// A price with tax, to 4 decimals ("含税售价").
[[nodiscard]] inline double taxPrice(double price, double rate)
{
    return Decimal::product(4, { stored(price), withTax(rate) });
}

/// The sum of the lines' amounts with tax: the order's total ("金额：",
/// "合计").
[[nodiscard]] inline double linesTotal(const QList<TModelSellOrderDetail>& lines)
{
    QList<double> amounts;
    amounts.reserve(lines.size());
    for (const TModelSellOrderDetail& d : lines)
        amounts << d.PaymentTaxAmount;
    return Decimal::sum(4, amounts);
}

/// The amount due ("应收"): the lines' total with freight and other costs.
[[nodiscard]] inline double due(const TModelSellOrderEx& order)
{
    return Decimal::sum(4, { linesTotal(order.Stocks), stored(order.CarriageAmount), stored(order.OthersAmount) });
}

/// What a return of `quantity` pieces of a line takes of one of the line's
/// amounts: `own`, the pieces' own amount, or, for the return that takes the
/// last pieces (`last`) and wherever `own` would go past it, what is left of
/// the line's amount (`left`). So the returns of a line never add up to more
/// than the line was billed.
[[nodiscard]] inline double returnedShare(double own, double left, bool last)
{
    if (last || std::fabs(own) > std::fabs(left))
        return left;
    return own;
}

} // namespace OrderMoney
