#pragma once

// Part of the SQL dialect layer. PostgreSQL statements sent without waiting
// for their result. Qt's driver waits for every statement it runs, so a
// program that builds large statements (rows in bulk) leaves the server idle
// while it builds the next one and waits idle itself while the server works.
// Through the driver's own libpq connection a statement is sent, the program
// goes on, and the result is taken later. Only DbConnection uses this.

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class MemDataSet;
class QSqlDatabase;
class QVariant;
struct pg_conn;
struct pg_result;

namespace PgAsync
{

struct ResultDeleter {
    void operator()(pg_result* result) const;
};
using Result = std::unique_ptr<pg_result, ResultDeleter>;

/// The driver's libpq connection of an open PostgreSQL database; null for
/// any other database.
pg_conn* handle(const QSqlDatabase& db);

/// True when the connection's session is over, as far as can be told
/// without a round trip to the server: the connection failed, or the server
/// ended the idle session (an administrator's command, a server shutting
/// down) and closed the stream. A connection whose network went silently
/// is told only by the next statement, which fails.
bool ended(pg_conn* conn);

/// True while the connection is inside a transaction that can go on (a
/// statement may be running); false when none is open, when the open one
/// failed, or when the connection went.
bool inTransaction(pg_conn* conn);

/// Sends one statement with $1, $2 ... placeholders and their values in the
/// server's input forms (a null QByteArray is NULL) and returns at once.
/// False with the reason in `error` when it could not be sent.
bool send(pg_conn* conn, const QByteArray& sql, const QList<QByteArray>& values, QString* error);

/// One statement of a pipeline: text with $1, $2 ... and their values as
/// for send().
struct Command {
    QByteArray sql;
    QList<QByteArray> values;
    /// Not empty: the statement prepared under this name on the connection
    /// runs (`sql` is then only its text), or with `prepare` it is prepared
    /// under this name, without running.
    QByteArray name = {};
    bool prepare = false;
};

/// Sends `commands` together and waits for all their results: one round
/// trip to the server for any number of statements. `results` gets one
/// result per command, in order; once a command fails the server skips the
/// rest (their results say so). Outside a transaction the commands run as
/// one. False with the reason in `error` when nothing could be sent.
struct Outcome {
    Result result;
    /// Rows handed over one by one before `result` (a connection left in
    /// the driver's row-by-row mode hands over the next statement so).
    std::vector<Result> rows;
};
bool runPipeline(pg_conn* conn, const std::vector<Command>& commands, std::vector<Outcome>* results, QString* error);

/// True when a result is one of a statement the server skipped because an
/// earlier statement of its pipeline failed.
bool skipped(const pg_result* result);

/// The SQLSTATE code of a failed result ("" when it succeeded).
QByteArray sqlState(const pg_result* result);

/// Waits for the result of the statement sent. Never null: a connection
/// that failed meanwhile gives a failed result.
Result receive(pg_conn* conn);

/// Why the statement failed, in the form the program shows database errors;
/// empty when it succeeded.
QString errorOf(const pg_result* result);

/// The rows a statement changed (or returned).
int affected(const pg_result* result);

/// The result's columns and rows into `rows`, each value of the type Qt's
/// driver gives for the column's type (typed NULL included), so a result
/// read here reads as one read through the driver.
void readRows(const pg_result* result, MemDataSet& rows);

/// A bound value in the server's input form; a null QByteArray for NULL.
/// `value` is as SqlDialect::toBindValue leaves it.
QByteArray inputText(const QVariant& value);

} // namespace PgAsync
