// Orders against a growing history: saving a new sales order under a drawn
// number (the day's counter locked, the last order of the day read, the
// number checked against the stored ones) and reading an order with its
// lines, with 1,000 / 100,000 / 1,000,000 sales orders of three lines
// already stored over the past days. Both should cost the same at every
// size. SQLite and PostgreSQL.
//
//   bench_history [--orders=1000,100000,1000000] [--pg-port=P] [--no-pg]
//                 [--no-sqlite] [--benchmark_...]
#include "BenchSupport.h"

#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/MD5Ex.h"
#include "core/bll/OrderUnit.h"
#include "core/db/BaseSchema.h"
#include "core/db/ConnectionString.h"
#include "core/db/DBModal.h"
#include "core/db/UpdateDataBase.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

// Every PostgreSQL size uses this one name, so two sizes cannot exist side by side; use() releases
// one data set before it prepares the next.
const QString kPgDatabase = QStringLiteral("sd_bench_history");

/// Fills the order tables with `orders` sales orders of three lines (of
/// 50,000 different parts), one every 30 seconds up to now (so about 2,900
/// a day), in statements the server runs by itself.
void generateHistory(DbConnection& c, int orders)
{
    const bool pg = c.backend() == DbBackend::PostgreSQL;
    // Both forms yield rows i = 1 to `orders`: PostgreSQL from its own function, SQLite from the
    // recursive query below, which has to stand in front of each insert.
    const QString series = pg ? QStringLiteral("generate_series(1, %1) as s(i)").arg(orders) : QStringLiteral("s");
    const QString with = pg ? QString()
                            : QStringLiteral("with recursive s(i) as (select 1 union all select i + 1 from s where i < "
                                             "%1) ")
                                  .arg(orders);
    // Written without QString::arg: printf's "%012X" would read as one of
    // its place markers.
    const auto guid = [pg](const QString& kind) {
        // Order 26 with kind 0001 becomes {0000001A-0001-0000-0000-00000000001A} on both
        // databases. PostgreSQL's to_hex gives lower case, hence upper(). historyKey() builds the
        // same text, so the two must change together.
        return pg ? QStringLiteral("upper('{' || lpad(to_hex(i), 8, '0') || '-") + kind
                + QStringLiteral("-0000-0000-' || lpad(to_hex(i), 12, '0') || '}')")
                  : QStringLiteral("printf('{%08X-") + kind + QStringLiteral("-0000-0000-%012X}', i, i)");
    };
    // The highest i is 30 seconds old and i = 1 the oldest: 1,000 orders reach back 30,000
    // seconds, a little over eight hours, and 1,000,000 about 347 days.
    const QString created = pg
        ? QStringLiteral("(localtimestamp(3) - make_interval(secs => (%1 - i + 1) * 30))").arg(orders)
        : QStringLiteral("strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime', '-' || ((%1 - i + 1) * 30) || ' "
                         "seconds')")
              .arg(orders);
    const QString day = pg ? QStringLiteral("to_char(%1, 'YYYYMMDD')").arg(created)
                           : QStringLiteral("strftime('%Y%m%d', %1)").arg(created);
    // The last four digits of i: order 12345 gets 2345. The number wraps after 10,000 orders, but
    // a day holds only about 2,880, so date and number together do not repeat.
    const QString seq
        = pg ? QStringLiteral("lpad((i % 10000)::text, 4, '0')") : QStringLiteral("printf('%04d', i % 10000)");
    DbTransaction t(c);
    // All pieces go in through one arg() call, which replaces the markers in a single pass. With
    // chained calls, the %04d or %08X inside an inserted piece would be taken for a marker itself.
    c.executeDirect(QStringLiteral("%1insert into SalesOrder (SalesOrderGUID, OrderCode, CompanyCode, CompanyName, "
                                   "OrderDate, SalesStatus, PayStatus, NeedPay, TaxRate, DataFrom, CreateTime, "
                                   "AddUserID, AddUserName, UpdateTime) select %2, 'HS' || %3 || %4, 'C0001', '客户', "
                                   "%5, 1, 2, 29.25, 17, 1, %5, 1, 'admin', %5 from %6")
                        .arg(with, guid(QStringLiteral("0001")), day, seq, created, series));
    // Each pass adds one line to every order. Order 1 gets parts P4, P5 and P6; order 16666 gets
    // P49999, P0 and P1. The kinds 1001 to 1003 keep the line keys apart, while kind 0001 repeats
    // the order's key as the link.
    for (int line = 1; line <= 3; ++line)
        c.executeDirect(
            QStringLiteral("%1insert into SalesOrderDetail (SalesOrderDetailGUID, PModel, PProductor, "
                           "PPackage, PProductDate, Punit, PQuantity, PPrice, PaymentAmount, "
                           "PaymentTaxAmount, SalesOrderGUID) select %2, 'P' || ((i * 3 + %5) % 50000), 'TI', "
                           "'SOP8', '2024', 'PCS', 10, 2.5, 25, 29.25, %3 from %4")
                .arg(with, guid(QStringLiteral("100%1").arg(line)), guid(QStringLiteral("0001")), series,
                    QString::number(line)));
    if (!t.commit())
        throw DbError(c.lastError());
    c.executeDirect(QStringLiteral("ANALYZE"));
}

