#pragma once

#include "core/DataSet.h"
#include "core/Utils.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <variant>

/// How one column of a table holds a member of its record. Listed once per
/// record type, the list serves the insert, the update and the read of a
/// row: a column added then changes one line.
template <typename Record> struct RecordColumn {
    /// What the column holds and how a value is written: money to four
    /// decimals, quantities to two, the rest as it is. A date column holds
    /// no time of day and may be missing from an older table (it reads as
    /// no date then).
    enum class Value { Text, Int, Money, Quantity, DateTime, Date };
    /// ReadOnly: read back but never written by the record's own class (the
    /// identity the database fills, columns other code writes).
    enum class Use { ReadWrite, ReadOnly };

    using Member
        = std::variant<QString Record::*, int Record::*, double Record::*, QDateTime Record::*, QDate Record::*>;

    QString name;
    Member member;
    Value value;
    Use use = Use::ReadWrite;

    RecordColumn(const char* column, QString Record::*m, Use u = Use::ReadWrite)
        : name(QLatin1String(column))
        , member(m)
        , value(Value::Text)
        , use(u)
    {
    }
    RecordColumn(const char* column, int Record::*m, Use u = Use::ReadWrite)
        : name(QLatin1String(column))
        , member(m)
        , value(Value::Int)
        , use(u)
    {
    }
    /// `v`: Money or Quantity.
    RecordColumn(const char* column, double Record::*m, Value v)
        : name(QLatin1String(column))
        , member(m)
        , value(v)
    {
    }
    RecordColumn(const char* column, QDateTime Record::*m)
        : name(QLatin1String(column))
        , member(m)
        , value(Value::DateTime)
    {
    }
    RecordColumn(const char* column, QDate Record::*m)
        : name(QLatin1String(column))
        , member(m)
        , value(Value::Date)
    {
    }

    [[nodiscard]] bool written() const { return use == Use::ReadWrite; }

    /// The value bound for the column.
    [[nodiscard]] QVariant valueOf(const Record& r) const
    {
        return std::visit(
            [&](auto m) -> QVariant {
                const auto& v = r.*m;
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, double>)
                    return RoundDecimal(value == Value::Quantity ? 2 : 4, v);
                else
                    return QVariant::fromValue(v);
            },
            member);
    }

    /// Sets the member from the current row of `row`.
    void readFrom(const MemDataSet& row, Record& r) const
    {
        std::visit(
            [&](auto m) {
                auto& v = r.*m;
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QString>)
                    v = row.AsString(name);
                else if constexpr (std::is_same_v<T, int>)
                    v = row.AsInteger(name);
                else if constexpr (std::is_same_v<T, double>)
                    v = row.AsFloat(name);
                else if constexpr (std::is_same_v<T, QDateTime>)
                    v = row.AsDateTime(name);
                else
                    v = row.fieldIndex(name) < 0 ? QDate() : row.AsDateTime(name).date();
            },
            member);
    }
};

template <typename Record> using RecordColumns = QList<RecordColumn<Record>>;

/// The columns written of a record (all but the read-only ones), in order.
template <typename Record> QStringList writtenColumns(const RecordColumns<Record>& columns)
{
    QStringList names;
    for (const RecordColumn<Record>& c : columns)
        if (c.written())
            names << c.name;
    return names;
}

/// The bound values of the columns written, by column name.
template <typename Record> QVariantMap paramsOf(const RecordColumns<Record>& columns, const Record& r)
{
    QVariantMap params;
    for (const RecordColumn<Record>& c : columns)
        if (c.written())
            params.insert(c.name, c.valueOf(r));
    return params;
}

/// A record read from the current row of `row`, every column of the list.
template <typename Record> Record readRecord(const RecordColumns<Record>& columns, const MemDataSet& row)
{
    Record r;
    for (const RecordColumn<Record>& c : columns)
        c.readFrom(row, r);
    return r;
}
