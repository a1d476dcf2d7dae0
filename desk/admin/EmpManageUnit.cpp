// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_EmpManageUnit.h"

#include "desk/admin/EmpManageUnit.h"

#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/DBModal.h"
#include "desk/admin/EmpEditUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "platform/MessageBox.h"

#include <QHeaderView>
#include <QStandardItemModel>

TEmpManageFrm* EmpManageFrm = nullptr;

namespace
{
const QString kCaption = QStringLiteral("提示");

void tell(QWidget* parent, const QString& text, platform::MsgIcon icon = platform::MsgIcon::Warning)
{
    platform::messageBox(parent, kCaption, text, icon);
}

// A null pointer or a screen that is no dialog is passed over, so callers may hand in the result
// of screens::openable() without testing it.
void showModally(QWidget* screen)
{
    if (auto* dialog = qobject_cast<QDialog*>(screen))
        platform::showModal(dialog);
}
} // namespace

TEmpManageFrm::TEmpManageFrm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TEmpManageFrm>())
    , m_model(new QStandardItemModel(0, ColumnCount, this))
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    // The labels follow the same order as the cells built in OpenQuery(); a new column has to be
    // added in both places.
    m_model->setHorizontalHeaderLabels({ QStringLiteral("帐号类型"), QStringLiteral("帐号名称"), QStringLiteral("姓名"),
        QStringLiteral("电话"), QStringLiteral("最后登录时间"), QStringLiteral("最后登录计算机") });
    ui->UserGrid->setModel(m_model);
    // The type is hidden but must stay in the model, because currentRow() reads it for the
    // administrator rules.
    ui->UserGrid->setColumnHidden(ColUserType, true);
    ui->UserGrid->horizontalHeader()->setStretchLastSection(true);
    ui->UserGrid->verticalHeader()->hide();
    // This has to come after setModel(), which gives the view a new selection model; a connection
    // to the earlier one would never fire.
    connect(ui->UserGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
        &TEmpManageFrm::UpdateStatusButtons);
    connect(ui->BtnModi, &QPushButton::clicked, this, &TEmpManageFrm::BtnModiClick);
    connect(ui->BtnDelete, &QPushButton::clicked, this, &TEmpManageFrm::BtnDeleteClick);
    connect(ui->BtnDisabled, &QPushButton::clicked, this, &TEmpManageFrm::BtnDisabledClick);
    connect(ui->btnEnabled, &QPushButton::clicked, this, &TEmpManageFrm::btnEnabledClick);
    connect(ui->BtnHistory, &QPushButton::clicked, this, &TEmpManageFrm::BtnHistoryClick);
    connect(ui->AddBtn, &QPushButton::clicked, this, &TEmpManageFrm::AddBtnClick);
    connect(ui->btnchangepwd, &QPushButton::clicked, this, &TEmpManageFrm::btnchangepwdClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TEmpManageFrm::Button1Click);
    // The privileges are applied once construction is complete; the status
    // rule follows them.
    QMetaObject::invokeMethod(this, &TEmpManageFrm::UpdateStatusButtons, Qt::QueuedConnection);
    if (!EmpManageFrm)
        EmpManageFrm = this;
}

TEmpManageFrm::~TEmpManageFrm()
{
    if (EmpManageFrm == this)
        EmpManageFrm = nullptr;
}

void TEmpManageFrm::FormShow()
{
    OpenQuery();
    BllOperateLog().AddLog(QStringLiteral("进入帐号管理"), QString(), QString(), 0, 0);
    TbaseDialog::FormShow();
    UpdateStatusButtons();
}

// The rows are held only while the window shows; FormShow() reads them again the next time.
void TEmpManageFrm::hideEvent(QHideEvent* event)
{
    CloseQuery();
    TbaseDialog::hideEvent(event);
}

void TEmpManageFrm::CloseQuery()
{
    m_model->removeRows(0, m_model->rowCount());
    // With no rows left there is no current account, so both status buttons are switched off.
    UpdateStatusButtons();
}