// One data set: a back end at one history size. main() only describes it; the data is made when
// use() first needs it. A pgPort above 0 selects PostgreSQL in prepare() and release().
struct Backend {
    QString name;
    QString connectionString;
    std::unique_ptr<TDataModule1> module;
    std::unique_ptr<QTemporaryDir> dir; // SQLite
    int pgPort = 0; // PostgreSQL
    int orders = 0;
};

void prepare(Backend& b)
{
    QElapsedTimer t;
    t.start();
    QString error;
    if (b.pgPort > 0) {
        if (!benchFreshPgDatabase(b.pgPort, kPgDatabase, &error))
            throw DbError(error);
    } else {
        b.dir = std::make_unique<QTemporaryDir>();
        // The SQLite connection string can only be made here, since the folder it points into has
        // just been created.
        b.connectionString = benchSqliteConnection(b.dir->filePath(QStringLiteral("history.db")));
    }
    {
        // The filling connection lives only in this block and is gone before the module connects.
        DbConnection setup;
        setup.setConnectionString(b.connectionString);
        setup.Open();
        benchCreateSchema(setup);
        generateHistory(setup, b.orders);
    }
    std::fprintf(stderr, "%s: %d orders ready in %.1f s\n", qPrintable(b.name), b.orders, t.elapsed() / 1000.0);
    b.module = benchDataModule(b.connectionString);
}

/// Drops the data set of a backend whose benchmarks are done.
void release(Backend& b)
{
    // The order matters: the global is cleared so that it does not point to a deleted module, then
    // the module goes, and only then the folder or database it was connected to. PostgreSQL
    // refuses to drop a database that still has sessions.
    DataModule1 = nullptr;
    b.module.reset();
    b.dir.reset();
    if (b.pgPort > 0)
        benchDropPgDatabase(b.pgPort, kPgDatabase);
}

/// Makes `b` the data set in use (one at a time: a million orders take
/// gigabytes); false after reporting why it could not be made.
bool use(benchmark::State& state, Backend* b)
{
    // Remembers the prepared data set between benchmarks, so saving and reading at one size share
    // it and the costly filling is not repeated.
    static Backend* current = nullptr;
    if (current != b) {
        if (current)
            release(*current);
        // Cleared before preparing: if that throws, no data set counts as current, and the next
        // benchmark prepares its own anew.
        current = nullptr;
        try {
            prepare(*b);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            return false;
        }
        current = b;
    }
    DataModule1 = b->module.get();
    return true;
}

TModelSellOrderEx threeLineOrder()
{
    TModelSellOrderEx o;
    // A fresh key per call lets every iteration store a new order; the lines below must carry the
    // same key to belong to it.
    o.SalesOrderGUID = NewGuidText();
    o.CompanyCode = QStringLiteral("C0001");
    o.CompanyName = QStringLiteral("客户");
    o.TaxRate = 17;
    o.PayStatus = 2;
    // Each line is 10 x 2.5 = 25, or 29.25 with 17 percent tax; three lines make 87.75.
    o.NeedPay = 87.75;
    const QDateTime now = platform::now();
    o.CreateTime = o.UpdateTime = o.OrderDate = o.SalesDate = o.Deliverdate = now;
    o.AddUserID = CurUserID;
    o.AddUserName = CurUserName;
    for (int i = 0; i < 3; ++i) {
        TModelSellOrderDetail d;
        d.SalesOrderDetailGUID = NewGuidText();
        d.SalesOrderGuid = o.SalesOrderGUID;
        d.PModel = QStringLiteral("LM358");
        d.PQuantity = 10;
        d.PPrice = 2.5;
        d.PaymentAmount = 25;
        d.PaymentTaxAmount = 29.25;
        o.Stocks << d;
    }
    return o;
}

