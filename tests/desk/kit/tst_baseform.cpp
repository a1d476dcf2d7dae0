// The base form on small test screens, headless: Tagged buttons, menus and
// actions enabled by the user's function privileges at creation and at
// every show, the administrator passing every test, components with Tag 0
// and visibility left alone, a screen docked in another keeping its own
// keys, a screen that keeps its Tagged items as laid out, and the
// maximising and centring of windows.
#include "core/GlobalUnit.h"
#include "desk/kit/BaseFormUnit.h"

#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

namespace {
QPushButton* addButton(QWidget* owner, const char* name, int tag)
{
    auto* b = new QPushButton(QString::fromLatin1(name), owner);
    b->setObjectName(QString::fromLatin1(name));
    if (tag != 0)
        b->setProperty("Tag", tag);
    if (owner->layout())
        owner->layout()->addWidget(b);
    return b;
}

/// A screen docked in the test screens: its button shares a name with the
/// outer screen's.
class ChildForm : public Tbaseform {
public:
    explicit ChildForm(QWidget* parent = nullptr)
        : Tbaseform(parent)
    {
        setObjectName(QStringLiteral("ChildForm"));
        new QVBoxLayout(this);
        btnsave = addButton(this, "btnsave", 1);
    }
    QPushButton* btnsave;
};

class TestForm : public Tbaseform {
public:
    explicit TestForm(QWidget* parent = nullptr)
        : Tbaseform(parent)
    {
        setObjectName(QStringLiteral("TestForm"));
        auto* layout = new QVBoxLayout(this);
        auto* bar = new QMenuBar(this);
        layout->setMenuBar(bar);
        mnuFile = bar->addMenu(QStringLiteral("文件"));
        actdelete = mnuFile->addAction(QStringLiteral("删除"));
        actdelete->setObjectName(QStringLiteral("actdelete"));
        actdelete->setProperty("Tag", 1);
        mnuexport = mnuFile->addMenu(QStringLiteral("导出"));
        mnuexport->setObjectName(QStringLiteral("mnuexport"));
        mnuexport->setProperty("Tag", 3);

        btnsave = addButton(this, "btnsave", 1);
        btnfree = addButton(this, "btnfree", 0);
        btnfree->setEnabled(false); // the screen's own state
        btnhidden = addButton(this, "btnhidden", 2);
        btnhidden->hide();
        // A panel is an item too; its buttons are items of their own.
        pnltools = new QWidget(this);
        pnltools->setObjectName(QStringLiteral("pnltools"));
        pnltools->setProperty("Tag", 1);
        layout->addWidget(pnltools);
        new QVBoxLayout(pnltools);
        btninner = addButton(pnltools, "btninner", 1);

        tabs = new QTabWidget(this);
        layout->addWidget(tabs);
        child = new ChildForm;
        tabs->addTab(child, QStringLiteral("子页"));
    }
    QMenu* mnuFile;
    QAction* actdelete;
    QMenu* mnuexport;
    QPushButton* btnsave;
    QPushButton* btnfree;
    QPushButton* btnhidden;
    QWidget* pnltools;
    QPushButton* btninner;
    QTabWidget* tabs;
    ChildForm* child;
};

/// A dialog screen whose show step leaves its Tagged items as laid out, as
/// the password dialog does.
class KeepsLayoutDialog : public TbaseDialog {
public:
    KeepsLayoutDialog()
    {
        setObjectName(QStringLiteral("ChangePwdFrm"));
        rules()->setChecksRules(false);
        new QVBoxLayout(this);
        btnok = addButton(this, "btnok", 1);
    }
    QPushButton* btnok;
};

class PlainDialog : public TbaseDialog {
public:
    explicit PlainDialog(Qt::WindowFlags f = {})
        : TbaseDialog(nullptr, f)
    {
        setObjectName(QStringLiteral("PlainDlg"));
        new QVBoxLayout(this);
        btnok = addButton(this, "btnok", 1);
        resize(200, 100);
    }
    QPushButton* btnok;
    int shows = 0;
    void FormShow() override
    {
        ++shows;
        TbaseDialog::FormShow();
    }
};

void login(int type, const QStringList& rules)
{
    CurUserType = type;
    CurUserRules = rules;
}

void runPosted()
{
    QCoreApplication::sendPostedEvents();
}
} // namespace