// Reads all accounts anew and tries to stay on the same one. False means there was no pool or the
// statement did not open, and the grid is then left empty.
bool TEmpManageFrm::OpenQuery()
{
    Row keep;
    // The current account has to be noted before CloseQuery() removes the rows. Its ID is kept
    // rather than its row number, which shifts when accounts come or go.
    const bool hadRow = currentRow(keep);
    CloseQuery();
    TBaseDbMrg* pool = CurrentPool();
    if (!pool)
        return false;
    DbQueryPtr q = pool->OpenDataset(
        QStringLiteral("select UserID, UserName, UserType, RealName, AccountStatus, Tel, LastLoginTime, LastLoginIp "
                       "from UserAccount order by UserID"));
    if (!q->Active())
        return false;
    for (q->First(); !q->Eof(); q->Next()) {
        const int status = q->AsInteger(QStringLiteral("AccountStatus"));
        QList<QStandardItem*> cells {
            new QStandardItem(QString::number(q->AsInteger(QStringLiteral("UserType")))),
            new QStandardItem(q->AsString(QStringLiteral("UserName"))),
            new QStandardItem(q->AsString(QStringLiteral("RealName"))),
            new QStandardItem(q->AsString(QStringLiteral("Tel"))),
            new QStandardItem(Formats::formatDateTime(q->AsDateTime(QStringLiteral("LastLoginTime")))),
            new QStandardItem(q->AsString(QStringLiteral("LastLoginIp"))),
        };
        // The ID and the status have no column of their own and travel as extra roles on the name
        // cell, where currentRow() and selectAccount() look for them.
        cells[ColUsername]->setData(q->AsInteger(QStringLiteral("UserID")), UserIDRole);
        cells[ColUsername]->setData(status, StatusRole);
        // Disabled accounts stand out in red.
        const QBrush background(status == 2 ? QColor(Qt::red) : QColor(Qt::white));
        for (QStandardItem* cell : cells)
            cell->setBackground(background);
        // The model takes ownership of the cells here.
        m_model->appendRow(cells);
    }
    q->Close();
    // If account 7 was current and is still there, it is selected again; if it was deleted, or
    // nothing was current before, the first row is chosen.
    if (m_model->rowCount() > 0 && !(hadRow && selectAccount(keep.userId)))
        ui->UserGrid->setCurrentIndex(m_model->index(0, ColUsername));
    UpdateStatusButtons();
    return true;
}

bool TEmpManageFrm::selectAccount(int userId)
{
    for (int r = 0; r < m_model->rowCount(); ++r) {
        if (m_model->index(r, ColUsername).data(UserIDRole).toInt() == userId) {
            ui->UserGrid->setCurrentIndex(m_model->index(r, ColUsername));
            return true;
        }
    }
    return false;
}

// Fills `row` only when it returns true. The type is converted back from the hidden column's text,
// while the ID and the status come from the roles on the name cell.
bool TEmpManageFrm::currentRow(Row& row) const
{
    const QModelIndex current = ui->UserGrid->currentIndex();
    if (!current.isValid() || current.row() >= m_model->rowCount())
        return false;
    const QModelIndex name = m_model->index(current.row(), ColUsername);
    row.userId = name.data(UserIDRole).toInt();
    row.name = name.data().toString();
    row.type = m_model->index(current.row(), ColUserType).data().toInt();
    row.status = name.data(StatusRole).toInt();
    return true;
}

// Status 2 permits enabling and status 1 disabling; no current row, or any other status, permits
// neither.
void TEmpManageFrm::UpdateStatusButtons()
{
    Row row;
    const bool has = currentRow(row);
    ScreenRules::setStateAllows(ui->btnEnabled, has && row.status == 2);
    ScreenRules::setStateAllows(ui->BtnDisabled, has && row.status == 1);
}

void TEmpManageFrm::BtnModiClick()
{
    Row row;
    if (!currentRow(row))
        return;
    // This tests the type as the grid last read it. The editor tests again on saving, against the
    // account read just below.
    if (row.type == 1 && CurUserType != 1) {
        tell(this, QStringLiteral("只有管理员才能修改管理员帐号"));
        return;
    }
    std::optional<TmodelAccount> account;
    try {
        // A disabled account is modified like an active one.
        account = BLLAccount().GetAccountAnyStatus(row.userId);
    } catch (const std::exception&) {
        return; // the pool showed why
    }
    // The grid can be older than the table, so the account may be gone by now; reading the list
    // again removes its row.
    if (!account) {
        tell(this, QStringLiteral("该帐号已被删除"));
        OpenQuery();
        return;
    }
    auto* editor
        = qobject_cast<TEmpEditFrm*>(screens::openable(this, QStringLiteral("EmpEditFrm"), QStringLiteral("帐号编辑")));
    if (!editor)
        return;
    // Both values must be in place before the editor shows, because its FormShow() fills the
    // fields from them.
    editor->EditType = 2;
    editor->oldaccount = *account;
    showModally(editor);
    // The list is read again however the editor was left, since it stays open after a save and may
    // have stored several changes.
    OpenQuery();
}

void TEmpManageFrm::AddBtnClick()
{
    auto* editor
        = qobject_cast<TEmpEditFrm*>(screens::openable(this, QStringLiteral("EmpEditFrm"), QStringLiteral("帐号编辑")));
    if (!editor)
        return;
    editor->EditType = 1;
    // A blank account keeps the data of an earlier one out of the new one.
    editor->oldaccount = TmodelAccount();
    showModally(editor);
    OpenQuery();
}

