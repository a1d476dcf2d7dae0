// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_MainUnit.h"

#include "desk/shell/MainUnit.h"

#include "core/Errors.h"
#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/InstallSettings.h"
#include "core/Utils.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/ConnectionSettings.h"
#include "core/db/DBModal.h"
#include "core/db/PMyBaseDebug.h"
#include "core/db/UpdateDataBase.h"
#include "desk/kit/BaseFormUnit.h"
#include "desk/kit/ChoseOptionUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/shell/FirstStart.h"
#include "desk/shell/LoginData.h"
#include "desk/shell/LoginUnit.h"
#include "desk/shell/ShellScreens.h"
#include "desk/shell/frm_AccessExmain.h"
#include "platform/AppPaths.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTimer>
#include <QUrl>
#include <QWindow>

// Runs the main window: it starts the program, signs users in, and shows the business screens as
// tabs or modal boxes. FormCreate opens the connection from the settings file, prepares and
// upgrades the database, then hands over to DoLogin; a failed step ends in terminate. After a
// login, afterLogin starts the heartbeat and reminder timers and applies the user's privileges.
// Button handlers go through openTab, openModal or openImportExport, which check the privilege by
// button name before asking the screen registry for a screen. Docked screens are remembered in
// m_tabs and m_tabButtons, so that a change of user can renew or hide them. Closing passes through
// closeEvent and FormClose, which stop the timers before the account is released.
TMainForm* MainForm = nullptr;

namespace
{

const QString kTitle = QStringLiteral("MolteIC商务管理");

// The file name is appended directly, so the program folder has to come with its trailing
// separator.
QString settingsFileName()
{
    return platform::programFolder() + QStringLiteral("setting.ini");
}

// The handler lives in a function-local static, built at first use, so it can be set before a main
// window exists and is shared by whichever window's timer fires.
std::function<void(TMainForm*)>& reminderHandler()
{
    static std::function<void(TMainForm*)> handler;
    return handler;
}

/// A typed key as one piece of a site address: it cannot change the
/// address's path or query beyond its own place.
QString urlPiece(const QString& key)
{
    // The encoded text is plain ASCII, so fromLatin1 loses nothing. A key such as "AB/1" becomes
    // "AB%2F1", and Chinese characters become their percent-encoded UTF-8 bytes.
    return QString::fromLatin1(QUrl::toPercentEncoding(key));
}

// Strips outer blanks and trailing slashes. The paths given to openSite begin with a slash, so the
// joined address has exactly one at the seam whether or not the setting ended with one.
QString siteBase(const QString& base)
{
    QString b = base.trimmed();
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return b;
}

} // namespace

// The order matters: the status panels must exist before setupTimers, which writes the clock panel
// at once, and the splitter sizes must be set before fitCategoryColumn, which reads and corrects
// them. Nothing here touches the database; that begins in FormCreate.
TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
    , ui(std::make_unique<Ui::TMainForm>())
{
    ui->setupUi(this);
    // The main window is a screen of its own: its Tagged buttons are
    // privilege items, and the screens docked in it keep theirs.
    m_rules = new ScreenRules(this, false);
    RegisterShellScreens();
    setupCategories();
    setupStatusBar();
    setupTray();
    setupTimers();
    ui->spl1->setSizes({ 138, 792 });
    // Extra width from resizing the window goes to the right-hand pane, while the category column
    // keeps its own.
    ui->spl1->setStretchFactor(1, 1);
    fitCategoryColumn();
    ui->Formpage->tabBar()->setExpanding(false);
    connect(ui->Formpage, &QTabWidget::tabCloseRequested, this, &TMainForm::FormpageClose);
    // Close buttons are shown on the current tab only, so they are worked out again whenever the
    // current tab changes.
    connect(ui->Formpage, &QTabWidget::currentChanged, this, &TMainForm::updateCloseButtons);
    connect(ui->Btnfind, &QPushButton::clicked, this, &TMainForm::BtnfindClick);
    connect(ui->edtkey, &QLineEdit::returnPressed, this, &TMainForm::BtnfindClick);
    // The label reports no clicks of its own here; eventFilter watches its mouse events and turns
    // a release into RxLabel2Click.
    ui->RxLabel2->installEventFilter(this);
    // Only the first window becomes the global instance; the destructor clears the pointer only if
    // it still names this window.
    if (!MainForm)
        MainForm = this;
}

TMainForm::~TMainForm()
{
    // The handler installed by FormCreate captures this window, so it must be removed before the
    // window is gone, or a later exception would call into a destroyed object.
    platform::Application::setExceptionHandler({});
    if (MainForm == this)
        MainForm = nullptr;
}

