// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_CustomerListUnit.h"

#include "trading/customers/CustomerManageUnit.h"

#include "core/GlobalUnit.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/StockQryGrid.h"
#include "platform/MessageBox.h"
#include "trading/customers/CustomerListGrid.h"
#include "trading/customers/CustomerListModel.h"
#include "trading/customers/MoveToUnit.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Adds to the shared company list what only customers have: locking, moving customers from one
// account to another, follow-up records, entering an inquiry, and a panel of inquiries under an
// expanded row. The base class does the searching and keeps the model; the constructor here hangs
// the extra buttons and the panel maker onto its grid. Row actions begin by checking hasRows() and
// the row number, then pass the company's id, code or GUID to a dialog or a BllCustomer call.
// After a lock or a move the list is updated first and updateRowButtons() then matches the buttons
// to it. This pointer holds the first form created, until that form is destroyed.
TCustomerManageFrm* CustomerManageFrm = nullptr;

namespace
{

const QString kCaption = QStringLiteral("提示");

// Supplies the wording and settings the base class works with. modalEditor keeps its default of
// false, so the company editor opens beside the list on this tab.
TCustomerListForm::Texts customerTexts()
{
    TCustomerListForm::Texts t;
    t.caption = QStringLiteral("客户查询管理");
    t.info = QStringLiteral("客户资料明细");
    t.copyTo = QStringLiteral("复制到供应商");
    t.add = QStringLiteral("添加新客户");
    // The order is fixed by the base class's search: entry 0 is the exact code, and entries 1 to 5
    // are name, address, contact, telephone and QQ, matched by part of the text.
    t.keys = QStringList { QStringLiteral("客户编码"), QStringLiteral("客户名称"), QStringLiteral("地址"),
        QStringLiteral("联系人"), QStringLiteral("电话"), QStringLiteral("QQ") };
    t.enterLog = QStringLiteral("进入客户管理");
    t.queryLog = QStringLiteral("查询客户");
    t.deleteLog = QStringLiteral("删除客户");
    t.exportLog = QStringLiteral("导出客户");
    t.copyLog = QStringLiteral("复制客户至供应商");
    t.layoutSection = QStringLiteral("Customerqry");
    return t;
}

// The customer's inquiries (asked by the customer) with the quotes given.
const QString kDetailSql = QStringLiteral(
    "select q.QuotePriceGUID, q.PModel, q.PQuantity, q.PProductor, q.PProductDate, q.PPackage, q.ExpectPrice, "
    "q.Linkman, q.Phone, q.CreateTime as createtime, b.BaoLinkMan as baolinkman, b.BaoPhone as baophone, "
    "b.QuotePrice as quoteprice, b.AddTime as addtime, b.Remark, q.AddUserName as XunUser, "
    "b.AddUserName as Addusername from QuotePrice q left join QuoteBao b on b.QuotePriceGUID = q.QuotePriceGUID "
    "where q.quotetype = 1 and q.CompanyCode = :code order by q.CreateTime, q.QuotePriceID");

} // namespace

