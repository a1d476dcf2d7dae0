// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Stock_ManageUnit.h"

#include "desk/stock/Stock_ManageUnit.h"

#include "core/GlobalUnit.h"
#include "desk/kit/PagedListModel.h"
#include "desk/kit/ScreenRegistry.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QDialog>
#include <QHeaderView>

// Sets up a stock grid with search fields around a list model, and leaves the model unopened. The
// search button only stores its trimmed key for searchKey(), and the other button shows the
// supplier-code dialog taken from the screen registry. ADOQuery1BeforeEdit works on the model
// directly and writes the current user into the row it is given.
TStock_ManageForm* Stock_ManageForm = nullptr;

TStock_ManageForm::TStock_ManageForm(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TStock_ManageForm>())
{
    ui->setupUi(this);
    const QList<TPagedListModel::Column> columns { { QStringLiteral("PModel"), QStringLiteral("型号"), 80 },
        { QStringLiteral("PProductor"), QStringLiteral("品牌"), 60 },
        { QStringLiteral("PPackage"), QStringLiteral("封装"), 60 },
        { QStringLiteral("PProductDate"), QStringLiteral("年份"), 60 },
        { QStringLiteral("PQuantity"), QStringLiteral("数量"), 60 },
        { QStringLiteral("WarnQuantity"), QStringLiteral("预警数量"), 60 },
        { QStringLiteral("PCostPrice"), QStringLiteral("进价"), 60 },
        { QStringLiteral("PPrice"), QStringLiteral("定价"), 60 },
        { QStringLiteral("Packaging"), QStringLiteral("包装"), 60 },
        { QStringLiteral("StoreLocation"), QStringLiteral("位置"), 60 },
        { QStringLiteral("Marking"), QStringLiteral("Mark"), 60 },
        { QStringLiteral("PMemo"), QStringLiteral("备注"), 80 },
        { QStringLiteral("CompanyCode"), QStringLiteral("公司编码"), 60 },
        { QStringLiteral("UpdateTime"), QStringLiteral("更新时间"), 120 } };
    ADOQuery1
        = new TPagedListModel(QStringLiteral("IC"), QStringLiteral("ICID"), QStringLiteral("ICID"), columns, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    // Fields that are no grid columns; UpdateUserID has to be among them because
    // ADOQuery1BeforeEdit writes to it.
    ADOQuery1->setExtraFields({ QStringLiteral("ICGUID"), QStringLiteral("UpdateUserID") });
    ui->DBGridEh2->setModel(ADOQuery1);
    // The view starts no cell editor itself; changes go through the model.
    ui->DBGridEh2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->DBGridEh2->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->DBGridEh2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // One reading of the clock serves both pickers, so they cannot start on different days around
    // midnight.
    const QDate today = platform::now().date();
    ui->datetime1->setDate(today);
    ui->datetime2->setDate(today);
    connect(ui->BtnFind, &QPushButton::clicked, this, &TStock_ManageForm::BtnFindClick);
    connect(ui->BtnCount, &QPushButton::clicked, this, &TStock_ManageForm::BtnCountClick);
    // The first instance keeps the global pointer; the destructor resets it only if it points to
    // this form.
    if (!Stock_ManageForm)
        Stock_ManageForm = this;
}

TStock_ManageForm::~TStock_ManageForm()
{
    if (Stock_ManageForm == this)
        Stock_ManageForm = nullptr;
}

QTableView* TStock_ManageForm::grid() const
{
    return ui->DBGridEh2;
}

void TStock_ManageForm::BtnFindClick()
{
    // Blank input leaves an empty key.
    m_key = ui->edtkey->text().trimmed();
}

void TStock_ManageForm::BtnCountClick()
{
    // The cast yields null for a missing screen or one that is not a dialog, and nothing is shown
    // then.
    if (auto* dialog = qobject_cast<QDialog*>(screens::instance(QStringLiteral("ReplaceCodeForm"))))
        platform::showModal(dialog);
}

void TStock_ManageForm::ADOQuery1BeforeEdit(int row)
{
    // The row is the model's row number, and the value is the user logged in at the time of the
    // call.
    ADOQuery1->setFieldValue(row, QStringLiteral("UpdateUserID"), CurUserID);
}