void TMainForm::setupCategories()
{
    // Header and body are paired by the number in their object names, 1 to 5. A category lacking
    // either part is skipped, so renaming one in the form silently stops it from folding.
    for (int i = 1; i <= 5; ++i) {
        auto* header = findChild<QToolButton*>(QStringLiteral("CategoryHeader%1").arg(i));
        auto* body = findChild<QWidget*>(QStringLiteral("CategoryBody%1").arg(i));
        if (!header || !body)
            continue;
        // The body is the connection's context object, so the link is dropped when the body is
        // destroyed and the captured pointer is not used after that.
        connect(header, &QToolButton::toggled, body, [header, body](bool open) {
            body->setVisible(open);
            header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        });
    }
    connect(ui->btnstockqry, &QPushButton::clicked, this, &TMainForm::btnstockqryClick);
    connect(ui->btnstockimport, &QPushButton::clicked, this, &TMainForm::btnstockimportClick);
    connect(ui->Button3, &QPushButton::clicked, this, &TMainForm::Button3Click);
    connect(ui->btnstockclear, &QPushButton::clicked, this, &TMainForm::btnstockclearClick);
    connect(ui->btnlackmanage, &QPushButton::clicked, this, &TMainForm::btnlackmanageClick);
    connect(ui->btnquoteqry, &QPushButton::clicked, this, &TMainForm::btnquoteqryClick);
    connect(ui->btnquotepaste, &QPushButton::clicked, this, &TMainForm::btnquotepasteClick);
    connect(ui->btnquoteimport, &QPushButton::clicked, this, &TMainForm::btnquoteimportClick);
    connect(ui->btnCustomermanage, &QPushButton::clicked, this, &TMainForm::btnCustomermanageClick);
    connect(ui->btnProvidermanage, &QPushButton::clicked, this, &TMainForm::btnProvidermanageClick);
    connect(ui->btnstockOrdermanager, &QPushButton::clicked, this, &TMainForm::btnstockOrdermanagerClick);
    connect(ui->btnsaleordermanage, &QPushButton::clicked, this, &TMainForm::btnsaleordermanageClick);
    connect(ui->btnreturnmanage, &QPushButton::clicked, this, &TMainForm::btnreturnmanageClick);
    connect(ui->btnempmanage, &QPushButton::clicked, this, &TMainForm::btnempmanageClick);
    connect(ui->btnlogmanage, &QPushButton::clicked, this, &TMainForm::btnlogmanageClick);
    connect(ui->btnchangepwd, &QPushButton::clicked, this, &TMainForm::btnchangepwdClick);
    connect(ui->btnrelogin, &QPushButton::clicked, this, &TMainForm::btnreloginClick);
    connect(ui->btnaddstockorder, &QPushButton::clicked, this, &TMainForm::btnaddstockorderClick);
    connect(ui->btnaddsaleorder, &QPushButton::clicked, this, &TMainForm::btnaddsaleorderClick);
    connect(ui->btncompanyinfo, &QPushButton::clicked, this, &TMainForm::btncompanyinfoClick);
    connect(ui->btnaddCustomer, &QPushButton::clicked, this, &TMainForm::btnaddCustomerClick);
    connect(ui->btnaddProvider, &QPushButton::clicked, this, &TMainForm::btnaddProviderClick);
}

void TMainForm::fitCategoryColumn()
{
    // The column is never narrower than its widest caption (headers and the
    // buttons of collapsed categories included), so no caption is cut; the
    // splitter may widen it at will.
    ui->leftpanel->ensurePolished();
    int widest = 0;
    // Size hints are used rather than actual widths because a collapsed body has not necessarily
    // been laid out yet.
    for (int i = 1; i <= 5; ++i) {
        if (auto* header = findChild<QToolButton*>(QStringLiteral("CategoryHeader%1").arg(i)))
            widest = std::max(widest, header->sizeHint().width());
        auto* body = findChild<QWidget*>(QStringLiteral("CategoryBody%1").arg(i));
        if (!body)
            continue;
        // A button sits inside its body's margins, so these are added to its hint; a body without
        // a layout counts as having none.
        const QMargins m = body->layout() ? body->layout()->contentsMargins() : QMargins();
        for (QAbstractButton* button : body->findChildren<QAbstractButton*>())
            widest = std::max(widest, button->sizeHint().width() + m.left() + m.right());
    }
    const QMargins outer = ui->CategoryPanelGroup1->layout()->contentsMargins();
    // Room for the vertical scroll bar is reserved even while it is hidden, so that captions are
    // not covered when opened categories make the column scroll.
    const int width = widest + outer.left() + outer.right() + ui->leftpanel->verticalScrollBar()->sizeHint().width()
        + 2 * ui->leftpanel->frameWidth();
    ui->leftpanel->setMinimumWidth(width);
    QList<int> sizes = ui->spl1->sizes();
    // Only a column that is too narrow is widened, and the difference is taken from the right
    // pane. With sizes 138 and 792 and a needed width of 160, the result is 160 and 770. The right
    // pane's size is not allowed below zero.
    if (sizes.size() == 2 && sizes[0] < width) {
        sizes[1] = std::max(0, sizes[1] - (width - sizes[0]));
        sizes[0] = width;
        ui->spl1->setSizes(sizes);
    }
}

void TMainForm::setupStatusBar()
{
    // Least widths of the three panels: login account, program title and clock. The last one also
    // gets the stretch and takes the remaining room.
    const int widths[] = { 200, 200, 50 };
    for (int i = 0; i < 3; ++i) {
        auto* panel = new QLabel(ui->StatusBar1);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setMinimumWidth(widths[i]);
        if (i < 2)
            ui->StatusBar1->addWidget(panel);
        else
            ui->StatusBar1->addWidget(panel, 1);
        // The position in this list is the panel number used by afterLogin, nowtimerTimer and
        // statusText, so the order of creation must stay.
        m_panels << panel;
    }
}

