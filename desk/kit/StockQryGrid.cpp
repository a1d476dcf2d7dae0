/*
 * Shows the stock query's lines in a grid where one line can be opened to list its past sales and
 * quotes, with a footer for row count and total quantity. The model holds which row is expanded
 * and supplies the empty detail row; the grid lays a panel over that row and moves it whenever
 * rows, sizes or the scroll position change. A click on a row header leads to toggleDetails(),
 * which loads the panel first and expands the row only when something was found. The panel is
 * deleted from the model's signals, so row and panel go together.
 */
#include "desk/kit/StockQryGrid.h"

#include "core/Formats.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/GridLayout.h"
#include "desk/kit/StockQryModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

// ------------------------------------------------------------------- grid

TStockQryGrid::TStockQryGrid(QWidget* parent)
    : TListGrid(parent)
{
    verticalHeader()->setSectionsClickable(true);
    setUnsortedColumn(TStockQryModel::ColDescription);
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (!m_model)
            return;
        // The header counts grid rows, the detail row included. dataRow() turns the section into a
        // data row and gives -1 for the detail row itself, so a click there does nothing.
        const int row = m_model->dataRow(section);
        if (row >= 0 && m_model->hasDetails(row))
            toggleDetails(row);
    });
    setCellButtons(TStockQryModel::ColCompanyCode, { TCellButtonDelegate::Look::Ellipsis });
    connect(this, &TListGrid::cellButtonClicked, this, [this](int dataRow) { emit companyButtonClicked(dataRow); });
}

TStockQryGrid::~TStockQryGrid() = default;

void TStockQryGrid::setStockModel(TStockQryModel* model)
{
    m_model = model;
    setPagedModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, &TStockQryGrid::modelReset);
    // Collapsing takes the detail row out of the model, and the panel goes with it. The pointer is
    // guarded, so it reads as null after the delete and later calls see no panel.
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_model->expandedRow() < 0 && m_detail)
            delete m_detail.data();
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, &TStockQryGrid::placeDetail);
}

// Opens the details of a data row, or closes them when they are open. A line without sales and
// quotes opens nothing and leaves another line's open panel as it was, because the old panel is
// closed only after the new one has loaded rows.
void TStockQryGrid::toggleDetails(int dataRow)
{
    if (!m_model)
        return;
    if (m_model->expandedRow() == dataRow) {
        m_model->setExpandedRow(dataRow); // closes it
        return;
    }
    // The viewport is the parent because placeDetail() works in viewport coordinates; it also
    // clips the panel at the grid's edges.
    auto* panel = new TStockQryDetail(viewport());
    const auto text
        = [&](const char* field) { return MemDataSet::valueText(m_model->fieldValue(dataRow, QLatin1String(field))); };
    const int rows = panel->load(text("PModel"), text("PProductor"), text("PProductDate"), text("PPackage"));
    if (rows == 0) {
        delete panel;
        return;
    }
    // The old row must be collapsed before m_detail takes the new panel: the rowsRemoved handler
    // deletes whatever m_detail points to, which would otherwise be the new one.
    if (m_model->expandedRow() >= 0)
        m_model->setExpandedRow(m_model->expandedRow()); // the other panel closes
    m_detail = panel;
    m_model->setExpandedRow(dataRow);
    // With no other row expanded, data row n stands at grid row n, so its detail row is n + 1:
    // data row 4 has its panel at grid row 5. From 10 found rows on, the panel gets the larger
    // height.
    setRowHeight(dataRow + 1, rows > 9 ? 280 : 200);
    panel->show();
    // The insertion has already called placeDetail(), but before the row had its height; this call
    // takes the final one.
    placeDetail();
}

// Fits the panel to the detail row's present position and height over the full viewport width. It
// does nothing while no row is expanded, so any layout change may call it.
void TStockQryGrid::placeDetail()
{
    if (!m_detail || !m_model || m_model->expandedRow() < 0)
        return;
    const int row = m_model->expandedRow() + 1;
    m_detail->setGeometry(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
}

// After a reset the row numbers belong to another result, so the panel of the former one is
// removed.
void TStockQryGrid::modelReset()
{
    if (m_detail)
        delete m_detail.data();
}

void TStockQryGrid::prefetchVisible()
{
    // Rows come into view by scrolling or resizing: their lines are read
    // now, so that painting never waits for the database.
    if (!m_model || m_model->dataRowCount() == 0)
        return;
    // rowAt() gives -1 where no row lies, as below the last line of a short list; the range then
    // runs to the last data row. With 30 lines in a tall window, bottom is -1 and last becomes 29.
    const int top = rowAt(0);
    const int bottom = rowAt(viewport()->height() - 1);
    const int first = top < 0 ? 0 : m_model->dataRow(top);
    const int last = bottom < 0 ? m_model->dataRowCount() - 1 : m_model->dataRow(bottom);
    // A -1 from dataRow() means the detail row lies at that edge, so a neighbouring data row
    // stands in. With data row 4 expanded, a detail row at the top starts the range at 4, and one
    // at the bottom ends it at 5.
    m_model->prefetch(first < 0 ? m_model->expandedRow() : first, last < 0 ? m_model->expandedRow() + 1 : last);
}

void TStockQryGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    prefetchVisible();
    placeDetail();
}

void TStockQryGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // A sideways scroll brings no new lines into view, so only vertical movement reads pages. The
    // panel is placed after both kinds, since scrolling the viewport shifts its child widgets and
    // the panel's left edge must stay at 0.
    if (dy != 0)
        prefetchVisible();
    placeDetail();
}

// Qt calls this when header or row sizes change the layout without a scroll or a resize of the
// grid, which can move the detail row as well.
void TStockQryGrid::updateGeometries()
{
    QTableView::updateGeometries();
    placeDetail();
}

// ----------------------------------------------------------------- footer

TStockQryFooter::TStockQryFooter(QWidget* parent)
    : GridFooter(parent)
{
}

// The link to totalsChanged is made only if the grid has its model by now, so setStockModel() on
// the grid must come before this call.
void TStockQryFooter::setGrid(TStockQryGrid* grid)
{
    m_grid = grid;
    followGrid(grid);
    if (grid->stockModel())
        connect(grid->stockModel(), &TStockQryModel::totalsChanged, this, [this] { update(); });
}

// Each figure stands in the column after its caption: the row count under the brand, the quantity
// sum under its own column. Without a model the captions stay and the figures are empty.
QString TStockQryFooter::text(int column) const
{
    const TStockQryModel* model = m_grid ? m_grid->stockModel() : nullptr;
    switch (column) {
    case TStockQryModel::ColPModel:
        return QStringLiteral("库存条数");
    case TStockQryModel::ColPProductor:
        return model ? QString::number(model->totalRows()) : QString();
    case TStockQryModel::ColPPackage:
        return QStringLiteral("库存总数");
    case TStockQryModel::ColPQuantity:
        return model ? Formats::formatFloat(model->totalQuantity()) : QString();
    default:
        return {};
    }
}

Qt::Alignment TStockQryFooter::textAlignment(int column) const
{
    return column == TStockQryModel::ColPQuantity ? Qt::AlignRight : Qt::AlignLeft;
}

// ------------------------------------------------------------ detail rows

TStockQryDetailModel::TStockQryDetailModel(QList<DetailColumn> columnDefs, MemDataSet rows, QObject* parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columnDefs))
    , m_rows(std::move(rows))
{
}

// A valid parent has no children, as Qt expects of a flat table; the same holds for columnCount().
int TStockQryDetailModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.RecordCount();
}

int TStockQryDetailModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Finds a column by its field, so that callers need not know its position; -1 when no column shows
// the field.
int TStockQryDetailModel::columnOf(const QString& field) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

// The reset tells attached views to drop their row count, selection and indexes, which may not fit
// the new rows.
void TStockQryDetailModel::setRows(MemDataSet rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// The cell's field is looked up by name in the result, so the order of columns on screen is
// independent of the select list. Tool tips repeat the cell text, only in columns marked for them.
// A field the result lacks gives an empty cell.
QVariant TStockQryDetailModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const DetailColumn& column = m_columns[index.column()];
    if (role == Qt::ToolTipRole && !column.tip)
        return {};
    const int field = m_rows.fieldIndex(column.field);
    if (field < 0)
        return {};
    const QVariant v = m_rows.value(index.row(), field);
    if (column.date) {
        const QDateTime t = MemDataSet::toDateTime(v);
        // An empty or unreadable date shows as an empty text; a valid one loses its time of day.
        return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    return MemDataSet::valueText(v);
}

QVariant TStockQryDetailModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

namespace
{

QTableView* detailGrid(const QString& name, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The splitter keeps to this height when the user drags its handle, since its children cannot
    // be collapsed.
    grid->setMinimumHeight(50);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->hide();
    return grid;
}

// Gives an empty set when there is no database module or the query did not open. The caller cannot
// tell this from a line without history, and in both cases no panel opens.
MemDataSet readRows(const QString& sql, const SqlParams& params)
{
    MemDataSet rows;
    if (!DataModule1 || !DataModule1->DBOperate)
        return rows;
    DbQueryPtr q = DataModule1->DBOperate->OpenDataset(sql, params);
    // The rows are taken over before Close() ends the query.
    if (q->Active())
        rows = *q;
    q->Close();
    return rows;
}

} // namespace

TStockQryDetail::TStockQryDetail(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 2, 2, 2);
    m_split = new QSplitter(Qt::Vertical, this);
    m_split->setObjectName(QStringLiteral("spl1"));
    m_split->setChildrenCollapsible(false); // neither grid goes below 50 pixels
    m_sales = detailGrid(QStringLiteral("saledetail"), m_split);
    m_quotes = detailGrid(QStringLiteral("quotedetail"), m_split);
    m_split->addWidget(m_sales);
    m_split->addWidget(m_quotes);
    layout->addWidget(m_split);
    setAutoFillBackground(true);
}

