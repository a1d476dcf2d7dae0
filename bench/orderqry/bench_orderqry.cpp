// The purchase and sales order tabs on 300,000 order lines each (60,000
// orders of five lines): a search over the whole year until its first rows
// show, the rest of the list with the footer sums, a title click on every
// column (sorted in the database, first rows), every filter kind, and a
// page read far down the list. The tabs run as the program runs them,
// headless, while a second client stores a sales order of five lines every
// 20 ms. Each case runs with the tabs' indexes and again without them in
// the plain form (the statements as they were before the indexes), and the
// program prints the medians side by side. SQLite and PostgreSQL in one run.
//
//   bench_orderqry [--lines=N] [--iterations=N] [--writer=0] [--no-plain]
//                  [--keep] [--sqlite-file=F] [--pg-port=P] [--no-pg]
//                  [--no-sqlite] [--benchmark_...]
// With --keep the data sets stay (the SQLite file F, the PostgreSQL
// database sd_bench_orderqry) and a later run with --keep reuses them.
#include "BenchSupport.h"

#include "core/Errors.h"
#include "core/Guid.h"
#include "core/db/DBModal.h"
#include "core/db/OrderListIndexes.h"
#include "core/db/UpdateDataBase.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "trading/orders/OrderListView.h"
#include "trading/orders/Order_QrySellUnit.h"
#include "trading/orders/Order_QryStockUnit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace
{

struct Options {
    int lines = 300000;
    int iterations = 5;
    int pgPort = 55432;
    bool pg = true;
    bool sqlite = true;
    bool writer = true;
    bool plain = true;
    bool keep = false;
    QString sqliteFile;
};

const QString kPgDatabase = QStringLiteral("sd_bench_orderqry");

/// Every measured time in ms by case name ("<tab>_<case>/<back end>") and
/// form (with the indexes or plain).
std::map<std::string, std::map<bool, std::vector<double>>> gTimes;
std::string gCase; // the case running now

/// The second client: a sales order of five lines every 20 ms on its own
/// connection, as another desk saves them.
class Writer : public QThread
{
public:
    explicit Writer(QString connectionString)
        : m_connectionString(std::move(connectionString))
    {
    }
    std::atomic<bool> stop { false };
    std::atomic<int> orders { 0 };
    std::atomic<int> failures { 0 };

protected:
    void run() override
    {
        DbConnection conn;
        conn.setConnectionString(m_connectionString);
        try {
            conn.Open();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "writer: %s\n", e.what());
            return;
        }
        std::mt19937 random(11);
        const QDateTime base(QDate(2024, 1, 1), QTime(8, 0));
        while (!stop) {
            try {
                DbTransaction t(conn);
                const QString order = NewGuidText();
                DbQuery header(&conn);
                header.setSQL(QStringLiteral(
                    "insert into SalesOrder (SalesOrderGUID, OrderCode, CompanyCode, CompanyName, SalesUserName, "
                    "PayStatus, SalesStatus, AddUserID, AddUserName, CreateTime) values (:g, :c, 'S0001', "
                    "'深圳电子1有限公司', 'admin', 2, 1, 1, 'admin', :t)"));
                header.setParams({ { QStringLiteral("g"), order },
                    { QStringLiteral("c"), QStringLiteral("CKW%1").arg(orders.load()) },
                    { QStringLiteral("t"), base.addSecs(qint64(random() % (365u * 86400u))) } });
                header.ExecSQL();
                for (int l = 0; l < 5; ++l) {
                    DbQuery line(&conn);
                    line.setSQL(QStringLiteral(
                        "insert into SalesOrderDetail (SalesOrderDetailGUID, PModel, PProductor, PPackage, "
                        "PProductDate, PQuantity, PPrice, SalesOrderGUID) values (:g, :m, 'TI', 'SOP8', '2024', 5, "
                        "1.5, :o)"));
                    line.setParams({ { QStringLiteral("g"), NewGuidText() },
                        { QStringLiteral("m"), generatedPartNumber(20240601, int(random() % 50000u)) },
                        { QStringLiteral("o"), order } });
                    line.ExecSQL();
                }
                if (!t.commit())
                    throw DbError(conn.lastError());
                ++orders;
            } catch (const std::exception&) {
                ++failures;
            }
            QThread::msleep(20);
        }
        conn.Close();
    }

private:
    QString m_connectionString;
};

