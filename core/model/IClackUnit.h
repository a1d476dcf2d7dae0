#pragma once

#include <QDateTime>
#include <QString>

/// One shortage record of table `IClack`: a quantity of a part that stock
/// did not cover. `LackType` 1 is kept automatically for a stock line that
/// went below zero (linked by the line's `ICGUID`); 0 is a customer's demand
/// entered by a user, with a GUID of its own.
struct TModelICLack {
    int LackID = 0;
    QString LackGuid;
    QString PModel;
    QString PProductor;
    QString PProductDate;
    QString PPackage;
    double PQuantity = 0; // the positive amount lacking
    double PCostPrice = 0;
    double Pprice = 0;
    double ExpectPrice = 0;
    double QuotePrice = 0;
    QString Packaging;
    QString Remark;
    QString LackLevel;
    QString CompanyCode;
    QString CompanyName;
    QString Address;
    QString LinkMan;
    QString Phone;
    QString Fax;
    int AddUserid = 0;
    QString AddUsername;
    QDateTime CreateTime;
    int LackType = 0;
    QString ICGUID;
};
