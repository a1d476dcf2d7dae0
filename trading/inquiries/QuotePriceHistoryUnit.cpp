// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_QuotePriceHistoryUnit.h"

#include "trading/inquiries/QuotePriceHistoryUnit.h"

#include "core/db/DBModal.h"
#include "desk/kit/StockQryGrid.h"

TQuotePriceHistoryForm* QuotePriceHistoryForm = nullptr;

namespace
{

/// The rows `sql` reads on the main connection; false when it failed.
bool readRows(const QString& sql, MemDataSet& rows)
{
    rows = MemDataSet();
    if (!DataModule1 || !DataModule1->ADOConnection1)
        return false;
    DbQuery q(DataModule1->ADOConnection1);
    q.setSQL(sql);
    try {
        q.Open();
    } catch (const std::exception&) {
        return false;
    }
    rows = q;
    return true;
}

/// Shows every field of the rows in a grid.
void showRows(QTableView* grid, const MemDataSet& rows)
{
    QList<TStockQryDetailModel::DetailColumn> columns;
    for (const QString& field : rows.fieldNames())
        columns << TStockQryDetailModel::DetailColumn { field, field };
    delete grid->model();
    grid->setModel(new TStockQryDetailModel(columns, rows, grid));
}

} // namespace

TQuotePriceHistoryForm::TQuotePriceHistoryForm(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TQuotePriceHistoryForm>())
{
    ui->setupUi(this);
    for (QTableView* grid : { ui->DBGridEh1, ui->DBGridEh2, ui->DBGridEh3 })
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (!QuotePriceHistoryForm)
        QuotePriceHistoryForm = this;
}

TQuotePriceHistoryForm::~TQuotePriceHistoryForm()
{
    if (QuotePriceHistoryForm == this)
        QuotePriceHistoryForm = nullptr;
}

bool TQuotePriceHistoryForm::loadAll()
{
    // The inquiries with their state, then their pairs with none, by
    // inquiry and time.
    bool ok = readRows(
        QStringLiteral("select * from (select case when Finished = 1 then '已完成' else '未完成' end as state, "
                       "QuotePriceGUID, PModel, PProductor, PProductDate, PPackage, PQuantity, CreateTime "
                       "from QuotePrice union all select '' as state, QuotePriceGUID, PModel, PProductor, "
                       "PProductDate, PPackage, PQuantity, CreateTime from QuotePriceDui) h "
                       "order by QuotePriceGUID, CreateTime"),
        m_inquiries);
    ok = readRows(QStringLiteral("select * from SalesOrder o left join SalesOrderDetail d on d.SalesOrderGUID = "
                                 "o.SalesOrderGUID order by o.CreateTime"),
             m_sales)
        && ok;
    ok = readRows(QStringLiteral("select * from InStockOrder o left join InStockOrderDetail d on d.InStockGUID = "
                                 "o.InStockGUID order by o.CreateTime"),
             m_purchases)
        && ok;
    // The inquiry list's grid is bound to no rows.
    showRows(ui->DBGridEh2, m_sales);
    showRows(ui->DBGridEh3, m_purchases);
    return ok;
}

QColor TQuotePriceHistoryForm::cellColor(const QString& state, bool selected)
{
    if (selected)
        return {};
    return state.isEmpty() ? QColor(Qt::red) : QColor(Qt::white);
}