void saveBenchmark(benchmark::State& state, Backend* b)
{
    if (!use(state, b))
        return;
    BllSellOrder sales;
    // One order is saved before timing starts, so that the costs of a first save stay out of the
    // result.
    TModelSellOrderEx warm = threeLineOrder();
    if (!sales.AddNewOrder(warm)) {
        state.SkipWithError("saving failed");
        return;
    }
    for (auto _ : state) {
        // Building the order and its keys is not part of what is measured.
        state.PauseTiming();
        TModelSellOrderEx order = threeLineOrder();
        state.ResumeTiming();
        if (!sales.AddNewOrder(order)) {
            state.SkipWithError("saving failed");
            return;
        }
    }
}

/// The key of the i-th generated order (1-based).
QString historyKey(int i)
{
    // Must match the keys generated in SQL letter for letter. arg() writes hexadecimal digits in
    // lower case, so the whole text is raised: 26 gives 0000001A in the first group.
    return QStringLiteral("{%1-0001-0000-0000-%2}")
        .arg(i, 8, 16, QLatin1Char('0'))
        .arg(i, 12, 16, QLatin1Char('0'))
        .toUpper();
}

void readBenchmark(benchmark::State& state, Backend* b)
{
    if (!use(state, b))
        return;
    BllSellOrder sales;
    // The fixed seed draws the same sequence of orders on both back ends at a given size, which
    // keeps their results comparable.
    QRandomGenerator rng(11);
    for (auto _ : state) {
        // bounded(n) yields 0 to n - 1, so adding 1 covers exactly the generated orders; those
        // added by the save benchmark are not read.
        const QString key = historyKey(1 + int(rng.bounded(b->orders)));
        const TModelSellOrderEx o = sales.GetOrder(key);
        // A key that finds nothing would otherwise pass as a very fast read.
        if (o.Stocks.size() != 3) {
            state.SkipWithError(
                qPrintable(QStringLiteral("order %1 read with %2 lines").arg(key).arg(o.Stocks.size())));
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepLocalTimeZone();
    QList<int> sizes { 1000, 100000, 1000000 };
    int pgPort = 55432;
    bool pg = true;
    bool sqlite = true;
    const auto own = [&sizes](const QString& a) {
        if (!a.startsWith(QLatin1String("--orders=")))
            return false;
        // A given list replaces the default sizes: --orders=500,2000 leaves just those two. The 9
        // below is the length of "--orders=".
        sizes.clear();
        for (const QString& n : a.mid(9).split(QLatin1Char(',')))
            sizes << n.toInt();
        return true;
    };
    if (!benchReadArguments(argc, argv, &sqlite, &pg, &pgPort, own))
        return 1;

    QCoreApplication app(argc, argv);
    benchProgramSetup();

    std::vector<std::unique_ptr<Backend>> backends;
    for (int orders : sizes) {
        for (const bool onPg : { false, true }) {
            if ((onPg && !pg) || (!onPg && !sqlite))
                continue;
            auto b = std::make_unique<Backend>();
            b->orders = orders;
            b->name = onPg ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
            if (onPg) {
                b->pgPort = pgPort;
                b->connectionString = benchPgConnection(pgPort, kPgDatabase);
            }
            const std::string suffix = "/" + b->name.toStdString() + "/" + std::to_string(orders);
            // The benchmarks keep a plain pointer; the object stays where it is when its owner
            // moves into the vector below. Saving is registered first, so reading finds 301 more
            // orders than were generated: one warm-up and 300 timed.
            benchmark::RegisterBenchmark(("SaveNumberedOrder_3_lines" + suffix).c_str(), saveBenchmark, b.get())
                ->Unit(benchmark::kMillisecond)
                ->Iterations(300)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("ReadOrder" + suffix).c_str(), readBenchmark, b.get())
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1000)
                ->UseRealTime();
            backends.push_back(std::move(b));
        }
    }
    // The data sets are prepared inside this call, before each benchmark's timed loop.
    benchmark::RunSpecifiedBenchmarks();
    // Frees the data set still in use while the application object exists. Those released earlier
    // pass through again, with their pointers already empty.
    for (auto& b : backends)
        release(*b);
    benchmark::Shutdown();
    return 0;
}
