// Saving a sales order as the sales order screen saves it: six lines, the
// number drawn in the saving batch, header and lines stored and each line's
// quantity taken from its stock line, all in one batch, on a stock table of
// 1,000,000 lines; and changing such an order (stock given back and taken
// again). SQLite and PostgreSQL in one run.
//
//   bench_sellorder [--stock=N] [--pg-port=P] [--no-pg] [--no-sqlite]
//                   [--benchmark_...]
#include "BenchSupport.h"

#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/MD5Ex.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "core/db/BaseSchema.h"
#include "core/db/ConnectionString.h"
#include "core/db/DBModal.h"
#include "core/db/StockSearchIndexes.h"
#include "core/db/UpdateDataBase.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

// Holds the defaults for a run without options; --stock replaces only sizes.stockLines, so the
// other sizes stay as set here.
struct Options {
    StockDataSizes sizes { 1000000, 1000, 1000, 500 };
    int pgPort = 55432;
    bool pg = true;
    bool sqlite = true;
};

// benchTargets drops and recreates the database of this name on each PostgreSQL run, so it must
// never name one whose data matters.
const QString kPgDatabase = QStringLiteral("sd_bench_sellorder");

// The module is owned here and reached elsewhere through the global DataModule1, so a Backend must
// outlive each benchmark that uses it.
struct Backend {
    QString name;
    QString connectionString;
    std::unique_ptr<TDataModule1> module;
    QList<TModelSellOrderDetail> parts; // stock lines the orders sell from

    // Must run before any saving code in a benchmark, because both backends exist at once and the
    // global may still point at the other one.
    void use() { DataModule1 = module.get(); }
};

/// Lines of stock spread over the table, read back as sales lines.
QList<TModelSellOrderDetail> sampleParts(DbConnection& connection, int count)
{
    QList<TModelSellOrderDetail> parts;
    QSqlQuery q(connection.database());
    // Taking each 997th ICID spreads the sample over the whole table instead of its first pages:
    // 1,000,000 lines give 1003 candidates, enough for the 600 asked for.
    q.prepare(QStringLiteral("select PModel, PProductor, PPackage, PProductDate, StoreLocation, CompanyCode from ic "
                             "where ICID % 997 = 0 order by ICID limit ?"));
    q.addBindValue(count);
    if (!q.exec())
        throw DbError(q.lastError().text());
    while (q.next()) {
        TModelSellOrderDetail d;
        d.PModel = q.value(0).toString();
        d.PProductor = q.value(1).toString();
        d.PPackage = q.value(2).toString();
        d.PProductDate = q.value(3).toString();
        d.StoreLocation = q.value(4).toString();
        d.CompanyCode = q.value(5).toString();
        // One piece a line, so the line's amount equals its unit price.
        d.PQuantity = 1;
        d.PPrice = 2.5;
        d.PaymentAmount = 2.5;
        d.PaymentTaxAmount = 2.93;
        parts << d;
    }
    return parts;
}

void prepare(Backend& b, const Options& o)
{
    QElapsedTimer t;
    t.start();
    {
        // The setup connection lives only in this block and is gone before the module is made for
        // the same database.
        DbConnection setup;
        setup.setConnectionString(b.connectionString);
        setup.Open();
        QString error;
        benchCreateSchema(setup);
        generateStockData(setup, o.sizes);
        if (!EnsureStockSearchIndexes(setup, &error))
            throw DbError(error);
        // Gathers planner statistics once the rows are in; without them the timed statements could
        // get plans chosen blindly.
        setup.executeDirect(QStringLiteral("ANALYZE"));
        // 600 lines make 100 orders of six different lines before sixLineOrder starts over.
        b.parts = sampleParts(setup, 600);
        std::fprintf(stderr, "%s: %d stock lines ready in %.1f s\n", qPrintable(b.name), o.sizes.stockLines,
            t.elapsed() / 1000.0);
    }
    b.module = benchDataModule(b.connectionString);
}