// Passes type 1 to the base class, whose constructor has already built the widgets and the model
// by the time this body uses them.
TCustomerManageFrm::TCustomerManageFrm(QWidget* parent)
    : TCustomerListForm(1, customerTexts(), parent)
{
    setObjectName(QStringLiteral("CustomerManageFrm"));
    // Stands only until the first showing, when showStep() replaces it with Texts::caption.
    setWindowTitle(QStringLiteral("客户管理"));
    ui->CopyTobtn->hide();
    // Both lock buttons start out disallowed, since there is no current row yet;
    // updateRowButtons() lifts this for the one that fits the row.
    ScreenRules::setStateAllows(ui->LockBtn, false);
    ScreenRules::setStateAllows(ui->UnlockBtn, false);
    TCustomerListGrid* list = grid();
    list->setCodeButtons(true);
    // The grid calls back with a data row and gets a finished panel, or null when there is nothing
    // to expand.
    list->setDetailMaker([this](int row) { return makeDetailPanel(row); });
    connect(ui->LockBtn, &QPushButton::clicked, this, &TCustomerManageFrm::LockBtnClick);
    connect(ui->UnlockBtn, &QPushButton::clicked, this, &TCustomerManageFrm::UnlockBtnClick);
    connect(ui->pnlmove, &QPushButton::clicked, this, &TCustomerManageFrm::pnlmoveClick);
    connect(ui->pnlTrace, &QPushButton::clicked, this, &TCustomerManageFrm::pnlTraceClick);
    connect(ui->PnlQuotePrice, &QPushButton::clicked, this, &TCustomerManageFrm::PnlQuotePriceClick);
    connect(list, &TCustomerListGrid::traceAddClicked, this, &TCustomerManageFrm::traceAdd);
    connect(list, &TCustomerListGrid::traceManageClicked, this, &TCustomerManageFrm::traceManage);
    // A second form leaves the pointer on the first one.
    if (!CustomerManageFrm)
        CustomerManageFrm = this;
}

TCustomerManageFrm::~TCustomerManageFrm()
{
    // Only the form the pointer refers to may clear it; otherwise closing a second form would cut
    // off the first.
    if (CustomerManageFrm == this)
        CustomerManageFrm = nullptr;
}

// At most one of the two buttons is allowed: locking for an unlocked row, unlocking for a locked
// one, and neither without a current row. The base class calls this after a search, a deletion, a
// showing, a change of operator and whenever the current row changes.
void TCustomerManageFrm::updateRowButtons()
{
    // Each lock button needs its privilege and a current row in the state
    // it changes.
    const int row = currentRow();
    const bool any = hasRows() && row >= 0;
    const bool locked = any && listModel()->isLocked(row);
    ScreenRules::setStateAllows(ui->LockBtn, any && !locked);
    ScreenRules::setStateAllows(ui->UnlockBtn, any && locked);
}

// Writes the flag to the database first and touches the list only if that worked, so a failed
// update leaves rows and buttons as they were.
void TCustomerManageFrm::setLock(bool locked)
{
    const int row = currentRow();
    if (!hasRows() || row < 0)
        return;
    const QString guid = field(row, QStringLiteral("CustomerGUID"));
    const QString name = field(row, QStringLiteral("CompanyName"));
    // The flag is stored as 1 for locked and 0 for unlocked; DelBTNClick() compares the same 1
    // when it reads a company afresh.
    if (!BllCustomer::UpdateCustomerSec(guid, locked ? 1 : 0)) {
        platform::messageBox(
            this, kCaption, locked ? QStringLiteral("锁定失败") : QStringLiteral("解锁失败"), platform::MsgIcon::Error);
        return;
    }
    // Marks all contact rows of the company without a new search, so the user keeps the place in
    // the list. It has to come before updateRowButtons(), which reads the lock state from the
    // model.
    listModel()->setCompanyLocked(guid, locked);
    updateRowButtons();
    platform::messageBox(this, kCaption, locked ? QStringLiteral("锁定成功") : QStringLiteral("解锁成功"));
    BllOperateLog().AddLog(locked ? QStringLiteral("锁定客户") : QStringLiteral("解除客户锁定"),
        QStringLiteral("名称:") + name, QString(), 0, 1);
}

void TCustomerManageFrm::LockBtnClick()
{
    // The slot can also be called without a click, so the button's state is checked here as well.
    if (ui->LockBtn->isEnabled())
        setLock(true);
}

void TCustomerManageFrm::UnlockBtnClick()
{
    if (ui->UnlockBtn->isEnabled())
        setLock(false);
}

