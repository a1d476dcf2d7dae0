/*
 * Describes purchase and sales orders as data, so that code handling orders can work for both
 * kinds. For each of the four header and line records it lists which database column belongs to
 * which member; purchase() and sales() combine these lists with table names, keys, stock direction
 * and company settings into one OrderKind each. orderKindOf leads from a record type to its kind.
 * All lists and kinds are built on first use and then shared as constants.
 */
#include "core/bll/OrderKind.h"

#include "core/GlobalUnit.h"
#include "core/bll/PrivilegeUnit.h"

namespace
{

// Columns both kinds of order have, under the same names in both records.

/// The number and the company of an order header.
template <typename R> RecordColumns<R> companyColumns()
{
    // The member pointers are resolved for each record type at compile time, so a header record
    // that lacks one of these members does not compile.
    return {
        { "OrderCode", &R::OrderCode },
        { "CompanyCode", &R::CompanyCode },
        { "CompanyName", &R::CompanyName },
        { "Linkman", &R::Linkman },
        { "Phone", &R::Phone },
        { "Fax", &R::Fax },
        { "Address", &R::Address },
    };
}

/// The payment of an order header.
template <typename R> RecordColumns<R> paymentColumns()
{
    using Value = typename RecordColumn<R>::Value;
    // TaxRate is marked Money like the amounts around it, so it gets the same treatment as they
    // do. The entries without a mark keep the default kind.
    return {
        { "PayStatus", &R::PayStatus },
        { "PayCurrency", &R::PayCurrency },
        { "PayMethod", &R::PayMethod },
        { "PayAmount", &R::PayAmount, Value::Money },
        { "TaxRate", &R::TaxRate, Value::Money },
        { "CarriageAmount", &R::CarriageAmount, Value::Money },
        { "OthersAmount", &R::OthersAmount, Value::Money },
        { "Remark", &R::Remark },
    };
}

/// Who made an order header and when, and who changed it last.
template <typename R> RecordColumns<R> stampColumns()
{
    // These names also appear in hand-written SQL elsewhere, such as the reminder query with its
    // CreateTime and AddUserID, so renaming a column means more than changing this list.
    return {
        { "CreateTime", &R::CreateTime },
        { "AddUserID", &R::AddUserID },
        { "AddUserName", &R::AddUserName },
        { "UpdateTime", &R::UpdateTime },
        { "UpdateUserID", &R::UpdateUserID },
    };
}

/// The part, quantity, prices and stock line of an order line.
template <typename R> RecordColumns<R> partColumns()
{
    using Value = typename RecordColumn<R>::Value;
    // The line carries a CompanyCode of its own besides the one in the order header. Only the
    // quantity is marked Quantity; both prices are Money.
    return {
        { "PModel", &R::PModel },
        { "PProductor", &R::PProductor },
        { "PProductDate", &R::PProductDate },
        { "PPackage", &R::PPackage },
        { "Punit", &R::Punit },
        { "PQuantity", &R::PQuantity, Value::Quantity },
        { "PCostPrice", &R::PCostPrice, Value::Money },
        { "PPrice", &R::PPrice, Value::Money },
        { "StoreLocation", &R::StoreLocation },
        { "CompanyCode", &R::CompanyCode },
    };
}

} // namespace

// The columns of each order record, in the order they are written.

template <> const RecordColumns<TModelInstockOrder>& recordColumns<TModelInstockOrder>()
{
    using R = TModelInstockOrder;
    using C = RecordColumn<R>;
    // A local static is built at the first call, so the list is ready even when another static
    // object asks for it during start-up. The record's own columns come first and the shared
    // groups follow in the order they are added.
    static const RecordColumns<R> columns = RecordColumns<R> {
        { "InStockGUID", &R::InStockGUID },
        { "InStockID", &R::InStockID, C::Use::ReadOnly },
        { "InStockDate", &R::InStockDate },
        { "BuyerUserID", &R::BuyerUserID },
        { "BuyerUserName", &R::BuyerUserName },
        { "ReceiveMan", &R::ReceiveMan },
    } + companyColumns<R>() + paymentColumns<R>() + stampColumns<R>();
    return columns;
}

template <> const RecordColumns<TModelInstockOrderDetail>& recordColumns<TModelInstockOrderDetail>()
{
    using R = TModelInstockOrderDetail;
    using C = RecordColumn<R>;
    // Column and member names may differ in case, as InStockGUID and InstockGuid do here: the text
    // has to suit the table, the pointer the record. PayAmount is listed here and not in
    // partColumns because a sales line calls its amount PaymentAmount.
    static const RecordColumns<R> columns = RecordColumns<R> {
        { "InStockDetailGUID", &R::InStockDetailGUID },
        { "InStockDetailID", &R::InStockDetailID, C::Use::ReadOnly },
        { "InStockGUID", &R::InstockGuid },
        { "PayAmount", &R::PayAmount, C::Value::Money },
        { "PayTaxAmount", &R::PayTaxAmount, C::Value::Money },
        { "PMemo", &R::PMemo },
        { "Description", &R::Description },
        { "Packaging", &R::Packaging },
        { "Marking", &R::Marking },
    } + partColumns<R>();
    return columns;
}

