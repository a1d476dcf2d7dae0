// The shortage screens, headless, on both back ends: the search by each
// kind of text, operator and days, the list price shown by its own code,
// deletion with its running log rows, the restock into a purchase order
// (quantities made positive, prices by privilege, the supplier code of
// automatic records only, the screen not installed yet), and the entry of a
// customer's demand (customer found and not found, rows checked before any
// is stored, stored in one piece, the rating picker over its cell).
#include "controls/ExcelGrid.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/ICLackUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/BaseFormUnit.h"
#include "desk/kit/PagedListModel.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/stock/StockQryCommands.h"
#include "desk/stock/Stock_LackAddUnit.h"
#include "desk/stock/Stock_LackUnit.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "tests/desk/DeskTestSupport.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"
#include "trading/TradingScreens.h"
#include "trading/customers/ChoseCustomerUnit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace
{

// Every member has a default, so a test names only what it varies. The tests fill it by position,
// as in { "LM358", 5, 0, "C01", "TI", "21+", "user1", time }, so a member added or moved in the
// middle would shift the values of those calls.
struct Lack {
    QString model;
    double quantity = 1;
    int type = 0;
    QString code = QStringLiteral("C01");
    QString brand = QStringLiteral("TI");
    QString year = QStringLiteral("21+");
    QString user = QStringLiteral("user1");
    // Records made with the defaults share this creation time, so their order among themselves
    // does not come from the time.
    QDateTime created = QDateTime(QDate(2026, 12, 1), QTime(10, 0));
    double cost = 1.5;
    double price = 2.5;
};

// Stores through BllICLack::Add, as a program caller would, not by direct SQL. The company name is
// built from the code, so C01 gives 公司C01. A failed store only prints a warning, and the test then
// fails at its own comparisons.
QString addLack(const Lack& l)
{
    TModelICLack r;
    r.LackGuid = NewGuidText();
    r.PModel = l.model;
    r.PProductor = l.brand;
    r.PPackage = QStringLiteral("SOP-8");
    r.PProductDate = l.year;
    r.PQuantity = l.quantity;
    r.PCostPrice = l.cost;
    r.Pprice = l.price;
    r.Packaging = QStringLiteral("盘装");
    r.Remark = QStringLiteral("急");
    r.CompanyCode = l.code;
    r.CompanyName = QStringLiteral("公司") + l.code;
    r.AddUserid = 1;
    r.AddUsername = l.user;
    r.CreateTime = l.created;
    r.LackType = l.type;
    if (!BllICLack::Add(r))
        qWarning("shortage record not added");
    return r.LackGuid;
}

// Reads through the global DataModule1, so it can be called only while that is set and connected.
int count(const QString& sql, const SqlParams& params = {})
{
    return TestDb::count(*DataModule1->DBOperate, sql, params);
}

// Prepares the state a database test starts from, in a fixed order: connection, tables brought up
// to date through that connection, program folder, signed-in user, registered screens. The helpers
// below then drive the one shared shortage screen.
struct Fixture {
    explicit Fixture(DbBackend backend)
        : db(backend)
    {
        // Without a database the rest is left out and module stays null. The FIXTURE macro checks
        // db right after construction, before a test uses anything else.
        if (!db.ok())
            return;
        module = db.connect();
        TestDb::upgrade(*module->ADOConnection1);
        // Files kept in the program folder, such as the gridfile.ini read in operatorsAndLayout,
        // then belong to the folder of the test database.
        platform::setProgramFolder(db.folder());
        // User type 1 sees prices without holding any code, so the tests start unrestricted. Those
        // about privileges sign in again as user 2 with their own type and codes.
        signInUser(1, 1, {}, {});
        RegisterStockScreens();
    }
    // The body of a destructor runs before the members are destroyed, so the screens are deleted
    // while the module and database they work on still exist. A screen that was never opened is
    // skipped, since deleting a null pointer does nothing.
    ~Fixture()
    {
        for (const char* name : { "Stock_lackForm", "Stock_LackAddForm" })
            delete screens::existing(QLatin1String(name));
        ResetLoginGlobals();
    }
    // Returns the registry's shared instance and shows it on first use. After a test has deleted
    // the screen, the next call makes a new one, which is how operatorsAndLayout opens it a second
    // time. The cast is unchecked and relies on the registered name belonging to this class.
    TStock_lackForm& tab()
    {
        auto* form = static_cast<TStock_lackForm*>(screens::instance(QStringLiteral("Stock_lackForm")));
        if (!form->isVisible()) {
            form->resize(1200, 600);
            form->show();
            // Lets the pending show and layout events run before the test looks at the screen.
            QApplication::processEvents();
        }
        return *form;
    }
    // Gives the models in the order of the list. The list loads in pages, so everything is fetched
    // first; otherwise rowCount could cover only the part read so far.
    QStringList models()
    {
        TPagedListModel* m = tab().LackQry;
        m->fetchAll();
        QStringList list;
        for (int r = 0; r < m->rowCount(); ++r)
            list << m->fieldText(r, QStringLiteral("pmodel"));
        return list;
    }
    // Sets text, kind and operator on every call, so nothing is left over from the search before.
    // The two date pickers are not touched and keep what the test gave them. No user means index
    // 0, the entry 全部.
    void search(const QString& text, int kind = 0, const QString& user = {})
    {
        TStock_lackForm& t = tab();
        t.findChild<QLineEdit*>(QStringLiteral("edtProductor"))->setText(text);
        t.findChild<QComboBox*>(QStringLiteral("ProductType"))->setCurrentIndex(kind);
        auto* buyer = t.findChild<QComboBox*>(QStringLiteral("EdtBuyer"));
        buyer->setCurrentIndex(user.isEmpty() ? 0 : buyer->findText(user));
        t.BtnFindClick();
    }
    // Replaces the selection with these rows, counted in the current order of the list. The Rows
    // flag widens each index in column 0 to its whole row.
    void select(const QList<int>& rows)
    {
        QTableView* g = tab().grid();
        g->clearSelection();
        for (int r : rows)
            g->selectionModel()->select(
                g->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Declared before module on purpose: members are destroyed in reverse order, so the module
    // goes first and the database it is connected to goes last.
    TestDb db;
    std::unique_ptr<TDataModule1> module;
};

// Takes the back end of the current data row, which is why each test using it has a _data function
// calling TestDb::addBackendRows(). It expands to two statements and declares the variable in the
// test itself.
#define FIXTURE(f)                                                                                                     \
    Fixture f(TestDb::currentBackend());                                                                               \
    REQUIRE_DB(f.db)

/// The purchase order entry, standing in for it: its grid, supplier code
/// and the clearing that leaves three empty rows.
class PurchaseStandIn : public QDialog
{
    Q_OBJECT
public:
    // The object names let code that knows only a QDialog find the grid and the code field. Both
    // children belong to the dialog and are freed with it.
    PurchaseStandIn()
    {
        setObjectName(QStringLiteral("Order_addStockForm"));
        grid = new TExcelGrid(this);
        grid->setObjectName(QStringLiteral("ExcelGrid1"));
        grid->setColCount(15);
        code = new QLineEdit(this);
        code->setObjectName(QStringLiteral("EdtCode"));
    }
    // Q_INVOKABLE allows a call by name through the meta-object, without knowing this class. The
    // three rows left here are part of the count checked in restock: 2 added + 3 empty = 5.
    Q_INVOKABLE void ClearAllData()
    {
        grid->Clear();
        grid->setRowCount(3);
        code->clear();
    }
    TExcelGrid* grid;
    QLineEdit* code;
};

// Cells takes the column first and the row second, the reverse of this function's own parameters.
QStringList gridRow(const TExcelGrid* g, int row, int columns)
{
    QStringList cells;
    for (int c = 0; c < columns; ++c)
        cells << g->Cells(c, row);
    return cells;
}

} // namespace

// Qt Test runs each private slot as a test, once per row given by the slot of the same name ending
// in _data.
class TestStockLack : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test, also one that stopped at a failed comparison. The screen registered in
    // restock refers to a local object there, so its entry must not outlive that test.
    void cleanup() { screens::unregisterScreen(QStringLiteral("Order_addStockForm")); }

    void search_data() { TestDb::addBackendRows(); }
    void search()
    {
        FIXTURE(f);
        // The first three records are stored as 3, 1 and 2 December, out of time order, so the
        // expected lists prove sorting by creation time and not by insertion.
        addLack({ QStringLiteral("LM358"), 5, 0, QStringLiteral("C01"), QStringLiteral("TI"), QStringLiteral("21+"),
            QStringLiteral("user1"), QDateTime(QDate(2026, 12, 3), QTime(9, 0)) });
        addLack({ QStringLiteral("LM317"), 3, 0, QStringLiteral("C02"), QStringLiteral("ST"), QStringLiteral("2021"),
            QStringLiteral("user2"), QDateTime(QDate(2026, 12, 1), QTime(9, 0)) });
        // The model contains LM but does not start with it, while the brand LMX does. A search for
        // LM must therefore miss this record by model (kind 0) and find it by brand (kind 1). The
        // creation time of 23:59:30 serves the check of days further down.
        addLack({ QStringLiteral("XLM1"), 2, 1, QStringLiteral("S01"), QStringLiteral("LMX"), QStringLiteral("21+"),
            QStringLiteral("user1"), QDateTime(QDate(2026, 12, 2), QTime(23, 59, 30)) });
        // The underscore is a wildcard in SQL LIKE. With AXB stored beside A_B, a search for A_
        // that did not escape it would find both.
        addLack({ QStringLiteral("A_B"), 2, 0 });
        addLack({ QStringLiteral("AXB"), 2, 0 });
        // The accounts must exist before the screen is first opened, because the operator list
        // does not pick up later ones by itself. Without them findText would give -1 for user2.
        addAccount(QStringLiteral("user1"), QStringLiteral("pw"));
        addAccount(QStringLiteral("user2"), QStringLiteral("pw"));
        QVERIFY(!f.tab().LackQry->isOpen()); // nothing read before the first search

        struct Case {
            QString text;
            int kind;
            QString user;
            QStringList found; // by creation time
        };
        // Model and brand match from the start of the text, and lm3 shows that case does not
        // count. The year (kind 3) must match whole: 21 finds nothing although 21+ and 2021 are
        // stored.
        const QList<Case> cases {
            { QStringLiteral("LM"), 0, {}, { QStringLiteral("LM317"), QStringLiteral("LM358") } },
            { QStringLiteral("lm3"), 0, {}, { QStringLiteral("LM317"), QStringLiteral("LM358") } },
            { QStringLiteral("LM"), 1, {}, { QStringLiteral("XLM1") } },
            { QStringLiteral("21+"), 3, {},
                { QStringLiteral("A_B"), QStringLiteral("AXB"), QStringLiteral("XLM1"), QStringLiteral("LM358") } },
            { QStringLiteral("21"), 3, {}, {} },
            { QStringLiteral("A_"), 0, {}, { QStringLiteral("A_B") } },
            { QStringLiteral("LM"), 0, QStringLiteral("user2"), { QStringLiteral("LM317") } },
        };
        for (const Case& c : cases) {
            f.search(c.text, c.kind, c.user);
            QVERIFY2(f.models() == c.found, qPrintable(c.text + QLatin1Char(' ') + f.models().join(QLatin1Char(','))));
        }
        QVERIFY(logTexts().contains(QStringLiteral("缺货管理缺货查询")));

        // Days: from 2 Dec to 2 Dec takes that day whole; the same date and
        // time in both pickers is no condition.
        auto* from = f.tab().findChild<QDateTimeEdit*>(QStringLiteral("datetime1"));
        auto* to = f.tab().findChild<QDateTimeEdit*>(QStringLiteral("datetime2"));
        // The pickers replace the time given: 15:00 becomes 0:00 and 8:00 becomes 23:59. The
        // record of 23:59:30 is still found below, so the last minute counts whole.
        from->setDateTime(QDateTime(QDate(2026, 12, 2), QTime(15, 0)));
        QCOMPARE(from->time(), QTime(0, 0));
        to->setDateTime(QDateTime(QDate(2026, 12, 2), QTime(8, 0)));
        QCOMPARE(to->time(), QTime(23, 59));
        f.search(QString());
        QCOMPARE(f.models(), QStringList { QStringLiteral("XLM1") });
        // setDate leaves the time of a picker alone, so the range still runs from the start of the
        // first day to the end of the last and takes in all five records.
        from->setDate(QDate(2010, 4, 26));
        to->setDate(QDate(2030, 1, 1));
        f.search(QString());
        QCOMPARE(f.models().size(), 5);
        // The footer sums the quantities of the records found: 5 + 3 + 2 + 2 + 2 = 14.
        QCOMPARE(f.tab().findChild<QLabel*>(QStringLiteral("DBGridEh1Footer"))->text(),
            QStringLiteral("记录数：5    数量合计：14"));
    }

    void operatorsAndLayout_data() { TestDb::addBackendRows(); }
    void operatorsAndLayout()
    {
        FIXTURE(f);
        addAccount(QStringLiteral("张三"), QStringLiteral("pw"));
        TStock_lackForm& t = f.tab();
        auto* buyer = t.findChild<QComboBox*>(QStringLiteral("EdtBuyer"));
        QCOMPARE(buyer->itemText(0), QStringLiteral("全部"));
        // Greater than 0 rules out both -1 for not found and the place of 全部.
        QVERIFY(buyer->findText(QStringLiteral("张三")) > 0);
        QCOMPARE(logTexts(), QStringList { QStringLiteral("进入缺货记录管理") });
        // After a change of operator the list is read again: an account
        // added meanwhile is offered, "全部" chosen.
        addAccount(QStringLiteral("李四"), QStringLiteral("pw"));
        buyer->setCurrentIndex(buyer->findText(QStringLiteral("张三")));
        // Adding an account does not refresh an open screen; only the ChangeOperator call below
        // brings the new name in.
        QCOMPARE(buyer->findText(QStringLiteral("李四")), -1);
        ScreenRules::ChangeOperator(&t);
        QVERIFY(buyer->findText(QStringLiteral("李四")) > 0);
        QCOMPARE(buyer->currentIndex(), 0);
        // A moved and widened column is where the user left it next time.
        QHeaderView* header = t.grid()->horizontalHeader();
        // moveSection works with visual positions, so column 1, a logical index, is translated
        // first.
        header->moveSection(header->visualIndex(1), 5);
        t.grid()->setColumnWidth(1, 133);
        // Closing down the screen must come before the file is read, since the layout is looked
        // for there once the form is gone. The reference t is dead from here on.
        delete &t;
        const platform::IniFile ini(platform::inProgramFolder(QStringLiteral("gridfile.ini")));
        // The entry is kept under the name of the field, not the column number. Its text begins
        // with the visual position 5 and the width 133.
        QCOMPARE(ini.readString(QStringLiteral("Lackqry"), QStringLiteral("pproductor")), QStringLiteral("5,133,0"));
        TStock_lackForm& again = f.tab();
        QCOMPARE(again.grid()->horizontalHeader()->visualIndex(1), 5);
        QCOMPARE(again.grid()->columnWidth(1), 133);
    }

    void listPriceByItsOwnCode_data() { TestDb::addBackendRows(); }
    void listPriceByItsOwnCode()
    {
        FIXTURE(f);
        addLack({ QStringLiteral("LM358") });
        const int column = f.tab().LackQry->columnOfField(QStringLiteral("pprice"));
        struct Case {
            int type;
            QStringList codes;
            bool shown;
        };
        // Code 1002 alone opens the list price. Holding 1001 does not, and user type 1 needs no
        // code.
        for (const Case& c : QList<Case> { { 0, { QStringLiteral("1001") }, false },
                 { 0, { QStringLiteral("1002") }, true }, { 1, {}, true }, { 0, {}, false } }) {
            // The user changes while the screen stays open, so each case searches again before the
            // column is looked at.
            signInUser(2, c.type, {}, c.codes);
            f.search(QString());
            QCOMPARE(f.tab().grid()->isColumnHidden(column), !c.shown);
        }
        // Expected and quoted prices stay hidden.
        QVERIFY(f.tab().grid()->isColumnHidden(f.tab().LackQry->columnOfField(QStringLiteral("ExpectPrice"))));
    }

    void deleteSelected_data() { TestDb::addBackendRows(); }
    void deleteSelected()
    {
        FIXTURE(f);
        for (const char* m : { "M1", "M2", "M3", "M4" })
            addLack({ QLatin1String(m) });
        f.search(QString());
        // Row 1 is left out so that a deletion of the whole span from first to last would be
        // noticed: only M2 may remain.
        f.select({ 0, 2, 3 });
        ScriptedAnswerer boxes;
        // Only the first question gets a queued Cancel, which must leave all four records. The
        // second click falls back on the default answer of the ScriptedAnswerer, and the deletion
        // goes through.
        boxes.queue(QMessageBox::Cancel);
        f.tab().btndeleteClick();
        QCOMPARE(count(QStringLiteral("select count(*) from IClack")), 4);
        f.tab().btndeleteClick();
        QCOMPARE(boxes.shown().last().caption, QStringLiteral("请问"));
        QCOMPARE(count(QStringLiteral("select count(*) from IClack")), 1);
        QCOMPARE(f.models(), QStringList { QStringLiteral("M2") });
        auto q = DataModule1->DBOperate->OpenDataset(
            QStringLiteral("select newdata from OperationLog where OperateName = :n order by LogID"),
            { { QStringLiteral("n"), QStringLiteral("删除缺货记录") } });
        QStringList rows;
        for (q->First(); !q->Eof(); q->Next())
            rows << q->AsString(QStringLiteral("newdata"));
        q->Close();
        QCOMPARE(rows.size(), 3);
        const QString one = QStringLiteral("型号M1品牌TI封装SOP-8年份21+包装盘装");
        QCOMPARE(rows[0], one);
        // The log text grows with each record deleted: the first row holds M1 alone, the third
        // holds M1, M3 and M4 joined together.
        QCOMPARE(rows[2],
            one + QStringLiteral("型号M3品牌TI封装SOP-8年份21+包装盘装")
                + QStringLiteral("型号M4品牌TI封装SOP-8年份21+包装盘装"));
    }

    void restock_data() { TestDb::addBackendRows(); }
    void restock()
    {
        FIXTURE(f);
        // A negative quantity on an automatic record (type 1) must arrive in the order as 5.
        addLack({ QStringLiteral("AUTO"), -5, 1, QStringLiteral("S01") });
        // Created a day after the other record, so it is certain to be row 1 of the list and of
        // the order.
        addLack({ QStringLiteral("DEMAND"), 7, 0, QStringLiteral("C09"), QStringLiteral("ST"), QStringLiteral("22+"),
            QStringLiteral("user1"), QDateTime(QDate(2026, 12, 2), QTime(10, 0)) });
        f.search(QString());
        f.select({ 0, 1 });
        ScriptedAnswerer boxes;
        ModalScript modal;
        // Not installed yet: the user is told so.
        f.tab().btnmodifyClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("采购入库单界面尚未安装，暂时不能使用此功能") });

        PurchaseStandIn standIn;
        // The factory hands out the address of a local object, the same one at each opening. What
        // one case leaves in it is therefore still there for the next, unless the order is cleared
        // first.
        screens::registerScreen(
            QStringLiteral("Order_addStockForm"), [&standIn] { return &standIn; }, {}, false);
        struct Case {
            int type;
            QStringList codes;
            QString cost;
            QString price;
        };
        // Code 1001 releases the cost and 1002 the list price, each without the other; type 1 gets
        // both. A price the user may not see is passed as 0, not left blank.
        for (const Case& c : QList<Case> { { 0, {}, QStringLiteral("0"), QStringLiteral("0") },
                 { 0, { QStringLiteral("1001") }, QStringLiteral("1.5"), QStringLiteral("0") },
                 { 0, { QStringLiteral("1002") }, QStringLiteral("0"), QStringLiteral("2.5") },
                 { 1, {}, QStringLiteral("1.5"), QStringLiteral("2.5") } }) {
            signInUser(2, c.type, {}, c.codes);
            f.tab().btnmodifyClick();
            QCOMPARE(modal.shown().last(), QStringLiteral("Order_addStockForm"));
            // The three empty rows of a cleared order stay after the rows added.
            QCOMPARE(standIn.grid->RowCount(), 5);
            QCOMPARE(gridRow(standIn.grid, 0, 14),
                (QStringList { QStringLiteral("AUTO"), QStringLiteral("TI"), QStringLiteral("SOP-8"),
                    QStringLiteral("5"), QStringLiteral("21+"), QStringLiteral("盘装"), c.cost, c.price, QString(),
                    QString(), QString(), QString(), QStringLiteral("急"), QString() }));
            QCOMPARE(standIn.grid->Cells(3, 1), QStringLiteral("7"));
            // The customer's code of the entered record is no supplier.
            QCOMPARE(standIn.code->text(), QStringLiteral("S01"));
        }
        QVERIFY(logTexts().contains(QStringLiteral("执行缺货管理里的补货入库")));
        QCOMPARE(count(QStringLiteral("select count(*) from IClack")), 2); // records unchanged
        // Removed while standIn still exists, so the registry never holds a factory for a
        // destroyed object.
        screens::unregisterScreen(QStringLiteral("Order_addStockForm"));
    }

    void entryCustomer_data() { TestDb::addBackendRows(); }
    void entryCustomer()
    {
        FIXTURE(f);
        TModelcustomer c;
        c.CompanyCode = QStringLiteral("K001");
        c.CompanyName = QStringLiteral("华南电子");
        c.LinkMan = QStringLiteral("李四");
        c.Phone = QStringLiteral("0755-1");
        c.Fax = QStringLiteral("0755-2");
        c.Address = QStringLiteral("深圳");
        c.CustomerType = 1;
        QVERIFY(BllCustomer::AddCustomer(c));
        // The supplier is a copy with the same name, address and contacts, so only its code and
        // CustomerType set it apart. The guid is cleared so that the copy does not carry the key
        // of the first record.
        TModelcustomer supplier = c;
        supplier.CustomerGuid.clear();
        supplier.CompanyCode = QStringLiteral("G001");
        supplier.CustomerType = 2;
        QVERIFY(BllCustomer::AddCustomer(supplier));

        TStock_LackAddForm form;
        auto* code = form.findChild<QLineEdit*>(QStringLiteral("EdtCode"));
        auto* name = form.findChild<QLineEdit*>(QStringLiteral("edtName"));
        // Setting the text is enough to start the lookup; no key or button is needed.
        code->setText(QStringLiteral("K001"));
        QCOMPARE(name->text(), QStringLiteral("华南电子"));
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("edtaddress"))->text(), QStringLiteral("深圳"));
        // A code of nobody, or of a supplier, leaves nobody's data behind.
        for (const QString& other : { QStringLiteral("K0019"), QStringLiteral("G001") }) {
            // The valid code is entered first each time so that there is data to wipe. K0019
            // begins with a stored code, which shows that a partial match does not count.
            code->setText(QStringLiteral("K001"));
            code->setText(other);
            QCOMPARE(name->text(), QString());
            QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("EdtMan"))->text(), QString());
        }
        ScriptedAnswerer boxes;
        // The code field still holds G001, and the row has both model and quantity, so the
        // customer alone is what stops the save.
        form.ExcelGrid1()->setRowCount(3);
        form.ExcelGrid1()->setCells(0, 0, QStringLiteral("LM358"));
        form.ExcelGrid1()->setCells(1, 0, QStringLiteral("5"));
        form.btnsubmitClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("客户必须为您的真实客户") });
        QCOMPARE(count(QStringLiteral("select count(*) from IClack")), 0);

        // The picker's choice becomes the code.
        RegisterTradingScreens();
        ModalScript modal;
        modal.on(QStringLiteral("ChoseCustomerForm"), [](QDialog* d) {
            auto* picker = static_cast<TChoseCustomerForm*>(d);
            // The answer depends on how the form opened the picker: only with CustomType 1 is K001
            // returned. Any other value gives G001, and the comparisons below fail.
            picker->currentcode = picker->CustomType == 1 ? QStringLiteral("K001") : QStringLiteral("G001");
            return int(QDialog::Accepted);
        });
        form.codeButton()->trigger();
        QCOMPARE(code->text(), QStringLiteral("K001"));
        QCOMPARE(name->text(), QStringLiteral("华南电子"));
        // The destructor of Fixture deletes only the two stock screens, so this one has to be
        // removed here, while the database is still connected.
        delete screens::existing(QStringLiteral("ChoseCustomerForm"));
    }

    void entrySave_data() { TestDb::addBackendRows(); }
    void entrySave()
    {
        FIXTURE(f);
        TModelcustomer c;
        c.CompanyCode = QStringLiteral("K001");
        c.CompanyName = QStringLiteral("华南电子");
        // Type 3 is accepted as a customer here, just as type 1 is in entryCustomer.
        c.CustomerType = 3;
        QVERIFY(BllCustomer::AddCustomer(c));
        TStock_LackAddForm form;
        ModalScript modal;
        form.show();
        form.findChild<QLineEdit*>(QStringLiteral("EdtCode"))->setText(QStringLiteral("K001"));
        TExcelGrid* g = form.ExcelGrid1();
        // One row more than is filled, so the save also meets a wholly blank row and must pass
        // over it.
        g->setRowCount(6);
        // The columns checked later are 0 for the model, 1 for the quantity, 6 for the expected
        // price and 9 for the rating. Of the five rows three can be stored: LM358, AMS1117 and,
        // once its quantity is mended, TL431.
        const QList<QStringList> rows { { QStringLiteral("LM358"), QStringLiteral("5"), QStringLiteral("TI") },
            { QStringLiteral("NE555"), QString() }, // no quantity: skipped
            { QString(), QStringLiteral("3") }, // no model: skipped
            { QStringLiteral("AMS1117"), QStringLiteral("1.5"), QString(), QString(), QString(), QString(),
                QStringLiteral("0.8"), QString(), QString(), QStringLiteral("高") },
            { QStringLiteral("TL431"), QStringLiteral("-"), QString() } };
        for (int r = 0; r < rows.size(); ++r)
            for (int col = 0; col < rows[r].size(); ++col)
                g->setCells(col, r, rows[r][col]);
        ScriptedAnswerer boxes;
        // A quantity that is no number stops the save before anything is stored.
        form.btnsubmitClick();
        // The message counts rows from one, so grid row 4 is named as row 5.
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("第5行的数量“-”不是数字，未保存任何记录") });
        // LM358 stands before the bad row and is valid, yet it is not stored either: the rows are
        // checked first and written afterwards.
        QCOMPARE(count(QStringLiteral("select count(*) from IClack")), 0);
        g->setCells(1, 4, QStringLiteral("2"));
        boxes.clear();
        form.btnsubmitClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("保存成功") });
        QCOMPARE(count(QStringLiteral("select count(*) from IClack where LackType = 0 and CompanyCode = 'K001' and "
                                      "CompanyName = :n"),
                     { { QStringLiteral("n"), QStringLiteral("华南电子") } }),
            3);
        QCOMPARE(count(QStringLiteral("select count(*) from IClack where PModel = 'AMS1117' and ExpectPrice = 0.8 and "
                                      "LackLevel = :l and PQuantity = 1.5"),
                     { { QStringLiteral("l"), QStringLiteral("高") } }),
            1);
        QCOMPARE(logTexts().last(), QStringLiteral("添加缺货记录完成"));
        QVERIFY(!form.isVisible());

        // Nothing to store: said so, nothing logged.
        const int logs = int(logTexts().size());
        form.show();
        QCOMPARE(g->Cells(0, 0), QString()); // the rows start empty at each showing
        boxes.clear();
        form.btnsubmitClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("请至少录入一行型号和数量") });
        QCOMPARE(logTexts().size(), logs);
    }

    // Runs without a Fixture and so without a data function: typing and the rating picker are
    // exercised with no test database set up.
    void entryTyping()
    {
        TStock_LackAddForm form;
        form.resize(900, 300);
        form.show();
        QApplication::processEvents();
        TExcelGrid* g = form.ExcelGrid1();
        // Far more rows than fit in a window 300 pixels high, so that the grid can really scroll
        // by 100 later.
        g->setRowCount(40);
        // Typing a point into an empty quantity cell is refused; 1, point, 5 gives 1.5.
        g->setCol(1);
        g->setRow(0);
        g->setFocus();
        QTest::keyClicks(g, QStringLiteral("."));
        // Return ends the editing, so the comparison sees what the cell finally holds and not the
        // text of an open editor.
        QTest::keyClick(g, Qt::Key_Return);
        QCOMPARE(g->Cells(1, 0), QString());
        // The cell is chosen again so that the second entry does not depend on where Return left
        // the cursor.
        g->setCol(1);
        g->setRow(0);
        // The keys arrive one by one, so the rule for quantities must let the unfinished text 1.
        // through on the way to 1.5.
        QTest::keyClicks(g, QStringLiteral("1.5"));
        QTest::keyClick(g, Qt::Key_Return);
        QCOMPARE(g->Cells(1, 0), QStringLiteral("1.5"));

        // The rating picker over row 2, column 9, moving as the grid scrolls.
        g->setCol(9);
        g->setRow(2);
        g->OnClick(g);
        QComboBox* box = form.LevelBox();
        QVERIFY(box->isVisible());
        const TGridRect cell = g->CellClientRect(9, 2);
        // The geometry of a widget is relative to its parent, so this holds only while the box's
        // parent has the same origin as the cell rectangles of the grid.
        QCOMPARE(box->geometry().topLeft(), QPoint(cell.Left, cell.Top));
        box->setCurrentIndex(1);
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so the test sends the signal itself to have the rating written to the cell.
        emit box->activated(1);
        QCOMPARE(g->Cells(9, 2), QStringLiteral("高"));
        g->setVertOffset(100);
        QApplication::processEvents();
        const TGridRect moved = g->CellClientRect(9, 2);
        QCOMPARE(box->geometry().top(), moved.Top);
        // Proves that the cell really moved. Without this, a box that stayed in place over a grid
        // that had not scrolled would pass the comparison above.
        QVERIFY(moved.Top != cell.Top);
    }

    void registeredScreens()
    {
        RegisterStockScreens();
        for (const char* name : { "Stock_lackForm", "Stock_LackAddForm", "StockImportForm", "Stock_OutputForm",
                 "Stock_CleanForm", "Stock_ManageForm", "ReplaceCodeForm", "StockHistoryCount_Form" })
            QVERIFY2(screens::isRegistered(QLatin1String(name)), name);
        // A right is written as the form's name followed directly by the button's name. The user
        // is of type 0 and holds this one right, so Checkrule must leave btndelete enabled and
        // disable the other two.
        signInUser(3, 0, { QStringLiteral("Stock_lackFormbtndelete") }, {});
        TStock_lackForm tab;
        ScreenRules::Checkrule(&tab);
        QVERIFY(tab.findChild<QPushButton*>(QStringLiteral("btndelete"))->isEnabled());
        QVERIFY(!tab.findChild<QPushButton*>(QStringLiteral("btnmodify"))->isEnabled());
        QVERIFY(!tab.findChild<QPushButton*>(QStringLiteral("btnadd"))->isEnabled());
        // No Fixture is used here to reset the signed-in user on leaving, so the test does it
        // itself.
        ResetLoginGlobals();
    }
};

// Supplies a main function with a QApplication, which the widgets need. The moc file is included
// after it because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(TestStockLack)
#include "tst_stocklack.moc"
