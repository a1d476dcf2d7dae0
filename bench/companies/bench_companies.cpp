// The company screens on a large company table: 50,000 companies, each of
// both kinds, with two contacts each (100,000 contacts), so that either tab
// lists 100,000 rows. Measured: a search up to its first rows (the goal is
// 100 ms at most), the rest of the list, a list sorted by name, a search by
// a contact's name, and the import of a 50,000-company CSV file through the
// import dialog (one batch). SQLite and PostgreSQL in one run.
//
//   bench_companies [--companies=N] [--pg-port=P] [--no-pg] [--no-sqlite]
//                   [--benchmark_...]
#include "BenchSupport.h"

#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/MD5Ex.h"
#include "core/db/BaseSchema.h"
#include "core/db/DBModal.h"
#include "core/db/UpdateDataBase.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "trading/customers/CustomerImportUnit.h"
#include "trading/customers/CustomerListModel.h"
#include "trading/customers/CustomerManageUnit.h"
#include "trading/customers/CustomerProviderUnit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{

// Command-line settings. `companies` sizes both the stored table and the CSV file:
// --companies=1000 stores 1,000 companies with 2,000 contacts and writes a file of 1,000 further
// companies.
struct Options {
    int companies = 50000;
    int pgPort = 55432;
    bool pg = true;
    bool sqlite = true;
};

const QString kPgDatabase = QStringLiteral("sd_bench_companies");

// One database under test. benchPrepareBackends() sets the name and connection string; prepare()
// then adds the CSV file and, last, the module.
struct Backend {
    QString name;
    QString connectionString;
    std::unique_ptr<TDataModule1> module;
    QString csvFile;

    // Points the global DataModule1 at this module, which the back end goes on owning. The
    // benchmarks of both databases share that one global, so each must call this before it touches
    // a screen.
    void use() { DataModule1 = module.get(); }
};

// Turns a failed statement into an exception, so that filling stops at the first bad row instead
// of leaving a shorter table to be measured.
void exec(QSqlQuery& q)
{
    if (!q.exec())
        throw DbError(q.lastError().text());
}

