// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_LoginUnit.h"

#include "desk/shell/LoginUnit.h"

#include "core/GlobalUnit.h"
#include "core/InstallSettings.h"
#include "core/MD5Ex.h"
#include "desk/shell/CompanyInfoUnit.h"
#include "desk/shell/LoginData.h"
#include "desk/shell/UpdateHandOver.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QLayout>

TLoginForm* LoginForm = nullptr;

namespace
{

/// The own company's identity belongs to the installation.
void loadCompanyIdentity()
{
    const InstallSettings install = LoadInstallSettings();
    MyCompanyName = install.MyCompanyName;
    MyCompanyWeb = install.MyCompanyWeb;
    MyCompanyEmail = install.MyCompanyEmail;
    MyCompanyAddress = install.MyCompanyAddress;
    MyCompanyTel = install.MyCompanyTel;
    MyCompanyFax = install.MyCompanyFax;
    MyCompanyCode = install.MyCompanyCode;
}

} // namespace

TLoginForm::TLoginForm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TLoginForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    // The box is as large as its two fields and the button row need: no
    // empty band between the password and the buttons.
    ui->Uname_box->setMinimumWidth(240);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(ui->btnlogin, &QPushButton::clicked, this, &TLoginForm::LogbtnClick);
    connect(ui->Logbtn, &QPushButton::clicked, this, &TLoginForm::LogbtnClick);
    // Enter anywhere in the box (the password box, the name list) presses
    // the login button once.
    ui->btnlogin->setDefault(true);
    connect(ui->btnreset, &QPushButton::clicked, this, &TLoginForm::imgresetClick);
    connect(ui->Cancelbtn, &QPushButton::clicked, this, &QDialog::reject);
    if (!LoginForm)
        LoginForm = this;
}

TLoginForm::~TLoginForm()
{
    if (LoginForm == this)
        LoginForm = nullptr;
}

QComboBox* TLoginForm::userBox() const
{
    return ui->Uname_box;
}

QLineEdit* TLoginForm::passwordEdit() const
{
    return ui->Upass_edit;
}

void TLoginForm::prepare(const QStringList& userNames)
{
    ui->Uname_box->clear();
    ui->Uname_box->addItems(userNames);
    if (!userNames.isEmpty())
        ui->Uname_box->setCurrentIndex(0);
    ui->Upass_edit->clear();
    // With a name chosen the user types the password first: typing into the
    // name list would choose another account.
    if (ui->Uname_box->currentIndex() >= 0)
        ui->Upass_edit->setFocus();
    else
        ui->Uname_box->setFocus();
}

void TLoginForm::CheckUpdate()
{
    UpdateHandOver::CheckUpdate(ui->Logbtn);
}

void TLoginForm::LogbtnClick()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    CheckUpdate();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_userName = ui->Uname_box->currentText();
    // The password is taken exactly as typed, as everywhere passwords are
    // set or checked.
    const QString password = ui->Upass_edit->text();
    m_passwordHash = MD5Hex(password);
    if (!password.isEmpty() && !m_userName.isEmpty())
        accept();
    else
        ui->Upass_edit->setFocus();
}

void TLoginForm::imgresetClick()
{
    ui->Uname_box->setCurrentIndex(-1);
    ui->Upass_edit->clear();
}

bool TLoginForm::Canpass()
{
    m_duplicate = false;
    const std::optional<LoginData::Account> account = LoginData::checkLogin(m_userName, m_passwordHash);
    if (!account)
        return false;
    // An account whose stamp is fresh is signed in on another running copy;
    // the stamps and the test use the database server's clock. The account
    // this copy has signed in already is not a duplicate of itself.
    const bool sameAsSignedIn = CurUserID > 0 && account->UserID == CurUserID;
    if (account->LastLoginTime.isValid() && !sameAsSignedIn
        && LoginData::serverTime() < account->LastLoginTime.addSecs(kDuplicateSeconds)) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("帐号重复登录"), platform::MsgIcon::Error);
        m_duplicate = true;
        return false;
    }
    CurUserType = account->UserType;
    CurUserID = account->UserID;
    CurUserName = account->UserName;
    CurUserPwd = account->UserPwd;
    LoginData::loadPrivileges(CurUserID);
    LoginData::addLog(QStringLiteral("登录"), 0, 0);
    loadCompanyIdentity();
    try {
        if (!CompanyInfoForm)
            new TCompanyInfoForm;
        CompanyInfoForm->Loadcompanyinfo();
    } catch (const std::exception&) {
        // The pool has shown the error; the login goes on with what loaded.
    }
    try {
        LoginData::readVirtualStock();
    } catch (const std::exception&) {
    }
    return true;
}
