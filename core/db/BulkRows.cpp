/*
 * Stores many rows in a table with few statements, and builds the JSON parameters and the SQL that
 * unpacks them. The Insert constructor chooses the way: a plain insert for one row, a temporary
 * table for more on SQLite, and otherwise one select over a JSON parameter. send() runs or starts
 * the work and wait() delivers the row count, or -1 with the error text. Errors met earlier are
 * kept in m_error until then, so the calls belong in the order construct, send, wait.
 */
#include "core/db/BulkRows.h"

#include "core/Errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

namespace BulkRows
{

// Gives a subselect to be used like a table, with `param` named without its colon. A column qty of
// type Float becomes "json_extract(value, '$.qty') as qty" on SQLite, where the declared type is
// not used, and "qty double precision" in the PostgreSQL record list. The names go into the SQL
// unquoted and must be those json() wrote as keys.
QString source(DbBackend backend, const QString& param, const QList<Column>& columns)
{
    QStringList parts;
    if (backend == DbBackend::SQLite) {
        for (const Column& c : columns)
            parts << QStringLiteral("json_extract(value, '$.%1') as %1").arg(c.name);
        return QStringLiteral("(select %1 from json_each(:%2))").arg(parts.join(QStringLiteral(", ")), param);
    }
    for (const Column& c : columns) {
        QString type;
        switch (c.type) {
        case Type::Text:
            type = QStringLiteral("text");
            break;
        case Type::CaseText:
            type = QStringLiteral("citext");
            break;
        case Type::Float:
            type = QStringLiteral("double precision");
            break;
        case Type::Int:
            type = QStringLiteral("integer");
            break;
        case Type::DateTime:
            type = QStringLiteral("timestamp(3)");
            break;
        }
        parts << c.name + QLatin1Char(' ') + type;
    }
    return QStringLiteral("(select * from json_to_recordset(cast(:%1 as json)) as r(%2))")
        .arg(param, parts.join(QStringLiteral(", ")));
}

// The parameter is the array that json(const QStringList&) writes. On PostgreSQL the values become
// citext, so comparing with them ignores letter case.
QString textList(DbBackend backend, const QString& param)
{
    if (backend == DbBackend::SQLite)
        return QStringLiteral("(select value from json_each(:%1))").arg(param);
    return QStringLiteral("(select cast(value as citext) from json_array_elements_text(cast(:%1 as json)))").arg(param);
}

namespace
{

QString columnList(const QList<Column>& columns)
{
    QStringList names;
    for (const Column& c : columns)
        names << c.name;
    return names.join(QStringLiteral(", "));
}

/// SQLite: the rows go into a temporary table of this connection with one
/// prepared insert run per row (cheap: no index, no trigger), then into
/// `table` with one INSERT ... SELECT, so the table's indexes and triggers
/// (the trigram index kept by triggers flushes its work at every statement)
/// run in one statement.
int insertThroughTemp(DbConnection& connection, const QString& table, const QList<Column>& columns,
    const QList<QVariantList>& rows, QString* error)
{
    if (!connection.batchHeld()) {
        *error = connection.lastError();
        return -1;
    }
    const QString list = columnList(columns);
    const QString temp = QStringLiteral("temp.sd_rows_") + table;
    QSqlDatabase db = connection.database();
    QSqlQuery q(db);
    // The error text is read before the drop, which runs in a query of its own and so cannot
    // replace it. A later call creates the temporary table anew.
    const auto fail = [&](const QSqlQuery& failed) {
        *error = DbConnection::errorText(failed.lastError());
        QSqlQuery(db).exec(QStringLiteral("DROP TABLE IF EXISTS ") + temp);
        return -1;
    };
    // A table of this connection only; its columns take values as bound.
    if (!q.exec(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS sd_rows_%1 (%2)").arg(table, list))
        || !q.exec(QStringLiteral("DELETE FROM ") + temp))
        return fail(q);
    const QStringList marks(columns.size(), QStringLiteral("?"));
    if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(temp, list, marks.join(QStringLiteral(", ")))))
        return fail(q);
    for (const QVariantList& row : rows) {
        // value() gives an invalid QVariant past the end of a short row, where indexing would be
        // out of bounds.
        for (qsizetype c = 0; c < columns.size(); ++c)
            q.bindValue(int(c), SqlDialect::toBindValue(DbBackend::SQLite, row.value(c)));
        if (!q.exec())
            return fail(q);
    }
    // Resets the prepared insert before the temporary table is read and cleared.
    q.finish();
    QSqlQuery move(db);
    if (!move.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3").arg(table, list, temp))) {
        if (!connection.batchHeld()) {
            // The failure ended the batch: nothing more runs outside it.
            *error = DbConnection::errorText(move.lastError());
            return -1;
        }
        return fail(move);
    }
    // SQLite counts changed rows per connection, so the number is taken before the DELETE below
    // can overwrite it.
    const int stored = move.numRowsAffected();
    move.finish();
    QSqlQuery(db).exec(QStringLiteral("DELETE FROM ") + temp);
    return stored;
}

} // namespace

