#include "app/Program.h"
#include "controls/FontSubstitutes.h"
#include "core/db/PMyBaseDebug.h"
#include "desk/shell/FirstStart.h"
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

    // Start-up, the message loop, and an end in which every thread and
    // connection is done before the application object and globals go.
    return Program::run();
}
