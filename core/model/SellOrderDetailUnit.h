#pragma once

#include <QString>

/// One line of a sales order, a row of table SalesOrderDetail.
struct TModelSellOrderDetail {
    QString SalesOrderDetailGUID; // key, a GUID text made by the caller
    int SalesOrderDetailID = 0; // identity, filled by the database
    QString PModel;
    QString PModelReplace;
    QString PProductor;
    QString PProductDate; // date code as typed
    QString PPackage;
    QString Punit;
    double PQuantity = 0;
    double PCostPrice = 0;
    double PPrice = 0; // sale price
    QString StoreLocation;
    QString CompanyCode; // supplier code of the stock the line was sold from
    double PaymentAmount = 0;
    double PaymentTaxAmount = 0;
    QString PRemark;
    QString SalesOrderGuid; // key of the order header (column SalesOrderGUID)
    QString StockICGuid; // read from the table, never written by the order classes
    QString ReplaceModel; // kept in memory only: printed in place of the model when set
};