void TMainForm::setupTray()
{
    pmSyspopup = new QMenu(this);
    pmSyspopup->setObjectName(QStringLiteral("pmSyspopup"));
    // Adds one menu entry, gives the action an object name by which it can be found, and ties it
    // to a member slot.
    auto add = [this](const char* name, const QString& text, void (TMainForm::*slot)()) {
        QAction* action = pmSyspopup->addAction(text);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
    };
    add("N1", QStringLiteral("显示主窗体"), &TMainForm::N1Click);
    pmSyspopup->addSeparator();
    add("N2", QStringLiteral("更改用户"), &TMainForm::N2Click);
    pmSyspopup->addSeparator();
    add("N3", QStringLiteral("关于"), &TMainForm::N3Click);
    pmSyspopup->addSeparator();
    add("N4", QStringLiteral("退出"), &TMainForm::N4Click);
    systray = new QSystemTrayIcon(this);
    systray->setObjectName(QStringLiteral("systray"));
    // A tray entry needs an icon to be seen, so a standard one from the style steps in when the
    // application has none. The entry itself stays hidden until afterLogin shows it.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    systray->setIcon(icon);
    systray->setToolTip(kTitle);
    systray->setContextMenu(pmSyspopup);
    // A single or a double click brings the window back. Other reasons, such as the context click
    // that opens the menu, are left alone.
    connect(systray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            N1Click();
    });
}

// Only the clock runs from the start. The heartbeat and the reminder timer are created stopped,
// because both need a signed-in user; afterLogin starts them.
void TMainForm::setupTimers()
{
    nowtimer = new QTimer(this);
    nowtimer->setObjectName(QStringLiteral("nowtimer"));
    nowtimer->setInterval(1000);
    connect(nowtimer, &QTimer::timeout, this, &TMainForm::nowtimerTimer);
    nowtimer->start();
    // Called directly so that the clock is filled now and not only after the first second.
    nowtimerTimer();

    logintime = new QTimer(this);
    logintime->setObjectName(QStringLiteral("logintime"));
    // The heartbeat must stay well below TLoginForm::kDuplicateSeconds: at 5 seconds against 10, a
    // running copy renews its stamp about twice within the window that marks the account as in
    // use.
    logintime->setInterval(5000);
    connect(logintime, &QTimer::timeout, this, &TMainForm::logintimeTimer);

    popuptime = new QTimer(this);
    popuptime->setObjectName(QStringLiteral("popuptime"));
    popuptime->setInterval(3000);
    connect(popuptime, &QTimer::timeout, this, &TMainForm::popuptimeTimer);
}

void TMainForm::stopTimers()
{
    // The null check lets this be called even if a timer has not been created.
    for (QTimer* timer : { nowtimer, logintime, popuptime })
        if (timer)
            timer->stop();
}

// Ends the program without the closing question. The flag must be set before close(), since
// closeEvent reads it to accept at once and skip FormClose.
void TMainForm::terminate()
{
    m_terminated = true;
    stopTimers();
    if (isVisible())
        close();
    // quit() has no effect while no event loop is running, as can be the case during start-up, so
    // callers also return false to tell their own caller that the program is to end.
    QApplication::quit();
}

// ---------------------------------------------------------------- start-up

bool TMainForm::FormCreate()
{
    // The old log object and login globals are dropped first, so start-up begins with nobody
    // signed in and AppException opens the log afresh when it is first needed.
    log.reset();
    ResetLoginGlobals();
    // The handler may be called without an exception object, in which case a fixed text stands in
    // for the message and the trace is still logged.
    platform::Application::setExceptionHandler([this](const std::exception* error, const QString& trace) {
        AppException(error ? exceptionMessage(*error) : QStringLiteral("unknown exception"), trace);
    });

    const QString settingsFile = settingsFileName();
    if (!QFileInfo::exists(settingsFile)) {
        platform::showMessage(QStringLiteral("配置文件不存在!"), this);
        terminate();
        return false;
    }
    // Connecting comes before preparing, and preparing before the upgrade, as each step uses what
    // the one before left behind. On failure the two helpers have already deleted the data module.
    if (!connectFromSettings(settingsFile)) {
        terminate();
        return false;
    }
    if (!prepareDatabase()) {
        terminate();
        return false;
    }
    // The upgrade is started here and not waited for, except on SQLite below; on other databases
    // the login box can open while it is still at work.
    StartUpdateDataBase();
    if (DataModule1 && DataModule1->ADOConnection1 && DataModule1->ADOConnection1->backend() == DbBackend::SQLite) {
        // SQLite's driver cannot read a table whose columns another
        // connection adds while the read runs, and the upgrade adds columns
        // first thing: on the embedded database the login waits for it (the
        // long index building of an old database is the last step, so a
        // bounded wait covers every column change).
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The limit is in milliseconds, so the login is held back for at most one minute. The wait
        // cursor is restored whether or not the upgrade finished in that time.
        WaitForUpdateDataBase(60000);
        QApplication::restoreOverrideCursor();
    }

    if (!LoginForm)
        new TLoginForm;
    return DoLogin();
}

