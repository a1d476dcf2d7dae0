/*
 * Binds screen names to the functions that supply the screens. The shell's own screens are
 * registered here one by one, some with a second function that hands opening values to the screen,
 * while the program's other screens are registered by a function for each group.
 */
#include "desk/Screens.h"

#include "desk/ChangepwdUnit.h"
#include "desk/ChooseDirUnit.h"
#include "desk/ChoseOptionUnit.h"
#include "desk/CompanyInfoUnit.h"
#include "desk/EmpEditUnit.h"
#include "desk/EmpManageUnit.h"
#include "desk/FileImportUnit.h"
#include "desk/ICQryHistoryUnit.h"
#include "desk/LogUnit.h"
#include "desk/PopupUnit.h"
#include "desk/ScreenRegistry.h"
#include "desk/StockQryCommands.h"
#include "desk/StockQryUnit.h"
#include "desk/UploadSiteForm.h"
#include "trading/PrintScreens.h"
#include "trading/TradingScreens.h"

void RegisterShellScreens()
{
    using screens::registerScreen;
    // Each factory returns the screen's global pointer when it is set and makes a new screen only
    // when it is null.
    registerScreen(QStringLiteral("ChangePwdFrm"), [] { return ChangePwdFrm ? ChangePwdFrm : new TChangePwdFrm; });
    registerScreen(QStringLiteral("ChooseDirform"), [] { return ChooseDirform ? ChooseDirform : new TChooseDirform; });
    registerScreen(QStringLiteral("FileImportFrm"), [] { return FileImportFrm ? FileImportFrm : new TFileImportFrm; });
    registerScreen(
        QStringLiteral("ChoseOptionForm"), [] { return ChoseOptionForm ? ChoseOptionForm : new TChoseOptionForm; });
    // Moditype is set before Loadcompanyinfo() runs, and counts as 1 when the caller passes none.
    // The cast is unchecked, so the name must stay paired with this screen class.
    registerScreen(
        QStringLiteral("CompanyInfoForm"), [] { return CompanyInfoForm ? CompanyInfoForm : new TCompanyInfoForm; },
        [](QWidget* screen, const QVariantMap& values) {
            auto* form = static_cast<TCompanyInfoForm*>(screen);
            form->Moditype = values.value(QStringLiteral("Moditype"), 1).toInt();
            form->Loadcompanyinfo();
        },
        false);
    registerScreen(QStringLiteral("EmpEditFrm"), [] { return EmpEditFrm ? EmpEditFrm : new TEmpEditFrm; });
    registerScreen(QStringLiteral("EmpManageFrm"), [] { return EmpManageFrm ? EmpManageFrm : new TEmpManageFrm; });
    // Without a "defaultusername" value the field becomes an empty string, which also clears a
    // name left from an earlier opening.
    registerScreen(
        QStringLiteral("FrmICQryHistory"), [] { return FrmICQryHistory ? FrmICQryHistory : new TFrmICQryHistory; },
        [](QWidget* screen, const QVariantMap& values) {
            static_cast<TFrmICQryHistory*>(screen)->defaultusername
                = values.value(QStringLiteral("defaultusername")).toString();
        });
    registerScreen(QStringLiteral("LogForm"), [] { return LogForm ? LogForm : new TLogForm; });
}

void RegisterProgramScreens()
{
    // Keep these calls in order, since the header promises registration in creation order.
    RegisterTradingScreens();
    RegisterPrintScreens();
    RegisterReminders();
    RegisterStockQryScreen();
    RegisterStockScreens();
    RegisterUploadScreens();
}
