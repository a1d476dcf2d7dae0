#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;

class QSqlDatabase;
class QSqlQuery;

/// The two database back ends behind one code path.
enum class DbBackend { SQLite, PostgreSQL };

/// Every difference between the back ends lives here: drivers, column types
/// for table definitions, the server clock, savepoints, value binding, LIKE
/// escaping. Screens and business classes never test the back end.
///
/// Text columns compare without regard to letter case on both back ends
/// (SQLite `COLLATE NOCASE`, PostgreSQL `citext`); a width is enforced by a
/// CHECK on both, as SQLite ignores varchar(n) by itself.
namespace SqlDialect {

/// Qt driver name: "QSQLITE" or "QPSQL".
QString qtDriver(DbBackend backend);
/// Back end of a Qt driver name or of a `provider` setting ("sqlite",
/// "postgresql", "QSQLITE", "QPSQL"); PostgreSQL when unknown or empty.
DbBackend backendFromName(const QString& name);
/// The name written to settings: "sqlite" or "postgresql".
QString backendName(DbBackend backend);

// Column types for CREATE TABLE / ALTER TABLE ... ADD.
QString identityColumn(DbBackend backend, const QString& name); // integer key filled on insert
QString textColumn(DbBackend backend, const QString& name, int width = 0); // case-insensitive text
QString guidColumn(DbBackend backend, const QString& name, bool notNull = false); // "{...}" text
QString intColumn(DbBackend backend, const QString& name);
QString smallintColumn(DbBackend backend, const QString& name);
QString floatColumn(DbBackend backend, const QString& name); // NOT NULL DEFAULT 0
QString dateTimeColumn(DbBackend backend, const QString& name);
QString blobColumn(DbBackend backend, const QString& name);

/// SQL expression of the database server's clock as a local date-time, for
/// stamps that different computers compare.
QString serverNow(DbBackend backend);

/// Whether a failed statement inside a transaction aborts it unless the
/// statement ran under a savepoint (PostgreSQL).
bool needsStatementSavepoints(DbBackend backend);

/// The value as it is bound: date-times as "yyyy-MM-dd HH:mm:ss.zzz" text
/// (the one stored form on SQLite, a timestamp literal on PostgreSQL), null
/// strings as empty strings (only an invalid QVariant binds NULL), booleans
/// as 1/0.
QVariant toBindValue(DbBackend backend, const QVariant& value);

/// A value read from the database in the program's types: on SQLite the
/// text of a column that holds date-times (`dateTimeColumn`), in the stored
/// form, becomes a QDateTime, as PostgreSQL's timestamps already are. Text
/// of any other column stays text, whatever it looks like.
QVariant fromDbValue(DbBackend backend, const QVariant& value, bool dateTimeColumn);

/// Whether a declared column type is one of date-times ("DATETIME",
/// "TIMESTAMP", "DATE", any letter case).
bool isDateTimeType(const QString& declaredType);

/// SQLite: for each result column of the statement `q` has run, whether it
/// holds date-times. A column read from a table holds them when its declared
/// type says so; a computed column (no declared type) when it is named as a
/// date-time column of the database is (`dateTimeNames`, lower case), as
/// "max(CreateTime) as CreateTime" is.
QList<bool> sqliteDateTimeColumns(const QSqlQuery& q, const QSet<QString>& dateTimeNames);
/// The same for column `column`, named `name`, of the SQLite statement
/// `stmt` (none: told by the name alone).
bool sqliteDateTimeColumn(sqlite3_stmt* stmt, int column, const QString& name, const QSet<QString>& dateTimeNames);

/// Whether `value` is a text that holds the character U+0000. No text
/// column stores it alike on both back ends (PostgreSQL refuses it, SQLite
/// keeps it where its text functions stop), so such a value is refused
/// before it reaches the database, with nulCharError().
bool holdsNulChar(const QVariant& value);
/// The message of a refused value holding U+0000.
QString nulCharError();

/// The stored date-time text form.
QString dateTimeText(const QDateTime& value);

/// Escapes LIKE wildcards typed by a user (part numbers contain '_'); use
/// with `LIKE :p ESCAPE '\'`.
QString escapeLike(const QString& text);

/// What a read inside a transaction appends to lock the rows it reads
/// until the transaction ends: " FOR UPDATE" on PostgreSQL; nothing on
/// SQLite, whose batches hold the database's write lock from their start.
QString forUpdate(DbBackend backend);

/// A statement that takes a lock on the text :sd_lock_key until the
/// transaction ends; another transaction taking the same key waits for it.
/// PostgreSQL: an advisory lock on a hash of the key (two keys of one hash
/// wait for each other, which is harmless). SQLite: empty, as a batch holds
/// the database's write lock from its start.
QString keyLockStatement(DbBackend backend);
/// The same for locks of another kind, kept apart from the part-number
/// locks by `space` (each kind of lock has its own).
QString keyLockStatement(DbBackend backend, int space);
/// The space of the order-number locks.
constexpr int kOrderNumberLocks = 1397968462;

/// A statement that keeps every other transaction from writing `table`
/// until this one ends (reads go on): PostgreSQL only; empty on SQLite.
QString lockTableForWrites(DbBackend backend, const QString& table);

/// A statement that brings the planner's statistics of `table` up to date
/// (also inside a transaction, counting its own new rows), for work that
/// grows a table many times over before it commits: plans made for a
/// nearly empty table would otherwise read the whole table per row.
/// Empty where the back end needs none.
QString refreshStatistics(DbBackend backend, const QString& table);

/// Names of the user tables of the database, in lower case.
QStringList tableNames(const QSqlDatabase& db);

} // namespace SqlDialect
