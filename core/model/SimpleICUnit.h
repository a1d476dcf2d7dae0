#pragma once

#include <QString>

/// One stock line of table `ic`: a part number held in stock with its brand,
/// package, date code, store location and supplier code, quantity and
/// prices. Identified by its GUID text `ICGUID`.
struct TModelsimpleIC {
    int ICID = 0; // row number from the database; 0 when not read from the table
    QString ICGUID;
    QString PModel;
    QString PProductor;
    QString PProductDate;
    QString PPackage;
    double PQuantity = 0;
    double PCostPrice = 0;
    double PPrice = 0;
    QString StoreLocation;
    QString Marking;
    QString PMemo;
    QString Description;
    QString Packaging;
    QString CompanyCode;
    QString Punit;
    double WarnQuantity = 0;
    int AddUserID = 0;
    int UpdateUserID = 0;
    QString UpdateTime; // time of the last write, as date-time text
    QString ReplaceModel;
};
