// Speed of the stock import and export dialogs on a large file: a CSV file
// of 1,000,000 stock lines in the template's layout (GBK) imported through
// "库存导入" into an empty stock, and the stock exported again through
// "库存导出" (Molte layout, files of 40,001 lines), both with their
// progress dialogs. Beside them the same data through the database's own
// tools: the sqlite3 command-line tool's .import into the stock table (by
// way of a plain table, since the file has other columns) and its CSV
// output of the same columns; psql's \copy likewise on PostgreSQL. Each
// reports lines per second.
//
//   bench_stockfiles [--lines=N] [--pg-port=P] [--no-pg] [--no-sqlite]
//                    [--benchmark_...]
//
// The files go to a folder of its own under the temporary folder, removed
// at the end. The stock the import leaves stays for the next run, so that
// the exports can be run alone (--benchmark_filter=Export): the SQLite files
// stockdesk-bench-stockfiles.db and stockdesk-bench-stockfiles-tool.db in the
// temporary folder, the PostgreSQL databases sd_bench_stockfiles and
// sd_bench_stockfiles_tool on the test server.
#include "BenchSupport.h"

#include "core/Errors.h"
#include "core/MD5Ex.h"
#include "core/db/BaseSchema.h"
#include "core/db/DBModal.h"
#include "core/db/StockSearchIndexes.h"
#include "core/db/UpdateDataBase.h"
#include "desk/stock/StockImportUnit.h"
#include "desk/stock/Stock_OutputUnit.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{

const QString kPgDatabase = QStringLiteral("sd_bench_stockfiles");
const QString kPgToolDatabase = QStringLiteral("sd_bench_stockfiles_tool");
// The import file's columns in the plain table the tools load first.
const QString kPlainColumns = QStringLiteral(
    "m text, b text, k text, q text, y text, p text, c text, pr text, l text, mk text, memo text, d text, s text");
// The same data as the stock table's columns.
const QString kIntoStock = QStringLiteral(
    "insert into ic (ICGUID, PModel, PProductor, PPackage, PQuantity, PProductDate, Packaging, PCostPrice, PPrice, "
    "StoreLocation, Marking, PMemo, Description, CompanyCode, AddUserID, UpdateUserID, UpdateTime) select %1, m, b, k, "
    "cast(q as real), y, p, cast(c as real), cast(pr as real), l, mk, memo, d, s, 1, 1, %2 from t");
const QString kExportColumns = QStringLiteral("PModel, PProductor, PPackage, PQuantity, PProductDate, Packaging, "
                                              "PCostPrice, PPrice, StoreLocation, Marking, PMemo, Description, "
                                              "CompanyCode");

/// Takes the exported file instead of the desktop.
class Opened : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl&) { }
};

struct Setup {
    int lines = 1000000;
    int pgPort = 55432;
    QTemporaryDir dir;
    QString csv;
};

Setup* g_setup = nullptr;

/// The import file: the template's titles and `lines` lines of generated
/// part numbers (every tenth one repeated, so it merges into a line).
void writeCsv(const QString& name, int lines)
{
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(
        platform::toAnsi(QStringLiteral("*型号,品牌,封装,*数量,年份,包装,进价,定价,位置,Marking,备注,描述,编码\r\n")));
    static const char* const brands[] = { "TI", "ST", "NXP", "ON", "ADI", "Microchip", "Infineon", "Renesas" };
    static const char* const packages[] = { "SOP-8", "DIP-8", "QFN-32", "SOT-23", "TSSOP-20", "LQFP-64" };
    QString text;
    for (int i = 0; i < lines; ++i) {
        const int n = i % 10 == 9 ? i - 9 : i;
        text += generatedPartNumber(20240601, n) + QLatin1Char(',') + QLatin1String(brands[n % 8]) + QLatin1Char(',')
            + QLatin1String(packages[n % 6])
            + QStringLiteral(",%1,%2+,盘装,%3,%4,A%5,,现货,,S%6\r\n")
                  .arg(100 + i % 900)
                  .arg(18 + n % 7)
                  .arg(0.1 + (n % 50) / 10.0)
                  .arg(0.2 + (n % 50) / 8.0)
                  .arg(n % 40)
                  .arg(n % 300, 3, 10, QLatin1Char('0'));
        if (text.size() > (1 << 20)) {
            f.write(platform::toAnsi(text));
            text.clear();
        }
    }
    f.write(platform::toAnsi(text));
}