/// The companies and their contacts, in one transaction per table.
void fillCompanies(DbConnection& connection, int companies)
{
    static const char* const cities[] = { "深圳", "上海", "北京", "广州", "杭州", "成都", "武汉" };
    static const char* const names[] = { "张", "王", "李", "赵", "陈", "刘", "周" };
    const QDateTime now = platform::now();
    // Without an explicit transaction each insert would commit by itself, which makes filling tens
    // of thousands of rows far slower.
    connection.BeginTrans();
    QSqlQuery q(connection.database());
    q.prepare(QStringLiteral(
        "insert into Customer (CustomerGUID, CompanyName, Homepage, Address, LinkMan, Phone, Fax, CompanyCode, "
        "CustomerLevel, CustomerType, IsSecrecy, AddUserID, AddUserName, CreateTime, UpdateTime, UpdateUserid) values "
        "(?, ?, '', ?, ?, ?, '', ?, '普通', 3, 0, 1, 'admin', ?, ?, 1)"));
    // Keeps the company keys by index so that the contacts below can refer to them.
    QStringList guids;
    for (int i = 0; i < companies; ++i) {
        // Pads to 36 digits, which with the braces gives the 38 characters of a braced GUID text;
        // only the length is imitated, there are no hyphens.
        const QString guid = QStringLiteral("{%1}").arg(i, 36, 10, QLatin1Char('0'));
        guids << guid;
        // Values bind by position, so these calls must follow the order of the question marks
        // above. Executing starts the count again, and the one prepared statement serves every
        // row. For i = 9 the name is 北京电子9有限公司 and the contact 李经理.
        q.addBindValue(guid);
        q.addBindValue(QStringLiteral("%1电子%2有限公司").arg(QString::fromUtf8(cities[i % 7])).arg(i));
        q.addBindValue(QStringLiteral("%1市第%2路").arg(QString::fromUtf8(cities[i % 7])).arg(i % 500));
        q.addBindValue(QStringLiteral("%1经理").arg(QString::fromUtf8(names[i % 7])));
        q.addBindValue(QStringLiteral("0755-%1").arg(i, 8, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')));
        q.addBindValue(now);
        q.addBindValue(now);
        exec(q);
    }
    connection.CommitTrans();
    connection.BeginTrans();
    q.prepare(QStringLiteral("insert into CustomerMan (CustomerContactGUID, Name, Position, Telephone, Mobile, Email, "
                             "QQ, Msn, CustomerGUID) values (?, ?, '', ?, ?, '', ?, '', ?)"));
    // Integer division gives contacts 2k and 2k + 1 to company k. Contact 15 belongs to company 7
    // and is named 张15, with QQ 100015.
    for (int i = 0; i < companies * 2; ++i) {
        q.addBindValue(QStringLiteral("{C%1}").arg(i, 35, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("%1%2").arg(QString::fromUtf8(names[(i / 2) % 7])).arg(i));
        q.addBindValue(QStringLiteral("021-%1").arg(i, 8, 10, QLatin1Char('0')));
        q.addBindValue(QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
        q.addBindValue(QString::number(100000 + i));
        q.addBindValue(guids[i / 2]);
        exec(q);
    }
    connection.CommitTrans();
}

/// A GBK CSV file of `companies` new companies with contact and phone.
void writeCsv(const QString& file, int companies)
{
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        throw DbError(out.errorString());
    QStringEncoder gbk("GBK");
    QString text = QStringLiteral("编码,名称,联系人,电话\r\n");
    // One arg() call replaces all four %1 markers, so row 42 reads
    // IMP000042,导入公司000042,联系人000042,0592-000042. The IMP prefix sets these codes apart from the
    // stored C codes; importBenchmark() deletes by it.
    for (int i = 0; i < companies; ++i)
        text += QStringLiteral("IMP%1,导入公司%1,联系人%1,0592-%1\r\n").arg(i, 6, 10, QLatin1Char('0'));
    out.write(gbk.encode(text));
}

// Fills the database over a temporary connection that is gone before the data module opens its
// own, so the benchmarks start on a fresh connection to finished data.
void prepare(Backend& b, const Options& o, const QString& folder)
{
    QElapsedTimer t;
    t.start();
    {
        DbConnection setup;
        setup.setConnectionString(b.connectionString);
        setup.Open();
        QString error;
        benchCreateSchema(setup);
        fillCompanies(setup, o.companies);
        // Gives the query planner statistics on the filled tables; without them it could choose
        // its plans as if the tables were still empty.
        setup.executeDirect(QStringLiteral("ANALYZE"));
        std::fprintf(
            stderr, "%s: %d companies ready in %.1f s\n", qPrintable(b.name), o.companies, t.elapsed() / 1000.0);
    }
    b.csvFile = folder + QStringLiteral("/companies-%1.csv").arg(b.name);
    writeCsv(b.csvFile, o.companies);
    b.module = benchDataModule(b.connectionString);
}

/// A search from the tab's own button up to its first rows read.
void firstRows(benchmark::State& state, Backend* b, TCustomerListForm* tab, int keyKind, const QString& key)
{
    b->use();
    // The controls are found by object name, so renaming Keybox or KeyEdit in the form breaks this
    // lookup at run time, not at compile time.
    tab->findChild<QComboBox*>(QStringLiteral("Keybox"))->setCurrentIndex(keyKind);
    tab->findChild<QLineEdit*>(QStringLiteral("KeyEdit"))->setText(key);
    for (auto _ : state) {
        tab->BtnFindClick();
        benchmark::DoNotOptimize(tab->listModel()->text(0, QStringLiteral("CompanyName")));
        // The timed part ends once row 0 has been read. The remaining rows load off the clock, so
        // that each search starts from a completely loaded list and the row counter below covers
        // the whole result.
        state.PauseTiming();
        tab->listModel()->finishLoading();
        state.ResumeTiming();
    }
    state.counters["rows"] = tab->listModel()->dataRowCount();
}

void firstRowsBenchmark(benchmark::State& state, Backend* b, TCustomerListForm* tab)
{
    firstRows(state, b, tab, 0, {});
}

void contactSearchBenchmark(benchmark::State& state, Backend* b, TCustomerListForm* tab)
{
    // The key occurs in generated contact names such as 王16 and 王17, the two contacts of company
    // 8.
    firstRows(state, b, tab, 3, QStringLiteral("王1"));
}

void wholeListBenchmark(benchmark::State& state, Backend* b, TCustomerListForm* tab)
{
    b->use();
    // The contact search runs earlier on this same tab and leaves its key in the box; without
    // clearing it, this would load only the matches.
    tab->findChild<QLineEdit*>(QStringLiteral("KeyEdit"))->clear();
    for (auto _ : state) {
        tab->BtnFindClick();
        tab->listModel()->finishLoading();
    }
    state.counters["rows"] = tab->listModel()->dataRowCount();
}

void sortedBenchmark(benchmark::State& state, Backend* b, TCustomerListForm* tab)
{
    b->use();
    tab->BtnFindClick();
    for (auto _ : state) {
        tab->listModel()->sortByColumn(1, Qt::DescendingOrder);
        benchmark::DoNotOptimize(tab->listModel()->text(0, QStringLiteral("CompanyName")));
        state.PauseTiming();
        // Returns to the unsorted list off the clock; otherwise later iterations would sort a list
        // that is already in the requested order.
        tab->listModel()->sortByColumn(-1, Qt::AscendingOrder);
        state.ResumeTiming();
    }
}

void importBenchmark(benchmark::State& state, Backend* b)
{
    b->use();
    TCustomerImportFrm dialog;
    dialog.customertype = 2;
    dialog.findChild<QLineEdit*>(QStringLiteral("FileEdit"))->setText(b->csvFile);
    for (auto _ : state) {
        dialog.ImportBtnClick();
        state.PauseTiming();
        // Takes the count, then removes the imported companies off the clock, so that another
        // iteration would again find their codes unused.
        const int added = dialog.lastResult().added;
        DataModule1->DBOperate->ExecAnSql(QStringLiteral("delete from Customer where CompanyCode like 'IMP%'"));
        state.ResumeTiming();
        if (added != dialog.lastResult().rows) {
            state.SkipWithError("not every company was imported");
            return;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepLocalTimeZone();
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first. A value set by the user is kept, for instance to watch the screens at work.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Options o;
    if (!benchReadArguments(argc, argv, &o.sqlite, &o.pg, &o.pgPort,
            [&](const QString& a) { return benchIntOption(a, "companies", &o.companies); }))
        return 1;

    QApplication app(argc, argv);
    benchProgramSetup();
    // Declared before the back ends and therefore destroyed after them: on an early return the
    // SQLite connection goes before the folder holding its file.
    QTemporaryDir dir;
    platform::setProgramFolder(dir.path());

    std::vector<std::unique_ptr<Backend>> backends;
    QList<BenchTarget> targets;
    if (!benchTargets(o.sqlite, o.pg, o.pgPort, dir.filePath(QStringLiteral("bench.db")), kPgDatabase, &targets))
        return 1;
    if (!benchPrepareBackends<Backend>(targets, backends, [&](Backend& b) { prepare(b, o, dir.path()); }))
        return 1;
    // Holds two tabs per back end. The benchmarks keep plain pointers to the forms, which stay
    // valid while the vector grows because only the owning pointers move.
    std::vector<std::unique_ptr<TCustomerListForm>> tabs;
    for (auto& b : backends) {
        Backend* p = b.get();
        // The forms are created and first shown with their own back end's module in the global.
        p->use();
        tabs.push_back(std::make_unique<TCustomerManageFrm>());
        TCustomerListForm* customers = tabs.back().get();
        tabs.push_back(std::make_unique<TCustomerProvider>());
        TCustomerListForm* suppliers = tabs.back().get();
        customers->FormShow();
        suppliers->FormShow();
        const std::string n = p->name.toStdString();
        // Applies the common settings and returns the benchmark so that each line can add its
        // iteration count. Real time is reported because work done by the PostgreSQL server does
        // not appear in this process's CPU time.
        const auto reg = [](const std::string& name, auto fn, auto... args) {
            return benchmark::RegisterBenchmark(name.c_str(), fn, args...)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        };
        reg("CustomerTab_first_rows/" + n, firstRowsBenchmark, p, customers)->Iterations(20);
        reg("SupplierTab_first_rows/" + n, firstRowsBenchmark, p, suppliers)->Iterations(20);
        reg("CustomerTab_contact_search/" + n, contactSearchBenchmark, p, customers)->Iterations(10);
        reg("CustomerTab_whole_list/" + n, wholeListBenchmark, p, customers)->Iterations(5);
        reg("SupplierTab_sorted_by_name/" + n, sortedBenchmark, p, suppliers)->Iterations(5);
        reg("Import_CSV/" + n, importBenchmark, p)->Iterations(1);
    }
    // The tabs are cleared first, while the data modules they work on still exist.
    return benchRunAndFinish(backends, o.pg, o.pgPort, kPgDatabase, [&] { tabs.clear(); });
}
