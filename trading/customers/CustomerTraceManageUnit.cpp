// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_CustomerTraceManageUnit.h"

#include "trading/customers/CustomerTraceManageUnit.h"

#include "core/db/DBModal.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/StockQryGrid.h"
#include "platform/MessageBox.h"
#include "trading/customers/CustomerTraceUnit.h"

#include <QHeaderView>

TCustomerTraceManageFrm* CustomerTraceManageFrm = nullptr;

namespace
{

// Each entry pairs a field of the query in OpenList() with its heading; the two times also set the
// third member. TraceID is read but has no column, as only currentTraceID() uses it.
const QList<TStockQryDetailModel::DetailColumn> kColumns { { QStringLiteral("Title"), QStringLiteral("标题") },
    { QStringLiteral("AddUsername"), QStringLiteral("跟进人") },
    { QStringLiteral("TraceTime"), QStringLiteral("跟进时间"), true },
    { QStringLiteral("CreateTime"), QStringLiteral("记录时间"), true } };

} // namespace

TCustomerTraceManageFrm::TCustomerTraceManageFrm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TCustomerTraceManageFrm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    // The grid is for choosing only: one whole row at a time, no typing in cells. Changes go
    // through the record editor.
    ui->DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->DBGridEh1->verticalHeader()->hide();
    ui->DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    connect(ui->AddBtn, &QPushButton::clicked, this, &TCustomerTraceManageFrm::AddBtnClick);
    connect(ui->ModiBtn, &QPushButton::clicked, this, &TCustomerTraceManageFrm::ModiBtnClick);
    connect(ui->DelBtn, &QPushButton::clicked, this, &TCustomerTraceManageFrm::DelBtnClick);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A double click does the same as the change button, including its test for a current record.
    connect(ui->DBGridEh1, &QTableView::doubleClicked, this, &TCustomerTraceManageFrm::ModiBtnClick);
    if (!CustomerTraceManageFrm)
        CustomerTraceManageFrm = this;
}

TCustomerTraceManageFrm::~TCustomerTraceManageFrm()
{
    if (CustomerTraceManageFrm == this)
        CustomerTraceManageFrm = nullptr;
}

QLabel* TCustomerTraceManageFrm::lblcustomer() const
{
    return ui->lblcustomer;
}

QTableView* TCustomerTraceManageFrm::grid() const
{
    return ui->DBGridEh1;
}

// CustomerID has to be set before the dialog is shown, because the list is read for it here.
void TCustomerTraceManageFrm::FormShow()
{
    TbaseDialog::FormShow();
    OpenList();
}

// Both accept() and reject() end here, so the list is dropped however the dialog is closed.
void TCustomerTraceManageFrm::done(int result)
{
    TbaseDialog::done(result);
    // The list is closed with the dialog.
    if (QAbstractItemModel* old = ui->DBGridEh1->model()) {
        // The view lets go of the model before it is deleted. The model's parent is the dialog, so
        // without this it would live on until the dialog itself is destroyed.
        ui->DBGridEh1->setModel(nullptr);
        old->deleteLater();
    }
}

// Puts a fresh model in place on each call. A query that did not open gives an empty list, so the
// view has a model afterwards in either case.
void TCustomerTraceManageFrm::OpenList()
{
    auto q = DataModule1->DBOperate->OpenDataset(
        QStringLiteral("select TraceID, Title, AddUsername, TraceTime, CreateTime from CustomTrace where CustomerID = "
                       ":id order by TraceID"),
        { { QStringLiteral("id"), CustomerID } });
    QAbstractItemModel* old = ui->DBGridEh1->model();
    ui->DBGridEh1->setModel(new TStockQryDetailModel(kColumns, q->Active() ? MemDataSet(*q) : MemDataSet(), this));
    // The old model goes only after the view has the new one, and through the event loop, so code
    // still running on it can finish.
    if (old)
        old->deleteLater();
    // Selecting the row also makes it current, which is what currentTraceID() reads. After a
    // reload the choice is therefore back on the lowest TraceID, not on the record just edited.
    if (ui->DBGridEh1->model()->rowCount() > 0)
        ui->DBGridEh1->selectRow(0);
}

// The row of the view is used directly as the row of the data, which holds only while the grid
// shows the rows in query order. With the third row current, the TraceID in data row 2 is
// returned.
int TCustomerTraceManageFrm::currentTraceID() const
{
    const auto* model = dynamic_cast<const TStockQryDetailModel*>(ui->DBGridEh1->model());
    const QModelIndex current = ui->DBGridEh1->currentIndex();
    if (!model || !current.isValid())
        return 0;
    const MemDataSet& rows = model->rows();
    const int f = rows.fieldIndex(QStringLiteral("TraceID"));
    return f < 0 ? 0 : MemDataSet::toInteger(rows.value(current.row(), f));
}

// Fills the shared editor before showing it, since the editor loads its record by TraceID when
// shown. The editor blanks these members when it closes, so all of them are set on each opening.
void TCustomerTraceManageFrm::editRecord(bool modify)
{
    auto* editor = qobject_cast<TCustomerTraceFrm*>(screens::instance(QStringLiteral("CustomerTraceFrm")));
    if (!editor)
        return;
    editor->setWindowTitle(modify ? QStringLiteral("修改跟进记录") : QStringLiteral("添加跟进记录"));
    editor->CustomerID = CustomerID;
    editor->ismodified = modify;
    editor->TraceID = modify ? currentTraceID() : 0;
    // A cancelled edit stored nothing, so the list and its current row stay as they are.
    if (platform::showModal(editor) == QDialog::Accepted)
        OpenList();
}

void TCustomerTraceManageFrm::AddBtnClick()
{
    editRecord(false);
}

void TCustomerTraceManageFrm::ModiBtnClick()
{
    // Without a current record there is no id to change, and the editor is not opened.
    if (currentTraceID() > 0)
        editRecord(true);
}

void TCustomerTraceManageFrm::DelBtnClick()
{
    const int id = currentTraceID();
    if (id <= 0)
        return;
    if (platform::messageBox(this, QStringLiteral("请问"), QStringLiteral("确定要删除当前记录吗？"),
            platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    // Only a negative result counts as failure. If the record was already gone, 0 rows are deleted
    // and the reload below simply shows the list without it.
    if (DataModule1->DBOperate->ExecAnSql(
            QStringLiteral("delete from CustomTrace where TraceID = :id"), { { QStringLiteral("id"), id } })
        < 0) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("删除失败"), platform::MsgIcon::Error);
        return;
    }
    OpenList();
}
