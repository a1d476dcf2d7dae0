#include "core/db/PgAsync.h"

#include "core/DataSet.h"
#include "platform/TextCodec.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <poll.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace PgAsync
{

namespace
{

// Type keys of the columns the program reads (pg_type.oid).
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kRegproc = 24,
    kOid = 26,
    kXid = 28,
    kCid = 29,
    kFloat4 = 700,
    kFloat8 = 701,
    kAbstime = 702,
    kReltime = 703,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kTimeTz = 1266,
    kNumeric = 1700,
};

/// The value type Qt's driver gives a column of type `oid`.
QMetaType typeOf(Oid oid)
{
    switch (oid) {
    case kBool:
        return QMetaType(QMetaType::Bool);
    case kInt8:
        return QMetaType(QMetaType::LongLong);
    case kInt2:
    case kInt4:
    case kOid:
    case kRegproc:
    case kXid:
    case kCid:
        return QMetaType(QMetaType::Int);
    case kNumeric:
    case kFloat4:
    case kFloat8:
        return QMetaType(QMetaType::Double);
    case kAbstime:
    case kReltime:
    case kDate:
        return QMetaType(QMetaType::QDate);
    case kTime:
    case kTimeTz:
        return QMetaType(QMetaType::QTime);
    case kTimestamp:
    case kTimestampTz:
        return QMetaType(QMetaType::QDateTime);
    case kBytea:
        return QMetaType(QMetaType::QByteArray);
    default:
        return QMetaType(QMetaType::QString);
    }
}

/// "yyyy-MM-dd HH:mm:ss[.f…]" without a zone, as timestamp columns come
/// (DateStyle ISO); read by hand, it comes for every row. Invalid when the
/// text has another form.
QDateTime plainTimestamp(const char* text, std::size_t size)
{
    if (size < 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return {};
    const auto number = [text](std::size_t from, std::size_t count, bool* ok) {
        int n = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                *ok = false;
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    bool ok = true;
    const int year = number(0, 4, &ok);
    const int month = number(5, 2, &ok);
    const int day = number(8, 2, &ok);
    const int hour = number(11, 2, &ok);
    const int minute = number(14, 2, &ok);
    const int second = number(17, 2, &ok);
    int ms = 0;
    if (size > 19) {
        if (text[19] != '.')
            return {};
        // Milliseconds: the first three digits, the rest of a longer
        // fraction dropped as the driver drops it.
        int scale = 100;
        for (std::size_t i = 20; i < size; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return {};
            if (scale > 0) {
                ms += (text[i] - '0') * scale;
                scale /= 10;
            }
        }
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    if (!ok || !date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

QVariant fieldValue(const PGresult* result, int row, int column, Oid oid, const QMetaType& type)
{
    if (PQgetisnull(result, row, column))
        return QVariant(type, nullptr);
    const char* text = PQgetvalue(result, row, column);
    const auto size = std::size_t(PQgetlength(result, row, column));
    switch (type.id()) {
    case QMetaType::Bool:
        return QVariant(text[0] == 't');
    case QMetaType::QString:
        return platform::fromUtf8Value(text, qsizetype(size));
    case QMetaType::LongLong:
        // As the driver reads them: unsigned unless negative.
        if (text[0] == '-')
            return QVariant(qlonglong(std::strtoll(text, nullptr, 10)));
        return QVariant(qulonglong(std::strtoull(text, nullptr, 10)));
    case QMetaType::Int:
        return QVariant(std::atoi(text));
    case QMetaType::Double: {
        if (std::strcmp(text, "NaN") == 0)
            return QVariant(std::nan(""));
        if (std::strcmp(text, "Infinity") == 0)
            return QVariant(HUGE_VAL);
        if (std::strcmp(text, "-Infinity") == 0)
            return QVariant(-HUGE_VAL);
        bool ok = false;
        const double value = QByteArray::fromRawData(text, qsizetype(size)).toDouble(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    case QMetaType::QDate:
        return QVariant(QDate::fromString(QString::fromLatin1(text, qsizetype(size)), Qt::ISODate));
    case QMetaType::QTime:
        return QVariant(QTime::fromString(QString::fromLatin1(text, qsizetype(size)), Qt::ISODate));
    case QMetaType::QDateTime: {
        if (oid == kTimestamp) {
            const QDateTime plain = plainTimestamp(text, size);
            if (plain.isValid())
                return QVariant(plain);
        }
        return QVariant(QDateTime::fromString(QString::fromLatin1(text, qsizetype(size)), Qt::ISODate).toLocalTime());
    }
    case QMetaType::QByteArray: {
        std::size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
        QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return QVariant(data);
    }
    default:
        return {};
    }
}

} // namespace

void ResultDeleter::operator()(pg_result* result) const
{
    PQclear(result);
}

pg_conn* handle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // Qt registers the handle's type under the struct's name or the typedef's.
    if (!v.isValid() || !v.typeName()
        || (std::strcmp(v.typeName(), "pg_conn*") != 0 && std::strcmp(v.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(v.constData());
}

/// Results of a statement Qt's driver ran and whose reader stopped early
/// (or read its last row without taking the end of the result): the
/// connection takes nothing new until they are read away, as the driver
/// itself does before each statement.
void discardPending(pg_conn* conn)
{
    while (PGresult* pending = PQgetResult(conn))
        PQclear(pending);
}

bool send(pg_conn* conn, const QByteArray& sql, const QList<QByteArray>& values, QString* error)
{
    discardPending(conn);
    std::vector<const char*> texts;
    std::vector<int> lengths;
    texts.reserve(std::size_t(values.size()));
    lengths.reserve(std::size_t(values.size()));
    for (const QByteArray& value : values) {
        texts.push_back(value.isNull() ? nullptr : value.constData());
        lengths.push_back(int(value.size()));
    }
    // Values travel beside the statement, as text the server reads by the
    // type each placeholder takes: nothing is quoted into the SQL.
    if (PQsendQueryParams(conn, sql.constData(), int(values.size()), nullptr, texts.data(), lengths.data(), nullptr, 0)
        == 1)
        return true;
    *error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    return false;
}

bool runPipeline(pg_conn* conn, const std::vector<Command>& commands, std::vector<Outcome>* results, QString* error)
{
    results->clear();
    discardPending(conn);
    if (PQenterPipelineMode(conn) != 1) {
        *error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        return false;
    }
    bool sent = true;
    for (const Command& c : commands) {
        std::vector<const char*> texts;
        std::vector<int> lengths;
        for (const QByteArray& value : c.values) {
            texts.push_back(value.isNull() ? nullptr : value.constData());
            lengths.push_back(int(value.size()));
        }
        const int ok = c.prepare ? PQsendPrepare(conn, c.name.constData(), c.sql.constData(), 0, nullptr)
            : c.name.isEmpty()   ? PQsendQueryParams(
                    conn, c.sql.constData(), int(c.values.size()), nullptr, texts.data(), lengths.data(), nullptr, 0)
                               : PQsendQueryPrepared(conn, c.name.constData(), int(c.values.size()), texts.data(),
                                   lengths.data(), nullptr, 0);
        if (ok != 1) {
            sent = false;
            break;
        }
    }
    if (!sent || PQpipelineSync(conn) != 1) {
        *error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        // What went out is still answered: read it away before leaving.
        if (sent || !commands.empty())
            PQpipelineSync(conn);
    }
    // Each command gives its results, then null; the sync point ends all.
    std::size_t index = 0;
    int nullsAfterLast = 0;
    Outcome current;
    for (;;) {
        PGresult* next = PQgetResult(conn);
        if (!next) {
            // No sync point coming (it could not be sent): stop.
            if (index >= commands.size() && ++nullsAfterLast > 1)
                break;
            if (index < commands.size()) {
                if (!current.result)
                    current.result.reset(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
                results->push_back(std::move(current));
                current = Outcome();
                ++index;
            }
            if (PQstatus(conn) == CONNECTION_BAD)
                break;
            continue;
        }
        const ExecStatusType status = PQresultStatus(next);
        if (status == PGRES_PIPELINE_SYNC) {
            PQclear(next);
            break;
        }
        if (status == PGRES_SINGLE_TUPLE) {
            current.rows.emplace_back(next);
            continue;
        }
        // A command gives one result; of more, the last failure or else
        // the last result counts.
        const bool failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
        if (!current.result || failed || PQresultStatus(current.result.get()) == PGRES_COMMAND_OK
            || PQresultStatus(current.result.get()) == PGRES_TUPLES_OK)
            current.result.reset(next);
        else
            PQclear(next);
    }
    while (results->size() < commands.size()) {
        results->push_back(Outcome());
        results->back().result.reset(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
    }
    PQexitPipelineMode(conn);
    return sent;
}

bool skipped(const pg_result* result)
{
    return PQresultStatus(result) == PGRES_PIPELINE_ABORTED;
}

bool ended(pg_conn* conn)
{
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return true;
    // Only an idle session is judged: while a statement runs, its results
    // are what there is to read.
    if (PQtransactionStatus(conn) != PQTRANS_IDLE)
        return false;
    const int socket = PQsocket(conn);
    if (socket < 0)
        return true;
    // The server sends an idle session nothing, except its last words
    // ("terminating connection ...") before it closes the stream: anything
    // to read, a hang-up or an error means the session is over.
    pollfd watched { socket, POLLIN, 0 };
    if (poll(&watched, 1, 0) <= 0)
        return false;
    return (watched.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

bool inTransaction(pg_conn* conn)
{
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return false;
    const PGTransactionStatusType status = PQtransactionStatus(conn);
    return status == PQTRANS_INTRANS || status == PQTRANS_ACTIVE;
}

QByteArray sqlState(const pg_result* result)
{
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return {};
    const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    return code ? QByteArray(code) : QByteArray();
}

Result receive(pg_conn* conn)
{
    // A statement gives one result (then null); should there be more, the
    // last failure or else the last result counts.
    Result kept;
    bool keptFailed = false;
    while (PGresult* next = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(next);
        const bool failed = status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK;
        Result result(next);
        if (!keptFailed || failed) {
            kept = std::move(result);
            keptFailed = failed;
        }
    }
    if (!kept)
        kept.reset(PQmakeEmptyPGresult(conn, PGRES_FATAL_ERROR));
    return kept;
}

QString errorOf(const pg_result* result)
{
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return {};
    // As the driver words a failed statement: its message, then the
    // SQLSTATE code in brackets.
    QString text = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    if (text.isEmpty())
        text = QStringLiteral("数据库连接已断开");
    const char* code = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    if (code && *code)
        text += QStringLiteral("(%1)").arg(QLatin1String(code));
    return QStringLiteral("QPSQL: Unable to create query: ") + text;
}

int affected(const pg_result* result)
{
    return std::atoi(PQcmdTuples(const_cast<pg_result*>(result)));
}

void readRows(const pg_result* result, MemDataSet& rows)
{
    const int columns = PQnfields(result);
    QStringList names;
    std::vector<Oid> oids;
    std::vector<QMetaType> types;
    for (int c = 0; c < columns; ++c) {
        names << QString::fromUtf8(PQfname(result, c));
        oids.push_back(PQftype(result, c));
        types.push_back(typeOf(oids.back()));
    }
    rows.setFields(names);
    const int count = PQntuples(result);
    for (int r = 0; r < count; ++r) {
        QList<QVariant> values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            values.append(fieldValue(result, r, c, oids[std::size_t(c)], types[std::size_t(c)]));
        rows.appendRow(std::move(values));
    }
}

QByteArray inputText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().toUtf8();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return QByteArrayLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QByteArrayLiteral("Infinity") : QByteArrayLiteral("-Infinity");
        return QByteArray::number(d, 'g', 17);
    }
    case QMetaType::QByteArray:
        // bytea's hexadecimal input form.
        return QByteArrayLiteral("\\x") + value.toByteArray().toHex();
    case QMetaType::Bool:
        return value.toBool() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    default:
        return value.toString().toUtf8();
    }
}

} // namespace PgAsync