// Moves the customers of one account to another. The dialog only supplies two account names; the
// accounts themselves are looked up after it closes, and a missing one ends the move before
// anything is written.
void TCustomerManageFrm::pnlmoveClick()
{
    auto* dialog = qobject_cast<TFrmMoveTo*>(screens::instance(QStringLiteral("FrmMoveTo")));
    if (!dialog)
        return;
    // Has to run before the dialog is shown; the choices are read from its two boxes afterwards.
    dialog->Prepare();
    if (platform::showModal(dialog) != QDialog::Accepted)
        return;
    const QString fromName = dialog->cbbfrom()->currentText();
    const QString toName = dialog->cbbTO()->currentText();
    // Either account may have been disabled while the dialog was open.
    BLLAccount accounts;
    const std::optional<TmodelAccount> from = accounts.GetAccount(fromName);
    const std::optional<TmodelAccount> to = accounts.GetAccount(toName);
    if (!from || !to) {
        // Names one account only: if both are missing, it is the one the customers were to come
        // from.
        platform::messageBox(this, kCaption,
            QStringLiteral("帐号%1已停用或不存在，客户资料没有转移").arg(!from ? fromName : toName),
            platform::MsgIcon::Error);
        return;
    }
    // The outcome comes back through this count: below zero means failure, while zero is a
    // completed move that found no customers.
    int moved = 0;
    BllCustomer::MoveCustomersTo(from->UserID, to->UserID, from->UserName, to->UserName, &moved);
    if (moved < 0) {
        platform::messageBox(this, kCaption, QStringLiteral("转移失败"), platform::MsgIcon::Error);
        return;
    }
    // The two-argument arg() fills %1 and %2 in one pass, which leaves %3 for the count.
    BllOperateLog().AddLog(QStringLiteral("客户转移"), QString(),
        QStringLiteral("从:%1 转给:%2 客户数:%3").arg(from->UserName, to->UserName).arg(moved), 2, 1);
    platform::messageBox(this, kCaption, QStringLiteral("客户转移完成，共转移客户数：%1").arg(moved));
    // A list that has not been searched stays closed, as the move should not start a search by
    // itself.
    if (listModel()->isOpen())
        listModel()->reopen();
    updateRowButtons();
}

// Takes the row as an argument because there are two callers: the grid's own button passes the row
// it belongs to, and pnlTraceClick() passes the current one.
void TCustomerManageFrm::traceManage(int dataRow)
{
    if (!hasRows() || dataRow < 0)
        return;
    // Follow-up records are tied to the numeric CustomerID, not to the GUID the editor and the
    // lock use.
    auto* dialog = qobject_cast<QDialog*>(
        screens::openable(this, QStringLiteral("CustomerTraceManageFrm"), QStringLiteral("客户跟踪"),
            { { QStringLiteral("CustomerID"), listModel()->fieldValue(dataRow, QStringLiteral("CustomerID")).toInt() },
                { QStringLiteral("lblcustomer"),
                    QStringLiteral("客户：") + field(dataRow, QStringLiteral("CompanyName")) } }));
    if (dialog)
        platform::showModal(dialog);
}

void TCustomerManageFrm::pnlTraceClick()
{
    // currentRow() may be -1 here; traceManage() returns at once in that case.
    traceManage(currentRow());
}

void TCustomerManageFrm::traceAdd(int dataRow)
{
    // The row comes from a grid signal, so it is checked against the list as it is now.
    if (!hasRows() || dataRow < 0)
        return;
    auto* dialog
        = qobject_cast<QDialog*>(screens::openable(this, QStringLiteral("CustomerTraceFrm"), QStringLiteral("客户跟踪"),
            { { QStringLiteral("caption"), QStringLiteral("添加跟进记录") },
                { QStringLiteral("CustomerID"),
                    listModel()->fieldValue(dataRow, QStringLiteral("CustomerID")).toInt() } }));
    if (dialog)
        platform::showModal(dialog);
}

