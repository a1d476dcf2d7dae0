#include "core/bll/OrderKind.h"

#include "core/GlobalUnit.h"
#include "core/bll/PrivilegeUnit.h"

QString OrderKind::prefix() const
{
    return isSales() ? MySellSign : QStringLiteral("RK");
}

const OrderKind& OrderKind::purchase()
{
    static const OrderKind kind = [] {
        OrderKind k;
        k.which = Which::Purchase;
        k.title = QStringLiteral("入库单");
        k.header = QStringLiteral("InStockOrder");
        k.headerKey = QStringLiteral("InStockGUID");
        k.headerId = QStringLiteral("InStockID");
        k.codeColumn = QStringLiteral("OrderCode");
        k.orderDate = QStringLiteral("InStockDate");
        k.listDate = QStringLiteral("CreateTime");
        k.headerColumns = { QStringLiteral("InStockGUID"), QStringLiteral("OrderCode"), QStringLiteral("CompanyCode"),
            QStringLiteral("CompanyName"), QStringLiteral("Linkman"), QStringLiteral("Phone"), QStringLiteral("Fax"),
            QStringLiteral("Address"), QStringLiteral("InStockDate"), QStringLiteral("BuyerUserID"),
            QStringLiteral("BuyerUserName"), QStringLiteral("PayStatus"), QStringLiteral("PayCurrency"),
            QStringLiteral("PayMethod"), QStringLiteral("PayAmount"), QStringLiteral("TaxRate"),
            QStringLiteral("ReceiveMan"), QStringLiteral("CarriageAmount"), QStringLiteral("OthersAmount"),
            QStringLiteral("Remark"), QStringLiteral("CreateTime"), QStringLiteral("AddUserID"),
            QStringLiteral("AddUserName"), QStringLiteral("UpdateTime"), QStringLiteral("UpdateUserID") };
        k.line = QStringLiteral("InStockOrderDetail");
        k.lineKey = QStringLiteral("InStockDetailGUID");
        k.lineId = QStringLiteral("InStockDetailID");
        k.lineHeaderKey = QStringLiteral("InStockGUID");
        k.lineColumns = { QStringLiteral("InStockDetailGUID"), QStringLiteral("PModel"), QStringLiteral("PProductor"),
            QStringLiteral("PProductDate"), QStringLiteral("PPackage"), QStringLiteral("Punit"),
            QStringLiteral("PQuantity"), QStringLiteral("PCostPrice"), QStringLiteral("PPrice"),
            QStringLiteral("StoreLocation"), QStringLiteral("CompanyCode"), QStringLiteral("PayAmount"),
            QStringLiteral("PayTaxAmount"), QStringLiteral("PMemo"), QStringLiteral("Description"),
            QStringLiteral("Packaging"), QStringLiteral("Marking"), QStringLiteral("InStockGUID") };
        k.stockDirection = 1;
        k.companyType = 2;
        k.companyPrivilege = DataCodes::SeeSupplierDetails;
        k.companyRefusal = QStringLiteral("您没有查看供应商资料的权限");
        return k;
    }();
    return kind;
}

const OrderKind& OrderKind::sales()
{
    static const OrderKind kind = [] {
        OrderKind k;
        k.which = Which::Sales;
        k.title = QStringLiteral("销售单");
        k.header = QStringLiteral("SalesOrder");
        k.headerKey = QStringLiteral("SalesOrderGUID");
        k.headerId = QStringLiteral("SalesOrderID");
        k.codeColumn = QStringLiteral("OrderCode");
        k.orderDate = QStringLiteral("OrderDate");
        k.listDate = QStringLiteral("CreateTime");
        k.headerColumns = { QStringLiteral("SalesOrderGUID"), QStringLiteral("OrderCode"),
            QStringLiteral("CompanyCode"), QStringLiteral("CompanyName"), QStringLiteral("Linkman"),
            QStringLiteral("Phone"), QStringLiteral("Fax"), QStringLiteral("Address"), QStringLiteral("OrderDate"),
            QStringLiteral("SalesStatus"), QStringLiteral("SalesDate"), QStringLiteral("ReleaseMethod"),
            QStringLiteral("SalesUserID"), QStringLiteral("SalesUserName"), QStringLiteral("SalePart"),
            QStringLiteral("Deliverdate"), QStringLiteral("DepositAmount"), QStringLiteral("PayStatus"),
            QStringLiteral("PayCurrency"), QStringLiteral("PayMethod"), QStringLiteral("PayAmount"),
            QStringLiteral("NeedPay"), QStringLiteral("TaxRate"), QStringLiteral("Deliveryman"),
            QStringLiteral("CarriageAmount"), QStringLiteral("OthersAmount"), QStringLiteral("ReceMoneyman"),
            QStringLiteral("Remark"), QStringLiteral("DataFrom"), QStringLiteral("CreateTime"),
            QStringLiteral("AddUserID"), QStringLiteral("AddUserName"), QStringLiteral("UpdateUserID"),
            QStringLiteral("UpdateTime"), QStringLiteral("recvmoneydate") };
        k.line = QStringLiteral("SalesOrderDetail");
        k.lineKey = QStringLiteral("SalesOrderDetailGUID");
        k.lineId = QStringLiteral("SalesOrderDetailID");
        k.lineHeaderKey = QStringLiteral("SalesOrderGUID");
        k.lineColumns = { QStringLiteral("SalesOrderDetailGUID"), QStringLiteral("PModel"),
            QStringLiteral("PModelReplace"), QStringLiteral("PProductor"), QStringLiteral("PProductDate"),
            QStringLiteral("PPackage"), QStringLiteral("Punit"), QStringLiteral("PQuantity"),
            QStringLiteral("PCostPrice"), QStringLiteral("PPrice"), QStringLiteral("StoreLocation"),
            QStringLiteral("CompanyCode"), QStringLiteral("PaymentAmount"), QStringLiteral("PaymentTaxAmount"),
            QStringLiteral("PRemark"), QStringLiteral("SalesOrderGUID") };
        k.stockDirection = -1;
        k.companyType = 1;
        k.companyPrivilege = DataCodes::SeeCustomerDetails;
        k.companyRefusal = QStringLiteral("您没有查看客户资料的权限");
        return k;
    }();
    return kind;
}

template <> const OrderKind& orderKindOf<TModelInstockEx>()
{
    return OrderKind::purchase();
}

template <> const OrderKind& orderKindOf<TModelInstockOrder>()
{
    return OrderKind::purchase();
}

template <> const OrderKind& orderKindOf<TModelInstockOrderDetail>()
{
    return OrderKind::purchase();
}

template <> const OrderKind& orderKindOf<TModelSellOrderEx>()
{
    return OrderKind::sales();
}

template <> const OrderKind& orderKindOf<TModelSellOrder>()
{
    return OrderKind::sales();
}

template <> const OrderKind& orderKindOf<TModelSellOrderDetail>()
{
    return OrderKind::sales();
}