struct Backend {
    QString name;
    QString connectionString;
    std::unique_ptr<TDataModule1> module;
    std::unique_ptr<TOrder_QrystockForm> purchases;
    std::unique_ptr<TOrder_QrySellForm> sales;
    QString rareModel; // a whole model of few lines
    QString commonFragment; // three characters many models share
    bool reuse = false; // the data set of an earlier run with --keep

    void use() { DataModule1 = module.get(); }
};

/// Whether the database holds a data set of `lines` sales lines already.
bool hasDataSet(const QString& connectionString, int lines)
{
    DbConnection c;
    c.setConnectionString(connectionString);
    try {
        c.Open();
        DbQuery q(&c);
        q.setSQL(QStringLiteral("select count(*) from SalesOrderDetail"));
        q.Open();
        return !q.IsEmpty() && q.value(0, 0).toInt() >= lines;
    } catch (const std::exception&) {
        return false;
    }
}

void prepare(Backend& b, const Options& o)
{
    QElapsedTimer t;
    t.start();
    if (!b.reuse) {
        DbConnection setup;
        setup.setConnectionString(b.connectionString);
        setup.Open();
        benchCreateSchema(setup);
        const StockDataSizes sizes { 50000, o.lines, 0, 1000 };
        generateStockData(setup, sizes);
        generatePurchaseOrders(setup, sizes, o.lines);
        // The sales headers as a desk fills them: customer, seller, state.
        setup.executeDirect(QStringLiteral(
            "update SalesOrder set CompanyName = '深圳电子' || (SalesOrderID % 1000) || '有限公司', "
            "Linkman = 'L' || (SalesOrderID % 700), Phone = '0755-' || (SalesOrderID % 9000), "
            "Fax = '0755-' || (SalesOrderID % 8000), Address = '深圳福田' || (SalesOrderID % 300) || '号', "
            "SalesUserName = 'admin', PayStatus = 1 + SalesOrderID % 3, SalesStatus = 1"));
        setup.executeDirect(QStringLiteral(
            "update InStockOrder set Linkman = 'L' || (InStockID % 700), Phone = '0755-' || (InStockID % 9000), "
            "Fax = '0755-' || (InStockID % 8000), Address = '深圳福田' || (InStockID % 300) || '号'"));
        setup.executeDirect(QStringLiteral("ANALYZE"));
        std::fprintf(stderr, "%s: %d purchase and %d sales lines ready in %.1f s\n", qPrintable(b.name), o.lines,
            o.lines, t.elapsed() / 1000.0);
    }
    if (b.reuse) {
        // The indexes a run without the plain pass left, or the upgrade
        // adds since.
        DbConnection setup;
        setup.setConnectionString(b.connectionString);
        setup.Open();
        const SchemaUpgradeResult upgrade = RunSchemaUpgrade(setup, QStringLiteral("admin"));
        if (!upgrade.completed)
            throw DbError(upgrade.error);
        setup.executeDirect(QStringLiteral("ANALYZE"));
        std::fprintf(stderr, "%s: the kept data set upgraded in %.1f s\n", qPrintable(b.name), t.elapsed() / 1000.0);
    }
    b.module = benchDataModule(b.connectionString);
    b.use();
    b.purchases = std::make_unique<TOrder_QrystockForm>();
    b.sales = std::make_unique<TOrder_QrySellForm>();
    for (TOrderQryBase* tab :
        { static_cast<TOrderQryBase*>(b.purchases.get()), static_cast<TOrderQryBase*>(b.sales.get()) }) {
        tab->show();
        // The whole year of orders.
        tab->findChild<QDateTimeEdit*>(QStringLiteral("datetime1"))->setDate(QDate(2024, 1, 1));
        tab->findChild<QDateTimeEdit*>(QStringLiteral("datetime2"))->setDate(QDate(2024, 12, 31));
        for (const char* person : { "EdtSeller", "EdtBuyer" })
            if (auto* box = tab->findChild<QComboBox*>(QLatin1String(person)))
                box->addItem(QStringLiteral("admin"));
    }
    // A model of a few lines (the fragment a clerk types to find one order),
    // and the first three characters most part numbers start with.
    DbQuery q(b.module->ADOConnection1);
    // Taken from the generated lines of both tabs (the second client's
    // models, some of one line, are in no purchase).
    q.setSQL(QStringLiteral("select PModel, count(*) from SalesOrderDetail where PModel in (select PModel from "
                            "InStockOrderDetail) group by PModel order by count(*), PModel limit 1"));
    q.Open();
    b.rareModel = q.IsEmpty() ? QString() : q.value(0, 0).toString();
    q.setSQL(QStringLiteral("select substr(PModel, 1, 3), count(*) from SalesOrderDetail group by substr(PModel, 1, 3) "
                            "order by count(*) desc limit 1"));
    q.Open();
    b.commonFragment = q.IsEmpty() ? QString() : q.value(0, 0).toString();
    std::fprintf(stderr, "%s: rare model \"%s\", common fragment \"%s\"\n", qPrintable(b.name), qPrintable(b.rareModel),
        qPrintable(b.commonFragment));
}

