// Stock search and stock adding at the scale IC traders work at, on SQLite
// and PostgreSQL in one run: QryStock for prefix, exact and contains
// keywords with its joins and counts, the same searches without the
// part-number indexes, and adding 10,000 lines in a batch.
//
//   bench_stock [--stock=N] [--sales=N] [--inquiries=N] [--companies=N]
//               [--top=N] [--pg-port=P] [--sqlite-cache-mb=N] [--sqlite-file=F]
//               [--no-pg] [--no-sqlite] [--keep]
//
// --keep reuses a data set left by an earlier run with --keep (the SQLite
// file named by --sqlite-file, the PostgreSQL database) and leaves it behind.
//               [--benchmark_...]
#include "StockDataGenerator.h"

#include "core/BaseSchema.h"
#include "core/ConnectionString.h"
#include "core/DBModal.h"
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/MD5Ex.h"
#include "core/StockSearchIndexes.h"
#include "core/UpdateDataBase.h"
#include "core/bll/SimpleICUnit.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

struct Options {
    StockDataSizes sizes;
    int top = 200;
    int pgPort = 55432;
    int sqliteCacheMb = 0; // the SQLite page cache; 0: the connection's own setting
    QString sqliteFile; // empty: a temporary file
    bool pg = true;
    bool sqlite = true;
    bool keep = false;
};

const QString kPgDatabase = QStringLiteral("sd_bench_stock");

/// Keywords sampled per kind of search.
constexpr int kKeywords = 50;

/// One back end with its generated data set.
struct Backend {
    QString name;
    QString connectionString;
    std::unique_ptr<TDataModule1> module;
    StockKeywords keywords;
    bool keywordIndexes = true;

    DbConnection& conn() { return *module->DBOperate->GetConn(); }

    void use() { DataModule1 = module.get(); }

    void setKeywordIndexes(bool want)
    {
        if (want == keywordIndexes)
            return;
        QString error;
        const bool ok = want ? EnsureStockSearchIndexes(*module->ADOConnection1, &error)
                             : DropStockSearchIndexes(*module->ADOConnection1, true, &error);
        if (!ok)
            std::fprintf(stderr, "%s: indexes: %s\n", qPrintable(name), qPrintable(error));
        keywordIndexes = want;
    }
};

bool hasStockData(DbConnection& connection)
{
    QSqlQuery q(connection.database());
    return q.exec(QStringLiteral("select 1 from ic limit 1")) && q.next();
}

void prepare(Backend& b, const Options& o)
{
    QElapsedTimer t;
    t.start();
    {
        DbConnection setup;
        setup.setConnectionString(b.connectionString);
        setup.Open();
        QString error;
        if (o.keep && hasStockData(setup)) {
            std::fprintf(stderr, "%s: reusing the data set\n", qPrintable(b.name));
            // An earlier run may have stopped with the search indexes dropped.
            if (!EnsureStockSearchIndexes(setup, &error))
                throw DbError(error);
            setup.executeDirect(QStringLiteral("ANALYZE"));
        } else {
            if (!BaseSchema::create(setup, QStringLiteral("admin"), MD5Hex(QStringLiteral("admin")), &error))
                throw DbError(error);
            const SchemaUpgradeResult upgrade = RunSchemaUpgrade(setup, QStringLiteral("admin"));
            if (!upgrade.completed)
                throw DbError(upgrade.error);
            generateStockData(setup, o.sizes);
            const qint64 generated = t.elapsed();
            if (!EnsureStockSearchIndexes(setup, &error))
                throw DbError(error);
            setup.executeDirect(QStringLiteral("ANALYZE"));
            std::fprintf(stderr,
                "%s: %d stock lines, %d sales lines, %d inquiries, %d companies: data %.1f s, indexes %.1f s\n",
                qPrintable(b.name), o.sizes.stockLines, o.sizes.salesLines, o.sizes.inquiries, o.sizes.companies,
                generated / 1000.0, (t.elapsed() - generated) / 1000.0);
        }
        b.keywords = sampleKeywords(setup, kKeywords);
    }
    b.module = std::make_unique<TDataModule1>();
    b.module->ADOConnection1->setConnectionString(b.connectionString);
    b.module->ADOConnection1->Open();
    if (o.sqliteCacheMb > 0 && b.conn().backend() == DbBackend::SQLite) {
        b.conn().executeDirect(QStringLiteral("PRAGMA cache_size = -%1").arg(o.sqliteCacheMb * 1024));
    }
}

