#pragma once

#include "core/DataSet.h"
#include "core/db/DbQuery.h"
#include "desk/kit/GridLayout.h"
#include "desk/kit/ListGrid.h"
#include "desk/kit/PagedRowsModel.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

/// One column of an order list: the field it shows (its name in the
/// statement, the key of the saved layout and the export's field), its
/// caption and the SQL expression that gives it.
struct OrderListColumn {
    enum Kind { Text, Number, Date, DateTime };
    /// An index that delivers the rows in this column's order: of the
    /// lines (column, line key) or of the headers (column, header key).
    enum SortIndex { NoIndex, LineIndex, HeaderIndex };
    QString field;
    QString caption;
    QString expression;
    Kind kind = Text;
    int width = 70;
    bool sum = false; // summed in the footer
    bool blue = false; // drawn in blue
    bool bold = false;
    bool button = false; // carries a button that opens the company
    SortIndex sortIndex = NoIndex;
};

/// What an order list reads: one row per order line, a header joined to it.
struct OrderListDesign {
    /// Lines with their header (the search when it names a header column:
    /// an inner join that the header's creation index can drive).
    QString fromJoined;
    /// Every row the list can show, headers without lines or lines without
    /// header included (outer join).
    QString fromAll;
    /// How the rows of lines are read back by their line keys.
    QString fromLines;
    /// SQLite: lines with their header, read lines first (the join order
    /// fixed), for a sort by a line column's index or a search that picks
    /// few lines. Empty: `fromJoined` throughout.
    QString fromLinesFirst;
    /// What ties a line to its header (the ON of the joins above).
    QString lineJoin;
    /// Header columns whose range terms ("column >= :x") are kept out of
    /// SQLite's choice of index when the rows are read through the sort
    /// column's index (a whole year's date range would take it).
    QStringList rangeColumns;
    /// The keys of a row: the header's identity and the line's identity
    /// (either may be null in an outer join, never both).
    QString headerKey;
    QString lineKey;
    QList<OrderListColumn> columns;
    /// Fields read with each row that no column shows: alias and expression.
    QList<QPair<QString, QString>> hidden;
    /// The field whose footer cell reads "合计：" (none when empty).
    QString footerCaptionField;
};

/// The rows of an order list tab. A search over hundreds of thousands of
/// lines is never held whole: the first rows are read at once, then the
/// keys of every matching row in display order with the footer sums, and
/// the rows themselves in pages as the grid comes to them. Sorting and the
/// filters run in the database.
class OrderListModel : public TPagedRowsModel
{
    Q_OBJECT
public:
    explicit OrderListModel(OrderListDesign design, QObject* parent = nullptr);
    ~OrderListModel() override;

    [[nodiscard]] const OrderListDesign& design() const { return m_design; }
    [[nodiscard]] int columnOfField(const QString& field) const;

    [[nodiscard]] QString columnField(int column) const override;
    [[nodiscard]] int columnDesignWidth(int column) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    /// Runs a search: `condition` (may be empty) over the list's columns
    /// with its bound values; `allRows` reads the outer join (rows without
    /// header or without lines), else lines with their header; `order` the
    /// search's own order (an ORDER BY list). The sort order a title click
    /// chose stays in force. False when a statement failed (after the
    /// pool's box; the list is empty).
    /// `fewLines`: the condition picks few lines through an index of the
    /// lines (read lines first).
    bool open(
        const QString& condition, const SqlParams& params, bool allRows, const QString& order, bool fewLines = false);

    /// Orders the rows by a column; -1 for the search's own order.
    bool sortByColumn(int column, Qt::SortOrder order) override;

    /// A field of a row as text (read when needed; shown and hidden fields
    /// alike).
    [[nodiscard]] QString fieldText(int row, const QString& field) const;

    /// The footer: the sum of a summed column over every row of the search.
    [[nodiscard]] double columnSum(int column) const;

    /// The background of a row; white when unset.
    void setRowColour(std::function<QColor(const OrderListModel&, int)> colour) { m_colour = std::move(colour); }

    /// How many rows a search must hold before its first rows in the order
    /// of an indexed column are read through that column's index (SQLite;
    /// for a small range the index would be walked far for few rows). A
    /// title click goes by the rows the list holds; a search with a sort
    /// in force counts its rows up to this number first. 0: always through
    /// the index; a negative number: never.
    static void setIndexedSortRows(int rows);
    [[nodiscard]] static int indexedSortRows();

protected:
    bool readKeys(int limit, Keys& out) const override;
    std::shared_ptr<MemDataSet> readPage(const QVector<qint64>& keys) const override;
    qint64 rowKey(const MemDataSet& rows, int row) const override;
    /// The first rows come at once whatever the order.
    [[nodiscard]] bool firstRowsFirst() const override { return true; }

private:
    /// A row's key: its line's, or for a header without lines the header's
    /// negated.
    [[nodiscard]] static qint64 keyId(qint64 header, qint64 line) { return line > 0 ? line : -header; }
    [[nodiscard]] QString selectList() const;
    [[nodiscard]] QString orderBy() const;
    enum class Form { Plain, LinesFirst, SortIndex };
    [[nodiscard]] Form form(bool firstRows) const;
    [[nodiscard]] QString fromFor(Form f) const;
    [[nodiscard]] QString conditionFor(Form f) const;
    [[nodiscard]] bool sortIndexed() const;
    /// The rows of the search, counted no further than `limit`.
    [[nodiscard]] int countUpTo(int limit) const;

    OrderListDesign m_design;
    QString m_condition;
    SqlParams m_params;
    bool m_allRows = false;
    bool m_fewLines = false;
    int m_heldRows = 0; // the rows the search is known to hold (SQLite)
    QString m_order;
    std::function<QColor(const OrderListModel&, int)> m_colour;
};

/// The grid of an order list tab: a list grid whose company code cells carry
/// a button.
class OrderListGrid : public TListGrid
{
    Q_OBJECT
public:
    explicit OrderListGrid(QWidget* parent = nullptr);

    void setListModel(OrderListModel* model);
    [[nodiscard]] OrderListModel* listModel() const { return m_model; }

    /// The selected rows in grid order; the current row when none is
    /// selected.
    [[nodiscard]] QList<int> selectedRows() const;
    /// The focused row; the first one when none has the focus.
    [[nodiscard]] int currentRow() const;

signals:
    void companyButtonClicked(int row);

private:
    OrderListModel* m_model = nullptr;
};

/// The footer row under an order list grid: the sums of the summed columns
/// (and "合计：" where the list asks for it), following the grid's columns.
class OrderListFooter : public GridFooter
{
    Q_OBJECT
public:
    explicit OrderListFooter(QWidget* parent = nullptr);
    void setGrid(OrderListGrid* grid);
    [[nodiscard]] QString text(int column) const override;

protected:
    [[nodiscard]] Qt::Alignment textAlignment(int column) const override;

private:
    QPointer<OrderListGrid> m_grid;
};
