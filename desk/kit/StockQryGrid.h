#pragma once

#include "core/DataSet.h"
#include "desk/kit/GridLayout.h"
#include "desk/kit/ListGrid.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>
#include <QWidget>

class QSplitter;
class TStockQryModel;

/// The result grid of the stock query screen: a list grid where a title
/// click sorts (except "描述"), lines short of stock are drawn red, the
/// supplier code carries a button of its own, and a detail panel opens
/// under a row.
///
/// The detail panel lies over an empty row the model inserts after the
/// expanded row, so it scrolls with the rows.
class TStockQryGrid : public TListGrid
{
    Q_OBJECT
public:
    explicit TStockQryGrid(QWidget* parent = nullptr);
    ~TStockQryGrid() override;

    void setStockModel(TStockQryModel* model);
    [[nodiscard]] TStockQryModel* stockModel() const { return m_model; }

    /// Opens the detail panel of a data row (closes it when open there).
    void toggleDetails(int dataRow);
    /// The open detail panel, null when none.
    [[nodiscard]] QWidget* detailPanel() const { return m_detail.data(); }

signals:
    /// The cell button of the supplier code was pressed on a data row.
    void companyButtonClicked(int dataRow);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

private:
    void placeDetail();
    void prefetchVisible();
    void modelReset();

    TStockQryModel* m_model = nullptr;
    QPointer<QWidget> m_detail;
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