bool TMainForm::connectFromSettings(const QString& settingsFile)
{
    // The former module goes first, so that two are not alive together. Deleting a null pointer is
    // harmless on the first start.
    delete DataModule1;
    auto* module = new TDataModule1(this);
    // Reading the settings, building the connection string and opening the connection share one
    // handler: whichever fails, its message is shown in the connection box instead of ending the
    // program.
    try {
        const platform::IniFile ini(settingsFile);
        const ConnectionSettings settings = ConnectionSettings::read(ini, LoadInstallSettings().DesKey);
        module->ADOConnection1->Close();
        module->ADOConnection1->setConnectionString(settings.connectionString());
        module->ADOConnection1->Open();
    } catch (const std::exception& e) {
        return askConnection(exceptionMessage(e));
    }
    return true;
}

// Lets the user correct the connection after a failure. True means that DataModule1 holds an open
// connection; false means that the module was deleted and the caller must end the program.
bool TMainForm::askConnection(const QString& reason)
{
    if (!frmConset)
        new TfrmConset(this);
    frmConset->setFailure(reason);
    // Accepting the box is not enough: the connection must really be open, otherwise this is
    // treated like a cancel.
    if (platform::showModal(frmConset) == QDialog::Accepted && DataModule1 && DataModule1->ADOConnection1->Connected())
        return true;
    if (DataModule1) {
        // The module is told of the shutdown before it is deleted, the same order as in
        // prepareDatabase and FormClose.
        DataModule1->beginShutdown();
        delete DataModule1;
    }
    return false;
}

bool TMainForm::prepareDatabase()
{
    // When the preparation reports false, the connection is given up here, and FormCreate then
    // terminates. DataModule1 must not be used after that.
    if (PrepareNewDatabase(*DataModule1->ADOConnection1, LoadInstallSettings().AdminAccount, this))
        return true;
    DataModule1->beginShutdown();
    delete DataModule1;
    return false;
}

// Called from the exception handler, so nothing may escape from here; hence the catch for
// everything, including a failure to create the log.
void TMainForm::AppException(const QString& message, const QString& trace)
{
    try {
        const QString text = QStringLiteral("Msg:") + message + QStringLiteral("Trace:") + trace;
        // The log file object is created with the first error, so a run without errors does not
        // open one.
        if (!log)
            log = std::make_unique<TDebugLogFile>(platform::programFolder());
        log->AddLog(text);
    } catch (...) {
        // A day log that cannot be written is ignored.
    }
}

// ------------------------------------------------------------------- login

bool TMainForm::DoLogin()
{
    // DoLogin also serves the change of user from the menu and the button, so it makes sure of the
    // box itself and does not rely on FormCreate.
    if (!LoginForm)
        new TLoginForm;
    // Kept before the box opens, because a successful Canpass loads the new user's globals and the
    // old number would be lost. Zero or less means that nobody was signed in.
    const int previousUser = CurUserID;
    QStringList names;
    try {
        names = LoginData::userNames();
    } catch (const std::exception&) {
        // The pool showed why; the box opens with an empty list.
    }
    LoginForm->prepare(names);
    // The count is local, so each opening of the login starts again at zero.
    int failures = 0;
    for (;;) {
        if (platform::showModal(LoginForm) != QDialog::Accepted) {
            // Cancelling ends the program only when nobody is signed in, which is the case at the
            // first login.
            if (CurUserID < 1) {
                terminate();
                return false;
            }
            return true; // the signed-in user goes on working
        }
        bool passed = false;
        try {
            passed = LoginForm->Canpass();
        } catch (const std::exception&) {
            // A database error is not counted as a failed attempt, and the box simply opens again.
            continue; // the pool showed the database error; try again
        }
        if (passed) {
            afterLogin(previousUser);
            return true;
        }
        // Tested before the counter: an account in use elsewhere ends the program at the first
        // refusal and shows no password message.
        if (LoginForm->duplicate()) {
            terminate();
            return false;
        }
        ++failures;
        // The first and second refusals offer another try; the third reaches the message below and
        // ends the program, even if a user was signed in before.
        if (failures < 3) {
            platform::messageBox(
                LoginForm, QStringLiteral("提示"), QStringLiteral("密码错误，请重试"), platform::MsgIcon::Warning);
            continue;
        }
        platform::messageBox(
            LoginForm, QStringLiteral("提示"), QStringLiteral("您已经失败3次，程序将终止"), platform::MsgIcon::Warning);
        terminate();
        return false;
    }
}

void TMainForm::afterLogin(int previousUser)
{
    // The previous user's account is free for another desk at once.
    if (previousUser > 0 && previousUser != CurUserID)
        LoginData::releaseLoginStamp(previousUser);
    // The account is stamped at once instead of after the first 5 seconds; until then another copy
    // could take it for free.
    logintimeTimer();
    logintime->start();
    if (QSystemTrayIcon::isSystemTrayAvailable())
        systray->show();
    applyPrivileges();
    m_panels[0]->setText(QStringLiteral("当前登录帐号：") + CurUserName);
    m_panels[1]->setText(kTitle);
    setWindowTitle(kTitle + QStringLiteral("—主控台"));
    // popuptimeTimer lengthens the interval to 20 seconds after its first tick, so it is set back
    // to 3 seconds for each login.
    popuptime->setInterval(3000);
    popuptime->start();
    // At the first login there is no previous user whose screens would need renewing.
    if (previousUser > 0)
        renewScreens();
}

