/*
 * Runs one SQL statement on a connection and copies what it returns into the inherited in-memory
 * table. Open and ExecSQL both go through run, which drops the old result, scans the text for
 * placeholders, binds their values and hands the query to DbConnection::execute. Rows are
 * collected in a callback during that call, while the driver's result is still available.
 */
#include "core/DbQuery.h"

#include "core/Errors.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

DbQuery::DbQuery(DbConnection* connection)
    : m_connection(connection)
{
}

// Scans once from left to right: "a::int = :id AND b = ':x' OR c = :id" yields just "id", as the
// cast and the quoted text are stepped over and the repeat is already in seen.
QStringList DbQuery::placeholderNames(const QString& sql)
{
    QStringList names;
    QSet<QString> seen;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar quote = c;
            for (++i; i < n; ++i) {
                if (sql[i] == quote) {
                    // A doubled quote is a literal quote, so the quoted text goes on.
                    if (i + 1 < n && sql[i + 1] == quote) {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c != QLatin1Char(':'))
            continue;
        if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
            ++j;
        // A digit after the colon rules out a placeholder, as in the slice [1:2].
        if (j > i + 1 && !sql[i + 1].isDigit()) {
            const QString name = sql.mid(i + 1, j - i - 1);
            if (!seen.contains(name)) {
                seen.insert(name);
                names << name;
            }
        }
        // The loop's own increment then lands on j, the first character after the name.
        i = j - 1;
    }
    return names;
}

void DbQuery::Open()
{
    run(true);
}

int DbQuery::ExecSQL()
{
    return run(false);
}

void DbQuery::Close()
{
    clearAll();
}

int DbQuery::run(bool keepRows)
{
    Close();
    DbConnection* connection = m_connection.data();
    if (!connection || !connection->Connected())
        throw DbError(QStringLiteral("数据库连接已关闭"));
    const DbBackend backend = connection->backend();
    const QStringList names = placeholderNames(m_sql);

    // QSQLITE sizes its rows from the column count it had when the
    // statement was prepared; refresh the schema first so a column another
    // connection added is not a surprise.
    connection->refreshSchema();
    int affected = -1;
    auto consume = [&](QSqlQuery& q) {
        affected = q.numRowsAffected();
        // ExecSQL stops here, so it stores neither fields nor rows.
        if (!keepRows || !q.isSelect())
            return;
        const QSqlRecord record = q.record();
        QStringList fields;
        fields.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            fields << record.fieldName(i);
        setFields(fields);
        const int count = record.count();
        while (q.next()) {
            QList<QVariant> values;
            values.reserve(count);
            for (int i = 0; i < count; ++i)
                values.append(SqlDialect::fromDbValue(backend, q.value(i)));
            m_rows.append(std::move(values));
        }
    };

    QSqlQuery q(connection->database());
    // Has to precede prepare and execution to take effect; the rows are read just once, in order.
    q.setForwardOnly(true);
    bool ok = false;
    if (names.isEmpty()) {
        ok = connection->execute(q, m_sql, consume);
    } else {
        if (!q.prepare(m_sql))
            throw DbError(q.lastError().text());
        for (const QString& name : names) {
            // A missing key stops the run before anything executes, whereas a key holding NULL is
            // bound; keys the text does not use are ignored.
            const auto it = m_params.constFind(name);
            if (it == m_params.constEnd())
                throw DbError(QStringLiteral("缺少参数值: %1").arg(name));
            q.bindValue(QLatin1Char(':') + name, SqlDialect::toBindValue(backend, it.value()));
        }
        ok = connection->execute(q, {}, consume);
    }
    if (!ok) {
        // Removes whatever consume stored before the failure.
        clearAll();
        throw DbError(connection->lastError());
    }
    if (keepRows)
        setActive(true);
    return affected;
}
