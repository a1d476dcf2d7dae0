#pragma once

#include "core/DataSet.h"
#include "desk/kit/GridLayout.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QTableView>
#include <QWidget>

class QSplitter;
class TStockQryModel;

/// The result grid of the stock query screen: read-only, several rows
/// selectable, columns movable and sized by the user, a title click sorts
/// (except "描述"), lines short of stock drawn red, the supplier code with a
/// button of its own, and a detail panel that opens under a row.
///
/// The detail panel lies over an empty row the model inserts after the
/// expanded row, so it scrolls with the rows.
class TStockQryGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TStockQryGrid(QWidget* parent = nullptr);
    ~TStockQryGrid() override;

    void setStockModel(TStockQryModel* model);
    [[nodiscard]] TStockQryModel* stockModel() const { return m_model; }

    /// The selected data rows in grid order (the detail row left out).
    [[nodiscard]] QList<int> selectedDataRows() const;
    /// The data row of the focused record, -1 when none.
    [[nodiscard]] int currentDataRow() const;

    /// Shows or hides the column of a field, wherever the user moved it.
    void setFieldVisible(const QString& field, bool visible);
    [[nodiscard]] bool isFieldVisible(const QString& field) const;

    /// The column layout (order, widths, sort marker) in section `section`
    /// of an INI file, one key per field: "position,width,marker" with the
    /// marker 0 none, 1 ascending, 2 descending.
    void saveLayout(const QString& iniFile, const QString& section) const;
    /// Restores what saveLayout wrote; unknown or broken entries are
    /// skipped. The sort marker is shown; the rows are sorted by it at the
    /// next search.
    void restoreLayout(const QString& iniFile, const QString& section);

    /// Opens the detail panel of a data row (closes it when open there).
    void toggleDetails(int dataRow);
    /// The open detail panel, null when none.
    [[nodiscard]] QWidget* detailPanel() const { return m_detail.data(); }

signals:
    /// The cell button of the supplier code was pressed on a data row.
    void companyButtonClicked(int dataRow);
    /// A data row was double-clicked.
    void rowDoubleClicked(int dataRow);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void titleClicked(int logicalIndex);
    void placeDetail();
    void prefetchVisible();
    void modelReset();

    TStockQryModel* m_model = nullptr;
    QPointer<QWidget> m_detail;
    QHash<int, int> m_hiddenWidths; // column -> width while hidden
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

/// The footer under the result grid: "库存条数" and the number of rows
/// under "型号" and "品牌", "库存总数" and the sum of the quantities under
/// "封装" and "数量", as the search counted them. It follows the grid's
/// columns as they are moved, sized and scrolled.
class TStockQryFooter : public GridFooter
{
    Q_OBJECT
public:
    explicit TStockQryFooter(QWidget* parent = nullptr);
    void setGrid(TStockQryGrid* grid);
    /// The text shown under a column (tests and the screen read it).
    [[nodiscard]] QString text(int column) const override;

protected:
    [[nodiscard]] Qt::Alignment textAlignment(int column) const override;

private:
    QPointer<TStockQryGrid> m_grid;
};

/// Rows of a finished query shown by column definitions: the sales
/// lines and inquiries of the detail panel.
class TStockQryDetailModel : public QAbstractTableModel
{
public:
    struct DetailColumn {
        QString field;
        QString caption;
        bool date = false; // shown as yyyy-mm-dd
        bool tip = false; // the whole text as a tool tip
    };
    TStockQryDetailModel(QList<DetailColumn> columnDefs, MemDataSet rows, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    [[nodiscard]] const MemDataSet& rows() const { return m_rows; }
    /// Shows other rows.
    void setRows(MemDataSet rows);
    [[nodiscard]] int columnOf(const QString& field) const;

private:
    QList<DetailColumn> m_columns;
    MemDataSet m_rows;
};

/// The detail panel of one stock line: its sales-order lines (`saledetail`)
/// above its inquiries (`quotedetail`), split by `spl1`.
class TStockQryDetail : public QWidget
{
    Q_OBJECT
public:
    explicit TStockQryDetail(QWidget* parent = nullptr);
    /// Reads both lists for the part, brand, date code and package; the
    /// number of rows found (0: nothing to show). A failed read shows the
    /// pool's box and counts as empty.
    int load(const QString& model, const QString& productor, const QString& productDate, const QString& package);

private:
    QTableView* m_sales;
    QTableView* m_quotes;
    QSplitter* m_split;
};
