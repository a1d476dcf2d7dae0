#pragma once

#include <QDateTime>
#include <QString>

/// One company of table `Customer`: `CustomerType` 1 customer, 2 supplier,
/// 3 both. Keyed by `CustomerGuid`; other tables refer to it by
/// `CompanyCode`.
struct TModelcustomer {
    int CustomerID = 0;
    QString CustomerGuid;
    QString CompanyName;
    QString Homepage;
    QString Address;
    QString LinkMan;
    QString Phone;
    QString Fax;
    QString Bank;
    QString BankCount;
    QString CompanyCode;
    QString PrimaryBusiness;
    QString CustomerLevel;
    QString Postcode;
    QString Introduction;
    QString Remark;
    int CustomerType = 0;
    int IsSecrecy = 0;
    int AddUserID = 0;
    QString AddUserName;
    QDateTime CreateTime;
    QDateTime UpdateTime;
    int UpdateUserid = 0;
};

/// One contact person of a company (table `CustomerMan`).
struct TModelCustomerMan {
    int ContactID = 0;
    QString CustomerContactGUID;
    QString Name;
    QString Position;
    QString Telephone;
    QString Mobile;
    QString Email;
    QString QQ;
    QString Msn;
    QString CustomerGUID;
};
