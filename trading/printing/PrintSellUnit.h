#pragma once

#include "core/model/SellOrderEXUnit.h"
#include "trading/printing/BandReport.h"
#include "trading/printing/PrintTable.h"

#include <QImage>
#include <QWidget>

class TOrder_AddSellForm;

/// What the sales sheet prints besides its order lines: the own company,
/// the order, the customer, the footnotes and the settings of the sheet.
struct SellSheetValues {
    QString companyName;
    QString engName;
    QString address;
    QString tel;
    QString fax;
    QString web;
    QString orderCode;
    QString date; // the day the sheet is made, short form
    QString issuer; // the issuer's real name; empty keeps the bare caption
    QString customer;
    QString linkman;
    QString phone;
    QString customerAddress;
    QStringList memo; // footnote lines
    QString footer;
    bool lines = true; // ruling lines between columns and rows
    QImage logo;
    double total = 0;
};

/// The sales sheet (210 × 148 mm, portrait): company, title, customer,
/// at least six order lines, the total in figures and in capitals,
/// footnotes, signatures and the sheet's footer, built from `records`
/// (field0 .. field7 each) and `values`.
[[nodiscard]] report::Report buildSellSheet(const QList<QStringList>& records, const SellSheetValues& values);

/// The sales sheet layout: its memory table and the values of the last
/// fill. One instance lives for the run and is made again when missing.
class TPrintSellForm : public QWidget
{
    Q_OBJECT
public:
    explicit TPrintSellForm(QWidget* parent = nullptr);
    ~TPrintSellForm() override;

    PrintTable ds;
    SellSheetValues values;

    void ClearData() { ds.ClearData(); }
    void CreateFieldColumns(int N) { ds.CreateFieldColumns(N); }

    /// Fills the sheet with an order and the texts of the sales order
    /// screen; the total is the sum of the order's lines, so the sheet adds
    /// up to what it lists. False, after a box saying why, when the tax rate
    /// is no number or the total cannot be written in capitals.
    bool FillSheet(const TOrder_AddSellForm& form, const TModelSellOrderEx& order);
    /// The sheet as it prints now.
    [[nodiscard]] report::Report Report() const;
    /// Opens the print preview of the sheet.
    Q_INVOKABLE void Preview();
    bool SaveAsPdf(const QString& fileName) const;
};

extern TPrintSellForm* PrintSellForm;
