// The company editor and the company picker on both back ends, headless:
// adding, changing and viewing a company with its contacts, duplicate codes,
// the owner kept on a change, the view mode of a company one does not own,
// and the picker's search by each field, its choice and its creation.
#include "core/GlobalUnit.h"
#include "core/bll/CustomerUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/shell/MainUnit.h"
#include "platform/Clock.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/TradingScreens.h"
#include "trading/customers/ChoseCustomerUnit.h"
#include "trading/customers/CustomerEditUnit.h"
#include "trading/orders/Order_AddSellUnit.h"

#include "controls/ExcelGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace
{

/// Stores a company as the signed-in user; its GUID.
QString addCompany(const QString& code, const QString& name, int type, const QString& linkman = {},
    const QString& phone = {}, const QStringList& contacts = {})
{
    // AddCustomer fills in the GUID on this same object, so CustomerGuid may be read only after it
    // has succeeded. The owner is whoever is signed in at that moment; a case that needs another
    // owner must sign that user in before calling.
    TModelcustomer c;
    c.CompanyCode = code;
    c.CompanyName = name;
    c.CustomerType = type;
    c.LinkMan = linkman;
    c.Phone = phone;
    // The rating is fixed, so a case that loads such a company can expect "高级" in the rating box
    // without setting it.
    c.CustomerLevel = QStringLiteral("高级");
    // A failed insert gives an empty GUID instead of stopping the case; a caller that needs the
    // company has to check the result itself.
    if (!BllCustomer::AddCustomer(c))
        return {};
    QList<TModelCustomerMan> men;
    for (const QString& n : contacts) {
        TModelCustomerMan m;
        m.Name = n;
        // The telephone is made from the name, so contact "甲" gets "甲-tel" and two contacts do not
        // share a number.
        m.Telephone = n + QStringLiteral("-tel");
        m.CustomerGUID = c.CustomerGuid;
        men << m;
    }
    // AddLinkManList is called only when there are contacts; a company stored with the default
    // argument has no rows in the contact table.
    if (!men.isEmpty())
        BllCustomer::AddLinkManList(men);
    return c.CustomerGuid;
}

// Reads the contacts back through the business layer and sorts the names, so a comparison does not
// hang on the order in which a back end returns the rows.
QStringList contactNames(const QString& guid)
{
    QStringList names;
    for (const TModelCustomerMan& m : BllCustomer::GetLinkManlist(guid))
        names << m.Name;
    names.sort();
    return names;
}

/// The editor as the main window's "新增…资料" items open it.
void openForAdding(TCustomerEditFrm& f, int type)
{
    // Mode and type are set before ClearallText and show, because the title and the text of the
    // check box depend on them. Type 2, for example, gives "供应商资料" and "也是我们的客户".
    f.ModiType = 1;
    f.CustomType = type;
    f.ClearallText();
    f.show();
}

} // namespace

