#include "app/Screens.h"
#include "controls/FontSubstitutes.h"
#include "core/db/PMyBaseDebug.h"
#include "core/db/UpdateDataBase.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/shell/CompanyInfoUnit.h"
#include "desk/shell/FirstStart.h"
#include "desk/shell/LoginUnit.h"
#include "desk/shell/MainUnit.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <unistd.h>

int main(int argc, char* argv[])
{
    platform::keepLocalTimeZone();
    // Before anything can start another program.
    TakeAdminPasswordFromEnvironment();
    // Chromium inside Qt WebEngine refuses to run as root with its sandbox.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // No OpenGL context shared by all windows (Qt::AA_ShareOpenGLContexts)
    // at start: the application would make it at once, and without a GPU
    // that loads Mesa's software renderer, some 55 MB. The embedded browser
    // sets it up when the first one is made (WebBrowser.cpp).
    platform::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("stockdesk"));
    // The title of plain boxes; not Qt's display name, which the desktop
    // would append to every window title.
    platform::setApplicationTitle(QStringLiteral("MolteIC商务管理"));
    QApplication::setApplicationVersion(QStringLiteral(STOCKDESK_VERSION));
    // The tray icon keeps the program alive only through the main window.
    QApplication::setQuitOnLastWindowClosed(false);

    // Standard buttons and dialogs read Chinese, as the desktops expect.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    // Font names of the Chinese Windows desktops map to the installed CJK fonts.
    installFontSubstitutes();

    // The hidden developer window (Alt+O shows it, Alt+P saves its log at exit).
    CreateMyBaseDebug();

    auto* mainForm = new TMainForm;
    TBaseDebug::setMainForm(mainForm);
    if (!mainForm->FormCreate()) {
        // A schema upgrade started before the login ended is let finish.
        WaitForUpdateDataBase();
        delete mainForm;
        delete LoginForm;
        screens::destroyAll();
        FreeMyBaseDebug();
        return 0;
    }
    // The other long-lived screens, in their creation order.
    RegisterProgramScreens();
    screens::createAtStart();
    mainForm->show();
    const int rc = QApplication::exec();
    delete mainForm;
    delete LoginForm;
    delete CompanyInfoForm;
    screens::destroyAll();
    FreeMyBaseDebug();
    return rc;
}
