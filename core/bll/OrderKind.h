#pragma once

#include "core/bll/RecordColumns.h"
#include "core/model/InstockOrderExUnit.h"
#include "core/model/SellOrderEXUnit.h"

#include <QString>
#include <QStringList>

/// What tells purchase orders (入库单, stock added) and sales orders (销售单,
/// stock taken) apart, described once for the code they share: the business
/// class, the saving of orders with their stock, the order tabs, entry and
/// paste screens. One value per kind: OrderKind::purchase() and
/// OrderKind::sales(); orderKindOf<Ex>() gives the one of an order record.
struct OrderKind {
    enum class Which { Purchase, Sales };

    Which which = Which::Purchase;
    QString title; // what the screens call one order: "入库单", "销售单"

    // The header table.
    QString header; // "InStockOrder", "SalesOrder"
    QString headerKey; // its GUID key column
    QString headerId; // its identity column
    QString codeColumn; // the order number column ("OrderCode")
    QString orderDate; // the date the user gives the order ("InStockDate", "OrderDate")
    QString listDate; // the date the order tabs filter and sort on ("CreateTime")
    QStringList headerColumns; // columns written (all but the identity)

    // The line table.
    QString line; // "InStockOrderDetail", "SalesOrderDetail"
    QString lineKey; // its GUID key column
    QString lineId; // its identity column
    QString lineHeaderKey; // the line's column holding its order's key
    QStringList lineColumns; // columns written (all but the identity)

    /// +1: a line's quantity is added to stock (purchase); -1: taken from
    /// it (sales).
    int stockDirection = 1;

    /// The companies of this kind's orders: CustomType 1 customers, 2 suppliers.
    int companyType = 2;
    /// The data privilege that shows a company's details, and the text
    /// shown when the user lacks it.
    QString companyPrivilege;
    QString companyRefusal;

    /// The prefix of new order numbers now: "RK" for purchase orders, the
    /// sales prefix `MySellSign` (read at each call) for sales orders.
    [[nodiscard]] QString prefix() const;

    [[nodiscard]] bool isSales() const { return which == Which::Sales; }

    static const OrderKind& purchase();
    static const OrderKind& sales();
};

/// The kind of an order record type (the order with its lines, its header
/// or its line).
template <typename Record> const OrderKind& orderKindOf();
template <> const OrderKind& orderKindOf<TModelInstockEx>();
template <> const OrderKind& orderKindOf<TModelInstockOrder>();
template <> const OrderKind& orderKindOf<TModelInstockOrderDetail>();
template <> const OrderKind& orderKindOf<TModelSellOrderEx>();
template <> const OrderKind& orderKindOf<TModelSellOrder>();
template <> const OrderKind& orderKindOf<TModelSellOrderDetail>();

/// The columns of an order record type's table (header or line): each with
/// its member and how its value is stored; the written ones are the kind's
/// headerColumns / lineColumns.
template <typename Record> const RecordColumns<Record>& recordColumns();
template <> const RecordColumns<TModelInstockOrder>& recordColumns<TModelInstockOrder>();
template <> const RecordColumns<TModelInstockOrderDetail>& recordColumns<TModelInstockOrderDetail>();
template <> const RecordColumns<TModelSellOrder>& recordColumns<TModelSellOrder>();
template <> const RecordColumns<TModelSellOrderDetail>& recordColumns<TModelSellOrderDetail>();

/// The key of an order (its header's GUID).
inline const QString& orderKey(const TModelInstockOrder& order)
{
    return order.InStockGUID;
}
inline const QString& orderKey(const TModelSellOrder& order)
{
    return order.SalesOrderGUID;
}
