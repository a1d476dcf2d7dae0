/*
 * Builds models in memory and stores nothing; saving them is left to the test. The identity fields
 * are set in stock() alone, and placePart() copies them onto each line of sellOrder() and
 * buyOrder(), so a line and a stock record of the same part match on all six.
 */
#pragma once

// Orders and stock records of one identity for the saving tests: every
// part has brand TI, package SOP8, date code 2024, location A1 and supplier
// SUP1.

#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/model/InstockOrderExUnit.h"
#include "core/model/SellOrderEXUnit.h"
#include "core/model/SimpleICUnit.h"
#include "platform/Clock.h"

#include <QStringList>

namespace SavingTest
{

// Takes CurUserID at the time of the call, so sign the user in before; ICGUID is not set here.
inline TModelsimpleIC stock(const QString& part, double quantity)
{
    TModelsimpleIC s;
    s.PModel = part;
    s.PProductor = QStringLiteral("TI");
    s.PPackage = QStringLiteral("SOP8");
    s.PProductDate = QStringLiteral("2024");
    s.StoreLocation = QStringLiteral("A1");
    s.CompanyCode = QStringLiteral("SUP1");
    s.PQuantity = quantity;
    s.AddUserID = CurUserID;
    s.UpdateUserID = CurUserID;
    return s;
}

// A template because it serves both the sales and the purchase line type, which need only share
// these member names.
template <class Line> void placePart(Line& d, const QString& part, double quantity)
{
    const TModelsimpleIC s = stock(part, quantity);
    d.PModel = s.PModel;
    d.PProductor = s.PProductor;
    d.PPackage = s.PPackage;
    d.PProductDate = s.PProductDate;
    d.StoreLocation = s.StoreLocation;
    d.CompanyCode = s.CompanyCode;
    d.PQuantity = quantity;
}

// One line of quantity 2 at price 3 per entry: {"A", "A"} gives two lines with keys of their own.
// The customer is C1, while the lines keep supplier SUP1.
inline TModelSellOrderEx sellOrder(const QStringList& parts, const QString& code = {})
{
    TModelSellOrderEx o;
    o.SalesOrderGUID = NewGuidText();
    o.OrderCode = code;
    o.CompanyCode = QStringLiteral("C1");
    o.CreateTime = o.UpdateTime = o.OrderDate = o.SalesDate = o.Deliverdate = platform::now();
    for (const QString& part : parts) {
        TModelSellOrderDetail d;
        d.SalesOrderDetailGUID = NewGuidText();
        d.SalesOrderGuid = o.SalesOrderGUID;
        placePart(d, part, 2);
        d.PPrice = 3;
        o.Stocks << d;
    }
    return o;
}

// Each line has quantity 4 and no price set here.
inline TModelInstockEx buyOrder(const QStringList& parts, const QString& code = {})
{
    TModelInstockEx o;
    o.InStockGUID = NewGuidText();
    o.OrderCode = code;
    o.CompanyCode = QStringLiteral("SUP1");
    o.CreateTime = o.UpdateTime = o.InStockDate = platform::now();
    for (const QString& part : parts) {
        TModelInstockOrderDetail d;
        d.InStockDetailGUID = NewGuidText();
        d.InstockGuid = o.InStockGUID;
        placePart(d, part, 4);
        o.Stocks << d;
    }
    return o;
}

} // namespace SavingTest
