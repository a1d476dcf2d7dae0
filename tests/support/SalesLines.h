#pragma once

#include "core/Guid.h"
#include "core/model/SellOrderDetailUnit.h"

/// Line `i` of the sales orders the order and return tests store: part
/// NE555_<i> of ST, 10 pieces at 2.5 (cost 1.5) from stock line B2 of
/// supplier S001, 25 before and 29.25 after tax at rate 17.
inline TModelSellOrderDetail salesLine(const QString& orderGuid, int i)
{
    TModelSellOrderDetail d;
    d.SalesOrderDetailGUID = NewGuidText();
    d.PModel = QStringLiteral("NE555_%1").arg(i);
    d.PProductor = QStringLiteral("ST");
    d.PProductDate = QStringLiteral("11+");
    d.PPackage = QStringLiteral("DIP8");
    d.Punit = QStringLiteral("PCS");
    d.PQuantity = 10;
    d.PCostPrice = 1.5;
    d.PPrice = 2.5;
    d.StoreLocation = QStringLiteral("B2");
    d.CompanyCode = QStringLiteral("S001");
    d.PaymentAmount = 25;
    d.PaymentTaxAmount = 29.25;
    d.SalesOrderGuid = orderGuid;
    return d;
}
