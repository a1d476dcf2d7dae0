#pragma once

#include <QDateTime>
#include <QString>

/// One returned line of a sales order, a row of table SalesReturn.
struct TModelSellReturn {
    int SalesReturnID = 0; // identity, filled by the database
    QString SalesReturnGUID; // key, a GUID text made by the caller
    QDateTime CreateTime; // time of the return
    QString PModel;
    QString PProductor;
    QString PPackage;
    QString PProductDate;
    double PQuantity = 0; // returned quantity
    QString PUnit; // column Punit
    double Pprice = 0; // sale price of the line
    double Amount = 0; // returned quantity × price
    double TaxAmount = 0; // the amount with tax
    int AddUserid = 0; // column AddUserID
    QString AddUsername; // column AddUserName
    QString Remark; // reason for the return
    QString OrderCode;
    QString SalesOrderGUID;
    QString SalesOrderDetailGUID;
    QString CompanyCode;
    QString CompanyName;
};
