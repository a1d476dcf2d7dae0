/*
 * Calls each screen group's registration function in a fixed sequence; Program::start() runs it
 * just before screens::createAtStart(), so a new group's call belongs in this list to be
 * registered by then.
 */
#include "app/Screens.h"

#include "desk/admin/AdminScreens.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/shell/PopupUnit.h"
#include "desk/shell/ShellScreens.h"
#include "desk/stock/StockQryCommands.h"
#include "desk/stock/StockQryUnit.h"
#include "desk/upload/UploadSiteForm.h"
#include "trading/TradingScreens.h"
#include "trading/printing/PrintScreens.h"

void RegisterProgramScreens()
{
    RegisterShellScreens();
    RegisterAdminScreens();
    RegisterTradingScreens();
    RegisterPrintScreens();
    RegisterReminders();
    RegisterStockQryScreen();
    RegisterStockScreens();
    RegisterUploadScreens();
}
