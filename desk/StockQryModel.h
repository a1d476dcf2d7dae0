#pragma once

#include "core/DbQuery.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <memory>

/// The rows of the stock query screen's result grid.
///
/// A search may match a hundred thousand stock lines, so the model never
/// holds them all: a search first reads the identities (`ICID`) of the
/// matching lines in display order together with the footer totals, and
/// the lines themselves are read through BllSimpleIC::QryStock in pages of
/// kPageRows as the grid comes to them. The local filters and the sort order
/// narrow and order that identity list on the same condition, so they cost
/// one statement, however large the result.
///
/// One row can be expanded: a detail row (spanning every column) then
/// follows it, and the data rows after it move down by one.
class TStockQryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    /// The grid's columns in their designed order.
    enum Column {
        ColPModel,
        ColPProductor,
        ColPPackage,
        ColPQuantity,
        ColPProductDate,
        ColPackaging,
        ColPCostPrice,
        ColPPrice,
        ColPUnit,
        ColStoreLocation,
        ColMarking,
        ColPMemo,
        ColDescription,
        ColCompanyCode,
        ColPhone,
        ColWarnQuantity,
        ColReplaceModel,
        ColUpdateTime,
        ColUserName,
        ColumnCount
    };
    static constexpr int kPageRows = 500;
    /// Pages kept in memory at most; the ones farthest from the last read go.
    static constexpr int kCachedPages = 40;

    struct ColumnInfo {
        QString field;
        QString caption;
        int width;
    };
    [[nodiscard]] static const ColumnInfo& columnInfo(int column);
    /// The column showing `field` (letter case ignored); -1 when none.
    [[nodiscard]] static int columnOfField(const QString& field);

    explicit TStockQryModel(QObject* parent = nullptr);
    ~TStockQryModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// Runs a new search: `condition` over `ic` with its bound values. The
    /// local filter and the sort order in force stay in force. False when
    /// a statement failed (the pool's box was shown; the grid is empty).
    bool open(const QString& condition, const SqlParams& params);
    /// Runs the last search anew (filter and order kept); false when no
    /// result is open or a statement failed.
    bool reopen();
    /// Empties the grid (as a closed result).
    void close();
    [[nodiscard]] bool isOpen() const { return m_open; }

    /// The local filter: a condition on the result's own columns, or none
    /// (empty). Applied at once when a result is open.
    bool setFilter(const QString& condition, const SqlParams& params);
    [[nodiscard]] const QString& filter() const { return m_filter; }
    /// Orders the rows by a column's field; -1 for the search's own order.
    bool sortByColumn(int column, Qt::SortOrder order);
    [[nodiscard]] int sortColumn() const { return m_sortColumn; }
    [[nodiscard]] Qt::SortOrder sortOrder() const { return m_sortOrder; }

    /// SQL expression of a column in the search's statement.
    [[nodiscard]] static QString columnExpression(int column);

    // Footer totals of the rows in the grid, as the database counted them.
    [[nodiscard]] int totalRows() const { return int(m_ids.size()); }
    [[nodiscard]] double totalQuantity() const { return m_totalQuantity; }

    // Data rows: row numbers of the grid's data, without the detail row.
    [[nodiscard]] int dataRowCount() const { return int(m_ids.size()); }
    /// The data row shown at grid row `row`; -1 for the detail row.
    [[nodiscard]] int dataRow(int row) const;
    /// The grid row showing data row `dataRow`.
    [[nodiscard]] int gridRow(int dataRow) const;
    /// A field of a data row (read when needed); invalid for an unknown
    /// field or row.
    [[nodiscard]] QVariant fieldValue(int dataRow, const QString& field) const;
    /// True when the row's line has sales lines or inquiries to show.
    [[nodiscard]] bool hasDetails(int dataRow) const;

    /// The expanded data row, -1 when none. Its detail row is grid row
    /// expandedRow() + 1.
    [[nodiscard]] int expandedRow() const { return m_expanded; }
    void setExpandedRow(int dataRow);

    /// Reads the pages holding data rows `first` to `last` unless they are
    /// in memory, so that painting finds them there.
    void prefetch(int first, int last) const;

    /// How many statements read lines so far (for measurements).
    [[nodiscard]] int pageReads() const { return m_pageReads; }

    /// True while a search in its own order shows its first rows and the
    /// rest of the list (with the footer totals) is still to be read; it is
    /// read at the next turn of the event loop, or now by finishLoading().
    [[nodiscard]] bool loading() const { return m_pending; }
    void finishLoading();

signals:
    /// The footer totals changed (new search, filter).
    void totalsChanged();

private:
    const QList<QVariant>* rowValues(int dataRow) const;
    const MemDataSet* page(int number) const;
    bool reload();
    void clearRows();
    /// Reads identities and quantities; `limit` > 0 reads the first rows
    /// only. False (after the pool's box) when the statement failed.
    bool readIds(int limit, QVector<int>& ids, double& total) const;
    [[nodiscard]] QString idStatement() const;

    QString m_condition;
    SqlParams m_params;
    QString m_filter;
    SqlParams m_filterParams;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_open = false;
    bool m_pending = false;
    int m_generation = 0;
    int m_expanded = -1;

    QVector<int> m_ids;
    double m_totalQuantity = 0;
    mutable QHash<int, std::shared_ptr<MemDataSet>> m_pages;
    mutable QList<int> m_pageUse; // page numbers, most recently read last
    mutable QHash<int, int> m_rowInPage; // ICID -> row within its page set
    mutable int m_pageReads = 0;
    int m_quantityField = -1;
};
