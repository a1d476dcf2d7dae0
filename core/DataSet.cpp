/*
 * Keeps a grid of variants with a cursor and turns single values into text, numbers and
 * date-times. Column names have to be set before rows are appended, because each row is fitted to
 * the width the names give at that moment. The typed readers in the header fetch a cell through
 * FieldValue and pass it to the static converters here, which fall back to a default when a value
 * cannot be read.
 */
#include "core/DataSet.h"

#include "core/Errors.h"
#include "core/Formats.h"

#include <cmath>

// Call this while no rows are held: existing rows keep their old width, yet FieldValue checks a
// column against the names alone.
void MemDataSet::setFields(const QStringList& names)
{
    m_fields = names;
}

int MemDataSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A short row is padded with invalid variants, which read as NULL; a long one loses its extra
// values.
void MemDataSet::appendRow(QList<QVariant> values)
{
    if (values.size() != m_fields.size()) // resizing detaches even to the same size
        values.resize(m_fields.size());
    m_rows.append(std::move(values));
}

void MemDataSet::setActive(bool active)
{
    m_active = active;
    m_cursor = 0;
}

void MemDataSet::clearAll()
{
    m_fields.clear();
    m_rows.clear();
    m_cursor = 0;
    m_active = false;
}

QVariant MemDataSet::FieldValue(const QString& name) const
{
    const int column = fieldIndex(name);
    if (column < 0)
        throw AppError(QStringLiteral("字段 '%1' 不存在").arg(name));
    return FieldValue(column);
}

QVariant MemDataSet::FieldValue(int column) const
{
    // The cursor may stand one past the last row, and in an empty set it starts there, so such a
    // read gives NULL.
    if (m_cursor >= m_rows.size() || column < 0 || column >= m_fields.size())
        return {};
    return m_rows[m_cursor][column];
}

QString MemDataSet::valueText(const QVariant& value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Formats::formatFloat(value.toDouble());
    case QMetaType::QDateTime:
        return Formats::formatDateTime(value.toDateTime());
    case QMetaType::QDate:
        return Formats::formatDate(value.toDate());
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

int MemDataSet::toInteger(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        int i = text.toInt(&ok);
        if (ok)
            return i;
        // Text such as "12.6" fails as an integer and is rounded here to 13; "abc" fails both ways
        // and gives 0.
        const double d = text.toDouble(&ok);
        return ok ? int(std::lround(d)) : 0;
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return int(std::lround(value.toDouble()));
    const int i = value.toInt(&ok);
    return ok ? i : 0;
}

double MemDataSet::toFloat(const QVariant& value)
{
    if (value.isNull())
        return 0.0;
    bool ok = false;
    const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                          : value.toDouble(&ok);
    return ok ? d : 0.0;
}

QDateTime MemDataSet::toDateTime(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    // A format has to match the whole text, so "2024-03-05" fails the first two and matches the
    // third, giving midnight.
    for (const char* format : {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd", "yyyy/M/d H:mm:ss",
                               "yyyy/M/d H:mm", "yyyy/M/d"}) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}
