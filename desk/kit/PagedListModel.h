#pragma once

#include "core/db/DbQuery.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

/// The rows of a list tab: a statement over one table, read a page at a
/// time as the grid scrolls to them (fetchMore), counted and summed by the
/// database, sorted by the database when a title is clicked. Reads run on
/// the program's main connection; a failed read shows the pool's error box
/// and leaves the list empty.
///
/// Cells show numbers in the general format and date-times in the desktops'
/// short form; GridCsvExport's roles give the field of a column and the
/// plain text of a cell.
class TPagedListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column {
        QString field; // column of the table (program text)
        QString caption;
        int width = 60;
        QColor color = {}; // text colour; invalid: the grid's own
    };
    static constexpr int kPageRows = 200;

    /// `table` and the fields are program text; `key` is a unique column
    /// that keeps the order of equal sort values stable, `order` the
    /// statement's own order (column names).
    TPagedListModel(QString table, QString key, QString order, QList<Column> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    /// Orders by the column's field (the list is read again); -1 for the
    /// statement's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    /// Runs the statement with `condition` (over the table's columns, with
    /// its bound values; empty for every row). False when it failed.
    bool open(const QString& condition, const SqlParams& params);
    /// Runs the last statement again (after deletions); false when none is
    /// open or it failed.
    bool reopen();
    void close();
    [[nodiscard]] bool isOpen() const { return m_open; }

    /// Every row the statement gives (the grid holds only those read).
    [[nodiscard]] int totalRows() const { return m_total; }
    /// The sum of a numeric field over every row, as the database summed it
    /// (only for the field named at construction by setSumField).
    [[nodiscard]] double total() const { return m_sums.value(0); }
    void setSumField(const QString& field) { m_sumFields = QStringList { field }; }
    /// The same for several fields: total(field) gives each one's sum.
    void setSumFields(const QStringList& fields) { m_sumFields = fields; }
    [[nodiscard]] double total(const QString& field) const;
    /// Fields read with every row besides the columns shown (program text).
    void setExtraFields(const QStringList& fields) { m_extraFields = fields; }

    /// A field of a row read so far (invalid for an unknown field or row).
    [[nodiscard]] QVariant fieldValue(int row, const QString& field) const;
    [[nodiscard]] QString fieldText(int row, const QString& field) const;
    /// Changes a field of a row read (in memory only, as an edit in
    /// progress holds it); false for an unknown field or row.
    bool setFieldValue(int row, const QString& field, const QVariant& value);
    /// Reads every row still to be read.
    void fetchAll();

    [[nodiscard]] const QList<Column>& columns() const { return m_columns; }
    [[nodiscard]] QStringList fields() const;
    /// The column showing `field` (letter case ignored); -1 when none.
    [[nodiscard]] int columnOfField(const QString& field) const;

signals:
    /// A new statement ran (new search, sort, reopen or close).
    void totalsChanged();

private:
    bool run();
    [[nodiscard]] QString whereClause() const;

    QString m_table;
    QString m_key;
    QString m_order;
    QList<Column> m_columns;
    QStringList m_sumFields;
    QStringList m_extraFields;
    QString m_condition;
    SqlParams m_params;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_open = false;
    int m_total = 0;
    QList<double> m_sums; // in the order of m_sumFields
    /// The rows read, changeable in place.
    class Rows : public MemDataSet
    {
    public:
        void set(int row, int column, const QVariant& value) { m_rows[row][column] = value; }
    };
    Rows m_rows;
};
