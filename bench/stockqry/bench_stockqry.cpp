// Speed of the stock query screen on a large stock: 1,000,000 stock lines,
// of which a prefix search for "LM358" matches 100,000 (SQLite, with the
// search indexes). Measured: the search up to its first screen of rows
// painted (through the screen's own button), scrolling through the whole
// result a screen at a time, a title click that sorts it, and a local
// filter.
//
// The database is built (about a minute) in a folder of the run's own,
// removed at the end; with --sqlite-file=F it is built once into F and F is
// reused by later runs with the same option.
#include "BenchSupport.h"

#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/MD5Ex.h"
#include "core/db/BaseSchema.h"
#include "core/db/ConnectionString.h"
#include "core/db/DBModal.h"
#include "core/db/StockSearchIndexes.h"
#include "core/db/UpdateDataBase.h"
#include "desk/kit/StockQryGrid.h"
#include "desk/kit/StockQryModel.h"
#include "desk/stock/StockQryUnit.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{

constexpr int kLines = 1000000;
constexpr int kMatching = 100000; // every tenth line is an LM358

/// --sqlite-file, or a file in a folder of this run's own: a fixed name in
/// the shared temporary folder could be another user's file, or another
/// run's half-built one.
QString g_databaseFile;

QString databaseFile()
{
    if (g_databaseFile.isEmpty()) {
        static QTemporaryDir own;
        g_databaseFile = own.filePath(QStringLiteral("stockqry.db"));
    }
    return g_databaseFile;
}

QString connectionString()
{
    return QStringLiteral("Provider=sqlite;User ID=;Password=;Initial Catalog=doVerud;Data Source=")
        + ConnectionString::quoteValue(databaseFile());
}

