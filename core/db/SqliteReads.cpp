#include "core/db/SqliteReads.h"

#include "core/DataSet.h"
#include "core/db/SqlDialect.h"
#include "platform/TextCodec.h"

#include <QByteArray>
#include <QDateTime>
#include <QTime>
#include <QUuid>

#include <algorithm>

#include <sqlite3.h>

namespace
{

/// Statements kept per connection.
constexpr std::size_t kKept = 64;

/// Whether a text after the first statement is nothing but blanks and
/// semicolons.
bool onlyBlanks(const char* tail)
{
    for (; tail && *tail; ++tail)
        if (*tail != ';' && *tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n')
            return false;
    return true;
}

/// A statement this reader takes: one that hands back rows and changes
/// nothing, whose placeholders all have names.
bool takes(sqlite3_stmt* stmt)
{
    if (!sqlite3_stmt_readonly(stmt) || sqlite3_column_count(stmt) == 0)
        return false;
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
        const char* name = sqlite3_bind_parameter_name(stmt, i);
        if (!name || name[0] != ':')
            return false;
    }
    return true;
}

/// As Qt's driver tells a value it binds as NULL.
bool isNullValue(const QVariant& value)
{
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString*>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return static_cast<const QDateTime*>(value.constData())->isNull();
    case QMetaType::QDate:
        return static_cast<const QDate*>(value.constData())->isNull();
    case QMetaType::QTime:
        return static_cast<const QTime*>(value.constData())->isNull();
    case QMetaType::QUuid:
        return static_cast<const QUuid*>(value.constData())->isNull();
    default:
        return false;
    }
}

/// As UTF-16, as the driver binds it: SQLite takes a U+FEFF or U+FFFE at
/// the start of such a text for a byte order mark, which
/// SqlDialect::toBindValue has put in front of a text that starts so.
int bindText(sqlite3_stmt* stmt, int index, const QString& text)
{
    return sqlite3_bind_text16(stmt, index, text.utf16(), int(text.size() * 2), SQLITE_TRANSIENT);
}

/// A column's value of the current row, as Qt's driver reads it.
QVariant columnValue(sqlite3_stmt* stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB: {
        const char* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    default: {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return QVariant(platform::fromUtf8Value(text, sqlite3_column_bytes(stmt, column)));
    }
    }
}

/// Binds `value` to parameter `index` of `stmt` as Qt's SQLite driver
/// does; SQLite's result code.
int bindValue(sqlite3_stmt* stmt, int index, const QVariant& value)
{
    if (isNullValue(value))
        return sqlite3_bind_null(stmt, index);
    switch (value.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob(stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(stmt, index, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(stmt, index, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(stmt, index, value.toLongLong());
    case QMetaType::QDateTime:
        return bindText(stmt, index, value.toDateTime().toString(Qt::ISODateWithMs));
    case QMetaType::QTime:
        return bindText(stmt, index, value.toTime().toString(QStringLiteral("hh:mm:ss.zzz")));
    default:
        return bindText(stmt, index, value.toString());
    }
}

} // namespace

SqliteReads::~SqliteReads()
{
    clear();
}

void SqliteReads::clear()
{
    for (auto& kept : m_kept)
        sqlite3_finalize(kept.second);
    m_kept.clear();
}

std::optional<bool> SqliteReads::read(sqlite3* db, const QString& sql,
    const std::function<QVariant(const QString&)>& valueOf, MemDataSet& rows, const QSet<QString>& dateTimeNames,
    Failure* failure)
{
    if (!db)
        return std::nullopt;
    sqlite3_stmt* stmt = nullptr;
    const auto kept = std::find_if(m_kept.begin(), m_kept.end(), [&](const auto& k) { return k.first == sql; });
    if (kept != m_kept.end()) {
        stmt = kept->second;
        std::rotate(kept, kept + 1, m_kept.end());
    } else {
        const QByteArray text = sql.toUtf8();
        const char* tail = nullptr;
        if (sqlite3_prepare_v3(db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, &tail)
            != SQLITE_OK) {
            sqlite3_finalize(stmt);
            return std::nullopt;
        }
        if (stmt && (!onlyBlanks(tail) || !takes(stmt))) {
            sqlite3_finalize(stmt);
            stmt = nullptr;
        }
        if (m_kept.size() >= kKept) {
            sqlite3_finalize(m_kept.front().second);
            m_kept.erase(m_kept.begin());
        }
        m_kept.emplace_back(sql, stmt);
    }
    if (!stmt)
        return std::nullopt;

    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i) {
        const int rc = bindValue(stmt, i, valueOf(QString::fromUtf8(sqlite3_bind_parameter_name(stmt, i) + 1)));
        if (rc != SQLITE_OK) {
            if (failure)
                *failure = { QStringLiteral("Unable to bind parameters"), QString::fromUtf8(sqlite3_errmsg(db)), rc };
            return false;
        }
    }
    // The columns as the statement has them when it runs, told after its
    // first step: a statement kept across a change of the schema (made by
    // this program, another connection or another program) is prepared
    // again inside that step, and may then have other names, declared
    // types or more columns under "*" than when it last ran.
    int rc = sqlite3_step(stmt);
    const int columns = sqlite3_column_count(stmt);
    QList<bool> stamps;
    stamps.reserve(columns);
    {
        QStringList names;
        names.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            names << QString::fromUtf8(sqlite3_column_name(stmt, c)).remove(QLatin1Char('"'));
            stamps << SqlDialect::sqliteDateTimeColumn(stmt, c, names.back(), dateTimeNames);
        }
        rows.setFields(names);
    }
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        QList<QVariant> values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c)
            values.append(SqlDialect::fromDbValue(DbBackend::SQLite, columnValue(stmt, c), stamps[c]));
        rows.appendRow(std::move(values));
    }
    if (rc != SQLITE_DONE && failure)
        *failure = { QStringLiteral("Unable to fetch row"), QString::fromUtf8(sqlite3_errmsg(db)), rc };
    // Done with: its read lock goes, the statement stays.
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
}