class TestBaseForm : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { login(0, {}); }

    void rulesOfOneScreen_data()
    {
        QTest::addColumn<int>("userType");
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<bool>("save");   // TestForm btnsave
        QTest::addColumn<bool>("action"); // TestForm actdelete
        QTest::addColumn<bool>("menu");   // TestForm mnuexport
        QTest::addColumn<bool>("panel");  // TestForm pnltools (and its own button btninner)
        QTest::addColumn<bool>("child");  // ChildForm btnsave
        const QStringList all{QStringLiteral("TestFormbtnsave"), QStringLiteral("TestFormactdelete"),
                              QStringLiteral("TestFormmnuexport"), QStringLiteral("TestFormpnltools"),
                              QStringLiteral("TestFormbtninner"), QStringLiteral("TestFormbtnhidden"),
                              QStringLiteral("ChildFormbtnsave")};
        QTest::newRow("administrator without rules") << 1 << QStringList() << true << true << true << true << true;
        QTest::newRow("user without rules") << 0 << QStringList() << false << false << false << false << false;
        QTest::newRow("user with every key") << 0 << all << true << true << true << true << true;
        QTest::newRow("type 2 without rules") << 2 << QStringList() << false << false << false << false << false;
        QTest::newRow("key in other case") << 0 << QStringList{QStringLiteral("testformBTNSAVE")} << true << false
                                           << false << false << false;
        QTest::newRow("outer key does not open the docked screen")
            << 0 << QStringList{QStringLiteral("TestFormbtnsave"), QStringLiteral("MainFormbtnsave")} << true
            << false << false << false << false;
        QTest::newRow("docked screen's own key") << 0 << QStringList{QStringLiteral("ChildFormbtnsave")} << false
                                                 << false << false << false << true;
        QTest::newRow("action and menu")
            << 0 << QStringList{QStringLiteral("TestFormactdelete"), QStringLiteral("TestFormmnuexport")} << false
            << true << true << false << false;
        QTest::newRow("stale key names nothing") << 0 << QStringList{QStringLiteral("TestFormbtnremoved")} << false
                                                 << false << false << false << false;
    }
    void rulesOfOneScreen()
    {
        QFETCH(int, userType);
        QFETCH(QStringList, rules);
        QFETCH(bool, save);
        QFETCH(bool, action);
        QFETCH(bool, menu);
        QFETCH(bool, panel);
        QFETCH(bool, child);
        login(userType, rules);

        const auto verify = [&](TestForm& form) {
            QCOMPARE(form.btnsave->isEnabled(), save);
            QCOMPARE(form.actdelete->isEnabled(), action);
            QCOMPARE(form.mnuexport->menuAction()->isEnabled(), menu);
            QCOMPARE(form.pnltools->isEnabled(), panel);
            QCOMPARE(form.btninner->isEnabled(), panel);
            QCOMPARE(form.child->btnsave->isEnabled(), child);
            QVERIFY(!form.btnfree->isEnabled()); // Tag 0: as the screen set it
            QVERIFY(form.btnhidden->isHidden());  // visibility is never changed
        };
        // The outer screen's own walk never reaches the docked screen.
        const auto outerAgain = [&](TestForm& form) {
            form.child->btnsave->setEnabled(!child);
            Tbaseform::Checkrule(&form);
            QCOMPARE(form.child->btnsave->isEnabled(), !child);
            form.child->btnsave->setEnabled(child);
        };

        // At creation, once the construction is complete.
        {
            TestForm form;
            runPosted();
            verify(form);
            QVERIFY(!form.isVisible());
            outerAgain(form);
        }
        // At show, whatever the screen set before.
        {
            TestForm form;
            form.btnsave->setEnabled(!save);
            form.child->btnsave->setEnabled(!child);
            form.actdelete->setEnabled(!action);
            form.show();
            QVERIFY(QTest::qWaitForWindowExposed(&form));
            verify(form);
            outerAgain(form);
        }
    }

    void changeOfOperatorAtNextShow()
    {
        login(0, {});
        TestForm form;
        form.show();
        QVERIFY(!form.btnsave->isEnabled());
        QVERIFY(!form.child->btnsave->isEnabled());

        // A visible screen is not refreshed; the next show is.
        login(0, {QStringLiteral("TestFormbtnsave"), QStringLiteral("ChildFormbtnsave")});
        QVERIFY(!form.btnsave->isEnabled());
        form.hide();
        form.show();
        QVERIFY(form.btnsave->isEnabled());
        QVERIFY(form.child->btnsave->isEnabled());

        // The docked screen applies its own keys when its tab comes up.
        auto* other = new QWidget;
        form.tabs->insertTab(0, other, QStringLiteral("其他"));
        form.tabs->setCurrentWidget(other);
        QVERIFY(!form.child->isVisible());
        login(0, {QStringLiteral("TestFormbtnsave")});
        form.tabs->setCurrentWidget(form.child);
        QVERIFY(!form.child->btnsave->isEnabled());
        QVERIFY(form.btnsave->isEnabled()); // the outer screen was not shown again
        QVERIFY(ScreenRules::isScreen(&form));
        QVERIFY(ScreenRules::isScreen(form.child));
        QVERIFY(!ScreenRules::isScreen(form.tabs));
    }

    // A command's state (view mode, a row's status) and the user's privilege
    // decide together, in whichever order they are applied: at creation, at
    // show, at a change of operator, or when the state changes.
    void stateAndPrivilegeTogether_data()
    {
        QTest::addColumn<bool>("privileged");
        QTest::addColumn<bool>("stateAllows");
        QTest::addColumn<bool>("stateFirst");
        for (bool privileged : {false, true})
            for (bool state : {false, true})
                for (bool first : {false, true})
                    QTest::addRow("%s, state %s, %s", privileged ? "key held" : "no key", state ? "on" : "off",
                        first ? "state before the privilege steps" : "state after them")
                        << privileged << state << first;
    }
    void stateAndPrivilegeTogether()
    {
        QFETCH(bool, privileged);
        QFETCH(bool, stateAllows);
        QFETCH(bool, stateFirst);
        login(0, privileged ? QStringList{QStringLiteral("TestFormbtnsave"), QStringLiteral("TestFormactdelete")}
                            : QStringList{});
        TestForm form;
        if (stateFirst) {
            ScreenRules::setStateAllows(form.btnsave, stateAllows);
            ScreenRules::setStateAllows(form.actdelete, stateAllows);
            ScreenRules::setStateAllows(form.btnfree, stateAllows);
        }
        runPosted(); // the step queued at creation
        form.show();
        if (!stateFirst) {
            ScreenRules::setStateAllows(form.btnsave, stateAllows);
            ScreenRules::setStateAllows(form.actdelete, stateAllows);
            ScreenRules::setStateAllows(form.btnfree, stateAllows);
        }
        ScreenRules::ChangeOperator(&form);
        const bool expected = privileged && stateAllows;
        QCOMPARE(form.btnsave->isEnabled(), expected);
        QCOMPARE(form.actdelete->isEnabled(), expected);
        // A command that is no privilege item follows its state alone.
        QCOMPARE(form.btnfree->isEnabled(), stateAllows);
        QCOMPARE(ScreenRules::privilegeAllows(form.btnfree), true);
        QCOMPARE(ScreenRules::privilegeAllows(form.btnsave), privileged);
        // The administrator passes the privilege, never the state.
        login(1, {});
        ScreenRules::ChangeOperator(&form);
        form.hide();
        form.show();
        QCOMPARE(form.btnsave->isEnabled(), stateAllows);
    }

    void mainWindowWithDockedScreens()
    {
        // The main window is no base form of its own: it takes the helper.
        QMainWindow main;
        main.setObjectName(QStringLiteral("MainForm"));
        auto* rules = new ScreenRules(&main);
        QMenu* menu = main.menuBar()->addMenu(QStringLiteral("系统"));
        QAction* actlog = menu->addAction(QStringLiteral("日志"));
        actlog->setObjectName(QStringLiteral("actlog"));
        actlog->setProperty("Tag", 1);
        auto* tabs = new QTabWidget;
        main.setCentralWidget(tabs);
        auto* docked = new TestForm;
        auto* sheet = new QWidget;
        new QVBoxLayout(sheet);
        sheet->layout()->addWidget(docked);
        tabs->addTab(sheet, QStringLiteral("库存"));
        docked->setMyTab(sheet);
        QCOMPARE(docked->MyTab(), sheet);
        QCOMPARE(rules->MyTab(), nullptr);

        // The main window's keys open only its own items.
        login(0, {QStringLiteral("MainFormactlog"), QStringLiteral("MainFormbtnsave")});
        runPosted();
        QVERIFY(actlog->isEnabled());
        QVERIFY(!docked->btnsave->isEnabled());

        login(0, {QStringLiteral("TestFormbtnsave")});
        main.show();
        QVERIFY(!actlog->isEnabled());
        QVERIFY(docked->btnsave->isEnabled());
        QVERIFY(!docked->child->btnsave->isEnabled());

        // The login applies the main window's privileges directly.
        login(1, {});
        ScreenRules::FormShow(&main);
        QVERIFY(actlog->isEnabled());

        // A docked screen is no window: it is neither moved nor maximised.
        QVERIFY(!docked->isWindow());
        QVERIFY(!(docked->windowState() & Qt::WindowMaximized));
    }

    void screenKeepingItsLayout()
    {
        login(0, {});
        KeepsLayoutDialog dialog;
        runPosted();
        QVERIFY(dialog.btnok->isEnabled());
        dialog.show();
        QVERIFY(dialog.btnok->isEnabled());
        // Applied on purpose, the rule still holds.
        TbaseDialog::Checkrule(&dialog);
        QVERIFY(!dialog.btnok->isEnabled());
    }

    void dialogShowStep()
    {
        login(0, {QStringLiteral("PlainDlgbtnok")});
        PlainDialog plain;
        plain.show();
        QCOMPARE(plain.shows, 1);
        QVERIFY(plain.btnok->isEnabled());
        QVERIFY(!(plain.windowState() & Qt::WindowMaximized));
        // Never placed: centred on its screen.
        const QPoint centre = plain.screen()->availableGeometry().center();
        QVERIFY2((plain.frameGeometry().center() - centre).manhattanLength() <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(plain.frameGeometry().center().x()).arg(centre.x())));
        plain.hide();
        login(0, {});
        plain.show();
        QCOMPARE(plain.shows, 2);
        QVERIFY(!plain.btnok->isEnabled());

        // A window that offers the maximise button is maximised; one placed
        // by its screen stays where it was put.
        PlainDialog sizeable(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
        sizeable.show();
        QVERIFY(sizeable.windowState() & Qt::WindowMaximized);
        PlainDialog placed;
        placed.move(10, 20);
        placed.show();
        QCOMPARE(placed.pos(), QPoint(10, 20));
    }
};

QTEST_MAIN(TestBaseForm)
#include "tst_baseform.moc"
