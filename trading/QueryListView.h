#pragma once

#include "core/DataSet.h"
#include "core/DbQuery.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTableView>
#include <QWidget>

#include <memory>

/// One column of a list tab: the field it shows, its title and width, how
/// its values are drawn, and what its footer says.
struct QueryListColumn {
    enum class Kind { Text, Number, DateTime };
    QString field;
    QString caption;
    int width = 80;
    Kind kind = Kind::Text;
    QColor color; // text colour; invalid: the grid's own
    QString footer; // a fixed footer text
    bool sum = false; // footer: the sum of the column over the whole result
};

/// The rows of a list tab over one table.
///
/// The model never holds a whole result: opening it counts the rows and
/// sums the footer columns in the database, and the rows themselves are read
/// in pages of kPageRows, in the order asked for, as the grid comes to them.
/// A title click orders the rows in the database, so sorting costs one
/// statement however long the list is. Statements run through the program's
/// query pool with bound values; a failed one shows the pool's error box.
class QueryListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int kPageRows = 200;

    /// `table` the table read, `key` its unique key column (the last order
    /// term, so that pages never overlap), `columns` in their designed order.
    QueryListModel(QString table, QString key, QList<QueryListColumn> columns, QObject* parent = nullptr);
    ~QueryListModel() override;

    /// Runs a new list: the rows meeting `condition` (over the table's
    /// columns, values in `params`), by default ordered by `order` (a field).
    /// The sort order chosen by a title click stays in force. False when a
    /// statement failed (the box was shown; the list is closed).
    bool open(const QString& condition, const SqlParams& params, const QString& order);
    /// Runs the last list again (after rows were deleted); false when none
    /// is open or a statement failed.
    bool reopen();
    void close();
    [[nodiscard]] bool isOpen() const { return m_open; }

    /// Orders by a column's field; -1 for the list's own order.
    bool sortByColumn(int column, Qt::SortOrder order);
    [[nodiscard]] int sortColumn() const { return m_sortColumn; }
    [[nodiscard]] Qt::SortOrder sortOrder() const { return m_sortOrder; }

    [[nodiscard]] const QList<QueryListColumn>& columns() const { return m_columns; }
    /// Fields read with every row beside the columns' (keys the commands
    /// need), for fieldValue.
    void setExtraFields(const QStringList& fields) { m_extraFields = fields; }
    /// The column showing `field` (letter case ignored); -1 when none.
    [[nodiscard]] int columnOfField(const QString& field) const;

    /// A field of a row (a column's field or the key), read when needed;
    /// invalid for an unknown field or row.
    [[nodiscard]] QVariant fieldValue(int row, const QString& field) const;
    /// The footer under a column: its fixed text, or its sum.
    [[nodiscard]] QString footerText(int column) const;
    /// The database's sum of a summed column over the list.
    [[nodiscard]] double total(const QString& field) const { return m_totals.value(field.toLower()); }
    /// The number of statements that read pages so far (tests).
    [[nodiscard]] int pageReads() const { return m_pageReads; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    /// The footer texts changed (a new list, a reload, closed).
    void totalsChanged();

private:
    const MemDataSet* page(int number) const;
    [[nodiscard]] QString whereClause() const;
    [[nodiscard]] QString orderClause() const;
    bool load();

    QString m_table;
    QString m_key;
    QList<QueryListColumn> m_columns;
    QStringList m_extraFields;
    QString m_condition;
    SqlParams m_params;
    QString m_order;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_open = false;
    int m_rows = 0;
    QHash<QString, double> m_totals; // lower-case field -> sum
    mutable QHash<int, std::shared_ptr<MemDataSet>> m_pages;
    mutable int m_pageReads = 0;
};

/// The grid of a list tab: read-only, whole rows selected, several at once,
/// columns the user moves and sizes, a title click sorts, and the column
/// layout kept in an INI file.
class QueryListGrid : public QTableView
{
    Q_OBJECT
public:
    explicit QueryListGrid(QWidget* parent = nullptr);

    void setListModel(QueryListModel* model);
    [[nodiscard]] QueryListModel* listModel() const { return m_model; }

    /// The selected rows in the order they were selected.
    [[nodiscard]] QList<int> selectedRowsInOrder() const;

    /// Shows or hides the column of a field, wherever the user moved it.
    void setFieldVisible(const QString& field, bool visible);
    [[nodiscard]] bool isFieldVisible(const QString& field) const;

    /// The column layout in section `section` of an INI file, one key per
    /// field: "position,width,marker" (marker 0 none, 1 ascending, 2
    /// descending), the form the stock query writes.
    void saveLayout(const QString& iniFile, const QString& section) const;
    /// Restores what saveLayout wrote; unknown or broken entries are
    /// skipped. A sort marker orders the next list.
    void restoreLayout(const QString& iniFile, const QString& section);

private:
    void titleClicked(int logicalIndex);

    QueryListModel* m_model = nullptr;
    QHash<int, int> m_hiddenWidths; // column -> width while hidden
};

/// The footer row under a list grid: each column's footer text, following
/// the grid's columns as they are moved, sized, hidden and scrolled.
class QueryListFooter : public QWidget
{
    Q_OBJECT
public:
    explicit QueryListFooter(QWidget* parent = nullptr);
    void setGrid(QueryListGrid* grid);
    /// The text shown under a column (empty when the column is hidden).
    [[nodiscard]] QString text(int column) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QueryListGrid> m_grid;
};
