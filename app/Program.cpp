#include "app/Program.h"

#include "app/Screens.h"
#include "core/db/DBModal.h"
#include "core/db/PMyBaseDebug.h"
#include "core/db/UpdateDataBase.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/shell/CompanyInfoUnit.h"
#include "desk/shell/LoginUnit.h"
#include "desk/shell/MainUnit.h"
#include "platform/AppPaths.h"

#include <QApplication>
#include <QPointer>
#include <QSystemTrayIcon>

#include <cstdlib>

namespace Program
{
namespace
{

QPointer<TMainForm>& mainForm()
{
    static QPointer<TMainForm> form;
    return form;
}

} // namespace

bool start()
{
    auto* form = new TMainForm;
    mainForm() = form;
    TBaseDebug::setMainForm(form);
    if (!form->FormCreate())
        return false;
    // The other long-lived screens, in their creation order.
    RegisterProgramScreens();
    screens::createAtStart();
    form->show();
    return true;
}

void finish()
{
    TMainForm* form = mainForm();
    if (form) {
        // Nothing reaches the database on its own any more.
        form->stopTimers();
        if (form->systray)
            form->systray->hide();
    }
    // The upgrade thread ends before anything it could reach goes. One that
    // does not end even so would run on while the globals go: the process
    // then ends here, with what it keeps (database, day log) already safe.
    if (!StopUpdateDataBase()) {
        try {
            TDebugLogFile(platform::programFolder()).AddLog(QStringLiteral("数据库升级线程没有结束，程序直接退出"));
        } catch (...) {
        }
        std::_Exit(EXIT_FAILURE);
    }
    // The main thread's connections close in the main thread, while the
    // screens that hold queries on them still exist.
    if (DataModule1) {
        DataModule1->beginShutdown();
        delete DataModule1;
    }
    delete form;
    mainForm() = nullptr;
    delete LoginForm;
    delete CompanyInfoForm;
    screens::destroyAll();
    FreeMyBaseDebug();
    // What the screens gave to be deleted later goes now: no event loop runs
    // any more to do it, and the application must still exist when it does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int run()
{
    int rc = 0;
    if (start())
        rc = QApplication::exec();
    finish();
    return rc;
}

} // namespace Program
