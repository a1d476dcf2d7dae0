#pragma once

#include "core/db/SqlDialect.h"

#include <QString>
#include <QStringList>

#include <vector>

class DbConnection;

/// The tables of database doVerud as a new installation starts with them,
/// before the schema upgrade adds its columns, indexes and tables. Column
/// definitions are written per back end from one description, so a table
/// reads the same on SQLite and PostgreSQL.
namespace BaseSchema {

enum class ColumnKind { Identity, Guid, GuidNotNull, Text, Int, SmallInt, Float, DateTime, Blob };

struct Column {
    QString name;
    ColumnKind kind = ColumnKind::Text;
    int width = 0; // characters for Text; 0 = unbounded
};

struct Table {
    QString name;
    std::vector<Column> columns;
};

/// The column as it stands in CREATE TABLE or ALTER TABLE ... ADD.
QString columnDefinition(DbBackend backend, const Column& column);
/// CREATE TABLE for one table.
QString createTableSql(DbBackend backend, const Table& table);

/// Every base table.
const std::vector<Table>& tables();

/// The tables the schema upgrade creates (PrintSet, QuoteBao, CustomTrace),
/// as it creates them.
const std::vector<Table>& upgradeTables();
/// A column the schema upgrade adds to a base table.
struct AddedColumn {
    QString table;
    Column column;
};
/// The text columns the schema upgrade adds to base tables.
const std::vector<AddedColumn>& upgradeColumns();
/// The upgrade's table or added column by name (letter case ignored);
/// throws std::out_of_range for a name it does not have.
const Table& upgradeTable(const QString& name);
const Column& upgradeColumn(const QString& table, const QString& column);
/// The width in characters of a text column of the upgraded schema: the one
/// place the editors' length limits come from. 0 when the column is
/// unbounded, no text column, or unknown.
int textWidth(const QString& table, const QString& column);

/// A GUID key column: every row of its table has a key of its own. Each is
/// held unique by an index (`keyIndexName`), which also serves the look-ups
/// by key.
struct Key {
    QString table;
    QString column;
};

/// Every GUID key column. Not among them: `NoticeInfo.noticeguid`, which
/// carries the key of the inquiry a notice is about, and the columns that
/// point at another table's key.
const std::vector<Key>& keys();
/// "ux_" + table + "_" + column, in lower case.
QString keyIndexName(const Key& key);
/// CREATE UNIQUE INDEX IF NOT EXISTS for one key.
QString keyIndexSql(const Key& key);
/// The identity column of a table, empty when it has none.
QString identityColumnOf(const QString& table);

/// The indexes orders are numbered and read by, each made only when
/// missing: the headers by creation time (the day's last order) and by
/// number, the lines by their order's key in the order they were stored.
QStringList orderIndexStatements();

/// The indexes the inquiry list and the reminders read by, each made only
/// when missing; they need the upgraded schema (QuoteBao, recvmoneydate).
QStringList inquiryIndexStatements();

/// True when the database holds no user table yet.
bool isEmptyDatabase(DbConnection& connection);

/// Creates the base tables with their keys and order indexes, and their seed
/// rows, in one transaction: the one
/// row of `Companys` and the fixed administrator account `adminName` with
/// the password hash `adminPasswordMd5` (32 upper-case hex digits).
/// PostgreSQL also gets the citext and pg_trgm extensions. Returns false
/// with `error` set and nothing created when any step fails.
bool create(DbConnection& connection, const QString& adminName, const QString& adminPasswordMd5, QString* error);

} // namespace BaseSchema
