#pragma once

// The money of a sales order worked out one way everywhere: the entry
// screen's totals, the stored amount due, the printed sheet and contract,
// pasted orders and returns all add up the same stored lines.

#include "core/Utils.h"
#include "core/model/SellOrderEXUnit.h"

#include <QList>

namespace OrderMoney
{

/// The factor a tax rate in percent puts on an amount.
[[nodiscard]] inline double withTax(double rate)
{
    return rate / 100 + 1;
}

/// A line's amount with tax, to the cent ("含税金额").
[[nodiscard]] inline double taxAmount(double amount, double rate)
{
    return RoundDecimal(2, amount * withTax(rate));
}

/// The sum of the lines' amounts with tax: the order's total ("金额：",
/// "合计").
[[nodiscard]] inline double linesTotal(const QList<TModelSellOrderDetail>& lines)
{
    double total = 0;
    for (const TModelSellOrderDetail& d : lines)
        total += d.PaymentTaxAmount;
    return RoundDecimal(4, total);
}

/// The amount due ("应收"): the lines' total with freight and other costs.
[[nodiscard]] inline double due(const TModelSellOrderEx& order)
{
    return RoundDecimal(4, linesTotal(order.Stocks) + order.CarriageAmount + order.OthersAmount);
}

} // namespace OrderMoney
