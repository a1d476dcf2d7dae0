// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Order_QryStockUnit.h"

#include "trading/orders/Order_QryStockUnit.h"

#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/OrderKind.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "platform/MessageBox.h"
#include "trading/orders/OrderListView.h"
#include "trading/orders/Order_AddStockUnit.h"

TOrder_QrystockForm* Order_QrystockForm = nullptr;

namespace
{

using C = OrderListColumn;

} // namespace

OrderListDesign TOrder_QrystockForm::listDesign()
{
    OrderListDesign s;
    s.lineJoin = QStringLiteral("d.InStockGUID = h.InStockGUID");
    const QString on = QStringLiteral(" on ") + s.lineJoin;
    s.fromJoined = QStringLiteral("InStockOrder h join InStockOrderDetail d") + on;
    s.fromAll = QStringLiteral("InStockOrderDetail d left join InStockOrder h") + on;
    s.fromLines = s.fromAll;
    s.fromLinesFirst = QStringLiteral("InStockOrderDetail d cross join InStockOrder h") + on;
    s.rangeColumns = { QStringLiteral("h.CreateTime") };
    s.headerKey = QStringLiteral("h.InStockID");
    s.lineKey = QStringLiteral("d.InStockDetailID");
    s.columns = {
        { QStringLiteral("InStockDate"), QStringLiteral("入库日期"), QStringLiteral("h.InStockDate"), C::Date, 80,
            false, false, false, false, C::HeaderIndex },
        { QStringLiteral("OrderCode"), QStringLiteral("入库单号"), QStringLiteral("h.OrderCode"), C::Text, 110, false,
            true },
        { QStringLiteral("CompanyCode"), QStringLiteral("编码"), QStringLiteral("h.CompanyCode"), C::Text, 80, false,
            true, false, true },
        { QStringLiteral("CompanyName"), QStringLiteral("供应商"), QStringLiteral("h.CompanyName"), C::Text, 140, false,
            true, false, false, C::HeaderIndex },
        { QStringLiteral("pmodel"), QStringLiteral("型号"), QStringLiteral("d.PModel"), C::Text, 100, false, false,
            false, false, C::LineIndex },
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
    s.hidden = { { QStringLiteral("InStockGUID"), QStringLiteral("h.InStockGUID") },
        { QStringLiteral("InStockID"), QStringLiteral("h.InStockID") },
        { QStringLiteral("Linkman"), QStringLiteral("h.Linkman") },
        { QStringLiteral("Phone"), QStringLiteral("h.Phone") },
        { QStringLiteral("Address"), QStringLiteral("h.Address") }, { QStringLiteral("fax"), QStringLiteral("h.Fax") },
        { QStringLiteral("CreateTime"), QStringLiteral("h.CreateTime") },
        { QStringLiteral("AddUserID"), QStringLiteral("h.AddUserID") },
        { QStringLiteral("UpdateTime"), QStringLiteral("h.UpdateTime") },
        { QStringLiteral("InStockDetailGUID"), QStringLiteral("d.InStockDetailGUID") } };
    return s;
}

TOrder_QrystockForm::TOrder_QrystockForm(QWidget* parent)
    : TOrderQryBase(parent)
    , ui(std::make_unique<Ui::TOrder_QrystockForm>())
{
    ui->setupUi(this);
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
    p.priceFields = { { QStringLiteral("Pcostprice"), DataCodes::SeeCostPrice },
        { QStringLiteral("pprice"), DataCodes::SeeListPrice } };
    setupQry(p, listDesign());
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
    QStringList where;
    SqlParams params;
    QString description;
    bool headerNamed = true;
    const QString code = ui->edtordercode->text().trimmed();
    if (!code.isEmpty()) {
        // A number finds its order alone, whatever the other filters say.
        where << QStringLiteral("h.OrderCode = :sd_code");
        params.insert(QStringLiteral("sd_code"), code);
        description = QStringLiteral("入库单号：") + code;
    } else {
        headerNamed = false;
        if (const int pay = ui->PayStatus->currentIndex(); pay >= 1) {
            where << QStringLiteral("h.PayStatus = :sd_pay");
            params.insert(QStringLiteral("sd_pay"), pay);
            headerNamed = true;
        }
        if (ui->EdtBuyer->currentIndex() >= 1) {
            where << QStringLiteral("h.BuyerUserName = :sd_buyer");
            params.insert(QStringLiteral("sd_buyer"), ui->EdtBuyer->currentText());
            headerNamed = true;
        }
        const QString product = ui->edtProductor->text();
        if (!product.trimmed().isEmpty()) {
            where << compare(productColumn(), QStringLiteral("="), QStringLiteral("sd_product"));
            params.insert(QStringLiteral("sd_product"), product);
        }
        const QString supplier = ui->edtProvider->text();
        if (!supplier.trimmed().isEmpty()) {
            static const char* const columns[]
                = { "h.CompanyCode", "h.CompanyName", "h.Address", "h.Linkman", "h.Phone", "h.Fax" };
            const int type = qBound(0, ui->ProviderType->currentIndex(), 5);
            const bool contains = type == 1 || type == 2;
            where << compare(QLatin1String(columns[type]), contains ? QStringLiteral("contains") : QStringLiteral("="),
                QStringLiteral("sd_company"));
            params.insert(QStringLiteral("sd_company"), contains ? containsValue(supplier) : QVariant(supplier));
            headerNamed = true;
        }
        description = QStringLiteral("付款状态：") + ui->PayStatus->currentText() + QStringLiteral(" 采购员：")
            + ui->EdtBuyer->currentText() + QStringLiteral(" 产品关键字：") + product
            + QStringLiteral(" 供应商关键字：") + supplier;
        QDateTime from;
        QDateTime before;
        if (dateRange(from, before)) {
            where << QStringLiteral("h.CreateTime >= :sd_from and h.CreateTime < :sd_before");
            params.insert(QStringLiteral("sd_from"), from);
            params.insert(QStringLiteral("sd_before"), before);
            description += QStringLiteral(" 日期范围：") + Formats::formatDateTime(ui->datetime1->dateTime())
                + Formats::formatDateTime(ui->datetime2->dateTime());
            headerNamed = true;
        }
    }
    // Without a condition on the order, lines whose order is gone are
    // listed too (with empty order columns, first).
    const QString order = headerNamed
        ? QStringLiteral("h.CreateTime, h.InStockID, d.InStockDetailID")
        : QStringLiteral("h.CreateTime asc nulls first, h.InStockID asc nulls first, d.InStockDetailID");
    if (!openList(where.join(QStringLiteral(" and ")), params, !headerNamed, order))
        return;
    BllOperateLog().AddLog(QStringLiteral("执行入库单查询"), QString(), description, 0, 1);
}

void TOrder_QrystockForm::showOrder(QWidget* screen, const QString& key, TOperType mode)
{
    auto* entry = qobject_cast<TOrder_addStockForm*>(screen);
    if (!entry)
        return;
    const TModelInstockEx order = BllInStockOrder().GetOrder(key);
    entry->opertype = mode;
    entry->OldInstockEx = order;
    entry->Dispdata(order);
    entry->show();
    entry->raise();
}