bool buildDatabase()
{
    QFile::remove(databaseFile());
    DbConnection setup;
    setup.setConnectionString(connectionString());
    setup.Open();
    try {
        benchCreateSchema(setup);
    } catch (const DbError&) {
        return false;
    }
    QString error;
    setup.BeginTrans();
    QSqlQuery q(setup.database());
    q.prepare(QStringLiteral(
        "insert into ic (ICGUID, PModel, PProductor, PProductDate, PPackage, PQuantity, PCostPrice, PPrice, "
        "StoreLocation, Marking, PMemo, Packaging, CompanyCode, PUnit, WarnQuantity, AddUserID, UpdateUserID, "
        "UpdateTime, ReplaceModel) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 1, ?, '')"));
    static const char* const brands[] = { "TI", "ST", "ON", "NXP", "ADI", "MAXIM", "JRC" };
    for (int i = 0; i < kLines; ++i) {
        const QString model = i % 10 == 0 ? QStringLiteral("LM358%1").arg(i, 7, 10, QLatin1Char('0'))
                                          : QStringLiteral("X%1K%2").arg(i % 9973).arg(i, 7, 10, QLatin1Char('0'));
        q.addBindValue(QStringLiteral("{%1}").arg(i, 36, 10, QLatin1Char('0')));
        q.addBindValue(model);
        q.addBindValue(QLatin1String(brands[i % 7]));
        q.addBindValue(QStringLiteral("%1+").arg(10 + i % 15));
        q.addBindValue(QStringLiteral("SOP-8"));
        q.addBindValue(1 + i % 5000); // every line in stock
        q.addBindValue(0.5 + (i % 100) / 10.0);
        q.addBindValue(1.0 + (i % 100) / 10.0);
        q.addBindValue(QStringLiteral("A-%1").arg(i % 40));
        q.addBindValue(QStringLiteral("M%1").arg(i % 77));
        q.addBindValue(QStringLiteral("原装现货"));
        q.addBindValue(QStringLiteral("管装"));
        q.addBindValue(QStringLiteral("S%1").arg(i % 300));
        q.addBindValue(QStringLiteral("PCS"));
        q.addBindValue(i % 3000);
        q.addBindValue(QStringLiteral("2026-01-01 08:00:00.000"));
        if (!q.exec()) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    setup.CommitTrans();
    return EnsureStockSearchIndexes(setup, &error);
}

bool databaseReady()
{
    if (!QFile::exists(databaseFile()))
        return false;
    DbConnection c;
    c.setConnectionString(connectionString());
    try {
        c.Open();
    } catch (const std::exception&) {
        return false;
    }
    QSqlQuery q(c.database());
    return q.exec(QStringLiteral("select count(*) from ic")) && q.next() && q.value(0).toInt() == kLines
        && q.exec(QStringLiteral("select count(*) from sqlite_master where name = 'ic_search'")) && q.next()
        && q.value(0).toInt() == 1;
}

struct Setup {
    Setup()
    {
        if (!databaseReady() && !buildDatabase()) {
            std::fprintf(stderr, "could not build the benchmark database\n");
            std::exit(1);
        }
        platform::setProgramFolder(folder.path());
        module = benchDataModule(connectionString());
        CurUserID = 1;
        CurUserName = QStringLiteral("admin");
        CurUserType = 1;
    }
    QTemporaryDir folder;
    std::unique_ptr<TDataModule1> module;
};

Setup& setup()
{
    static Setup s;
    return s;
}

void paint(QWidget* w)
{
    benchmark::DoNotOptimize(w->grab());
}

StockSearch::Condition lm358()
{
    return StockSearch::keywordCondition(
        *DataModule1->DBOperate->GetConn(), QStringLiteral("LM358"), StockSearch::Match::Prefix, QStringLiteral("kw0"));
}

// The search as the user runs it: the keyword in the box, the "查询"
// button, the first screen of rows painted with its footer.
void BM_SearchToFirstRows(benchmark::State& state)
{
    setup();
    TStockQryForm form;
    form.resize(1280, 800);
    form.show();
    QApplication::processEvents();
    form.findChild<QPlainTextEdit*>(QStringLiteral("KeyMemo"))->setPlainText(QStringLiteral("LM358"));
    auto* button = form.findChild<QPushButton*>(QStringLiteral("qryfind"));
    for (auto _ : state) {
        button->click();
        paint(form.grid()->viewport());
        state.PauseTiming();
        form.ADOQuery1->finishLoading();
        state.ResumeTiming();
    }
    if (form.ADOQuery1->totalRows() != kMatching)
        state.SkipWithError("wrong number of rows");
    state.counters["rows"] = form.ADOQuery1->totalRows();
}
BENCHMARK(BM_SearchToFirstRows)->Unit(benchmark::kMillisecond);

// The same search until the whole list is known: the scroll bar's full
// range and the footer's totals painted.
void BM_SearchToTotals(benchmark::State& state)
{
    setup();
    TStockQryForm form;
    form.resize(1280, 800);
    form.show();
    QApplication::processEvents();
    form.findChild<QPlainTextEdit*>(QStringLiteral("KeyMemo"))->setPlainText(QStringLiteral("LM358"));
    auto* button = form.findChild<QPushButton*>(QStringLiteral("qryfind"));
    auto* footer = form.findChild<TStockQryFooter*>();
    for (auto _ : state) {
        button->click();
        paint(form.grid()->viewport());
        form.ADOQuery1->finishLoading();
        paint(footer);
    }
    if (footer->text(TStockQryModel::ColPProductor) != QString::number(kMatching))
        state.SkipWithError("wrong footer");
}
BENCHMARK(BM_SearchToTotals)->Unit(benchmark::kMillisecond);

struct OpenGrid {
    OpenGrid()
    {
        setup();
        grid.setStockModel(&model);
        grid.resize(1280, 700);
        grid.show();
        QApplication::processEvents();
        const auto c = lm358();
        model.open(c.sql, c.params);
        model.finishLoading();
    }
    TStockQryModel model;
    TStockQryGrid grid;
};

// Scrolling from the first row to the last, one screen at a time, each
// screen painted; the time is per screen.
void BM_ScrollScreenByScreen(benchmark::State& state)
{
    OpenGrid g;
    QScrollBar* bar = g.grid.verticalScrollBar();
    const int step = qMax(1, bar->pageStep());
    long screens = 0;
    for (auto _ : state) {
        int value = bar->value() + step;
        if (value > bar->maximum())
            value = 0;
        bar->setValue(value);
        paint(g.grid.viewport());
        ++screens;
    }
    state.counters["screens"] = double(screens);
}
BENCHMARK(BM_ScrollScreenByScreen)->Unit(benchmark::kMillisecond);

// Jumping anywhere in the result (dragging the scroll bar's thumb).
void BM_ScrollJump(benchmark::State& state)
{
    OpenGrid g;
    QScrollBar* bar = g.grid.verticalScrollBar();
    int k = 0;
    for (auto _ : state) {
        k = (k + 7919) % 1000;
        bar->setValue(int(qint64(bar->maximum()) * k / 1000));
        paint(g.grid.viewport());
    }
}
BENCHMARK(BM_ScrollJump)->Unit(benchmark::kMillisecond);

// A title click: the 100,000 rows ordered by brand, the first screen
// painted.
void BM_SortByTitle(benchmark::State& state)
{
    OpenGrid g;
    bool ascending = true;
    for (auto _ : state) {
        g.model.sortByColumn(TStockQryModel::ColPProductor, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
        paint(g.grid.viewport());
    }
}
BENCHMARK(BM_SortByTitle)->Unit(benchmark::kMillisecond);

// The local text filter on the brand, first screen painted.
void BM_LocalFilter(benchmark::State& state)
{
    OpenGrid g;
    for (auto _ : state) {
        g.model.setFilter(
            QStringLiteral("ic.PProductor like :f escape '\\'"), { { QStringLiteral("f"), QStringLiteral("N%") } });
        paint(g.grid.viewport());
        g.model.finishLoading();
    }
    state.counters["rows"] = g.model.totalRows();
}
BENCHMARK(BM_LocalFilter)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // As the desktop program does at its start.
    platform::keepLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Our option first; the rest goes to Google Benchmark.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--sqlite-file=")))
            g_databaseFile = a.mid(14);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
