// Staff accounts, the privilege editor, the operation-log screen and the
// stock-query history, headless on both back ends.
#include "app/Screens.h"
#include "core/GlobalUnit.h"
#include "core/MD5Ex.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/DBModal.h"
#include "core/db/UpdateDataBase.h"
#include "desk/admin/AdminScreens.h"
#include "desk/admin/EmpEditUnit.h"
#include "desk/admin/EmpManageUnit.h"
#include "desk/admin/ICQryHistoryUnit.h"
#include "desk/admin/LogUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/shell/MainUnit.h"
#include "desk/shell/ShellScreens.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "tests/desk/DeskTestSupport.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "controls/ExcelGrid.h"

namespace
{
// Privilege keys are the screen's objectName followed directly by the button's, such as
// "EmpManageFrm" and "BtnModi". An ordinary user who holds these four finds the buttons enabled,
// so a refusal must come from the rules about administrators.
const QString kAdminKeys[] = { QStringLiteral("EmpManageFrmBtnModi"), QStringLiteral("EmpManageFrmBtnDelete"),
    QStringLiteral("EmpManageFrmBtnDisabled"), QStringLiteral("EmpManageFrmbtnEnabled") };

// Finds a descendant at any depth by type and objectName. Callers use the result at once, so the
// warning is what names a widget that was renamed or has another type.
template <typename T> T* child(QWidget* w, const QString& name)
{
    T* found = w->findChild<T*>(name);
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

// The connection of the running test. It can be used once the test has connected, and until
// cleanup() drops the module.
TBaseDbMrg& pool()
{
    return *DataModule1->DBOperate;
}

// The UserID for a name, or 0 when there is no such account, which the tests use to show that an
// account is gone or was not made. The database compares names without regard to letter case, so
// the name should be unique when this is called.
int idOf(const QString& name)
{
    return TestDb::count(pool(), QStringLiteral("select UserID from UserAccount where UserName = :n"),
        { { QStringLiteral("n"), name } });
}

// Writes the account straight into the table, past the editor and its checks. Type 1 is an
// administrator and 0 an ordinary user; status 1 is active and 2 disabled. The password is stored
// as its MD5 text, as the editor does.
int addUser(const QString& name, int type, int status, const QString& password = QStringLiteral("pw"))
{
    pool().ExecAnSql(QStringLiteral("insert into UserAccount (UserName, UserPwd, UserType, OnlineStatus, "
                                    "AccountStatus, LoginTimes) values (:n, :p, :t, 0, :s, 0)"),
        { { QStringLiteral("n"), name }, { QStringLiteral("p"), MD5Hex(password) }, { QStringLiteral("t"), type },
            { QStringLiteral("s"), status } });
    return idOf(name);
}

int statusOf(int id)
{
    return TestDb::count(pool(), QStringLiteral("select AccountStatus from UserAccount where UserID = :id"),
        { { QStringLiteral("id"), id } });
}

// The function privileges stored for a user, read through the business layer. They are sorted so
// that a comparison does not depend on the order of the rows.
QStringList keysOf(int userId)
{
    QStringList keys;
    for (const TmodelUserPrivilege& rule : BllUserPrivilege().GetUserPrivilege(userId))
        keys << rule.ItemName;
    keys.sort();
    return keys;
}

// The same for the data privileges, whose codes are short texts such as "1001".
QStringList codesOf(int userId)
{
    QStringList codes;
    for (const TmodelDataPrivilege& rule : BllDataPrivilege().GetDataPrivilege(userId))
        codes << rule.DataCode;
    codes.sort();
    return codes;
}

// Writes one log row with the given time, which the program's own logging could not backdate.
// UserID is 1 in each row whatever the name, so a search for one user can tell the rows apart by
// UserName only.
void addLogRow(const QString& user, const QDateTime& time, const QString& text, const QString& oldData,
    const QString& newData, int type, int status)
{
    // The counter fills the last twelve digits of the GUID, 000000000001 for the first row. It is
    // static, so the values stay distinct across tests as well.
    static int n = 0;
    pool().ExecAnSql(QStringLiteral("insert into OperationLog (LogGUID, UserID, UserName, CreateTime, OperateName, "
                                    "OldData, NewData, OperateType, RequestIP, Status) values (:g, 1, :u, :t, :o, "
                                    ":old, :new, :type, 'PC1', :s)"),
        { { QStringLiteral("g"), QStringLiteral("{00000000-0000-0000-0000-%1}").arg(++n, 12, 10, QLatin1Char('0')) },
            { QStringLiteral("u"), user }, { QStringLiteral("t"), time }, { QStringLiteral("o"), text },
            { QStringLiteral("old"), oldData }, { QStringLiteral("new"), newData }, { QStringLiteral("type"), type },
            { QStringLiteral("s"), status } });
}

/// A screen of a later release: its privilege items must appear in the
/// editor's list once it is registered.
class StandInScreen : public QWidget
{
public:
    // Each child stands for one rule of LoadRuleItems(). The Tagged button and the Tagged panel
    // belong in the list; the others each break one condition and must stay out. The Qt parent
    // owns them all.
    StandInScreen()
    {
        setObjectName(QStringLiteral("ZzStandIn"));
        setWindowTitle(QStringLiteral("试验界面"));
        new ScreenRules(this);
        auto* button = new QPushButton(QStringLiteral("试验按钮"), this);
        button->setObjectName(QStringLiteral("btnTry"));
        button->setProperty("Tag", 1);
        auto* untagged = new QPushButton(QStringLiteral("无权限"), this);
        untagged->setObjectName(QStringLiteral("btnFree"));
        // Tagged, but its caption is only blanks, so the editor would have no text to show for it.
        auto* blank = new QPushButton(QStringLiteral("  "), this);
        blank->setObjectName(QStringLiteral("btnBlank"));
        blank->setProperty("Tag", 1);
        // A QToolButton is a button but not a QPushButton, so it is left out despite its Tag and
        // its text.
        auto* tool = new QToolButton(this);
        tool->setObjectName(QStringLiteral("tbTool"));
        tool->setText(QStringLiteral("工具"));
        tool->setProperty("Tag", 1);
        auto* panel = new QGroupBox(QStringLiteral("面板"), this);
        panel->setObjectName(QStringLiteral("pnlTry"));
        panel->setProperty("Tag", 1);
        // With "ZzStandIn" in front the key has 9 + 29 = 38 characters, more than a privilege row
        // can hold. Listing it would offer a privilege that cannot be saved.
        auto* longKey = new QPushButton(QStringLiteral("太长"), this);
        longKey->setObjectName(QStringLiteral("btnNameMuchTooLongForTheTable"));
        longKey->setProperty("Tag", 1);
        // A screen placed inside this one keeps its own items.
        auto* inner = new QWidget(this);
        inner->setObjectName(QStringLiteral("InnerForm"));
        new ScreenRules(inner);
        auto* innerButton = new QPushButton(QStringLiteral("内部"), inner);
        innerButton->setObjectName(QStringLiteral("btnInner"));
        innerButton->setProperty("Tag", 1);
    }
};
} // namespace

// Each test runs against a fresh database. init() clears the login globals, the test connects and
// thereby signs in the administrator, and cleanup() takes down the screens, the module and the
// database. The screens read the signed-in user from globals, so a test that changes the user has
// to show the screen again before it looks at the buttons.
class TestStaff : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> m_db;
    // Declared after the database, so it is also destroyed before it, in the same order as in
    // cleanup().
    std::unique_ptr<TDataModule1> m_module;
    // The UserID of "admin", the one account that exists after the schema upgrade.
    int m_admin = 0;

