// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_frm_AccessExmain.h"

#include "desk/shell/frm_AccessExmain.h"

#include "core/DesEx.h"
#include "core/Errors.h"
#include "core/InstallSettings.h"
#include "core/db/DBModal.h"
#include "core/db/PMyBaseDebug.h"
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
        = SqlDialect::backendFromName(ini.readValue(QStringLiteral("system"), QStringLiteral("provider")));
    ui->cbbProvider->setCurrentIndex(ui->cbbProvider->findData(int(saved)));
    // The server (or file) the settings named is offered again, "." (this
    // machine) included.
    ui->edtComputer->setText(ini.readValue(QStringLiteral("system"), QStringLiteral("servername")));
    providerChanged();
}

void TfrmConset::setReason(const QString& text)
{
    ui->lblReason->setText(text);
    ui->lblReason->setVisible(!text.isEmpty());
}

void TfrmConset::setFailure(const QString& driverText)
{
    try {
        TDebugLogFile(platform::programFolder()).AddLog(QStringLiteral("数据库连接失败：") + driverText);
    } catch (const std::exception&) {
        // a day log that cannot be written leaves the dialog as it is
    }
    setReason(failureInWords(driverText));
}

QString TfrmConset::failureInWords(const QString& driverText)
{
    const auto has = [&driverText](std::initializer_list<const char*> parts) {
        for (const char* part : parts)
            if (driverText.contains(QString::fromUtf8(part), Qt::CaseInsensitive))
                return true;
        return false;
    };
    const QString details = QStringLiteral("（详细原因已记入当天的日志）");
    // The database first: its message may also name the server.
    if (has({ "does not exist", "不存在" }) && has({ "database", "数据库" }) && !has({ "role", "角色", "用户" }))
        return QStringLiteral("数据库服务器上没有数据库 doverud，请先在服务器上建立它。") + details;
    if (has({ "authentication failed", "no password supplied", "pg_hba.conf", "role", "认证失败", "角色",
            "permission denied", "权限不够" }))
        return QStringLiteral("数据库服务器拒绝了登录，请检查用户名和密码。") + details;
    if (has({ "could not connect", "connection refused", "could not translate host name", "timeout expired",
            "timed out", "no route to host", "network is unreachable", "server closed the connection",
            "unable to connect", "无法连接", "连接被拒绝", "超时" }))
        return QStringLiteral("连接不到数据库服务器，请检查服务器名、端口和网络，并确认服务器已经启动。") + details;
    if (has({ "not a hex string" }))
        return QStringLiteral("setting.ini 中保存的数据库密码已经损坏，请重新输入用户名和密码。") + details;
    if (has({ "unable to open database file", "out of memory", "not a database", "disk i/o" }))
        return QStringLiteral("不能打开数据文件，请检查文件名、文件夹和它的权限。") + details;
    for (const QChar c : driverText)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF)
            return driverText;
    return QStringLiteral("不能建立与数据服务器的链接。") + details;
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
        setFailure(exceptionMessage(e));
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
