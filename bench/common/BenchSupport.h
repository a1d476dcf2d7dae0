#pragma once

// What every benchmark program shares beside the generated data set
// (StockDataGenerator.h): a fresh database of this release, the program's
// data module on it, the back ends prepared one by one, timing and
// percentiles, and the run of the registered benchmarks.

#include "StockDataGenerator.h"

#include "core/db/DBModal.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class DbConnection;

/// Makes the base schema (administrator "admin" with the password "admin")
/// and runs the schema upgrade on an empty database. Throws DbError.
void benchCreateSchema(DbConnection& connection);

/// The program's data module connected to `connectionString`. Throws
/// DbError when it cannot connect.
std::unique_ptr<TDataModule1> benchDataModule(const QString& connectionString);

/// Milliseconds since `timer` started, to the nanosecond.
[[nodiscard]] double benchElapsedMs(const QElapsedTimer& timer);
/// The value at quantile `q` (0 the least, 0.5 the median, 1 the largest)
/// of `values` by nearest rank; 0 when there are none.
[[nodiscard]] double benchQuantile(std::vector<double> values, double q);
[[nodiscard]] inline double benchMedian(std::vector<double> values)
{
    return benchQuantile(std::move(values), 0.5);
}

/// One back end of each target (its name and connection string set), each
/// prepared by `prepare` in turn. False, with the reason printed, when a
/// preparation threw.
template <typename Backend>
bool benchPrepareBackends(const QList<BenchTarget>& targets, std::vector<std::unique_ptr<Backend>>& backends,
    const std::function<void(Backend&)>& prepare)
{
    for (const BenchTarget& t : targets) {
        auto b = std::make_unique<Backend>();
        b->name = t.name;
        b->connectionString = t.connectionString;
        backends.push_back(std::move(b));
    }
    try {
        for (auto& b : backends)
            prepare(*b);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "preparing the data set failed: %s\n", e.what());
        return false;
    }
    return true;
}

/// Runs the registered benchmarks, then lets go of what holds the data
/// modules (`release`, e.g. the screens on them) and of the back ends (their
/// connections close), and drops the PostgreSQL database `pgName` when
/// `dropPg`. The program's exit code.
template <typename Backend>
int benchRunAndFinish(std::vector<std::unique_ptr<Backend>>& backends, bool dropPg, int pgPort, const QString& pgName,
    const std::function<void()>& release = {})
{
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (release)
        release();
    DataModule1 = nullptr;
    backends.clear();
    if (dropPg)
        benchDropPgDatabase(pgPort, pgName);
    return 0;
}
