// The inquiry tab on 200,000 inquiries: a find until the grid has the rows
// of its first screen, for an administrator (every inquiry) and for an
// ordinary user (their own); and the reminder query that every desk runs
// every 20 seconds, on the same data. SQLite and PostgreSQL in one run.
//
//   bench_quoteprice [--inquiries=N] [--pg-port=P] [--no-pg] [--no-sqlite]
//                    [--benchmark_...]
#include "BenchSupport.h"

#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/MD5Ex.h"
#include "core/db/BaseSchema.h"
#include "core/db/DBModal.h"
#include "core/db/UpdateDataBase.h"
#include "desk/shell/PopupUnit.h"
#include "platform/Clock.h"
#include "trading/inquiries/QuotePriceListModel.h"
#include "trading/inquiries/QuotePriceQryUnit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

struct Options {
    StockDataSizes sizes { 20000, 2000, 200000, 500 };
    int pgPort = 55432;
    bool pg = true;
    bool sqlite = true;
};

const QString kPgDatabase = QStringLiteral("sd_bench_quoteprice");
/// The ordinary user of the data set: one inquiry in fifty is theirs.
constexpr int kClerk = 2;

struct Backend {
    QString name;
    QString connectionString;
    std::unique_ptr<TDataModule1> module;

    void use() { DataModule1 = module.get(); }
};

void exec(DbConnection& c, const QString& sql)
{
    QSqlQuery q(c.database());
    if (!q.exec(sql))
        throw DbError(q.lastError().text());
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
        benchCreateSchema(setup);
        generateStockData(setup, o.sizes);
        // The clerk's share, quoted or open; a few hundred notices; a few
        // thousand unpaid orders, some due.
        exec(setup,
            QStringLiteral("update QuotePrice set AddUserID = 2, AddUserName = 'clerk', UpdateUserID = 2 "
                           "where QuotePriceID % 50 = 0"));
        exec(setup, QStringLiteral("update SalesOrder set PayStatus = 2, AddUserID = 2 where SalesOrderID % 3 = 0"));
        exec(setup,
            QStringLiteral("insert into NoticeInfo (noticeguid, title, message, createtime, receuserid, "
                           "noticetype) select QuotePriceGUID, 'notice', QuotePriceGUID, CreateTime, "
                           "QuotePriceID % 7, 6 from QuotePrice where QuotePriceID % 100 = 0"));
        exec(setup, QStringLiteral("ANALYZE"));
        std::fprintf(
            stderr, "%s: %d inquiries ready in %.1f s\n", qPrintable(b.name), o.sizes.inquiries, t.elapsed() / 1000.0);
    }
    b.module = benchDataModule(b.connectionString);
}

void signIn(bool administrator)
{
    CurUserID = administrator ? 1 : kClerk;
    CurUserType = administrator ? 1 : 0;
    CurUserName = administrator ? QStringLiteral("admin") : QStringLiteral("clerk");
}

/// A find on the tab until the first screen of rows is read and drawn (the
/// rows counted afterwards, untimed), or with `count` the count a find makes
/// after its first rows show (the label's figure) alone.
void findBenchmark(benchmark::State& state, Backend* b, bool administrator, bool count)
{
    b->use();
    signIn(administrator);
    TQuotePriceQryForm form;
    form.resize(1200, 700);
    // Shown as a tab is: the date range ends today.
    form.show();
    TQuotePriceListModel* m = form.model();
    int rows = 0;
    for (auto _ : state) {
        if (count) {
            state.PauseTiming();
            form.BtnFindClick();
            state.ResumeTiming();
            m->finishCounting();
        } else {
            form.BtnFindClick();
            const int shown = std::min(40, m->rowCount());
            for (int r = 0; r < shown; ++r)
                for (int c = 0; c < TQuotePriceListModel::ColumnCount; ++c)
                    benchmark::DoNotOptimize(m->data(m->index(r, c)));
            state.PauseTiming();
            m->finishCounting();
            state.ResumeTiming();
        }
        rows = m->dataRowCount();
    }
    state.counters["rows"] = rows;
}

void reminderBenchmark(benchmark::State& state, Backend* b, bool administrator)
{
    b->use();
    signIn(administrator);
    Tnoticeform box;
    int lines = 0;
    for (auto _ : state) {
        if (!box.Requery()) {
            state.SkipWithError("reminder query failed");
            return;
        }
        lines = box.lines().RecordCount();
    }
    state.counters["lines"] = lines;
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepLocalTimeZone();
    Options o;
    if (!benchReadArguments(argc, argv, &o.sqlite, &o.pg, &o.pgPort,
            [&](const QString& a) { return benchIntOption(a, "inquiries", &o.sizes.inquiries); }))
        return 1;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchProgramSetup();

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
        for (bool admin : { true, false }) {
            const std::string who = admin ? "/administrator" : "/ordinary_user";
            benchmark::RegisterBenchmark(("InquiryTab_FirstRows/" + n + who).c_str(), findBenchmark, p, admin, false)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("InquiryTab_CountAfter/" + n + who).c_str(), findBenchmark, p, admin, true)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("ReminderQuery/" + n + who).c_str(), reminderBenchmark, p, admin)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
    return benchRunAndFinish(backends, o.pg, o.pgPort, kPgDatabase);
}
