// Peak memory of the three file imports on CSV files far larger than any
// real one: 256 MB and 2 GB, made of ordinary lines, or of one field without
// a line end. Each import runs through the same code its screen calls, in a
// child process of its own, on an SQLite database; the figure is the
// child's peak resident memory (VmHWM), next to that of the same import on
// a file of its titles alone. The lines hold no model and no code, so each
// is read, split and judged like any other and then left out: the import
// keeps nothing of them but the first notes, and the figure is what reading
// takes. A file without line ends is refused by its first line.
//
//   bench_imports [--sizes=256,2048] [--benchmark_...]
//
// The files are made in a temporary folder (about 2.3 GB at the largest
// size, one size at a time) and removed afterwards.
#include "core/MD5Ex.h"
#include "core/db/BaseSchema.h"
#include "core/db/DBModal.h"
#include "core/db/UpdateDataBase.h"
#include "desk/stock/StockFiles.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "trading/customers/CustomerImportUnit.h"
#include "trading/inquiries/QuotePriceImportUnit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace
{

const char* const kKinds[] = { "customer", "inquiry", "stock" };

/// The peak resident memory of this process in MB (VmHWM).
double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

QString connectionString(const QString& folder)
{
    return QStringLiteral("Provider=sqlite;Data Source=") + folder + QStringLiteral("/bench.db");
}

/// The child: one import of one file; prints its peak and the first line of
/// what the import said.
int child(const QString& kind, const QString& file, const QString& folder)
{
    platform::setProgramFolder(folder);
    TDataModule1 module;
    module.ADOConnection1->setConnectionString(connectionString(folder));
    module.ADOConnection1->Open();
    QString said;
    platform::setMessageBoxHandler([&said](const platform::MessageBoxRequest& r) {
        said = r.text.section(QLatin1Char('\n'), 0, 1).simplified();
        return QMessageBox::Ok;
    });
    if (kind == QLatin1String("customer")) {
        TCustomerImportFrm dialog;
        dialog.customertype = 1;
        dialog.findChild<QLineEdit*>(QStringLiteral("FileEdit"))->setText(file);
        dialog.ImportBtnClick();
        if (said.isEmpty())
            said = QStringLiteral("%1 rows").arg(dialog.lastResult().rows);
    } else if (kind == QLatin1String("inquiry")) {
        TQuotePriceImportForm dialog;
        dialog.findChild<QLineEdit*>(QStringLiteral("Filepathedit"))->setText(file);
        dialog.SubmitBtnClick();
    } else {
        const StockFiles::ImportSummary s = StockFiles::importFile(file);
        said = s.error.isEmpty() ? QStringLiteral("%1 rows, %2 noted").arg(s.total).arg(s.noted) : s.error;
    }
    std::printf("%.1f\t%s\n", peakMb(), qPrintable(said));
    return 0;
}

bool writeFile(const QString& name, qint64 bytes, bool lineEnds);

/// The files of one size at a time, made when first needed, so that the
/// folder holds at most two large files.
struct Files {
    QString folder;
    QString titles; // the titles alone
    int size = 0; // MB of the files made
    QStringList made; // with line ends, and one field

    bool ensure(int mb)
    {
        if (size == mb)
            return true;
        for (const QString& name : made)
            QFile::remove(name);
        made.clear();
        size = mb;
        for (const bool lineEnds : { true, false }) {
            made << folder + QStringLiteral("/%1MB-%2.csv").arg(mb).arg(lineEnds ? "lines" : "one-field");
            if (!writeFile(made.back(), qint64(mb) << 20, lineEnds))
                return false;
        }
        return true;
    }
};

/// Writes `bytes` of CSV: the titles, then lines of the template's 13
/// columns without model and code (or, `lineEnds` false, one field).
bool writeFile(const QString& name, qint64 bytes, bool lineEnds)
{
    QFile out(name);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray titles
        = QStringLiteral("*型号,*数量,品牌,封装,年份,报价,客户编码,联系人,电话,备注,描述,编码,位置\r\n").toUtf8();
    out.write(titles);
    const QByteArray line = lineEnds
        ? QStringLiteral(",,TI,SOP-8,21+,1.5,,张经理,0755-12345678,现货 原装 假一罚十,运放,,A1\r\n").toUtf8()
        : QByteArray("x");
    QByteArray block;
    while (block.size() < (1 << 20))
        block += line;
    for (qint64 written = titles.size(); written < bytes; written += block.size())
        if (out.write(block) != block.size())
            return false;
    return true;
}

void importBenchmark(benchmark::State& state, Files* files, int mb, int kind, int file)
{
    if (!files->ensure(mb)) {
        state.SkipWithError("the file could not be written");
        return;
    }
    const auto run = [&](const QString& name, QString* said) {
        QProcess p;
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(QCoreApplication::applicationFilePath(),
            { QStringLiteral("--child"), QLatin1String(kKinds[kind]), name, files->folder });
        p.waitForFinished(-1);
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        *said = out.section(QLatin1Char('\t'), 1);
        return out.section(QLatin1Char('\t'), 0, 0).toDouble();
    };
    QString said;
    const double base = run(files->titles, &said);
    for (auto _ : state) {
        const double peak = run(files->made[file], &said);
        state.counters["peak_MB"] = peak;
        state.counters["beyond_titles_MB"] = peak - base;
    }
    state.SetLabel(said.left(60).toStdString());
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0)
        return child(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));

    QList<int> sizes { 256, 2048 };
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sizes=", 8) == 0) {
            sizes.clear();
            for (const QByteArray& n : QByteArray(argv[i] + 8).split(','))
                sizes << n.toInt();
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    QTemporaryDir dir;
    Files files;
    files.folder = dir.path();
    {
        DbConnection setup;
        setup.setConnectionString(connectionString(files.folder));
        setup.Open();
        QString error;
        if (!BaseSchema::create(setup, QStringLiteral("admin"), MD5Hex(QStringLiteral("admin")), &error)
            || !RunSchemaUpgrade(setup, QStringLiteral("admin")).completed) {
            std::fprintf(stderr, "database not made: %s\n", qPrintable(error));
            return 1;
        }
    }
    files.titles = files.folder + QStringLiteral("/titles.csv");
    writeFile(files.titles, 0, true);
    for (const int mb : sizes)
        for (int kind = 0; kind < 3; ++kind)
            for (int f = 0; f < 2; ++f)
                benchmark::RegisterBenchmark(QStringLiteral("Import/%1/%2MB/%3")
                                                 .arg(QLatin1String(kKinds[kind]))
                                                 .arg(mb)
                                                 .arg(f == 0 ? "lines" : "one-field")
                                                 .toStdString()
                                                 .c_str(),
                    importBenchmark, &files, mb, kind, f)
                    ->Iterations(1)
                    ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    for (const QString& name : files.made)
        QFile::remove(name);
    benchmark::Shutdown();
    return 0;
}