// Holds the rules shared by deleting and disabling: nobody may do it to their own account, and
// only an administrator may do it to an administrator. `what` is the verb put into the message.
bool TEmpManageFrm::mayRemove(const Row& row, const QString& what)
{
    if (row.userId == CurUserID) {
        tell(this, QStringLiteral("不能%1自己的帐号").arg(what));
        return false;
    }
    if (row.type == 1 && CurUserType != 1) {
        tell(this, QStringLiteral("只有管理员才能%1管理员帐号").arg(what));
        return false;
    }
    return true;
}

void TEmpManageFrm::BtnDeleteClick()
{
    Row row;
    // The order matters: mayRemove() may look at `row` only once currentRow() has filled it.
    if (!currentRow(row) || !mayRemove(row, QStringLiteral("删除")))
        return;
    // Administrator accounts are kept: the database puts a deleted one back.
    if (row.type == 1) {
        tell(this, QStringLiteral("不能删除管理员帐号"));
        return;
    }
    if (platform::messageBox(this, kCaption, QStringLiteral("请问确定要删除该用户吗？"), platform::MsgIcon::Question,
            QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    // A failure also reads the list again, as the row may no longer match the table.
    if (!BLLAccount().DeleteAccount(row.userId)) {
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("删除失败"), platform::MsgIcon::Error);
        OpenQuery();
        return;
    }
    BllOperateLog().AddLog(QStringLiteral("删除用户") + row.name, QString(), QString(), 3, 0);
    OpenQuery();
}

// Serves both buttons: 2 disables the current account and 1 enables it. Disabling goes through
// mayRemove(), while enabling needs only the administrator rule, so the check for one's own
// account does not apply to it.
void TEmpManageFrm::setStatus(int status)
{
    Row row;
    if (!currentRow(row))
        return;
    const bool disabling = status == 2;
    if (disabling) {
        if (!mayRemove(row, QStringLiteral("停用")))
            return;
    } else if (row.type == 1 && CurUserType != 1) {
        tell(this, QStringLiteral("只有管理员才能启用管理员帐号"));
        return;
    }
    BLLAccount accounts;
    try {
        // The count is asked for only when an administrator is being disabled. It leaves out the
        // account in question, so 0 means that none would remain active.
        if (disabling && row.type == 1 && accounts.ActiveAdminCount(row.userId) == 0) {
            tell(this, QStringLiteral("这是最后一个管理员帐号，不能停用"));
            return;
        }
        // An account enabled again must not share its name with another.
        if (!disabling && accounts.NameTaken(row.name, row.userId)) {
            tell(this, QStringLiteral("帐号已经存在"));
            return;
        }
    } catch (const std::exception&) {
        return; // the pool showed why
    }
    if (!accounts.SetAccountStatus(row.userId, status)) {
        platform::messageBox(this, QStringLiteral("警告"),
            disabling ? QStringLiteral("停用失败") : QStringLiteral("启用失败"), platform::MsgIcon::Error);
        OpenQuery();
        return;
    }
    // `row` is a copy, so the name is still at hand for the log whatever happens to the grid.
    BllOperateLog().AddLog(
        (disabling ? QStringLiteral("禁用帐户") : QStringLiteral("启用帐户")) + row.name, QString(), QString(), 0, 0);
    OpenQuery();
}

void TEmpManageFrm::BtnDisabledClick()
{
    setStatus(2);
}

void TEmpManageFrm::btnEnabledClick()
{
    setStatus(1);
}

void TEmpManageFrm::BtnHistoryClick()
{
    Row row;
    if (!currentRow(row))
        return;
    // The name goes through the setter registered with this screen and ends up in its
    // defaultusername.
    QWidget* history = screens::openable(this, QStringLiteral("FrmICQryHistory"), QStringLiteral("查询记录"),
        { { QStringLiteral("defaultusername"), row.name } });
    if (!history)
        return;
    // A window of this modal list, so that it can be used while the list
    // is open; it stays a window of its own.
    if (history->parentWidget() != this)
        history->setParent(this, history->windowFlags() | Qt::Window);
    history->setWindowModality(Qt::NonModal);
    // setParent() hides a widget, so show() has to follow it. Raising and activating bring a
    // history window that was already open to the front.
    history->show();
    history->raise();
    history->activateWindow();
    BllOperateLog().AddLog(QStringLiteral("查看用户的查询日志"), QString(),
        QStringLiteral("查看用户：") + row.name + QStringLiteral("的查询日志"), 0, 1);
}

void TEmpManageFrm::btnchangepwdClick()
{
    showModally(screens::openable(this, QStringLiteral("ChangePwdFrm"), QStringLiteral("修改密码")));
}

void TEmpManageFrm::Button1Click()
{
    showModally(screens::openable(
        this, QStringLiteral("CompanyInfoForm"), QStringLiteral("公司信息"), { { QStringLiteral("Moditype"), 1 } }));
}
