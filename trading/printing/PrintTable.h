#pragma once

#include "core/DataSet.h"

#include <QStringList>

/// The memory table a printed layout runs on: text fields "field0",
/// "field1", ... and one record per printed line.
class PrintTable : public MemDataSet
{
public:
    /// Defines the fields field0 .. field<N-1> (dropping any records) and
    /// opens the table.
    void CreateFieldColumns(int N)
    {
        clearAll();
        QStringList names;
        for (int i = 0; i < N; ++i)
            names << QStringLiteral("field%1").arg(i);
        setFields(names);
        setActive(true);
    }
    /// Deletes every record of an open table.
    void ClearData()
    {
        if (!Active())
            return;
        m_rows.clear();
        m_cursor = 0;
    }
    /// Appends a record; missing fields stay empty, extra values are
    /// dropped. Values are kept whole: the printed cell shows what fits.
    void append(const QStringList& values)
    {
        QList<QVariant> row;
        for (int i = 0; i < fieldCount(); ++i)
            row << (i < values.size() ? values[i] : QString());
        appendRow(row);
    }
    [[nodiscard]] QStringList record(int r) const
    {
        QStringList values;
        for (const QVariant& v : row(r))
            values << v.toString();
        return values;
    }
    /// Every record, in order.
    [[nodiscard]] QList<QStringList> records() const
    {
        QList<QStringList> all;
        for (int r = 0; r < RecordCount(); ++r)
            all << record(r);
        return all;
    }
};
