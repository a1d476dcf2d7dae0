// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Order_QryStockUnit.h"

#include "trading/orders/Order_QryStockUnit.h"

#include "core/bll/OperateLogUnit.h"
#include "core/bll/OrderKind.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "platform/MessageBox.h"
#include "trading/orders/OrderListView.h"
#include "trading/orders/Order_AddStockUnit.h"

// Lists purchase order lines, searches them and opens a stored order in the purchase entry. The
// constructor describes the screen in a QryParts and passes it with listDesign() to setupQry.
// search() then builds one filter from either the order number or the other fields, and that
// filter also decides whether lines without an order are included. showOrder() loads an order by
// its key and fills the entry with it.
TOrder_QrystockForm* Order_QrystockForm = nullptr;

namespace
{

using C = OrderListColumn;

} // namespace

// Price rules in the constructor find their columns by the names given here, including the exact
// spelling of Pcostprice, so a rename has to be made in both places. In the SQL, h is the order
// and d its line.
OrderListDesign TOrder_QrystockForm::listDesign()
{
    // Lines whose order is gone are listed too.
    OrderListDesign s = kindDesign(OrderKind::purchase(), Unmatched::Lines);
    s.columns = {
        { QStringLiteral("InStockDate"), QStringLiteral("入库日期"), QStringLiteral("h.InStockDate"), C::Date, 80 },
        { QStringLiteral("OrderCode"), QStringLiteral("入库单号"), QStringLiteral("h.OrderCode"), C::Text, 110, false,
            true },
        { QStringLiteral("CompanyCode"), QStringLiteral("编码"), QStringLiteral("h.CompanyCode"), C::Text, 80, false,
            true, false, true },
        { QStringLiteral("CompanyName"), QStringLiteral("供应商"), QStringLiteral("h.CompanyName"), C::Text, 140, false,
            true },
        { QStringLiteral("pmodel"), QStringLiteral("型号"), QStringLiteral("d.PModel"), C::Text, 100 },
        { QStringLiteral("pproductor"), QStringLiteral("品牌"), QStringLiteral("d.PProductor"), C::Text, 70 },
        { QStringLiteral("Ppackage"), QStringLiteral("封装"), QStringLiteral("d.PPackage"), C::Text, 60 },
        { QStringLiteral("PProductDate"), QStringLiteral("年份"), QStringLiteral("d.PProductDate"), C::Text, 50 },
        { QStringLiteral("pquantity"), QStringLiteral("数量"), QStringLiteral("d.PQuantity"), C::Number, 60, true },
        { QStringLiteral("Pcostprice"), QStringLiteral("进价"), QStringLiteral("d.PCostPrice"), C::Number, 60 },
        { QStringLiteral("pprice"), QStringLiteral("定价"), QStringLiteral("d.PPrice"), C::Number, 60 },
        { QStringLiteral("payamount"), QStringLiteral("金额"), QStringLiteral("d.PayAmount"), C::Number, 70, true },
        { QStringLiteral("paytaxamount"), QStringLiteral("含税金额"), QStringLiteral("d.PayTaxAmount"), C::Number, 70,
            true },
        { QStringLiteral("Storelocation"), QStringLiteral("位置"), QStringLiteral("d.StoreLocation"), C::Text, 60 },
        { QStringLiteral("BuyerUserName"), QStringLiteral("采购"), QStringLiteral("h.BuyerUserName"), C::Text, 60 },
        { QStringLiteral("AddUserName"), QStringLiteral("操作员"), QStringLiteral("h.AddUserName"), C::Text, 60 },
    };
    // CreateTime is not among the visible columns, which show the stock-in date instead, but
    // search() sorts by it.
    s.hidden << QPair(QStringLiteral("CreateTime"), QStringLiteral("h.CreateTime"));
    sortedByIndexes(s);
    return s;
}

