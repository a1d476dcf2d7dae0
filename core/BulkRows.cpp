/*
 * Passes many rows to one SQL statement as a single JSON parameter. json() writes the text to
 * bind, and source() or textList() builds the subquery that unpacks it, with json_each on SQLite
 * and PostgreSQL's JSON functions otherwise. source() and json() need matching columns, since
 * names link the values and not their order. Names enter the SQL unquoted, so they must be valid
 * identifiers there.
 */
#include "core/BulkRows.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace BulkRows
{

QString source(DbBackend backend, const QString& param, const QList<Column>& columns)
{
    QStringList parts;
    if (backend == DbBackend::SQLite) {
        for (const Column& c : columns)
            parts << QStringLiteral("json_extract(value, '$.%1') as %1").arg(c.name);
        return QStringLiteral("(select %1 from json_each(:%2))").arg(parts.join(QStringLiteral(", ")), param);
    }
    // json_to_recordset needs each column's type spelled out: id as Int and name as Text give r(id
    // integer, name text).
    for (const Column& c : columns) {
        QString type;
        switch (c.type) {
        case Type::Text:
            type = QStringLiteral("text");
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

QString textList(DbBackend backend, const QString& param)
{
    if (backend == DbBackend::SQLite)
        return QStringLiteral("(select value from json_each(:%1))").arg(param);
    // citext makes comparisons with these values ignore case; an empty list yields no rows.
    return QStringLiteral("(select cast(value as citext) from json_array_elements_text(cast(:%1 as json)))").arg(param);
}

QString json(const QStringList& texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

QString json(const QList<Column>& columns, const QList<QVariantList>& rows)
{
    QJsonArray array;
    for (const QVariantList& row : rows) {
        QJsonObject o;
        // A short row leaves out its last keys, which then read as SQL NULL; surplus values are
        // dropped.
        for (qsizetype c = 0; c < columns.size() && c < row.size(); ++c) {
            const QVariant& v = row[c];
            switch (columns[c].type) {
            case Type::Text:
                // A null variant becomes an empty string here and 0 in the numeric cases, not SQL
                // NULL.
                o.insert(columns[c].name, v.toString());
                break;
            case Type::Float:
                o.insert(columns[c].name, v.toDouble());
                break;
            case Type::Int:
                o.insert(columns[c].name, v.toInt());
                break;
            case Type::DateTime:
                // The one stored form, which both back ends read as a time.
                o.insert(columns[c].name, SqlDialect::dateTimeText(v.toDateTime()));
                break;
            }
        }
        array.append(o);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace BulkRows
