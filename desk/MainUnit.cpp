/*
 * Takes the main window from start-up to the end of the program. FormCreate checks for
 * setting.ini, then connectFromSettings builds a data module, opens its connection and passes that
 * to PrepareNewDatabase. A failed step goes to terminate(), whose flag makes a later close event
 * pass without a question. A normal close runs through FormClose, which asks, shuts the data
 * module down and quits.
 */
#include "desk/MainUnit.h"

#include "core/ConnectionSettings.h"
#include "core/DBModal.h"
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/PMyBaseDebug.h"
#include "desk/FirstStart.h"
#include "platform/AppPaths.h"
#include "platform/Application.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QFileInfo>
#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>

TMainForm* MainForm = nullptr;

namespace {
const QString kInstall = QStringLiteral("Install");

QString settingsFileName()
{
    return platform::programFolder() + QStringLiteral("setting.ini");
}
} // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("MolteIC库存管理"));
    statusBar();
    // The first window made takes the global, and the destructor clears it only when it still
    // points to that window.
    if (!MainForm)
        MainForm = this;
}

TMainForm::~TMainForm()
{
    // The handler captures this window, so it has to be removed before the window is gone.
    platform::Application::setExceptionHandler({});
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::terminate()
{
    // QApplication::quit() has no effect until the event loop runs, so during start-up it is this
    // flag that tells the caller to end.
    m_terminated = true;
    QApplication::quit();
}

bool TMainForm::FormCreate()
{
    log.reset();
    ResetLoginGlobals();
    // Installed before setting.ini is read, so that exceptions in the remaining steps reach the
    // day log too.
    platform::Application::setExceptionHandler([this](const std::exception* error, const QString& trace) {
        AppException(error ? exceptionMessage(*error) : QStringLiteral("unknown exception"), trace);
    });

    const QString settingsFile = settingsFileName();
    if (!QFileInfo::exists(settingsFile)) {
        platform::showMessage(QStringLiteral("配置文件不存在!"), this);
        terminate();
        return false;
    }
    if (!connectFromSettings(settingsFile)) {
        terminate();
        return false;
    }
    return true;
}

bool TMainForm::connectFromSettings(const QString& settingsFile)
{
    const platform::IniFile ini(settingsFile);
    const QString desKey = ini.readString(kInstall, QStringLiteral("DesKey"), QStringLiteral("72956027"));
    const QString adminName = ini.readString(kInstall, QStringLiteral("AdminAccount"), QStringLiteral("admin"));
    // Deleting a null pointer does nothing, so this line serves the first connection as well as a
    // repeated one.
    delete DataModule1;
    auto* module = new TDataModule1(this);
    try {
        const ConnectionSettings settings = ConnectionSettings::read(ini, desKey);
        module->ADOConnection1->Close();
        module->ADOConnection1->setConnectionString(settings.connectionString());
        module->ADOConnection1->Open();
    } catch (const std::exception& e) {
        platform::messageBox(this, QStringLiteral("错误"),
                             QStringLiteral("连接数据库失败：%1\n请检查配置文件 setting.ini 中的数据库设置。")
                                 .arg(exceptionMessage(e)),
                             platform::MsgIcon::Error);
        module->beginShutdown();
        delete module;
        return false;
    }
    // Needs the connection opened above. Like the failed connection, a false result here shuts the
    // new module down before deleting it.
    if (!PrepareNewDatabase(*module->ADOConnection1, adminName, this)) {
        module->beginShutdown();
        delete module;
        return false;
    }
    return true;
}

void TMainForm::AppException(const QString& message, const QString& trace)
{
    try {
        const QString text = QStringLiteral("Msg:") + message + QStringLiteral("Trace:") + trace;
        // The log is created at the first exception and kept for later ones. Creating it inside
        // the try means that a failure to do so is swallowed as well.
        if (!log)
            log = std::make_unique<TDebugLogFile>(platform::programFolder());
        log->AddLog(text);
    } catch (...) {
        // A day log that cannot be written is ignored.
    }
}

bool TMainForm::FormClose()
{
    const auto answer = platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("确定要退了吗？"),
                                             platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return false;
    try {
        // Errors while closing are caught, so that quit() below is reached in either case.
        if (DataModule1) {
            DataModule1->beginShutdown();
            DataModule1->ADOConnection1->Close();
        }
    } catch (...) {
        // Ending the program is guaranteed whatever closing the connection does.
    }
    QApplication::quit();
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Once the user has agreed or start-up has failed, a further close event is accepted without
    // asking again.
    if (m_closing || m_terminated) {
        event->accept();
        return;
    }
    if (FormClose()) {
        m_closing = true;
        event->accept();
    } else {
        event->ignore();
    }
}