template <> const RecordColumns<TModelSellOrder>& recordColumns<TModelSellOrder>()
{
    using R = TModelSellOrder;
    using C = RecordColumn<R>;
    // The numeric SalesOrderID is marked ReadOnly, while SalesOrderGUID is an ordinary column; the
    // same split between id and GUID is kept in all four records.
    static const RecordColumns<R> columns = RecordColumns<R> {
        { "SalesOrderGUID", &R::SalesOrderGUID },
        { "SalesOrderID", &R::SalesOrderID, C::Use::ReadOnly },
        { "OrderDate", &R::OrderDate },
        { "SalesStatus", &R::SalesStatus },
        { "SalesDate", &R::SalesDate },
        { "ReleaseMethod", &R::ReleaseMethod },
        { "SalesUserID", &R::SalesUserID },
        { "SalesUserName", &R::SalesUserName },
        { "SalePart", &R::SalePart },
        { "Deliverdate", &R::Deliverdate },
        { "DepositAmount", &R::DepositAmount, C::Value::Money },
        { "NeedPay", &R::NeedPay, C::Value::Money },
        { "Deliveryman", &R::Deliveryman },
        { "ReceMoneyman", &R::ReceMoneyman },
        { "DataFrom", &R::DataFrom },
        { "recvmoneydate", &R::Recvmoneydate },
    } + companyColumns<R>() + paymentColumns<R>() + stampColumns<R>();
    return columns;
}

template <> const RecordColumns<TModelSellOrderDetail>& recordColumns<TModelSellOrderDetail>()
{
    using R = TModelSellOrderDetail;
    using C = RecordColumn<R>;
    // SalesOrderGUID is the line's link to its header and must name the same column as
    // lineHeaderKey in sales().
    static const RecordColumns<R> columns = RecordColumns<R> {
        { "SalesOrderDetailGUID", &R::SalesOrderDetailGUID },
        { "SalesOrderDetailID", &R::SalesOrderDetailID, C::Use::ReadOnly },
        { "SalesOrderGUID", &R::SalesOrderGuid },
        { "PModelReplace", &R::PModelReplace },
        { "PaymentAmount", &R::PaymentAmount, C::Value::Money },
        { "PaymentTaxAmount", &R::PaymentTaxAmount, C::Value::Money },
        { "PRemark", &R::PRemark },
        // Read for the returns; the order classes never write it.
        { "StockICGuid", &R::StockICGuid, C::Use::ReadOnly },
    } + partColumns<R>();
    return columns;
}

// MySellSign is read at each call and not copied into the kind, so a value set after the first use
// of sales() still takes effect. Purchase orders have the fixed prefix "RK".
QString OrderKind::prefix() const
{
    return isSales() ? MySellSign : QStringLiteral("RK");
}

// The kind is filled in by a function that runs once, which lets the finished object be const.
// Every caller gets a reference to the same object, valid until the program ends.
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
        // The order's own date and the date used for lists are separate columns: an order with an
        // InStockDate of 3 May that was entered on 5 May has 5 May as its CreateTime.
        k.orderDate = QStringLiteral("InStockDate");
        k.listDate = QStringLiteral("CreateTime");
        // Takes the list through writtenColumns, so the marks set in recordColumns decide what
        // ends up here; a column is added there and not in this function.
        k.headerColumns = writtenColumns(recordColumns<TModelInstockOrder>());
        k.line = QStringLiteral("InStockOrderDetail");
        k.lineKey = QStringLiteral("InStockDetailGUID");
        k.lineId = QStringLiteral("InStockDetailID");
        // The column of the line table that holds the header's key. It has the same name as
        // headerKey, but the two are set separately as they belong to different tables.
        k.lineHeaderKey = QStringLiteral("InStockGUID");
        k.lineColumns = writtenColumns(recordColumns<TModelInstockOrderDetail>());
        // The sign of a line's effect on stock: a purchase of 10 counts as +10, a sale of 10 as
        // -10 through the -1 in sales().
        k.stockDirection = 1;
        // Type, privilege and refusal text belong together: 2 goes with the supplier settings
        // here, 1 with the customer settings in sales(). Changing one alone would check one right
        // and report another.
        k.companyType = 2;
        k.companyPrivilege = DataCodes::SeeSupplierDetails;
        k.companyRefusal = QStringLiteral("您没有查看供应商资料的权限");
        return k;
    }();
    return kind;
}

// Sets the same fields as purchase(), so a field added to OrderKind needs a value in both
// functions.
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
        k.headerColumns = writtenColumns(recordColumns<TModelSellOrder>());
        k.line = QStringLiteral("SalesOrderDetail");
        k.lineKey = QStringLiteral("SalesOrderDetailGUID");
        k.lineId = QStringLiteral("SalesOrderDetailID");
        k.lineHeaderKey = QStringLiteral("SalesOrderGUID");
        k.lineColumns = writtenColumns(recordColumns<TModelSellOrderDetail>());
        k.stockDirection = -1;
        k.companyType = 1;
        k.companyPrivilege = DataCodes::SeeCustomerDetails;
        k.companyRefusal = QStringLiteral("您没有查看客户资料的权限");
        return k;
    }();
    return kind;
}

// Extended record, header and line all lead to the same purchase object, so generic code can start
// from whichever type it has. A new order record type needs its own specialisation here.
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

// The three sales types lead to sales() in the same way; a type assigned to the wrong kind would
// be given the other kind's tables and the opposite stock direction.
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
