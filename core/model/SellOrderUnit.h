#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

/// One sales order header, a row of table SalesOrder.
struct TModelSellOrder {
    QString SalesOrderGUID; // key, a GUID text made by the caller
    int SalesOrderID = 0; // identity, filled by the database
    QString OrderCode; // order number: sales prefix + yyyymmdd + sequence
    QString CompanyCode; // customer
    QString CompanyName;
    QString Linkman;
    QString Phone;
    QString Fax;
    QString Address;
    QDateTime OrderDate;
    int SalesStatus = 0; // 1 "已出库", 2 "未出库"
    QDateTime SalesDate;
    QString ReleaseMethod; // "销售送货", "客户自提", "货运" or typed
    int SalesUserID = 0;
    QString SalesUserName;
    QString SalePart;
    QDateTime Deliverdate;
    double DepositAmount = 0;
    int PayStatus = 0; // 1 "全收", 2 "未收", 3 "未全收"
    int PayCurrency = 0; // 1 "人民币", 2 "美元", 3 "港元", 4 "其他"
    int PayMethod = 0; // 1 "现金", 2 "银行转帐", 3 "支票", 4 "其他"
    double PayAmount = 0; // received so far
    double NeedPay = 0; // receivable
    double TaxRate = 0; // percent
    QString Deliveryman;
    double CarriageAmount = 0;
    double OthersAmount = 0;
    QString ReceMoneyman;
    QString Remark;
    int DataFrom = 0; // 1 entry screen, 2 batch paste
    QDateTime CreateTime;
    int AddUserID = 0;
    QString AddUserName;
    int UpdateUserID = 0;
    QDateTime UpdateTime;
    QDate Recvmoneydate; // date the money is due (column recvmoneydate), no time of day
};