// Runs after the login globals have changed, since both ChangeOperator and allowed go by the
// current user.
void TMainForm::renewScreens()
{
    // Docked screens are not shown again by a change of operator: each gets
    // the new user's privileges now, and a tab the new user may not open
    // goes away.
    QTabWidget* pages = ui->Formpage;
    for (auto it = m_tabs.cbegin(); it != m_tabs.cend(); ++it) {
        QWidget* page = it.value();
        if (!page)
            continue;
        // This covers hidden tabs too, because DockFormAsTab may bring one back later without
        // building the screen again.
        ScreenRules::ChangeOperator(it.key());
        // Only openTab records a button. A screen docked in another way has no entry, so its tab
        // stays whatever the new user's privileges are.
        const QString button = m_tabButtons.value(it.key());
        if (!button.isEmpty() && !allowed(button))
            hideTab(pages->indexOf(page));
    }
    // Screens open in windows of their own likewise.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() && ScreenRules::isScreen(window))
            ScreenRules::ChangeOperator(window);
    }
}

// Hides a tab the user may no longer open. Unlike FormpageClose it also hides the last visible
// one, because here the privilege decides. An index of -1, as indexOf gives for an unknown page,
// is ignored.
void TMainForm::hideTab(int index)
{
    QTabWidget* pages = ui->Formpage;
    if (index < 0 || index >= pages->count() || !pages->isTabVisible(index))
        return;
    // The selection moves to a neighbour before the page is hidden, so NearestVisiblePage picks
    // the next tab and not Qt.
    if (pages->currentIndex() == index) {
        const int target = NearestVisiblePage(index);
        if (target >= 0)
            pages->setCurrentIndex(target);
    }
    pages->setTabVisible(index, false);
    updateCloseButtons();
}

void TMainForm::applyPrivileges()
{
    ScreenRules::FormShow(this);
}

bool TMainForm::allowed(const QString& buttonName) const
{
    // The privilege's name is the form's object name followed directly by the button's object
    // name. Renaming either in the form would break the match with the stored privileges.
    return UserHasRule(objectName() + buttonName);
}

// ------------------------------------------------------------------ showing

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window reappears, for instance from the tray; the
    // start-up work in FormShow must run only once.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

bool TMainForm::event(QEvent* event)
{
    // A screen with an OpenGL part (the stock query's web panel) docked into
    // the window makes Qt create the window anew on the desktop; the new
    // window would open at the designed size. It is given the window's
    // state again (maximised) once Qt has made it.
    if (event->type() == QEvent::WinIdChange && (windowState() & Qt::WindowMaximized)) {
        // Delayed until control is back in the event loop, when the new native window exists. The
        // state is tested again there because it may have changed in between.
        QTimer::singleShot(0, this, [this] {
            if (QWindow* window = windowHandle(); window && (windowState() & Qt::WindowMaximized))
                window->setWindowStates(windowState());
        });
    }
    return QMainWindow::event(event);
}

void TMainForm::FormShow()
{
    applyPrivileges();
    // The stock query opens by itself at start where this build has it; the
    // message about a missing screen is for a user's own click only.
    if (ui->btnstockqry->isEnabled() && screens::isRegistered(QStringLiteral("StockQryForm")))
        btnstockqryClick();
}

// --------------------------------------------------------------------- tabs

QTabWidget* TMainForm::Formpage() const
{
    return ui->Formpage;
}

// Looks for the tab in the screen's own rules first and uses the window's map only for screens
// without rules. The result is null for a screen that was never docked.
QWidget* TMainForm::MyTab(QWidget* screen) const
{
    if (ScreenRules* rules = ScreenRules::of(screen))
        return rules->MyTab();
    return m_tabs.value(screen);
}

