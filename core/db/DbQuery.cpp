#include "core/db/DbQuery.h"

#include "core/Errors.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <utility>

DbQuery::DbQuery(DbConnection* connection)
    : m_connection(connection)
{
}

namespace
{

/// Walks the named placeholders of `sql` (quoted texts, quoted names,
/// comments and "::" casts skipped): `found(from, length, name)` for each,
/// `from` the position of its colon.
template <typename Found> void scanPlaceholders(const QString& sql, Found found)
{
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const QChar quote = c;
            for (++i; i < n; ++i) {
                if (sql[i] == quote) {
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
        if (j > i + 1 && !sql[i + 1].isDigit())
            found(i, j - i, sql.mid(i + 1, j - i - 1));
        i = j - 1;
    }
}

} // namespace

DbQuery::DbQuery(const DbQuery& other)
    : MemDataSet(other)
    , Name(other.Name)
    , m_connection(other.m_connection)
    , m_sql(other.m_sql)
    , m_params(other.m_params)
    , m_planForValues(other.m_planForValues)
{
}

DbQuery::~DbQuery()
{
    forgetSent();
}

QStringList DbQuery::placeholderNames(const QString& sql)
{
    QStringList names;
    QSet<QString> seen;
    scanPlaceholders(sql, [&](qsizetype, qsizetype, const QString& name) {
        if (!seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    });
    return names;
}

QString DbQuery::positionalSql(const QString& sql, QStringList* names)
{
    QString out;
    qsizetype copied = 0;
    scanPlaceholders(sql, [&](qsizetype from, qsizetype length, const QString& name) {
        qsizetype index = names->indexOf(name);
        if (index < 0) {
            index = names->size();
            names->append(name);
        }
        out += QStringView(sql).mid(copied, from - copied);
        out += QLatin1Char('$') + QString::number(index + 1);
        copied = from + length;
    });
    out += QStringView(sql).mid(copied);
    return out;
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
    forgetSent();
    clearAll();
}

void DbQuery::forgetSent()
{
    if (m_ticket != 0 && m_connection)
        m_connection->discard(m_ticket);
    m_ticket = 0;
    m_ranAtSend = false;
    m_sentAffected = -1;
    m_sendError.clear();
}

void DbQuery::Send()
{
    Close();
    DbConnection* connection = m_connection.data();
    if (connection && !connection->reopenIfDropped()) {
        m_ranAtSend = true;
        m_sendError = connection->lastError();
        return;
    }
    if (!connection || !connection->canSend()) {
        // Nothing to send ahead to (SQLite runs in the program itself): the
        // statement runs now.
        int affected = -1;
        QString error;
        try {
            affected = run(true);
        } catch (const std::exception& e) {
            error = exceptionMessage(e);
        }
        m_ranAtSend = true;
        m_sentAffected = affected;
        m_sendError = error;
        return;
    }
    QStringList names;
    const QString sql = positionalSql(m_sql, &names);
    QList<QByteArray> values;
    values.reserve(names.size());
    for (const QString& name : names) {
        const auto it = m_params.constFind(name);
        if (it == m_params.constEnd() || SqlDialect::holdsNulChar(it.value())) {
            m_ranAtSend = true;
            m_sendError
                = it == m_params.constEnd() ? QStringLiteral("缺少参数值: %1").arg(name) : SqlDialect::nulCharError();
            return;
        }
        values << PgAsync::inputText(SqlDialect::toBindValue(DbBackend::PostgreSQL, it.value()));
    }
    m_ticket = connection->send(sql.toUtf8(), values);
    if (m_ticket == 0) {
        m_ranAtSend = true;
        m_sendError = connection->lastError();
    }
}

int DbQuery::Wait()
{
    if (m_ranAtSend) {
        const QString error = std::exchange(m_sendError, QString());
        m_ranAtSend = false;
        if (!error.isEmpty()) {
            clearAll();
            throw DbError(error);
        }
        return std::exchange(m_sentAffected, -1);
    }
    const quint64 ticket = std::exchange(m_ticket, 0);
    clearAll();
    DbConnection* connection = m_connection.data();
    if (ticket == 0 || !connection)
        throw DbError(ticket == 0 ? QStringLiteral("语句没有发送") : QStringLiteral("数据库连接已关闭"));
    const int affected = connection->receive(ticket, this);
    if (affected < 0) {
        clearAll();
        throw DbError(connection->lastError());
    }
    setActive(true);
    return affected;
}

void DbQuery::Stream(const std::function<void(QSqlQuery&)>& reader)
{
    run(false, reader);
}

QVariant DbQuery::boundValue(const QString& name, DbBackend backend) const
{
    const auto it = m_params.constFind(name);
    if (it == m_params.constEnd())
        throw DbError(QStringLiteral("缺少参数值: %1").arg(name));
    if (SqlDialect::holdsNulChar(it.value()))
        throw DbError(SqlDialect::nulCharError());
    return SqlDialect::toBindValue(backend, it.value());
}

namespace
{
/// Whether a statement only reads: one that failed because the connection
/// went may run again, as nothing of it can have been stored.
bool onlyReads(const QString& sql)
{
    return sql.trimmed().left(6).compare(QLatin1String("select"), Qt::CaseInsensitive) == 0;
}
} // namespace

int DbQuery::run(bool keepRows, const std::function<void(QSqlQuery&)>& reader)
{
    Close();
    DbConnection* connection = m_connection.data();
    if (!connection)
        throw DbError(QStringLiteral("数据库连接已关闭"));
    // A connection the server dropped is opened again first (outside a batch).
    if (!connection->reopenIfDropped())
        throw DbError(connection->lastError());
    try {
        return runOnce(*connection, keepRows, reader);
    } catch (const DbError&) {
        // A read outside a batch whose connection went under it without a
        // sign before (a network gone silently) runs once more on the
        // connection opened again. A change is not run again: it may have
        // been stored before the answer was lost.
        if (connection->InTransaction() || connection->Connected() || !onlyReads(m_sql)
            || !connection->reopenIfDropped())
            throw;
    }
    Close();
    return runOnce(*connection, keepRows, reader);
}

int DbQuery::runOnce(DbConnection& conn, bool keepRows, const std::function<void(QSqlQuery&)>& reader)
{
    DbConnection* connection = &conn;
    const DbBackend backend = connection->backend();
    const QStringList names = placeholderNames(m_sql);

    // QSQLITE sizes its rows from the column count it had when the
    // statement was prepared; refresh the schema first so a column another
    // connection added is not a surprise.
    connection->refreshSchema();
    // SQLite keeps date-times as text: the columns that hold them are told
    // by their declared types, never by what a text looks like.
    static const QSet<QString> kNoNames;
    const QSet<QString>& dateTimeNames
        = keepRows && backend == DbBackend::SQLite ? connection->dateTimeColumnNames() : kNoNames;
    int affected = -1;
    auto consume = [&](QSqlQuery& q) {
        affected = q.numRowsAffected();
        if (reader) {
            reader(q);
            return;
        }
        if (!keepRows || !q.isSelect())
            return;
        const QSqlRecord record = q.record();
        QStringList fields;
        fields.reserve(record.count());
        for (int i = 0; i < record.count(); ++i)
            fields << record.fieldName(i);
        setFields(fields);
        const int count = record.count();
        const QList<bool> stamps = backend == DbBackend::SQLite ? SqlDialect::sqliteDateTimeColumns(q, dateTimeNames)
                                                                : QList<bool>(count, false);
        while (q.next()) {
            QList<QVariant> values;
            values.reserve(count);
            for (int i = 0; i < count; ++i)
                values.append(SqlDialect::fromDbValue(backend, q.value(i), stamps[i]));
            m_rows.append(std::move(values));
        }
    };

    if (!reader && backend == DbBackend::PostgreSQL && connection->canSend()) {
        // One round trip through libpq. A statement the server cannot take
        // as a single statement with typed values (several statements, a
        // value whose type nothing in the statement tells) goes the
        // driver's way below, which writes values into the text.
        QStringList positional;
        const QString sql = positionalSql(m_sql, &positional);
        QList<QByteArray> values;
        values.reserve(positional.size());
        for (const QString& name : positional)
            values << PgAsync::inputText(boundValue(name, backend));
        const int done = connection->runDirect(sql.toUtf8(), values, keepRows ? this : nullptr, !m_planForValues);
        if (done >= 0) {
            if (keepRows)
                setActive(true);
            return done;
        }
        clearAll();
        const QByteArray state = connection->lastSqlState();
        if (state != "42P18" && state != "42601" && state != "42P02" && state != "0A000")
            throw DbError(connection->lastError());
    }

    // The rows affected, or the connection's error thrown.
    const auto outcome = [&](bool succeeded) {
        if (!succeeded) {
            clearAll();
            throw DbError(connection->lastError());
        }
        if (keepRows)
            setActive(true);
        return affected;
    };
    bool ok = false;
    if (backend == DbBackend::SQLite && keepRows && !reader && !DbConnection::isSchemaStatement(m_sql)) {
        // Rows read straight from SQLite; a statement that changes data
        // goes the driver's way below.
        const std::optional<int> done = connection->readSqlite(
            m_sql, [&](const QString& name) { return boundValue(name, backend); }, *this, dateTimeNames);
        if (done) {
            affected = *done;
            return outcome(affected >= 0);
        }
    }
    if (backend == DbBackend::SQLite && !reader && !DbConnection::isSchemaStatement(m_sql)) {
        // Prepared once per connection and text, run again with new values.
        const std::shared_ptr<QSqlQuery> prepared = connection->preparedQuery(m_sql);
        if (!prepared)
            throw DbError(connection->lastError());
        QSqlQuery& q = *prepared;
        for (const QString& name : names)
            q.bindValue(QLatin1Char(':') + name, boundValue(name, backend));
        ok = connection->execute(q, {}, consume);
        // Done with: its read lock and its rows go, the statement stays.
        q.finish();
        return outcome(ok);
    }

    QSqlQuery q(connection->database());
    q.setForwardOnly(true);
    if (names.isEmpty()) {
        ok = connection->execute(q, m_sql, consume);
    } else {
        if (!q.prepare(m_sql))
            throw DbError(q.lastError().text());
        for (const QString& name : names)
            q.bindValue(QLatin1Char(':') + name, boundValue(name, backend));
        ok = connection->execute(q, {}, consume);
    }
    return outcome(ok);
}
