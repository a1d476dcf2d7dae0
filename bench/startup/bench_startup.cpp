// Memory of the desktop program at start: `stockdesk` (the program built
// next to this benchmark, with its browser plugin) copied into a folder of
// its own with a new embedded SQLite database, started on an X server of
// its own (Xvfb, whose OpenGL is Mesa's software renderer, as on a desk
// without a GPU), signed in as admin through the login box (xdotool types
// the password), and measured once the main window has settled with the
// stock query screen's web panel hidden; then a keyword is searched from
// the main window's search box, which opens the web panel on a stand-in
// search site on 127.0.0.1, and the program is measured again.
//
//   bench_startup [--benchmark_...]
//
// Reported per run, in MB: the peak resident memory of each process of the
// program's tree summed (`*_peak_MB`, from VmHWM: the program itself and
// Qt WebEngine's helper processes, pages they share counted in each), the
// proportional share of what is resident at the end (`*_pss_MB`, shared
// pages divided among their processes) and the number of processes. The
// run with gl:0 starts the program with no display OpenGL at all
// (QT_XCB_GL_INTEGRATION=none, Qt Quick drawing in software).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <optional>

namespace
{

constexpr int kStartTimeoutMs = 60000;
const QString kPassword = QStringLiteral("bench-startup");

/// Runs the event loop for `ms` milliseconds (the stand-in site answers
/// from it).
void spin(int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
}

/// The search site: every page is a small document; the paths asked for
/// are kept.
class SearchSite
{
public:
    SearchSite()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    const QByteArray request = s->readAll();
                    paths.append(QString::fromLatin1(request.split(' ').value(1)));
                    const QByteArray body = "<!DOCTYPE html><html><body><div class=\"top\">banner</div>"
                                            "<h1>search result</h1><p>LM358N 1000 pcs</p></body></html>";
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    [[nodiscard]] QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    QStringList paths;

private:
    QTcpServer m_server;
};

/// An X server of its own; Xvfb picks a free display number.
class VirtualScreen
{
public:
    VirtualScreen()
    {
        m_xvfb.setProgram(QStringLiteral("Xvfb"));
        m_xvfb.setArguments({ QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
            QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
        m_xvfb.setProcessChannelMode(QProcess::SeparateChannels);
        m_xvfb.setStandardErrorFile(QProcess::nullDevice());
        m_xvfb.start();
        if (m_xvfb.waitForStarted() && m_xvfb.waitForReadyRead(10000))
            display = QLatin1Char(':') + QString::fromLatin1(m_xvfb.readLine().trimmed());
    }
    ~VirtualScreen()
    {
        m_xvfb.terminate();
        m_xvfb.waitForFinished(5000);
    }
    QString display;

private:
    QProcess m_xvfb;
};

/// Runs xdotool on the display; gives its output, or nothing when it failed.
std::optional<QString> xdotool(const QProcessEnvironment& env, const QStringList& arguments, int timeoutMs = 10000)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished();
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

/// The last visible window whose title holds `title`, waited for.
std::optional<QString> window(const QProcessEnvironment& env, const QString& title)
{
    const std::optional<QString> found = xdotool(env,
        { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
            title },
        kStartTimeoutMs);
    if (!found || found->isEmpty())
        return std::nullopt;
    return found->split(QLatin1Char('\n')).constLast();
}

/// A process and, through the parent numbers in /proc, all its
/// descendants.
QList<qint64> processTree(qint64 root)
{
    QHash<qint64, QList<qint64>> children;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        children[rest.value(1).toLongLong()].append(pid);
    }
    QList<qint64> tree { root };
    for (qsizetype i = 0; i < tree.size(); ++i)
        tree += children.value(tree[i]);
    return tree;
}

/// A "Name:   value kB" line of a /proc file, in kB.
qint64 procField(const QString& file, const QString& name)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression line(
        QStringLiteral("^") + name + QStringLiteral(":\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(f.readAll())).captured(1).toLongLong();
}

struct TreeMemory {
    double peakMb = 0;
    double pssMb = 0;
    int processes = 0;
};

TreeMemory measure(qint64 root)
{
    TreeMemory m;
    for (qint64 pid : processTree(root)) {
        m.peakMb += procField(QStringLiteral("/proc/%1/status").arg(pid), QStringLiteral("VmHWM")) / 1024.0;
        m.pssMb += procField(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), QStringLiteral("Pss")) / 1024.0;
        ++m.processes;
    }
    return m;
}

/// Waits until the tree's resident memory has not grown for two seconds.
void settle(qint64 root)
{
    double last = -1;
    for (int stable = 0, rounds = 0; stable < 4 && rounds < 60; ++rounds) {
        spin(500);
        const double now = measure(root).peakMb;
        stable = now <= last ? stable + 1 : 0;
        last = now;
    }
}

void Startup(benchmark::State& state)
{
    const bool gl = state.range(0) != 0;
    for (auto _ : state) {
        QTemporaryDir folder;
        const QDir built(QCoreApplication::applicationDirPath());
        for (const QString& file : { QStringLiteral("stockdesk"), QStringLiteral("sd_webengine.so") }) {
            if (!QFile::copy(built.filePath(file), folder.filePath(file))) {
                state.SkipWithError(qPrintable(QStringLiteral("cannot copy %1 (build it first)").arg(file)));
                return;
            }
        }
        SearchSite site;
        QFile settings(folder.filePath(QStringLiteral("setting.ini")));
        if (!settings.open(QIODevice::WriteOnly)) {
            state.SkipWithError("cannot write setting.ini");
            return;
        }
        settings.write("[system]\r\nprovider=sqlite\r\nservername=doVerud.db\r\n[Install]\r\nSearchSite="
            + site.base().toLatin1() + "\r\n");
        settings.close();

        VirtualScreen screen;
        if (screen.display.isEmpty()) {
            state.SkipWithError("Xvfb did not start");
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), screen.display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
        env.remove(QStringLiteral("QT_QUICK_BACKEND"));
        if (!gl) {
            env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
            env.insert(QStringLiteral("QT_QUICK_BACKEND"), QStringLiteral("software"));
        }
        QProcessEnvironment programEnv = env;
        programEnv.insert(QStringLiteral("STOCKDESK_ADMIN_PASSWORD"), kPassword);

        QProcess program;
        program.setProcessEnvironment(programEnv);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(folder.filePath(QStringLiteral("stockdesk")), {});
        if (!program.waitForStarted()) {
            state.SkipWithError("stockdesk did not start");
            return;
        }
        const qint64 pid = program.processId();
        auto stop = qScopeGuard([&] {
            program.terminate();
            if (!program.waitForFinished(10000)) {
                program.kill();
                program.waitForFinished();
            }
        });

        const std::optional<QString> login = window(env, QStringLiteral("欢迎登录"));
        if (!login) {
            state.SkipWithError("no login box");
            return;
        }
        spin(500);
        xdotool(env, { QStringLiteral("windowfocus"), QStringLiteral("--sync"), *login });
        xdotool(env, { QStringLiteral("type"), kPassword });
        xdotool(env, { QStringLiteral("key"), QStringLiteral("Return") });
        const std::optional<QString> main = window(env, QStringLiteral("主控台"));
        if (!main) {
            state.SkipWithError("the login did not reach the main window");
            return;
        }
        settle(pid);
        const TreeMemory hidden = measure(pid);

        // The main window's search box sits at the top of the window, right
        // of its label: a click there, the keyword and Enter search the
        // stock, and the web panel opens on the keyword's page.
        xdotool(env,
            { QStringLiteral("mousemove"), QStringLiteral("--window"), *main, QStringLiteral("330"),
                QStringLiteral("17"), QStringLiteral("click"), QStringLiteral("1") });
        xdotool(env, { QStringLiteral("type"), QStringLiteral("LM358N") });
        xdotool(env, { QStringLiteral("key"), QStringLiteral("Return") });
        const QDeadlineTimer opened(kStartTimeoutMs);
        while (site.paths.isEmpty() && !opened.hasExpired())
            spin(100);
        if (site.paths.isEmpty()) {
            state.SkipWithError("the web panel asked for no page");
            return;
        }
        settle(pid);
        const TreeMemory shown = measure(pid);

        state.counters["hidden_peak_MB"] = hidden.peakMb;
        state.counters["hidden_pss_MB"] = hidden.pssMb;
        state.counters["hidden_processes"] = hidden.processes;
        state.counters["shown_peak_MB"] = shown.peakMb;
        state.counters["shown_pss_MB"] = shown.pssMb;
        state.counters["shown_processes"] = shown.processes;
    }
}

BENCHMARK(Startup)->ArgName("gl")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
