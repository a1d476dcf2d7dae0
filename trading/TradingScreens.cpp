#include "trading/TradingScreens.h"

#include "desk/kit/ScreenRegistry.h"
#include "trading/customers/ChoseCustomerUnit.h"
#include "trading/customers/CustomerEditUnit.h"
#include "trading/customers/CustomerImportUnit.h"
#include "trading/customers/CustomerManageUnit.h"
#include "trading/customers/CustomerPasteUnit.h"
#include "trading/customers/CustomerProviderUnit.h"
#include "trading/customers/CustomerTraceManageUnit.h"
#include "trading/customers/CustomerTraceUnit.h"
#include "trading/customers/MoveToUnit.h"
#include "trading/inquiries/QuoteAgainUnit.h"
#include "trading/inquiries/QuoteMypriceUnit.h"
#include "trading/inquiries/QuotePriceForBuy.h"
#include "trading/inquiries/QuotePriceHistoryUnit.h"
#include "trading/inquiries/QuotePriceImportUnit.h"
#include "trading/inquiries/QuotePriceInputUnit.h"
#include "trading/inquiries/QuotePriceOutputUnit.h"
#include "trading/inquiries/QuotePricePairUnit.h"
#include "trading/inquiries/QuotePriceQryUnit.h"
#include "trading/orders/OrderInstockPasteUnit.h"
#include "trading/orders/OrderSellPasteUnit.h"
#include "trading/orders/Order_AddSellUnit.h"
#include "trading/orders/Order_AddStockUnit.h"
#include "trading/orders/Order_QryReturnUnit.h"
#include "trading/orders/Order_QrySellUnit.h"
#include "trading/orders/Order_QryStockUnit.h"
#include "trading/orders/Order_ReturnUnit.h"
#include "trading/orders/ReturnDetailUnit.h"
#include "trading/orders/Tee_SellmoneyUnit.h"

#include "controls/ExcelGrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QVariantMap>

