/*
 * Reads the command line, then either handles the systemd unit and exits or runs the service until
 * it has stopped. The unit actions print their result and never create the service object. When
 * running, a signal goes from SignalWatcher to ServiceStop(), and the service's stopped() signal
 * ends the event loop. The exit code is 0 for success, 1 for a failed action or start, and 2 for a
 * wrong argument.
 */
#include "dbhost/MainUnit.h"
#include "dbhost/ServiceUnit.h"
#include "dbhost/SignalWatcher.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace
{
void printText(const QString& text, FILE* to = stdout)
{
    std::fputs(text.toLocal8Bit().constData(), to);
}

// Read with fromLatin1() when printed, so the text has to stay within Latin-1.
const char kUsage[] = "Usage: dbhost [--program-folder DIR] [--install | --uninstall | --unit]\n"
                      "  Runs the database host service in the foreground (as systemd starts it).\n"
                      "  --install, /install      write and enable the systemd unit Molteserver\n"
                      "  --uninstall, /uninstall  disable and remove the unit\n"
                      "  --unit                   print the unit without installing it\n"
                      "  --program-folder DIR     use DIR instead of the program's own folder\n";
} // namespace

int main(int argc, char* argv[])
{
    platform::keepLocalTimeZone();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dbhost"));

    enum class Action { Run, Install, Uninstall, PrintUnit } action = Action::Run;
    const QStringList args = QCoreApplication::arguments().mid(1);
    // Actions are only noted here and carried out after the loop, so a wrong argument later on the
    // line ends the program before anything is installed or removed. If several actions are given,
    // the last one counts.
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == QLatin1String("--install") || arg.compare(QLatin1String("/install"), Qt::CaseInsensitive) == 0) {
            action = Action::Install;
        } else if (arg == QLatin1String("--uninstall")
            || arg.compare(QLatin1String("/uninstall"), Qt::CaseInsensitive) == 0) {
            action = Action::Uninstall;
        } else if (arg == QLatin1String("--unit")) {
            action = Action::PrintUnit;
        } else if (arg == QLatin1String("--program-folder") && i + 1 < args.size()) {
            // The option takes the next argument as its value. Given last, without a value, it
            // fails the test above and is reported as unknown. A relative folder is resolved
            // against the current directory.
            platform::setProgramFolder(QFileInfo(args.at(++i)).absoluteFilePath());
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printText(QString::fromLatin1(kUsage));
            return 0;
        } else {
            printText(QStringLiteral("dbhost: unknown argument %1\n").arg(arg), stderr);
            printText(QString::fromLatin1(kUsage), stderr);
            return 2;
        }
    }

    const QString exe = QCoreApplication::applicationFilePath();
    const QString folder = platform::programFolder();
    QString message;
    switch (action) {
    case Action::PrintUnit:
        printText(ServiceUnit::unitText(exe, folder));
        return 0;
    case Action::Install: {
        const bool ok = ServiceUnit::install(QLatin1String(ServiceUnit::kDefaultUnitDir), exe, folder, true, &message);
        printText(message, ok ? stdout : stderr);
        return ok ? 0 : 1;
    }
    case Action::Uninstall: {
        const bool ok = ServiceUnit::uninstall(QLatin1String(ServiceUnit::kDefaultUnitDir), true, &message);
        printText(message, ok ? stdout : stderr);
        return ok ? 0 : 1;
    }
    case Action::Run:
        break;
    }

    TMolteserver service(folder);
    // Declared after the service and so destroyed before it: no signal can reach a service that is
    // already gone.
    SignalWatcher watcher;
    QObject::connect(&watcher, &SignalWatcher::stopRequested, &service, &TMolteserver::ServiceStop);
    QObject::connect(&service, &TMolteserver::stopped, &app, &QCoreApplication::quit);
    if (!service.ServiceStart())
        return 1;
    return app.exec();
}