const char* matchName(StockSearch::Match m)
{
    switch (m) {
    case StockSearch::Match::Prefix:
        return "prefix";
    case StockSearch::Match::Exact:
        return "exact";
    case StockSearch::Match::Contains:
        return "contains";
    }
    return "";
}

void searchBenchmark(benchmark::State& state, Backend* b, StockSearch::Match match, bool indexed, int top)
{
    b->use();
    b->setKeywordIndexes(indexed);
    const QStringList& words = match == StockSearch::Match::Prefix ? b->keywords.prefix
        : match == StockSearch::Match::Exact                       ? b->keywords.exact
                                                                   : b->keywords.contains;
    if (words.isEmpty()) {
        state.SkipWithError("no keywords");
        return;
    }
    DbQuery q;
    const auto search = [&](const QString& word) {
        const StockSearch::Condition c = StockSearch::keywordCondition(b->conn(), word, match);
        // Without the indexes the search is the plain condition: reading
        // the part-number order of each arm would need the whole table
        // sorted, where the plain form stops at the first `top` matches.
        const bool ok = indexed ? BllSimpleIC::QryStock(top, c, q) : BllSimpleIC::QryStock(top, c.sql, c.params, q);
        const int found = q.RecordCount();
        q.Close();
        return ok ? found : -1;
    };
    // One untimed pass over the keywords the timed runs will use, with and
    // without the indexes alike: the measure is a server whose pages are in
    // memory, as on a desk that searches all day, not the first read of
    // each page from the file.
    const qsizetype used = std::min<qsizetype>(words.size(), qsizetype(state.max_iterations));
    for (qsizetype i = 0; i < used; ++i)
        search(words[i]);
    qsizetype next = 0;
    std::int64_t rows = 0;
    for (auto _ : state) {
        const int found = search(words[next++ % words.size()]);
        if (found < 0) {
            state.SkipWithError("QryStock failed");
            return;
        }
        rows += found;
    }
    state.counters["rows"] = benchmark::Counter(double(rows), benchmark::Counter::kAvgIterations);
}

QList<TModelsimpleIC> newLines(int batch, int count)
{
    QList<TModelsimpleIC> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i) {
        TModelsimpleIC v;
        // Mostly new part numbers, every fifth a part already held.
        v.PModel = i % 5 == 0 ? generatedPartNumber(20240601, i) : QStringLiteral("NEW%1-%2").arg(batch).arg(i);
        v.PProductor = QStringLiteral("TI");
        v.PPackage = QStringLiteral("SOP8");
        v.PProductDate = QStringLiteral("2024");
        v.StoreLocation = QStringLiteral("N01");
        v.CompanyCode = QStringLiteral("S0001");
        v.PQuantity = 100;
        v.PCostPrice = 0.5;
        v.PPrice = 0.6;
        v.AddUserID = 1;
        v.UpdateUserID = 1;
        list << v;
    }
    return list;
}

int maxLineId(DbConnection& connection)
{
    QSqlQuery q(connection.database());
    return q.exec(QStringLiteral("select coalesce(max(ICID), 0) from ic")) && q.next() ? q.value(0).toInt() : 0;
}

/// Removes the lines an adding benchmark made, so a kept data set stays as
/// generated: lines appended run after run would make their part numbers a
/// large family stored at the end of the table, which no real search sees.
void removeLinesAfter(Backend* b, int lastId)
{
    QSqlQuery q(b->conn().database());
    q.prepare(QStringLiteral("delete from ic where ICID > ?"));
    q.addBindValue(lastId);
    if (!q.exec())
        std::fprintf(stderr, "%s: removing added lines: %s\n", qPrintable(b->name), qPrintable(q.lastError().text()));
    q.finish();
    b->conn().executeDirect(b->conn().backend() == DbBackend::PostgreSQL ? QStringLiteral("VACUUM ANALYZE ic")
                                                                         : QStringLiteral("ANALYZE ic"));
}

/// Batches of new part numbers differ between runs, so a kept data set
/// gets new lines again.
int firstBatch()
{
    return int(QDateTime::currentSecsSinceEpoch() % 100000) * 10000;
}

