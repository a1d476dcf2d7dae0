// The main window, headless on both back ends: the tab docking rules, the
// privileges of its buttons on every road into a screen, the change of
// operator and its duplicate-login rule on the server clock, the heartbeat,
// the part-number search box, the option picker's import and export roads,
// the tray menu and the reminder hook.
#include "core/GlobalUnit.h"
#include "core/bll/AccountUnit.h"
#include "desk/admin/AdminScreens.h"
#include "desk/kit/BaseFormUnit.h"
#include "desk/kit/ChoseOptionUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/shell/CompanyInfoUnit.h"
#include "desk/shell/LoginUnit.h"
#include "desk/shell/MainUnit.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "tests/desk/DeskTestSupport.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace
{

/// A management screen as a later release adds it: a tab screen with an edit
/// that keeps what was typed.
class StandInScreen : public Tbaseform
{
    Q_OBJECT
public:
    StandInScreen(const QString& name, const QString& caption)
    {
        setObjectName(name);
        setWindowTitle(caption);
        auto* layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edtnote"));
        layout->addWidget(edit);
        memo = new QPlainTextEdit(this);
        memo->setObjectName(QStringLiteral("KeyMemo"));
        layout->addWidget(memo);
        save = new QPushButton(this);
        save->setObjectName(QStringLiteral("btnsave"));
        save->setProperty("Tag", 1);
        layout->addWidget(save);
    }
    QLineEdit* edit;
    QPlainTextEdit* memo;
    QPushButton* save;
    QStringList queries;
    QStringList operators; // the user each change of operator found

public slots:
    void QryBtnClick() { queries << memo->toPlainText(); }

protected:
    void OperatorChanged() override { operators << CurUserName; }
};

/// A dialog screen with the public fields the main window sets.
class StandInDialog : public TbaseDialog
{
    Q_OBJECT
    Q_PROPERTY(int opertype MEMBER opertype)
    Q_PROPERTY(int ModiType MEMBER ModiType)
    Q_PROPERTY(int CustomType MEMBER CustomType)
public:
    explicit StandInDialog(const QString& name) { setObjectName(name); }
    int opertype = -1;
    int ModiType = 0;
    int CustomType = 0;
};

/// Records the addresses the desktop would open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

const QStringList kTabScreens = { QStringLiteral("StockQryForm"), QStringLiteral("Stock_lackForm"),
    QStringLiteral("QuotePriceQryForm"), QStringLiteral("CustomerManageFrm") };
const QStringList kDialogScreens = { QStringLiteral("Stock_OutputForm"), QStringLiteral("StockImportForm"),
    QStringLiteral("StockTypeInputForm"), QStringLiteral("CustomerEditFrm") };

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<TDataModule1> m_module;
    UrlRecorder m_urls;

    bool connectDb()
    {
        QFETCH(int, backend);
        m_db = std::make_unique<TestDb>(DbBackend(backend));
        if (!m_db->ok())
            return false;
        m_module = m_db->connect();
        return true;
    }
    /// The account "clerk" (password "pw") who holds the shortage tab only.
    static int addShortageClerk()
    {
        const int clerk = addAccount(QStringLiteral("clerk"), QStringLiteral("pw"));
        grant(clerk, QStringLiteral("MainFormbtnlackmanage"));
        return clerk;
    }
    static StandInScreen* tab(const QString& name) { return static_cast<StandInScreen*>(screens::existing(name)); }
    static QDateTime stampOf(int userId)
    {
        auto q = DataModule1->DBOperate->OpenDataset(
            QStringLiteral("select LastLoginTime from UserAccount where UserID = :id"),
            { { QStringLiteral("id"), userId } });
        const QDateTime t = q->AsDateTime(QStringLiteral("LastLoginTime"));
        q->Close();
        return t;
    }
    static void setStamp(int userId, const QDateTime& t)
    {
        DataModule1->DBOperate->ExecAnSql(
            QStringLiteral("update UserAccount set LastLoginTime = :t where UserID = :id"),
            { { QStringLiteral("t"), t }, { QStringLiteral("id"), userId } });
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        platform::setProgramFolder(m_dir->path());
        QFile ini(m_dir->filePath(QStringLiteral("setting.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Install]\r\nICnetSite=http://127.0.0.1:9\r\nHqewSite=http://127.0.0.1:9/\r\n"
                  "WeikuSite=http://127.0.0.1:9\r\nProductWebSite=http://127.0.0.1:9/about\r\n");
        ini.close();
        for (const QString& name : kTabScreens)
            screens::registerScreen(name, [name] { return new StandInScreen(name, name + QStringLiteral("标题")); });
        for (const QString& name : kDialogScreens)
            screens::registerScreen(name, [name] { return new StandInDialog(name); });
        // The administration screens, which the program block registers
        // after the main window's own.
        RegisterAdminScreens();
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &m_urls, "open");
        m_urls.urls.clear();
        ResetLoginGlobals();
        CurUserType = 0;
        CurUserRules.clear();
        CurUserDataRules.clear();
    }
    void cleanup()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        TMainForm::setReminderHandler({});
        platform::setClock({});
        delete LoginForm;
        delete CompanyInfoForm;
        delete ChoseOptionForm;
        for (const QString& name : kTabScreens + kDialogScreens) {
            delete screens::existing(name);
            screens::unregisterScreen(name);
        }
        m_module.reset();
        m_db.reset();
        platform::setProgramFolder({});
        delete m_dir;
    }

    void tabDockingRules_data() { TestDb::addBackendRows(); }
    void tabDockingRules()
    {
        QVERIFY(connectDb());
        ModalScript modal;
        modal.login(QStringLiteral("admin"), QStringLiteral("admin"));
        TMainForm form;
        QVERIFY(form.DoLogin());
        QTabWidget* pages = form.Formpage();
        QVERIFY(pages->count() == 0);

        form.findChild<QPushButton*>(QStringLiteral("btnlackmanage"))->click();
        form.findChild<QPushButton*>(QStringLiteral("btnquoteqry"))->click();
        form.findChild<QPushButton*>(QStringLiteral("btnCustomermanage"))->click();
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->tabText(0), QStringLiteral("Stock_lackForm标题"));
        QCOMPARE(pages->currentIndex(), 2);
        QVERIFY(form.MyTab(tab(QStringLiteral("CustomerManageFrm"))) == pages->widget(2));
        // Only the active tab carries a close button.
        QVERIFY(pages->tabBar()->tabButton(2, QTabBar::RightSide)->isVisible() || !form.isVisible());
        QVERIFY(pages->tabBar()->tabButton(0, QTabBar::RightSide)->isHidden());

        // Opening again re-uses the screen's tab.
        form.btnlackmanageClick();
        QCOMPARE(pages->count(), 3);
        QCOMPARE(pages->currentIndex(), 0);

        // Closing the middle tab of three activates its left neighbour.
        tab(QStringLiteral("QuotePriceQryForm"))->edit->setText(QStringLiteral("left as it was"));
        pages->setCurrentIndex(1);
        emit pages->tabCloseRequested(1);
        QVERIFY(!pages->isTabVisible(1));
        QCOMPARE(pages->currentIndex(), 0);
        // Closing the first activates the next visible one to its right.
        form.FormpageClose(0);
        QVERIFY(!pages->isTabVisible(0));
        QCOMPARE(pages->currentIndex(), 2);
        // The last visible tab cannot be closed.
        form.FormpageClose(2);
        QVERIFY(pages->isTabVisible(2));
        QCOMPARE(pages->currentIndex(), 2);

        // Reopening a closed tab shows the screen exactly as it was left.
        form.btnquoteqryClick();
        QCOMPARE(pages->count(), 3);
        QVERIFY(pages->isTabVisible(1));
        QCOMPARE(pages->currentIndex(), 1);
        QCOMPARE(tab(QStringLiteral("QuotePriceQryForm"))->edit->text(), QStringLiteral("left as it was"));
    }

    void nearestVisiblePage_data()
    {
        QTest::addColumn<QString>("visible");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        QTest::newRow("left neighbour") << "111" << 1 << 0;
        QTest::newRow("skips hidden on the left") << "1011" << 3 << 2;
        QTest::newRow("nearest visible on the left") << "1101" << 3 << 1;
        QTest::newRow("first: right neighbour") << "111" << 0 << 1;
        QTest::newRow("first: skips hidden on the right") << "1001" << 0 << 3;
        QTest::newRow("only one") << "1" << 0 << -1;
        QTest::newRow("only visible one") << "0100" << 1 << -1;
    }
    void nearestVisiblePage()
    {
        QFETCH(QString, visible);
        QFETCH(int, index);
        QFETCH(int, expected);
        TMainForm form;
        for (int i = 0; i < visible.size(); ++i)
            form.DockFormAsTab(new StandInScreen(QStringLiteral("Screen%1").arg(i), QString::number(i)));
        for (int i = 0; i < visible.size(); ++i)
            form.Formpage()->setTabVisible(i, visible.at(i) == QLatin1Char('1'));
        QCOMPARE(form.NearestVisiblePage(index), expected);
    }

    void privilegesOnButtons_data() { TestDb::addBackendRows(); }
    void privilegesOnButtons()
    {
        QVERIFY(connectDb());
        const int clerk = addAccount(QStringLiteral("clerk"), QStringLiteral("pw"));
        grant(clerk, QStringLiteral("MainFormbtnlackmanage"));
        grant(clerk, QStringLiteral("mainformBTNQUOTEQRY")); // letter case ignored
        grant(clerk, QStringLiteral("MainFormbtnstockimport"));
        ScriptedAnswerer boxes;
        ModalScript modal;
        modal.login(QStringLiteral("clerk"), QStringLiteral("pw"));
        TMainForm form;
        QVERIFY(form.DoLogin());
        QCOMPARE(CurUserRules.size(), 3);

        const QStringList enabled = { QStringLiteral("btnlackmanage"), QStringLiteral("btnquoteqry"),
            QStringLiteral("btnstockimport"), QStringLiteral("btnrelogin") };
        const QStringList disabled = { QStringLiteral("btnstockqry"), QStringLiteral("Button3"),
            QStringLiteral("btnCustomermanage"), QStringLiteral("btnempmanage"), QStringLiteral("btnchangepwd"),
            QStringLiteral("btncompanyinfo"), QStringLiteral("btnaddCustomer") };
        for (const QString& name : enabled)
            QVERIFY2(form.findChild<QPushButton*>(name)->isEnabled(), qPrintable(name));
        for (const QString& name : disabled)
            QVERIFY2(!form.findChild<QPushButton*>(name)->isEnabled(), qPrintable(name));
        // Hidden items stay hidden.
        QVERIFY(form.findChild<QPushButton*>(QStringLiteral("btncompanyinfo"))->isHidden());

        // Every road into a screen checks the privilege, not only the button:
        // a handler called by another screen, the search box, the start-up tab.
        form.btnCustomermanageClick();
        form.btnaddCustomerClick();
        form.btnstockqryClick();
        QCOMPARE(form.Formpage()->count(), 0);
        QVERIFY(!screens::existing(QStringLiteral("CustomerEditFrm")));
        form.findChild<QLineEdit*>(QStringLiteral("edtkey"))->setText(QStringLiteral("LM358"));
        form.BtnfindClick();
        QVERIFY(!screens::existing(QStringLiteral("StockQryForm")));
        form.show();
        QCOMPARE(form.Formpage()->count(), 0); // no stock tab at start without the item
        form.btnquoteqryClick();
        QCOMPARE(form.Formpage()->count(), 1);
        QVERIFY(boxes.shown().isEmpty());

        // A change of operator renews the privileges of the main window.
        modal.login(QStringLiteral("admin"), QStringLiteral("admin"));
        form.findChild<QPushButton*>(QStringLiteral("btnrelogin"))->click();
        QCOMPARE(CurUserName, QStringLiteral("admin"));
        for (const QString& name : disabled)
            QVERIFY2(form.findChild<QPushButton*>(name)->isEnabled(), qPrintable(name));
        QCOMPARE(form.statusText(0), QStringLiteral("当前登录帐号：admin"));
        form.hide();
    }

    void changeOfOperator_data() { TestDb::addBackendRows(); }
    void changeOfOperator()
    {
        QVERIFY(connectDb());
        const int clerk = addShortageClerk();
        ScriptedAnswerer boxes;
        ModalScript modal;
        modal.login(QStringLiteral("admin"), QStringLiteral("admin"));
        TMainForm form;
        QVERIFY(form.DoLogin());
        const int admin = CurUserID;

        // Signing in again to the account already signed in is no duplicate;
        // every login reloads the shared virtual-stock settings.
        QCOMPARE(DataModule1->DBOperate->ExecAnSql(QStringLiteral("update virtualset set QuantityAdd = 7")), 1);
        modal.login(QStringLiteral("admin"), QStringLiteral("admin"));
        QVERIFY(form.DoLogin());
        QVERIFY(!form.terminated());
        QCOMPARE(CurUserID, admin);
        QCOMPARE(VirtualQuantityAdd, 7);

        // A failed change followed by Cancel keeps the signed-in user.
        const QString hash = CurUserPwd;
        modal.login(QStringLiteral("clerk"), QStringLiteral("wrong"));
        QVERIFY(form.DoLogin());
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("密码错误，请重试") });
        QCOMPARE(CurUserName, QStringLiteral("admin"));
        QCOMPARE(CurUserPwd, hash);
        QCOMPARE(CurUserType, 1);

        // After a change the heartbeat stamps the new user's row only.
        modal.login(QStringLiteral("clerk"), QStringLiteral("pw"));
        QVERIFY(form.DoLogin());
        QCOMPARE(CurUserID, clerk);
        QCOMPARE(CurUserRules, QStringList { QStringLiteral("MainFormbtnlackmanage") });
        const QDateTime old(QDate(2020, 1, 1), QTime(8, 0));
        setStamp(admin, old);
        setStamp(clerk, old);
        form.logintimeTimer();
        QCOMPARE(stampOf(admin), old);
        QVERIFY(stampOf(clerk) > old.addYears(1));
    }

    void duplicateLogin_data() { TestDb::addBackendRows(); }
    void duplicateLogin()
    {
        QVERIFY(connectDb());
        const int clerk = addAccount(QStringLiteral("clerk"), QStringLiteral("pw"));
        // The desktop's clock is far off; the rule reads the server's.
        platform::setClock([] { return QDateTime::currentDateTime().addSecs(3600); });

        // Another copy stamped the account a moment ago (server clock).
        QVERIFY(BLLAccount().StampLoginTime(clerk));
        {
            ScriptedAnswerer boxes;
            ModalScript modal;
            modal.login(QStringLiteral("clerk"), QStringLiteral("pw"));
            TMainForm form;
            QVERIFY(!form.DoLogin());
            QVERIFY(form.terminated());
            QCOMPARE(boxes.texts(), QStringList { QStringLiteral("帐号重复登录") });
            QCOMPARE(boxes.shown().first().icon, platform::MsgIcon::Error);
            QCOMPARE(CurUserID, 0);
        }
        // A stamp older than 10 seconds on the server's clock lets it in.
        setStamp(clerk, BLLAccount().ServerTime().addSecs(-11));
        {
            ScriptedAnswerer boxes;
            ModalScript modal;
            modal.login(QStringLiteral("clerk"), QStringLiteral("pw"));
            TMainForm form;
            QVERIFY(form.DoLogin());
            QVERIFY(boxes.shown().isEmpty());
            QCOMPARE(CurUserID, clerk);
        }
    }

    void changeOfOperatorRenewsScreens_data() { TestDb::addBackendRows(); }
    void changeOfOperatorRenewsScreens()
    {
        QVERIFY(connectDb());
        addShortageClerk();
        ScriptedAnswerer boxes;
        ModalScript modal;
        modal.login(QStringLiteral("admin"), QStringLiteral("admin"));
        TMainForm form;
        QVERIFY(form.DoLogin());
        form.show(); // opens the stock tab
        form.btnlackmanageClick();
        QTabWidget* pages = form.Formpage();
        QCOMPARE(pages->count(), 2);
        StandInScreen* stock = tab(QStringLiteral("StockQryForm"));
        StandInScreen* lack = tab(QStringLiteral("Stock_lackForm"));
        QVERIFY(stock->save->isEnabled());
        QVERIFY(lack->save->isEnabled());
        QCOMPARE(pages->currentIndex(), 1);
        pages->setCurrentIndex(0);
        // A window of its own that is open stays a screen of the desk too.
        StandInScreen window(QStringLiteral("FloatingForm"), QStringLiteral("窗口"));
        window.show();

        // "更换操作员" to a user who holds only the shortage tab: every docked
        // screen takes the user's privileges at once, without being shown
        // again, and the stock tab the user may not open goes away.
        modal.login(QStringLiteral("clerk"), QStringLiteral("pw"));
        form.findChild<QPushButton*>(QStringLiteral("btnrelogin"))->click();
        QCOMPARE(CurUserName, QStringLiteral("clerk"));
        QCOMPARE(stock->operators, QStringList { QStringLiteral("clerk") });
        QCOMPARE(lack->operators, QStringList { QStringLiteral("clerk") });
        QCOMPARE(window.operators, QStringList { QStringLiteral("clerk") });
        QVERIFY(!lack->save->isEnabled());
        QVERIFY(!stock->save->isEnabled());
        QVERIFY(!window.save->isEnabled());
        QVERIFY(!pages->isTabVisible(0));
        QVERIFY(pages->isTabVisible(1));
        QCOMPARE(pages->currentIndex(), 1);
        // A cancelled change keeps the user; the screens stay as they are.
        form.btnreloginClick();
        QCOMPARE(lack->operators.size(), 1);
        QVERIFY(boxes.shown().isEmpty());
        form.hide();
    }

    void categoryColumnFitsItsCaptions()
    {
        CurUserType = 1;
        TMainForm form;
        form.resize(1200, 700);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (int i = 2; i <= 5; ++i)
            form.findChild<QToolButton*>(QStringLiteral("CategoryHeader%1").arg(i))->setChecked(true);
        auto* splitter = form.findChild<QSplitter*>(QStringLiteral("spl1"));
        auto* column = form.findChild<QWidget*>(QStringLiteral("leftpanel"));
        // Dragged as narrow as it goes, every caption is still seen whole.
        splitter->setSizes({ 0, 5000 });
        QApplication::processEvents();
        const QList<QAbstractButton*> buttons
            = form.findChild<QWidget*>(QStringLiteral("CategoryPanelGroup1"))->findChildren<QAbstractButton*>();
        QVERIFY(buttons.size() >= 22);
        for (QAbstractButton* b : buttons) {
            if (!b->isVisible())
                continue;
            QVERIFY2(b->width() >= b->sizeHint().width() && b->visibleRegion().boundingRect().width() == b->width(),
                qPrintable(QStringLiteral("%1 %2 of %3")
                               .arg(b->text())
                               .arg(b->visibleRegion().boundingRect().width())
                               .arg(b->sizeHint().width())));
        }
        // And the splitter widens it.
        const int wide = column->width() + 120;
        splitter->setSizes({ wide, 5000 });
        QApplication::processEvents();
        QCOMPARE(column->width(), wide);
    }

    void dockingKeepsTheWindowsLeastSize()
    {
        CurUserType = 1;
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QSize least = form.minimumSizeHint();
        // A screen wider and taller than the window scrolls in its tab: its
        // tab asks for no more room than before, so docking it never makes
        // the window larger (a window manager would lose its maximised
        // state over that).
        auto* wide = new StandInScreen(QStringLiteral("WideForm"), QStringLiteral("宽"));
        wide->setMinimumSize(1800, 1200);
        form.DockFormAsTab(wide);
        QApplication::processEvents();
        QWidget* page = form.MyTab(wide);
        QCOMPARE(form.Formpage()->currentWidget(), page);
        QVERIFY2(page->minimumSizeHint().width() < 400, qPrintable(QString::number(page->minimumSizeHint().width())));
        QVERIFY(page->minimumSizeHint().height() < 400);
        QCOMPARE(form.minimumSizeHint(), least);
        QVERIFY(wide->isVisible());
        QVERIFY(wide->width() >= 1800);
    }

    void helpFileFromProgramFolder()
    {
        CurUserType = 1;
        ScriptedAnswerer boxes;
        UrlRecorder files;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &files, "open");
        TMainForm form;
        const QString help = m_dir->filePath(QStringLiteral("Molte.chm"));
        // None shipped: said plainly, with where it was looked for.
        form.RxLabel2Click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("没有找到帮助文件：") + QDir::toNativeSeparators(help) });
        QVERIFY(files.urls.isEmpty());
        // Found in the program folder, whatever the working folder is.
        QFile file(help);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QTemporaryDir elsewhere;
        const QString before = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());
        form.RxLabel2Click();
        QDir::setCurrent(before);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QCOMPARE(files.urls, QList<QUrl> { QUrl::fromLocalFile(help) });
        QCOMPARE(boxes.shown().size(), 1);
    }

    void searchBox_data() { TestDb::addBackendRows(); }
    void searchBox()
    {
        QVERIFY(connectDb());
        ScriptedAnswerer boxes;
        ModalScript modal;
        modal.login(QStringLiteral("admin"), QStringLiteral("admin"));
        TMainForm form;
        QVERIFY(form.DoLogin());
        auto* key = form.findChild<QLineEdit*>(QStringLiteral("edtkey"));
        auto* site = form.findChild<QComboBox*>(QStringLiteral("cbbIcType"));
        QCOMPARE(site->count(), 4);
        QCOMPARE(site->currentText(), QStringLiteral("我的库存"));

        key->setText(QStringLiteral("   "));
        form.BtnfindClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("关键字不能为空") });
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("提示"));

        // My stock: the stock query tab opens and runs its query for the key.
        key->setText(QStringLiteral("  LM358 "));
        QTest::keyClick(key, Qt::Key_Return);
        StandInScreen* stock = tab(QStringLiteral("StockQryForm"));
        QVERIFY(stock);
        QCOMPARE(stock->queries, QStringList { QStringLiteral("LM358") });
        QCOMPARE(form.Formpage()->currentWidget(), form.MyTab(stock));

        // The trading sites: the key goes into the address trimmed, as one
        // piece of it.
        key->setText(QStringLiteral(" LM 358/x?y "));
        site->setCurrentIndex(1);
        form.BtnfindClick();
        site->setCurrentIndex(2);
        form.BtnfindClick();
        site->setCurrentIndex(3);
        form.BtnfindClick();
        QCOMPARE(m_urls.urls.size(), 3);
        QCOMPARE(m_urls.urls[0].host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(m_urls.urls[0].path(), QStringLiteral("/partsearch/LM 358/x?y.html"));
        QCOMPARE(m_urls.urls[0].path(QUrl::FullyEncoded), QStringLiteral("/partsearch/LM%20358%2Fx%3Fy.html"));
        QCOMPARE(m_urls.urls[1].path(QUrl::FullyEncoded), QStringLiteral("/ic/LM%20358%2Fx%3Fy.html"));
        QCOMPARE(m_urls.urls[2].path(), QStringLiteral("/ic/sell_search.html"));
        QCOMPARE(QUrlQuery(m_urls.urls[2]).queryItemValue(QStringLiteral("keyword"), QUrl::FullyDecoded),
            QStringLiteral("LM 358/x?y"));
        QCOMPARE(boxes.shown().size(), 1);
    }

    void importExportPicker_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("opened");
        QTest::newRow("export") << 1 << "Stock_OutputForm";
        QTest::newRow("import") << 0 << "StockImportForm";
        QTest::newRow("closed with the close icon") << -1 << "";
    }
    void importExportPicker()
    {
        QFETCH(int, choice);
        QFETCH(QString, opened);
        CurUserType = 1;
        ModalScript modal;
        QStringList offered;
        modal.on(QStringLiteral("ChoseOptionForm"), [&](QDialog* dialog) {
            auto* picker = static_cast<TChoseOptionForm*>(dialog);
            picker->show();
            offered = picker->options();
            if (choice < 0)
                return int(QDialog::Rejected);
            picker->selectOption(choice);
            picker->findChild<QPushButton*>(QStringLiteral("btnsubmit"))->click();
            return picker->result();
        });
        modal.on(QStringLiteral("Stock_OutputForm"), [](QDialog*) { return int(QDialog::Accepted); });
        modal.on(QStringLiteral("StockImportForm"), [](QDialog*) { return int(QDialog::Accepted); });
        TMainForm form;
        form.findChild<QPushButton*>(QStringLiteral("btnstockimport"))->click();
        QCOMPARE(offered, (QStringList { QStringLiteral("库存导入"), QStringLiteral("库存导出") }));
        QStringList expected { QStringLiteral("ChoseOptionForm") };
        if (!opened.isEmpty())
            expected << opened;
        QCOMPARE(modal.shown(), expected);
    }

    void dialogsOpenedInTheirMode()
    {
        CurUserType = 1;
        ModalScript modal;
        TMainForm form;
        form.btnaddCustomerClick();
        auto* edit = static_cast<StandInDialog*>(screens::existing(QStringLiteral("CustomerEditFrm")));
        QVERIFY(edit);
        QCOMPARE(edit->ModiType, 1);
        QCOMPARE(edit->CustomType, 1);
        form.btnaddProviderClick();
        QCOMPARE(edit->CustomType, 2);
        form.Button3Click();
        QCOMPARE(
            static_cast<StandInDialog*>(screens::existing(QStringLiteral("StockTypeInputForm")))->opertype, int(OTAdd));
        QCOMPARE(modal.shown(),
            (QStringList { QStringLiteral("CustomerEditFrm"), QStringLiteral("CustomerEditFrm"),
                QStringLiteral("StockTypeInputForm") }));
        // The account list opens modally.
        form.btnempmanageClick();
        QCOMPARE(modal.shown().size(), 4);
        QCOMPARE(modal.shown().last(), QStringLiteral("EmpManageFrm"));
        // A screen that no part of this build provides opens nothing and
        // says so, as a tab or as a dialog.
        ScriptedAnswerer boxes;
        screens::unregisterScreen(QStringLiteral("LogForm"));
        form.btnlogmanageClick();
        form.btnsaleordermanageClick();
        QCOMPARE(modal.shown().size(), 4);
        QCOMPARE(boxes.texts(),
            (QStringList { QStringLiteral("日志管理界面尚未安装，暂时不能使用此功能"),
                QStringLiteral("销售管理界面尚未安装，暂时不能使用此功能") }));
    }

    void trayMenuAndTimers_data() { TestDb::addBackendRows(); }
    void trayMenuAndTimers()
    {
        QVERIFY(connectDb());
        ScriptedAnswerer boxes;
        ModalScript modal;
        modal.login(QStringLiteral("admin"), QStringLiteral("admin"));
        TMainForm form;
        QVERIFY(form.DoLogin());
        QStringList texts;
        for (QAction* a : form.pmSyspopup->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(texts,
            (QStringList { QStringLiteral("显示主窗体"), QStringLiteral("-"), QStringLiteral("更改用户"),
                QStringLiteral("-"), QStringLiteral("关于"), QStringLiteral("-"), QStringLiteral("退出") }));
        // "关于" opens the product's web site.
        form.findChild<QAction*>(QStringLiteral("N3"))->trigger();
        QCOMPARE(m_urls.urls, QList<QUrl> { QUrl(QStringLiteral("http://127.0.0.1:9/about")) });
        // "更改用户" runs the login loop.
        form.findChild<QAction*>(QStringLiteral("N2"))->trigger();
        QCOMPARE(modal.count(QStringLiteral("LoginForm")), 2);
        // Shown for the first time, the window opens the stock query tab for
        // a user who holds its button.
        form.show();
        QCOMPARE(form.Formpage()->count(), 1);
        QCOMPARE(form.Formpage()->currentWidget(), form.MyTab(tab(QStringLiteral("StockQryForm"))));
        // "退出" asks before closing.
        boxes.queue(QMessageBox::Cancel);
        form.findChild<QAction*>(QStringLiteral("N4"))->trigger();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("确定要退了吗？") });
        QVERIFY(form.isVisible());

        // The reminder hook: first after 3 seconds, then every 20.
        int reminders = 0;
        TMainForm::setReminderHandler([&](TMainForm* f) {
            QCOMPARE(f, &form);
            ++reminders;
        });
        QVERIFY(form.popuptime->isActive());
        QCOMPARE(form.popuptime->interval(), 3000);
        form.popuptimeTimer();
        QCOMPARE(reminders, 1);
        QCOMPARE(form.popuptime->interval(), 20000);

        // The clock panel shows the desktop's time.
        platform::setClock([] { return QDateTime(QDate(2026, 12, 17), QTime(9, 5, 7)); });
        form.nowtimerTimer();
        QCOMPARE(form.statusText(2), QStringLiteral("当前时间:2026/12/17 9:05:07"));
        boxes.queue(QMessageBox::Ok);
        form.close();
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