/// An empty stock database as the program makes it (schema, upgrade,
/// search indexes), connected as the data module.
std::unique_ptr<TDataModule1> freshDatabase(const QString& connectionString)
{
    DbConnection setup;
    setup.setConnectionString(connectionString);
    setup.Open();
    QString error;
    benchCreateSchema(setup);
    if (!EnsureStockSearchIndexes(setup, &error))
        throw DbError(error);
    setup.Close();
    auto module = benchDataModule(connectionString);
    DataModule1 = module.get();
    return module;
}

int stockLines()
{
    QSqlQuery q(DataModule1->ADOConnection1->database());
    return q.exec(QStringLiteral("select count(*) from ic")) && q.next() ? q.value(0).toInt() : -1;
}

/// Runs a program with `input` on its standard input; false with its
/// error output printed when it fails.
bool runTool(const QString& program, const QStringList& args, const QByteArray& input,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted())
        return false;
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    return true;
}

struct Backend {
    std::string name;
    bool pg = false;
    QString connectionString;
    QString toolConnectionString;
    QString sqliteFile;
    QString sqliteToolFile;
    std::unique_ptr<TDataModule1> module;
};

/// Replaces the backend's database (`tool`: the tools' one) by an empty
/// stock as the program makes it, connected.
void replaceDatabase(Backend* b, bool tool)
{
    b->module.reset();
    DataModule1 = nullptr;
    if (b->pg) {
        QString error;
        benchFreshPgDatabase(g_setup->pgPort, tool ? kPgToolDatabase : kPgDatabase, &error);
    } else {
        QFile::remove(tool ? b->sqliteToolFile : b->sqliteFile);
    }
    b->module = freshDatabase(tool ? b->toolConnectionString : b->connectionString);
}

void BM_ImportDialog(benchmark::State& state, Backend* b)
{
    for (auto _ : state) {
        state.PauseTiming();
        replaceDatabase(b, false);
        TStockImportForm form;
        form.show();
        form.findChild<QLineEdit*>(QStringLiteral("Filepathedit"))->setText(g_setup->csv);
        state.ResumeTiming();
        form.SubmitBtnClick();
    }
    // Every tenth line repeats an earlier one and merges into its line.
    const int stored = stockLines();
    state.counters["stock_lines"] = stored;
    if (stored < g_setup->lines * 9 / 10 - g_setup->lines / 100)
        state.SkipWithError("the import did not store every line");
    state.SetItemsProcessed(state.iterations() * g_setup->lines);
}

/// Connects to the stock the import left (also from an earlier run).
bool connectStock(Backend* b)
{
    if (!b->module) {
        try {
            b->module = benchDataModule(b->connectionString);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", b->name.c_str(), e.what());
            b->module.reset();
            return false;
        }
    }
    DataModule1 = b->module.get();
    return stockLines() > 0;
}

void BM_ExportDialog(benchmark::State& state, Backend* b)
{
    if (!connectStock(b)) {
        state.SkipWithError("no stock: run the import first");
        return;
    }
    const int lines = stockLines();
    platform::setProgramFolder(g_setup->dir.path() + QStringLiteral("/"));
    TStock_OutputForm form;
    form.show();
    form.findChild<QCheckBox*>(QStringLiteral("chkallstock"))->setChecked(true);
    for (auto _ : state)
        form.Button5Click();
    if (!QFile::exists(g_setup->dir.filePath(QStringLiteral("1.CSV"))))
        state.SkipWithError("no file written");
    state.SetItemsProcessed(state.iterations() * lines);
}

QProcessEnvironment pgEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("sdtest"));
    return env;
}

QStringList psqlArgs(const QString& database)
{
    return { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
        QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(g_setup->pgPort),
        QStringLiteral("-U"), QStringLiteral("sdtest"), QStringLiteral("-d"), database };
}

