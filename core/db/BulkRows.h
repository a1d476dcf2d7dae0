#pragma once

// Part of the SQL dialect layer. Many rows as one bound value: writing thousands of rows with one value per
// column and row costs more in binding than in storing, so batches of rows
// travel as one JSON text that the statement unpacks into a relation.

#include "core/db/DbConnection.h"
#include "core/db/DbQuery.h"
#include "core/db/SqlDialect.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace BulkRows
{

/// Column types. `CaseText` is text that compares as the stored text
/// columns do, without regard to letter case; `Text` compares as given.
enum class Type { Text, CaseText, Float, Int, DateTime };

struct Column {
    QString name; // lower case: the key in the JSON text and the column of the relation
    Type type = Type::Text;
};

/// A derived table (for FROM) of the rows in the JSON text bound to
/// `param`, with the given columns.
QString source(DbBackend backend, const QString& param, const QList<Column>& columns);

/// A subquery of the texts in the JSON array bound to `param`, to stand
/// on the right of IN against a text column: they compare as that column
/// compares (letter case ignored).
QString textList(DbBackend backend, const QString& param);

/// Inserts `rows` into `table`, whose columns `columns` name (program
/// text, never user input); each row holds a value per column. All rows or
/// none are stored, as by one statement: the count stored, or -1 with the
/// reason in `error`. SQLite passes the rows through a temporary table
/// (unpacking JSON in SQL costs more there than the insert itself);
/// PostgreSQL takes them as one JSON value.
int insert(DbConnection& connection, const QString& table, const QList<Column>& columns,
    const QList<QVariantList>& rows, QString* error = nullptr);

/// insert() in three steps, so a program storing many chunks of rows builds
/// the next chunk while the server stores this one: the constructor builds
/// the statement, send() starts it (see DbQuery::Send; on SQLite the rows
/// are stored there and then) and wait() gives the count stored, or -1 with
/// the reason in `error`.
class Insert
{
public:
    Insert(
        DbConnection& connection, const QString& table, const QList<Column>& columns, const QList<QVariantList>& rows);
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;
    void send();
    int wait(QString* error = nullptr);

private:
    DbConnection& m_connection;
    QString m_table;
    QList<Column> m_columns;
    QList<QVariantList> m_rows; // kept for SQLite's temporary table only
    DbQuery m_query;
    bool m_staged = false; // SQLite: many rows through the temporary table
    bool m_single = false; // one row: run at send()
    bool m_ran = false;
    int m_stored = -1;
    QString m_error;
};

/// The JSON array of `texts`.
QString json(const QStringList& texts);

/// The JSON text of `rows` (each a value per column, in column order); an
/// invalid QVariant travels as null and arrives as NULL.
QString json(const QList<Column>& columns, const QList<QVariantList>& rows);

} // namespace BulkRows