// Fills both grids for one stock line and returns how many rows they hold together;
// toggleDetails() drops the panel when that is 0. Both statements use the same four parameters and
// match by equality, so a row with NULL in model, brand, date code or package is never found.
int TStockQryDetail::load(
    const QString& model, const QString& productor, const QString& productDate, const QString& package)
{
    const SqlParams params { { QStringLiteral("m"), model }, { QStringLiteral("b"), productor },
        { QStringLiteral("y"), productDate }, { QStringLiteral("p"), package } };
    // The where clause tests columns of the detail table, so an order without detail lines drops
    // out despite the left join. An order with two matching lines appears twice.
    MemDataSet sales = readRows(
        QStringLiteral("select so.SalesOrderGUID, so.SalesOrderID, so.OrderCode, so.CompanyCode, so.CompanyName, "
                       "so.SalesUserName, so.CreateTime, so.AddUserName, sd.PModel as pmodel, "
                       "sd.PProductor as pproductor, sd.PProductDate, sd.PPackage, sd.PQuantity as pquantity, "
                       "sd.PPrice as pprice, sd.SalesOrderDetailGUID "
                       "from SalesOrder so left join SalesOrderDetail sd on sd.SalesOrderGUID = so.SalesOrderGUID "
                       "where sd.PModel = :m and sd.PProductor = :b and sd.PProductDate = :y and sd.PPackage = :p "
                       "order by so.CreateTime desc"),
        params);
    MemDataSet quotes = readRows(
        QStringLiteral("select QuotePriceID, PModel, PQuantity, PProductor, PProductDate, PPackage, ExpectPrice, "
                       "QuotePrice, CompanyCode, Linkman, Phone, Remark, AddUserID, AddUserName, CreateTime "
                       "from QuotePrice where PModel = :m and PProductor = :b and PProductDate = :y and PPackage = :p "
                       "order by CreateTime desc"),
        params);
    // Counted here because both sets are moved into their models below and must not be read
    // afterwards.
    const int total = sales.RecordCount() + quotes.RecordCount();

    using DetailColumn = TStockQryDetailModel::DetailColumn;
    // The first caption carries the grid's subject on a line of its own above the column title,
    // which tells sales from quotes without a separate heading. The panel is the model's parent
    // and frees it, as a view does not own the model set on it.
    auto* salesModel
        = new TStockQryDetailModel({ { QStringLiteral("OrderCode"), QStringLiteral("销售订单\n订单号") },
                                       { QStringLiteral("pmodel"), QStringLiteral("型号") },
                                       { QStringLiteral("pproductor"), QStringLiteral("品牌") },
                                       { QStringLiteral("PPackage"), QStringLiteral("封装") },
                                       { QStringLiteral("PProductDate"), QStringLiteral("年份") },
                                       { QStringLiteral("pquantity"), QStringLiteral("数量") },
                                       { QStringLiteral("pprice"), QStringLiteral("价格") },
                                       { QStringLiteral("CompanyCode"), QStringLiteral("客户编码") },
                                       { QStringLiteral("CompanyName"), QStringLiteral("客户名称") },
                                       { QStringLiteral("SalesUserName"), QStringLiteral("销售员") },
                                       DetailColumn { QStringLiteral("CreateTime"), QStringLiteral("开单日期"), true },
                                       { QStringLiteral("AddUserName"), QStringLiteral("操作员") } },
            std::move(sales), this);
    // In the marked entries the first flag makes a date column and the second a tool tip: the
    // contact shows its full text on hovering, and CreateTime is cut to the day.
    auto* quotesModel = new TStockQryDetailModel(
        { { QStringLiteral("PModel"), QStringLiteral("询报价\n型号") },
            { QStringLiteral("PProductor"), QStringLiteral("品牌") },
            { QStringLiteral("PPackage"), QStringLiteral("封装") },
            { QStringLiteral("PProductDate"), QStringLiteral("年份") },
            { QStringLiteral("PQuantity"), QStringLiteral("数量") },
            { QStringLiteral("ExpectPrice"), QStringLiteral("期望价") },
            { QStringLiteral("QuotePrice"), QStringLiteral("报价") },
            { QStringLiteral("CompanyCode"), QStringLiteral("客户编码") },
            DetailColumn { QStringLiteral("Linkman"), QStringLiteral("联系人"), false, true },
            { QStringLiteral("Remark"), QStringLiteral("备注") },
            DetailColumn { QStringLiteral("CreateTime"), QStringLiteral("日期"), true },
            { QStringLiteral("AddUserName"), QStringLiteral("操作员") } },
        std::move(quotes), this);
    m_sales->setModel(salesModel);
    m_quotes->setModel(quotesModel);
    m_quotes->setWordWrap(true);
    // The price a customer paid is shown only to those who may see sale
    // prices.
    m_sales->setColumnHidden(salesModel->columnOf(QStringLiteral("pprice")), !UserHasDataRule(DataCodes::SeeSalePrice));
    return total;
}