Insert::Insert(
    DbConnection& connection, const QString& table, const QList<Column>& columns, const QList<QVariantList>& rows)
    : m_connection(connection)
    , m_table(table)
    , m_columns(columns)
    , m_query(&connection)
{
    // The SQL stays empty here, which send() and wait() take as nothing to do, so the result is 0
    // rows and no error.
    if (rows.isEmpty()) {
        m_stored = 0;
        return;
    }
    // Every value is checked before any statement is built, so a NUL character in the last row
    // also keeps the first from being stored.
    for (const QVariantList& row : rows) {
        for (const QVariant& value : row) {
            if (SqlDialect::holdsNulChar(value)) {
                // Refused as a single statement refuses it: nothing stored.
                m_error = SqlDialect::nulCharError();
                return;
            }
        }
    }
    if (rows.size() == 1) {
        // One row: a plain insert with its values bound.
        QStringList marks;
        SqlParams params;
        // The placeholders are numbered c0, c1 and so on, so they do not depend on the column
        // names.
        for (qsizetype c = 0; c < columns.size(); ++c) {
            marks << QStringLiteral(":c%1").arg(c);
            params.insert(QStringLiteral("c%1").arg(c), rows.first().value(c));
        }
        m_query.setSQL(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(table, columnList(columns), marks.join(QStringLiteral(", "))));
        m_query.setParams(params);
        m_single = true;
        return;
    }
    // Only the rows are kept now; the temporary table is filled in send().
    if (connection.backend() == DbBackend::SQLite) {
        m_staged = true;
        m_rows = rows;
        return;
    }
    m_query.setSQL(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 s")
                       .arg(table, columnList(columns), source(connection.backend(), QStringLiteral("rows"), columns)));
    m_query.setParams({ { QStringLiteral("rows"), json(columns, rows) } });
}

// On the staged and single-row ways the work is finished when this returns. With several rows in a
// JSON parameter it is only started, and wait() collects the result.
void Insert::send()
{
    if (!m_staged) {
        if (m_query.SQL().isEmpty())
            return; // no rows
        if (m_single) {
            // One row: nothing to build meanwhile, and run at once it goes
            // in one round trip with its savepoint.
            try {
                m_stored = m_query.ExecSQL();
            } catch (const std::exception& e) {
                m_stored = -1;
                m_error = exceptionMessage(e);
            }
            m_ran = true;
            return;
        }
        m_query.Send();
        return;
    }
    if (!m_connection.Connected()) {
        m_error = QStringLiteral("数据库连接已关闭");
        return;
    }
    m_connection.refreshSchema();
    m_stored = insertThroughTemp(m_connection, m_table, m_columns, m_rows, &m_error);
}

