#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

/// One inquiry of table `QuotePrice`: a part a customer asked us for
/// (`Quotetype` 1) or we asked a supplier for (2). `Finished` is 1 once
/// quoted; the quoting party of the first quote (`Baocmpcode`,
/// `BaoLinkman`, `Baophone`) is kept in memory only and written to
/// `QuoteBao`.
struct TModelQuotePrice {
    int QuotePriceID = 0;
    QString QuotePriceGUID;
    QString PModel;
    QString PProductor;
    QString PProductDate;
    QString PPackage;
    double PQuantity = 0;
    QString PMemo;
    QString CompanyCode;
    QString Linkman;
    QString Phone;
    QString ExpectPrice;
    QString QuotePrice;
    QString Remark;
    int AddUserID = 0;
    QString AddUserName;
    QDateTime CreateTime;
    QDateTime UpdateTime;
    int UpdateUserID = 0;
    qint16 Finished = 0;
    QString OrderLevel;
    QString Huoqi;
    QString Baocmpcode;
    QString BaoLinkman;
    QString Baophone;
    qint16 Quotetype = 0;
};

/// One stock line paired with an inquiry (table `QuotePriceDui`).
struct TmodelQuotePaire {
    int QuoteDuiID = 0;
    QString QuoteDuiGUID;
    QString QuotePriceGUID;
    QString PModel;
    QString PProductor;
    QString PMemo;
    QString PProductDate;
    QString PPackage;
    double PQuantity = 0;
    QString CompanyCode;
    double PCostPrice = 0;
    double PPrice = 0;
    QString Remark;
    int AddUserID = 0;
    QString AddUserName;
    QDateTime CreateTime;
};

/// An inquiry with the stock lines paired with it; it holds its pairs.
struct TmodelQuotePriceEx : TModelQuotePrice {
    QList<TmodelQuotePaire> pairlist;
};
