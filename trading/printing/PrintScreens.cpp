/*
 * Makes three printed layouts reachable by name and gives the sales order screen its print
 * commands. The sheet and contract commands fetch their layout, fill it from the open order and
 * preview it only when the fill succeeded. The statement goes another way: the registry passes it
 * the rows, and its opener asks for the preview.
 */
#include "trading/printing/PrintScreens.h"

#include "desk/kit/ScreenRegistry.h"
#include "platform/MessageBox.h"
#include "trading/orders/Order_AddSellUnit.h"
#include "trading/printing/PrintDuiMoneyUnit.h"
#include "trading/printing/PrintSellHetongUnit.h"
#include "trading/printing/PrintSellUnit.h"
#include "trading/printing/SetSellHetongUnit.h"

#include <QVariantMap>

namespace
{

/// The layout's instance, made again through the registry when it is gone.
template <typename Layout> Layout* layout(const QString& name, Layout* current)
{
    // The cast gives null for a missing screen and for one of another class. The fallback pointer
    // can be null as well, so callers test the result before use.
    if (auto* registered = qobject_cast<Layout*>(screens::instance(name)))
        return registered;
    return current;
}

} // namespace

void RegisterPrintScreens()
{
    using screens::registerScreen;
    // An existing instance is handed out again; a new one enters itself in the global pointer from
    // its constructor.
    registerScreen(QStringLiteral("PrintSellForm"), [] { return PrintSellForm ? PrintSellForm : new TPrintSellForm; });
    registerScreen(QStringLiteral("printsellhetongform"),
        [] { return printsellhetongform ? printsellhetongform : new Tprintsellhetongform; });
    // The sales tab's statement: "rows" holds one map per order of one
    // customer; the opener then calls Preview.
    registerScreen(
        QStringLiteral("PrintDuiMoneyform"),
        [] { return PrintDuiMoneyform ? PrintDuiMoneyform : new TPrintDuiMoneyform; },
        [](QWidget* screen, const QVariantMap& values) {
            static_cast<TPrintDuiMoneyform*>(screen)->FillStatement(values.value(QStringLiteral("rows")).toList());
        });

    TOrder_AddSellForm::Printing printing;
    printing.sheet = [](TOrder_AddSellForm& form, const TModelSellOrderEx& order) {
        TPrintSellForm* sheet = layout(QStringLiteral("PrintSellForm"), PrintSellForm);
        if (sheet && sheet->FillSheet(form, order))
            sheet->Preview();
    };
    printing.contract = [](TOrder_AddSellForm& form) {
        Tprintsellhetongform* contract = layout(QStringLiteral("printsellhetongform"), printsellhetongform);
        if (contract && contract->FillContract(form))
            contract->Preview();
    };
    printing.contractSettings = [](TOrder_AddSellForm& form) {
        // Lives on the stack, so it leaves its parent form again when the command returns.
        TfrmSellHetongSet settings(&form);
        platform::showModal(&settings);
    };
    TOrder_AddSellForm::setPrinting(std::move(printing));
}