int Insert::wait(QString* error)
{
    // Only a statement started by Send() is still open here. The staged way and the single row
    // already have their result, and an empty SQL means nothing was sent.
    if (!m_staged && !m_ran && !m_query.SQL().isEmpty()) {
        try {
            m_stored = m_query.Wait();
        } catch (const std::exception& e) {
            m_stored = -1;
            m_error = exceptionMessage(e);
        }
    }
    if (m_stored < 0 && error)
        *error = m_error;
    return m_stored;
}

int insert(DbConnection& connection, const QString& table, const QList<Column>& columns,
    const QList<QVariantList>& rows, QString* error)
{
    Insert statement(connection, table, columns, rows);
    statement.send();
    return statement.wait(error);
}

QString json(const QStringList& texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

namespace
{

/// Appends `text` as a JSON string: runs without anything to escape go in
/// whole.
void appendJsonString(QString& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    const auto* chars = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    out += QLatin1Char('"');
    qsizetype run = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = chars[i];
        if (u != u'"' && u != u'\\' && u >= 0x20)
            continue;
        out += QStringView(chars + run, i - run);
        if (u < 0x20) {
            out += QLatin1String("\\u00");
            out += QLatin1Char(hex[u >> 4]);
            out += QLatin1Char(hex[u & 15]);
        } else {
            out += QLatin1Char('\\');
            out += QChar(u);
        }
        run = i + 1;
    }
    out += QStringView(chars + run, size - run);
    out += QLatin1Char('"');
}

} // namespace

QString json(const QList<Column>& columns, const QList<QVariantList>& rows)
{
    // Written directly: building a QJsonArray of objects cost more than the
    // database's work on the rows.
    QStringList keys;
    // The keys are escaped once, with their colon, and reused for each row.
    for (const Column& c : columns) {
        QString key;
        appendJsonString(key, c.name);
        keys << key + QLatin1Char(':');
    }
    QString out;
    // 24 characters per value is only an estimate to save regrowing; longer texts still fit, as
    // the string grows. The 2 is for the brackets.
    out.reserve(rows.size() * columns.size() * 24 + 2);
    // Rows written together mostly carry one time stamp: its text is kept.
    QDate lastDate;
    QTime lastTime;
    QString lastTimeText;
    out += QLatin1Char('[');
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QVariantList& row = rows[r];
        if (r > 0)
            out += QLatin1Char(',');
        out += QLatin1Char('{');
        // A short row leaves out its last keys, which both back ends read as NULL; values beyond
        // the columns are ignored.
        for (qsizetype c = 0; c < columns.size() && c < row.size(); ++c) {
            if (c > 0)
                out += QLatin1Char(',');
            out += keys[c];
            const QVariant& v = row[c];
            // Only an invalid QVariant becomes null. A valid one holding a null QString is written
            // as an empty string in a text column.
            if (!v.isValid()) {
                out += QLatin1String("null");
                continue;
            }
            switch (columns[c].type) {
            case Type::Text:
            case Type::CaseText:
                appendJsonString(out, v.toString());
                break;
            case Type::Float: {
                const double d = v.toDouble();
                // JSON has no NaN or infinity: they travel as null.
                if (std::isfinite(d))
                    out += QString::number(d, 'g', QLocale::FloatingPointShortest);
                else
                    out += QLatin1String("null");
                break;
            }
            case Type::Int:
                out += QString::number(v.toInt());
                break;
            case Type::DateTime: {
                // The one stored form, which both back ends read as a time.
                const QDateTime time = v.toDateTime();
                // The text is formatted again only when the date or time differs from the last one
                // used, so 500 rows with one stamp format it once. The null test covers the first
                // value, when nothing is kept yet.
                if (lastTimeText.isNull() || time.date() != lastDate || time.time() != lastTime) {
                    lastDate = time.date();
                    lastTime = time.time();
                    lastTimeText = SqlDialect::dateTimeText(time);
                }
                appendJsonString(out, lastTimeText);
                break;
            }
            }
        }
        out += QLatin1Char('}');
    }
    out += QLatin1Char(']');
    return out;
}

} // namespace BulkRows
