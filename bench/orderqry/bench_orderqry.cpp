// The purchase and sales order tabs on 300,000 order lines each (60,000
// orders of five lines): a search over the whole year until its first rows
// show, the rest of the list with the footer sums, a title click that sorts
// in the database, a product filter, and a page read far down the list.
// The tabs run as the program runs them, headless. SQLite and PostgreSQL in
// one run.
//
//   bench_orderqry [--lines=N] [--pg-port=P] [--no-pg] [--no-sqlite]
//                  [--benchmark_...]
#include "StockDataGenerator.h"

#include "core/BaseSchema.h"
#include "core/DBModal.h"
#include "core/Errors.h"
#include "core/MD5Ex.h"
#include "core/UpdateDataBase.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "trading/OrderListView.h"
#include "trading/Order_QrySellUnit.h"
#include "trading/Order_QryStockUnit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

struct Options {
    int lines = 300000;
    int pgPort = 55432;
    bool pg = true;
    bool sqlite = true;
};

const QString kPgDatabase = QStringLiteral("sd_bench_orderqry");

struct Backend {
    QString name;
    QString connectionString;
    std::unique_ptr<TDataModule1> module;
    std::unique_ptr<TOrder_QrystockForm> purchases;
    std::unique_ptr<TOrder_QrySellForm> sales;

    void use() { DataModule1 = module.get(); }
};

void prepare(Backend& b, const Options& o)
{
    QElapsedTimer t;
    t.start();
    {
        DbConnection setup;
        setup.setConnectionString(b.connectionString);
        setup.Open();
        QString error;
        if (!BaseSchema::create(setup, QStringLiteral("admin"), MD5Hex(QStringLiteral("admin")), &error))
            throw DbError(error);
        const SchemaUpgradeResult upgrade = RunSchemaUpgrade(setup, QStringLiteral("admin"));
        if (!upgrade.completed)
            throw DbError(upgrade.error);
        const StockDataSizes sizes { 50000, o.lines, 0, 1000 };
        generateStockData(setup, sizes);
        generatePurchaseOrders(setup, sizes, o.lines);
        setup.executeDirect(QStringLiteral("ANALYZE"));
        std::fprintf(stderr, "%s: %d purchase and %d sales lines ready in %.1f s\n", qPrintable(b.name), o.lines,
            o.lines, t.elapsed() / 1000.0);
    }
    b.module = std::make_unique<TDataModule1>();
    b.module->ADOConnection1->setConnectionString(b.connectionString);
    b.module->ADOConnection1->Open();
    b.use();
    b.purchases = std::make_unique<TOrder_QrystockForm>();
    b.sales = std::make_unique<TOrder_QrySellForm>();
    for (TOrderQryBase* tab :
        { static_cast<TOrderQryBase*>(b.purchases.get()), static_cast<TOrderQryBase*>(b.sales.get()) }) {
        tab->show();
        // The whole year of orders.
        tab->findChild<QDateTimeEdit*>(QStringLiteral("datetime1"))->setDate(QDate(2024, 1, 1));
        tab->findChild<QDateTimeEdit*>(QStringLiteral("datetime2"))->setDate(QDate(2024, 12, 31));
    }
}

TOrderQryBase* tabOf(Backend& b, bool sales)
{
    return sales ? static_cast<TOrderQryBase*>(b.sales.get()) : static_cast<TOrderQryBase*>(b.purchases.get());
}

void search(TOrderQryBase* tab, const QString& product = {})
{
    tab->findChild<QLineEdit*>(QStringLiteral("edtProductor"))->setText(product);
    tab->findChild<QPushButton*>(QStringLiteral("BtnFind"))->click();
}

bool shows(benchmark::State& state, TOrderQryBase* tab)
{
    if (tab->listModel()->rowCount() == 0) {
        state.SkipWithError("no rows");
        return false;
    }
    benchmark::DoNotOptimize(tab->listModel()->fieldValue(0, QStringLiteral("OrderCode")));
    return true;
}

/// A search over the year until its first rows show (the rest of the
/// list is read at the next turn of the event loop).
void firstRows(benchmark::State& state, Backend* b, bool sales)
{
    b->use();
    TOrderQryBase* tab = tabOf(*b, sales);
    tab->listModel()->sortByColumn(-1, Qt::AscendingOrder);
    for (auto _ : state) {
        search(tab);
        if (!shows(state, tab))
            return;
        state.PauseTiming();
        tab->listModel()->close();
        state.ResumeTiming();
    }
}

