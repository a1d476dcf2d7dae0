// Stock search and stock adding at the scale IC traders work at, on SQLite
// and PostgreSQL in one run, each next to what the database does without the
// program in the way:
// - QryStock for prefix, exact and contains keywords with its joins and
//   counts: every keyword timed several times (median, 99th percentile,
//   slowest), and once without the part-number indexes (the plain scan); the
//   ratio plain / indexed is given per keyword (its least and its median);
// - adding a list of 10,000 lines (BllSimpleIC::Add) next to the same kind of
//   rows loaded by the database's own tool (sqlite3's .import, psql's \copy)
//   into the same table with its indexes and triggers;
// - 10,000 AddSimple calls in one batch next to 10,000 single-row inserts of
//   one prepared statement in one batch.
//
//   bench_stock [--stock=N] [--sales=N] [--inquiries=N] [--companies=N]
//               [--top=N] [--pg-port=P] [--pg-database=NAME]
//               [--sqlite-cache-mb=N] [--sqlite-file=F]
//               [--no-pg] [--no-sqlite] [--keep] [--indexed-only]
//               [--kinds=prefix,exact,contains] [--per-keyword] [--benchmark_...]
//
// --indexed-only leaves out the plain scans (and so the ratios); --kinds
// measures only the kinds of search named; --per-keyword prints every
// keyword's median indexed time, plain time and ratio.
// --keep reuses a data set left by an earlier run with --keep (the SQLite
// file named by --sqlite-file, the PostgreSQL database) and leaves it behind.
#include "BenchSupport.h"

#include "core/CsvFile.h"
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/MD5Ex.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/BaseSchema.h"
#include "core/db/ConnectionString.h"
#include "core/db/DBModal.h"
#include "core/db/StockSearchIndexes.h"
#include "core/db/UpdateDataBase.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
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
    QString pgDatabase = QStringLiteral("sd_bench_stock");
};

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
            benchCreateSchema(setup);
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
    b.module = benchDataModule(b.connectionString);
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

bool g_plainScans = true; // --indexed-only: without the plain scans and ratios
bool g_perKeyword = false; // --per-keyword: every keyword's times
QStringList g_kinds { QStringLiteral("prefix"), QStringLiteral("exact"), QStringLiteral("contains") }; // --kinds

/// Times of one kind of search: every indexed search and, per keyword, the
/// median indexed time and the plain scan's time.
struct SearchTimes {
    std::vector<double> indexed;
    std::vector<double> keywordMedian;
    std::vector<double> plain;
};

/// Each keyword is searched kRepeats times with the indexes (after one
/// untimed pass: pages in memory, as on a desk that searches all day) and
/// once without them.
constexpr int kRepeats = 5;

