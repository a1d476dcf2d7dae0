#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace Ui
{
class TMainForm;
}
class TDebugLogFile;
class QCloseEvent;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class ScreenRules;

/// The main window. Its creation does all of start-up before anything is
/// shown: it resets the login globals, installs the handler that writes
/// unhandled exceptions to the day log, reads setting.ini, creates the data
/// module and connects (or asks for the connection), prepares a new
/// database, starts the background schema upgrade and runs the login.
///
/// On screen: a column of category panels with the function buttons, the
/// part-number search box, a tabbed work area in which the management
/// screens are docked, a status bar with the user and a clock, a tray icon,
/// and the timers of the clock, the online heartbeat and the reminders.
/// Closing it asks first and is the orderly way out.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    /// The start-up sequence. False when the program must end (missing
    /// setting.ini, connection dialog cancelled, no database, login cancelled
    /// or failed); the reason was shown.
    bool FormCreate();
    /// True once start-up or a login told the program to end.
    [[nodiscard]] bool terminated() const { return m_terminated; }

    /// Writes one unhandled exception to the day log of the program folder
    /// as "Msg:<message>Trace:<trace>"; never throws, shows nothing.
    void AppException(const QString& message, const QString& trace);

    /// The login loop: at start-up and for each change of operator. False
    /// when it told the program to end.
    bool DoLogin();

    /// Docks a screen as a tab of the work area, or shows its tab again.
    void DockFormAsTab(QWidget* screen);
    /// The tab to activate when the tab at `Index` closes: the nearest
    /// visible one before it, else the first visible one after it; -1 when
    /// there is none.
    [[nodiscard]] int NearestVisiblePage(int Index) const;
    /// Closes (hides) the tab at `index`; the last visible tab stays.
    void FormpageClose(int index);
    /// The tab page of a docked screen, null while it is not docked.
    [[nodiscard]] QWidget* MyTab(QWidget* screen) const;

    [[nodiscard]] QTabWidget* Formpage() const;
    [[nodiscard]] QString statusText(int panel) const;

    /// Stops the clock, the heartbeat and the reminder timer: from the end of
    /// the run on, nothing reaches the database on its own.
    void stopTimers();

    /// The reminder query, run by the reminder timer after each login; a
    /// later part of the program installs it.
    static void setReminderHandler(std::function<void(TMainForm*)> handler);

    QTimer* nowtimer = nullptr;
    QTimer* logintime = nullptr;
    QTimer* popuptime = nullptr;
    QSystemTrayIcon* systray = nullptr;
    QMenu* pmSyspopup = nullptr;

public slots:
    // Buttons of the category panels and the hidden ones; each checks the
    // user's privilege itself, whichever road led to it.
    void btnstockqryClick();
    void btnstockimportClick();
    void Button3Click();
    void btnstockclearClick();
    void btnlackmanageClick();
    void btnquoteqryClick();
    void btnquotepasteClick();
    void btnquoteimportClick();
    void btnCustomermanageClick();
    void btnProvidermanageClick();
    void btnstockOrdermanagerClick();
    void btnsaleordermanageClick();
    void btnreturnmanageClick();
    void btnempmanageClick();
    void btnlogmanageClick();
    void btnchangepwdClick();
    void btnreloginClick();
    void btnaddstockorderClick();
    void btnaddsaleorderClick();
    void btncompanyinfoClick();
    void btnaddCustomerClick();
    void btnaddProviderClick();

    void BtnfindClick();
    void RxLabel2Click();
    void N1Click();
    void N2Click();
    void N3Click();
    void N4Click();
    void nowtimerTimer();
    void logintimeTimer();
    void popuptimeTimer();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Opens `path` on an outside site's base address; tells the user when
    /// the installation has not set that address.
    void openSite(const QString& base, const QString& path);
    bool FormClose();
    void FormShow();
    bool connectFromSettings(const QString& settingsFile);
    bool askConnection(const QString& reason);
    bool prepareDatabase();
    void terminate();
    void afterLogin(int previousUser);
    /// After a change of operator: docked screens and open screen windows
    /// take the new user's privileges and drop what the user may not see.
    void renewScreens();
    /// Hides a tab, activating its nearest visible neighbour first.
    void hideTab(int index);
    void applyPrivileges();
    void setupCategories();
    void fitCategoryColumn();
    void setupStatusBar();
    void setupTray();
    void setupTimers();

    [[nodiscard]] bool allowed(const QString& buttonName) const;
    /// Opens a screen as a tab when the user holds the button's item.
    void openTab(const QString& buttonName, const QString& screenName);
    [[nodiscard]] QString buttonText(const QString& buttonName) const;
    /// Shows a screen modally when the user holds the button's item.
    void openModal(const QString& buttonName, const QString& screenName, const QVariantMap& values = {});
    /// The option picker's import-or-export choice.
    void openImportExport(const QString& buttonName, const QStringList& options, const QString& importScreen,
        const QString& exportScreen);
    void updateCloseButtons();

    std::unique_ptr<Ui::TMainForm> ui;
    ScreenRules* m_rules = nullptr;
    QList<QLabel*> m_panels;
    QHash<QWidget*, QPointer<QWidget>> m_tabs; // docked screen -> its tab page
    QHash<QWidget*, QString> m_tabButtons; // docked screen -> the button that opens it
    std::unique_ptr<TDebugLogFile> log;
    bool m_terminated = false;
    bool m_closing = false;
    bool m_shownOnce = false;
};

extern TMainForm* MainForm;
