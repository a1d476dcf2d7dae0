#pragma once

#include <QString>

/// One line of a purchase order, a row of table InStockOrderDetail.
struct TModelInstockOrderDetail {
    QString InStockDetailGUID; // key, a GUID text made by the caller
    int InStockDetailID = 0; // identity, filled by the database
    QString PModel;
    QString PProductor;
    QString PProductDate; // date code as typed
    QString PPackage;
    QString Punit;
    double PQuantity = 0;
    double PCostPrice = 0;
    double PPrice = 0;
    QString StoreLocation;
    QString CompanyCode; // supplier code of the line
    double PayAmount = 0;
    double PayTaxAmount = 0;
    QString PMemo;
    QString Description;
    QString Packaging;
    QString Marking;
    QString InstockGuid; // key of the order header (column InStockGUID)
};
