#pragma once

#include "core/db/DbQuery.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QVector>

#include <functional>
#include <memory>

class QSqlQuery;

/// The rows of a result grid too long to hold: the stock query's lines, the
/// company lists of the customer and supplier tabs, the order list tabs.
///
/// A search first reads the keys of the matching rows in display order (and
/// what the footer sums), and the rows themselves are read by their keys in
/// pages of kPageRows as the grid comes to them; at most kCachedPages pages
/// stay in memory. In the list's own order (or always, where the list says
/// so) the first page's keys are read first and the rest at the next turn of
/// the event loop, so the grid shows the first rows at once. Sorting runs in
/// the database: the sort column and order are part of the result.
///
/// One row can be expanded: a detail row (spanning every column) then
/// follows it, and the data rows after it move down by one.
class TPagedRowsModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kPageRows = 500;
    /// Pages kept in memory at most; the ones farthest from the last read go.
    static constexpr int kCachedPages = 40;

    explicit TPagedRowsModel(QObject* parent = nullptr);
    ~TPagedRowsModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;

    /// The field a column shows (the key of the saved layout) and the width
    /// it is designed with.
    [[nodiscard]] virtual QString columnField(int column) const = 0;
    [[nodiscard]] virtual int columnDesignWidth(int column) const = 0;

    /// Orders the rows by a column; -1 (or a column out of range) for the
    /// result's own order. An open result is read again in that order.
    virtual bool sortByColumn(int column, Qt::SortOrder order);
    /// Takes an order for the next search without reading the open result
    /// again (a restored layout).
    void setSortOrder(int column, Qt::SortOrder order);
    [[nodiscard]] int sortColumn() const { return m_sortColumn; }
    [[nodiscard]] Qt::SortOrder sortOrder() const { return m_sortOrder; }

    /// Runs the last search anew; false when no result is open or a
    /// statement failed.
    bool reopen();
    /// Empties the grid (as a closed result).
    void close();
    [[nodiscard]] bool isOpen() const { return m_open; }

    // Data rows: row numbers of the grid's data, without the detail row.
    [[nodiscard]] int dataRowCount() const { return int(m_keys.size()); }
    /// The data row shown at grid row `row`; -1 for the detail row.
    [[nodiscard]] int dataRow(int row) const;
    /// The grid row showing data row `dataRow`.
    [[nodiscard]] int gridRow(int dataRow) const;
    /// A field of a data row (read when needed); invalid for an unknown
    /// field or row.
    [[nodiscard]] QVariant fieldValue(int dataRow, const QString& field) const;

    /// The expanded data row, -1 when none. Its detail row is grid row
    /// gridRow(expandedRow()) + 1.
    [[nodiscard]] int expandedRow() const { return m_expanded; }
    /// Expands a data row; the expanded one again collapses it.
    void setExpandedRow(int dataRow);

    /// Reads the pages holding data rows `first` to `last` unless they are
    /// in memory, so that painting finds them there.
    void prefetch(int first, int last) const;
    /// How many statements read rows so far (for measurements).
    [[nodiscard]] int pageReads() const { return m_pageReads; }

    /// True while a search in its own order shows its first rows and the
    /// rest of the keys (with the footer sum) is still to be read; they are
    /// read at the next turn of the event loop, or now by finishLoading().
    [[nodiscard]] bool loading() const { return m_pending; }
    void finishLoading();

    /// Runs a statement on the query pool's connection with its bound
    /// values and hands the result to `consume`, row by row. False (after
    /// the pool's error box) when it failed.
    static bool streamRows(const QString& sql, const SqlParams& params, const std::function<void(QSqlQuery&)>& consume);

signals:
    /// The footer sum changed (new search, closed).
    void totalsChanged();

protected:
    struct Keys {
        QVector<qint64> keys;
        QVector<double> sums; // what the footer sums, one figure each
        void add(int figure, double value)
        {
            if (sums.size() <= figure)
                sums.resize(figure + 1);
            sums[figure] += value;
        }
    };
    /// Reads the keys of the result in display order, the first `limit`
    /// only when it is above 0. False after the pool's box.
    virtual bool readKeys(int limit, Keys& out) const = 0;
    /// Reads the rows of these keys (in any order; an empty set when the
    /// statement failed).
    virtual std::shared_ptr<MemDataSet> readPage(const QVector<qint64>& keys) const = 0;
    /// The key of a row read by readPage.
    virtual qint64 rowKey(const MemDataSet& rows, int row) const = 0;
    /// True when the first rows can be read alone first: by default while
    /// the result is in its own order (no sort column).
    [[nodiscard]] virtual bool firstRowsFirst() const { return m_sortColumn < 0; }

    /// Reads the result again from its keys; false when a statement failed
    /// (the result is then closed).
    bool reload();
    /// A footer figure as the keys were read (0 when none).
    [[nodiscard]] double keysSum(int figure) const { return m_sums.value(figure); }
    void setOpen(bool open) { m_open = open; }

private:
    const QList<QVariant>* rowValues(int dataRow) const;
    const MemDataSet* page(int number) const;
    void clearRows();

    bool m_open = false;
    bool m_pending = false;
    int m_generation = 0;
    int m_expanded = -1;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QVector<qint64> m_keys;
    QVector<double> m_sums;
    mutable QHash<int, std::shared_ptr<MemDataSet>> m_pages;
    mutable QList<int> m_pageUse; // page numbers, most recently read last
    mutable QHash<qint64, int> m_rowInPage; // key -> row within its page set
    mutable int m_pageReads = 0;
};
