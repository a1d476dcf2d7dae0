// Speed of the stock editor's paste entry on a large stock: 60,000 rows
// (every fifth a part number already held, the others new) pasted from the
// clipboard into the editor in add mode and saved, on 1,000,000 stock
// lines, against adding the same lines with BllSimpleIC::Add alone. Both
// report lines per second; the lines added are removed after each run.
//
//   bench_stockedit [--stock=N] [--pg-port=P] [--no-pg] [--no-sqlite]
//                   [--benchmark_...]
//
// The SQLite database is built once and kept in the temporary folder
// (stockdesk-bench-stockedit.db); the PostgreSQL database sd_bench_stockedit
// on the test server (127.0.0.1, user sdtest) likewise.
#include "BenchSupport.h"

#include "controls/ExcelGrid.h"
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/MD5Ex.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/BaseSchema.h"
#include "core/db/ConnectionString.h"
#include "core/db/DBModal.h"
#include "core/db/StockSearchIndexes.h"
#include "core/db/UpdateDataBase.h"
#include "desk/stock/StockTypeInputUnit.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{

// Each selected database is prepared first, then gets two benchmarks, and the benchmarks start
// after the last one is registered. A Backend carries the connection string and the open data
// module, and each benchmark points the global DataModule1 at its backend's module before doing
// any work. An iteration notes the highest ICID, makes a new batch of rows, times the paste and
// save or the plain Add, and deletes the lines above that ICID. The stock is meant to be the same
// size for each iteration, so that step must stay outside the timed part.
constexpr int kRows = 60000;
const QString kPgDatabase = QStringLiteral("sd_bench_stockedit");

struct Backend {
    std::string name;
    QString connectionString;
    std::unique_ptr<TDataModule1> module;
};

// A failed query also gives false. A new database without the ic table is therefore treated like
// one with an empty table, and both get the data set built.
bool hasStock(DbConnection& c)
{
    QSqlQuery q(c.database());
    return q.exec(QStringLiteral("select count(*) from ic")) && q.next() && q.value(0).toInt() > 0;
}

/// The benchmark's PostgreSQL database, made when missing.
bool createPgDatabase(int port)
{
    QString error;
    // The block raises an exception when the database is missing, so a failed call here means "not
    // there" and leads to CREATE DATABASE. PostgreSQL does not allow CREATE DATABASE inside a DO
    // block, hence the two separate calls.
    const bool exists = benchPgAdmin(port,
        QStringLiteral("DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = '%1') THEN RAISE "
                       "EXCEPTION 'none'; END IF; END$$")
            .arg(kPgDatabase),
        &error);
    if (exists || benchPgAdmin(port, QStringLiteral("CREATE DATABASE %1").arg(kPgDatabase), &error))
        return true;
    std::fprintf(stderr, "postgresql on 127.0.0.1:%d: %s\n", port, qPrintable(error));
    return false;
}

