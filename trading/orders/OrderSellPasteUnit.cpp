// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_OrderSellPasteUnit.h"

#include "trading/orders/OrderSellPasteUnit.h"

#include "controls/ExcelGrid.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/Utils.h"
#include "core/bll/OrderMoney.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "desk/kit/StockEntryGrid.h"
#include "platform/Clock.h"

// Turns a pasted grid row into a sales order with a single line and hands it to the bulk-save
// code. The base drives the work through the overrides here: rowHoldsOrder decides whether a row
// counts, orderCodeStored looks its number up, and storeRow builds the order with orderOfRow and
// saves it. The first form created claims the global pointer.
TOrderSellPasteForm* OrderSellPasteForm = nullptr;

TOrderSellPasteForm::TOrderSellPasteForm(QWidget* parent)
    : OrderPasteBase(parent)
    , ui(std::make_unique<Ui::TOrderSellPasteForm>())
{
    ui->setupUi(this);
    // Cells are read by position, so the headings must keep this order: 销售员 is the thirteenth,
    // matching colSeller = 12.
    setUp(ui->ExcelGrid1, ui->btnsave, ui->btnclose, ui->chksub,
        { { QStringLiteral("销售日期"), 60 }, { QStringLiteral("销售单号*"), 80 }, { QStringLiteral("客户编码"), 50 },
            { QStringLiteral("客户名称"), 80 }, { QStringLiteral("型号*"), 80 }, { QStringLiteral("品牌"), 80 },
            { QStringLiteral("封装"), 80 }, { QStringLiteral("年份"), 80 }, { QStringLiteral("数量*"), 50 },
            { QStringLiteral("进价"), 50 }, { QStringLiteral("售价"), 50 }, { QStringLiteral("金额"), 80 },
            { QStringLiteral("销售员"), 80 } },
        QStringLiteral("销售单"));
    if (!OrderSellPasteForm)
        OrderSellPasteForm = this;
}

TOrderSellPasteForm::~TOrderSellPasteForm()
{
    if (OrderSellPasteForm == this)
        OrderSellPasteForm = nullptr;
}

bool TOrderSellPasteForm::rowHoldsOrder(int row) const
{
    // These are the columns whose headings carry an asterisk. The quantity must also read as a
    // number, so a heading row copied along with the data fails here.
    return !cell(colOrderCode, row).trimmed().isEmpty() && !cell(colModel, row).trimmed().isEmpty()
        && IsFloatStr(cell(colQuantity, row).trimmed());
}

TModelSellOrderEx TOrderSellPasteForm::orderOfRow(int row) const
{
    const QDateTime now = platform::now();
    TModelSellOrderEx o;
    TModelSellOrderDetail d;
    fillFromRow(row, now, o, d);
    // Each call makes new keys, so two calls for the same row give two different orders.
    o.SalesOrderGUID = NewGuidText();
    // The save reads no row whose date cannot be read.
    o.SalesDate = orderDate(row).value_or(now);
    o.SalesStatus = 1;
    o.SalesUserName = cell(colSeller, row);
    o.OrderDate = now;
    o.Deliverdate = now;
    o.Recvmoneydate = now.date();
    o.DataFrom = 2;
    d.SalesOrderDetailGUID = NewGuidText();
    // The line points to its order through this key, so the order's key must be set first.
    d.SalesOrderGuid = o.SalesOrderGUID;
    d.PaymentAmount = StockEntryGrid::number(cell(colAmount, row));
    d.PaymentTaxAmount = d.PaymentAmount;
    o.Stocks << d;
    // Fully received: the amount due is the line's amount, as received.
    o.NeedPay = OrderMoney::due(o);
    return o;
}

bool TOrderSellPasteForm::storeRow(int row, bool moveStock)
{
    return OrderSaving::addPastedSellOrder(orderOfRow(row), moveStock, repeatAllowed(row));
}

bool TOrderSellPasteForm::orderCodeStored(const QString& code)
{
    return BllSellOrder().ExistsByOrderCode(code);
}