// Builds order number n in memory only. OrderCode stays unset, since the number is drawn while
// saving. b.parts must not be empty, because its size is the divisor below.
TModelSellOrderEx sixLineOrder(const Backend& b, int n)
{
    TModelSellOrderEx o;
    o.SalesOrderGUID = NewGuidText();
    o.CompanyCode = QStringLiteral("C0001");
    o.CompanyName = QStringLiteral("华强电子");
    o.SalesStatus = 1;
    o.PayStatus = 2;
    o.PayCurrency = 1;
    o.PayMethod = 1;
    o.DataFrom = 1;
    const QDateTime now = platform::now();
    o.CreateTime = now;
    o.UpdateTime = now;
    o.OrderDate = now;
    o.SalesDate = now;
    o.Deliverdate = now;
    o.AddUserID = CurUserID;
    o.AddUserName = CurUserName;
    for (int i = 0; i < 6; ++i) {
        // Order n takes the six parts from n * 6, wrapping at the end: with 600 parts, n = 2 takes
        // 12 to 17 and n = 100 starts at 0 again. The part is copied, so the GUIDs set next do not
        // touch the sample.
        TModelSellOrderDetail d = b.parts[(n * 6 + i) % b.parts.size()];
        d.SalesOrderDetailGUID = NewGuidText();
        d.SalesOrderGuid = o.SalesOrderGUID;
        o.Stocks << d;
    }
    return o;
}

void addOrderBenchmark(benchmark::State& state, Backend* b)
{
    b->use();
    // Static, so the count runs on over later calls and backends instead of selling the same first
    // parts again.
    static int n = 0;
    // One order untimed first: the steady state, not the first touch.
    TModelSellOrderEx warm = sixLineOrder(*b, n++);
    if (!OrderSaving::addSellOrder(warm)) {
        state.SkipWithError("saving failed");
        return;
    }
    for (auto _ : state) {
        // Building the order is kept out of the time, which leaves addSellOrder alone to be
        // measured.
        state.PauseTiming();
        TModelSellOrderEx order = sixLineOrder(*b, n++);
        state.ResumeTiming();
        if (!OrderSaving::addSellOrder(order)) {
            // SkipWithError does not leave the loop by itself, hence the return.
            state.SkipWithError("saving failed");
            return;
        }
    }
}

void changeOrderBenchmark(benchmark::State& state, Backend* b)
{
    b->use();
    static int n = 5000;
    TModelSellOrderEx order = sixLineOrder(*b, n++);
    if (!OrderSaving::addSellOrder(order)) {
        state.SkipWithError("saving failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The change needs the order as the database now holds it, so that the old lines' stock
        // can be given back; reading it is untimed.
        const TModelSellOrderEx stored = BllSellOrder().GetOrder(order.SalesOrderGUID);
        TModelSellOrderEx changed = sixLineOrder(*b, n++);
        // sixLineOrder made a new order, so it takes over the GUID and code of the saved one, and
        // its lines must be pointed at that GUID too.
        changed.SalesOrderGUID = order.SalesOrderGUID;
        changed.OrderCode = order.OrderCode;
        for (TModelSellOrderDetail& d : changed.Stocks)
            d.SalesOrderGuid = order.SalesOrderGUID;
        state.ResumeTiming();
        if (!OrderSaving::changeSellOrder(changed, stored)) {
            state.SkipWithError("saving failed");
            return;
        }
        order = changed;
    }
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepLocalTimeZone();
    Options o;
    if (!benchReadArguments(argc, argv, &o.sqlite, &o.pg, &o.pgPort,
            [&](const QString& a) { return benchIntOption(a, "stock", &o.sizes.stockLines); }))
        return 1;

    QCoreApplication app(argc, argv);
    benchProgramSetup();

    // Declared before backends, so it is destroyed after them and the folder is removed only when
    // their modules are gone.
    QTemporaryDir dir;
    std::vector<std::unique_ptr<Backend>> backends;
    QList<BenchTarget> targets;
    if (!benchTargets(o.sqlite, o.pg, o.pgPort, dir.filePath(QStringLiteral("bench.db")), kPgDatabase, &targets))
        return 1;
    if (!benchPrepareBackends<Backend>(targets, backends, [&](Backend& b) { prepare(b, o); }))
        return 1;
    for (auto& b : backends) {
        Backend* p = b.get();
        const std::string n = p->name.toStdString();
        // A fixed count makes each backend save equally many orders into its growing tables. Real
        // time is used because PostgreSQL works in a server process whose CPU time is not counted
        // here.
        benchmark::RegisterBenchmark(("SaveSellOrder_6_lines/" + n).c_str(), addOrderBenchmark, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(200)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("ChangeSellOrder_6_lines/" + n).c_str(), changeOrderBenchmark, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(200)
            ->UseRealTime();
    }
    return benchRunAndFinish(backends, o.pg, o.pgPort, kPgDatabase);
}
