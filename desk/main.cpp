/*
 * Starts the desk program: the application object, its names and Qt's Chinese texts come first,
 * then the main form is created and runs the event loop.
 */
#include "desk/MainUnit.h"
#include "platform/Application.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char* argv[])
{
    platform::Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("stockdesk"));
    QApplication::setApplicationDisplayName(QStringLiteral("MolteIC商务管理"));
    QApplication::setApplicationVersion(QStringLiteral(STOCKDESK_VERSION));

    // Standard buttons and dialogs read Chinese, as the desktops expect.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    auto* mainForm = new TMainForm;
    // A false result ends the program with exit code 0, before any window is shown.
    if (!mainForm->FormCreate()) {
        delete mainForm;
        return 0;
    }
    mainForm->show();
    const int rc = QApplication::exec();
    // Deleted by hand so that the form is gone before `app` is destroyed on return.
    delete mainForm;
    return rc;
}
