#pragma once

#include <QDateTime>
#include <QString>

/// One purchase order header (goods bought into stock from a supplier), a
/// row of table InStockOrder. Money values are in the order's currency.
struct TModelInstockOrder {
    QString InStockGUID; // key, a GUID text made by the caller
    int InStockID = 0; // identity, filled by the database
    QString OrderCode; // order number "RK" + yyyymmdd + sequence
    QString CompanyCode; // supplier
    QString CompanyName;
    QString Linkman;
    QString Phone;
    QString Fax;
    QString Address;
    QDateTime InStockDate;
    int BuyerUserID = 0;
    QString BuyerUserName;
    int PayStatus = 0; // 1 "全付", 2 "未付", 3 "未全付"
    int PayCurrency = 0; // 1 "人民币", 2 "美元", 3 "港元", 4 "其他"
    int PayMethod = 0; // 1 "现金", 2 "银行转帐", 3 "支票", 4 "其他"
    double PayAmount = 0;
    double TaxRate = 0; // percent
    QString ReceiveMan;
    double CarriageAmount = 0;
    double OthersAmount = 0;
    QString Remark;
    QDateTime CreateTime;
    int AddUserID = 0;
    QString AddUserName;
    QDateTime UpdateTime;
    int UpdateUserID = 0;
};