void BM_ToolImport(benchmark::State& state, Backend* b)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The same empty stock table, made by the program.
        replaceDatabase(b, true);
        b->module.reset();
        DataModule1 = nullptr;
        state.ResumeTiming();
        bool ok = false;
        if (b->pg) {
            const QByteArray script = QStringLiteral("begin;\ncreate temp table t (%1);\n\\copy t from '%2' with "
                                                     "(format csv, header true, encoding 'GBK')\n%3;\ncommit;\n")
                                          .arg(kPlainColumns, g_setup->csv,
                                              kIntoStock.arg(QStringLiteral("'{' || upper(gen_random_uuid()::text) "
                                                                            "|| '}'"),
                                                  QStringLiteral("localtimestamp")))
                                          .toUtf8();
            ok = runTool(QStringLiteral("psql"), psqlArgs(kPgToolDatabase), script, pgEnvironment());
        } else {
            const QByteArray script
                = QStringLiteral("begin;\ncreate temp table t (%1);\n.import --csv --skip 1 '%2' t\n%3;\ncommit;\n")
                      .arg(kPlainColumns, g_setup->csv,
                          kIntoStock.arg(QStringLiteral("'{' || hex(randomblob(16)) || '}'"),
                              QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now')")))
                      .toUtf8();
            ok = runTool(QStringLiteral("sqlite3"), { b->sqliteToolFile }, script);
        }
        if (!ok)
            state.SkipWithError("the tool failed");
    }
    state.SetItemsProcessed(state.iterations() * g_setup->lines);
}

void BM_ToolExport(benchmark::State& state, Backend* b)
{
    if (!connectStock(b)) {
        state.SkipWithError("no stock: run the import first");
        return;
    }
    const int lines = stockLines();
    const QString out = g_setup->dir.filePath(QStringLiteral("tool.csv"));
    for (auto _ : state) {
        bool ok = false;
        if (b->pg) {
            ok = runTool(QStringLiteral("psql"), psqlArgs(kPgDatabase),
                QStringLiteral("\\copy (select %1 from ic) to '%2' with (format csv, header true, encoding 'GBK')\n")
                    .arg(kExportColumns, out)
                    .toUtf8(),
                pgEnvironment());
        } else {
            ok = runTool(QStringLiteral("sqlite3"), { b->sqliteFile },
                QStringLiteral(".headers on\n.mode csv\n.once '%1'\nselect %2 from ic;\n")
                    .arg(out, kExportColumns)
                    .toUtf8());
        }
        if (!ok)
            state.SkipWithError("the tool failed");
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepLocalTimeZone();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Setup setup;
    g_setup = &setup;
    bool pg = true;
    bool sqlite = true;
    if (!benchReadArguments(argc, argv, &sqlite, &pg, &setup.pgPort,
            [&](const QString& a) { return benchIntOption(a, "lines", &setup.lines); }))
        return 1;

    QApplication app(argc, argv);
    benchProgramSetup();
    // The exported file is not handed to the desktop.
    Opened opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    platform::setMessageBoxHandler([](const platform::MessageBoxRequest& r) {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(r.caption), qPrintable(r.text));
        return QMessageBox::Ok;
    });
    setup.csv = setup.dir.filePath(QStringLiteral("stock.csv"));
    std::fprintf(stderr, "writing %d lines\n", setup.lines);
    writeCsv(setup.csv, setup.lines);

    std::vector<std::unique_ptr<Backend>> backends;
    if (sqlite) {
        auto b = std::make_unique<Backend>();
        b->name = "sqlite";
        b->sqliteFile = QDir::temp().filePath(QStringLiteral("stockdesk-bench-stockfiles.db"));
        b->sqliteToolFile = QDir::temp().filePath(QStringLiteral("stockdesk-bench-stockfiles-tool.db"));
        b->connectionString = benchSqliteConnection(b->sqliteFile);
        b->toolConnectionString = benchSqliteConnection(b->sqliteToolFile);
        backends.push_back(std::move(b));
    }
    if (pg) {
        auto b = std::make_unique<Backend>();
        b->name = "postgresql";
        b->pg = true;
        b->connectionString = benchPgConnection(setup.pgPort, kPgDatabase);
        b->toolConnectionString = benchPgConnection(setup.pgPort, kPgToolDatabase);
        backends.push_back(std::move(b));
    }
    const QString n = QString::number(setup.lines);
    for (auto& b : backends) {
        Backend* p = b.get();
        // In this order: the import leaves the stock that the exports write.
        benchmark::RegisterBenchmark(("ImportDialog_" + n.toStdString() + "/" + p->name).c_str(), BM_ImportDialog, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("ExportDialog/" + p->name).c_str(), BM_ExportDialog, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("ToolExport/" + p->name).c_str(), BM_ToolExport, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("ToolImport/" + p->name).c_str(), BM_ToolImport, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    try {
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    benchmark::Shutdown();
    DataModule1 = nullptr;
    backends.clear();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    return 0;
}

#include "bench_stockfiles.moc"