// Every case runs once for each row that TestDb::addBackendRows supplies and builds a database of
// its own from the fetched backend value. The fixture is declared before the forms, so the forms
// are destroyed while the database still exists.
class TestCustomerEdit : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The login globals outlive a case, so they are reset before each data row. User 7 is then
        // signed in with 0 as the last argument, an ordinary user; cases that need the
        // administrator pass 1.
        ResetLoginGlobals();
        TradingFixture::signIn(7, QStringLiteral("张三"), 0);
    }

    void editorAdds_data() { TestDb::addBackendRows(); }
    void editorAdds()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        // Stands in for the user at message boxes: it records each text and caption and hands out
        // the queued answers in order. Without it a box would wait for a click that does not come
        // in a headless run.
        ScriptedAnswerer boxes;
        TCustomerEditFrm editor;
        openForAdding(editor, 2);
        QCOMPARE(editor.windowTitle(), QStringLiteral("供应商资料"));
        QCOMPARE(child<QCheckBox>(&editor, "IsProviderChk")->text(), QStringLiteral("也是我们的客户"));
        QCOMPARE(editor.contactGrid()->RowCount(), 2);
        QVERIFY(child<QPushButton>(&editor, "BtnSubmit")->isVisible());

        // Code and name are required (blank after trimming).
        edit(&editor, "edtCode")->setText(QStringLiteral("   "));
        // Only the code is complained about here although the name is empty too: the checks stop
        // at the first failure. That is why two clicks give exactly two texts, code first and name
        // second.
        child<QPushButton>(&editor, "BtnSubmit")->click();
        edit(&editor, "edtCode")->setText(QStringLiteral("  S01 "));
        child<QPushButton>(&editor, "BtnSubmit")->click();
        QCOMPARE(boxes.texts(), (QStringList { QStringLiteral("编码必须输入"), QStringLiteral("名称必须输入") }));
        QCOMPARE(boxes.shown().value(0).caption, QStringLiteral("警告"));
        // Both refusals must come before any write, so the table is still empty.
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer")), 0);
        boxes.clear();

        edit(&editor, "edtName")->setText(QStringLiteral(" 深圳供应 "));
        edit(&editor, "edtphone")->setText(QStringLiteral("0755-1"));
        // The rating is picked by position; index 2 is the entry "普通" that the stored company is
        // compared with below.
        child<QComboBox>(&editor, "LevelBox")->setCurrentIndex(2);
        // With CustomType 2 a ticked box means the company is a customer as well, which is stored
        // as type 3. Left unticked it would be stored as 2.
        child<QCheckBox>(&editor, "IsProviderChk")->setChecked(true);
        TExcelGrid* grid = editor.contactGrid();
        // setCells takes the column first and the row second. Column 0 is the name, 2 the
        // telephone and 6 the Msn field, as the stored contact shows further down.
        grid->setCells(0, 0, QStringLiteral("王五"));
        grid->setCells(2, 0, QStringLiteral("0755-2"));
        grid->setCells(6, 0, QStringLiteral("msn"));
        grid->setCells(0, 1, QStringLiteral("  ")); // no name: the row is dropped
        grid->setCells(3, 1, QStringLiteral("139"));
        // One click on save raises two boxes, so two answers have to wait in this order; the
        // second decides whether the editor stays open for another company.
        boxes.queue(QMessageBox::Ok); // 保存成功
        boxes.queue(QMessageBox::Ok); // 继续添加
        child<QPushButton>(&editor, "BtnSubmit")->click();
        QCOMPARE(boxes.texts(), (QStringList { QStringLiteral("保存成功"), QStringLiteral("是否需要继续添加？") }));
        // The lookup asks for list 2 and still finds a company of type 3, because a company of
        // both kinds belongs to both lists. The code is given trimmed, as it was stored.
        const TModelcustomer stored = BllCustomer::GetCustomerByCode(QStringLiteral("S01"), 2);
        QCOMPARE(stored.CompanyName, QStringLiteral("深圳供应"));
        QCOMPARE(stored.CompanyCode, QStringLiteral("S01"));
        QCOMPARE(stored.CustomerType, 3);
        QCOMPARE(stored.CustomerLevel, QStringLiteral("普通"));
        QCOMPARE(stored.Phone, QStringLiteral("0755-1"));
        QCOMPARE(stored.AddUserID, 7);
        QCOMPARE(stored.AddUserName, QStringLiteral("张三"));
        const QList<TModelCustomerMan> men = BllCustomer::GetLinkManlist(stored.CustomerGuid);
        QCOMPARE(men.size(), 1);
        QCOMPARE(men[0].Name, QStringLiteral("王五"));
        QCOMPARE(men[0].Telephone, QStringLiteral("0755-2"));
        QCOMPARE(men[0].Msn, QStringLiteral("msn"));
        // The length of a GUID written with braces: 32 hexadecimal digits, 4 hyphens and 2 braces.
        // The contact was entered without one, so saving must have supplied it.
        QCOMPARE(men[0].CustomerContactGUID.size(), 38);
        // Adding and changing leave the same log text. The exact list also shows that one save
        // writes one entry.
        QCOMPARE(logTexts(), QStringList { QStringLiteral("编辑供应商资料") });
        // The log names the company as it was stored: trimmed.
        QCOMPARE(f.count(QStringLiteral("select count(*) from OperationLog where OldData = :d"),
                     { { QStringLiteral("d"), QStringLiteral("名称深圳供应") } }),
            1);

        // Going on adding: an empty editor that starts again from the first
        // rating and an unticked box.
        QVERIFY(editor.isVisible());
        // The mode has to stay 1 after the question is answered with Ok; otherwise the next save
        // would be taken for a change of the company just stored.
        QCOMPARE(editor.ModiType, 1);
        QVERIFY(edit(&editor, "edtCode")->text().isEmpty());
        QVERIFY(grid->Cells(0, 0).isEmpty());
        QCOMPARE(child<QComboBox>(&editor, "LevelBox")->currentIndex(), 0);
        QVERIFY(!child<QCheckBox>(&editor, "IsProviderChk")->isChecked());

        // A code another company of the same list has is refused, letter
        // case ignored; a company of both kinds is on both lists.
        boxes.clear();
        edit(&editor, "edtCode")->setText(QStringLiteral("s01"));
        edit(&editor, "edtName")->setText(QStringLiteral("另一家"));
        child<QPushButton>(&editor, "BtnSubmit")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("编码已经存在") });
        // Only the type is switched and the refused input stays in the form. S01 was stored as
        // type 3, so it blocks the code on the customer list just as it did on the supplier list.
        editor.CustomType = 1;
        boxes.clear();
        child<QPushButton>(&editor, "BtnSubmit")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("编码已经存在") });
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer")), 1);

        // A code only the other list has is accepted.
        addCompany(QStringLiteral("C09"), QStringLiteral("只是客户"), 1);
        // The name "另一家" is still in the form, since a refused save clears nothing; only the code
        // has to be entered anew.
        editor.CustomType = 2;
        edit(&editor, "edtCode")->setText(QStringLiteral("C09"));
        boxes.clear();
        boxes.queue(QMessageBox::Ok);
        boxes.queue(QMessageBox::Cancel); // no more adding: the editor closes
        child<QPushButton>(&editor, "BtnSubmit")->click();
        QCOMPARE(boxes.texts(), (QStringList { QStringLiteral("保存成功"), QStringLiteral("是否需要继续添加？") }));
        QVERIFY(!editor.isVisible());
        // One row is the customer stored by addCompany, the other the supplier saved by the
        // editor. A code is unique within a list, not within the table.
        QCOMPARE(f.count(QStringLiteral("select count(*) from Customer where CompanyCode = 'C09'")), 2);
    }

    void editorModifies_data() { TestDb::addBackendRows(); }
    void editorModifies()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        // A fixed creation time that the later save cannot produce by chance. If the change
        // overwrote CreateTime, the comparison with this value would fail.
        const QDateTime created(QDate(2026, 1, 5), QTime(9, 30));
        QString guid;
        {
            // The clock is fixed for this block only, so the change made further down is stamped
            // with another time than the creation.
            FixedClock clock(created);
            guid = addCompany(QStringLiteral("M01"), QStringLiteral("老名字"), 3, QStringLiteral("李四"), {},
                { QStringLiteral("甲"), QStringLiteral("乙") });
        }
        // Type 2 puts M02 on the supplier list, the one the editor checks with CustomType 2. A
        // plain customer of that code would not be in the way.
        addCompany(QStringLiteral("M02"), QStringLiteral("别家"), 2);
        // An administrator changes a company someone else owns.
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        ScriptedAnswerer boxes;
        TCustomerEditFrm editor;
        // The order matters: mode and type first, then emptying, then loading. ClearallText after
        // LoadCustomer would wipe the fields just filled.
        editor.ModiType = 2;
        editor.CustomType = 2;
        editor.ClearallText();
        editor.LoadCustomer(guid);
        editor.show();
        QCOMPARE(editor.ModiType, 2);
        QCOMPARE(edit(&editor, "edtName")->text(), QStringLiteral("老名字"));
        QCOMPARE(edit(&editor, "edtman")->text(), QStringLiteral("李四"));
        QCOMPARE(child<QComboBox>(&editor, "LevelBox")->currentText(), QStringLiteral("高级"));
        // A company of both kinds opened from the supplier side.
        QVERIFY(child<QCheckBox>(&editor, "IsProviderChk")->isChecked());
        QCOMPARE(child<QCheckBox>(&editor, "IsProviderChk")->text(), QStringLiteral("也是我们的客户"));
        TExcelGrid* grid = editor.contactGrid();
        QCOMPARE(grid->RowCount(), 2);
        // The two contacts may be loaded in either order, so they are sorted before the
        // comparison. By code point "乙" comes before "甲".
        QStringList shown { grid->Cells(0, 0), grid->Cells(0, 1) };
        shown.sort();
        QCOMPARE(shown, (QStringList { QStringLiteral("乙"), QStringLiteral("甲") }));

        // A code another company of the list has is refused.
        edit(&editor, "edtCode")->setText(QStringLiteral("M02"));
        child<QPushButton>(&editor, "BtnSubmit")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("编码已经存在") });
        boxes.clear();

        // Entering the company's own code again must pass: the duplicate check may not count the
        // company that is being changed.
        edit(&editor, "edtCode")->setText(QStringLiteral("M01"));
        edit(&editor, "edtName")->setText(QStringLiteral("新名字"));
        // Taking the tick away on the supplier side turns type 3 into 2, so the company leaves the
        // customer list.
        child<QCheckBox>(&editor, "IsProviderChk")->setChecked(false);
        // One contact is replaced and the other loses its name, which drops its row. Of two
        // contacts one, "丙", is left.
        grid->setCells(0, 0, QStringLiteral("丙"));
        grid->setCells(0, 1, QString());
        child<QPushButton>(&editor, "BtnSubmit")->click();
        // A change raises a single box. The question about going on belongs to adding, so no
        // second answer is needed and the editor closes by itself.
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("保存成功") });
        QVERIFY(!editor.isVisible());
        const TModelcustomer stored = BllCustomer::GetCustomer(guid);
        QCOMPARE(stored.CompanyName, QStringLiteral("新名字"));
        QCOMPARE(stored.CustomerType, 2);
        // Owner and creation time stay; the change is stamped.
        QCOMPARE(stored.AddUserID, 7);
        QCOMPARE(stored.AddUserName, QStringLiteral("张三"));
        QCOMPARE(stored.CreateTime, created);
        QCOMPARE(stored.UpdateUserid, 1);
        QCOMPARE(contactNames(guid), QStringList { QStringLiteral("丙") });
        // Counts the whole table, not just this company's contacts, so a former contact left
        // behind under any GUID would show up.
        QCOMPARE(f.count(QStringLiteral("select count(*) from CustomerMan")), 1);
        QCOMPARE(logTexts(), QStringList { QStringLiteral("编辑供应商资料") });
        QCOMPARE(f.count(QStringLiteral("select count(*) from OperationLog where OperateType = 2")), 1);

        // A company without contacts keeps none after a change.
        editor.ModiType = 2;
        editor.ClearallText();
        editor.LoadCustomer(guid);
        editor.contactGrid()->setCells(0, 0, QString());
        boxes.clear();
        child<QPushButton>(&editor, "BtnSubmit")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("保存成功") });
        QVERIFY(contactNames(guid).isEmpty());
        editor.ModiType = 2;
        editor.ClearallText();
        editor.LoadCustomer(guid);
        boxes.clear();
        child<QPushButton>(&editor, "BtnSubmit")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("保存成功") });
    }

    void editorViewsAndLimitsToOwner_data() { TestDb::addBackendRows(); }
    void editorViewsAndLimitsToOwner()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        // Stored while user 7 is signed in, so for user 8, who signs in next, it is someone else's
        // company.
        const QString mine = addCompany(QStringLiteral("V01"), QStringLiteral("我的客户"), 2);
        TradingFixture::signIn(8, QStringLiteral("李四"), 0);
        addCompany(QStringLiteral("V02"), QStringLiteral("他的"), 2);
        ScriptedAnswerer boxes;
        RegisterTradingScreens();

        // The stock query's supplier button: modify mode asked for, through
        // the screen registry.
        auto open = [](const QString& code) {
            // The registry sets the properties before handing out the screen, and the two slots
            // are called by name, so an opener needs no knowledge of the class. A renamed slot or
            // property would go unnoticed by the compiler and fail here.
            QWidget* w = screens::prepared(QStringLiteral("CustomerEditFrm"),
                { { QStringLiteral("ModiType"), 2 }, { QStringLiteral("CustomType"), 2 } });
            QMetaObject::invokeMethod(w, "ClearallText");
            QMetaObject::invokeMethod(w, "LoadCustomerByCode", Q_ARG(QString, code));
            w->show();
            return static_cast<TCustomerEditFrm*>(w);
        };
        TCustomerEditFrm* editor = open(QStringLiteral("V02"));
        QCOMPARE(editor->ModiType, 2); // his own company
        QVERIFY(!edit(editor, "edtName")->isReadOnly());
        editor->hide();
        // Opening one's own company for a change writes no log entry; the entry for viewing
        // appears only in the case below.
        QVERIFY(logTexts().isEmpty());

        // Someone else's company is shown, not changed.
        editor = open(QStringLiteral("V01"));
        // Mode 2 was asked for, but V01 belongs to user 7 and user 8 is no administrator, so
        // loading lowers the mode to 3.
        QCOMPARE(editor->ModiType, 3);
        QCOMPARE(edit(editor, "edtName")->text(), QStringLiteral("我的客户"));
        // findChildren also returns objects of classes derived from QLineEdit. The condition
        // demands read-only of plain QLineEdit objects and lets derived ones pass either way.
        for (QLineEdit* e : editor->findChildren<QLineEdit*>())
            QVERIFY(e->isReadOnly() || e->metaObject() != &QLineEdit::staticMetaObject);
        for (QPlainTextEdit* m : editor->findChildren<QPlainTextEdit*>())
            QVERIFY(m->isReadOnly());
        QVERIFY(editor->contactGrid()->ReadOnly());
        QVERIFY(!child<QComboBox>(editor, "LevelBox")->isEnabled());
        QVERIFY(!child<QCheckBox>(editor, "IsProviderChk")->isEnabled());
        QVERIFY(!child<QPushButton>(editor, "BtnSubmit")->isVisible());
        QCOMPARE(logTexts(), QStringList { QStringLiteral("查看供应商资料") });
        // However the save is reached in view mode, nothing is written.
        QVERIFY(QMetaObject::invokeMethod(editor, "BtnSubmitClick"));
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(logTexts(), QStringList { QStringLiteral("查看供应商资料") });
        editor->hide();

        // An administrator changes it.
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        editor = open(QStringLiteral("V01"));
        // This follows a view of the same company, so the locks on the fields, the rating box and
        // the check box must be lifted again, not just left unset.
        QCOMPARE(editor->ModiType, 2);
        QVERIFY(!edit(editor, "edtName")->isReadOnly());
        QVERIFY(child<QComboBox>(editor, "LevelBox")->isEnabled());
        editor->hide();

        // An unknown code: a new company with that code, from the first
        // rating and an unticked box.
        child<QComboBox>(editor, "LevelBox")->setCurrentIndex(2);
        child<QCheckBox>(editor, "IsProviderChk")->setChecked(true);
        editor = open(QStringLiteral("NEW9"));
        QCOMPARE(child<QComboBox>(editor, "LevelBox")->currentIndex(), 0);
        QVERIFY(!child<QCheckBox>(editor, "IsProviderChk")->isChecked());
        // Mode 2 was asked for here too; since no company has the code, the editor switches to
        // adding and keeps the code as its input.
        QCOMPARE(editor->ModiType, 1);
        QCOMPARE(edit(editor, "edtCode")->text(), QStringLiteral("NEW9"));
        edit(editor, "edtName")->setText(QStringLiteral("新供应商"));
        boxes.queue(QMessageBox::Ok);
        boxes.queue(QMessageBox::Cancel);
        child<QPushButton>(editor, "BtnSubmit")->click();
        QCOMPARE(BllCustomer::GetCustomerByCode(QStringLiteral("NEW9"), 2).CompanyName, QStringLiteral("新供应商"));
        // An empty GUID would mean that V01 was not stored.
        QVERIFY(!mine.isEmpty());
        // The editor has no parent here and is deleted by hand while the fixture's database is
        // still there.
        delete editor;
        unregisterTradingScreens();
    }

    void mainWindowRoads_data() { TestDb::addBackendRows(); }
    void mainWindowRoads()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        RegisterTradingScreens();
        // The hidden "新增客户资料" and "新增供应商资料" items open the real
        // editor in add mode, emptied, modally.
        ModalScript modal;
        QStringList seen;
        // The handler runs in place of the user's work in the dialog of that object name, and its
        // return value is the dialog's result. A dialog without a handler, such as the sales order
        // below, is just recorded.
        modal.on(QStringLiteral("CustomerEditFrm"), [&seen](QDialog* d) {
            auto* e = static_cast<TCustomerEditFrm*>(d);
            // Joined as mode/type/code, so an empty code leaves a trailing slash: "1/1/" for a
            // customer and "1/2/" for a supplier.
            seen << QStringLiteral("%1/%2/%3").arg(e->ModiType).arg(e->CustomType).arg(edit(e, "edtCode")->text());
            // Text left behind on purpose: if the second opening did not empty the editor, the
            // second entry would read "1/2/left over".
            edit(e, "edtCode")->setText(QStringLiteral("left over"));
            return int(QDialog::Rejected);
        });
        TMainForm form;
        form.btnaddCustomerClick();
        form.btnaddProviderClick();
        QCOMPARE(seen, (QStringList { QStringLiteral("1/1/"), QStringLiteral("1/2/") }));
        QCOMPARE(modal.shown(), (QStringList { QStringLiteral("CustomerEditFrm"), QStringLiteral("CustomerEditFrm") }));
        // The hidden "新增销售单" opens the sales order screen as it stands.
        form.btnaddsaleorderClick();
        QCOMPARE(modal.shown().last(), QStringLiteral("Order_AddSellForm"));
        QVERIFY(Order_AddSellForm);
        QCOMPARE(Order_AddSellForm->opertype, OTAdd);
        // Both screens are reached through globals and stay alive after closing, so they are
        // deleted here before the fixture goes.
        delete Order_AddSellForm;
        delete CustomerEditFrm;
        unregisterTradingScreens();
    }

    void pickerSearches_data() { TestDb::addBackendRows(); }
    void pickerSearches()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        addCompany(
            QStringLiteral("C1"), QStringLiteral("华强电子"), 1, QStringLiteral("李四"), QStringLiteral("0755-8888"));
        addCompany(
            QStringLiteral("C2"), QStringLiteral("深圳_科技"), 3, QStringLiteral("王五"), QStringLiteral("021-1234"));
        addCompany(
            QStringLiteral("S1"), QStringLiteral("供应商甲"), 2, QStringLiteral("王六"), QStringLiteral("0755-7777"));
        addCompany(QStringLiteral("C3"), QStringLiteral("无电话"), 1);
        ScriptedAnswerer boxes;
        TChoseCustomerForm picker;
        // Set before show, since showing already searches and takes both the title and the list
        // from the type.
        picker.CustomType = 1;
        picker.show();
        QCOMPARE(picker.windowTitle(), QStringLiteral("选择客户"));
        // Reads the picker's current result at each call, sorted so that the order of the rows
        // plays no part.
        auto codes = [&picker] {
            QStringList list;
            for (const TModelcustomer& c : picker.found())
                list << c.CompanyCode;
            list.sort();
            return list;
        };
        auto* list = child<QListWidget>(&picker, "CompanyList");
        // The search at showing: every customer (of type 1 or 3).
        QCOMPARE(codes(), (QStringList { QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3") }));
        QCOMPARE(list->count(), 3);

        // The kind is the position in the search box: 0 code, 1 name, 2 contact person, 3 phone.
        struct Case {
            int kind;
            QString key;
            QStringList expected;
        };
        // The key may stand anywhere in the field and letter case is ignored: "c" finds C1, C2 and
        // C3, "2" finds C2. "王" gives C2 alone although S1 has a 王六, because S1 is only a
        // supplier. An empty key also finds C3, which has no phone.
        const QList<Case> cases {
            { 0, QStringLiteral("c"), { QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3") } },
            { 0, QStringLiteral("2"), { QStringLiteral("C2") } },
            { 1, QStringLiteral("华强"), { QStringLiteral("C1") } },
            { 1, QStringLiteral("_"), { QStringLiteral("C2") } }, // a typed wildcard is a plain character
            { 1, QStringLiteral("%"), {} },
            { 2, QStringLiteral("王"), { QStringLiteral("C2") } },
            { 3, QStringLiteral("0755"), { QStringLiteral("C1") } },
            { 3, QString(), { QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3") } },
            { 0, QStringLiteral("S1"), {} },
        };
        for (const Case& c : cases) {
            // The field is chosen before the key is entered, so the search started by the text
            // already uses the right field. The button then searches again, which must give the
            // same rows.
            child<QComboBox>(&picker, "FindTypeBox")->setCurrentIndex(c.kind);
            edit(&picker, "KeyEdit")->setText(c.key); // each keystroke searches
            child<QPushButton>(&picker, "FindBtn")->click();
            QCOMPARE(codes(), c.expected);
            QCOMPARE(list->count(), c.expected.size());
            // Creating is offered only when the search finds nothing, so the button's state is the
            // reverse of having results.
            QCOMPARE(child<QPushButton>(&picker, "SaveBtn")->isEnabled(), c.expected.isEmpty());
        }
        // One more letter that finds a company disables "保存" again.
        child<QComboBox>(&picker, "FindTypeBox")->setCurrentIndex(0);
        edit(&picker, "KeyEdit")->setText(QStringLiteral("C1X"));
        QVERIFY(child<QPushButton>(&picker, "SaveBtn")->isEnabled());
        edit(&picker, "KeyEdit")->setText(QStringLiteral("C1"));
        QVERIFY(!child<QPushButton>(&picker, "SaveBtn")->isEnabled());

        // A click shows the company, a double click chooses it.
        list->setCurrentRow(0);
        // Setting the current row does not emit itemClicked, so the signal is sent by hand. The
        // last key was "C1", which makes row 0 that company.
        emit list->itemClicked(list->item(0));
        QCOMPARE(edit(&picker, "edtname")->text(), QStringLiteral("华强电子"));
        QCOMPARE(edit(&picker, "edttel")->text(), QStringLiteral("0755-8888"));
        emit list->itemDoubleClicked(list->item(0));
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.currentcode, QStringLiteral("C1"));
        QVERIFY(boxes.shown().isEmpty());

        // Showing again starts empty.
        picker.CustomType = 2;
        // The key "C1" from the last search has to be gone as well: with it neither C2 nor S1
        // would be listed.
        picker.show();
        QCOMPARE(picker.windowTitle(), QStringLiteral("选择供应商"));
        QVERIFY(picker.currentcode.isEmpty());
        QVERIFY(edit(&picker, "edtname")->text().isEmpty());
        QCOMPARE(codes(), (QStringList { QStringLiteral("C2"), QStringLiteral("S1") }));
    }

    void pickerCreates_data() { TestDb::addBackendRows(); }
    void pickerCreates()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        addCompany(QStringLiteral("S1"), QStringLiteral("供应商甲"), 2);
        addCompany(QStringLiteral("C1"), QStringLiteral("客户甲"), 1);
        ScriptedAnswerer boxes;
        TChoseCustomerForm picker;
        picker.CustomType = 2;
        picker.show();
        // A search without a result is what enables the save button; click does nothing on a
        // disabled button.
        edit(&picker, "KeyEdit")->setText(QStringLiteral("nothing"));
        QVERIFY(child<QPushButton>(&picker, "SaveBtn")->isEnabled());

        // Three clicks meet three checks in turn: no code, no name, then a code already on the
        // supplier list. " S1 " counts as S1, so the code is trimmed before it is compared.
        child<QPushButton>(&picker, "SaveBtn")->click();
        edit(&picker, "edtcode")->setText(QStringLiteral(" S1 "));
        child<QPushButton>(&picker, "SaveBtn")->click();
        edit(&picker, "edtname")->setText(QStringLiteral("新供应商"));
        child<QPushButton>(&picker, "SaveBtn")->click();
        QCOMPARE(boxes.texts(),
            (QStringList {
                QStringLiteral("编码必须输入"), QStringLiteral("名称必须输入"), QStringLiteral("编码已经存在") }));
        QVERIFY(picker.isVisible());

        // A code only a customer has makes a second company of that code.
        edit(&picker, "edtcode")->setText(QStringLiteral(" C1 "));
        edit(&picker, "edttel")->setText(QStringLiteral("0755-1"));
        child<QPushButton>(&picker, "SaveBtn")->click();
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.currentcode, QStringLiteral("C1"));
        // Two companies now have the code C1. Asking for list 2 returns the new supplier and not
        // the older customer.
        const TModelcustomer made = BllCustomer::GetCustomerByCode(QStringLiteral("C1"), 2);
        QCOMPARE(made.CompanyName, QStringLiteral("新供应商"));
        QCOMPARE(made.CustomerType, 2);
        QCOMPARE(made.CompanyCode, QStringLiteral("C1"));
        QCOMPARE(made.Phone, QStringLiteral("0755-1"));
        QCOMPARE(made.AddUserID, 7);

        // A creation that cannot be stored is reported; nothing is chosen.
        picker.show();
        // The key has to be entered before the table is renamed, because each change of the key
        // searches the table. Filling in code and name afterwards does not search, so the failure
        // falls on the save.
        edit(&picker, "KeyEdit")->setText(QStringLiteral("zzz"));
        f.pool().ExecAnSql(QStringLiteral("alter table Customer rename to CustomerGone"));
        edit(&picker, "edtcode")->setText(QStringLiteral("N2"));
        edit(&picker, "edtname")->setText(QStringLiteral("存不下"));
        boxes.clear();
        child<QPushButton>(&picker, "SaveBtn")->click();
        // Asks only that this text is among the boxes, so further messages about the lost table do
        // not matter.
        QVERIFY(boxes.texts().contains(QStringLiteral("保存不成功")));
        QVERIFY(picker.isVisible());
        // The last choice was C1; showing the picker again emptied it, and the failed save must
        // not fill it.
        QVERIFY(picker.currentcode.isEmpty());
    }
};

QTEST_MAIN(TestCustomerEdit)
#include "tst_customeredit.moc"