void TMainForm::DockFormAsTab(QWidget* screen)
{
    if (!screen)
        return;
    QTabWidget* pages = ui->Formpage;
    // A screen already docked is not docked twice: its tab, perhaps hidden by FormpageClose, is
    // made visible and selected, with the screen's contents as they were.
    if (QWidget* page = MyTab(screen); page && pages->indexOf(page) >= 0) {
        const int index = pages->indexOf(page);
        pages->setTabVisible(index, true);
        pages->setCurrentIndex(index);
        updateCloseButtons();
        return;
    }
    auto* page = new QWidget;
    page->setObjectName(screen->objectName() + QStringLiteral("Tab"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    // The screen fills its tab and scrolls when the window is smaller than
    // the screen's least size: docking it never raises the main window's
    // least size (which would undo its maximised state).
    auto* scroller = new QScrollArea(page);
    scroller->setObjectName(screen->objectName() + QStringLiteral("Scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    // A screen may be a dialog or a window of its own. Resetting the flags to a plain widget is
    // what lets it be embedded in the scroll area.
    screen->setParent(nullptr, Qt::Widget);
    // The scroll area now owns the screen and the page owns the scroll area, so deleting the page
    // deletes the screen as well.
    scroller->setWidget(screen);
    layout->addWidget(scroller);
    const int index = pages->addTab(page, screen->windowTitle());
    m_tabs.insert(screen, page);
    // The rules must know the page too, because MyTab asks them before it looks at m_tabs.
    if (ScreenRules* rules = ScreenRules::of(screen))
        rules->setMyTab(page);
    // Changing the parent hides a widget, so it has to be shown explicitly.
    screen->show();
    pages->setCurrentIndex(index);
    screen->setFocus();
    updateCloseButtons();
}

// Finds the tab to select when the one at Index goes away: the closest visible tab to the left,
// otherwise the first visible one to the right, otherwise -1. With tabs 0 and 3 visible and 1
// hidden, closing 2 gives 0; closing 0 gives 3.
int TMainForm::NearestVisiblePage(int Index) const
{
    const QTabWidget* pages = ui->Formpage;
    int before = -1;
    for (int i = 0; i < pages->count(); ++i) {
        if (i < Index) {
            if (pages->isTabVisible(i))
                before = i;
        } else if (i == Index) {
            // All tabs to the left have been seen by now, and before holds the last visible of
            // them, so a left neighbour wins over a right one.
            if (before >= 0)
                return before;
        } else if (pages->isTabVisible(i)) {
            return i;
        }
    }
    return -1;
}

// Closing only hides the page. The screen lives on with its contents, and DockFormAsTab shows the
// same tab when it is opened again.
void TMainForm::FormpageClose(int index)
{
    QTabWidget* pages = ui->Formpage;
    if (index < 0 || index >= pages->count())
        return;
    const int target = NearestVisiblePage(index);
    if (target < 0)
        return; // the last visible tab stays
    // Closing a tab in the background leaves the selection alone; only the current one hands over
    // to its neighbour first.
    if (pages->currentIndex() == index)
        pages->setCurrentIndex(target);
    pages->setTabVisible(index, false);
    updateCloseButtons();
    pages->update();
}

void TMainForm::updateCloseButtons()
{
    QTabBar* bar = ui->Formpage->tabBar();
    const int current = ui->Formpage->currentIndex();
    for (int i = 0; i < bar->count(); ++i) {
        // The style decides on which side the close button sits, so both are asked; a side without
        // a button gives null.
        for (auto side : { QTabBar::LeftSide, QTabBar::RightSide }) {
            if (QWidget* button = bar->tabButton(i, side))
                button->setVisible(i == current);
        }
    }
}

QString TMainForm::buttonText(const QString& buttonName) const
{
    // The button's caption names the screen in messages ("库存查询").
    if (const auto* button = findChild<QAbstractButton*>(buttonName))
        return button->text().remove(QLatin1Char('&'));
    return buttonName;
}

void TMainForm::openTab(const QString& buttonName, const QString& screenName)
{
    // Checked here and not left to the button's disabled state, because these methods are also
    // called from code, for example by FormShow.
    if (!allowed(buttonName))
        return;
    QWidget* screen = screens::openable(this, screenName, buttonText(buttonName));
    if (!screen)
        return;
    DockFormAsTab(screen);
    // Remembers which privilege opened the screen, so that renewScreens can hide the tab from a
    // user without it.
    m_tabButtons.insert(screen, buttonName);
}

// Shows a screen on its own, passing the values to the registry with the request. For a dialog the
// call returns after it has closed; another kind of widget is shown application-modal and the call
// returns at once, so callers must not count on the work being finished.
void TMainForm::openModal(const QString& buttonName, const QString& screenName, const QVariantMap& values)
{
    if (!allowed(buttonName))
        return;
    QWidget* screen = screens::openable(this, screenName, buttonText(buttonName), values);
    if (!screen)
        return;
    if (auto* dialog = qobject_cast<QDialog*>(screen)) {
        platform::showModal(dialog);
    } else {
        screen->setWindowModality(Qt::ApplicationModal);
        screen->show();
    }
}

void TMainForm::openImportExport(
    const QString& buttonName, const QStringList& options, const QString& importScreen, const QString& exportScreen)
{
    // Asked before the choice is offered, so a user without the privilege does not see the option
    // box. openModal checks the same button name again.
    if (!allowed(buttonName))
        return;
    // The result is the position in the options: 0 is import and 1 is export, so callers must list
    // the captions in that order. Anything else opens nothing.
    const int chosen = TChoseOptionForm::choose(options);
    if (chosen == 1)
        openModal(buttonName, exportScreen);
    else if (chosen == 0)
        openModal(buttonName, importScreen);
}

// ------------------------------------------------------------------ buttons

void TMainForm::btnstockqryClick()
{
    // The button name doubles as the privilege key and the source of the caption for messages, so
    // here and in the handlers below it must equal the button's object name in the form.
    openTab(QStringLiteral("btnstockqry"), QStringLiteral("StockQryForm"));
}

void TMainForm::btnstockimportClick()
{
    openImportExport(QStringLiteral("btnstockimport"), { QStringLiteral("库存导入"), QStringLiteral("库存导出") },
        QStringLiteral("StockImportForm"), QStringLiteral("Stock_OutputForm"));
}

void TMainForm::Button3Click()
{
    // The enum is passed as an int because the values travel in a QVariantMap.
    openModal(QStringLiteral("Button3"), QStringLiteral("StockTypeInputForm"),
        { { QStringLiteral("opertype"), int(OTAdd) } });
}

void TMainForm::btnstockclearClick()
{
    openModal(QStringLiteral("btnstockclear"), QStringLiteral("Stock_CleanForm"));
}

void TMainForm::btnlackmanageClick()
{
    openTab(QStringLiteral("btnlackmanage"), QStringLiteral("Stock_lackForm"));
}

void TMainForm::btnquoteqryClick()
{
    openTab(QStringLiteral("btnquoteqry"), QStringLiteral("QuotePriceQryForm"));
}

void TMainForm::btnquotepasteClick()
{
    openModal(QStringLiteral("btnquotepaste"), QStringLiteral("QuotePriceInputFrm"),
        { { QStringLiteral("opertype"), int(OTAdd) } });
}

void TMainForm::btnquoteimportClick()
{
    openImportExport(QStringLiteral("btnquoteimport"), { QStringLiteral("询报价导入"), QStringLiteral("询报价导出") },
        QStringLiteral("QuotePriceImportForm"), QStringLiteral("QuotePriceOutputForm"));
}

void TMainForm::btnCustomermanageClick()
{
    openTab(QStringLiteral("btnCustomermanage"), QStringLiteral("CustomerManageFrm"));
}

void TMainForm::btnProvidermanageClick()
{
    openTab(QStringLiteral("btnProvidermanage"), QStringLiteral("CustomerProvider"));
}

void TMainForm::btnstockOrdermanagerClick()
{
    openTab(QStringLiteral("btnstockOrdermanager"), QStringLiteral("Order_QrystockForm"));
}

void TMainForm::btnsaleordermanageClick()
{
    openTab(QStringLiteral("btnsaleordermanage"), QStringLiteral("Order_QrySellForm"));
}

void TMainForm::btnreturnmanageClick()
{
    openTab(QStringLiteral("btnreturnmanage"), QStringLiteral("Order_QryReturnForm"));
}

void TMainForm::btnempmanageClick()
{
    openModal(QStringLiteral("btnempmanage"), QStringLiteral("EmpManageFrm"));
}

void TMainForm::btnlogmanageClick()
{
    openModal(QStringLiteral("btnlogmanage"), QStringLiteral("LogForm"));
}

void TMainForm::btnchangepwdClick()
{
    openModal(QStringLiteral("btnchangepwd"), QStringLiteral("ChangePwdFrm"));
}

void TMainForm::btnreloginClick()
{
    // The result is not needed here: when it is false, terminate has already run, and a cancelled
    // box leaves the present user signed in.
    DoLogin();
}

void TMainForm::btnaddstockorderClick()
{
    openModal(QStringLiteral("btnaddstockorder"), QStringLiteral("Order_addStockForm"),
        { { QStringLiteral("opertype"), int(OTAdd) } });
}

void TMainForm::btnaddsaleorderClick()
{
    openModal(QStringLiteral("btnaddsaleorder"), QStringLiteral("Order_AddSellForm"));
}

void TMainForm::btncompanyinfoClick()
{
    openModal(
        QStringLiteral("btncompanyinfo"), QStringLiteral("CompanyInfoForm"), { { QStringLiteral("Moditype"), 1 } });
}

void TMainForm::btnaddCustomerClick()
{
    // Customers and providers share one edit screen; CustomType 1 opens it for a customer, and 2,
    // in btnaddProviderClick, for a provider.
    openModal(QStringLiteral("btnaddCustomer"), QStringLiteral("CustomerEditFrm"),
        { { QStringLiteral("ModiType"), 1 }, { QStringLiteral("CustomType"), 1 } });
}

void TMainForm::btnaddProviderClick()
{
    openModal(QStringLiteral("btnaddProvider"), QStringLiteral("CustomerEditFrm"),
        { { QStringLiteral("ModiType"), 1 }, { QStringLiteral("CustomType"), 2 } });
}

// ------------------------------------------------------------- search, help

void TMainForm::openSite(const QString& base, const QString& path)
{
    // An address that is blank after trimming counts as not set, and the user is told so instead
    // of a bare path being opened.
    if (base.trimmed().isEmpty()) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("没有设置该网站的地址"));
        return;
    }
    OpenUrl(this, siteBase(base) + path);
}

void TMainForm::BtnfindClick()
{
    // Return in the key field and the find button both lead here. A key of blanks only is treated
    // as empty.
    const QString key = ui->edtkey->text().trimmed();
    if (key.isEmpty()) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("关键字不能为空"));
        return;
    }
    const InstallSettings install = LoadInstallSettings();
    // The cases follow the order of entries in the combo box, so reordering them in the form would
    // send a key to the wrong place. No selection, index -1, does nothing.
    switch (ui->cbbIcType->currentIndex()) {
    case 0: {
        // btnstockqryClick refuses without a word or a result, so the privilege is asked here as
        // well; otherwise the search could go on in a stock screen that already exists.
        if (!allowed(QStringLiteral("btnstockqry")))
            return;
        btnstockqryClick();
        QWidget* stock = screens::existing(QStringLiteral("StockQryForm"));
        if (!stock)
            return;
        if (QObject* memo = stock->findChild<QObject*>(QStringLiteral("KeyMemo"))) {
            // setProperty returns false for a property the widget does not declare, so a
            // multi-line field takes the key as plainText and a field without that property takes
            // it as text.
            if (!memo->setProperty("plainText", key))
                memo->setProperty("text", key);
        }
        // The search is called by name, so this file needs no knowledge of the stock screen's
        // class. The name must stay an invokable method there, as the compiler does not check it.
        QMetaObject::invokeMethod(stock, "QryBtnClick");
        return;
    }
    case 1:
        openSite(install.ICnetSite, QStringLiteral("/partsearch/") + urlPiece(key) + QStringLiteral(".html"));
        return;
    case 2:
        openSite(install.HqewSite, QStringLiteral("/ic/") + urlPiece(key) + QStringLiteral(".html"));
        return;
    case 3:
        // Here the key is a query value and not part of the path; the encoding keeps a "&" or "="
        // in it from starting another parameter.
        openSite(install.WeikuSite, QStringLiteral("/ic/sell_search.html?keyword=") + urlPiece(key));
        return;
    default:
        return;
    }
}

