// sd_stress: many desks on one database at once, and the check of what they
// left behind.
//
//   sd_stress run --db=<connection string> [--desks=4] [--seconds=15] [--kill]
//                 [--work=<folder>] [--seed=<n>]
//       prepares the database (schema when empty, the stocked lines), runs
//       the desks as processes of their own (with --kill, one at random is
//       killed with SIGKILL every 0.3 to 1.5 s and started again), then
//       checks. Exit code 0 when the check found nothing wrong.
//   sd_stress check --db=<connection string> --work=<folder>
//       the check alone, on the logs of an earlier run.
//   sd_stress pair --db=<connection string> [--saves=100] [--rounds=1]
//       two desks started together, each saving orders of the same two
//       parts: sales orders with lines A, B against purchase orders with
//       lines B, A. Exit code 0 when every save of every round was stored.
//   sd_stress desk ... / pairdesk ...   one desk (started by run / pair).
#include "Stress.h"

#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/types.h>

namespace
{

QString option(const QStringList& args, const QString& name, const QString& fallback = {})
{
    const QString prefix = QStringLiteral("--%1=").arg(name);
    for (const QString& a : args)
        if (a.startsWith(prefix))
            return a.mid(prefix.size());
    return fallback;
}

// Prints the counters and then one line per violation. The check command passes 0 for the seconds
// because it doesn't know how long the run took, and the rate is then printed as 0.0 instead of
// dividing by zero.
void report(const Stress::CheckResult& r, double seconds)
{
    std::printf("operations stored: %d (%.1f per second), refused: %d, outcome unheard: %d\n", r.committed,
        seconds > 0 ? r.committed / seconds : 0.0, r.refused, r.unknown);
    std::printf("failed saves: %d, returns refused (past what was left): %d, pastes refused (number taken): %d, "
                "saves refused (read copy changed meanwhile): %d\n",
        r.failedSaves, r.refusedReturns, r.refusedPastes, r.refusedStale);
    std::printf("violations: %lld\n", static_cast<long long>(r.violations.size()));
    for (const QString& v : r.violations)
        std::printf("  %s\n", qPrintable(v));
    std::fflush(stdout);
}

// The process is held by pointer because a QProcess can be neither copied nor moved, while a
// restart has to put a new one into the same slot.
struct DeskProcess {
    std::unique_ptr<QProcess> process;
    int restarts = 0;
};

// Prepares the database, starts the desks, optionally kills some, waits for them all and only then
// checks. Returns 2 when the run could not begin (bad arguments or a failed preparation), 1 when
// the run or its check went wrong and 0 otherwise.
int run(const QStringList& args)
{
    const QString db = option(args, QStringLiteral("db"));
    const int desks = option(args, QStringLiteral("desks"), QStringLiteral("4")).toInt();
    const int seconds = option(args, QStringLiteral("seconds"), QStringLiteral("15")).toInt();
    const bool kill = args.contains(QStringLiteral("--kill"));
    const bool unchecked = args.contains(QStringLiteral("--unchecked"));
    // Without --seed the clock picks a number below 100000. The seed feeds one generator, from
    // which the desks' own seeds, the pauses between kills and the choice of victim are drawn.
    const quint32 seed
        = option(args, QStringLiteral("seed"), QString::number(QDateTime::currentMSecsSinceEpoch() % 100000)).toUInt();
    if (db.isEmpty() || desks < 1 || seconds < 1) {
        std::fprintf(stderr, "usage: sd_stress run --db=<connection string> [--desks=N] [--seconds=S] [--kill] [--unchecked]\n");
        return 2;
    }
    // Lives until run returns, so the logs in it are still there for the check at the end, and is
    // then deleted with them. Logs that a later check command should read need a --work folder.
    QTemporaryDir temporary;
    QString work = option(args, QStringLiteral("work"));
    if (work.isEmpty())
        work = temporary.path();
    QDir().mkpath(work);
    // The check is given only the folder, so logs of an earlier run left here would be mixed with
    // those of this one.
    for (const QString& old : QDir(work).entryList({ QStringLiteral("desk-*.log") }))
        QFile::remove(QDir(work).filePath(old));

    QString error;
    if (!Stress::prepare(db, &error)) {
        std::fprintf(stderr, "preparing the database failed: %s\n", qPrintable(error));
        return 2;
    }
    // All desks get the same moment, two seconds ahead, which leaves time for the processes to
    // come up before the work begins. With --seconds=15 the work ends 15000 ms after that moment.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 2000;
    const qint64 until = start + qint64(seconds) * 1000;
    QRandomGenerator rng(seed);
    int started = 0;
    // Starts one desk and returns its process. The counter goes up with each launch, so a
    // restarted desk never writes over the log of its killed predecessor: four desks take desk-0-1
    // to desk-3-4, and desk 1 started again after the first kill writes desk-1-5.log.
    const auto launch = [&](int desk) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Only the desks' error output reaches the console, so their standard output can't get
        // between the lines of the report.
        p->setStandardOutputFile(QProcess::nullDevice());
        const QString log = QDir(work).filePath(QStringLiteral("desk-%1-%2.log").arg(desk).arg(++started));
        QStringList deskArgs { QStringLiteral("desk"), QStringLiteral("--db=") + db, QStringLiteral("--log=") + log,
            QStringLiteral("--desk=%1").arg(desk), QStringLiteral("--start=%1").arg(start),
            QStringLiteral("--until=%1").arg(until), QStringLiteral("--seed=%1").arg(rng.generate()) };
        if (unchecked)
            deskArgs << QStringLiteral("--unchecked");
        p->start(QCoreApplication::applicationFilePath(), deskArgs);
        p->waitForStarted();
        return p;
    };
    std::vector<DeskProcess> procs(static_cast<std::size_t>(desks));
    for (int i = 0; i < desks; ++i)
        procs[std::size_t(i)].process = launch(i);
    int kills = 0;
    int failedDesks = 0;
    if (kill) {
        // Kills begin only once the desks are due to work. The lower bound of 0 matters because a
        // negative difference cast to unsigned would become a huge sleep.
        QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, start - QDateTime::currentMSecsSinceEpoch())));
        for (;;) {
            // A pause of 300 to 1499 ms, as bounded leaves out its upper limit.
            QThread::msleep(300 + rng.bounded(1200));
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            if (now > until - 300)
                break;
            DeskProcess& victim = procs[rng.bounded(desks)];
            // A desk that was killed near the end and not started again stays in its slot and may
            // be drawn once more.
            if (victim.process->state() != QProcess::Running)
                continue;
            ::kill(static_cast<pid_t>(victim.process->processId()), SIGKILL);
            // Waits until the killed process is really gone, so that its slot shows it as not
            // running and can take the next one.
            victim.process->waitForFinished(10000);
            ++kills;
            // A desk killed in the last second is not replaced, as it would have hardly any time
            // to work. With the end at 15000 ms, a kill at 13900 is followed by a restart, one at
            // 14200 is not, and at 14800 the loop has already stopped.
            if (now < until - 1000) {
                victim.process = launch(int(&victim - procs.data()));
                ++victim.restarts;
            }
        }
    }
    for (DeskProcess& d : procs) {
        // The state is tested first because waitForFinished also returns false for a process that
        // has already ended. A desk gets the rest of the run plus 60 seconds to finish its last
        // work; one still running after that is killed and counted as failed.
        if (d.process->state() != QProcess::NotRunning
            && !d.process->waitForFinished(
                int(std::max<qint64>(0, until - QDateTime::currentMSecsSinceEpoch())) + 60000)) {
            d.process->kill();
            d.process->waitForFinished();
            ++failedDesks;
            continue;
        }
        // A desk ended by SIGKILL reports CrashExit, so the kills made above don't count as desks
        // that failed.
        if (d.process->exitStatus() == QProcess::NormalExit && d.process->exitCode() != 0)
            ++failedDesks;
    }
    std::printf(
        "desks: %d, seconds: %d, killed: %d, desks that failed to work: %d\n", desks, seconds, kills, failedDesks);
    const Stress::CheckResult result = Stress::check(db, work);
    report(result, seconds);
    // At least one stored operation is required, since a run that saved nothing would have no
    // violations either and would pass without having tested anything.
    return result.violations.isEmpty() && failedDesks == 0 && result.failedSaves == 0 && result.committed > 0 ? 0 : 1;
}