    // Connects to the back end named in the current row. QFETCH needs a "backend" column, so this
    // is only for tests whose data function calls addBackendRows(); a test without rows calls
    // connectTo() directly.
    bool connectDb()
    {
        QFETCH(int, backend);
        return connectTo(DbBackend(backend));
    }
    // Sets up a database, its connection and a signed-in administrator. False means that some step
    // failed, and the caller's QVERIFY then ends the test.
    bool connectTo(DbBackend backend)
    {
        m_db = std::make_unique<TestDb>(backend);
        if (!m_db->ok())
            return false;
        // Connecting also makes the module reachable as DataModule1, which the upgrade call,
        // pool() and the helpers above rely on.
        m_module = m_db->connect();
        // Files kept in the program folder, such as gridfile.ini, now go to the test database's
        // folder, so that no layout is carried over from another run.
        platform::setProgramFolder(m_db->folder());
        if (!RunSchemaUpgrade(*DataModule1->DBOperate->GetConn(), QStringLiteral("admin")).completed)
            return false;
        m_admin = idOf(QStringLiteral("admin"));
        signInAdmin();
        return m_admin > 0;
    }
    void signInAdmin()
    {
        // An administrator needs no listed privileges. The name is set afterwards because
        // signInUser() makes up "user" plus the id, while the log tests expect the rows to be
        // signed "admin".
        signInUser(m_admin, 1, {}, {});
        CurUserName = QStringLiteral("admin");
    }
    static TEmpManageFrm* openList()
    {
        // The registry hands out the screen, and show() puts it up without a modal loop, so the
        // test goes on at once. The screen stays until cleanup() destroys it.
        auto* list = qobject_cast<TEmpManageFrm*>(screens::instance(QStringLiteral("EmpManageFrm")));
        list->show();
        return list;
    }
    static TEmpEditFrm* editor() { return qobject_cast<TEmpEditFrm*>(screens::instance(QStringLiteral("EmpEditFrm"))); }
    static QAbstractItemModel* gridOf(QWidget* list)
    {
        return child<QTableView>(list, QStringLiteral("UserGrid"))->model();
    }
    // The user names in the order in which the grid shows them, read from the model and not from
    // the database.
    static QStringList namesIn(QWidget* list)
    {
        QStringList names;
        QAbstractItemModel* model = gridOf(list);
        for (int r = 0; r < model->rowCount(); ++r)
            names << model->index(r, TEmpManageFrm::ColUsername).data().toString();
        return names;
    }
    /// Shown again, so the signed-in user's privileges apply.
    static void reshow(QWidget* screen)
    {
        // Showing a visible widget does nothing, so the screen has to be hidden first for its show
        // handling to run again.
        screen->hide();
        screen->show();
    }
    // QPushButton::click() does nothing on a disabled button. A test that expects a message
    // therefore also proves that the button was enabled.
    static void click(QWidget* screen, const QString& button) { child<QPushButton>(screen, button)->click(); }
    static bool enabled(QWidget* screen, const QString& button)
    {
        return child<QPushButton>(screen, button)->isEnabled();
    }

private slots:
    void initTestCase()
    {
        // Registering is done once for the whole run; the screens themselves are made on demand
        // within each test.
        RegisterShellScreens();
        RegisterAdminScreens();
    }
    // Clears the user, type and privileges that the test before may have left in the globals.
    void init() { signOutUser(); }
    void cleanup()
    {
        // The screens go while the module and database still exist, since they may use them when
        // they close. Qt Test calls cleanup() after a failed test too, so the next one starts
        // clean.
        screens::destroyAll();
        // Only one test registers this screen. It is removed here so that its items do not turn up
        // in later privilege lists.
        screens::unregisterScreen(QStringLiteral("ZzStandIn"));
        m_module.reset();
        m_db.reset();
        platform::setProgramFolder({});
    }

    // The list shows every account, disabled ones in red; "启用帐号" and
    // "停用帐号" follow the row's status and the user's privilege together.
    // A name holding U+0000 is refused in a plain sentence: no exception
    // class, no driver text.
    void accountNameWithNulRefusedPlainly_data() { TestDb::addBackendRows(); }
    void accountNameWithNulRefusedPlainly()
    {
        QVERIFY(connectDb());
        ScriptedAnswerer boxes;
        ModalScript modal;
        TEmpManageFrm* list = openList();
        // The handler takes the place of the modal loop, so it has to show the dialog itself for
        // the show handling to fill it in. The returned result is of no interest: the tests judge
        // by the message boxes and the database.
        modal.on(QStringLiteral("EmpEditFrm"), [&](QDialog* d) {
            d->show();
            // The name is "a", U+0000 and "b", with text on both sides. A layer that cuts at the
            // zero would store an account named "a", which the count at the end would reveal.
            child<QLineEdit>(d, QStringLiteral("edtusername"))
                ->setText(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
            child<QLineEdit>(d, QStringLiteral("edtpassword"))->setText(QStringLiteral("Secret#2026"));
            child<QLineEdit>(d, QStringLiteral("edtconfirmpassword"))->setText(QStringLiteral("Secret#2026"));
            child<QPushButton>(d, QStringLiteral("btnSave"))->click();
            d->hide();
            return int(QDialog::Rejected);
        });
        click(list, QStringLiteral("AddBtn"));
        QVERIFY(!boxes.texts().isEmpty());
        // Each box is checked, not just the first, in case a general error message follows the
        // plain one.
        for (const QString& text : boxes.texts()) {
            QVERIFY2(!text.contains(QStringLiteral("异常类型")), qPrintable(text));
            QVERIFY2(!text.contains(QChar(0)), qPrintable(text));
        }
        QCOMPARE(boxes.texts().first(), QStringLiteral("输入的文字中含有无法保存的空字符(U+0000)，请删去后再试"));
        auto q = pool().OpenDataset(QStringLiteral("select count(*) as n from UserAccount"));
        // Only "admin" is left, so nothing was stored under a shortened name either.
        QCOMPARE(q->AsInteger(QStringLiteral("n")), 1);
        q->Close();
    }

    void listAndStatusButtons_data() { TestDb::addBackendRows(); }
    void listAndStatusButtons()
    {
        QVERIFY(connectDb());
        // bob is active and dave is disabled, one row for each of the two buttons.
        const int bob = addUser(QStringLiteral("bob"), 0, 1);
        const int dave = addUser(QStringLiteral("dave"), 0, 2);
        TEmpManageFrm* list = openList();
        QCOMPARE(
            namesIn(list), (QStringList { QStringLiteral("admin"), QStringLiteral("bob"), QStringLiteral("dave") }));
        // By the order just checked, row 2 is dave, whose status colours the cell red, and row 1
        // is bob.
        QCOMPARE(gridOf(list)->index(2, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
        QCOMPARE(gridOf(list)->index(1, 1).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
        QVERIFY(list->selectAccount(dave));
        QVERIFY(enabled(list, QStringLiteral("btnEnabled")));
        QVERIFY(!enabled(list, QStringLiteral("BtnDisabled")));
        QVERIFY(list->selectAccount(bob));
        QVERIFY(!enabled(list, QStringLiteral("btnEnabled")));
        QVERIFY(enabled(list, QStringLiteral("BtnDisabled")));
        // Opening the screen writes one log row; picking accounts writes none.
        QCOMPARE(logTexts(), QStringList { QStringLiteral("进入帐号管理") });
        // The privileges applied after construction leave the status rule in force.
        QCoreApplication::processEvents();
        QVERIFY(!enabled(list, QStringLiteral("btnEnabled")));
        // So does a change of operator.
        ScreenRules::ChangeOperator(list);
        QVERIFY(!enabled(list, QStringLiteral("btnEnabled")));
        QVERIFY(enabled(list, QStringLiteral("BtnDisabled")));
        // The password and company dialogs open modally through the registry.
        {
            // No handlers are registered, so both dialogs are rejected at once and only their
            // names are recorded. The block ends the script before the test goes on.
            ModalScript modal;
            click(list, QStringLiteral("btnchangepwd"));
            click(list, QStringLiteral("Button1"));
            QCOMPARE(
                modal.shown(), (QStringList { QStringLiteral("ChangePwdFrm"), QStringLiteral("CompanyInfoForm") }));
        }
        // Hidden so that the next show() applies the privileges of bob, who is signed in below and
        // holds only the one for disabling.
        list->hide();

        // A user without the enable privilege never gets the button, whatever the row.
        signInUser(bob, 0, { QStringLiteral("EmpManageFrmBtnDisabled") }, {});
        list->show();
        QVERIFY(list->selectAccount(dave));
        QVERIFY(!enabled(list, QStringLiteral("btnEnabled")));
        QVERIFY(!enabled(list, QStringLiteral("BtnModi")));
        QVERIFY(list->selectAccount(idOf(QStringLiteral("admin"))));
        // The button is enabled even on an administrator's row, since it depends on the status and
        // the privilege only. That bob may not disable an administrator is decided when he clicks.
        QVERIFY(enabled(list, QStringLiteral("BtnDisabled")));
        QVERIFY(!enabled(list, QStringLiteral("btnEnabled")));
    }

    void disableEnableDelete_data() { TestDb::addBackendRows(); }
    void disableEnableDelete()
    {
        QVERIFY(connectDb());
        const int bob = addUser(QStringLiteral("bob"), 0, 1);
        const int carol = addUser(QStringLiteral("carol"), 1, 1);
        // bob gets one function privilege and one data code, so that his deletion can be seen to
        // clear both tables.
        grant(bob, QStringLiteral("EmpManageFrmAddBtn"));
        pool().ExecAnSql(QStringLiteral("insert into DataPrivilege (UserID, DataCode) values (:u, '1001')"),
            { { QStringLiteral("u"), bob } });
        ScriptedAnswerer boxes;
        TEmpManageFrm* list = openList();

        struct Case {
            int account;
            const char* button;
            QString refusal;
        };
        // The three clicks meet a refusal before any question is asked, hence exactly one text
        // each. The first two concern the user's own account and the third another administrator.
        const QList<Case> refusals {
            { m_admin, "BtnDisabled", QStringLiteral("不能停用自己的帐号") },
            { m_admin, "BtnDelete", QStringLiteral("不能删除自己的帐号") },
            { carol, "BtnDelete", QStringLiteral("不能删除管理员帐号") },
        };
        for (const Case& c : refusals) {
            boxes.clear();
            QVERIFY(list->selectAccount(c.account));
            click(list, QLatin1String(c.button));
            QCOMPARE(boxes.texts(), QStringList { c.refusal });
        }
        // The refusals changed nothing: admin is still active and carol still exists.
        QCOMPARE(statusOf(m_admin), 1);
        QCOMPARE(idOf(QStringLiteral("carol")), carol);

        // Another administrator may go while one stays active.
        boxes.clear();
        // Two administrators are active here, so one may be disabled. It happens without a
        // question, and the buttons follow the new status without the account being picked again.
        QVERIFY(list->selectAccount(carol));
        click(list, QStringLiteral("BtnDisabled"));
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(statusOf(carol), 2);
        QVERIFY(enabled(list, QStringLiteral("btnEnabled")));
        click(list, QStringLiteral("btnEnabled"));
        QCOMPARE(statusOf(carol), 1);

        // An administrator who is not in the list (signed in elsewhere) may
        // not disable the last active one; neither may the database.
        pool().ExecAnSql(QStringLiteral("update UserAccount set AccountStatus = 2 where UserID = :id"),
            { { QStringLiteral("id"), carol } });
        // No account has the id 9999, so the rule about one's own account cannot apply and the one
        // about the last administrator is reached. carol was disabled just above, which leaves
        // admin as the only active one.
        signInUser(9999, 1, {}, {});
        reshow(list);
        QVERIFY(list->selectAccount(m_admin));
        click(list, QStringLiteral("BtnDisabled"));
        QCOMPARE(boxes.texts().last(), QStringLiteral("这是最后一个管理员帐号，不能停用"));
        QCOMPARE(statusOf(m_admin), 1);
        // Past the screen and its message: the business layer refuses as well, and says so by
        // returning false.
        QVERIFY(!BLLAccount().SetAccountStatus(m_admin, 2));
        QCOMPARE(statusOf(m_admin), 1);

        // Ordinary users may not touch administrators.
        signInUser(bob + 1000, 0, QStringList(std::begin(kAdminKeys), std::end(kAdminKeys)), {});
        // The signed-in user now holds the four keys of kAdminKeys and an id that is not in the
        // list. admin is still the last active administrator, yet the message is about the user's
        // rights, so that check comes first.
        reshow(list);
        boxes.clear();
        QVERIFY(list->selectAccount(m_admin));
        click(list, QStringLiteral("BtnDisabled"));
        click(list, QStringLiteral("BtnModi"));
        QCOMPARE(boxes.texts(),
            (QStringList {
                QStringLiteral("只有管理员才能停用管理员帐号"), QStringLiteral("只有管理员才能修改管理员帐号") }));

        // Deleting asks first; Cancel keeps the account.
        signInAdmin();
        reshow(list);
        boxes.clear();
        // One Cancel is queued for the first question. The second click finds the queue empty, and
        // the unscripted answer lets the deletion go on.
        boxes.queue(QMessageBox::Cancel);
        QVERIFY(list->selectAccount(bob));
        click(list, QStringLiteral("BtnDelete"));
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("请问确定要删除该用户吗？") });
        QCOMPARE(idOf(QStringLiteral("bob")), bob);
        click(list, QStringLiteral("BtnDelete"));
        // The account and its rows in both privilege tables go together. Otherwise a later reader
        // of those tables would find rights without an account.
        QCOMPARE(idOf(QStringLiteral("bob")), 0);
        QCOMPARE(keysOf(bob), QStringList());
        QCOMPARE(codesOf(bob), QStringList());
        QVERIFY(!namesIn(list).contains(QStringLiteral("bob")));
        // Showing the list again writes its own rows, so these are taken out. What is left are the
        // three actions that succeeded, with none for a refusal or for the cancelled deletion.
        QStringList texts = logTexts();
        texts.removeAll(QStringLiteral("进入帐号管理"));
        QCOMPARE(texts,
            (QStringList {
                QStringLiteral("禁用帐户carol"), QStringLiteral("启用帐户carol"), QStringLiteral("删除用户bob") }));
    }

    // Where the database could not yet hold names unique (an upgrade that
    // has not run), enabling an account whose name another account has
    // taken meanwhile is refused.
    void enableRefusesTakenName_data() { TestDb::addBackendRows(); }
    void enableRefusesTakenName()
    {
        QVERIFY(connectDb());
        const int dave = addUser(QStringLiteral("dave"), 0, 2);
        // Without the index the table accepts "DAVE" beside "dave", so the check made when
        // enabling is all that keeps the name unique.
        pool().ExecAnSql(QStringLiteral("drop index ux_useraccount_username"));
        pool().ExecAnSql(QStringLiteral("insert into UserAccount (UserName, UserPwd, UserType, AccountStatus) "
                                        "values ('DAVE', '', 0, 1)"));
        // Finding both rows by "dave" shows that the back end compares names without regard to
        // case, which the check relies on.
        QCOMPARE(TestDb::count(pool(), QStringLiteral("select count(*) from UserAccount where UserName = 'dave'")), 2);
        ScriptedAnswerer boxes;
        TEmpManageFrm* list = openList();
        QVERIFY(list->selectAccount(dave));
        click(list, QStringLiteral("btnEnabled"));
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("帐号已经存在") });
        // dave stays disabled, so only one active account holds the name.
        QCOMPARE(statusOf(dave), 2);
    }