void TMainForm::RxLabel2Click()
{
    // The help file belongs to the installation: it is looked for in the
    // program folder, whatever folder the program was started from.
    const QString file = platform::inProgramFolder(QStringLiteral("Molte.chm"));
    if (!QFileInfo(file).isFile()) {
        platform::messageBox(
            this, QStringLiteral("提示"), QStringLiteral("没有找到帮助文件：") + QDir::toNativeSeparators(file));
        return;
    }
    // openUrl reports false when the system could not hand the file over, typically because no
    // program is registered for its type.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(file)))
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("没有可以打开帮助文件的程序：") + file);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this
        && (event->type() == QEvent::WinIdChange || event->type() == QEvent::WindowStateChange
            || event->type() == QEvent::PlatformSurface))
        if (watched == this && event->type() == QEvent::WinIdChange && m_shownOnce
            && (windowState() & Qt::WindowMaximized)) {
            QTimer::singleShot(0, this, [this] {
                if (windowHandle())
                    windowHandle()->setWindowStates(windowState());
            });
        }
    // Stands in for a click on the help label. Returning true ends the handling, so the label does
    // not see the release itself.
    if (watched == ui->RxLabel2 && event->type() == QEvent::MouseButtonRelease) {
        RxLabel2Click();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// --------------------------------------------------------------------- tray

void TMainForm::N1Click()
{
    // Showing alone does not guarantee that the window is in front: raise puts it on top of the
    // others and activateWindow asks for the keyboard focus.
    showNormal();
    raise();
    activateWindow();
}

void TMainForm::N2Click()
{
    DoLogin();
}

void TMainForm::N3Click()
{
    const QString site = LoadInstallSettings().ProductWebSite.trimmed();
    // Without a configured site the entry does nothing, and no message appears.
    if (!site.isEmpty())
        OpenUrl(this, site);
}

void TMainForm::N4Click()
{
    // Goes through closeEvent, so leaving by the tray menu asks the same question as closing the
    // window.
    close();
}

// ------------------------------------------------------------------- timers

void TMainForm::nowtimerTimer()
{
    m_panels[2]->setText(QStringLiteral("当前时间:") + Formats::formatDateTime(platform::now()));
}

void TMainForm::logintimeTimer()
{
    // Runs from a timer and from afterLogin, so an error must not escape: it would otherwise break
    // off a login that had already succeeded.
    try {
        // Without a signed-in user or a live data module there is nothing to stamp, and the beat
        // passes quietly.
        if (CurUserID > 0 && DataModule1 && DataModule1->DBOperate)
            LoginData::stampLoginTime(CurUserID);
    } catch (...) {
        // A lost connection is tried again at the next beat.
    }
}

void TMainForm::popuptimeTimer()
{
    // The first reminder comes 3 seconds after login, the later ones every 20 seconds. Setting the
    // interval of a running timer restarts its count.
    popuptime->setInterval(20000);
    if (const auto& handler = reminderHandler())
        handler(this);
}

void TMainForm::setReminderHandler(std::function<void(TMainForm*)> handler)
{
    // Replaces the earlier handler; an empty function switches the reminders off, as
    // popuptimeTimer tests it before the call.
    reminderHandler() = std::move(handler);
}

QString TMainForm::statusText(int panel) const
{
    // A number outside the existing panels gives an empty string.
    return panel >= 0 && panel < m_panels.size() ? m_panels[panel]->text() : QString();
}

// ----------------------------------------------------------------- shutdown

bool TMainForm::FormClose()
{
    // Everything before the answer leaves the program untouched: on Cancel the timers go on and
    // the user stays signed in.
    const auto answer = platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("确定要退了吗？"),
        platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return false;
    // A database error box on the way out runs the event loop: no heartbeat
    // may stamp the account again once it is released, and no reminder tick
    // may reach the database (or open the main connection again) meanwhile.
    stopTimers();
    // Each step has its own try block, so a failed log entry does not keep the account from being
    // released or the connection from being closed. Both entries need the database, so they come
    // before the connection is closed.
    try {
        LoginData::addLog(QStringLiteral("退出系统"), 0, 0);
    } catch (...) {
    }
    try {
        // The same desk (or another) may sign in to this account at once.
        LoginData::releaseLoginStamp(CurUserID);
    } catch (...) {
    }
    try {
        if (DataModule1) {
            // The shutdown is announced before the connection closes, so the module already knows
            // of it when Close runs.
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
    // Accepts without asking when the user has already confirmed, or when terminate is ending the
    // program. Qt may send more than one close event on the way out, and the question must not
    // come again.
    if (m_closing || m_terminated) {
        event->accept();
        return;
    }
    if (FormClose()) {
        m_closing = true;
        // Hidden explicitly so that the icon does not linger in the tray while the program ends.
        if (systray)
            systray->hide();
        event->accept();
    } else {
        // An ignored close event keeps the window open, which is how Cancel in FormClose takes
        // effect.
        event->ignore();
    }
}
