/*
 * Ties each screen name to a factory that hands back the live global instance or builds a new
 * screen; the query history entry also gets a setter that copies an opening value into the screen.
 */
#include "desk/admin/AdminScreens.h"

#include "desk/admin/EmpEditUnit.h"
#include "desk/admin/EmpManageUnit.h"
#include "desk/admin/ICQryHistoryUnit.h"
#include "desk/admin/LogUnit.h"
#include "desk/kit/ScreenRegistry.h"

void RegisterAdminScreens()
{
    using screens::registerScreen;
    registerScreen(QStringLiteral("EmpEditFrm"), [] { return EmpEditFrm ? EmpEditFrm : new TEmpEditFrm; });
    registerScreen(QStringLiteral("EmpManageFrm"), [] { return EmpManageFrm ? EmpManageFrm : new TEmpManageFrm; });
    registerScreen(
        QStringLiteral("FrmICQryHistory"), [] { return FrmICQryHistory ? FrmICQryHistory : new TFrmICQryHistory; },
        [](QWidget* screen, const QVariantMap& values) {
            // Without the key this yields an empty string, which replaces the name left by an
            // earlier opening.
            static_cast<TFrmICQryHistory*>(screen)->defaultusername
                = values.value(QStringLiteral("defaultusername")).toString();
        });
    registerScreen(QStringLiteral("LogForm"), [] { return LogForm ? LogForm : new TLogForm; });
}
