// The customer and supplier tabs with their dialogs on both back ends,
// headless: the search by each field and the owner rule, locking with
// privileges, the hand-over of customers, copying to the other list,
// deleting, the company import from a GBK CSV and a workbook, paste entry,
// the follow-up records and the inquiry panel of a customer row.
#include "core/GlobalUnit.h"
#include "core/bll/CustomerUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/TextLimit.h"
#include "platform/AppPaths.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/TradingScreens.h"
#include "trading/customers/CustomerEditUnit.h"
#include "trading/customers/CustomerImportUnit.h"
#include "trading/customers/CustomerListGrid.h"
#include "trading/customers/CustomerListModel.h"
#include "trading/customers/CustomerManageUnit.h"
#include "trading/customers/CustomerPasteUnit.h"
#include "trading/customers/CustomerProviderUnit.h"
#include "trading/customers/CustomerTraceManageUnit.h"
#include "trading/customers/CustomerTraceUnit.h"
#include "trading/customers/MoveToUnit.h"

#include "controls/ExcelGrid.h"

#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// The three contact fields by which the customer list can be searched: name, telephone and QQ
// number.
struct Contact {
    QString name;
    QString tel;
    QString qq;
};

/// Stores a company owned by the signed-in user; its GUID.
QString addCompany(const QString& code, const QString& name, int type, const QString& address = {},
    const QList<Contact>& contacts = {})
{
    // AddCustomer takes the owner from the signed-in user and puts the new GUID into this object.
    // The contacts are linked by that GUID, so they can be built only after the company is stored.
    TModelcustomer c;
    c.CompanyCode = code;
    c.CompanyName = name;
    c.CustomerType = type;
    c.Address = address;
    if (!BllCustomer::AddCustomer(c))
        return {};
    QList<TModelCustomerMan> men;
    for (const Contact& k : contacts) {
        TModelCustomerMan m;
        m.Name = k.name;
        m.Telephone = k.tel;
        m.QQ = k.qq;
        m.CustomerGUID = c.CustomerGuid;
        men << m;
    }
    if (!men.isEmpty())
        BllCustomer::AddLinkManList(men);
    return c.CustomerGuid;
}

/// The codes of the list's rows, sorted (one per contact row).
QStringList listedCodes(TCustomerListForm& tab)
{
    // finishLoading comes first so that rows still to be fetched are counted too. A company with
    // two contacts appears twice in the result and one without contacts once.
    TCustomerListModel* model = tab.listModel();
    model->finishLoading();
    QStringList codes;
    for (int r = 0; r < model->dataRowCount(); ++r)
        codes << model->text(r, QStringLiteral("CompanyCode"));
    codes.sort();
    return codes;
}

void search(TCustomerListForm& tab, int keyKind, const QString& key, int owner = 0)
{
    // All three inputs are set before the search runs. Owner 0 is the entry "全部"; the key kind is
    // the position in the box, where 0 is the code, 1 the name, 2 the address, 3 to 5 the
    // contact's name, telephone and QQ.
    child<QComboBox>(&tab, "InputBox")->setCurrentIndex(owner);
    child<QComboBox>(&tab, "Keybox")->setCurrentIndex(keyKind);
    edit(&tab, "KeyEdit")->setText(key);
    tab.BtnFindClick();
}

/// The data row showing a company code (first of its rows); -1 when none.
int rowOf(TCustomerListForm& tab, const QString& code)
{
    // Returns a data row, not a grid row; the two differ as soon as a detail panel is open above.
    // Callers that talk to the grid have to convert it with gridRow.
    TCustomerListModel* model = tab.listModel();
    for (int r = 0; r < model->dataRowCount(); ++r) {
        if (model->text(r, QStringLiteral("CompanyCode")) == code)
            return r;
    }
    return -1;
}

