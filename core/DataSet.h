#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

/// A table of rows held in memory with a current record, as the screens and
/// business classes walk query results and imported files: First, Next,
/// Eof, and typed reads of the current record's fields by name (letter case
/// ignored). Readers take NULL text as empty and NULL numbers as 0.
class MemDataSet {
public:
    MemDataSet() = default;
    virtual ~MemDataSet() = default;
    MemDataSet(const MemDataSet&) = default;
    MemDataSet& operator=(const MemDataSet&) = default;

    // Structure and rows.
    void setFields(const QStringList& names);
    [[nodiscard]] const QStringList& fieldNames() const { return m_fields; }
    [[nodiscard]] int fieldCount() const { return int(m_fields.size()); }
    /// Index of a field, letter case ignored; -1 when there is none.
    [[nodiscard]] int fieldIndex(const QString& name) const;
    void appendRow(QList<QVariant> values);
    /// Puts the set in the open state on the rows it holds.
    void setActive(bool active);
    void clearAll();

    [[nodiscard]] virtual bool Active() const { return m_active; }
    [[nodiscard]] int RecordCount() const { return int(m_rows.size()); }
    [[nodiscard]] bool IsEmpty() const { return m_rows.isEmpty(); }
    [[nodiscard]] const QVariant& value(int row, int column) const { return m_rows[row][column]; }
    [[nodiscard]] const QList<QVariant>& row(int row) const { return m_rows[row]; }

    // Cursor.
    void First() { m_cursor = 0; }
    void Next()
    {
        if (m_cursor < m_rows.size())
            ++m_cursor;
    }
    void Prior()
    {
        if (m_cursor > 0)
            --m_cursor;
    }
    void Last() { m_cursor = m_rows.isEmpty() ? 0 : int(m_rows.size()) - 1; }
    [[nodiscard]] bool Eof() const { return m_cursor >= m_rows.size(); }
    [[nodiscard]] int RecNo() const { return m_cursor; }
    void setRecNo(int row) { m_cursor = qBound(0, row, int(m_rows.size())); }

    // The current record. An unknown field name throws AppError.
    [[nodiscard]] QVariant FieldValue(const QString& name) const;
    [[nodiscard]] QVariant FieldValue(int column) const;
    [[nodiscard]] bool IsNull(const QString& name) const { return FieldValue(name).isNull(); }
    [[nodiscard]] QString AsString(const QString& name) const { return valueText(FieldValue(name)); }
    [[nodiscard]] int AsInteger(const QString& name) const { return toInteger(FieldValue(name)); }
    [[nodiscard]] double AsFloat(const QString& name) const { return toFloat(FieldValue(name)); }
    [[nodiscard]] QDateTime AsDateTime(const QString& name) const { return toDateTime(FieldValue(name)); }

    /// A value as the program writes it as text: numbers in the general
    /// format, date-times in the desktops' short form, NULL as empty.
    static QString valueText(const QVariant& value);
    static int toInteger(const QVariant& value);
    static double toFloat(const QVariant& value);
    static QDateTime toDateTime(const QVariant& value);

protected:
    QStringList m_fields;
    QList<QList<QVariant>> m_rows;
    int m_cursor = 0;
    bool m_active = false;
};
