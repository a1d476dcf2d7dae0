// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_QuotePriceForBuy.h"

#include "trading/inquiries/QuotePriceForBuy.h"

#include "controls/ExcelGrid.h"
#include "core/Formats.h"
#include "core/bll/OperateLogUnit.h"
#include "desk/kit/StockEntryGrid.h"

// Runs a purchase inquiry dialog around one eleven-column grid. Each showing logs the entry and
// prepares the grid from `opertype` and `Oldlist`, so the opener has to set both beforehand.
// Closing empties the grid and puts these fields back to a blank add-mode state for the next
// showing.
Tquotepricebuyform* quotepricebuyform = nullptr;

Tquotepricebuyform::Tquotepricebuyform(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Tquotepricebuyform>())
{
    ui->setupUi(this);
    StockEntryGrid::setColumns(ui->ExcelGrid1,
        { QStringLiteral("型号*"), QStringLiteral("订量*"), QStringLiteral("品牌"), QStringLiteral("封装"),
            QStringLiteral("年份"), QStringLiteral("期望价"), QStringLiteral("报价"), QStringLiteral("供应商编码"),
            QStringLiteral("联系人"), QStringLiteral("联系电话"), QStringLiteral("备注") });
    ui->ExcelGrid1->setRowCount(5);
    // The first instance takes the global pointer, and the destructor gives it up only if it still
    // points to this object.
    if (!quotepricebuyform)
        quotepricebuyform = this;
}

Tquotepricebuyform::~Tquotepricebuyform()
{
    if (quotepricebuyform == this)
        quotepricebuyform = nullptr;
}

TExcelGrid* Tquotepricebuyform::grid() const
{
    return ui->ExcelGrid1;
}

void Tquotepricebuyform::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void Tquotepricebuyform::FormShow()
{
    BllOperateLog().AddLog(QStringLiteral("进入采购询报价窗体"), QString(), QString(), 0, 0);
    ui->ExcelGrid1->setAutoAddRow(opertype == OTAdd);
    if (opertype == OTmodi && !Oldlist.isEmpty()) {
        const TModelQuotePrice& r = Oldlist.first();
        if (ui->ExcelGrid1->RowCount() == 0)
            ui->ExcelGrid1->setRowCount(1);
        // Cell c goes to column c, so this order has to follow the titles set in the constructor:
        // PModel in column 0, Remark in column 10.
        const QString cells[] = { r.PModel, Formats::formatFloat(r.PQuantity), r.PProductor, r.PPackage, r.PProductDate,
            r.ExpectPrice, r.QuotePrice, r.CompanyCode, r.Linkman, r.Phone, r.Remark };
        for (int c = 0; c < int(std::size(cells)); ++c)
            ui->ExcelGrid1->setCells(c, 0, cells[c]);
    }
}

void Tquotepricebuyform::FormClose()
{
    needquote.clear();
    Oldlist.clear();
    ui->ExcelGrid1->Clear();
    ui->ExcelGrid1->setRowCount(5);
    opertype = OTAdd;
}

// Accepting and rejecting both pass through here, so `Oldlist` and the grid are already empty when
// the opener gets the result.
void Tquotepricebuyform::done(int result)
{
    FormClose();
    QDialog::done(result);
}
