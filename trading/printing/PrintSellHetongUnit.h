#pragma once

#include "trading/printing/BandReport.h"
#include "trading/printing/PrintTable.h"

#include <QImage>
#include <QWidget>

class TOrder_AddSellForm;

/// What the sales contract prints besides its order lines.
struct SellContractValues {
    QString companyName;
    QString engName;
    QString address;
    QString tel;
    QString fax;
    QString orderCode;
    QString orderDate; // short form
    QString customer;
    QString customerAddress;
    QString linkman;
    QString phone;
    QString customerFax;
    QString contract; // the contract's fixed text, lines ended by CR LF
    QString signDate; // the day of printing, short form
    QImage logo;
    double total = 0;
};

/// The sales contract (A4 portrait): company, title, buyer, the order
/// lines, the total, the contract text and both signature blocks. A text
/// longer than a page goes on to the next pages, behind the column header.
[[nodiscard]] report::Report buildSellContract(const QList<QStringList>& records, const SellContractValues& values);

/// The sales contract layout: its memory table and the values of the last
/// fill. One instance lives for the run and is made again when missing.
class Tprintsellhetongform : public QWidget
{
    Q_OBJECT
public:
    explicit Tprintsellhetongform(QWidget* parent = nullptr);
    ~Tprintsellhetongform() override;

    PrintTable ds;
    SellContractValues values;

    void ClearData() { ds.ClearData(); }
    void CreateFieldColumns(int N) { ds.CreateFieldColumns(N); }
    /// Stacks the title's labels one under the other (with the English
    /// name shown) and sets the title band's height from the last.
    static void AdjustPosition(report::Band& title);

    /// Fills the contract from the sales order screen: every grid row, the
    /// customer and order texts, the total, and the contract text read
    /// fresh from the database. False when that text cannot be read or the
    /// total cannot be written in capitals.
    bool FillContract(const TOrder_AddSellForm& form);
    [[nodiscard]] report::Report Report() const;
    Q_INVOKABLE void Preview();
    bool SaveAsPdf(const QString& fileName) const;
};

extern Tprintsellhetongform* printsellhetongform;