    // The delete is one batch: when the account row cannot go, its
    // privileges stay, and the failure is reported without a log row.
    void failedDeleteKeepsEverything_data() { TestDb::addBackendRows(); }
    void failedDeleteKeepsEverything()
    {
        QVERIFY(connectDb());
        const int bob = addUser(QStringLiteral("bob"), 0, 1);
        grant(bob, QStringLiteral("EmpManageFrmAddBtn"));
        // Another desk made bob an administrator after the list was read.
        TEmpManageFrm* list = openList();
        // The list still has bob as an ordinary user, so the check made on clicking lets him pass.
        // The deletion itself has to notice that he is an administrator by now.
        pool().ExecAnSql(QStringLiteral("update UserAccount set UserType = 1 where UserID = :id"),
            { { QStringLiteral("id"), bob } });
        ScriptedAnswerer boxes;
        QVERIFY(list->selectAccount(bob));
        click(list, QStringLiteral("BtnDelete"));
        // The question is answered by default, then the failure is reported.
        QCOMPARE(
            boxes.texts(), (QStringList { QStringLiteral("请问确定要删除该用户吗？"), QStringLiteral("删除失败") }));
        QCOMPARE(idOf(QStringLiteral("bob")), bob);
        // The privilege is still there, so its removal was undone or did not take place when the
        // account row could not go.
        QCOMPARE(keysOf(bob), QStringList { QStringLiteral("EmpManageFrmAddBtn") });
        QCOMPARE(logTexts(), QStringList { QStringLiteral("进入帐号管理") });
    }