void addBatchBenchmark(benchmark::State& state, Backend* b)
{
    b->use();
    b->setKeywordIndexes(true);
    static int batch = firstBatch();
    const int lastId = maxLineId(b->conn());
    // One batch untimed first: the steady rate, not the first touch of the
    // table's pages after the searches.
    QList<TModelsimpleIC> warmUp = newLines(++batch, 10000);
    BllSimpleIC::Add(warmUp);
    for (auto _ : state) {
        state.PauseTiming();
        QList<TModelsimpleIC> lines = newLines(++batch, 10000);
        state.ResumeTiming();
        if (!BllSimpleIC::Add(lines)) {
            state.SkipWithError("Add failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    removeLinesAfter(b, lastId);
}

void addSimpleLoopBenchmark(benchmark::State& state, Backend* b)
{
    b->use();
    b->setKeywordIndexes(true);
    static int batch = firstBatch() + 1000;
    const int lastId = maxLineId(b->conn());
    for (auto _ : state) {
        state.PauseTiming();
        QList<TModelsimpleIC> lines = newLines(++batch, 10000);
        state.ResumeTiming();
        BllSimpleIC::StartBatch();
        for (TModelsimpleIC& v : lines)
            BllSimpleIC::AddSimple(true, v);
        BllSimpleIC::CommitBatch();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    removeLinesAfter(b, lastId);
}

} // namespace

int main(int argc, char** argv)
{
    // As the desktop program does at its start.
    platform::keepLocalTimeZone();
    // Our options first; the rest goes to Google Benchmark.
    Options o;
    const auto own = [&o](const QString& a) {
        if (benchIntOption(a, "stock", &o.sizes.stockLines) || benchIntOption(a, "sales", &o.sizes.salesLines)
            || benchIntOption(a, "inquiries", &o.sizes.inquiries) || benchIntOption(a, "companies", &o.sizes.companies)
            || benchIntOption(a, "top", &o.top) || benchIntOption(a, "sqlite-cache-mb", &o.sqliteCacheMb))
            return true;
        if (a.startsWith(QLatin1String("--sqlite-file=")))
            o.sqliteFile = a.mid(14);
        else if (a == QLatin1String("--keep"))
            o.keep = true;
        else
            return false;
        return true;
    };
    if (!benchReadArguments(argc, argv, &o.sqlite, &o.pg, &o.pgPort, own))
        return 1;

    QCoreApplication app(argc, argv);
    benchProgramSetup();

    QTemporaryDir dir;
    std::vector<std::unique_ptr<Backend>> backends;
    if (o.sqlite) {
        auto b = std::make_unique<Backend>();
        b->name = QStringLiteral("sqlite");
        b->connectionString
            = benchSqliteConnection(o.sqliteFile.isEmpty() ? dir.filePath(QStringLiteral("bench.db")) : o.sqliteFile);
        backends.push_back(std::move(b));
    }
    if (o.pg) {
        QString error;
        const bool reuse = o.keep
            && benchPgAdmin(o.pgPort,
                QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = '%1') "
                               "THEN RAISE EXCEPTION 'none'; END IF; END$$")
                    .arg(kPgDatabase),
                &error);
        if (!reuse && !benchFreshPgDatabase(o.pgPort, kPgDatabase, &error)) {
            std::fprintf(stderr, "postgresql on 127.0.0.1:%d: %s\n", o.pgPort, qPrintable(error));
            return 1;
        }
        auto b = std::make_unique<Backend>();
        b->name = QStringLiteral("postgresql");
        b->connectionString = benchPgConnection(o.pgPort, kPgDatabase);
        backends.push_back(std::move(b));
    }
    try {
        for (auto& b : backends)
            prepare(*b, o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data set failed: %s\n", e.what());
        return 1;
    }

    using M = StockSearch::Match;
    for (auto& b : backends) {
        Backend* p = b.get();
        const std::string n = p->name.toStdString();
        // Both measure every keyword equally often (the searches without
        // the indexes once each), so their means compare the same keywords.
        for (M m : { M::Prefix, M::Exact, M::Contains })
            benchmark::RegisterBenchmark(
                ("QryStock/" + n + "/" + matchName(m) + "/indexed").c_str(), searchBenchmark, p, m, true, o.top)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(4 * kKeywords)
                ->UseRealTime();
        for (M m : { M::Prefix, M::Exact, M::Contains })
            benchmark::RegisterBenchmark(("QryStock/" + n + "/" + matchName(m) + "/no_keyword_indexes").c_str(),
                searchBenchmark, p, m, false, o.top)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(kKeywords)
                ->UseRealTime();
        // Ten batches: PostgreSQL merges a trigram index's pending entries
        // into the index every second batch or so, and the mean should
        // carry that work in its true share.
        benchmark::RegisterBenchmark(("Add_10000_lines/" + n).c_str(), addBatchBenchmark, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("AddSimple_loop_10000_lines/" + n).c_str(), addSimpleLoopBenchmark, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DataModule1 = nullptr;
    backends.clear();
    if (o.pg && !o.keep)
        benchDropPgDatabase(o.pgPort, kPgDatabase);
    return 0;
}