/// Makes data row `row` the current one (as a click does) and selects
/// `rows` in the grid.
void select(TCustomerListForm& tab, int row, const QList<int>& rows = {})
{
    TCustomerListGrid* grid = tab.grid();
    TCustomerListModel* model = tab.listModel();
    // Making a cell current may select it as well, so the selection is emptied afterwards and
    // built anew. clearSelection leaves the current cell alone, which lets the current row and the
    // selected rows differ.
    grid->setCurrentIndex(model->index(model->gridRow(row), 0));
    grid->selectionModel()->clearSelection();
    // Without a list the current row is the only selected one. The Select flag adds to the
    // selection, so the rows pile up over the loop instead of replacing each other.
    for (int r : rows.isEmpty() ? QList<int> { row } : rows) {
        grid->selectionModel()->select(
            model->index(model->gridRow(r), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Looks the code up on the customer list, so it does not serve for a pure supplier.
int customerId(const QString& code)
{
    return BllCustomer::GetCustomerByCode(code, 1).CustomerID;
}

QString lastLogNewData(const QString& text)
{
    // The highest LogID comes first, so the first row is the latest entry of that text. An empty
    // result means either no entry or an entry without new data; a caller that must tell them
    // apart also asks logTexts.
    auto q = DataModule1->DBOperate->OpenDataset(
        QStringLiteral("select NewData from OperationLog where OperateName = :t order by LogID desc"),
        { { QStringLiteral("t"), text } });
    return q->IsEmpty() ? QString() : q->AsString(QStringLiteral("NewData"));
}

/// The screens the registry made for a test go with its database.
void dropScreens()
{
    // Deleting a null pointer does nothing, so screens that a case did not open need no check.
    // Unregistering comes last, once no screen made through the registry is left.
    delete CustomerEditFrm;
    delete FrmMoveTo;
    delete CustomerImportFrm;
    delete CustomerPasteFrm;
    delete CustomerTraceManageFrm;
    delete CustomerTraceFrm;
    unregisterTradingScreens();
}

} // namespace

// Each case builds a fresh database with seed, and init and cleanup register and drop the screens
// around it. The two user ids are refilled by seed, so they are valid only in a case that has
// called it.
class TestCustomerManage : public QObject
{
    Q_OBJECT

private:
    // Becomes the program folder for the whole run, so nothing is looked for or left in a real
    // one; the folder is removed with this object.
    QTemporaryDir m_folder;
    int m_zhang = 0;
    int m_li = 0;

    /// The accounts and companies most cases start from: 张三 (ordinary)
    /// owns C001, C002 (both kinds) and the supplier S001; 李四 owns C003.
    void seed()
    {
        // The ids come from the database and are kept for signing in and for counting by owner.
        m_zhang = addAccount(QStringLiteral("张三"), QStringLiteral("pw"));
        m_li = addAccount(QStringLiteral("李四"), QStringLiteral("pw"));
        // The sign-in decides who owns the companies stored after it, so each group of companies
        // needs its own. Seeding ends with 李四 signed in; every case must sign in the user it
        // wants.
        TradingFixture::signIn(m_zhang, QStringLiteral("张三"), 0);
        addCompany(QStringLiteral("C001"), QStringLiteral("深圳华强电子"), 1, QStringLiteral("深圳福田"),
            { { QStringLiteral("王小明"), QStringLiteral("0755-8888"), QStringLiteral("12345") } });
        // The company of both kinds has two contacts and so takes two rows in the lists. That is
        // where the counts of four customer rows and three supplier rows come from.
        addCompany(QStringLiteral("C002"), QStringLiteral("上海微芯"), 3, QStringLiteral("上海浦东"),
            { { QStringLiteral("李大"), QStringLiteral("021-6666"), QStringLiteral("99887") },
                { QStringLiteral("陈二"), QStringLiteral("021-7777"), QStringLiteral("55555") } });
        addCompany(QStringLiteral("S001"), QStringLiteral("深圳供应"), 2, QStringLiteral("深圳南山"));
        TradingFixture::signIn(m_li, QStringLiteral("李四"), 0);
        addCompany(QStringLiteral("C003"), QStringLiteral("北京华强"), 1, QStringLiteral("北京海淀"));
    }

private slots:
    void initTestCase()
    {
        // Runs once, before the first init, so the program folder is in place before any screen is
        // registered or made.
        QVERIFY(m_folder.isValid());
        platform::setProgramFolder(m_folder.path());
    }

    void init()
    {
        ResetLoginGlobals();
        RegisterTradingScreens();
    }

    // Qt Test calls this after each data row, also when a check in it has failed, so a broken case
    // leaves no screens to the next one.
    void cleanup() { dropScreens(); }

    void searchesByEachField_data() { TestDb::addBackendRows(); }
    void searchesByEachField()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        seed();
        TradingFixture::signIn(m_zhang, QStringLiteral("张三"), 0);
        TCustomerManageFrm tab;
        tab.show();
        QCOMPARE(tab.windowTitle(), QStringLiteral("客户查询管理"));
        QCOMPARE(child<QComboBox>(&tab, "InputBox")->itemText(0), QStringLiteral("全部"));
        QCOMPARE(child<QComboBox>(&tab, "Keybox")->count(), 6);
        // Showing the tab reads nothing; the list is opened by the first search.
        QVERIFY(!tab.listModel()->isOpen());

        // An ordinary user sees only his own companies, whatever he asks.
        const struct {
            int kind;
            QString key;
            QStringList codes;
        } cases[] = {
            { 0, {}, { "C001", "C002", "C002" } },
            { 0, QStringLiteral("C001"), { "C001" } },
            { 0, QStringLiteral(" C001"), {} },
            { 1, QStringLiteral("华强"), { "C001" } },
            { 1, QStringLiteral("%"), {} },
            { 2, QStringLiteral("上海"), { "C002", "C002" } },
            { 3, QStringLiteral("陈"), { "C002" } },
            { 4, QStringLiteral("8888"), { "C001" } },
            { 5, QStringLiteral("998"), { "C002" } },
        };
        // The code must match exactly, so " C001" with a leading space finds nothing, while the
        // other fields match a part: "998" finds 99887. A search by contact lists just the
        // matching contact's row, which is why "陈" gives C002 once and "上海" gives it twice. "%" is
        // taken as a plain character.
        for (const auto& c : cases) {
            search(tab, c.kind, c.key);
            QVERIFY(tab.listModel()->isOpen());
            QCOMPARE(listedCodes(tab), c.codes);
        }
        // Describes the last search of the table above, kind 5 with key "998": the owner entry
        // comes first, then the field's caption and the key.
        QCOMPARE(lastLogNewData(QStringLiteral("查询客户")), QStringLiteral("查询条件：录入人=全部  ；QQ=998"));
        QVERIFY(logTexts().contains(QStringLiteral("进入客户管理")));

        // Another account's companies stay hidden from him.
        const int liIndex = child<QComboBox>(&tab, "InputBox")->findText(QStringLiteral("李四"));
        // Position 0 is "全部" and -1 means not found, so an account has to stand above 0.
        QVERIFY(liIndex > 0);
        // The chosen owner is added to the rule that 张三 sees his own companies and does not
        // replace it. No company belongs to both, so the list is empty.
        search(tab, 0, {}, liIndex);
        QCOMPARE(listedCodes(tab), QStringList());

        // The administrator sees everyone's, and can choose the owner.
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        // The same tab is used after the new sign-in, so the rule must be read at each search and
        // not when the tab is made. C003 has no contact and still gets its row.
        search(tab, 1, QStringLiteral("华强"));
        QCOMPARE(listedCodes(tab), (QStringList { "C001", "C003" }));
        search(tab, 0, {}, liIndex);
        QCOMPARE(listedCodes(tab), QStringList { "C003" });

        // The supplier tab lists suppliers and companies of both kinds.
        TradingFixture::signIn(m_zhang, QStringLiteral("张三"), 0);
        TCustomerProvider suppliers;
        suppliers.show();
        QCOMPARE(suppliers.windowTitle(), QStringLiteral("供应商查询管理"));
        QCOMPARE(child<QComboBox>(&suppliers, "Keybox")->itemText(0), QStringLiteral("供应商编码"));
        QVERIFY(!child<QPushButton>(&suppliers, "LockBtn")->isVisible());
        QVERIFY(child<QPushButton>(&suppliers, "CopyTobtn")->isVisible());
        search(suppliers, 0, {});
        QCOMPARE(listedCodes(suppliers), (QStringList { "C002", "C002", "S001" }));
        // An empty key is logged too, which leaves the text ending in the equals sign.
        QCOMPARE(lastLogNewData(QStringLiteral("查询供应商")), QStringLiteral("查询条件：录入人=全部  ；供应商编码="));
        // A sorted list keeps every row.
        QVERIFY(suppliers.listModel()->sortByColumn(0, Qt::DescendingOrder));
        QCOMPARE(suppliers.listModel()->text(0, QStringLiteral("CompanyCode")), QStringLiteral("S001"));
        QCOMPARE(suppliers.listModel()->dataRowCount(), 3);
    }

    void keepsTheColumnLayout_data() { TestDb::addBackendRows(); }
    void keepsTheColumnLayout()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        seed();
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        // This is the logical column, which stays the same when the header is rearranged. Only the
        // visual index tells where the column is shown.
        const int nameColumn = TCustomerListModel::columnOfField(QStringLiteral("CompanyName"));
        {
            // Lives in a block of its own, so it is gone before the next tab is made, and its
            // layout has been kept by then.
            TCustomerProvider tab;
            tab.show();
            QHeaderView* header = tab.grid()->horizontalHeader();
            // moveSection works with visual positions, resizeSection with the logical column,
            // hence the conversion in just one of the two calls.
            header->moveSection(header->visualIndex(nameColumn), 0);
            header->resizeSection(nameColumn, 222);
            // A title click sorts in the database.
            search(tab, 0, {});
            // The first click sorts upwards and the second, on the same title, downwards. The
            // suppliers are 上海微芯 and 深圳供应, so the first row changes from one to the other.
            emit header->sectionClicked(nameColumn);
            QCOMPARE(tab.listModel()->text(0, QStringLiteral("CompanyName")), QStringLiteral("上海微芯"));
            emit header->sectionClicked(nameColumn);
            QCOMPARE(tab.listModel()->text(0, QStringLiteral("CompanyName")), QStringLiteral("深圳供应"));
        }
        // The next tab shows the layout the last one left, with its order.
        TCustomerProvider again;
        again.show();
        QHeaderView* header = again.grid()->horizontalHeader();
        QCOMPARE(header->visualIndex(nameColumn), 0);
        QCOMPARE(header->sectionSize(nameColumn), 222);
        // The kept order shows only after a search. 深圳供应 in the first row means that the downward
        // sorting of the second click was kept, not just the position and the width.
        search(again, 0, {});
        QCOMPARE(again.listModel()->text(0, QStringLiteral("CompanyName")), QStringLiteral("深圳供应"));
        // The customer tab keeps a layout of its own.
        TCustomerManageFrm customers;
        customers.show();
        // An untouched column is shown at its logical place, so equal indexes mean that the
        // supplier tab's move did not reach this one.
        QCOMPARE(customers.grid()->horizontalHeader()->visualIndex(nameColumn), nameColumn);
    }

    void locksWithPrivileges_data() { TestDb::addBackendRows(); }
    void locksWithPrivileges()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        seed();
        ScriptedAnswerer boxes;
        ModalScript modal;

        // Without the privileges the buttons stay off whatever the row.
        TradingFixture::signIn(m_zhang, QStringLiteral("张三"), 0);
        {
            TCustomerManageFrm tab;
            tab.show();
            // Lets events posted by showing the tab run first, so the buttons are checked in their
            // settled state.
            QCoreApplication::processEvents();
            search(tab, 0, QStringLiteral("C001"));
            QVERIFY(!child<QPushButton>(&tab, "LockBtn")->isEnabled());
            select(tab, 0);
            QVERIFY(!child<QPushButton>(&tab, "LockBtn")->isEnabled());
            QVERIFY(!child<QPushButton>(&tab, "UnlockBtn")->isEnabled());
            // Called directly, past the disabled button: the handler must refuse by itself, and
            // without a message.
            tab.LockBtnClick();
            QVERIFY(boxes.texts().isEmpty());
        }

        // A privilege is named by the form's name followed by the button's, here CustomerManageFrm
        // and LockBtn. The list is set before the new tab is made.
        CurUserRules
            = QStringList { QStringLiteral("CustomerManageFrmLockBtn"), QStringLiteral("CustomerManageFrmDelBTN") };
        TCustomerManageFrm tab;
        tab.show();
        QCoreApplication::processEvents();
        search(tab, 0, {});
        // Disabled until a row is clicked, then by the row's state.
        QVERIFY(!child<QPushButton>(&tab, "LockBtn")->isEnabled());
        // Either of C002's two rows will do, because locking applies to the company and not to the
        // contact row.
        select(tab, rowOf(tab, QStringLiteral("C002")));
        QVERIFY(child<QPushButton>(&tab, "LockBtn")->isEnabled());
        QVERIFY(!child<QPushButton>(&tab, "UnlockBtn")->isEnabled());
        tab.LockBtnClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("锁定成功") });
        // 1 marks a locked company and 0 an open one. It is read back from the database, not from
        // the list.
        QCOMPARE(BllCustomer::GetCustomerByCode(QStringLiteral("C002"), 1).IsSecrecy, 1);
        // The entry has no new data, and an absent entry would give the same empty text. The next
        // check, that the log text exists, settles which of the two it is.
        QCOMPARE(lastLogNewData(QStringLiteral("锁定客户")), QString());
        QVERIFY(logTexts().contains(QStringLiteral("锁定客户")));
        // Every row of the company shows it at once, in red.
        for (int r = 0; r < tab.listModel()->dataRowCount(); ++r) {
            // No search has run since the lock, so the list must have updated its own rows. Both
            // rows of C002 have to turn red and all others stay white.
            const bool c002 = tab.listModel()->text(r, QStringLiteral("CompanyCode")) == QLatin1String("C002");
            QCOMPARE(tab.listModel()->isLocked(r), c002);
            QCOMPARE(tab.listModel()->index(r, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
                c002 ? QColor(Qt::red) : QColor(Qt::white));
        }
        QVERIFY(!child<QPushButton>(&tab, "LockBtn")->isEnabled());
        // Unlocking needs its own privilege.
        QVERIFY(!child<QPushButton>(&tab, "UnlockBtn")->isEnabled());

        // A locked company is neither changed nor deleted, here or in the
        // supplier tab.
        boxes.clear();
        // The user holds the privilege to delete in this tab, so it is the lock that stops the
        // deletion. No question is asked either.
        tab.ModiBtnClick();
        tab.DelBTNClick();
        QVERIFY(boxes.texts().isEmpty());
        // The editor may not have been made at all, or it may exist hidden; both mean that nothing
        // was opened.
        QVERIFY(!CustomerEditFrm || !CustomerEditFrm->isVisible());
        TCustomerProvider suppliers;
        suppliers.show();
        search(suppliers, 0, QStringLiteral("C002"));
        select(suppliers, 0);
        suppliers.ModiBtnClick();
        suppliers.DelBTNClick();
        QVERIFY(boxes.texts().isEmpty());
        // The supplier tab opens its editor modally, so an attempt to change the company would
        // have been recorded here.
        QVERIFY(modal.shown().isEmpty());
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer where CompanyCode = 'C002'")), 1);

        // With the privilege the lock comes off again.
        CurUserRules << QStringLiteral("CustomerManageFrmUnlockBtn");
        // The new privilege was added to a tab that is already open. Searching and selecting again
        // makes it work out its buttons for the row anew.
        search(tab, 0, QStringLiteral("C002"));
        select(tab, 0);
        QVERIFY(child<QPushButton>(&tab, "UnlockBtn")->isEnabled());
        tab.UnlockBtnClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("解锁成功") });
        QCOMPARE(BllCustomer::GetCustomerByCode(QStringLiteral("C002"), 1).IsSecrecy, 0);
        QVERIFY(logTexts().contains(QStringLiteral("解除客户锁定")));
    }

    void handsCustomersOver_data() { TestDb::addBackendRows(); }
    void handsCustomersOver()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        seed();
        // The third account has to exist before the dialog lists its givers and receivers. It
        // starts without customers, so any it owned later would come from a transfer.
        const int wang = addAccount(QStringLiteral("王五"), QStringLiteral("pw"));
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        ScriptedAnswerer boxes;
        ModalScript modal;
        TCustomerManageFrm tab;
        tab.show();
        search(tab, 0, {});

        // These three variables are captured by reference, so changing them between calls changes
        // what the scripted user does without a new handler.
        QString from = QStringLiteral("张三");
        QString to = QStringLiteral("张三");
        bool disableReceiver = false;
        modal.on(QStringLiteral("FrmMoveTo"), [&](QDialog* d) {
            auto* dialog = static_cast<TFrmMoveTo*>(d);
            dialog->cbbfrom()->setCurrentText(from);
            dialog->cbbTO()->setCurrentText(to);
            // The account is disabled when the dialog already lists it and just before the
            // confirmation, so its state has to be checked at the transfer itself and not only
            // when the list is filled.
            if (disableReceiver)
                f.pool().ExecAnSql(QStringLiteral("update UserAccount set AccountStatus = 2 where UserID = :u"),
                    { { QStringLiteral("u"), wang } });
            child<QPushButton>(dialog, "btnok")->click();
            // The dialog's own result is passed on. After a refusal it has not been accepted, so
            // the tab must not go on as if a transfer had taken place.
            return dialog->result();
        });
        // Giving to oneself is refused and the dialog stays.
        tab.pnlmoveClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("不能从自己转给自己") });
        // All three companies of 张三 are untouched: C001, C002 and S001.
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer where AddUserName = '张三'")), 3);

        // The customers move (the pure supplier stays), counted and logged.
        boxes.clear();
        to = QStringLiteral("李四");
        tab.pnlmoveClick();
        QCOMPARE(boxes.texts(),
            (QStringList {
                QStringLiteral("确定要转移客户的资料吗？"), QStringLiteral("客户转移完成，共转移客户数：2") }));
        // Three because 李四 had C003 already and gets C001 and C002.
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer where AddUserID = :u"),
                     { { QStringLiteral("u"), m_li } }),
            3);
        QCOMPARE(BllCustomer::GetCustomerByCode(QStringLiteral("S001"), 2).AddUserName, QStringLiteral("张三"));
        QCOMPARE(lastLogNewData(QStringLiteral("客户转移")), QStringLiteral("从:张三 转给:李四 客户数:2"));
        // The list was read again.
        QCOMPARE(tab.listModel()->text(rowOf(tab, QStringLiteral("C001")), QStringLiteral("AddUserName")),
            QStringLiteral("李四"));

        // A giver without customers moves nothing.
        boxes.clear();
        // 张三 still owns S001, but a pure supplier does not count as a customer, so the result is 0
        // and no error.
        from = QStringLiteral("张三");
        tab.pnlmoveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("客户转移完成，共转移客户数：0"));

        // A receiver disabled while the dialog was open gets nothing.
        boxes.clear();
        // 李四 now owns three customers, so a count of zero for 王五 comes from the refusal and not
        // from having nothing to hand over.
        from = QStringLiteral("李四");
        to = QStringLiteral("王五");
        disableReceiver = true;
        tab.pnlmoveClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("帐号王五已停用或不存在，客户资料没有转移"));
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer where AddUserID = :u"),
                     { { QStringLiteral("u"), wang } }),
            0);
    }

    void copiesToTheOtherList_data() { TestDb::addBackendRows(); }
    void copiesToTheOtherList()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        seed();
        TradingFixture::signIn(m_zhang, QStringLiteral("张三"), 0);
        ScriptedAnswerer boxes;
        TCustomerManageFrm tab;
        tab.show();
        // The button is hidden from 张三 here, so the copying below calls its handler directly.
        QVERIFY(!child<QPushButton>(&tab, "CopyTobtn")->isVisible());
        search(tab, 0, QStringLiteral("C001"));
        select(tab, 0);
        tab.CopyTobtnClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("名称：深圳华强电子\n复制成功") });
        // The copy is a new company on list 2 with the same code; the original keeps type 1. The
        // lookup by list is what tells the two apart.
        const TModelcustomer copy = BllCustomer::GetCustomerByCode(QStringLiteral("C001"), 2);
        QCOMPARE(copy.CustomerType, 2);
        QCOMPARE(copy.Address, QStringLiteral("深圳福田"));
        QCOMPARE(copy.AddUserName, QStringLiteral("张三"));
        QCOMPARE(lastLogNewData(QStringLiteral("复制客户至供应商")), QStringLiteral("名称:深圳华强电子"));

        // A code the other list has (also through a company of both kinds)
        // is refused.
        const struct {
            QString code;
        } refused[] = { { QStringLiteral("C001") }, { QStringLiteral("C002") } };
        // C001 is blocked by the copy just made, C002 by itself, since type 3 already belongs to
        // both lists.
        for (const auto& r : refused) {
            boxes.clear();
            search(tab, 0, r.code);
            select(tab, 0);
            tab.CopyTobtnClick();
            QCOMPARE(boxes.texts(), QStringList { QStringLiteral("编码已经存在") });
        }
        // Four seeded companies and one copy; neither refused attempt added a row.
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer")), 5);

        // The supplier tab copies to the customers.
        boxes.clear();
        TCustomerProvider suppliers;
        suppliers.show();
        search(suppliers, 0, QStringLiteral("S001"));
        select(suppliers, 0);
        suppliers.CopyTobtnClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("名称：深圳供应\n复制成功") });
        // In the other direction a company of type 2 gives a copy of type 1.
        QCOMPARE(BllCustomer::GetCustomerByCode(QStringLiteral("S001"), 1).CustomerType, 1);
        QVERIFY(logTexts().contains(QStringLiteral("复制供应商至客户")));
    }

    void deletesSelectedCompanies_data() { TestDb::addBackendRows(); }
    void deletesSelectedCompanies()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        seed();
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        // Locked before the list is read, so the row arrives in the list already marked.
        BllCustomer::UpdateCustomerSec(BllCustomer::GetCustomerByCode(QStringLiteral("C003"), 1).CustomerGuid, 1);
        ScriptedAnswerer boxes;
        TCustomerManageFrm tab;
        tab.show();
        search(tab, 0, {});
        // C001 and C003 have one row each and C002 has two; S001 is not on this list.
        QCOMPARE(tab.listModel()->dataRowCount(), 4);
        // Every row selected (C002 twice, C003 locked), C001 current; the
        // first answer cancels.
        select(tab, rowOf(tab, QStringLiteral("C001")), { 0, 1, 2, 3 });
        // The cancel has to be queued before the call, because the question is asked inside
        // DelBTNClick.
        boxes.queue(QMessageBox::Cancel);
        tab.DelBTNClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("确定要删除当前记录吗？") });
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer")), 4);
        boxes.clear();
        // The selection survives the cancelled attempt and is used again. With nothing queued the
        // question is taken as confirmed, and it is asked once for the whole selection.
        tab.DelBTNClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("确定要删除当前记录吗？") });
        // The pure supplier S001 is left out by the condition, so the one company counted is the
        // locked C003: it was selected but skipped.
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer where CustomerType <> 2")), 1);
        // The contacts go with their companies. C001 had one and C002 two, while the companies
        // that remain have none.
        QCOMPARE(f.count(QStringLiteral("select count(*) from CustomerMan")), 0);
        // C002 was selected through two rows but must be deleted and logged once, so two entries
        // are expected and not three. They are sorted because the order of deletion is not fixed
        // here.
        QStringList deleted;
        auto q = f.pool().OpenDataset(
            QStringLiteral("select OldData from OperationLog where OperateName = '删除客户' order by LogID"));
        for (q->First(); !q->Eof(); q->Next())
            deleted << q->AsString(QStringLiteral("OldData"));
        deleted.sort();
        QCOMPARE(deleted, (QStringList { QStringLiteral("名称:上海微芯"), QStringLiteral("名称:深圳华强电子") }));
        // The list was read again.
        QCOMPARE(listedCodes(tab), QStringList { "C003" });
        // A locked current row deletes nothing, without asking.
        boxes.clear();
        // Only the locked C003 is left, so row 0 is that company.
        select(tab, 0);
        tab.DelBTNClick();
        QVERIFY(boxes.texts().isEmpty());
    }

    void opensTheEditorAndOtherScreens_data() { TestDb::addBackendRows(); }
    void opensTheEditorAndOtherScreens()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        seed();
        TradingFixture::signIn(m_zhang, QStringLiteral("张三"), 0);
        ScriptedAnswerer boxes;
        ModalScript modal;
        TCustomerManageFrm tab;
        tab.show();
        search(tab, 0, QStringLiteral("C001"));
        select(tab, 0);
        // The customer tab shows the editor without waiting.
        tab.ModiBtnClick();
        // The editor is still visible after the call has returned, so it was shown without
        // blocking. The empty list of modal dialogs further down confirms this for all three
        // buttons.
        QVERIFY(CustomerEditFrm && CustomerEditFrm->isVisible());
        QCOMPARE(CustomerEditFrm->ModiType, 2);
        QCOMPARE(CustomerEditFrm->CustomType, 1);
        QCOMPARE(edit(CustomerEditFrm, "edtCode")->text(), QStringLiteral("C001"));
        // Hidden before the next button, so each check sees an opening of its own.
        CustomerEditFrm->hide();
        tab.BrowserBtnClick();
        // 张三 owns this company and could change it; the view mode comes from the button and not
        // from the owner rule.
        QCOMPARE(CustomerEditFrm->ModiType, 3);
        CustomerEditFrm->hide();
        tab.AddbtnClick();
        QCOMPARE(CustomerEditFrm->ModiType, 1);
        // The same editor held C001 a moment ago, so adding has to empty it first.
        QVERIFY(edit(CustomerEditFrm, "edtCode")->text().isEmpty());
        CustomerEditFrm->hide();
        QVERIFY(modal.shown().isEmpty());

        // The supplier tab waits for it.
        TCustomerProvider suppliers;
        suppliers.show();
        search(suppliers, 0, QStringLiteral("S001"));
        select(suppliers, 0);
        suppliers.ModiBtnClick();
        QCOMPARE(modal.shown(), QStringList { QStringLiteral("CustomerEditFrm") });
        // Both tabs use the one editor behind this global, so the supplier tab must set the type
        // again after the customer tab left it at 1.
        QCOMPARE(CustomerEditFrm->CustomType, 2);

        // Import and paste come up with the tab's type.
        suppliers.ImportBtnClick();
        suppliers.pastbtnClick();
        // mid(1) skips the editor recorded before; the two dialogs follow in the order of the
        // clicks.
        QCOMPARE(modal.shown().mid(1),
            (QStringList { QStringLiteral("CustomerImportFrm"), QStringLiteral("CustomerPasteFrm") }));
        QCOMPARE(CustomerImportFrm->customertype, 2);
        QCOMPARE(CustomerPasteFrm->CustomType, 2);

        // The inquiry entry is opened by name: a missing one is named, a
        // present one gets the customer's code.
        screens::unregisterScreen(QStringLiteral("QuotePriceInputFrm"));
        // Ensures that no screen of this name is registered, so the first click takes the path
        // that reports it by name.
        tab.PnlQuotePriceClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("询价录入界面尚未安装，暂时不能使用此功能"));
        // A plain dialog on the stack. The inquiry entry is tied to the tab only by the screen's
        // name and by a line edit named "edtcode", so this is enough to receive the code.
        QDialog standIn;
        standIn.setObjectName(QStringLiteral("QuotePriceInputFrm"));
        auto* code = new QLineEdit(&standIn);
        code->setObjectName(QStringLiteral("edtcode"));
        screens::registerScreen(QStringLiteral("QuotePriceInputFrm"), [&standIn] { return &standIn; });
        tab.PnlQuotePriceClick();
        // The registered function returns the address of a local object, so it has to be taken out
        // of the registry before that object is destroyed.
        screens::unregisterScreen(QStringLiteral("QuotePriceInputFrm"));
        QCOMPARE(modal.shown().last(), QStringLiteral("QuotePriceInputFrm"));
        QCOMPARE(code->text(), QStringLiteral("C001"));
    }

    void importsFiles_data() { TestDb::addBackendRows(); }
    void importsFiles()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        seed();
        TradingFixture::signIn(m_zhang, QStringLiteral("张三"), 0);
        ScriptedAnswerer boxes;
        QTemporaryDir dir;
        QString file;
        // The picker is static and replaces the file dialog for every import form. It refers to
        // the local variable, so assigning a new path is enough before each click on the browse
        // button; the empty picker at the end removes the reference.
        TCustomerImportFrm::setFilePicker([&file](QWidget*) { return file; });
        TCustomerImportFrm dialog;

        // A GBK CSV: code, name, contact, phone; blank codes and names,
        // codes the customers have, a code only a supplier has, and a code
        // repeated in the file.
        file = dir.filePath(QStringLiteral("客户.csv"));
        {
            // In a block of its own: the destructor closes the file and writes out its buffer
            // before the import reads it.
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QStringEncoder gbk("GBK");
            // The header is not counted, which leaves six rows. N001 and S001 are stored, the rows
            // without a code or a name make two, and C001 and the second N001 already exist, since
            // a row stored earlier in the same file counts too.
            out.write(gbk.encode(QStringLiteral("编码,名称,联系人,电话\r\n"
                                                "N001,南京一号, 周一 ,025-1\r\n"
                                                ",无编码,x,y\r\n"
                                                "N002,  ,x,y\r\n"
                                                "C001,已有客户,x,y\r\n"
                                                "S001,供应商的编码,x,y\r\n"
                                                "N001,同一文件第二次,x,y\r\n")));
        }
        dialog.customertype = 1;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("批量导入客户资料"));
        child<QPushButton>(&dialog, "BrowserBtn")->click();
        QCOMPARE(edit(&dialog, "FileEdit")->text(), file);
        // The ticked fields are matched to the columns after code and name in order. With both
        // ticked the third column is the contact person and the fourth the phone.
        child<QCheckBox>(&dialog, "personBox")->setChecked(true);
        child<QCheckBox>(&dialog, "Telbox")->setChecked(true);
        dialog.ImportBtnClick();
        QCOMPARE(boxes.texts(),
            QStringList { QStringLiteral("文件导入完成，记录总数：6\n符合规则导入成功：2\n编码或名称为空未导入：2") });
        // The message does not mention the codes that already exist; they are found in the result
        // and in the log entry.
        QCOMPARE(dialog.lastResult().existing, 2);
        const TModelcustomer n001 = BllCustomer::GetCustomerByCode(QStringLiteral("N001"), 1);
        QCOMPARE(n001.CompanyName, QStringLiteral("南京一号"));
        QCOMPARE(n001.LinkMan, QStringLiteral(" 周一 ")); // optional fields as read
        QCOMPARE(n001.Phone, QStringLiteral("025-1"));
        QCOMPARE(n001.CustomerType, 1);
        QCOMPARE(n001.AddUserName, QStringLiteral("张三"));
        // The seeded supplier and the imported customer: a code that only a supplier has does not
        // stop the import.
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer where CompanyCode = 'S001'")), 2);
        QCOMPARE(lastLogNewData(QStringLiteral("导入客户资料")),
            QStringLiteral("文件:客户.csv；记录总数:6；导入成功:2；编码或名称为空:2；编码已存在:2；数据库未能保存:0"));

        // The workbook's first sheet, only "电话" ticked: the third column is
        // the phone.
        boxes.clear();
        // The sample workbook is found from the source folder given in the environment, so the
        // variable must be set when this case is run.
        file = QString::fromLocal8Bit(qgetenv("SD_SOURCE_DIR")) + QStringLiteral("/tests/trading/data/companies.xls");
        child<QPushButton>(&dialog, "BrowserBtn")->click();
        // The phone box stays ticked from the first import. With the contact box off the third
        // column moves to the phone, so even " 陈一 " lands there unchecked and with its spaces.
        child<QCheckBox>(&dialog, "personBox")->setChecked(false);
        dialog.ImportBtnClick();
        QCOMPARE(boxes.texts(),
            QStringList { QStringLiteral("文件导入完成，记录总数：5\n符合规则导入成功：2\n编码或名称为空未导入：2") });
        QCOMPARE(BllCustomer::GetCustomerByCode(QStringLiteral("X001"), 1).Phone, QStringLiteral(" 陈一 "));
        // A code that looks like a number must be found as the plain text "1003", without a
        // decimal part.
        QCOMPARE(BllCustomer::GetCustomerByCode(QStringLiteral("1003"), 1).CompanyName, QStringLiteral("数字编码"));

        // Rows the database refuses are named by their line in the file and
        // counted; the others are stored.
        boxes.clear();
        // Makes the database refuse an insert into Customer with the code BAD1, while other codes
        // still go through.
        QVERIFY(failWrites(DbBackend(backend), QStringLiteral("Customer"), QStringLiteral("insert"),
            QStringLiteral("CompanyCode"), QStringLiteral("BAD1")));
        file = dir.filePath(QStringLiteral("refused.csv"));
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            QStringEncoder gbk("GBK");
            out.write(gbk.encode(QStringLiteral("编码,名称\r\nN010,好的\r\nBAD1,被拒绝的\r\nN011,也好\r\n")));
        }
        child<QPushButton>(&dialog, "BrowserBtn")->click();
        // The file has just two columns; with a field still ticked it would be turned down for
        // having fewer columns than were chosen.
        child<QCheckBox>(&dialog, "Telbox")->setChecked(false);
        dialog.ImportBtnClick();
        QCOMPARE(boxes.texts(),
            QStringList { QStringLiteral("文件导入完成，记录总数：3\n符合规则导入成功：2\n编码或名称为空未导入：0\n"
                                         "数据库未能保存：1\n第3行：BAD1 被拒绝的") });
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer where CompanyCode in ('N010', 'N011')")), 2);
        QVERIFY(lastLogNewData(QStringLiteral("导入客户资料")).endsWith(QStringLiteral("数据库未能保存:1")));
        // Removed before the next files, so a later refusal cannot come from this failure.
        dropFailure(DbBackend(backend), QStringLiteral("Customer"));

        // More ticked fields than columns, and files that give no rows.
        const struct {
            QString file;
            bool tickAll;
            QString message;
        } refused[] = {
            { dir.filePath(QStringLiteral("客户.csv")), true, QStringLiteral("导入文件的数据列小于选择的列") },
            { dir.filePath(QStringLiteral("a.txt")), false, QStringLiteral("导入的文件中无数据") },
        };
        QFile txt(dir.filePath(QStringLiteral("a.txt")));
        QVERIFY(txt.open(QIODevice::WriteOnly));
        // The content would make a valid company. It is the kind of file that yields no rows, not
        // an empty file.
        txt.write("N009,x\r\n");
        txt.close();
        // Taken after the earlier imports, so the comparison at the end concerns the two refused
        // files alone.
        const int before = f.count(QStringLiteral("select count(*) from Customer"));
        for (const auto& r : refused) {
            boxes.clear();
            file = r.file;
            child<QPushButton>(&dialog, "BrowserBtn")->click();
            // Disabled boxes are left as they are, since a user could not change them either. With
            // all others ticked, the four columns of the first file are too few.
            for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
                if (box->isEnabled())
                    box->setChecked(r.tickAll);
            dialog.ImportBtnClick();
            QCOMPARE(boxes.texts(), QStringList { r.message });
            QCOMPARE(boxes.shown().value(0).caption, QStringLiteral("警告"));
        }
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer")), before);
        TCustomerImportFrm::setFilePicker({});
    }

    void pastesCompanies_data() { TestDb::addBackendRows(); }
    void pastesCompanies()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        seed();
        TradingFixture::signIn(m_zhang, QStringLiteral("张三"), 0);
        // Set before the dialog is made, because its two buttons need these privileges and click
        // has no effect on a disabled button.
        CurUserRules
            = QStringList { QStringLiteral("CustomerPasteFrmOkBtn"), QStringLiteral("CustomerPasteFrmResetBtn") };
        ScriptedAnswerer boxes;
        TCustomerPasteFrm dialog;
        dialog.CustomType = 2;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("粘贴录入供应商资料"));
        TExcelGrid* grid = dialog.grid();
        QCOMPARE(grid->RowCount(), 5);
        QCOMPARE(grid->ColCount(), 13);
        // The columns follow the company's fields, beginning with code and name; shorter rows
        // leave the rest empty. P01 and C001 are stored. The second P01, the row with a blank name
        // and S001, already a supplier, are passed over, so the message counts 2.
        const QStringList rows[] = {
            { " P01 ", " 粘贴一 ", "联系人", "电话", "传真", "网址", "地址", "邮编", "主营", "简介", "备注", "银行",
                "帐号" },
            { "P01", "重复的编码" },
            { "P02", "  " },
            { "S001", "已有供应商" },
            { "C001", "只是客户的编码" },
        };
        grid->setRowCount(int(std::size(rows)));
        for (int r = 0; r < int(std::size(rows)); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                grid->setCells(c, r, rows[r][c]);
        child<QPushButton>(&dialog, "OkBtn")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("保存完成,共保存记录数：2 条") });
        const TModelcustomer p01 = BllCustomer::GetCustomerByCode(QStringLiteral("P01"), 2);
        // Code and name are trimmed: " P01 " is found as P01 and the name has lost its spaces.
        QCOMPARE(p01.CompanyName, QStringLiteral("粘贴一"));
        QCOMPARE(p01.LinkMan, QStringLiteral("联系人"));
        // Columns 7 and 12 are checked because a shift by one anywhere before them would put the
        // wrong text here.
        QCOMPARE(p01.Postcode, QStringLiteral("邮编"));
        QCOMPARE(p01.BankCount, QStringLiteral("帐号"));
        QCOMPARE(p01.CustomerType, 2);
        // The customer C001 already existed. The lookup on list 2 shows that a second company of
        // that code was made as a supplier.
        QCOMPARE(BllCustomer::GetCustomerByCode(QStringLiteral("C001"), 2).CustomerType, 2);
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer where CompanyCode = 'P02'")), 0);
        QVERIFY(logTexts().contains(QStringLiteral("粘贴录入供应商资料")));
        QVERIFY(!dialog.isVisible());

        // A row the database refuses is named; the others are stored.
        QVERIFY(failWrites(DbBackend(backend), QStringLiteral("Customer"), QStringLiteral("insert"),
            QStringLiteral("CompanyCode"), QStringLiteral("P04")));
        boxes.clear();
        dialog.show();
        // Rows 0 and 2 are filled. The refused one is named as row 3, since the message counts
        // grid rows from one and there is no header to count.
        grid->setCells(0, 0, QStringLiteral("P03"));
        grid->setCells(1, 0, QStringLiteral("第三家"));
        grid->setCells(0, 2, QStringLiteral("P04"));
        grid->setCells(1, 2, QStringLiteral("第四家"));
        child<QPushButton>(&dialog, "OkBtn")->click();
        QCOMPARE(boxes.texts(),
            QStringList { QStringLiteral("保存完成,共保存记录数：1 条\n数据库未能保存：1 条\n第3行：P04 第四家") });
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer where CompanyCode = 'P03'")), 1);
        // The failure is lifted as soon as it has been checked, so later inserts into Customer
        // work again.
        dropFailure(DbBackend(backend), QStringLiteral("Customer"));

        // Reset empties the grid to five rows.
        dialog.CustomType = 1;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("粘贴录入客户资料"));
        grid->setCells(0, 0, QStringLiteral("x"));
        child<QPushButton>(&dialog, "ResetBtn")->click();
        QCOMPARE(grid->RowCount(), 5);
        QVERIFY(grid->Cells(0, 0).isEmpty());
    }

    void keepsFollowUpRecords_data() { TestDb::addBackendRows(); }
    void keepsFollowUpRecords()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        seed();
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        ScriptedAnswerer boxes;
        ModalScript modal;
        TCustomerManageFrm tab;
        tab.show();
        search(tab, 0, QStringLiteral("C001"));
        select(tab, 0);
        // Follow-up records refer to the company by this number and not by its GUID.
        const int id = customerId(QStringLiteral("C001"));

        // The plus button of the code cell: a new record as 张三.
        TradingFixture::signIn(m_zhang, QStringLiteral("张三"), 0);
        // When the record is written, as distinct from the visit time entered in the dialog, which
        // lies a day earlier. The two differ so that a mix-up would be noticed.
        const QDateTime written(QDate(2026, 3, 2), QTime(10, 0));
        QString title = QStringLiteral("第一次拜访");
        QString caption;
        // Acts as the user in the follow-up editor. It reads the title when it runs, so the same
        // function serves for adding and, with another title, for changing; the queued Ok answers
        // the box that saving raises.
        const auto fillAndSave = [&](QDialog* d) {
            caption = d->windowTitle();
            edit(d, "lbltitle")->setText(title);
            child<QPlainTextEdit>(d, "mmomessage")->setPlainText(QStringLiteral("谈了价格"));
            child<QDateTimeEdit>(d, "TraceTime")->setDateTime(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
            boxes.queue(QMessageBox::Ok);
            child<QPushButton>(d, "SaveBtn")->click();
            return d->result();
        };
        modal.on(QStringLiteral("CustomerTraceFrm"), fillAndSave);
        {
            // Fixed just while the record is made, so a change made later under the real clock
            // would reveal an overwritten creation time.
            FixedClock clock(written);
            tab.traceAdd(0);
        }
        QCOMPARE(caption, QStringLiteral("添加跟进记录"));
        QCOMPARE(f.count(QStringLiteral("select count(*) from CustomTrace where CustomerID = :c and AddUsername = "
                                        "'张三' and Title = '第一次拜访'"),
                     { { QStringLiteral("c"), id } }),
            1);

        // A text longer than its column is refused as it is put in, with the
        // field named: the editor keeps what it held, nothing is cut.
        boxes.clear();
        QString kept;
        // Replaces the former handler for this name. It is put back below, because the change made
        // through the list needs the one that saves.
        modal.on(QStringLiteral("CustomerTraceFrm"), [&](QDialog* d) {
            edit(d, "lbltitle")->setText(QStringLiteral("短标题"));
            // One character over the limit of 50. The short title set before it must survive,
            // which shows that the text is refused as a whole and not cut to 50.
            edit(d, "lbltitle")->setText(QString(51, QLatin1Char('x')));
            kept = edit(d, "lbltitle")->text();
            child<QPlainTextEdit>(d, "mmoremark")->setPlainText(QString(2001, QLatin1Char('y')));
            // The two fields are joined: the remark was one over its limit of 2000 and stays
            // empty, so the title alone is left.
            kept += child<QPlainTextEdit>(d, "mmoremark")->toPlainText();
            return int(QDialog::Rejected);
        });
        tab.traceAdd(0);
        QCOMPARE(kept, QStringLiteral("短标题"));
        QCOMPARE(boxes.texts(),
            (QStringList {
                TextLimit::tooLong(QStringLiteral("标题"), 50), TextLimit::tooLong(QStringLiteral("备注"), 2000) }));
        // The first record is still the only one, since the dialog was left without saving.
        QCOMPARE(f.count(QStringLiteral("select count(*) from CustomTrace")), 1);
        modal.on(QStringLiteral("CustomerTraceFrm"), fillAndSave);

        // 李四 changes it through the list: the author and the creation
        // time stay.
        TradingFixture::signIn(m_li, QStringLiteral("李四"), 0);
        boxes.clear();
        title = QStringLiteral("改过的标题");
        QString label;
        int listed = -1;
        modal.on(QStringLiteral("CustomerTraceManageFrm"), [&](QDialog* d) {
            auto* list = static_cast<TCustomerTraceManageFrm*>(d);
            // Shown explicitly because the script stands in for the modal run; the label and the
            // rows are read after that.
            list->show();
            label = list->lblcustomer()->text();
            listed = list->grid()->model()->rowCount();
            // Opens the follow-up editor from inside this handler, so the two scripts nest: the
            // inner one saves and returns before the list is closed.
            list->ModiBtnClick();
            return int(QDialog::Rejected);
        });
        tab.traceManage(0);
        QCOMPARE(label, QStringLiteral("客户：深圳华强电子"));
        QCOMPARE(listed, 1);
        QCOMPARE(caption, QStringLiteral("修改跟进记录"));
        // Needs no condition, because the table holds a single record at this point.
        auto q = f.pool().OpenDataset(QStringLiteral("select Title, AddUsername, CreateTime from CustomTrace"));
        QCOMPARE(q->AsString(QStringLiteral("Title")), title);
        QCOMPARE(q->AsString(QStringLiteral("AddUsername")), QStringLiteral("张三"));
        QCOMPARE(q->AsDateTime(QStringLiteral("CreateTime")), written);

        // After a change the plus button opens a blank editor that adds.
        QString shownTitle = QStringLiteral("?");
        modal.on(QStringLiteral("CustomerTraceFrm"), [&](QDialog* d) {
            auto* editor = static_cast<TCustomerTraceFrm*>(d);
            shownTitle = edit(d, "lbltitle")->text();
            // Passes on whether the editor counts itself as changed; nothing is entered here and
            // no record is written.
            return int(editor->ismodified ? QDialog::Accepted : QDialog::Rejected);
        });
        tab.traceAdd(0);
        QCOMPARE(shownTitle, QString());

        // Deleting from the list.
        modal.on(QStringLiteral("CustomerTraceManageFrm"), [&](QDialog* d) {
            auto* list = static_cast<TCustomerTraceManageFrm*>(d);
            list->show();
            // Queued before the call, because deleting asks for confirmation.
            boxes.queue(QMessageBox::Ok);
            list->DelBtnClick();
            listed = list->grid()->model()->rowCount();
            return int(QDialog::Rejected);
        });
        // Works on the current row, C001, selected at the start of the case, whereas traceManage
        // is told the row.
        tab.pnlTraceClick();
        QCOMPARE(listed, 0);
        QCOMPARE(f.count(QStringLiteral("select count(*) from CustomTrace")), 0);
    }

    void showsInquiriesOfACustomer_data() { TestDb::addBackendRows(); }
    void showsInquiriesOfACustomer()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        seed();
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        // Eight inquiries, LM0 to LM7, each a day later than the one before and all for C001. The
        // counter fills the last digit of the GUID, so it must stay below ten for the length to be
        // right.
        for (int i = 0; i < 8; ++i) {
            f.pool().ExecAnSql(QStringLiteral("insert into QuotePrice (QuotePriceGUID, PModel, CompanyCode, quotetype, "
                                              "CreateTime, AddUserName) values (:g, :m, 'C001', 1, :t, 'admin')"),
                { { QStringLiteral("g"), QStringLiteral("{00000000-0000-0000-0000-00000000000%1}").arg(i) },
                    { QStringLiteral("m"), QStringLiteral("LM%1").arg(i) },
                    { QStringLiteral("t"), QDateTime(QDate(2026, 1, 1 + i), QTime(8, 0)) } });
        }
        TCustomerManageFrm tab;
        tab.show();
        search(tab, 0, {});
        const int c001 = rowOf(tab, QStringLiteral("C001"));
        // C003 has no inquiries and serves as the row without details.
        const int c003 = rowOf(tab, QStringLiteral("C003"));
        QVERIFY(tab.listModel()->hasDetails(c001));
        QVERIFY(!tab.listModel()->hasDetails(c003));
        QCOMPARE(
            tab.listModel()->headerData(tab.listModel()->gridRow(c001), Qt::Vertical).toString(), QStringLiteral("+"));
        // Toggling a row that has nothing to show must not open an empty panel.
        tab.grid()->toggleDetails(c003);
        QVERIFY(!tab.grid()->detailPanel());
        tab.grid()->toggleDetails(c001);
        QWidget* panel = tab.grid()->detailPanel();
        QVERIFY(panel);
        auto* detail = child<QTableView>(panel, "detailgrid");
        QCOMPARE(detail->model()->rowCount(), 8);
        // LM0 has the earliest creation time of the eight.
        QCOMPARE(detail->model()->index(0, 0).data().toString(), QStringLiteral("LM0"));
        // The panel takes a grid row of its own directly below the company. Eight inquiries fall
        // into the middle step, which is 180 high.
        QCOMPARE(tab.grid()->rowHeight(tab.listModel()->gridRow(c001) + 1), 180);
        // The open panel adds one row to the grid but none to the data, which is why gridRow is
        // needed to convert between them. Closing it makes both counts equal again.
        QCOMPARE(tab.listModel()->rowCount(), tab.listModel()->dataRowCount() + 1);
        tab.grid()->toggleDetails(c001);
        QCOMPARE(tab.listModel()->rowCount(), tab.listModel()->dataRowCount());

        // Both sides of each step are covered: up to 5 rows give 120, 6 to 9 give 180, and from 10
        // on it stays at 256, so a long list does not make the panel grow further.
        const struct {
            int rows;
            int height;
        } heights[] = { { 0, 120 }, { 5, 120 }, { 6, 180 }, { 9, 180 }, { 10, 256 }, { 30, 256 } };
        for (const auto& h : heights)
            QCOMPARE(TCustomerManageFrm::detailHeight(h.rows, 120), h.height);
    }
};

QTEST_MAIN(TestCustomerManage)
#include "tst_customermanage.moc"