    // Adding and modifying through the editor, with its refusals.
    void editorAddAndModify_data() { TestDb::addBackendRows(); }
    void editorAddAndModify()
    {
        QVERIFY(connectDb());
        const int dave = addUser(QStringLiteral("dave"), 0, 2, QStringLiteral("old"));
        ScriptedAnswerer boxes;
        ModalScript modal;
        TEmpManageFrm* list = openList();

        // What the handler types into the editor, and the message the save is expected to give.
        struct Input {
            QString name, password, confirm;
            bool admin = false;
            QString expected;
        };
        // Each row breaks one rule. A name of three blanks counts as empty, although blanks around
        // a name are kept. The emoji takes two UTF-16 units, and the message must show the whole
        // character and not half of it.
        const QList<Input> refused {
            { QStringLiteral("   "), QStringLiteral("a"), QStringLiteral("a"), false, QStringLiteral("请输入帐号") },
            { QStringLiteral("eve"), QStringLiteral("a"), QStringLiteral("b"), false,
                QStringLiteral("两次密码必须相同") },
            { QStringLiteral("eve"), QString(), QString(), false, QStringLiteral("请输入密码") },
            // Names are unique whatever the status and the letter case.
            { QStringLiteral("DAVE"), QStringLiteral("a"), QStringLiteral("a"), false, QStringLiteral("帐号已经存在") },
            { QStringLiteral("eve"), QStringLiteral("pass😀"), QStringLiteral("pass😀"), false,
                QStringLiteral("密码不能含有字符“😀”，请换用其他字符") },
        };
        // The handler refers to this variable, so one handler serves the inputs in turn. It has to
        // be set before the click that opens the editor.
        Input current;
        bool adminBoxEnabled = false;
        modal.on(QStringLiteral("EmpEditFrm"), [&](QDialog* d) {
            d->show();
            child<QLineEdit>(d, QStringLiteral("edtusername"))->setText(current.name);
            child<QLineEdit>(d, QStringLiteral("edtpassword"))->setText(current.password);
            child<QLineEdit>(d, QStringLiteral("edtconfirmpassword"))->setText(current.confirm);
            // A comma and quotes in the real name show further down that the text is stored
            // unchanged.
            child<QLineEdit>(d, QStringLiteral("edtrealname"))->setText(QStringLiteral("王五, \"小王\""));
            // An ordinary user's box is disabled: ticked here as if it were not.
            if (current.admin)
                child<QCheckBox>(d, QStringLiteral("chkadmin"))->setChecked(true);
            // Read after the box was ticked: setChecked() works on a disabled box, so whether it
            // is enabled has to be noted separately.
            adminBoxEnabled = child<QCheckBox>(d, QStringLiteral("chkadmin"))->isEnabled();
            child<QPushButton>(d, QStringLiteral("btnSave"))->click();
            d->hide();
            return int(QDialog::Rejected);
        });
        for (const Input& input : refused) {
            boxes.clear();
            current = input;
            click(list, QStringLiteral("AddBtn"));
            // One box only: the save stops at the first rule that is broken.
            QCOMPARE(boxes.texts(), QStringList { input.expected });
        }
        // admin and dave are still the only accounts, so no refused input left a row behind.
        QCOMPARE(TestDb::count(pool(), QStringLiteral("select count(*) from UserAccount")), 2);

        // Names keep their blanks and passwords are never trimmed.
        boxes.clear();
        // The blanks are part of both texts: the account is found only as " eve ", and its hash is
        // that of " pw " with the blanks.
        current = { QStringLiteral(" eve "), QStringLiteral(" pw "), QStringLiteral(" pw "), false, {} };
        click(list, QStringLiteral("AddBtn"));
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("保存成功") });
        const int eve = idOf(QStringLiteral(" eve "));
        QVERIFY(eve > 0);
        auto account = BLLAccount().GetAccount(eve);
        QVERIFY(account);
        QCOMPARE(account->UserPwd, MD5Hex(QStringLiteral(" pw ")));
        QCOMPARE(account->RealName, QStringLiteral("王五, \"小王\""));
        QCOMPARE(account->UserType, 0);
        // The editor still exists after it was hidden, and it now holds the new account with the
        // id that the database gave it.
        QCOMPARE(editor()->oldaccount.UserID, eve);

        // "修改" works on a disabled account; an empty password keeps the
        // hash, and the status stays as it is.
        boxes.clear();
        QVERIFY(list->selectAccount(dave));
        // Empty passwords were refused for a new account. For an existing one they mean that the
        // password is to stay.
        current = { QStringLiteral("david"), QString(), QString(), false, {} };
        click(list, QStringLiteral("BtnModi"));
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("保存成功") });
        auto david = BLLAccount().GetAccountAnyStatus(dave);
        QVERIFY(david);
        QCOMPARE(david->UserName, QStringLiteral("david"));
        // Still the hash of "old", not the hash of an empty text.
        QCOMPARE(david->UserPwd, MD5Hex(QStringLiteral("old")));
        QCOMPARE(david->AccountStatus, 2);
        // Renaming onto another account's name is refused.
        boxes.clear();
        // The blanks are as in " eve " and only the letter case differs. The list still has the
        // renamed account selected, so it is the one that would take the name.
        current = { QStringLiteral(" EVE "), QString(), QString(), false, {} };
        click(list, QStringLiteral("BtnModi"));
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("帐号已经存在") });

        // An ordinary user cannot make an administrator.
        signInUser(eve, 0, { QStringLiteral("EmpManageFrmAddBtn"), QStringLiteral("EmpManageFrmBtnModi") }, {});
        // The user is now eve, who is ordinary but may add and modify, so the editor opens for
        // her.
        reshow(list);
        boxes.clear();
        current = { QStringLiteral("frank"), QStringLiteral("x"), QStringLiteral("x"), true, {} };
        click(list, QStringLiteral("AddBtn"));
        // The box was disabled and got ticked all the same. The refusal shows that saving checks
        // the user's type again and does not rely on the box.
        QVERIFY(!adminBoxEnabled);
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("只有管理员才能设置管理员帐号") });
        QCOMPARE(idOf(QStringLiteral("frank")), 0);

        // The last active administrator cannot be made an ordinary user.
        signInUser(9999, 1, {}, {});
        // An administrator without an account of its own, as above. The only active administrator
        // in the table is admin.
        reshow(list);
        boxes.clear();
        QVERIFY(list->selectAccount(m_admin));
        bool wasAdmin = false;
        // Registering under the same name replaces the handler used so far.
        modal.on(QStringLiteral("EmpEditFrm"), [&](QDialog* d) {
            d->show();
            auto* admin = child<QCheckBox>(d, QStringLiteral("chkadmin"));
            wasAdmin = admin->isChecked();
            // click() respects a disabled box, unlike setChecked(), so this also shows that an
            // administrator can change it. It was ticked, so the click unticks it.
            admin->click();
            child<QPushButton>(d, QStringLiteral("btnSave"))->click();
            d->hide();
            return int(QDialog::Rejected);
        });
        click(list, QStringLiteral("BtnModi"));
        QVERIFY(wasAdmin);
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("这是最后一个管理员帐号，不能取消管理员") });
        // The type in the table is still 1, so the refused change was not stored.
        QCOMPARE(TestDb::count(pool(), QStringLiteral("select UserType from UserAccount where UserID = :id"),
                     { { QStringLiteral("id"), m_admin } }),
            1);

        const QStringList texts = logTexts();
        // The blanks at the ends belong to the name, which the log gives as it is stored.
        QVERIFY(texts.contains(QStringLiteral("添加帐号 eve ")));
        QVERIFY(texts.contains(QStringLiteral("修改帐号david")));
        QVERIFY(!texts.contains(QStringLiteral("添加帐号frank")));
    }

    // The list of function privileges: every registered screen's Tagged
    // plain buttons and panels, sorted; stored keys are ticked ignoring case
    // and saved back with the data codes.
    void privilegeListRoundTrip_data() { TestDb::addBackendRows(); }
    void privilegeListRoundTrip()
    {
        QVERIFY(connectDb());
        screens::registerScreen(QStringLiteral("ZzStandIn"), [] {
            // The factory hands out the same screen until it is destroyed. The QPointer then turns
            // null by itself, so the run on the next back end gets a new screen and not a dangling
            // pointer.
            static QPointer<StandInScreen> screen;
            if (!screen)
                screen = new StandInScreen;
            return screen.data();
        });
        QWidget mainWindow;
        mainWindow.setObjectName(QStringLiteral("MainForm"));
        new ScreenRules(&mainWindow);
        auto* mainButton = new QPushButton(QStringLiteral("帐号管理"), &mainWindow);
        mainButton->setObjectName(QStringLiteral("btnempmanage"));
        mainButton->setProperty("Tag", 1);

        // Each item carries the key that is stored and the text that the editor shows, made of the
        // screen's title, "--" and the caption.
        const QList<TRuleItem> items = LoadRuleItems();
        QStringList keys;
        QStringList texts;
        for (const TRuleItem& item : items) {
            keys << item.ItemName;
            texts << item.Text;
        }
        // std::sort compares QString by character code, so the expected order does not depend on
        // the locale.
        QStringList sorted = texts;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(texts, sorted);
        for (const QString& key : { QStringLiteral("ZzStandInbtnTry"), QStringLiteral("ZzStandInpnlTry"),
                 QStringLiteral("MainFormbtnempmanage"), QStringLiteral("EmpManageFrmBtnModi"),
                 QStringLiteral("EmpManageFrmbtnchangepwd"), QStringLiteral("LogFormbtnoutput"),
                 QStringLiteral("FrmICQryHistorybtnQry"), QStringLiteral("ChangePwdFrmSubmitbtn") })
            QVERIFY2(keys.contains(key), qPrintable(key));
        // The first five are the excluded cases built in StandInScreen. The last is the button
        // that opens the company dialog from the account list, which is no privilege item there.
        for (const QString& key : { QStringLiteral("ZzStandInbtnFree"), QStringLiteral("ZzStandInbtnBlank"),
                 QStringLiteral("ZzStandIntbTool"), QStringLiteral("ZzStandInbtnInner"),
                 QStringLiteral("ZzStandInbtnNameMuchTooLongForTheTable"), QStringLiteral("EmpManageFrmButton1") })
            QVERIFY2(!keys.contains(key), qPrintable(key));
        QVERIFY(texts.contains(QStringLiteral("试验界面--试验按钮")));
        // The window made above has no title, so this prefix does not come from it.
        QVERIFY(texts.contains(QStringLiteral("Molte主控台--帐号管理")));
        QVERIFY(texts.contains(QStringLiteral("帐号管理--新增帐号")));
        for (const TRuleItem& item : items)
            QVERIFY2(item.ItemName.size() <= kRuleKeyLength, qPrintable(item.ItemName));

        // Stored keys in another letter case are ticked, and saved back.
        const int bob = addUser(QStringLiteral("bob"), 0, 1);
        // The same key as "ZzStandInbtnTry" apart from the letter case. It has to be recognised as
        // that item and not be lost on saving.
        grant(bob, QStringLiteral("zzstandinBTNTRY"));
        grant(bob, QStringLiteral("LogFormbtnoutput"));
        pool().ExecAnSql(QStringLiteral("insert into DataPrivilege (UserID, DataCode) values (:u, '2001')"),
            { { QStringLiteral("u"), bob } });
        ScriptedAnswerer boxes;
        ModalScript modal;
        TEmpManageFrm* list = openList();
        QStringList ticked;
        // This and the next flag start out as the opposite of what is expected, so a handler that
        // did not run would make the test fail.
        bool customerBox = false;
        bool costBox = true;
        modal.on(QStringLiteral("EmpEditFrm"), [&](QDialog* d) {
            d->show();
            auto* rules = child<QListWidget>(d, QStringLiteral("Rulelist"));
            for (int i = 0; i < rules->count(); ++i) {
                QListWidgetItem* item = rules->item(i);
                // Collects the key as the list spells it, not as it was stored.
                if (item->checkState() == Qt::Checked)
                    ticked << item->data(TEmpEditFrm::ItemNameRole).toString();
                // One item is ticked that bob did not have, so the save has something to add to
                // the two it must keep.
                if (item->data(TEmpEditFrm::ItemNameRole).toString() == QStringLiteral("MainFormbtnempmanage"))
                    item->setCheckState(Qt::Checked);
            }
            customerBox = child<QCheckBox>(d, QStringLiteral("chkdispcustomer"))->isChecked();
            costBox = child<QCheckBox>(d, QStringLiteral("chkInprice"))->isChecked();
            child<QCheckBox>(d, QStringLiteral("chkmodisaleprice"))->setChecked(true);
            child<QPushButton>(d, QStringLiteral("btnSave"))->click();
            d->hide();
            return int(QDialog::Rejected);
        });
        QVERIFY(list->selectAccount(bob));
        click(list, QStringLiteral("BtnModi"));
        // The list is sorted by its texts, so the keys come in another order and are sorted before
        // they are compared.
        ticked.sort();
        QVERIFY(customerBox);
        QVERIFY(!costBox);
        QCOMPARE(ticked, (QStringList { QStringLiteral("LogFormbtnoutput"), QStringLiteral("ZzStandInbtnTry") }));
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("保存成功") });
        // The added key is there, and "zzstandinBTNTRY" has turned into "ZzStandInbtnTry". No row
        // with the old spelling is left, so the save replaces the stored set and does not add to
        // it.
        QCOMPARE(keysOf(bob),
            (QStringList { QStringLiteral("LogFormbtnoutput"), QStringLiteral("MainFormbtnempmanage"),
                QStringLiteral("ZzStandInbtnTry") }));
        // 2001 was stored before and its box showed ticked; 1006 came with the sale price box that
        // the handler ticked.
        QCOMPARE(codesOf(bob), (QStringList { QStringLiteral("1006"), QStringLiteral("2001") }));
        // The name stored with a key is the bare caption of the button, without the title of its
        // screen.
        auto saved = BllUserPrivilege().GetUserPrivilege(bob);
        for (const TmodelUserPrivilege& rule : saved)
            if (rule.ItemName == QStringLiteral("ZzStandInbtnTry"))
                QCOMPARE(rule.Cnname, QStringLiteral("试验按钮"));

        // Ticking "管理员" ticks every item and "允许操作其他用户的询报价".
        bool quotesTicked = false;
        // Starts at -1, which no count can give, so that the later comparison with 0 also proves
        // that the handler ran.
        int unticked = -1;
        modal.on(QStringLiteral("EmpEditFrm"), [&](QDialog* d) {
            d->show();
            child<QCheckBox>(d, QStringLiteral("chkadmin"))->click();
            auto* quotes = child<QCheckBox>(d, QStringLiteral("chkquoteprice"));
            quotes->click(); // cannot be unticked while "管理员" is ticked
            quotesTicked = quotes->isChecked();
            auto* rules = child<QListWidget>(d, QStringLiteral("Rulelist"));
            unticked = 0;
            for (int i = 0; i < rules->count(); ++i)
                unticked += rules->item(i)->checkState() == Qt::Checked ? 0 : 1;
            child<QPushButton>(d, QStringLiteral("btnSave"))->click();
            d->hide();
            return int(QDialog::Rejected);
        });
        click(list, QStringLiteral("BtnModi"));
        QVERIFY(quotesTicked);
        QCOMPARE(unticked, 0);
        QCOMPARE(TestDb::count(pool(), QStringLiteral("select UserType from UserAccount where UserID = :id"),
                     { { QStringLiteral("id"), bob } }),
            1);
        // bob, now an administrator, has a stored row for every item of the list. The rights are
        // written out and not merely implied by his type.
        QCOMPARE(keysOf(bob).size(), items.size());
    }

    // A privilege save that fails stores nothing of the change: the account
    // and its old privileges stay, the user is told, and no log row says
    // otherwise.
    void failingPrivilegeSaveKeepsOld_data() { TestDb::addBackendRows(); }
    void failingPrivilegeSaveKeepsOld()
    {
        QVERIFY(connectDb());
        const int bob = addUser(QStringLiteral("bob"), 0, 1);
        grant(bob, QStringLiteral("LogFormbtnoutput"));
        pool().ExecAnSql(QStringLiteral("insert into DataPrivilege (UserID, DataCode) values (:u, '1001')"),
            { { QStringLiteral("u"), bob } });
        ScriptedAnswerer boxes;
        ModalScript modal;
        TEmpManageFrm* list = openList();
        modal.on(QStringLiteral("EmpEditFrm"), [&](QDialog* d) {
            d->show();
            // A new name and a new data code go into the same save, so that the test can see
            // whether either was stored although the privileges failed.
            child<QLineEdit>(d, QStringLiteral("edtusername"))->setText(QStringLiteral("robert"));
            child<QCheckBox>(d, QStringLiteral("chkPPrice"))->setChecked(true);
            // A key longer than the privilege table holds makes an insert fail.
            auto* rules = child<QListWidget>(d, QStringLiteral("Rulelist"));
            // Giving the list as parent appends the item. It is ticked and carries both roles, so
            // the editor saves it like one of its own.
            auto* item = new QListWidgetItem(QStringLiteral("坏--坏"), rules);
            // 40 characters are two more than the key that LoadRuleItems() leaves out in the test
            // above. Only an item put in by hand can bring such a key as far as the database.
            item->setData(TEmpEditFrm::ItemNameRole, QString(40, QLatin1Char('x')));
            item->setData(TEmpEditFrm::CnNameRole, QStringLiteral("坏"));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
            child<QPushButton>(d, QStringLiteral("btnSave"))->click();
            d->hide();
            return int(QDialog::Rejected);
        });
        QVERIFY(list->selectAccount(bob));
        click(list, QStringLiteral("BtnModi"));
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("保存失败") });
        // The old name, the old key and the old code are all still there, although the name and
        // the code could have been stored by themselves. The save is one unit.
        QCOMPARE(idOf(QStringLiteral("bob")), bob);
        QCOMPARE(keysOf(bob), QStringList { QStringLiteral("LogFormbtnoutput") });
        QCOMPARE(codesOf(bob), QStringList { QStringLiteral("1001") });
        // Only the opening of the list was logged.
        QCOMPARE(logTexts(), QStringList { QStringLiteral("进入帐号管理") });
    }

    void logScreen_data() { TestDb::addBackendRows(); }
    void logScreen()
    {
        QVERIFY(connectDb());
        addUser(QStringLiteral("bob"), 0, 1);
        // The times are counted from today because the screen sets its default range from the
        // current date.
        const QDate today = QDate::currentDate();
        // Half a minute before midnight, within the last minute that the end picker can show. A
        // search up to exactly 23:59:00 would miss this row.
        const QDateTime lateToday(today, QTime(23, 59, 30));
        // Thirty days back is before the default range, so this row must not appear in the first
        // search.
        addLogRow(
            QStringLiteral("bob"), QDateTime(today.addDays(-30), QTime(9, 0)), QStringLiteral("太早"), {}, {}, 0, 0);
        addLogRow(
            QStringLiteral("bob"), QDateTime(today.addDays(-1), QTime(8, 0)), QStringLiteral("导出"), {}, {}, 0, 0);
        // The text has a comma and quotes and the details have a comma, which the export has to
        // quote. Type 2 is a modification.
        addLogRow(QStringLiteral("admin"), QDateTime(today.addDays(-1), QTime(9, 0)), QStringLiteral("修改, \"订单\""),
            QStringLiteral("数量:1;单价:2,5"), QStringLiteral("新"), 2, 1);
        // OldData holds only blanks, so the details have to be taken from NewData.
        addLogRow(QStringLiteral("bob"), lateToday, QStringLiteral("删除"), QStringLiteral("  "),
            QStringLiteral("型号:ABC;数量:3"), 3, 1);
        // Type 7 has no name, which must give an empty cell.
        addLogRow(QStringLiteral("bob"), lateToday.addSecs(-60), QStringLiteral("奇怪"), {}, {}, 7, 0);

        auto* form = qobject_cast<TLogForm*>(screens::instance(QStringLiteral("LogForm")));
        form->show();
        QVERIFY(form->isMaximized());
        auto* users = child<QComboBox>(form, QStringLiteral("cbbUser"));
        QCOMPARE(users->itemText(0), QStringLiteral("所有"));
        QVERIFY(users->findText(QStringLiteral("bob")) > 0);
        auto* grid = child<QTableView>(form, QStringLiteral("DBGridEh1"));
        QAbstractItemModel* model = grid->model();
        // Opening the screen does not search; the grid fills only when the find button's function
        // is called.
        QCOMPARE(model->rowCount(), 0);
        // Reads one column as the grid shows it, top to bottom, so that both the content and the
        // order can be compared.
        const auto column = [&](int c) {
            QStringList values;
            for (int r = 0; r < model->rowCount(); ++r)
                values << model->index(r, c).data().toString();
            return values;
        };

        // All users, newest first, the end picker's last minute included.
        form->btnFindClick();
        // By time: today 23:59:30 and 23:58:30, then yesterday 9:00 and 8:00. There are just these
        // four rows, so opening the log and searching it leave no entry of their own.
        QCOMPARE(column(TLogForm::ColOperateName),
            (QStringList { QStringLiteral("删除"), QStringLiteral("奇怪"), QStringLiteral("修改, \"订单\""),
                QStringLiteral("导出") }));
        // The stored types 3, 7, 2 and 0 in words; 7 stays empty.
        QCOMPARE(column(TLogForm::ColOperateType),
            (QStringList { QStringLiteral("删除"), QString(), QStringLiteral("修改"), QStringLiteral("系统") }));
        // Row 0 has type 3 and status 1 and is tinted green. Row 1, with type 7 and status 0,
        // stays white.
        QCOMPARE(model->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xC1, 0xFF, 0xC1));
        QCOMPARE(model->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::white));
        // One user.
        users->setCurrentIndex(users->findText(QStringLiteral("admin")));
        // The rows all have the UserID 1, so finding only this one shows that the search goes by
        // the name.
        form->btnFindClick();
        QCOMPARE(column(TLogForm::ColOperateName), QStringList { QStringLiteral("修改, \"订单\"") });
        // A narrower range.
        users->setCurrentIndex(0);
        // 8:30 lies between the two rows of yesterday, so the one from 8:00 remains and the one
        // from 9:00 drops out.
        child<QDateTimeEdit>(form, QStringLiteral("datetime2"))
            ->setDateTime(QDateTime(today.addDays(-1), QTime(8, 30)));
        form->btnFindClick();
        QCOMPARE(column(TLogForm::ColOperateName), QStringList { QStringLiteral("导出") });
        // The picker is set to 23:59:00, and the row from 23:59:30 is found all the same: the
        // search takes in the whole last minute.
        child<QDateTimeEdit>(form, QStringLiteral("datetime2"))->setDateTime(QDateTime(today, QTime(23, 59)));
        form->btnFindClick();
        QCOMPARE(model->rowCount(), 4);

        // Titles sort in the database (equal values in the order written).
        grid->sortByColumn(TLogForm::ColUserName, Qt::AscendingOrder);
        // admin comes first, then the rows of bob in the order in which they were inserted above.
        // That differs from their order by time, where the deletion comes last.
        QCOMPARE(column(TLogForm::ColOperateName),
            (QStringList { QStringLiteral("修改, \"订单\""), QStringLiteral("导出"), QStringLiteral("删除"),
                QStringLiteral("奇怪") }));
        // Column -1 stands for no sorting and brings back the newest row first.
        grid->sortByColumn(-1, Qt::AscendingOrder);
        QCOMPARE(column(TLogForm::ColOperateName).first(), QStringLiteral("删除"));

        // Details: OldData, or NewData when OldData is blank; rows without
        // details show nothing.
        ScriptedAnswerer boxes;
        // Three double clicks give two boxes, as the middle row has no details. In the box each
        // semicolon becomes a line break, while the comma in "2,5" stays.
        form->DBGridEh1DblClick(model->index(0, 2));
        form->DBGridEh1DblClick(model->index(1, 2));
        form->DBGridEh1DblClick(model->index(2, 2));
        QCOMPARE(
            boxes.texts(), (QStringList { QStringLiteral("型号:ABC\n数量:3"), QStringLiteral("数量:1\n单价:2,5") }));
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("日志详情"));

        // Export: the five columns and the details, awkward texts quoted;
        // no log row.
        QTemporaryDir dir;
        ModalScript modal;
        // The save dialog is a QFileDialog and goes through the same modal script. The chosen name
        // has no ending, and the file is found below as log.CSV, so the export adds it.
        modal.on(QStringLiteral("SaveDialog1"), [&](QDialog* d) {
            qobject_cast<QFileDialog*>(d)->selectFile(dir.filePath(QStringLiteral("log")));
            return int(QDialog::Accepted);
        });
        boxes.clear();
        const QStringList before = logTexts();
        form->btnoutputClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("导出完毕") });
        QCOMPARE(logTexts(), before);
        QFile file(dir.filePath(QStringLiteral("log.CSV")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = platform::fromAnsi(file.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.value(0), QStringLiteral("操作员,记录时间,标题,操作类型,自来计算机,详情"));
        QVERIFY2(lines.value(3).startsWith(QStringLiteral("admin,")), qPrintable(lines.value(3)));
        // A field with a comma or a quote is put in quotes and its own quotes are doubled; plain
        // fields stay bare. The details keep their semicolons here, unlike in the message box.
        QVERIFY2(lines.value(3).endsWith(QStringLiteral(",\"修改, \"\"订单\"\"\",修改,PC1,\"数量:1;单价:2,5\"")),
            qPrintable(lines.value(3)));
        // Grid row 0, whose OldData is blank: the export falls back on NewData just as the double
        // click does.
        QVERIFY2(lines.value(1).endsWith(QStringLiteral(",删除,删除,PC1,型号:ABC;数量:3")), qPrintable(lines.value(1)));

        // Deleting asks, deletes the selected rows and leaves its own row.
        boxes.clear();
        // The Cancel answers the first of the two questions, and all four rows stay. The second is
        // answered by default.
        boxes.queue(QMessageBox::Cancel);
        grid->selectRow(1);
        form->btndeleteClick();
        QCOMPARE(model->rowCount(), 4);
        grid->clearSelection();
        // Rows 1 and 3 are selected through the selection model, as two separate rows are needed
        // and the second must not replace the first. They are the odd type from today and the
        // export from yesterday.
        grid->selectionModel()->select(model->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid->selectionModel()->select(model->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        form->btndeleteClick();
        QCOMPARE(boxes.texts(), (QStringList { QStringLiteral("确定要删除吗？"), QStringLiteral("确定要删除吗？") }));
        QCOMPARE(TestDb::count(pool(),
                     QStringLiteral("select count(*) from OperationLog where OperateName in "
                                    "('奇怪', '导出')")),
            0);
        // The deletion leaves one row about itself, written for the signed-in user with type 3 and
        // status 1.
        auto q = pool().OpenDataset(QStringLiteral("select UserName, NewData, OperateType, Status from OperationLog "
                                                   "where OperateName = :o"),
            { { QStringLiteral("o"), QStringLiteral("删除日志") } });
        QCOMPARE(q->RecordCount(), 1);
        QCOMPARE(q->AsString(QStringLiteral("UserName")), QStringLiteral("admin"));
        QCOMPARE(q->AsInteger(QStringLiteral("OperateType")), 3);
        QCOMPARE(q->AsInteger(QStringLiteral("Status")), 1);
        const QString details = q->AsString(QStringLiteral("NewData"));
        q->Close();
        // The text gives the number of rows and the time span they covered, from yesterday 8:00:00
        // to today 23:58:30. These are the times of the deleted rows and not the range in the
        // pickers.
        QVERIFY2(details.startsWith(QStringLiteral("删除日志2条;记录时间：")
                     + QDateTime(today.addDays(-1), QTime(8, 0)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                     + QStringLiteral(" 至 ") + lateToday.addSecs(-60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
            qPrintable(details));
        // Ends with the user chosen in the search, here the entry for all users.
        QVERIFY2(details.endsWith(QStringLiteral("操作人：所有")), qPrintable(details));
        // The grid shows the search again, the new row among them.
        QVERIFY(column(TLogForm::ColOperateName).contains(QStringLiteral("删除日志")));
        QVERIFY(!column(TLogForm::ColOperateName).contains(QStringLiteral("奇怪")));

        // The column layout is kept between showings.
        grid->horizontalHeader()->moveSection(TLogForm::ColRequestIP, 0);
        // Hiding the screen writes the layout to gridfile.ini in the program folder, which
        // connectTo() has pointed at the test's own folder.
        form->hide();
        QVERIFY(platform::IniFile(platform::inProgramFolder(QStringLiteral("gridfile.ini")))
                    .sections()
                    .contains(QStringLiteral("LogForm"), Qt::CaseInsensitive));
        form->show();
        // The moved column is still first, while the rows are gone: a new showing keeps the layout
        // but wants a new search.
        QCOMPARE(grid->horizontalHeader()->logicalIndex(0), int(TLogForm::ColRequestIP));
        QCOMPARE(model->rowCount(), 0);
        form->btnFindClick();

        // An empty grid exports nothing and asks for no file.
        users->setCurrentIndex(users->findText(QStringLiteral("bob")));
        // A range of one day about a hundred days back. Even the oldest row of bob, from thirty
        // days ago, lies outside it.
        child<QDateTimeEdit>(form, QStringLiteral("datetime1"))->setDateTime(QDateTime(today.addDays(-100), QTime()));
        child<QDateTimeEdit>(form, QStringLiteral("datetime2"))->setDateTime(QDateTime(today.addDays(-99), QTime()));
        form->btnFindClick();
        QCOMPARE(model->rowCount(), 0);
        // The earlier export has already used the save dialog, so the count is compared with its
        // value before the call and not with 0.
        const int asked = modal.count(QStringLiteral("SaveDialog1"));
        form->btnoutputClick();
        QCOMPARE(modal.count(QStringLiteral("SaveDialog1")), asked);
    }

    // The history screen opens from the account list, not modally, as a
    // window of the list, with the row's user preset.
    void historyScreen_data() { TestDb::addBackendRows(); }
    void historyScreen()
    {
        QVERIFY(connectDb());
        const int bob = addUser(QStringLiteral("bob"), 0, 1);
        const int dave = addUser(QStringLiteral("dave"), 0, 2);
        const QDate today = QDate::currentDate();
        // Stores one stock query of a user at a given time. The counter is static, so the GUIDs
        // stay distinct over both back ends.
        const auto search = [](const QString& user, int id, const QString& keyword, const QDateTime& time) {
            static int n = 0;
            pool().ExecAnSql(QStringLiteral("insert into ICHistory (ICQryHistoryGUID, QryKeyWord, Createtime, "
                                            "AddUserID, AddUserName) values (:g, :k, :t, :u, :n)"),
                { { QStringLiteral("g"),
                      QStringLiteral("{00000000-0000-0000-0001-%1}").arg(++n, 12, 10, QLatin1Char('0')) },
                    { QStringLiteral("k"), keyword }, { QStringLiteral("t"), time }, { QStringLiteral("u"), id },
                    { QStringLiteral("n"), user } });
        };
        // The first two rows lie on either side of the default start, fourteen days back. The
        // second comes one second after midnight, so a start taken with the current time of day
        // would lose it.
        search(QStringLiteral("bob"), bob, QStringLiteral("OLD1"), QDateTime(today.addDays(-20), QTime(10, 0)));
        search(QStringLiteral("bob"), bob, QStringLiteral("LM358"), QDateTime(today.addDays(-14), QTime(0, 0, 1)));
        search(QStringLiteral("dave"), dave, QStringLiteral("NE555"), QDateTime(today.addDays(-2), QTime(10, 0)));
        search(QStringLiteral("bob"), bob, QStringLiteral("TL431"), QDateTime(today.addDays(-1), QTime(10, 0)));

        ModalScript modal;
        TEmpManageFrm* list = openList();
        QVERIFY(list->selectAccount(bob));
        click(list, QStringLiteral("BtnHistory"));
        // existing() only looks the screen up, so a result shows that the click has made it.
        auto* history = qobject_cast<TFrmICQryHistory*>(screens::existing(QStringLiteral("FrmICQryHistory")));
        QVERIFY(history);
        QVERIFY(history->isVisible());
        QVERIFY(history->isWindow());
        QCOMPARE(history->windowModality(), Qt::NonModal);
        // A window of the modal list is not blocked by it.
        QCOMPARE(history->parentWidget(), list);
        // The modal script saw no dialog, so the screen was opened with a plain show.
        QCOMPARE(modal.shown(), QStringList());
        auto* users = child<QComboBox>(history, QStringLiteral("cbbuses"));
        QCOMPARE(users->itemText(0), QStringLiteral("全部"));
        QCOMPARE(users->currentText(), QStringLiteral("bob"));
        // The screen starts with the last fourteen days, which the keywords checked next depend
        // on.
        QCOMPARE(child<QDateEdit>(history, QStringLiteral("startdate"))->date(), today.addDays(-14));

        auto* grid = child<TExcelGrid>(history, QStringLiteral("ExcelGrid1"));
        // Cells() takes the column first and then the row. Column 1 holds the keyword and column 2
        // the user.
        const auto keywords = [grid] {
            QStringList k;
            for (int r = 0; r < grid->RowCount(); ++r)
                k << grid->Cells(1, r);
            return k;
        };
        history->btnQryClick();
        // OLD1 is too old and NE555 belongs to dave. What is left comes oldest first, the opposite
        // of the log screen.
        QCOMPARE(keywords(), (QStringList { QStringLiteral("LM358"), QStringLiteral("TL431") }));
        QCOMPARE(grid->Cells(2, 0), QStringLiteral("bob"));
        // A search made after the screen was shown is found the same day.
        search(QStringLiteral("bob"), bob, QStringLiteral("LATE"), QDateTime(today, QTime(23, 59, 59)));
        // The new row is from the last second of today, so the end date has to count as a whole
        // day.
        history->btnQryClick();
        QCOMPARE(keywords().last(), QStringLiteral("LATE"));
        users->setCurrentIndex(0);
        history->btnQryClick();
        // Entry 0 takes in all users, and their queries are merged by time.
        QCOMPARE(keywords(),
            (QStringList {
                QStringLiteral("LM358"), QStringLiteral("NE555"), QStringLiteral("TL431"), QStringLiteral("LATE") }));

        // A disabled account's history is what it shows.
        history->hide();
        QVERIFY(list->selectAccount(dave));
        click(list, QStringLiteral("BtnHistory"));
        // The same box as before, so the screen was used again and its user was set anew from the
        // selected row, for a disabled account too.
        QCOMPARE(users->currentText(), QStringLiteral("dave"));
        history->btnQryClick();
        QCOMPARE(keywords(), QStringList { QStringLiteral("NE555") });

        auto q = pool().OpenDataset(QStringLiteral("select NewData, Status from OperationLog where OperateName = :o "
                                                   "order by LogID"),
            { { QStringLiteral("o"), QStringLiteral("查看用户的查询日志") } });
        // One log row for each of the two openings, although four searches were made.
        QCOMPARE(q->RecordCount(), 2);
        QCOMPARE(q->AsString(QStringLiteral("NewData")), QStringLiteral("查看用户：bob的查询日志"));
        QCOMPARE(q->AsInteger(QStringLiteral("Status")), 1);
        q->Close();
    }

    // Account names are unique whatever the status and the letter case,
    // held by the database; an older database's duplicates are renamed.
    void upgradeMakesNamesUnique_data() { TestDb::addBackendRows(); }
    void upgradeMakesNamesUnique()
    {
        QFETCH(int, backend);
        // Connects by hand, since connectDb() would run the upgrade at once and the duplicates
        // below could no longer be inserted.
        m_db = std::make_unique<TestDb>(DbBackend(backend));
        REQUIRE_DB(*m_db);
        m_module = m_db->connect();
        // Names in any letter case look alike to the database: ids are
        // taken as the rows come.
        const auto add = [](const QString& name, int status) {
            // The id returned by addUser() is ignored, because its lookup by name could hit any of
            // the three bobs. The highest id is that of the row just inserted.
            addUser(name, 0, status);
            return TestDb::count(pool(), QStringLiteral("select max(UserID) from UserAccount"));
        };
        // The oldest bob is disabled and two active ones follow. Neither the lowest id nor the
        // latest row alone would pick the account that is to keep the name.
        const int oldBob = add(QStringLiteral("bob"), 2);
        const int activeBob = add(QStringLiteral("BOB"), 1);
        const int laterBob = add(QStringLiteral("Bob"), 1);
        const int carol = add(QStringLiteral("carol"), 1);
        const SchemaUpgradeResult result = RunSchemaUpgrade(*pool().GetConn(), QStringLiteral("admin"));
        QVERIFY2(result.completed, qPrintable(result.error));
        // The step reports itself by this name when it had work to do. The second run below must
        // not list it.
        QVERIFY(result.applied.contains(QStringLiteral("UserAccount.UserName unique")));
        const auto nameOf = [](int id) {
            auto q = pool().OpenDataset(QStringLiteral("select UserName from UserAccount where UserID = :id"),
                { { QStringLiteral("id"), id } });
            const QString name = q->AsString(QStringLiteral("UserName"));
            q->Close();
            return name;
        };
        // The active account that came first keeps the name.
        QCOMPARE(nameOf(activeBob), QStringLiteral("BOB"));
        // A renamed account gets "#" and its own UserID, so an id of 2 gives "bob#2". The id is
        // unique, so the two renamed accounts cannot clash with each other, and the letter case is
        // kept.
        QCOMPARE(nameOf(oldBob), QStringLiteral("bob#%1").arg(oldBob));
        QCOMPARE(nameOf(laterBob), QStringLiteral("Bob#%1").arg(laterBob));
        QCOMPARE(nameOf(carol), QStringLiteral("carol"));
        // The database now refuses a name in another letter case.
        QCOMPARE(pool().ExecAnSql(QStringLiteral("insert into UserAccount (UserName, UserPwd, UserType, "
                                                 "AccountStatus) values ('CAROL', '', 0, 2)")),
            -1);
        // A second run changes nothing.
        const SchemaUpgradeResult again = RunSchemaUpgrade(*pool().GetConn(), QStringLiteral("admin"));
        QVERIFY(again.completed);
        QVERIFY(!again.applied.contains(QStringLiteral("UserAccount.UserName unique")));
        QCOMPARE(nameOf(activeBob), QStringLiteral("BOB"));
    }

    // Every screen of the program contributes its privilege items to the
    // editor's list: the buttons and panels each screen's commands carry
    // (21 screens, 95 items).
    void privilegeItemsPerScreen()
    {
        // There is no data function and so no "backend" column, hence the direct call. The items
        // come from the widgets, so one back end is enough.
        QVERIFY(connectTo(DbBackend::SQLite));
        // Made before the list is loaded, so that the real main window contributes its buttons.
        auto* mainWindow = new TMainForm;
        RegisterProgramScreens();
        // For each screen the objectNames of the widgets that carry privileges. Their order does
        // not matter, as both sides are sorted before they are compared. A button that is given a
        // Tag or loses it has to be changed here and in the total below.
        const QMap<QString, QStringList> expected {
            { QStringLiteral("ChangePwdFrm"), { QStringLiteral("Submitbtn") } },
            { QStringLiteral("CompanyInfoForm"), { QStringLiteral("SaveBtn") } },
            { QStringLiteral("CustomerManageFrm"),
                { QStringLiteral("BtnFind"), QStringLiteral("LockBtn"), QStringLiteral("UnlockBtn"),
                    QStringLiteral("DelBTN"), QStringLiteral("PnlQuotePrice"), QStringLiteral("pnlmove") } },
            { QStringLiteral("CustomerPasteFrm"), { QStringLiteral("OkBtn"), QStringLiteral("ResetBtn") } },
            { QStringLiteral("CustomerProvider"), { QStringLiteral("BtnFind") } },
            { QStringLiteral("CustomerTraceManageFrm"),
                { QStringLiteral("DelBtn"), QStringLiteral("ModiBtn"), QStringLiteral("AddBtn") } },
            { QStringLiteral("EmpManageFrm"),
                { QStringLiteral("BtnModi"), QStringLiteral("BtnDelete"), QStringLiteral("BtnDisabled"),
                    QStringLiteral("BtnHistory"), QStringLiteral("btnEnabled"), QStringLiteral("AddBtn"),
                    QStringLiteral("btnchangepwd") } },
            { QStringLiteral("FrmICQryHistory"), { QStringLiteral("btnQry") } },
            { QStringLiteral("LogForm"),
                { QStringLiteral("btnFind"), QStringLiteral("btndelete"), QStringLiteral("btnoutput") } },
            { QStringLiteral("MainForm"),
                { QStringLiteral("btnaddstockorder"), QStringLiteral("btnaddsaleorder"),
                    QStringLiteral("btncompanyinfo"), QStringLiteral("btnaddCustomer"),
                    QStringLiteral("btnaddProvider"), QStringLiteral("btnempmanage"), QStringLiteral("btnlogmanage"),
                    QStringLiteral("btnchangepwd"), QStringLiteral("btnstockOrdermanager"),
                    QStringLiteral("btnsaleordermanage"), QStringLiteral("btnreturnmanage"),
                    QStringLiteral("btnProvidermanage"), QStringLiteral("btnCustomermanage"),
                    QStringLiteral("btnquoteqry"), QStringLiteral("btnquotepaste"), QStringLiteral("btnquoteimport"),
                    QStringLiteral("btnstockqry"), QStringLiteral("btnstockimport"), QStringLiteral("Button3"),
                    QStringLiteral("btnstockclear"), QStringLiteral("btnlackmanage") } },
            { QStringLiteral("Order_QryReturnForm"),
                { QStringLiteral("BtnFind"), QStringLiteral("btndelete"), QStringLiteral("btnoutput"),
                    QStringLiteral("btnimport") } },
            { QStringLiteral("Order_QrySellForm"),
                { QStringLiteral("btndelete"), QStringLiteral("btnmodify"), QStringLiteral("btnoutput"),
                    QStringLiteral("btnAdd"), QStringLiteral("btnimport"), QStringLiteral("btnReturn"),
                    QStringLiteral("btnPairMoney"), QStringLiteral("BtnFind"), QStringLiteral("BtnCount") } },
            { QStringLiteral("Order_QrystockForm"),
                { QStringLiteral("btndelete"), QStringLiteral("btnmodify"), QStringLiteral("btnoutput"),
                    QStringLiteral("btnadd"), QStringLiteral("btnimport"), QStringLiteral("BtnFind") } },
            { QStringLiteral("QuotePriceInputFrm"), { QStringLiteral("btnsave") } },
            { QStringLiteral("QuotePricePairForm"),
                { QStringLiteral("delbtn"), QStringLiteral("pairbtn"), QStringLiteral("savebtn") } },
            { QStringLiteral("QuotePriceQryForm"),
                { QStringLiteral("BtnDel"), QStringLiteral("btnreset"), QStringLiteral("btnadd"),
                    QStringLiteral("btnmodify"), QStringLiteral("btnsellorder"), QStringLiteral("BtnFind") } },
            { QStringLiteral("quotemypriceFrm"), { QStringLiteral("btnsave") } },
            { QStringLiteral("StockQryForm"),
                { QStringLiteral("qryfind"), QStringLiteral("PnlQuotePrice"), QStringLiteral("PnlSales"),
                    QStringLiteral("btnwarn"), QStringLiteral("btndel"), QStringLiteral("btnmodify"),
                    QStringLiteral("btnadd"), QStringLiteral("btnmerge"), QStringLiteral("btnsplit"),
                    QStringLiteral("btncopy"), QStringLiteral("btnCountmoney"), QStringLiteral("btnupload"),
                    QStringLiteral("btnoutput"), QStringLiteral("btnuploadsetup") } },
            { QStringLiteral("StockTypeInputForm"), { QStringLiteral("SaveBtn") } },
            { QStringLiteral("Stock_LackAddForm"), { QStringLiteral("btnsubmit") } },
            { QStringLiteral("Stock_lackForm"),
                { QStringLiteral("btndelete"), QStringLiteral("btnmodify"), QStringLiteral("btnadd") } },
        };
        QMap<QString, QStringList> found;
        const QList<TRuleItem> items = LoadRuleItems();
        // Keys have no separator between screen and widget, so each is split with the help of the
        // table: the screen must be a prefix and the rest must be one of its widgets.
        // "LogFormbtnoutput" gives "LogForm" and "btnoutput". If several screens fit, the longest
        // name wins.
        for (const TRuleItem& item : items) {
            QString screen;
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                if (item.ItemName.startsWith(it.key()) && it.key().size() > screen.size()
                    && it.value().contains(item.ItemName.mid(it.key().size())))
                    screen = it.key();
            // A key that fits no entry is filed under its full text, since mid(0) cuts nothing
            // off. It then shows up among the others below.
            found[screen.isEmpty() ? item.ItemName : screen] << item.ItemName.mid(screen.size());
        }
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QStringList want = it.value();
            QStringList have = found.value(it.key());
            want.sort();
            have.sort();
            // The message gives the screen with both lists, so that a difference can be read off
            // without a debugger.
            QVERIFY2(have == want,
                qPrintable(QStringLiteral("%1: %2 instead of %3")
                               .arg(it.key(), have.join(QLatin1Char(',')), want.join(QLatin1Char(',')))));
        }
        // Catches what the loop above cannot see: items of a screen that is not in the table, and
        // new widgets of one that is.
        QStringList others;
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            if (!expected.contains(it.key()))
                others << it.key();
        QVERIFY2(others.isEmpty(), qPrintable(others.join(QLatin1Char(','))));
        QCOMPARE(items.size(), 95);
        // The window was made by hand, so it is deleted here, while the module and the database
        // are still there.
        delete mainWindow;
    }
};

// The screens are widgets, so this main creates a QApplication, unlike the guiless one of the
// service tests.
QTEST_MAIN(TestStaff)
#include "tst_staff.moc"
