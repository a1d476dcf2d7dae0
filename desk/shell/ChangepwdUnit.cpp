// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_ChangepwdUnit.h"

#include "desk/shell/ChangepwdUnit.h"

#include "core/GlobalUnit.h"
#include "core/MD5Ex.h"
#include "core/bll/AccountUnit.h"
#include "desk/shell/LoginData.h"
#include "platform/MessageBox.h"

TChangePwdFrm* ChangePwdFrm = nullptr;

namespace
{
void tell(const QString& text)
{
    platform::messageBox(nullptr, QStringLiteral("提示"), text);
}
} // namespace

TChangePwdFrm::TChangePwdFrm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TChangePwdFrm>())
{
    ui->setupUi(this);
    // Every user may change the own password: its Tagged button stays
    // as laid out.
    rules()->setChecksRules(false);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    connect(ui->Submitbtn, &QPushButton::clicked, this, &TChangePwdFrm::SubmitbtnClick);
    connect(ui->Confirmpwdedt, &QLineEdit::returnPressed, this, &TChangePwdFrm::SubmitbtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TChangePwdFrm::CancelBtnClick);
    if (!ChangePwdFrm)
        ChangePwdFrm = this;
}

TChangePwdFrm::~TChangePwdFrm()
{
    if (ChangePwdFrm == this)
        ChangePwdFrm = nullptr;
}

void TChangePwdFrm::FormShow()
{
    ui->pwdedt->clear();
    ui->newpwdedt->clear();
    ui->Confirmpwdedt->clear();
    TbaseDialog::FormShow();
}

void TChangePwdFrm::SubmitbtnClick()
{
    if (MD5Hex(ui->pwdedt->text()) != CurUserPwd) {
        tell(QStringLiteral("原密码不正确"));
        return;
    }
    // Passwords are taken as typed here as at the login, so the password
    // compared is the password stored.
    const QString newPassword = ui->newpwdedt->text();
    if (newPassword != ui->Confirmpwdedt->text()) {
        tell(QStringLiteral("两次密码必须相同"));
        return;
    }
    // The login refuses an empty password, so an empty one would lock the
    // account out.
    if (newPassword.isEmpty()) {
        tell(QStringLiteral("新密码不能为空"));
        return;
    }
    const QString refused = BLLAccount::PasswordError(newPassword);
    if (!refused.isEmpty()) {
        tell(refused);
        return;
    }
    if (!LoginData::changePassword(CurUserID, newPassword)) {
        tell(QStringLiteral("密码修改失败"));
        return;
    }
    CurUserPwd = MD5Hex(newPassword);
    LoginData::addLog(QStringLiteral("修改密码成功"), 2, 0);
    tell(QStringLiteral("密码修改成功"));
    accept();
}

void TChangePwdFrm::CancelBtnClick()
{
    close();
}