void RegisterTradingScreens()
{
    using screens::registerScreen;
    registerScreen(
        QStringLiteral("CustomerEditFrm"), [] { return CustomerEditFrm ? CustomerEditFrm : new TCustomerEditFrm; },
        [](QWidget* screen, const QVariantMap& values) {
            auto* form = static_cast<TCustomerEditFrm*>(screen);
            form->ModiType = values.value(QStringLiteral("ModiType"), form->ModiType).toInt();
            form->CustomType = values.value(QStringLiteral("CustomType"), form->CustomType).toInt();
            // Every opener starts from an empty editor; those that change or
            // show a company load it afterwards.
            form->ClearallText();
        });
    registerScreen(
        QStringLiteral("ChoseCustomerForm"),
        [] { return ChoseCustomerForm ? ChoseCustomerForm : new TChoseCustomerForm; },
        [](QWidget* screen, const QVariantMap& values) {
            auto* form = static_cast<TChoseCustomerForm*>(screen);
            form->CustomType = values.value(QStringLiteral("CustomType"), form->CustomType).toInt();
        });
    // The sales order entry. Values: "opertype" (the mode), "clear" (empty
    // the screen first, after asking when it is open with input), "rows"
    // (grid rows to enter, each a list of cell texts from column 0: the grid
    // then holds these rows, at most the lines an order may have, or one
    // empty row when there are none) and "EdtCode" (the customer code).
    registerScreen(
        QStringLiteral("Order_AddSellForm"),
        [] { return Order_AddSellForm ? Order_AddSellForm : new TOrder_AddSellForm; },
        [](QWidget* screen, const QVariantMap& values) {
            auto* form = static_cast<TOrder_AddSellForm*>(screen);
            // An order being entered on the open screen is not wiped without
            // asking; kept, the screen comes up as it is.
            if (values.value(QStringLiteral("clear")).toBool() && !form->mayReplaceInput())
                return;
            if (values.contains(QStringLiteral("opertype")))
                form->opertype = TOperType(values.value(QStringLiteral("opertype")).toInt());
            if (values.value(QStringLiteral("clear")).toBool())
                form->ClearAllData();
            if (values.contains(QStringLiteral("rows"))) {
                const QVariantList rows = values.value(QStringLiteral("rows")).toList();
                TExcelGrid* grid = form->grid();
                grid->Clear();
                grid->setRowCount(0);
                for (const QVariant& row : rows) {
                    if (grid->RowCount() >= TOrder_AddSellForm::kMaxLines)
                        break;
                    const int r = grid->AddRow();
                    const QStringList cells = row.toStringList();
                    for (int c = 0; c < cells.size() && c < grid->ColCount(); ++c)
                        grid->setCells(c, r, cells[c]);
                }
                // Without rows handed over the grid keeps one to type into.
                if (grid->RowCount() == 0)
                    grid->setRowCount(1);
            }
            if (values.contains(QStringLiteral("EdtCode")))
                form->setCustomerCode(values.value(QStringLiteral("EdtCode")).toString());
        });
    // The sales return of one order. Value: "SalesOrderGUID", the order whose
    // lines are shown; the opener then shows the screen non-modally.
    registerScreen(
        QStringLiteral("Order_ReturnForm"), [] { return Order_ReturnForm ? Order_ReturnForm : new TOrder_ReturnForm; },
        [](QWidget* screen, const QVariantMap& values) {
            static_cast<TOrder_ReturnForm*>(screen)->LoadOrder(
                values.value(QStringLiteral("SalesOrderGUID")).toString());
        });
    registerScreen(QStringLiteral("Order_QryReturnForm"),
        [] { return Order_QryReturnForm ? Order_QryReturnForm : new TOrder_QryReturnForm; });
    // Frees itself when closed; the returns tab makes a new one when needed.
    registerScreen(
        QStringLiteral("ReturnDetailForm"), [] { return ReturnDetailForm ? ReturnDetailForm : new TReturnDetailForm; });
    // The purchase order entry. Values: "opertype" (the mode) and "clear"
    // (empty the screen first, after asking when it is open with input; a
    // new order always starts from an empty screen).
    registerScreen(
        QStringLiteral("Order_addStockForm"),
        [] { return Order_addStockForm ? Order_addStockForm : new TOrder_addStockForm; },
        [](QWidget* screen, const QVariantMap& values) {
            auto* form = static_cast<TOrder_addStockForm*>(screen);
            const TOperType mode = TOperType(values.value(QStringLiteral("opertype"), int(form->opertype)).toInt());
            const bool clear = values.value(QStringLiteral("clear")).toBool()
                || (values.contains(QStringLiteral("opertype")) && mode == OTAdd);
            if (clear && !form->mayReplaceInput())
                return;
            form->opertype = mode;
            if (clear) {
                form->ClearAllData();
                form->OldInstockEx.reset();
            }
        });
    registerScreen(QStringLiteral("Order_QrystockForm"),
        [] { return Order_QrystockForm ? Order_QrystockForm : new TOrder_QrystockForm; });
    registerScreen(QStringLiteral("Order_QrySellForm"),
        [] { return Order_QrySellForm ? Order_QrySellForm : new TOrder_QrySellForm; });
    registerScreen(QStringLiteral("Tee_SellMoneyForm"),
        [] { return Tee_SellMoneyForm ? Tee_SellMoneyForm : new TTee_SellMoneyForm; });
    // The inquiry screens. The customer entry takes "opertype" and the
    // customer's code ("edtcode").
    registerScreen(
        QStringLiteral("QuotePriceInputFrm"),
        [] { return QuotePriceInputFrm ? QuotePriceInputFrm : new TQuotePriceInputFrm; },
        [](QWidget* screen, const QVariantMap& values) {
            auto* form = static_cast<TQuotePriceInputFrm*>(screen);
            form->opertype = TOperType(values.value(QStringLiteral("opertype"), int(form->opertype)).toInt());
            if (values.contains(QStringLiteral("edtcode")))
                if (auto* code = form->findChild<QLineEdit*>(QStringLiteral("edtcode")))
                    code->setText(values.value(QStringLiteral("edtcode")).toString());
        });
    registerScreen(
        QStringLiteral("quotemypriceFrm"), [] { return quotemypriceFrm ? quotemypriceFrm : new TquotemypriceFrm; });
    registerScreen(QStringLiteral("quotepricebuyform"),
        [] { return quotepricebuyform ? quotepricebuyform : new Tquotepricebuyform; });
    registerScreen(QStringLiteral("QuoteAgainFrm"), [] { return QuoteAgainFrm ? QuoteAgainFrm : new TQuoteAgainFrm; });
    registerScreen(QStringLiteral("QuotePriceQryForm"),
        [] { return QuotePriceQryForm ? QuotePriceQryForm : new TQuotePriceQryForm; });
    registerScreen(QStringLiteral("QuotePriceHistoryForm"),
        [] { return QuotePriceHistoryForm ? QuotePriceHistoryForm : new TQuotePriceHistoryForm; });
    // The batch paste screens: opened modally by the order tabs, nothing
    // handed in.
    registerScreen(QStringLiteral("OrderinstockpasteForm"),
        [] { return OrderinstockpasteForm ? OrderinstockpasteForm : new TOrderinstockpasteForm; });
    registerScreen(QStringLiteral("OrderSellPasteForm"),
        [] { return OrderSellPasteForm ? OrderSellPasteForm : new TOrderSellPasteForm; });
    // Inquiry import and export: the main window shows the one chosen
    // modally.
    registerScreen(QStringLiteral("QuotePriceImportForm"),
        [] { return QuotePriceImportForm ? QuotePriceImportForm : new TQuotePriceImportForm; });
    registerScreen(QStringLiteral("QuotePriceOutputForm"),
        [] { return QuotePriceOutputForm ? QuotePriceOutputForm : new TQuotePriceOutputForm; });
    // Inquiry pairing: made at start-up; no command opens it.
    registerScreen(QStringLiteral("QuotePricePairForm"),
        [] { return QuotePricePairForm ? QuotePricePairForm : new TQuotePricePairForm; });
    // The customer and supplier tabs and their dialogs.
    registerScreen(QStringLiteral("CustomerManageFrm"),
        [] { return CustomerManageFrm ? CustomerManageFrm : new TCustomerManageFrm; });
    registerScreen(
        QStringLiteral("CustomerProvider"), [] { return CustomerProvider ? CustomerProvider : new TCustomerProvider; });
    registerScreen(
        QStringLiteral("FrmMoveTo"), [] { return FrmMoveTo ? FrmMoveTo : new TFrmMoveTo; }, {}, false);
    registerScreen(
        QStringLiteral("CustomerImportFrm"),
        [] { return CustomerImportFrm ? CustomerImportFrm : new TCustomerImportFrm; },
        [](QWidget* screen, const QVariantMap& values) {
            auto* form = static_cast<TCustomerImportFrm*>(screen);
            form->customertype = values.value(QStringLiteral("customertype"), form->customertype).toInt();
        });
    registerScreen(
        QStringLiteral("CustomerPasteFrm"), [] { return CustomerPasteFrm ? CustomerPasteFrm : new TCustomerPasteFrm; },
        [](QWidget* screen, const QVariantMap& values) {
            auto* form = static_cast<TCustomerPasteFrm*>(screen);
            form->CustomType = values.value(QStringLiteral("CustomType"), form->CustomType).toInt();
        });
    // The follow-up list of a customer: "CustomerID" and the label's text
    // ("lblcustomer").
    registerScreen(
        QStringLiteral("CustomerTraceManageFrm"),
        [] { return CustomerTraceManageFrm ? CustomerTraceManageFrm : new TCustomerTraceManageFrm; },
        [](QWidget* screen, const QVariantMap& values) {
            auto* form = static_cast<TCustomerTraceManageFrm*>(screen);
            form->CustomerID = values.value(QStringLiteral("CustomerID"), form->CustomerID).toInt();
            if (values.contains(QStringLiteral("lblcustomer")))
                form->lblcustomer()->setText(values.value(QStringLiteral("lblcustomer")).toString());
        });
    // The follow-up editor: "caption", "CustomerID" (a new record), or
    // "TraceID" with "ismodified" to change one.
    registerScreen(
        QStringLiteral("CustomerTraceFrm"), [] { return CustomerTraceFrm ? CustomerTraceFrm : new TCustomerTraceFrm; },
        [](QWidget* screen, const QVariantMap& values) {
            auto* form = static_cast<TCustomerTraceFrm*>(screen);
            if (values.contains(QStringLiteral("caption")))
                form->setWindowTitle(values.value(QStringLiteral("caption")).toString());
            form->CustomerID = values.value(QStringLiteral("CustomerID"), form->CustomerID).toInt();
            form->TraceID = values.value(QStringLiteral("TraceID"), form->TraceID).toInt();
            form->ismodified = values.value(QStringLiteral("ismodified"), form->ismodified).toBool();
        });
}
