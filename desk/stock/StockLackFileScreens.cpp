/*
 * Hands the screen registry one factory for each of eight screens, under the name by which other
 * code asks for it. A factory returns the screen's global instance when there is one and
 * constructs the screen otherwise, so registering builds no screen by itself. RegisterStockScreens
 * calls this function as its last step.
 */
#include "desk/stock/StockLackFileScreens.h"

#include "desk/kit/ScreenRegistry.h"
#include "desk/stock/ReplaceCodeUnit.h"
#include "desk/stock/StockHistoryCount_Unit.h"
#include "desk/stock/StockImportUnit.h"
#include "desk/stock/Stock_CleanUnit.h"
#include "desk/stock/Stock_LackAddUnit.h"
#include "desk/stock/Stock_LackUnit.h"
#include "desk/stock/Stock_ManageUnit.h"
#include "desk/stock/Stock_OutputUnit.h"

void RegisterStockLackAndFileScreens()
{
    using screens::registerScreen;
    registerScreen(
        QStringLiteral("Stock_lackForm"), [] { return Stock_lackForm ? Stock_lackForm : new TStock_lackForm; });
    registerScreen(QStringLiteral("Stock_LackAddForm"),
        [] { return Stock_LackAddForm ? Stock_LackAddForm : new TStock_LackAddForm; });
    // The dialog's constructor fills StockImportForm and its destructor clears it, so repeated
    // requests get the same dialog while it lives and a new one afterwards.
    registerScreen(
        QStringLiteral("StockImportForm"), [] { return StockImportForm ? StockImportForm : new TStockImportForm; });
    registerScreen(
        QStringLiteral("Stock_OutputForm"), [] { return Stock_OutputForm ? Stock_OutputForm : new TStock_OutputForm; });
    registerScreen(
        QStringLiteral("Stock_CleanForm"), [] { return Stock_CleanForm ? Stock_CleanForm : new TStock_CleanForm; });
    registerScreen(
        QStringLiteral("Stock_ManageForm"), [] { return Stock_ManageForm ? Stock_ManageForm : new TStock_ManageForm; });
    registerScreen(
        QStringLiteral("ReplaceCodeForm"), [] { return ReplaceCodeForm ? ReplaceCodeForm : new TReplaceCodeForm; });
    registerScreen(QStringLiteral("StockHistoryCount_Form"),
        [] { return StockHistoryCount_Form ? StockHistoryCount_Form : new TStockHistoryCount_Form; });
}
