#pragma once

#include "desk/kit/BaseFormUnit.h"
#include "trading/printing/BandReport.h"
#include "trading/printing/PrintTable.h"

#include <QVariantList>

/// What the account statement prints besides its orders.
struct StatementValues {
    QString companyName;
    QString address;
    QString fax;
    QString tel;
    QString customer;
    QString phone;
    QString customerFax;
    QString linkman;
    QString date; // the day the statement is made, short form
    double needPay = 0;
    double payed = 0;
};

/// The account statement (A5 landscape): one customer's orders with what
/// was due, received and still open, the three sums and both signatures.
[[nodiscard]] report::Report buildStatement(const QList<QStringList>& records, const StatementValues& values);

/// The account statement layout. The sales tab hands it its rows through
/// the screen registry ("rows": one map per order with the keys OrderDate,
/// OrderCode, NeedPay, PayAmount, Remark, CompanyCode, CompanyName,
/// Linkman, Phone, fax) and then calls Preview. One instance lives for the
/// run; its records live from a fill until the preview closes.
class TPrintDuiMoneyform : public Tbaseform
{
    Q_OBJECT
public:
    explicit TPrintDuiMoneyform(QWidget* parent = nullptr);
    ~TPrintDuiMoneyform() override;

    PrintTable ds;
    StatementValues values;

    void ClearData() { ds.ClearData(); }
    void CreateFieldColumns(int N) { ds.CreateFieldColumns(N); }

    /// Puts the rows into the table and sets the labels from them. Rows of
    /// more than one customer are refused with a box, and the next Preview
    /// shows nothing.
    bool FillStatement(const QVariantList& rows);
    [[nodiscard]] report::Report Report() const;
    bool SaveAsPdf(const QString& fileName) const;

public slots:
    /// Opens the print preview of the statement filled last; its records
    /// are dropped once the preview closes.
    void Preview();

private:
    void QuickRep1AfterPreview() { ClearData(); }

    bool m_refused = false;
};

extern TPrintDuiMoneyform* PrintDuiMoneyform;
