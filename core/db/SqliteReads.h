#pragma once

#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class MemDataSet;
struct sqlite3;
struct sqlite3_stmt;

/// SQLite: the read-only statements of one connection, prepared once per
/// text and read straight from SQLite into a data set.
///
/// Qt's driver hands every text over as UTF-16, which SQLite converts into
/// a buffer of its own value by value, and caches each row before the
/// program copies it; reading a stock list of 200 rows went about a third
/// faster without it. The values come out as the driver gives them, so
/// callers see no difference: whole numbers as qlonglong, other numbers as
/// double, text as QString, blobs as QByteArray, NULL as a null QString;
/// date-time columns then as SqlDialect::fromDbValue makes them. Values are
/// bound as the driver binds them.
///
/// Only statements that read (a result with columns, no change) and take
/// named placeholders are run here; anything else is left to the driver,
/// as is a text that does not prepare (so that its error reads as before).
class SqliteReads
{
public:
    SqliteReads() = default;
    ~SqliteReads();
    SqliteReads(const SqliteReads&) = delete;
    SqliteReads& operator=(const SqliteReads&) = delete;

    struct Failure {
        QString driverText;
        QString databaseText;
        int code = 0; // SQLite's result code
    };

    /// Runs `sql` on `db` with each placeholder's value from `valueOf` (its
    /// name without the colon; it may throw, before anything runs), its
    /// rows into `rows`. Nothing when the statement is not taken; true when
    /// read; false with `failure` filled when stepping failed.
    std::optional<bool> read(sqlite3* db, const QString& sql, const std::function<QVariant(const QString&)>& valueOf,
        MemDataSet& rows, const QSet<QString>& dateTimeNames, Failure* failure);

    /// Finalizes every statement kept; to be called while `db` is open,
    /// before it closes.
    void clear();

private:
    // By text, the most recently used last; a null statement marks a text
    // that is left to the driver.
    std::vector<std::pair<QString, sqlite3_stmt*>> m_kept;
};
