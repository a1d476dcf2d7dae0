// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_frm_AccessExmain.h"

#include "desk/frm_AccessExmain.h"

#include "core/DBModal.h"
#include "core/DesEx.h"
#include "core/Errors.h"
#include "core/InstallSettings.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QFileDialog>

TfrmConset* frmConset = nullptr;

TfrmConset::TfrmConset(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmConset>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    ui->cbbProvider->addItem(QStringLiteral("数据库服务器 (PostgreSQL)"), int(DbBackend::PostgreSQL));
    ui->cbbProvider->addItem(QStringLiteral("本机数据文件 (SQLite)"), int(DbBackend::SQLite));
    connect(ui->btnLogin, &QPushButton::clicked, this, &TfrmConset::btnLoginClick);
    connect(ui->btnCancel, &QPushButton::clicked, this, &TfrmConset::btnCancelClick);
    connect(ui->btnBrowse, &QToolButton::clicked, this, &TfrmConset::browseClick);
    connect(ui->cbbProvider, &QComboBox::currentIndexChanged, this, &TfrmConset::providerChanged);
    FormCreate();
    if (!frmConset)
        frmConset = this;
}

TfrmConset::~TfrmConset()
{
    if (frmConset == this)
        frmConset = nullptr;
}

void TfrmConset::FormCreate()
{
    ui->edtUser->setText(QStringLiteral("sa"));
    ui->edtPassword->setText(LoadInstallSettings().SaPassword);
    // The kind of database the settings named is offered first.
    const platform::IniFile ini(platform::inProgramFolder(QStringLiteral("setting.ini")));
    const DbBackend saved
        = SqlDialect::backendFromName(ini.readString(QStringLiteral("system"), QStringLiteral("provider")));
    ui->cbbProvider->setCurrentIndex(ui->cbbProvider->findData(int(saved)));
    providerChanged();
}

void TfrmConset::setReason(const QString& text)
{
    ui->lblReason->setText(text);
    ui->lblReason->setVisible(!text.isEmpty());
}

DbBackend TfrmConset::chosenBackend() const
{
    return DbBackend(ui->cbbProvider->currentData().toInt());
}

void TfrmConset::providerChanged()
{
    const bool file = chosenBackend() == DbBackend::SQLite;
    ui->lblComputer->setText(file ? QStringLiteral("数据文件") : QStringLiteral("服务器名"));
    ui->btnBrowse->setVisible(file);
    ui->edtUser->setEnabled(!file);
    ui->edtPassword->setEnabled(!file);
    if (file && ui->edtComputer->text().trimmed().isEmpty())
        ui->edtComputer->setText(defaultSqliteFile());
}

void TfrmConset::browseClick()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("数据文件"), platform::programFolder(),
        QStringLiteral("SQLite (*.db);;* (*)"), nullptr, QFileDialog::DontConfirmOverwrite);
    if (!file.isEmpty())
        ui->edtComputer->setText(file);
}

QString TfrmConset::serverWithPort(DbBackend backend, const QString& typed)
{
    QString server = typed.trimmed();
    if (backend == DbBackend::PostgreSQL && !server.contains(QLatin1Char(',')))
        server += QStringLiteral(",%1").arg(kServerPort);
    return server;
}

void TfrmConset::btnLoginClick()
{
    ConnectionSettings settings;
    settings.backend = chosenBackend();
    settings.serverName = serverWithPort(settings.backend, ui->edtComputer->text());
    // The login is used exactly as it is saved, so the next start connects
    // with what was tested here: the name without outer blanks, the password
    // as typed.
    settings.userName = ui->edtUser->text().trimmed();
    settings.password = ui->edtPassword->text();
    // The password is stored with a cipher that keeps one byte per
    // character: any other character would come back changed and the next
    // start could not connect.
    if (settings.backend == DbBackend::PostgreSQL && !DesKeepsText(settings.password)) {
        platform::messageBox(this, QStringLiteral("提示"), kPasswordCharsMessage, platform::MsgIcon::Warning);
        ui->edtPassword->setFocus();
        return;
    }
    try {
        if (!DataModule1)
            throw AppError(QStringLiteral("no data module"));
        DbConnection* conn = DataModule1->ADOConnection1;
        conn->Close();
        conn->setConnectionString(settings.connectionString());
        conn->Open();
        platform::IniFile ini(platform::inProgramFolder(QStringLiteral("setting.ini")));
        ini.setOwnerOnly(true); // it holds the database login
        if (!settings.write(ini, LoadInstallSettings().DesKey))
            throw AppError(ini.lastError());
    } catch (const std::exception& e) {
        setReason(exceptionMessage(e));
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("不能建立与数据服务器的链接，程序将中止！！"),
            platform::MsgIcon::Error);
        return;
    }
    m_connected = settings;
    accept();
}

void TfrmConset::btnCancelClick()
{
    reject();
}