// Each round starts two new processes with a common start time, so that their saves overlap, and
// waits for both before the next round begins. A desk counts as failed when it crashes or returns
// a code other than 0, so three rounds can give at most six failures.
int pair(const QStringList& args)
{
    const QString db = option(args, QStringLiteral("db"));
    const int saves = option(args, QStringLiteral("saves"), QStringLiteral("100")).toInt();
    const int rounds = option(args, QStringLiteral("rounds"), QStringLiteral("1")).toInt();
    if (db.isEmpty() || saves < 1 || rounds < 1) {
        std::fprintf(stderr, "usage: sd_stress pair --db=<connection string> [--saves=N] [--rounds=R]\n");
        return 2;
    }
    QString error;
    if (!Stress::prepare(db, &error)) {
        std::fprintf(stderr, "preparing the database failed: %s\n", qPrintable(error));
        return 2;
    }
    int failed = 0;
    for (int round = 1; round <= rounds; ++round) {
        const qint64 start = QDateTime::currentMSecsSinceEpoch() + 1500;
        QProcess desks[2];
        for (int i = 0; i < 2; ++i) {
            desks[i].setProcessChannelMode(QProcess::ForwardedChannels);
            desks[i].start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("pairdesk"), QStringLiteral("--db=") + db,
                    i == 0 ? QStringLiteral("--sales") : QStringLiteral("--purchase"),
                    QStringLiteral("--saves=%1").arg(saves), QStringLiteral("--start=%1").arg(start) });
        }
        for (QProcess& d : desks) {
            // There is no time limit here: a desk that never ends holds up the command.
            d.waitForFinished(-1);
            if (d.exitStatus() != QProcess::NormalExit || d.exitCode() != 0)
                ++failed;
        }
    }
    std::printf("rounds: %d, desks that did not save every order: %d\n", rounds, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepLocalTimeZone();
    QCoreApplication app(argc, argv);
    // Error boxes of the business layer go to the error output.
    platform::setMessageBoxHandler([](const platform::MessageBoxRequest& r) {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(r.caption), qPrintable(r.text));
        // Each box is answered with Ok at once, so a desk never waits for someone to click.
        return QMessageBox::Ok;
    });
    const QStringList args = app.arguments().mid(1);
    // Without arguments this is an empty string, which matches no command and ends at the usage
    // text with exit code 2.
    const QString command = args.value(0);
    if (command == QLatin1String("run"))
        return run(args);
    if (command == QLatin1String("check")) {
        const Stress::CheckResult r
            = Stress::check(option(args, QStringLiteral("db")), option(args, QStringLiteral("work")));
        report(r, 0);
        return r.violations.isEmpty() ? 0 : 1;
    }
    if (command == QLatin1String("pair"))
        return pair(args);
    // The option names here and in the desk command below must match those that pair and run put
    // on the command line. A number that is left out reads as 0, because these calls give no
    // fallback.
    if (command == QLatin1String("pairdesk"))
        return Stress::runPairDesk(option(args, QStringLiteral("db")), args.contains(QStringLiteral("--sales")),
            option(args, QStringLiteral("saves")).toInt(), option(args, QStringLiteral("start")).toLongLong());
    if (command == QLatin1String("desk"))
        return Stress::runDesk(option(args, QStringLiteral("db")), option(args, QStringLiteral("log")),
            option(args, QStringLiteral("desk")).toInt(), option(args, QStringLiteral("start")).toLongLong(),
            option(args, QStringLiteral("until")).toLongLong(), option(args, QStringLiteral("seed")).toUInt(),
            args.contains(QStringLiteral("--unchecked")));
    std::fprintf(stderr, "usage: sd_stress run|check|desk --db=<connection string> ...\n");
    return 2;
}