/// Connects; builds the data set first when the database holds no stock.
bool prepare(Backend& b, int stockLines)
{
    try {
        DbConnection setup;
        setup.setConnectionString(b.connectionString);
        setup.Open();
        // Any existing stock is kept whatever its size, so a different --stock value has no effect
        // until the database is deleted.
        if (!hasStock(setup)) {
            QString error;
            benchCreateSchema(setup);
            StockDataSizes sizes;
            sizes.stockLines = stockLines;
            sizes.salesLines = 1000;
            sizes.inquiries = 1000;
            sizes.companies = 500;
            std::fprintf(stderr, "%s: generating %d stock lines\n", b.name.c_str(), stockLines);
            generateStockData(setup, sizes);
            if (!EnsureStockSearchIndexes(setup, &error))
                throw DbError(error);
            // Gives the query planner statistics for the rows just loaded.
            setup.executeDirect(QStringLiteral("ANALYZE"));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", b.name.c_str(), e.what());
        return false;
    }
    b.module = benchDataModule(b.connectionString);
    return true;
}

/// The pasted text: model, brand, package, quantity, date code, packaging,
/// cost, list price per row; every fifth part number is one already held.
QString pasteText(int batch)
{
    QString text;
    text.reserve(kRows * 48);
    for (int i = 0; i < kRows; ++i) {
        const QString model
            = i % 5 == 0 ? generatedPartNumber(20240601, i) : QStringLiteral("ED%1-%2").arg(batch).arg(i);
        text += model + QStringLiteral("\tTI\tSOP8\t100\t2024\t管装\t0.5\t0.6\r\n");
    }
    return text;
}

int maxLineId(Backend* b)
{
    QSqlQuery q(b->module->ADOConnection1->database());
    return q.exec(QStringLiteral("select coalesce(max(ICID), 0) from ic")) && q.next() ? q.value(0).toInt() : 0;
}

// The comparison is strict, so the line holding lastId stays. This relies on added lines getting
// higher ICIDs than those already stored.
void removeLinesAfter(Backend* b, int lastId)
{
    QSqlQuery q(b->module->ADOConnection1->database());
    q.prepare(QStringLiteral("delete from ic where ICID > ?"));
    q.addBindValue(lastId);
    if (!q.exec())
        std::fprintf(stderr, "%s: removing added lines: %s\n", b->name.c_str(), qPrintable(q.lastError().text()));
}

int nextBatch()
{
    // The clock gives each run its own starting number: second 1700012345 leaves 12345, so the
    // first batch is 1234501. The factor 100 leaves room for further batches before the next
    // second's numbers begin. The largest start, 9,999,900, fits an int.
    static int batch = int(QDateTime::currentSecsSinceEpoch() % 100000) * 100;
    return ++batch;
}

void BM_PasteAndSave(benchmark::State& state, Backend* b)
{
    DataModule1 = b->module.get();
    TStockTypeInputForm editor;
    editor.opertype = OTAdd;
    for (auto _ : state) {
        state.PauseTiming();
        const int lastId = maxLineId(b);
        QApplication::clipboard()->setText(pasteText(nextBatch()));
        editor.ClearGrid();
        editor.FormShow();
        state.ResumeTiming();
        TExcelGrid* grid = editor.ExcelGrid1();
        grid->setCol(0);
        grid->setRow(0);
        grid->PasteFromClipboard();
        // The click runs the save through the editor's own button, and the message box handler set
        // in main answers its question.
        editor.findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
        state.PauseTiming();
        // The grid being back at its starting row count is taken as the sign that the save went
        // through.
        if (grid->RowCount() != TStockTypeInputForm::kStartRows)
            state.SkipWithError("the save did not complete");
        removeLinesAfter(b, lastId);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_AddAlone(benchmark::State& state, Backend* b)
{
    DataModule1 = b->module.get();
    for (auto _ : state) {
        state.PauseTiming();
        const int lastId = maxLineId(b);
        QList<TModelsimpleIC> lines;
        // The text ends with a line break, so the empty last piece must be dropped; f[1] would
        // otherwise be out of range.
        const QStringList rows = pasteText(nextBatch()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        for (const QString& row : rows) {
            const QStringList f = row.split(QLatin1Char('\t'));
            TModelsimpleIC v;
            v.PModel = f[0];
            v.PProductor = f[1];
            v.PPackage = f[2];
            v.PQuantity = f[3].toDouble();
            v.PProductDate = f[4];
            v.Packaging = f[5];
            v.PCostPrice = f[6].toDouble();
            v.PPrice = f[7].toDouble();
            v.AddUserID = 1;
            v.UpdateUserID = 1;
            lines << v;
        }
        // Splitting and converting the text is left untimed, so the result measures Add itself.
        state.ResumeTiming();
        if (!BllSimpleIC::Add(lines))
            state.SkipWithError("Add failed");
        state.PauseTiming();
        removeLinesAfter(b, lastId);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepLocalTimeZone();
    // This must come before QApplication, which reads the variable when it is constructed. A
    // platform chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int stockLines = 1000000;
    int pgPort = 55432;
    bool pg = true;
    bool sqlite = true;
    if (!benchReadArguments(argc, argv, &sqlite, &pg, &pgPort,
            [&](const QString& a) { return benchIntOption(a, "stock", &stockLines); }))
        return 1;

    QApplication app(argc, argv);
    benchProgramSetup();
    // The save's question is answered Yes; its summary and any failure are
    // printed.
    platform::setMessageBoxHandler([](const platform::MessageBoxRequest& r) {
        // A box offering Yes is answered without being printed, so no dialog waits for a user
        // during a run.
        if (r.buttons & QMessageBox::Yes)
            return QMessageBox::Yes;
        std::fprintf(stderr, "[%s] %s\n", qPrintable(r.caption), qPrintable(r.text));
        return QMessageBox::Ok;
    });

    std::vector<std::unique_ptr<Backend>> backends;
    if (sqlite) {
        auto b = std::make_unique<Backend>();
        b->name = "sqlite";
        b->connectionString
            = benchSqliteConnection(QDir::temp().filePath(QStringLiteral("stockdesk-bench-stockedit.db")));
        backends.push_back(std::move(b));
    }
    // An unreachable PostgreSQL server just leaves that backend out, whereas a failed prepare
    // below ends the program.
    if (pg && createPgDatabase(pgPort)) {
        auto b = std::make_unique<Backend>();
        b->name = "postgresql";
        b->connectionString = benchPgConnection(pgPort, kPgDatabase);
        backends.push_back(std::move(b));
    }
    for (auto& b : backends) {
        if (!prepare(*b, stockLines))
            return 1;
        // The benchmarks keep this raw pointer, so the backends must live until the run is over.
        Backend* p = b.get();
        // The count is fixed at three because each iteration also has long untimed preparation and
        // removal. Real time is used since work done in the PostgreSQL server does not appear in
        // this process's CPU time.
        benchmark::RegisterBenchmark(("PasteAndSave_60000/" + p->name).c_str(), BM_PasteAndSave, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Add_60000/" + p->name).c_str(), BM_AddAlone, p)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
    }
    return benchRunAndFinish(backends, false, 0, QString());
}