void searchesBenchmark(benchmark::State& state, Backend* b, int top)
{
    b->use();
    using M = StockSearch::Match;
    std::vector<M> kinds;
    for (M m : { M::Prefix, M::Exact, M::Contains })
        if (g_kinds.contains(QLatin1String(matchName(m))))
            kinds.push_back(m);
    std::map<M, SearchTimes> times;
    DbQuery q;
    bool failed = false;
    const auto search = [&](const QString& word, M match, bool indexed) {
        QElapsedTimer t;
        t.start();
        const StockSearch::Condition c = StockSearch::keywordCondition(b->conn(), word, match);
        // Without the indexes the search is the plain condition: reading
        // the part-number order of each arm would need the whole table
        // sorted, where the plain form stops at the first `top` matches.
        const bool ok = indexed ? BllSimpleIC::QryStock(top, c, q) : BllSimpleIC::QryStock(top, c.sql, c.params, q);
        q.Close();
        failed = failed || !ok;
        return benchElapsedMs(t);
    };
    const auto wordsOf = [&](M m) -> const QStringList& {
        return m == M::Prefix ? b->keywords.prefix : m == M::Exact ? b->keywords.exact : b->keywords.contains;
    };
    for (auto _ : state) {
        b->setKeywordIndexes(true);
        for (M m : kinds) {
            const QStringList& words = wordsOf(m);
            SearchTimes& st = times[m];
            for (const QString& w : words)
                search(w, m, true);
            std::vector<std::vector<double>> per(std::size_t(words.size()));
            for (int r = 0; r < kRepeats; ++r) {
                for (qsizetype i = 0; i < words.size(); ++i) {
                    const double ms = search(words[i], m, true);
                    per[std::size_t(i)].push_back(ms);
                    st.indexed.push_back(ms);
                }
            }
            for (const auto& p : per)
                st.keywordMedian.push_back(benchQuantile(p, 0.5));
        }
        if (!g_plainScans)
            continue;
        b->setKeywordIndexes(false);
        for (M m : kinds) {
            const QStringList& words = wordsOf(m);
            search(words.value(0), m, false); // the table's pages into memory
            for (const QString& w : words)
                times[m].plain.push_back(search(w, m, false));
        }
        b->setKeywordIndexes(true);
    }
    if (failed) {
        state.SkipWithError("QryStock failed");
        return;
    }
    std::printf("\nQryStock on %s, top %d, %d keywords of each kind, each %d times indexed and once plain (ms):\n",
        qPrintable(b->name), top, kKeywords, kRepeats);
    std::printf("  %-9s %8s %8s %8s %10s %10s %12s\n", "", "median", "p99", "slowest", "plain med", "ratio min",
        "ratio median");
    for (M m : kinds) {
        const SearchTimes& st = times[m];
        std::vector<double> ratios;
        for (std::size_t i = 0; i < st.plain.size() && i < st.keywordMedian.size(); ++i)
            ratios.push_back(st.plain[i] / std::max(st.keywordMedian[i], 1e-6));
        const double p50 = benchQuantile(st.indexed, 0.5);
        const double p99 = benchQuantile(st.indexed, 0.99);
        std::printf("  %-9s %8.2f %8.2f %8.2f %10.1f %10.2f %12.1f\n", matchName(m), p50, p99,
            benchQuantile(st.indexed, 1.0), benchQuantile(st.plain, 0.5), benchQuantile(ratios, 0.0),
            benchQuantile(ratios, 0.5));
        const std::string n = matchName(m);
        state.counters[n + "_p50_ms"] = p50;
        state.counters[n + "_p99_ms"] = p99;
        state.counters[n + "_ratio_min"] = benchQuantile(ratios, 0.0);
        state.counters[n + "_ratio_med"] = benchQuantile(ratios, 0.5);
        const QStringList& words = wordsOf(m);
        if (g_perKeyword)
            for (std::size_t i = 0; i < st.keywordMedian.size(); ++i)
                std::printf("    %-10s %8.2f ms indexed %10.2f ms plain %9.1f\n",
                    qPrintable(QLatin1Char('"') + words.value(qsizetype(i)) + QLatin1Char('"')), st.keywordMedian[i],
                    i < st.plain.size() ? st.plain[i] : 0.0, i < ratios.size() ? ratios[i] : 0.0);
        for (std::size_t i = 0; i < ratios.size(); ++i)
            if (ratios[i] < 1.0)
                std::printf("    slower than the plain scan: \"%s\" %.2f ms indexed, %.2f ms plain\n",
                    qPrintable(words.value(qsizetype(i))), st.keywordMedian[i], st.plain[i]);
    }
    std::fflush(stdout);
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

int g_pgPort = 55432;
QString g_pgDatabase;
QString g_sqliteFile;

// The columns the raw loaders and inserts fill: those a new line gets.
const char* const kRawColumns[] = { "ICGUID", "PModel", "PProductor", "PProductDate", "PPackage", "PQuantity",
    "PCostPrice", "PPrice", "StoreLocation", "CompanyCode", "AddUserID", "UpdateUserID", "UpdateTime" };

QVariantList rawValues(const TModelsimpleIC& v, const QString& guid, const QString& time)
{
    return { guid, v.PModel, v.PProductor, v.PProductDate, v.PPackage, v.PQuantity, v.PCostPrice, v.PPrice,
        v.StoreLocation, v.CompanyCode, v.AddUserID, v.UpdateUserID, time };
}

/// Loads `lines` with the back end's own tool, as the tool's manual has it:
/// sqlite3's .import of a CSV file into the table (every column, in table
/// order), psql's \copy of a CSV file. The time from start to finish of the
/// tool in ms; negative when it failed.
double rawLoad(Backend* b, const QList<TModelsimpleIC>& lines, const QString& folder)
{
    const bool pg = b->conn().backend() == DbBackend::PostgreSQL;
    const QString file = folder + QStringLiteral("/rows.csv");
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    QStringList tableColumns;
    if (!pg) {
        QSqlQuery c(b->conn().database());
        c.exec(QStringLiteral("select * from ic limit 0"));
        for (int i = 0; i < c.record().count(); ++i)
            tableColumns << c.record().fieldName(i);
    }
    int id = pg ? 0 : maxLineId(b->conn());
    QByteArray csv;
    for (const TModelsimpleIC& v : lines) {
        const QVariantList values = rawValues(v, NewGuidText(), time);
        QStringList fields;
        const auto add = [&fields](const QVariant& value) { fields << CsvFile::quoteField(value.toString()); };
        if (pg) {
            for (const QVariant& value : values)
                add(value);
        } else {
            for (const QString& column : tableColumns) {
                int k = 0;
                for (; k < int(std::size(kRawColumns)); ++k)
                    if (column.compare(QLatin1String(kRawColumns[k]), Qt::CaseInsensitive) == 0)
                        break;
                if (column.compare(QLatin1String("ICID"), Qt::CaseInsensitive) == 0)
                    add(++id);
                else
                    add(k < int(std::size(kRawColumns)) ? values[k] : QVariant(QString()));
            }
        }
        csv += fields.join(QLatin1Char(',')).toUtf8() + '\n';
    }
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size())
        return -1;
    out.close();
    QProcess p;
    QStringList columns;
    for (const char* c : kRawColumns)
        columns << QLatin1String(c);
    QByteArray script;
    if (pg) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("sdtest"));
        p.setProcessEnvironment(env);
        script = QStringLiteral("\\copy ic (%1) from '%2' with (format csv)\n")
                     .arg(columns.join(QStringLiteral(", ")), file)
                     .toUtf8();
        p.setProgram(QStringLiteral("psql"));
        p.setArguments(
            { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(g_pgPort),
                QStringLiteral("-U"), QStringLiteral("sdtest"), QStringLiteral("-d"), g_pgDatabase });
    } else {
        script = QStringLiteral(".import --csv '%1' ic\n").arg(file).toUtf8();
        p.setProgram(QStringLiteral("sqlite3"));
        p.setArguments({ g_sqliteFile });
    }
    QElapsedTimer t;
    t.start();
    p.start();
    if (!p.waitForStarted())
        return -1;
    p.write(script);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const double ms = benchElapsedMs(t);
    const QByteArray errors = p.readAllStandardError();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !errors.trimmed().isEmpty()) {
        std::fprintf(stderr, "%s: the tool failed: %s\n", qPrintable(b->name), errors.constData());
        return -1;
    }
    return ms;
}