// Opens the inquiry entry screen with the current company's code already filled in. The screen may
// be a dialog or a plain window, and both block the rest of the program while open.
void TCustomerManageFrm::PnlQuotePriceClick()
{
    const int row = currentRow();
    if (!hasRows() || row < 0)
        return;
    QWidget* screen = screens::openable(this, QStringLiteral("QuotePriceInputFrm"), QStringLiteral("询价录入"),
        { { QStringLiteral("opertype"), int(OTAdd) } });
    if (!screen)
        return;
    // The field is found by its object name; if the screen has none called "edtcode", it still
    // opens, only without the code.
    if (auto* code = screen->findChild<QLineEdit*>(QStringLiteral("edtcode")))
        code->setText(field(row, QStringLiteral("CompanyCode")));
    if (auto* dialog = qobject_cast<QDialog*>(screen)) {
        platform::showModal(dialog);
    } else {
        // Set before show(), because Qt does not apply a changed modality to a window that is
        // already visible. Unlike a modal dialog run, show() returns at once.
        screen->setWindowModality(Qt::ApplicationModal);
        screen->show();
    }
}

// Ten rows or more give 256 and six to nine give 180. Fewer rows keep the height passed in: 12
// rows give 256, and 3 rows after that stay at 256, while 7 rows would set 180.
int TCustomerManageFrm::detailHeight(int rows, int current)
{
    if (rows >= 10)
        return 256;
    if (rows >= 6)
        return 180;
    return current;
}

// Builds the inquiry table for one row, or returns null if the company has no inquiries or the
// query failed. The panel is created without a parent, so whoever receives it must take it over.
QWidget* TCustomerManageFrm::makeDetailPanel(int dataRow)
{
    if (!listModel()->hasDetails(dataRow))
        return nullptr;
    // Inquiries are found by company code, so every contact row of a company shows the same ones.
    // The left join gives one row per quote: an inquiry with two quotes appears twice, and one
    // without quotes appears once with its quote columns empty.
    auto detailqry = DataModule1->DBOperate->OpenDataset(
        kDetailSql, { { QStringLiteral("code"), field(dataRow, QStringLiteral("CompanyCode")) } });
    if (!detailqry->Active())
        return nullptr; // the pool's box was shown
    using Col = TStockQryDetailModel::DetailColumn;
    // The field names have to match the result columns of kDetailSql, including its aliases such
    // as baolinkman and addtime. The order here is the order on screen.
    const QList<Col> columns { { QStringLiteral("PModel"), QStringLiteral("型号") },
        { QStringLiteral("PProductor"), QStringLiteral("品牌") },
        { QStringLiteral("PProductDate"), QStringLiteral("年份") },
        { QStringLiteral("PPackage"), QStringLiteral("封装") }, { QStringLiteral("PQuantity"), QStringLiteral("订量") },
        { QStringLiteral("ExpectPrice"), QStringLiteral("期望价") },
        { QStringLiteral("quoteprice"), QStringLiteral("报价") },
        { QStringLiteral("baolinkman"), QStringLiteral("报价人") },
        { QStringLiteral("createtime"), QStringLiteral("询价时间"), true },
        { QStringLiteral("addtime"), QStringLiteral("报价时间"), true },
        { QStringLiteral("XunUser"), QStringLiteral("询价记录员") },
        { QStringLiteral("Addusername"), QStringLiteral("报价操作员") },
        { QStringLiteral("Remark"), QStringLiteral("备注"), false, true },
        { QStringLiteral("Phone"), QStringLiteral("询价电话") },
        { QStringLiteral("Linkman"), QStringLiteral("询价人") } };
    const int rows = detailqry->RecordCount();
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("detailPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* detailgrid = new QTableView(panel);
    detailgrid->setObjectName(QStringLiteral("detailgrid"));
    detailgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    detailgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    detailgrid->verticalHeader()->hide();
    detailgrid->verticalHeader()->setDefaultSectionSize(detailgrid->fontMetrics().height() + 6);
    // The view does not own its model, so the model is made a child of the grid and is deleted
    // with it.
    detailgrid->setModel(new TStockQryDetailModel(columns, *detailqry, detailgrid));
    layout->addWidget(detailgrid);
    // The height is remembered in the form, so a short panel opens as high as the one before it,
    // whichever company that belonged to.
    m_detailHeight = detailHeight(rows, m_detailHeight);
    // Only the height is decided here; the width is left as it was.
    panel->resize(panel->width(), m_detailHeight);
    return panel;
}