/// The rest of the list after the first rows: every key and the footer
/// sums.
void restOfList(benchmark::State& state, Backend* b, bool sales)
{
    b->use();
    TOrderQryBase* tab = tabOf(*b, sales);
    tab->listModel()->sortByColumn(-1, Qt::AscendingOrder);
    for (auto _ : state) {
        state.PauseTiming();
        search(tab);
        state.ResumeTiming();
        tab->listModel()->finishLoading();
    }
    state.counters["rows"] = tab->listModel()->rowCount();
}

/// A title click on an open list: sorted in the database, first rows.
void sortByTitle(benchmark::State& state, Backend* b, bool sales, const char* field)
{
    b->use();
    TOrderQryBase* tab = tabOf(*b, sales);
    OrderListModel* m = tab->listModel();
    const int column = m->columnOfField(QLatin1String(field));
    bool up = true;
    for (auto _ : state) {
        state.PauseTiming();
        m->sortByColumn(-1, Qt::AscendingOrder);
        search(tab);
        m->finishLoading();
        state.ResumeTiming();
        m->sortByColumn(column, up ? Qt::AscendingOrder : Qt::DescendingOrder);
        if (!shows(state, tab))
            return;
        up = !up;
    }
    m->sortByColumn(-1, Qt::AscendingOrder);
}

/// A product filter over the year: first rows.
void productFilter(benchmark::State& state, Backend* b, bool sales)
{
    b->use();
    TOrderQryBase* tab = tabOf(*b, sales);
    // A model the data set holds: the first row's.
    search(tab);
    const QString model = tab->listModel()->fieldText(0, QStringLiteral("pmodel"));
    for (auto _ : state) {
        search(tab, sales ? model.left(5) : model);
        if (!shows(state, tab))
            return;
    }
    search(tab);
}

/// A page far down a whole list, as scrolling to its end reads it.
void pageAtTheEnd(benchmark::State& state, Backend* b, bool sales)
{
    b->use();
    TOrderQryBase* tab = tabOf(*b, sales);
    OrderListModel* m = tab->listModel();
    for (auto _ : state) {
        state.PauseTiming();
        search(tab);
        m->finishLoading();
        state.ResumeTiming();
        benchmark::DoNotOptimize(m->fieldValue(m->rowCount() - 1, QStringLiteral("OrderCode")));
    }
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Options o;
    if (!benchReadArguments(argc, argv, &o.sqlite, &o.pg, &o.pgPort,
            [&](const QString& a) { return benchIntOption(a, "lines", &o.lines); }))
        return 1;

    QApplication app(argc, argv);
    benchProgramSetup();

    QTemporaryDir dir;
    platform::setProgramFolder(dir.path());
    std::vector<std::unique_ptr<Backend>> backends;
    QList<BenchTarget> targets;
    if (!benchTargets(o.sqlite, o.pg, o.pgPort, dir.filePath(QStringLiteral("bench.db")), kPgDatabase, &targets))
        return 1;
    for (const BenchTarget& t : targets) {
        auto b = std::make_unique<Backend>();
        b->name = t.name;
        b->connectionString = t.connectionString;
        backends.push_back(std::move(b));
    }
    try {
        for (auto& b : backends)
            prepare(*b, o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data set failed: %s\n", e.what());
        return 1;
    }
    for (auto& b : backends) {
        Backend* p = b.get();
        const std::string n = "/" + p->name.toStdString();
        for (const bool sales : { false, true }) {
            const std::string tab = sales ? "SalesTab_" : "PurchaseTab_";
            const auto add = [&](const std::string& name, auto fn) {
                benchmark::RegisterBenchmark((tab + name + n).c_str(), fn)
                    ->Unit(benchmark::kMillisecond)
                    ->Iterations(10)
                    ->UseRealTime();
            };
            add("FirstRows", [p, sales](benchmark::State& s) { firstRows(s, p, sales); });
            add("RestOfList", [p, sales](benchmark::State& s) { restOfList(s, p, sales); });
            add("SortByModel", [p, sales](benchmark::State& s) { sortByTitle(s, p, sales, "pmodel"); });
            add("SortByCompany", [p, sales](benchmark::State& s) { sortByTitle(s, p, sales, "CompanyName"); });
            add("ProductFilter", [p, sales](benchmark::State& s) { productFilter(s, p, sales); });
            add("PageAtTheEnd", [p, sales](benchmark::State& s) { pageAtTheEnd(s, p, sales); });
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& b : backends) {
        b->use();
        b->purchases.reset();
        b->sales.reset();
    }
    DataModule1 = nullptr;
    backends.clear();
    if (o.pg)
        benchDropPgDatabase(o.pgPort, kPgDatabase);
    return 0;
}
