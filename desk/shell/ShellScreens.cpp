/*
 * Gives the screen registry a factory for each of the shell's screens under a fixed name. A
 * factory hands back the screen's global instance while that is set and builds a new one
 * otherwise.
 */
#include "desk/shell/ShellScreens.h"

#include "desk/kit/ChoseOptionUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/shell/ChangepwdUnit.h"
#include "desk/shell/ChooseDirUnit.h"
#include "desk/shell/CompanyInfoUnit.h"
#include "desk/shell/FileImportUnit.h"

void RegisterShellScreens()
{
    using screens::registerScreen;
    registerScreen(QStringLiteral("ChangePwdFrm"), [] { return ChangePwdFrm ? ChangePwdFrm : new TChangePwdFrm; });
    registerScreen(QStringLiteral("ChooseDirform"), [] { return ChooseDirform ? ChooseDirform : new TChooseDirform; });
    registerScreen(QStringLiteral("FileImportFrm"), [] { return FileImportFrm ? FileImportFrm : new TFileImportFrm; });
    registerScreen(
        QStringLiteral("ChoseOptionForm"), [] { return ChoseOptionForm ? ChoseOptionForm : new TChoseOptionForm; });
    registerScreen(
        QStringLiteral("CompanyInfoForm"), [] { return CompanyInfoForm ? CompanyInfoForm : new TCompanyInfoForm; },
        [](QWidget* screen, const QVariantMap& values) {
            // The unchecked cast relies on receiving the widget this entry's own factory returned.
            auto* form = static_cast<TCompanyInfoForm*>(screen);
            // Set ahead of Loadcompanyinfo, so the load already runs with the caller's mode, or
            // with 1 when none was passed.
            form->Moditype = values.value(QStringLiteral("Moditype"), 1).toInt();
            form->Loadcompanyinfo();
        },
        false);
}
