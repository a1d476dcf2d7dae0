// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_OrderInstockPasteUnit.h"

#include "trading/orders/OrderInstockPasteUnit.h"

#include "controls/ExcelGrid.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/Utils.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "desk/kit/StockEntryGrid.h"
#include "platform/Clock.h"

TOrderinstockpasteForm* OrderinstockpasteForm = nullptr;

TOrderinstockpasteForm::TOrderinstockpasteForm(QWidget* parent)
    : OrderPasteBase(parent)
    , ui(std::make_unique<Ui::TOrderinstockpasteForm>())
{
    ui->setupUi(this);
    setUp(ui->ExcelGrid1, ui->btnsave, ui->btnclose, ui->chkadd,
        { { QStringLiteral("入库日期"), 60 }, { QStringLiteral("入库单号*"), 80 }, { QStringLiteral("编码"), 50 },
            { QStringLiteral("供应商"), 80 }, { QStringLiteral("型号*"), 80 }, { QStringLiteral("品牌"), 80 },
            { QStringLiteral("封装"), 80 }, { QStringLiteral("年份"), 80 }, { QStringLiteral("数量*"), 50 },
            { QStringLiteral("进价"), 50 }, { QStringLiteral("定价"), 50 }, { QStringLiteral("金额"), 80 },
            { QStringLiteral("位置"), 80 }, { QStringLiteral("Mark"), 80 }, { QStringLiteral("备注"), 80 },
            { QStringLiteral("采购"), 80 } },
        QStringLiteral("入库单"));
    // Quantity and prices typed as anything but a number are kept as 0.
    ui->ExcelGrid1->OnCellChange = [](TExcelGrid*, int col, int, QString& text) {
        if ((col == colQuantity || col == colCostPrice || col == colPrice) && !IsFloatStr(text))
            text = QStringLiteral("0");
    };
    if (!OrderinstockpasteForm)
        OrderinstockpasteForm = this;
}

TOrderinstockpasteForm::~TOrderinstockpasteForm()
{
    if (OrderinstockpasteForm == this)
        OrderinstockpasteForm = nullptr;
}

TModelInstockEx TOrderinstockpasteForm::orderOfRow(int row) const
{
    const QDateTime now = platform::now();
    TModelInstockEx o;
    TModelInstockOrderDetail d;
    fillFromRow(row, now, o, d);
    o.InStockGUID = NewGuidText();
    // The save reads no row whose date cannot be read.
    o.InStockDate = orderDate(row).value_or(now);
    o.BuyerUserName = cell(colBuyer, row);
    d.InStockDetailGUID = NewGuidText();
    d.InstockGuid = o.InStockGUID;
    d.PayAmount = o.PayAmount;
    d.PayTaxAmount = d.PayAmount;
    d.StoreLocation = cell(colLocation, row);
    d.Marking = cell(colMarking, row);
    d.PMemo = cell(colMemo, row);
    d.CompanyCode = o.CompanyCode;
    o.Stocks << d;
    return o;
}

bool TOrderinstockpasteForm::rowHoldsOrder(int row) const
{
    // A quantity that was no number shows as 0 (a pasted title row among
    // them): such a row buys nothing and is no order.
    return OrderPasteBase::rowHoldsOrder(row) && StockEntryGrid::number(cell(colQuantity, row)) != 0;
}

bool TOrderinstockpasteForm::storeRow(int row, bool moveStock)
{
    return OrderSaving::addPastedInStockOrder(orderOfRow(row), moveStock, repeatAllowed(row));
}

bool TOrderinstockpasteForm::orderCodeStored(const QString& code)
{
    return BllInStockOrder().ExistsByOrderCode(code);
}