constexpr int kBatchLines = 10000;
constexpr int kBatches = 5;

void reportRates(benchmark::State& state, const char* what, const char* rawWhat, const std::vector<double>& ours,
    const std::vector<double>& raw, const QString& name)
{
    const double oursRate = kBatchLines / (benchQuantile(ours, 0.5) / 1000.0);
    const double rawRate = kBatchLines / (benchQuantile(raw, 0.5) / 1000.0);
    state.counters["lines_per_s"] = oursRate;
    state.counters["raw_lines_per_s"] = rawRate;
    state.counters["ratio"] = oursRate / rawRate;
    std::printf("\n%s on %s: %.0f lines/s; %s: %.0f lines/s; ratio %.2f (medians of %d batches of %d)\n", what,
        qPrintable(name), oursRate, rawWhat, rawRate, oursRate / rawRate, int(ours.size()), kBatchLines);
    std::fflush(stdout);
}

void addListBenchmark(benchmark::State& state, Backend* b)
{
    b->use();
    b->setKeywordIndexes(true);
    static int batch = firstBatch();
    const int lastId = maxLineId(b->conn());
    QTemporaryDir folder;
    std::vector<double> ours;
    std::vector<double> raw;
    for (auto _ : state) {
        // The tool first, then the program, each with one untimed batch:
        // the tool's writes make the program's connection read its pages
        // again, so the two do not take turns batch by batch.
        rawLoad(b, newLines(++batch, kBatchLines), folder.path());
        for (int i = 0; i < kBatches; ++i) {
            const double ms = rawLoad(b, newLines(++batch, kBatchLines), folder.path());
            if (ms < 0) {
                state.SkipWithError("the tool failed");
                return;
            }
            raw.push_back(ms);
        }
        QList<TModelsimpleIC> warmUp = newLines(++batch, kBatchLines);
        BllSimpleIC::Add(warmUp);
        for (int i = 0; i < kBatches; ++i) {
            QList<TModelsimpleIC> lines = newLines(++batch, kBatchLines);
            QElapsedTimer t;
            t.start();
            if (!BllSimpleIC::Add(lines)) {
                state.SkipWithError("Add failed");
                return;
            }
            ours.push_back(benchElapsedMs(t));
        }
    }
    reportRates(state, "Adding a list (BllSimpleIC::Add)",
        b->conn().backend() == DbBackend::PostgreSQL ? "psql \\copy" : "sqlite3 .import", ours, raw, b->name);
    removeLinesAfter(b, lastId);
}