TOrderQryBase* tabOf(Backend& b, bool sales)
{
    return sales ? static_cast<TOrderQryBase*>(b.sales.get()) : static_cast<TOrderQryBase*>(b.purchases.get());
}

/// The filter area back to the whole year of everything.
void clearFilters(TOrderQryBase* tab)
{
    for (const char* e : { "edtordercode", "edtProductor", "edtbuyer", "edtProvider" })
        if (auto* edit = tab->findChild<QLineEdit*>(QLatin1String(e)))
            edit->clear();
    for (const char* c : { "ProductType", "BuyerType", "ProviderType", "PayStatus", "EdtSeller", "EdtBuyer" })
        if (auto* box = tab->findChild<QComboBox*>(QLatin1String(c)))
            box->setCurrentIndex(0);
    tab->findChild<QDateTimeEdit*>(QStringLiteral("datetime1"))->setDate(QDate(2024, 1, 1));
    tab->findChild<QDateTimeEdit*>(QStringLiteral("datetime2"))->setDate(QDate(2024, 12, 31));
}

void search(TOrderQryBase* tab)
{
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

/// Runs `timed` once per iteration after `untimed`, recording the time.
void measure(
    benchmark::State& state, bool plain, const std::function<void()>& untimed, const std::function<bool()>& timed)
{
    OrderListModel::setIndexedSortRows(plain ? -1 : 10000);
    std::vector<double>& times = gTimes[gCase][plain];
    // One untimed round first: the pages the case reads in memory.
    if (untimed)
        untimed();
    timed();
    QElapsedTimer t;
    for (auto _ : state) {
        if (untimed)
            untimed();
        t.start();
        const bool ok = timed();
        const double ms = benchElapsedMs(t);
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        if (!ok)
            return;
    }
}

/// Title clicks on `field` of a list open over the days `from` to `to`,
/// going up and down in turn.
void titleClick(
    benchmark::State& state, bool plain, TOrderQryBase* t, const QString& field, const QDate& from, const QDate& to)
{
    OrderListModel* m = t->listModel();
    clearFilters(t);
    t->findChild<QDateTimeEdit*>(QStringLiteral("datetime1"))->setDate(from);
    t->findChild<QDateTimeEdit*>(QStringLiteral("datetime2"))->setDate(to);
    const int column = m->columnOfField(field);
    bool up = true;
    measure(
        state, plain,
        [m, t] {
            m->sortByColumn(-1, Qt::AscendingOrder);
            search(t);
            m->finishLoading();
        },
        [&] {
            m->sortByColumn(column, up ? Qt::AscendingOrder : Qt::DescendingOrder);
            up = !up;
            return shows(state, t);
        });
    m->sortByColumn(-1, Qt::AscendingOrder);
    clearFilters(t);
}

struct Filter {
    std::string name;
    std::function<void(TOrderQryBase*, Backend&)> set;
};

void setText(TOrderQryBase* tab, const char* edit, const QString& text)
{
    tab->findChild<QLineEdit*>(QLatin1String(edit))->setText(text);
}

void setIndex(TOrderQryBase* tab, const char* box, int index)
{
    tab->findChild<QComboBox*>(QLatin1String(box))->setCurrentIndex(index);
}

std::vector<Filter> filtersOf(bool sales)
{
    const char* company = sales ? "edtbuyer" : "edtProvider";
    const char* kind = sales ? "BuyerType" : "ProviderType";
    std::vector<Filter> f {
        { "Number",
            [sales](TOrderQryBase* t, Backend&) {
                // Sales: numbers that start so; purchases: one number.
                setText(t, "edtordercode", sales ? QStringLiteral("CK2024011") : QStringLiteral("RK202401010000"));
            } },
        { "PayState", [](TOrderQryBase* t, Backend&) { setIndex(t, "PayStatus", 2); } },
        { "OneMonth",
            [](TOrderQryBase* t, Backend&) {
                t->findChild<QDateTimeEdit*>(QStringLiteral("datetime1"))->setDate(QDate(2024, 6, 1));
                t->findChild<QDateTimeEdit*>(QStringLiteral("datetime2"))->setDate(QDate(2024, 6, 30));
            } },
        { "Person", [sales](TOrderQryBase* t, Backend&) { setIndex(t, sales ? "EdtSeller" : "EdtBuyer", 1); } },
        { "ModelRare",
            [](TOrderQryBase* t, Backend& b) {
                // Sales: a fragment of the model (contains); purchases: the
                // model itself (equal).
                setText(t, "edtProductor", b.rareModel);
            } },
        { "ModelCommon", [](TOrderQryBase* t, Backend& b) { setText(t, "edtProductor", b.commonFragment); } },
        { "Brand",
            [](TOrderQryBase* t, Backend&) {
                setText(t, "edtProductor", QStringLiteral("TI"));
                setIndex(t, "ProductType", 1);
            } },
        { "Package",
            [](TOrderQryBase* t, Backend&) {
                setText(t, "edtProductor", QStringLiteral("SOP8"));
                setIndex(t, "ProductType", 2);
            } },
        { "DateCode",
            [](TOrderQryBase* t, Backend&) {
                setText(t, "edtProductor", QStringLiteral("2023"));
                setIndex(t, "ProductType", 3);
            } },
    };
    const std::pair<const char*, QString> companies[]
        = { { "CompanyCode", QStringLiteral("S0042") }, { "CompanyName", QStringLiteral("电子42有") },
              { "Address", QStringLiteral("福田42号") }, { "Contact", QStringLiteral("L42") },
              { "Phone", QStringLiteral("0755-42") }, { "Fax", QStringLiteral("0755-42") } };
    for (int i = 0; i < 6; ++i) {
        const QString text = companies[i].second;
        f.push_back(
            { std::string("Company_") + companies[i].first, [company, kind, i, text](TOrderQryBase* t, Backend&) {
                 setText(t, company, text);
                 setIndex(t, kind, i);
             } });
    }
    return f;
}

void registerCases(Backend* p, const Options& o, bool plain)
{
    const std::string n = "/" + p->name.toStdString() + (plain ? "/plain" : "");
    const auto add = [&](const std::string& name, std::function<void(benchmark::State&)> fn) {
        const std::string full = name + n;
        benchmark::RegisterBenchmark(full.c_str(),
            [p, fn, full](benchmark::State& s) {
                p->use();
                gCase = full;
                fn(s);
            })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(o.iterations)
            ->UseManualTime();
    };
    for (const bool sales : { false, true }) {
        const std::string tabName = sales ? "SalesTab_" : "PurchaseTab_";
        const auto tab = [p, sales] { return tabOf(*p, sales); };
        add(tabName + "FirstRows", [=](benchmark::State& s) {
            TOrderQryBase* t = tab();
            clearFilters(t);
            t->listModel()->sortByColumn(-1, Qt::AscendingOrder);
            measure(
                s, plain, [t] { t->listModel()->close(); },
                [&s, t] {
                    search(t);
                    return shows(s, t);
                });
        });
        add(tabName + "RestOfList", [=](benchmark::State& s) {
            TOrderQryBase* t = tab();
            clearFilters(t);
            t->listModel()->sortByColumn(-1, Qt::AscendingOrder);
            measure(
                s, plain, [t] { search(t); },
                [t] {
                    t->listModel()->finishLoading();
                    return true;
                });
            s.counters["rows"] = t->listModel()->rowCount();
        });
        // A title click on an open list of the whole year, each column,
        // going up and down in turn.
        for (const OrderListColumn& c : tabOf(*p, sales)->listModel()->design().columns) {
            const QString field = c.field;
            add(tabName + "Sort_" + field.toStdString(), [=](benchmark::State& s) {
                titleClick(s, plain, tab(), field, QDate(2024, 1, 1), QDate(2024, 12, 31));
            });
        }
        // A click on the model over one day (a list the index would serve
        // badly: the form follows the rows the list holds).
        add(tabName + "Sort_pmodel_OneDay", [=](benchmark::State& s) {
            titleClick(s, plain, tab(), QStringLiteral("pmodel"), QDate(2024, 6, 3), QDate(2024, 6, 3));
        });
        for (const Filter& f : filtersOf(sales)) {
            const auto set = f.set;
            add(tabName + "Filter_" + f.name, [=](benchmark::State& s) {
                TOrderQryBase* t = tab();
                t->listModel()->sortByColumn(-1, Qt::AscendingOrder);
                measure(
                    s, plain,
                    [&] {
                        clearFilters(t);
                        set(t, *p);
                    },
                    [&] {
                        search(t);
                        benchmark::DoNotOptimize(t->listModel()->rowCount());
                        return true;
                    });
                s.counters["rows"] = t->listModel()->rowCount();
                clearFilters(t);
            });
        }
        add(tabName + "PageAtTheEnd", [=](benchmark::State& s) {
            TOrderQryBase* t = tab();
            OrderListModel* m = t->listModel();
            clearFilters(t);
            measure(
                s, plain,
                [m, t] {
                    search(t);
                    m->finishLoading();
                },
                [m] {
                    benchmark::DoNotOptimize(m->fieldValue(m->rowCount() - 1, QStringLiteral("OrderCode")));
                    return true;
                });
        });
    }
}

} // namespace

