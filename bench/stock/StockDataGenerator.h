#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DbConnection;

/// Sizes of a generated data set.
struct StockDataSizes {
    int stockLines = 1000000;
    int salesLines = 300000;
    int inquiries = 200000;
    int companies = 5000;
};

/// Part numbers sampled from a generated data set, for the searches.
struct StockKeywords {
    QStringList exact; // whole part numbers
    QStringList prefix; // their first 3 to 6 characters
    QStringList contains; // 3 to 6 characters from inside them
};

/// Fills a fresh database (base schema and upgrade done) with a data set
/// like an IC trader's: part numbers of the common families with brands,
/// packages, date codes, store locations and supplier codes; companies;
/// sales orders whose lines and inquiries name parts that are in stock.
/// Rows go in with multi-row inserts in one transaction per table. Throws
/// DbError when a statement fails.
void generateStockData(DbConnection& connection, const StockDataSizes& sizes, unsigned seed = 20240601);

/// Adds purchase orders of five lines each, `lines` lines in all, over the
/// year from 2024-01-01, from the suppliers and parts generateStockData
/// made (call it after that). Throws DbError when a statement fails.
void generatePurchaseOrders(DbConnection& connection, const StockDataSizes& sizes, int lines, unsigned seed = 20240601);

/// Samples `count` keywords of each kind from the stock lines.
StockKeywords sampleKeywords(DbConnection& connection, int count, unsigned seed = 7);

/// A generated part number (the same numbers for the same seed and index).
QString generatedPartNumber(unsigned seed, int index);

/// Runs one statement on the maintenance database of the PostgreSQL test
/// server on 127.0.0.1:`port` (creating and dropping the benchmarks'
/// databases); false with the server's message in `error`.
bool benchPgAdmin(int port, const QString& sql, QString* error);

/// What every benchmark program sets before it runs the business layer:
/// error boxes written to the error output (nobody answers them), the
/// administrator logged in, the sales prefix "CK".
void benchProgramSetup();

/// Reads a command-line option "--name=N" into `value`; true when `arg` is
/// that option.
bool benchIntOption(const QString& arg, const char* name, int* value);

/// Reads a benchmark program's command line: "--no-sqlite", "--no-pg" and
/// "--pg-port=N" into the pointed values, the program's own options through
/// `own` (true when it took the argument), and hands what is left to Google
/// Benchmark. False when Google Benchmark refuses an argument.
bool benchReadArguments(
    int argc, char** argv, bool* sqlite, bool* pg, int* pgPort, const std::function<bool(const QString&)>& own);

/// The connection string of a benchmark's SQLite database file.
QString benchSqliteConnection(const QString& file);

/// The connection string of database `name` on the PostgreSQL test server.
QString benchPgConnection(int port, const QString& name);
/// Drops database `name` of the PostgreSQL test server when it exists and
/// creates it empty; false with the server's message in `error`.
bool benchFreshPgDatabase(int port, const QString& name, QString* error);
/// One back end a benchmark runs on: its name in the results and its
/// connection string.
struct BenchTarget {
    QString name;
    QString connectionString;
};
/// The back ends asked for on the command line: the SQLite database file
/// `sqliteFile`, and database `pgName` made afresh on the PostgreSQL test
/// server. False, with the reason printed, when the PostgreSQL database
/// cannot be made.
bool benchTargets(
    bool sqlite, bool pg, int pgPort, const QString& sqliteFile, const QString& pgName, QList<BenchTarget>* targets);
/// Drops database `name` of the PostgreSQL test server when it exists.
void benchDropPgDatabase(int port, const QString& name);