/// One prepared single-row insert after the other in one batch: what a
/// program that only stores rows can do through the same driver.
double rawInserts(Backend* b, const QList<TModelsimpleIC>& lines)
{
    QStringList columns;
    QStringList marks;
    for (const char* c : kRawColumns) {
        columns << QLatin1String(c);
        marks << QStringLiteral("?");
    }
    const QString time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    QElapsedTimer t;
    t.start();
    QSqlDatabase db = b->conn().database();
    if (!db.transaction())
        return -1;
    {
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("insert into ic (%1) values (%2)")
                           .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
            return -1;
        for (const TModelsimpleIC& v : lines) {
            const QVariantList values = rawValues(v, NewGuidText(), time);
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, values[i]);
            if (!q.exec()) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(b->name), qPrintable(q.lastError().text()));
                db.rollback();
                return -1;
            }
        }
    }
    if (!db.commit())
        return -1;
    return benchElapsedMs(t);
}

void addSimpleBenchmark(benchmark::State& state, Backend* b)
{
    b->use();
    b->setKeywordIndexes(true);
    static int batch = firstBatch() + 1000;
    const int lastId = maxLineId(b->conn());
    std::vector<double> ours;
    std::vector<double> raw;
    const auto addSimple = [&](QList<TModelsimpleIC> lines) {
        QElapsedTimer t;
        t.start();
        BllSimpleIC::StartBatch();
        bool ok = true;
        for (TModelsimpleIC& v : lines)
            ok = BllSimpleIC::AddSimple(true, v) && ok;
        BllSimpleIC::CommitBatch();
        return ok ? benchElapsedMs(t) : -1.0;
    };
    for (auto _ : state) {
        rawInserts(b, newLines(++batch, 2000));
        addSimple(newLines(++batch, 2000));
        // Taking turns: both run on the same connection and pages.
        for (int i = 0; i < 2; ++i) {
            const double r = rawInserts(b, newLines(++batch, kBatchLines));
            const double o = addSimple(newLines(++batch, kBatchLines));
            if (r < 0 || o < 0) {
                state.SkipWithError("a batch failed");
                return;
            }
            raw.push_back(r);
            ours.push_back(o);
        }
    }
    reportRates(state, "AddSimple one by one in a batch", "prepared single-row inserts", ours, raw, b->name);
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
        else if (a.startsWith(QLatin1String("--pg-database=")))
            o.pgDatabase = a.mid(14);
        else if (a == QLatin1String("--indexed-only"))
            g_plainScans = false;
        else if (a == QLatin1String("--per-keyword"))
            g_perKeyword = true;
        else if (a.startsWith(QLatin1String("--kinds=")))
            g_kinds = a.mid(8).split(QLatin1Char(','));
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
    g_pgPort = o.pgPort;
    g_pgDatabase = o.pgDatabase;
    g_sqliteFile = o.sqliteFile.isEmpty() ? dir.filePath(QStringLiteral("bench.db")) : o.sqliteFile;
    if (o.sqlite) {
        auto b = std::make_unique<Backend>();
        b->name = QStringLiteral("sqlite");
        b->connectionString = benchSqliteConnection(g_sqliteFile);
        backends.push_back(std::move(b));
    }
    if (o.pg) {
        QString error;
        const bool reuse = o.keep
            && benchPgAdmin(o.pgPort,
                QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = '%1') "
                               "THEN RAISE EXCEPTION 'none'; END IF; END$$")
                    .arg(o.pgDatabase),
                &error);
        if (!reuse && !benchFreshPgDatabase(o.pgPort, o.pgDatabase, &error)) {
            std::fprintf(stderr, "postgresql on 127.0.0.1:%d: %s\n", o.pgPort, qPrintable(error));
            return 1;
        }
        auto b = std::make_unique<Backend>();
        b->name = QStringLiteral("postgresql");
        b->connectionString = benchPgConnection(o.pgPort, o.pgDatabase);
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
        const std::string n = p->name.toStdString();
        benchmark::RegisterBenchmark(("QryStock/" + n).c_str(), searchesBenchmark, p, o.top)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Add_list_10000_lines/" + n).c_str(), addListBenchmark, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("AddSimple_10000_lines/" + n).c_str(), addSimpleBenchmark, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    return benchRunAndFinish(backends, o.pg && !o.keep, o.pgPort, o.pgDatabase);
}