int main(int argc, char** argv)
{
    platform::keepLocalTimeZone();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Options o;
    int writer = 1;
    if (!benchReadArguments(argc, argv, &o.sqlite, &o.pg, &o.pgPort, [&](const QString& a) {
            if (a == QLatin1String("--no-plain")) {
                o.plain = false;
                return true;
            }
            if (a == QLatin1String("--keep")) {
                o.keep = true;
                return true;
            }
            if (a.startsWith(QLatin1String("--sqlite-file="))) {
                o.sqliteFile = a.section(QLatin1Char('='), 1);
                return true;
            }
            return benchIntOption(a, "lines", &o.lines) || benchIntOption(a, "iterations", &o.iterations)
                || benchIntOption(a, "writer", &writer);
        }))
        return 1;
    o.writer = writer != 0;

    QApplication app(argc, argv);
    benchProgramSetup();

    QTemporaryDir dir;
    platform::setProgramFolder(dir.path());
    std::vector<std::unique_ptr<Backend>> backends;
    QList<BenchTarget> targets;
    const QString sqliteFile = o.sqliteFile.isEmpty() ? dir.filePath(QStringLiteral("bench.db")) : o.sqliteFile;
    // A kept data set is taken as it is; any other database is made afresh.
    const bool keptSqlite = o.keep && o.sqlite && hasDataSet(benchSqliteConnection(sqliteFile), o.lines);
    const bool keptPg = o.keep && o.pg && hasDataSet(benchPgConnection(o.pgPort, kPgDatabase), o.lines);
    if (o.sqlite && !keptSqlite)
        QFile::remove(sqliteFile);
    if (keptSqlite)
        targets << BenchTarget { QStringLiteral("sqlite"), benchSqliteConnection(sqliteFile) };
    if (keptPg)
        targets << BenchTarget { QStringLiteral("postgresql"), benchPgConnection(o.pgPort, kPgDatabase) };
    if (!benchTargets(o.sqlite && !keptSqlite, o.pg && !keptPg, o.pgPort, sqliteFile, kPgDatabase, &targets))
        return 1;
    for (const BenchTarget& t : targets) {
        auto b = std::make_unique<Backend>();
        b->name = t.name;
        b->connectionString = t.connectionString;
        b->reuse = t.name == QLatin1String("sqlite") ? keptSqlite : keptPg;
        backends.push_back(std::move(b));
    }
    try {
        for (auto& b : backends)
            prepare(*b, o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data set failed: %s\n", e.what());
        return 1;
    }
    std::vector<std::unique_ptr<Writer>> writers;
    for (auto& b : backends) {
        Backend* p = b.get();
        registerCases(p, o, false);
        if (!o.plain)
            continue;
        // The same cases without the tabs' indexes, in the plain form.
        benchmark::RegisterBenchmark(("DropIndexes/" + p->name.toStdString()).c_str(), [p](benchmark::State& s) {
            p->use();
            for (auto _ : s) {
                QString error;
                if (!DropOrderListIndexes(*p->module->ADOConnection1, &error))
                    s.SkipWithError(qPrintable(error));
            }
        })->Iterations(1);
        registerCases(p, o, true);
    }
    if (o.writer) {
        for (auto& b : backends) {
            writers.push_back(std::make_unique<Writer>(b->connectionString));
            writers.back()->start();
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (auto& w : writers) {
        w->stop = true;
        w->wait();
        std::fprintf(stderr, "second client: %d orders stored, %d failed\n", w->orders.load(), w->failures.load());
    }

    // The medians side by side: with the indexes, plain, and the ratio.
    std::printf("\n%-44s %12s %12s %8s\n", "case", "indexed ms", "plain ms", "ratio");
    for (const auto& [name, forms] : gTimes) {
        if (name.size() > 6 && name.compare(name.size() - 6, 6, "/plain") == 0)
            continue;
        const auto plainTimes = gTimes.find(name + "/plain");
        const double indexed = benchMedian(forms.count(false) ? forms.at(false) : std::vector<double> {});
        const double plain = plainTimes == gTimes.end() ? 0 : benchMedian(plainTimes->second[true]);
        if (plain > 0)
            std::printf("%-44s %12.2f %12.2f %8.1f\n", name.c_str(), indexed, plain, plain / indexed);
        else
            std::printf("%-44s %12.2f\n", name.c_str(), indexed);
    }
    for (auto& b : backends) {
        b->use();
        b->purchases.reset();
        b->sales.reset();
    }
    DataModule1 = nullptr;
    backends.clear();
    if (o.pg && !o.keep)
        benchDropPgDatabase(o.pgPort, kPgDatabase);
    return 0;
}
