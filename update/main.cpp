/*
 * Starts the updater: sets up the time zone and Qt, builds the form from the command line and runs
 * the event loop until the form reports its end; both ways out return 0.
 */
#include "platform/Clock.h"
#include "update/MainForm.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char* argv[])
{
    platform::keepLocalTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("update"));

    // Standard buttons in Chinese, as the rest of the program reads.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    const std::unique_ptr<TfrmMain> form = TfrmMain::create(QApplication::arguments());
    if (!form)
        return 0;
    // Connected before the form is shown, so an end reported while showing is not missed.
    QObject::connect(form.get(), &TfrmMain::updateEnded, &app, [] { QCoreApplication::exit(0); });
    form->show();
    QApplication::exec();
    return 0;
}