TOrder_QrystockForm::TOrder_QrystockForm(QWidget* parent)
    : TOrderQryBase(parent)
    , ui(std::make_unique<Ui::TOrder_QrystockForm>())
{
    ui->setupUi(this);
    // Needs the widgets that setupUi has just created. Everything particular to purchases is added
    // to p before setupQry takes it. No mayDelete check is set here, unlike on the sales screen.
    QryParts p = formParts(*ui);
    p.companyKey = ui->edtProvider;
    p.companyKind = ui->ProviderType;
    p.person = ui->EdtBuyer;
    p.add = ui->btnadd;
    p.layoutSection = QStringLiteral("OrderInstockqry");
    p.kind = &OrderKind::purchase();
    p.entryScreen = QStringLiteral("Order_addStockForm");
    p.entryCaption = QStringLiteral("采购入库单");
    p.pasteScreen = QStringLiteral("OrderinstockpasteForm");
    p.deleteOrder = &OrderSaving::deleteInStockOrder;
    // The same two column meanings as in sales are governed differently: pprice is the list price
    // here, so it has a data code of its own.
    p.priceFields = { { QStringLiteral("Pcostprice"), DataCodes::SeeCostPrice },
        { QStringLiteral("pprice"), DataCodes::SeeListPrice } };
    p.personColumn = QStringLiteral("h.BuyerUserName");
    p.companyContains = { 1, 2 }; // name and address
    p.payCaption = QStringLiteral("付款状态：");
    p.personCaption = QStringLiteral("采购员：");
    p.companyCaption = QStringLiteral("供应商关键字：");
    setupQry(p, listDesign());
    // The first instance registers itself, and the destructor withdraws only that registration, so
    // further instances do not disturb it.
    if (!Order_QrystockForm)
        Order_QrystockForm = this;
}

TOrder_QrystockForm::~TOrder_QrystockForm()
{
    if (Order_QrystockForm == this)
        Order_QrystockForm = nullptr;
}

void TOrder_QrystockForm::search()
{
    QryFilter f;
    // A number is matched exactly, not by fragment, and makes the product and area filters
    // irrelevant.
    if (const QString code = orderCode(); !code.isEmpty()) {
        codeFilter(f, QStringLiteral("h.OrderCode = :sd_code"), { { QStringLiteral("sd_code"), code } });
    } else {
        QryFilter product;
        // A product key must equal the column's value, while the sales list also finds fragments.
        // Trimming serves only to detect a blank key; the key is bound as typed.
        if (const QString key = ui->edtProductor->text(); !key.trimmed().isEmpty())
            product.add(compare(productColumn(), QStringLiteral("="), QStringLiteral("sd_product")),
                { { QStringLiteral("sd_product"), key } });
        areaFilters(f, product);
    }
    // Without a condition on the order, lines whose order is gone are
    // listed too (with empty order columns, first).
    const QString order = f.headerNamed
        ? QStringLiteral("h.CreateTime, h.InStockID, d.InStockDetailID")
        : QStringLiteral("h.CreateTime asc nulls first, h.InStockID asc nulls first, d.InStockDetailID");
    // headerNamed is read only after the filters have been added to f, because they settle it. A
    // condition on h can never hold for a line whose order is gone, since its h columns are null,
    // so such lines are asked for only when no such condition exists.
    runSearch(f, !f.headerNamed, order);
}

// Opens the entry without blocking, unlike the sales screen, so the list can be used while the
// order is open. A screen of another type is ignored.
void TOrder_QrystockForm::showOrder(QWidget* screen, const QString& key, TOperType mode)
{
    auto* entry = qobject_cast<TOrder_addStockForm*>(screen);
    if (!entry)
        return;
    // Reads the whole order by its key, as the list's row holds only one line. The mode and the
    // stored order are set before Dispdata fills the fields, and the entry is shown last.
    const TModelInstockEx order = BllInStockOrder().GetOrder(key);
    entry->opertype = mode;
    entry->OldInstockEx = order;
    entry->Dispdata(order);
    entry->show();
    entry->raise();
}
