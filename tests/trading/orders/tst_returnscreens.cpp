// The sales return screens, headless, on both back ends: a return of one
// and of several lines typed on the return screen opened through the screen
// registry, moving the order, the amount due and the stock; quantities past
// the line, typed, pasted or typed in the cell editor, refused at submit; a
// failure in the middle that leaves order and stock as they were and shows
// the order as stored; the returns tab's filters, sums, order, deletion and
// export; the "单价" column by privilege; and the details dialog.
#include "controls/ExcelGrid.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/Utils.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/SaleReturnUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "desk/kit/GridLayout.h"
#include "desk/kit/PagedListModel.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/TextLimit.h"
#include "desk/shell/MainUnit.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "tests/support/SalesLines.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/TradingScreens.h"
#include "trading/orders/Order_QryReturnUnit.h"
#include "trading/orders/Order_ReturnUnit.h"
#include "trading/orders/ReturnDetailUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

namespace
{

// The moment init() hands to platform::setClock. Date filters, return times and log texts are
// computed from it, so a text such as "2026/12/17 10:30:00" can be expected word for word and
// "today" means 17 December 2026.
const QDateTime kNow(QDate(2026, 12, 17), QTime(10, 30));
// storeOrder gives this code to whatever order it stores, so a test that stores an order can look
// for it in the log, the return rows and the tab's list.
const QString kCode = QStringLiteral("CK202612160001");

/// Ten pieces in stock of a part, of the identity the order's lines carry.
void addLineStock(const QString& model)
{
    TModelsimpleIC s;
    s.ICGUID = NewGuidText();
    s.PModel = model;
    s.PProductor = QStringLiteral("ST");
    s.PProductDate = QStringLiteral("11+");
    s.PPackage = QStringLiteral("DIP8");
    s.StoreLocation = QStringLiteral("B2");
    s.CompanyCode = QStringLiteral("S001");
    s.PQuantity = 10;
    s.PCostPrice = 1.5;
    s.PPrice = 3;
    // A failed QVERIFY returns from this helper alone. The test is marked as failed, but its body
    // runs on with the stock line missing, so later stock comparisons may fail as well.
    QVERIFY(BllSimpleIC::AddSimple(false, s));
}

/// A stored sales order at tax rate 17: one line per model, 10 pieces at
/// 2.5 each (29.25 with tax), with stock of each model.
TModelSellOrderEx storeOrder(const QStringList& models)
{
    TModelSellOrderEx o;
    o.SalesOrderGUID = NewGuidText();
    o.OrderCode = kCode;
    o.CompanyCode = QStringLiteral("C001");
    o.CompanyName = QStringLiteral("客户公司");
    o.OrderDate = kNow.addDays(-1);
    o.PayStatus = 2;
    o.TaxRate = 17;
    // One line comes to 10 × 2.5 × 1.17 = 29.25. Two lines therefore start at 58.5 and three at
    // 87.75, the sums from which the tests below subtract what was returned.
    o.NeedPay = 29.25 * double(models.size());
    o.CreateTime = kNow.addDays(-1);
    o.AddUserID = 7;
    o.AddUserName = QStringLiteral("张三");
    for (const QString& m : models) {
        // The stock line goes in before the order does, with 10 pieces for each model. A return
        // must later find this line and raise it, which is what the stockOf comparisons look at.
        addLineStock(m);
        TModelSellOrderDetail d = salesLine(o.SalesOrderGUID, 0);
        d.PModel = m;
        o.Stocks.append(d);
    }
    // QVERIFY expands to a plain return, which does not compile in a function with a result. The
    // lambda gives it a void body; if AddOrder fails, the test is marked as failed and the order
    // object is still handed back.
    [&] { QVERIFY(BllSellOrder().AddOrder(o)); }();
    return o;
}

/// The return screen for an order, opened as the sales tab opens it.
TOrder_ReturnForm* openReturn(const QString& guid)
{
    // The registry finds the screen by name, so initTestCase must have registered the screens
    // first. The cast gives null when the name yields no form of this class, and show() is skipped
    // then; the order GUID travels as a property set before the form appears.
    auto* form = qobject_cast<TOrder_ReturnForm*>(
        screens::prepared(QStringLiteral("Order_ReturnForm"), { { QStringLiteral("SalesOrderGUID"), guid } }));
    if (form)
        form->show();
    return form;
}

/// Types a text into a row's return cell, key by key.
void typeReturn(TExcelGrid* g, int row, const QString& text)
{
    // Because arriving at the cell starts a new typing, a second call replaces the old text: "2"
    // over "1" leaves "2", not "12". An empty text sends no key and leaves the cell as it was,
    // which the one-line case uses for the row it does not return.
    g->setFocus();
    // Moving onto the cell starts a new typing over it.
    g->setCol(0);
    g->setRow(row);
    g->setCol(TOrder_ReturnForm::colReturn);
    QTest::keyClicks(g, text);
}

void submit(QWidget* form)
{
    // click() runs the connected handlers before it returns, so the message boxes, the stored rows
    // and the form's visibility can be compared on the next line. The object name is spelled here
    // as the form must spell it.
    child<QPushButton>(form, "btnSumit")->click();
}

/// A stored return row.
void addReturn(const QString& orderCode, const QDateTime& at, const QString& model, double quantity,
    const QString& companyCode = QStringLiteral("C001"), const QString& companyName = QStringLiteral("客户公司"),
    double price = 2.5)
{
    // Stores the row straight through Add, with no order behind it: both order GUIDs are new ones.
    // The amounts are computed here without rounding, so 2 pieces at 2.5 give 5 and, with tax,
    // 5.85. Product, maker's year and package are fixed; a test that filters on them changes them
    // afterwards by SQL.
    TModelSellReturn r;
    r.SalesReturnGUID = NewGuidText();
    r.CreateTime = at;
    r.PModel = model;
    r.PProductor = QStringLiteral("ST");
    r.PPackage = QStringLiteral("DIP8");
    r.PProductDate = QStringLiteral("11+");
    r.PQuantity = quantity;
    r.PUnit = QStringLiteral("PCS");
    r.Pprice = price;
    r.Amount = quantity * price;
    r.TaxAmount = quantity * price * 1.17;
    r.AddUserid = 7;
    r.AddUsername = QStringLiteral("张三");
    r.Remark = QStringLiteral("坏了");
    r.OrderCode = orderCode;
    r.SalesOrderGUID = NewGuidText();
    r.SalesOrderDetailGUID = NewGuidText();
    r.CompanyCode = companyCode;
    r.CompanyName = companyName;
    QVERIFY(BLLsaleReturn().Add(r));
}

void addCustomer(const QString& code, const QString& name, const QString& address, const QString& phone)
{
    // The pool comes from DataModule1, so a fixture must be up before the call. The comparison
    // with 1 demands that exactly one row was inserted. Phone and fax receive the same number and
    // the contact is the same for each customer, so only code, name, address and phone tell them
    // apart.
    TBaseDbMrg& pool = *DataModule1->DBOperate;
    QVERIFY(pool.ExecAnSql(QStringLiteral("insert into Customer (CustomerGUID, CompanyCode, CompanyName, Address, "
                                          "LinkMan, Phone, Fax, CustomerType) values (:g, :c, :n, :a, :l, :p, :f, 1)"),
                { { QStringLiteral("g"), NewGuidText() }, { QStringLiteral("c"), code }, { QStringLiteral("n"), name },
                    { QStringLiteral("a"), address }, { QStringLiteral("l"), QStringLiteral("李四") },
                    { QStringLiteral("p"), phone }, { QStringLiteral("f"), phone } })
        == 1);
}

/// The order codes the tab lists, in its order.
QStringList listed(const TOrder_QryReturnForm& tab, const char* field = "OrderCode")
{
    // Reads the rows the model has loaded so far and does not ask for more. For the few rows of
    // the tests that use it this is the whole list; a list longer than a page would need
    // fetchAll() first.
    QStringList values;
    for (int r = 0; r < tab.ADOQuery1->rowCount(); ++r)
        values << MemDataSet::valueText(tab.ADOQuery1->fieldValue(r, QLatin1String(field)));
    return values;
}

QStringList logRows(const QString& text)
{
    // Gives each log row as "NewData|Status", for example "销售单号:CK1|1". Ordering by LogID keeps
    // the order in which the rows were written, so a test can check the sequence as well as the
    // texts.
    QStringList rows;
    auto q = DataModule1->DBOperate->OpenDataset(
        QStringLiteral("select NewData, Status from OperationLog where OperateName = :t order by LogID"),
        { { QStringLiteral("t"), text } });
    for (q->First(); !q->Eof(); q->Next())
        rows << q->AsString(QStringLiteral("NewData")) + QLatin1Char('|') + q->AsString(QStringLiteral("Status"));
    q->Close();
    return rows;
}

/// Signs a user in who may use the returns tab's buttons.
void signInTabUser(int id, const QString& name, int type, const QStringList& dataRules)
{
    // The button rules are appended after signIn, because a plain signIn leaves the user without
    // them; detailDialog relies on that to take the buttons away again. A rule is the screen's
    // name followed directly by the button's, such as "Order_QryReturnFormbtndelete".
    TradingFixture::signIn(id, name, type, dataRules);
    for (const char* button : { "BtnFind", "btnimport", "btndelete", "btnoutput" })
        CurUserRules << QStringLiteral("Order_QryReturnForm") + QLatin1String(button);
}

} // namespace

// Runs the return screen, the returns tab and the details dialog against real databases. A test
// with a backend column runs once for each back end and case, and builds its own TradingFixture,
// so rows do not carry over. What does outlive a run is global: the signed-in user, the clock, the
// clipboard and the forms. init() sets the first two before each data row, and cleanup() clears
// the rest, so a test may count rows, boxes and log entries from zero.
class TestReturnScreens : public QObject
{
    Q_OBJECT

private slots:
    // Done once for the run: openReturn and the main window both reach their screens by name
    // through the registry.
    void initTestCase() { RegisterTradingScreens(); }
    void cleanupTestCase() { unregisterTradingScreens(); }
    void init()
    {
        // The reset must come before the sign-in, which it would otherwise undo. The user's id and
        // name match those that storeOrder and addReturn write, and data rule 1005 lets the "单价"
        // column be seen, so tests that do not care about privilege see the full grid.
        ResetLoginGlobals();
        signInTabUser(7, QStringLiteral("张三"), 0, { QStringLiteral("1001"), QStringLiteral("1005") });
        platform::setClock([] { return kNow; });
    }
    void cleanup()
    {
        // Drops the fixed clock before the forms go, so that a later test does not inherit this
        // one's time.
        platform::setClock({});
        // The screens live for the run; each test starts from new ones.
        delete screens::existing(QStringLiteral("Order_ReturnForm"));
        // The dialog's constructor and destructor keep this global in step, so it is null here
        // unless a dialog is still alive, and deleting null does nothing. The clipboard is emptied
        // for the next case because pasting is one of the ways a quantity is entered.
        delete ReturnDetailForm;
        QApplication::clipboard()->clear();
    }

    // ----- the return screen -----

    void screensCreateWithoutDatabase()
    {
        // The staff editor walks every screen for its privilege items
        // before anything is connected.
        TOrder_QryReturnForm tab;
        // No TradingFixture exists in this test, so a constructor that read the database would
        // fail here.
        TOrder_ReturnForm form;
        // The global must point to the dialog from construction on and be null again after
        // deletion. cleanup() and detailDialog depend on both halves, since a stale pointer would
        // be deleted twice.
        TReturnDetailForm* detail = new TReturnDetailForm;
        QCOMPARE(ReturnDetailForm, detail);
        delete detail;
        QVERIFY(!ReturnDetailForm);
        // These are the four buttons that signInTabUser grants; each has to carry the Tag value 1.
        for (const char* name : { "BtnFind", "btnimport", "btndelete", "btnoutput" })
            QCOMPARE(child<QPushButton>(&tab, name)->property("Tag").toInt(), 1);
        QCOMPARE(form.windowTitle(), QStringLiteral("销售退货"));
        QCOMPARE(tab.windowTitle(), QStringLiteral("退货记录查询管理"));
    }

    void submitMovesOrderAndStock_data()
    {
        // "typed" holds one text per order line and "left" the quantity that must remain on it. In
        // the one-line case 4 pieces take 4 × 2.5 × 1.17 = 11.7 from 58.5, which leaves 46.8 to
        // pay.
        QTest::addColumn<int>("backend");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QList<double>>("left");
        QTest::addColumn<double>("needPay");
        for (DbBackend b : TestDb::backends()) {
            const QByteArray name = SqlDialect::backendName(b).toLatin1();
            // The example of the house: 4 of the second line of two.
            QTest::newRow(name + " one line")
                << int(b) << QStringList { {}, QStringLiteral("4") } << QList<double> { 10, 6 } << 46.8;
            // Returns 4 and 2.5 pieces, so a fraction is covered too. The second share is 2.5 ×
            // 2.5 × 1.17 = 7.3125, taken as 7.31 because shares are rounded to cents; 58.5 less
            // 11.7 and 7.31 leaves 39.49.
            QTest::newRow(name + " several lines")
                << int(b) << QStringList { QStringLiteral("4"), QStringLiteral("2.5") } << QList<double> { 6, 7.5 }
                << 29.25 * 2 - 11.7 - 7.31;
        }
    }
    void submitMovesOrderAndStock()
    {
        QFETCH(int, backend);
        QFETCH(QStringList, typed);
        QFETCH(QList<double>, left);
        QFETCH(double, needPay);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        const QStringList models { QStringLiteral("NE555"), QStringLiteral("LM358") };
        const TModelSellOrderEx stored = storeOrder(models);
        ScriptedAnswerer boxes;
        TOrder_ReturnForm* form = openReturn(stored.SalesOrderGUID);
        QVERIFY(form);
        // The registry's form and the global Order_ReturnForm must be the same object, or code
        // that uses the global would work on another screen than the one the user sees.
        QCOMPARE(form, Order_ReturnForm);
        QVERIFY(form->isVisible());
        TExcelGrid* g = form->grid();
        // The grid has to show the stored order before anything is typed, with the return column
        // empty: an empty cell means that the line is not returned.
        QCOMPARE(g->RowCount(), 2);
        QCOMPARE(g->Cells(0, 1), QStringLiteral("LM358"));
        QCOMPARE(g->Cells(TOrder_ReturnForm::colPrice, 1), QStringLiteral("2.5"));
        QCOMPARE(g->Cells(TOrder_ReturnForm::colQuantity, 1), QStringLiteral("10"));
        QVERIFY(g->Cells(TOrder_ReturnForm::colReturn, 1).isEmpty());
        for (int r = 0; r < typed.size(); ++r)
            typeReturn(g, r, typed[r]);
        child<QPlainTextEdit>(form, "Resultmemo")->setPlainText(QStringLiteral("质量问题"));
        submit(form);
        // Exactly one box, the success message, and a hidden form afterwards. An extra question or
        // warning on the way would make the list differ.
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("提交完成") });
        QVERIFY(!form->isVisible());

        // The order is read again from the database, so the comparisons below test what was stored
        // and not what the form holds in memory.
        const TModelSellOrderEx after = BllSellOrder().GetOrder(stored.SalesOrderGUID);
        QCOMPARE(after.NeedPay, needPay);
        QCOMPARE(after.PayStatus, stored.PayStatus);
        for (int i = 0; i < models.size(); ++i) {
            QCOMPARE(after.Stocks[i].PQuantity, left[i]);
            // The line's amount follows the quantity left, without tax: 7.5 pieces at 2.5 give
            // 18.75.
            QCOMPARE(after.Stocks[i].PaymentAmount, left[i] * 2.5);
            // The stock line gains what came back.
            QCOMPARE(stockOf(models[i]), 10 + (10 - left[i]));
        }
        // Holds for the one-line case alone: 6 × 2.5 = 15, and 15 × 1.17 = 17.55 with tax.
        if (left[1] == 6) {
            QCOMPARE(after.Stocks[1].PaymentAmount, 15.0);
            QCOMPARE(after.Stocks[1].PaymentTaxAmount, 17.55);
        }
        const QList<TModelSellReturn> rows = BLLsaleReturn().Getlist({});
        // The one-line case has a single empty entry in "typed", so one return row is expected,
        // otherwise two. A line left empty must not produce a row with quantity zero.
        QCOMPARE(rows.size(), typed.count(QString()) == 1 ? 1 : 2);
        // The second line is returned in both cases, so the last row belongs to LM358 whether one
        // or two rows were stored.
        const TModelSellReturn& last = rows.last();
        QCOMPARE(last.PModel, QStringLiteral("LM358"));
        QCOMPARE(last.PQuantity, 10 - left[1]);
        QCOMPARE(last.Pprice, 2.5);
        QCOMPARE(last.Amount, (10 - left[1]) * 2.5);
        QCOMPARE(last.OrderCode, kCode);
        // The return must name the very order line it came from, because the model alone would not
        // tell two lines of the same part apart.
        QCOMPARE(last.SalesOrderDetailGUID, stored.Stocks[1].SalesOrderDetailGUID);
        QCOMPARE(last.Remark, QStringLiteral("质量问题"));
        QCOMPARE(last.AddUsername, QStringLiteral("张三"));
        // Again the case of 4 pieces: 4 × 2.5 × 1.17 = 11.7, the same share that was taken off the
        // amount due.
        if (left[1] == 6)
            QCOMPARE(last.TaxAmount, 11.7);
        QCOMPARE(logTexts().last(), QStringLiteral("销售退货,销售单号：") + kCode);
    }

    void quantitiesCheckedAtSubmit_data()
    {
        // "how" picks the way the text gets in, "text" is what is entered, "cell" is what the cell
        // must hold before the submit, and "refusal" is the expected message, empty when the
        // submit must succeed. The cases aim at row index 1, which the messages call row 2 because
        // they count from one.
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("refusal");
        for (DbBackend b : TestDb::backends()) {
            const QByteArray name = SqlDialect::backendName(b).toLatin1();
            // Typed straight into the cell, the key filter and the cap on
            // key release keep the cell a number within the line; the
            // submit checks what came another way.
            QTest::newRow(name + " typed over") << int(b) << "keys"
                                                << "12"
                                                << "10"
                                                << "";
            // The letters and the point with no digit before it do not reach the cell, so "a.3b"
            // leaves "3" and the submit goes through with 3 pieces.
            QTest::newRow(name + " typed letters") << int(b) << "keys"
                                                   << "a.3b"
                                                   << "3"
                                                   << "";
            // A paste passes neither the key filter nor the cap, so 12 stays in the cell although
            // the line has 10, and the submit has to refuse it.
            QTest::newRow(name + " pasted over") << int(b) << "paste"
                                                 << "12"
                                                 << "12"
                                                 << "第2行的退货量不能大于数量";
            // Half a piece over the line, to show that the comparison is made on the full number
            // and not on its whole part.
            QTest::newRow(name + " editor over") << int(b) << "editor"
                                                 << "10.5"
                                                 << "10.5"
                                                 << "第2行的退货量不能大于数量";
            QTest::newRow(name + " pasted text") << int(b) << "paste"
                                                 << "abc"
                                                 << "abc"
                                                 << "第2行的退货量必须是数字";
            // Digits and points alone do not make a number: two points in a row pass as characters
            // but must fail as a value.
            QTest::newRow(name + " editor point") << int(b) << "editor"
                                                  << "1..2"
                                                  << "1..2"
                                                  << "第2行的退货量必须是数字";
            // An entered zero is an error, while an empty cell simply leaves the line out.
            QTest::newRow(name + " pasted zero") << int(b) << "paste"
                                                 << "0"
                                                 << "0"
                                                 << "第2行的退货量必须大于0";
            QTest::newRow(name + " pasted negative") << int(b) << "paste"
                                                     << "-2"
                                                     << "-2"
                                                     << "第2行的退货量必须大于0";
            // With no quantity in either row there is no row to name, so the message is a general
            // one.
            QTest::newRow(name + " nothing") << int(b) << "none"
                                             << ""
                                             << ""
                                             << "请输入退货量";
        }
    }
    void quantitiesCheckedAtSubmit()
    {
        QFETCH(int, backend);
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, cell);
        QFETCH(QString, refusal);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        const TModelSellOrderEx stored = storeOrder({ QStringLiteral("NE555"), QStringLiteral("LM358") });
        ScriptedAnswerer boxes;
        TOrder_ReturnForm* form = openReturn(stored.SalesOrderGUID);
        TExcelGrid* g = form->grid();
        if (how == QLatin1String("keys")) {
            typeReturn(g, 1, text);
        } else if (how == QLatin1String("paste")) {
            // The clipboard is filled first, and the current cell is set next, because the paste
            // goes to the current cell.
            QApplication::clipboard()->setText(text);
            g->setCol(TOrder_ReturnForm::colReturn);
            g->setRow(1);
            g->PasteFromClipboard();
        } else if (how == QLatin1String("editor")) {
            g->setCol(TOrder_ReturnForm::colReturn);
            g->setRow(1);
            // The cell editor is opened as a user would open it, by a click in the middle of the
            // cell. The coordinates are those of the viewport, which is why the click is sent
            // there and not to the grid.
            const TGridRect rc = g->CellClientRect(TOrder_ReturnForm::colReturn, 1);
            QTest::mouseClick(
                g->viewport(), Qt::LeftButton, {}, QPoint((rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2));
            QVERIFY(g->Editor()->isVisible());
            // The keys must go to the editor itself. Sent to the grid they would take the same
            // road as the "keys" cases and meet its filter.
            g->Editor()->setFocus();
            QTest::keyClicks(g->Editor(), text);
        }
        // Checked before the submit, so a case that fails here shows that the entry was changed on
        // its way in and not by the check at submit.
        QCOMPARE(g->Cells(TOrder_ReturnForm::colReturn, 1), cell);
        // The line of the first row is left alone either way.
        QVERIFY(g->Cells(TOrder_ReturnForm::colReturn, 0).isEmpty());
        submit(form);
        // The accepted cases: "12" capped to 10 leaves 0 on the line, and "3" leaves 7. The rest
        // of the test concerns refusals.
        if (refusal.isEmpty()) {
            QCOMPARE(boxes.texts(), QStringList { QStringLiteral("提交完成") });
            QCOMPARE(BllSellOrder().GetOrder(stored.SalesOrderGUID).Stocks[1].PQuantity, 10 - cell.toDouble());
            return;
        }
        QCOMPARE(boxes.texts(), QStringList { refusal });
        // A refused form stays open so the user can correct the quantity.
        QVERIFY(form->isVisible());
        // The "none" case has no faulty row to move to, so the position is left unchecked there.
        if (how != QLatin1String("none")) {
            // The refused row is made current.
            QCOMPARE(g->Row(), 1);
            QCOMPARE(g->Col(), int(TOrder_ReturnForm::colReturn));
        }
        // Nothing stored, nothing moved, nothing logged.
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesReturn")), 0);
        QCOMPARE(BllSellOrder().GetOrder(stored.SalesOrderGUID).Stocks[1].PQuantity, 10.0);
        QCOMPARE(BllSellOrder().GetOrder(stored.SalesOrderGUID).NeedPay, 58.5);
        QCOMPARE(stockOf(QStringLiteral("LM358")), 10.0);
        QVERIFY(logTexts().isEmpty());
    }

    void failureChangesNothingAndReloads_data() { TestDb::addBackendRows(); }
    void failureChangesNothingAndReloads()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        // The order of the models matters: BAD1 comes last, so the lines before it have been
        // handled when its insert fails. With BAD1 first the test would not show that finished
        // work is undone.
        const TModelSellOrderEx stored
            = storeOrder({ QStringLiteral("NE555"), QStringLiteral("LM358"), QStringLiteral("BAD1") });
        ScriptedAnswerer boxes;
        TOrder_ReturnForm* form = openReturn(stored.SalesOrderGUID);
        TExcelGrid* g = form->grid();

        // The third line's return row is refused after the first two lines
        // were handled.
        QVERIFY(failWrites(DbBackend(backend), QStringLiteral("SalesReturn"), QStringLiteral("insert"),
            QStringLiteral("PModel"), QStringLiteral("BAD1")));
        // The quantities differ from line to line, so a mix-up of lines would show in the sums and
        // stock figures at the end.
        typeReturn(g, 0, QStringLiteral("1"));
        typeReturn(g, 1, QStringLiteral("2"));
        typeReturn(g, 2, QStringLiteral("3"));
        child<QPlainTextEdit>(form, "Resultmemo")->setPlainText(QStringLiteral("原因"));
        submit(form);
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("提交失败") });
        QVERIFY(form->isVisible());
        const TModelSellOrderEx unchanged = BllSellOrder().GetOrder(stored.SalesOrderGUID);
        // Three lines of 29.25, the full amount: the shares of the first two lines must have been
        // rolled back too.
        QCOMPARE(unchanged.NeedPay, 87.75);
        for (const TModelSellOrderDetail& line : unchanged.Stocks)
            QCOMPARE(line.PQuantity, 10.0);
        for (const char* m : { "NE555", "LM358", "BAD1" })
            QCOMPARE(stockOf(QLatin1String(m)), 10.0);
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesReturn")), 0);
        QVERIFY(logTexts().isEmpty());
        // The typed quantities and the reason wait for another try.
        QCOMPARE(g->Cells(TOrder_ReturnForm::colReturn, 1), QStringLiteral("2"));
        QCOMPARE(child<QPlainTextEdit>(form, "Resultmemo")->toPlainText(), QStringLiteral("原因"));
        // The forced failure has to go before the other desk's return and the retry, or the last
        // line would keep failing and hide what the next steps test.
        dropFailure(DbBackend(backend), QStringLiteral("SalesReturn"));

        // Meanwhile another desk returns 9 of the first line: the next
        // submit fails on what is stored, and the screen then shows it.
        TModelSellOrderEx other = BllSellOrder().GetOrder(stored.SalesOrderGUID);
        // Works on a freshly read order and leaves the open form untouched, which still believes
        // in 10 pieces. The list has one quantity for three lines, and the other two lines are not
        // returned by it.
        QVERIFY(BLLsaleReturn().submitReturn(other, { 9 }, QString()));
        boxes.clear();
        // 2 is within the 10 the form knows of, so its own check lets it pass and the stored
        // order, with 1 piece left, refuses it.
        typeReturn(g, 0, QStringLiteral("2"));
        submit(form);
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("提交失败") });
        // After the failure the quantity column shows the stored 1, while the typed 2 stays. The
        // form's model must be renewed along with the grid, since the next check compares against
        // it.
        QCOMPARE(g->Cells(TOrder_ReturnForm::colQuantity, 0), QStringLiteral("1"));
        QCOMPARE(g->Cells(TOrder_ReturnForm::colReturn, 0), QStringLiteral("2"));
        QCOMPARE(form->sellmodel->Stocks[0].PQuantity, 1.0);
        boxes.clear();
        // The same entry again is now stopped by the form itself, with a message that names the
        // row, because 2 exceeds the reloaded 1.
        submit(form);
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("第1行的退货量不能大于数量") });

        // Within what is left, the retry stores everything once.
        typeReturn(g, 0, QStringLiteral("1"));
        boxes.clear();
        submit(form);
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("提交完成") });
        const TModelSellOrderEx after = BllSellOrder().GetOrder(stored.SalesOrderGUID);
        // 10 - 9 - 1 = 0 on the first line. The other two lose 2 and 3, typed before the first
        // failure and not typed again, so their cells survived both failed submits and the
        // refusal.
        QCOMPARE(after.Stocks[0].PQuantity, 0.0);
        QCOMPARE(after.Stocks[1].PQuantity, 8.0);
        QCOMPARE(after.Stocks[2].PQuantity, 7.0);
        // Less the first line whole (the other desk's 9 pieces and this
        // desk's last one take its 29.25 together, not 26.33 + 2.93) and the
        // other lines' shares with tax, rounded to cents (5.85, 8.775 → 8.78).
        QCOMPARE(after.NeedPay, 87.75 - 29.25 - 5.85 - 8.78);
        // Stock started at 10 for each model: both desks' returns add 9 and 1 to the first, and
        // the retry adds 2 and 3 to the others.
        QCOMPARE(stockOf(QStringLiteral("NE555")), 20.0);
        QCOMPARE(stockOf(QStringLiteral("LM358")), 12.0);
        QCOMPARE(stockOf(QStringLiteral("BAD1")), 13.0);
        // One row from the other desk and three from the last submit; the failed tries left none
        // behind.
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesReturn")), 4);
    }

    void memoAndPriceColumns()
    {
        TOrder_ReturnForm form;
        // A reason longer than is kept is refused whole, with the field
        // named; one that fits is taken.
        auto* memo = child<QPlainTextEdit>(&form, "Resultmemo");
        {
            ScriptedAnswerer boxes;
            // The first text is exactly as long as allowed and raises no box. The second is
            // refused as a whole, so the x's stay and no shortened run of y's replaces them; the
            // single box shows that the first text passed silently.
            memo->setPlainText(QString(TOrder_ReturnForm::kMaxReason, QLatin1Char('x')));
            memo->setPlainText(QString(600, QLatin1Char('y')));
            QCOMPARE(memo->toPlainText(), QString(TOrder_ReturnForm::kMaxReason, QLatin1Char('x')));
            QCOMPARE(boxes.texts(), QStringList { TextLimit::tooLong(QStringLiteral("退货原因"), 500) });
        }
        QVERIFY(form.grid()->Columns()[TOrder_ReturnForm::colCostPrice]->Visible());
        // The form already exists when the user changes, so ChangeOperator has to apply the new
        // rules to a live screen. Without data rules the cost price goes, while the selling price
        // remains.
        TradingFixture::signIn(8, QStringLiteral("李四"), 0, {});
        ScreenRules::ChangeOperator(&form);
        QVERIFY(!form.grid()->Columns()[TOrder_ReturnForm::colCostPrice]->Visible());
        QVERIFY(form.grid()->Columns()[TOrder_ReturnForm::colPrice]->Visible());
    }

    // ----- the returns tab -----

    void tabFilters_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("orderCode");
        QTest::addColumn<int>("productType");
        QTest::addColumn<QString>("product");
        QTest::addColumn<int>("buyerType");
        QTest::addColumn<QString>("buyer");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("models");
        // The range cases start on the 15th, and the 17th is today by the fixed clock. The models
        // are expected in the order of their return times.
        const QDate d15(2026, 12, 15);
        const QDate d17(2026, 12, 17);
        for (DbBackend b : TestDb::backends()) {
            const QByteArray name = SqlDialect::backendName(b).toLatin1();
            // BC547 was returned at midnight exactly and belongs to today. The ZERO row of the
            // same day has quantity 0 and is expected in none of the cases.
            QTest::newRow(name + " today")
                << int(b) << "" << 0 << "" << 0 << "" << d17 << d17 << QStringList { "BC547", "LM_317" };
            // TL431 was returned half a second before midnight on the last day and must still be
            // found, while BC547, at midnight after it, must not. A filter that ended at the last
            // day's midnight or at 23:59:59 would miss TL431.
            QTest::newRow(name + " range, whole last day")
                << int(b) << "" << 0 << "" << 0 << "" << d15 << QDate(2026, 12, 16)
                << QStringList { "NE555", "LM358", "TL431" };
            // The spaces around the code are ignored. The other filters would exclude NE555 by
            // date, product and buyer, yet it is listed, so an order code switches them off.
            QTest::newRow(name + " order code ignores the rest")
                << int(b) << " CK2 " << 0 << "BC547" << 1 << "none" << d17 << d17
                << QStringList { "NE555", "BC547", "LM_317" };
            // Lower case finds the upper-case model, and it must do so on both back ends, whose
            // own comparison rules may differ.
            QTest::newRow(name + " model")
                << int(b) << "" << 0 << "lm358" << 0 << "" << d15 << d17 << QStringList { "LM358" };
            QTest::newRow(name + " brand")
                << int(b) << "" << 1 << "TI" << 0 << "" << d15 << d17 << QStringList { "TL431" };
            QTest::newRow(name + " package")
                << int(b) << "" << 2 << "TO92" << 0 << "" << d15 << d17 << QStringList { "BC547" };
            QTest::newRow(name + " year")
                << int(b) << "" << 3 << "12+" << 0 << "" << d15 << d17 << QStringList { "LM_317" };
            QTest::newRow(name + " customer code")
                << int(b) << "" << 0 << "" << 0 << "C002" << d15 << d17 << QStringList { "TL431", "BC547" };
            // The underscore must be taken literally. As a wildcard of SQL's LIKE it would stand
            // for one character of its own and "_电" would also find 华强电子, where 强 precedes 电.
            QTest::newRow(name + " customer name contains")
                << int(b) << "" << 0 << "" << 1 << "_电" << d15 << d17 << QStringList { "LM_317" };
            // Return rows carry no address, so this filter has to go through the Customer table.
            // The same holds for the phone.
            QTest::newRow(name + " customer address")
                << int(b) << "" << 0 << "" << 2 << "福田" << d15 << d17 << QStringList { "TL431", "BC547" };
            // "0755-1" finds 0755-1 and 0755-15, so the phone is matched by part; 0755-2 stays
            // out.
            QTest::newRow(name + " customer phone")
                << int(b) << "" << 0 << "" << 4 << "0755-1" << d15 << d17 << QStringList { "NE555", "LM358", "LM_317" };
        }
    }
    void tabFilters()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        // The grid layout file lives in the program folder. Pointing that at the fixture's own
        // folder keeps layouts of other runs from hiding or moving columns here.
        platform::setProgramFolder(f.db->folder());
        addCustomer(
            QStringLiteral("C001"), QStringLiteral("客户公司"), QStringLiteral("深圳南山"), QStringLiteral("0755-1"));
        addCustomer(
            QStringLiteral("C002"), QStringLiteral("华强电子"), QStringLiteral("深圳福田"), QStringLiteral("0755-2"));
        addCustomer(
            QStringLiteral("C003"), QStringLiteral("新_电子"), QStringLiteral("广州"), QStringLiteral("0755-15"));
        // The times sit on the edges of the days on purpose: midnight at the start of the 15th and
        // the 17th, and the last half second of the 16th.
        addReturn(QStringLiteral("CK2"), QDateTime(QDate(2026, 12, 15), QTime(0, 0)), QStringLiteral("NE555"), 1);
        addReturn(QStringLiteral("CK1"), QDateTime(QDate(2026, 12, 15), QTime(9, 0)), QStringLiteral("LM358"), 2);
        addReturn(QStringLiteral("CK3"), QDateTime(QDate(2026, 12, 16), QTime(23, 59, 59, 500)),
            QStringLiteral("TL431"), 3, QStringLiteral("C002"), QStringLiteral("华强电子"));
        addReturn(QStringLiteral("CK2"), QDateTime(QDate(2026, 12, 17), QTime(0, 0)), QStringLiteral("BC547"), 4,
            QStringLiteral("C002"), QStringLiteral("华强电子"));
        addReturn(QStringLiteral("CK2"), QDateTime(QDate(2026, 12, 17), QTime(8, 0)), QStringLiteral("LM_317"), 5,
            QStringLiteral("C003"), QStringLiteral("新_电子"));
        addReturn(QStringLiteral("CK2"), QDateTime(QDate(2026, 12, 17), QTime(9, 0)), QStringLiteral("ZERO"), 0);
        TBaseDbMrg& pool = f.pool();
        // addReturn writes the same brand, package and year for each row, so one row is altered
        // for each of these filters to have a single hit.
        pool.ExecAnSql(QStringLiteral("update SalesReturn set PProductor = 'TI' where PModel = 'TL431'"));
        pool.ExecAnSql(QStringLiteral("update SalesReturn set PPackage = 'TO92' where PModel = 'BC547'"));
        pool.ExecAnSql(QStringLiteral("update SalesReturn set PProductDate = '12+' where PModel = 'LM_317'"));

        ScriptedAnswerer boxes;
        TOrder_QryReturnForm tab;
        tab.show();
        // The tab opens with today as its last day, taken from the fixed clock and not from the
        // machine's.
        QCOMPARE(child<QDateEdit>(&tab, "datetime2")->date(), kNow.date());
        QFETCH(QString, orderCode);
        QFETCH(int, productType);
        QFETCH(QString, product);
        QFETCH(int, buyerType);
        QFETCH(QString, buyer);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        edit(&tab, "edtordercode")->setText(orderCode);
        child<QComboBox>(&tab, "ProductType")->setCurrentIndex(productType);
        edit(&tab, "edtProductor")->setText(product);
        child<QComboBox>(&tab, "BuyerType")->setCurrentIndex(buyerType);
        edit(&tab, "edtbuyer")->setText(buyer);
        child<QDateEdit>(&tab, "datetime1")->setDate(from);
        child<QDateEdit>(&tab, "datetime2")->setDate(to);
        // Enter in a filter runs the find.
        QTest::keyClick(edit(&tab, "edtbuyer"), Qt::Key_Return);
        // QTEST compares with the "models" column of the current data row. Both are lists, so the
        // order counts as well as the contents.
        QTEST(listed(tab, "PModel"), "models");
        QVERIFY(boxes.shown().isEmpty());
    }

    void tabListSumsSortsAndKeepsLayout_data() { TestDb::addBackendRows(); }
    void tabListSumsSortsAndKeepsLayout()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        platform::setProgramFolder(f.db->folder());
        // More rows than a page, read as the grid comes to them.
        const int count = TPagedListModel::kPageRows + 30;
        // Row i is i seconds older than row 0, so M0000 is the newest and comes last in the first
        // listing. Numbers are padded to four digits so that sorting as text agrees with sorting
        // by number; quantities run 1, 2, 3, 1 and so on.
        for (int i = 0; i < count; ++i)
            addReturn(QStringLiteral("CK%1").arg(i, 4, 10, QLatin1Char('0')), kNow.addSecs(-i),
                QStringLiteral("M%1").arg(i, 4, 10, QLatin1Char('0')), 1 + i % 3);
        ScriptedAnswerer boxes;
        // Created on the heap because the test deletes it halfway, to see what it leaves in the
        // layout file.
        auto* tab = new TOrder_QryReturnForm;
        tab->show();
        child<QPushButton>(tab, "BtnFind")->click();
        TPagedListModel* list = tab->ADOQuery1;
        // The total is known at once while one page has been loaded. Code that walks the list must
        // not take rowCount() for the size of the result.
        QCOMPARE(list->totalRows(), count);
        QCOMPARE(list->rowCount(), TPagedListModel::kPageRows);
        // Oldest first.
        QCOMPARE(list->fieldValue(0, QStringLiteral("OrderCode")).toString(),
            QStringLiteral("CK%1").arg(count - 1, 4, 10, QLatin1Char('0')));
        tab->grid()->scrollToBottom();
        list->fetchAll();
        QCOMPARE(list->rowCount(), count);
        QCOMPARE(list->fieldValue(count - 1, QStringLiteral("OrderCode")).toString(), QStringLiteral("CK0000"));
        // The footer has to cover the whole result, so the expected sum is built over the full
        // count: 2.5, 5 and 7.5 repeated.
        double amount = 0;
        for (int i = 0; i < count; ++i)
            amount += (1 + i % 3) * 2.5;
        auto* footer = child<GridFooter>(tab, "DBGridEh1Footer");
        QCOMPARE(footer->text(TOrder_QryReturnForm::ColPprice), QStringLiteral("合计："));
        QCOMPARE(footer->text(TOrder_QryReturnForm::ColAmount), MemDataSet::valueText(amount));
        // The stored tax amounts are unrounded fractions added up over many rows, so a small
        // difference is allowed instead of an exact match.
        QVERIFY(qAbs(list->total(QStringLiteral("TaxAmount")) - amount * 1.17) < 0.01);
        QCOMPARE(list->headerData(TOrder_QryReturnForm::ColOrderCode, Qt::Horizontal).toString(),
            QStringLiteral("销售单号"));
        QCOMPARE(list->data(list->index(0, TOrder_QryReturnForm::ColOrderCode), Qt::ForegroundRole).value<QColor>(),
            QColor(Qt::blue));
        QCOMPARE(list->data(list->index(0, TOrder_QryReturnForm::ColPQuantity), Qt::ForegroundRole).value<QColor>(),
            QColor(Qt::red));

        // A title click sorts in the database, a second one the other way.
        QTableView* grid = tab->grid();
        QHeaderView* header = grid->horizontalHeader();
        // The position comes from the header's viewport, so it allows for moved and scrolled
        // columns; 5 pixels in keeps the click within the section but also near its left edge.
        const auto clickTitle = [&](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        };
        const QString first = QStringLiteral("M0000");
        const QString last = QStringLiteral("M%1").arg(count - 1, 4, 10, QLatin1Char('0'));
        // The loop does not assume which direction the first click gives; it reads the marker and
        // expects the matching end. The first row is checked before fetchAll(), when one page is
        // loaded: it can hold the extreme of the whole list only if the database did the sorting.
        for (int click = 0; click < 2; ++click) {
            clickTitle(TOrder_QryReturnForm::ColPModel);
            QCOMPARE(header->sortIndicatorSection(), int(TOrder_QryReturnForm::ColPModel));
            const bool up = header->sortIndicatorOrder() == Qt::AscendingOrder;
            QCOMPARE(list->fieldValue(0, QStringLiteral("PModel")).toString(), up ? first : last);
            list->fetchAll();
            QCOMPARE(list->fieldValue(count - 1, QStringLiteral("PModel")).toString(), up ? last : first);
        }
        // Ends in descending order whatever the clicks gave. That order differs from the list's
        // default, so finding it again after the restart means that it was saved.
        if (header->sortIndicatorOrder() == Qt::AscendingOrder)
            clickTitle(TOrder_QryReturnForm::ColPModel);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

        // Moved and sized columns and the sort marker come back at the next
        // start.
        header->moveSection(header->visualIndex(TOrder_QryReturnForm::ColCreateTime), 5);
        grid->setColumnWidth(TOrder_QryReturnForm::ColCompanyName, 222);
        // Deleting the tab writes the layout, so the file is read only after this.
        delete tab;
        const platform::IniFile ini(platform::inProgramFolder(QStringLiteral("gridfile.ini")));
        // The entry begins with the column's visual position, the 5 it was moved to, followed by
        // its width.
        QCOMPARE(
            ini.readString(QStringLiteral("OrderReturnqry"), QStringLiteral("CreateTime")), QStringLiteral("5,130,0"));
        // A second tab on the same program folder stands for the next start. Position, width and
        // sort marker must come from the file before a search has been run.
        TOrder_QryReturnForm again;
        again.show();
        QCOMPARE(again.grid()->horizontalHeader()->visualIndex(TOrder_QryReturnForm::ColCreateTime), 5);
        QCOMPARE(again.grid()->columnWidth(TOrder_QryReturnForm::ColCompanyName), 222);
        QCOMPARE(again.grid()->horizontalHeader()->sortIndicatorSection(), int(TOrder_QryReturnForm::ColPModel));
        QCOMPARE(again.grid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
        // The next list comes in that order.
        again.BtnFindClick();
        QCOMPARE(again.ADOQuery1->fieldValue(0, QStringLiteral("PModel")).toString(), last);
        QVERIFY(boxes.shown().isEmpty());
    }

    void unitPriceByPrivilege_data()
    {
        // "seen" tells whether the unit price may be shown. User type 1 sees it with no rule at
        // all, and other users need 1005; 1001 and 1006 together do not open it.
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("userType");
        QTest::addColumn<QStringList>("dataRules");
        QTest::addColumn<bool>("seen");
        for (DbBackend b : TestDb::backends()) {
            const QByteArray name = SqlDialect::backendName(b).toLatin1();
            QTest::newRow(name + " administrator") << int(b) << 1 << QStringList() << true;
            QTest::newRow(name + " 1005") << int(b) << 0 << QStringList { "1005" } << true;
            QTest::newRow(name + " without") << int(b) << 0 << QStringList { "1001", "1006" } << false;
        }
    }
    void unitPriceByPrivilege()
    {
        QFETCH(int, backend);
        QFETCH(int, userType);
        QFETCH(QStringList, dataRules);
        QFETCH(bool, seen);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        platform::setProgramFolder(f.db->folder());
        // A layout saved by a user who saw the price does not show it.
        platform::IniFile(platform::inProgramFolder(QStringLiteral("gridfile.ini")))
            .writeString(QStringLiteral("OrderReturnqry"), QStringLiteral("Pprice"), QStringLiteral("10,90,0"));
        // The two rows serve several checks at once: CK1 is older but larger, so sorting by
        // quantity can be told from sorting by model, and the comma in the second model forces
        // quotes in the CSV.
        addReturn(QStringLiteral("CK1"), kNow, QStringLiteral("NE555"), 2);
        addReturn(QStringLiteral("CK2"), kNow.addSecs(60), QStringLiteral("LM,358"), 1);
        // The user is signed in before the tab is built, so the constructor already meets the
        // right privileges together with the saved layout. This replaces the user from init().
        signInTabUser(9, QStringLiteral("王五"), userType, dataRules);
        ScriptedAnswerer boxes;
        ModalScript modal;
        TOrder_QryReturnForm tab;
        tab.show();
        child<QPushButton>(&tab, "BtnFind")->click();
        // Looks the column up by field name, so the check does not depend on where the layout file
        // or a move has put it.
        const auto shown = [&](const char* field) {
            return !tab.grid()->isColumnHidden(tab.ADOQuery1->columnOfField(QLatin1String(field)));
        };
        QCOMPARE(shown("Pprice"), seen);
        QVERIFY(shown("Amount"));
        QVERIFY(shown("TaxAmount"));
        // Sorting reads the list again; the column stays as it was.
        tab.grid()->horizontalHeader()->setSortIndicator(TOrder_QryReturnForm::ColPQuantity, Qt::DescendingOrder);
        // CK1 has 2 pieces and CK2 has 1, so CK1 leads when sorting downwards.
        QCOMPARE(tab.ADOQuery1->fieldValue(0, QStringLiteral("OrderCode")).toString(), QStringLiteral("CK1"));
        QCOMPARE(shown("Pprice"), seen);

        // The export leaves out what the user may not see; its log row
        // names the rows by their fields, wherever the columns went.
        QHeaderView* header = tab.grid()->horizontalHeader();
        // Moving the time column away shows that the log text, checked below, is built from fields
        // and not from visible positions.
        header->moveSection(header->visualIndex(TOrder_QryReturnForm::ColCreateTime), 8);
        // Section -1 removes the sorting, so the list returns to time order: CK1 on the first data
        // line and CK2 on the second.
        tab.grid()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        const QString chosen = f.db->folder() + QStringLiteral("/returns");
        // The answer to the save dialog must be registered before the click, since the click does
        // not return until the dialog is done. The name is chosen without an extension, and the
        // file is then looked for with ".CSV".
        modal.on(QStringLiteral("SaveDialog1"), [&](QDialog* d) {
            qobject_cast<QFileDialog*>(d)->selectFile(chosen);
            return int(QDialog::Accepted);
        });
        child<QPushButton>(&tab, "btnoutput")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("导出完毕") });
        QFile file(chosen + QStringLiteral(".CSV"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = platform::decodeText(file.readAll()).split(QStringLiteral("\r\n"));
        // The price must be missing from the file and not just from the screen: an export that
        // wrote the hidden column would give it away.
        QCOMPARE(lines[0].split(QLatin1Char(',')).contains(QStringLiteral("单价")), seen);
        QVERIFY(lines[0].startsWith(QStringLiteral("销售单号,客户编码")));
        QVERIFY(lines[2].contains(QStringLiteral("\"LM,358\"")));
        // One log row covers the whole export, with a part for each return closed by a semicolon.
        // CK2 was stored 60 seconds after CK1, hence 10:31:00.
        QCOMPARE(logRows(QStringLiteral("导出退货记录")),
            QStringList { QStringLiteral("退货日期2026/12/17 10:30:00销售单号CK1;退货日期2026/12/17 "
                                         "10:31:00销售单号CK2;|1") });
    }

    void deleteKeepsTheReturnsEffects_data() { TestDb::addBackendRows(); }
    void deleteKeepsTheReturnsEffects()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        platform::setProgramFolder(f.db->folder());
        const TModelSellOrderEx stored = storeOrder({ QStringLiteral("NE555"), QStringLiteral("LM358") });
        // The return is made on a freshly read copy, and its NeedPay is used at the end as the
        // amount that the deletion must leave alone.
        TModelSellOrderEx order = BllSellOrder().GetOrder(stored.SalesOrderGUID);
        QVERIFY(BLLsaleReturn().submitReturn(order, { 3, 4 }, QString()));
        // A minute later than the other two, so it is listed last and remains as the row that was
        // not selected.
        addReturn(QStringLiteral("CK9"), kNow.addSecs(60), QStringLiteral("KEEP"), 1);
        ScriptedAnswerer boxes;
        TOrder_QryReturnForm tab;
        tab.show();
        child<QPushButton>(&tab, "BtnFind")->click();
        QCOMPARE(listed(tab), (QStringList { kCode, kCode, QStringLiteral("CK9") }));

        // Nothing selected: nothing asked.
        tab.grid()->clearSelection();
        child<QPushButton>(&tab, "btndelete")->click();
        QVERIFY(boxes.shown().isEmpty());

        // Cancelled: nothing goes.
        tab.grid()->selectRow(1);
        // selectRow(1) sets the selection and this adds row 0 to it, so the rows are chosen in the
        // opposite order to the list.
        tab.grid()->selectionModel()->select(
            tab.grid()->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The answer is queued before the click, because the question is asked and answered within
        // it.
        boxes.queue(QMessageBox::Cancel);
        child<QPushButton>(&tab, "btndelete")->click();
        QCOMPARE(boxes.shown().size(), 1);
        const platform::MessageBoxRequest asked = boxes.shown().first();
        QCOMPARE(asked.caption, QStringLiteral("请问"));
        QCOMPARE(asked.icon, platform::MsgIcon::Question);
        QVERIFY(asked.text.contains(kCode));
        // The question has to tell the user that order and stock will not be changed back.
        QVERIFY(asked.text.contains(QStringLiteral("不会改回")));
        QCOMPARE(tab.ADOQuery1->rowCount(), 3);

        // The selection is still there from the cancelled try. With no answer queued the question
        // is accepted, and both rows go.
        boxes.clear();
        child<QPushButton>(&tab, "btndelete")->click();
        QCOMPARE(listed(tab), QStringList { QStringLiteral("CK9") });
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesReturn")), 1);
        // Two log rows, in the order the rows were selected.
        QCOMPARE(logRows(QStringLiteral("删除退货记录")),
            (QStringList { QStringLiteral("退货日期：2026/12/17 10:30:00 销售单号：") + kCode + QStringLiteral("|1"),
                QStringLiteral("退货日期：2026/12/17 10:30:00 销售单号：") + kCode + QStringLiteral("|1") }));
        // The order and the stock keep what the return did.
        const TModelSellOrderEx after = BllSellOrder().GetOrder(stored.SalesOrderGUID);
        // 10 - 3 and 10 - 4, as after the return. Deleting the record must not put quantities back
        // on the order or take them out of stock, which stays at 13 and 14.
        QCOMPARE(after.Stocks[0].PQuantity, 7.0);
        QCOMPARE(after.Stocks[1].PQuantity, 6.0);
        QCOMPARE(after.NeedPay, order.NeedPay);
        QCOMPARE(stockOf(QStringLiteral("NE555")), 13.0);
        QCOMPARE(stockOf(QStringLiteral("LM358")), 14.0);
    }

    void dockedInTheMainWindow_data() { TestDb::addBackendRows(); }
    void dockedInTheMainWindow()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        platform::setProgramFolder(f.db->folder());
        ScriptedAnswerer boxes;
        ModalScript modal;
        // The login dialog opens inside DoLogin(), so its script must be in place before that
        // call.
        modal.login(QStringLiteral("admin"), QStringLiteral("admin"));
        TMainForm form;
        QVERIFY(form.DoLogin());
        form.show();
        // The tab is opened by the main window's own button, so the path from the button through
        // the registry to the docked page is covered.
        form.findChild<QPushButton*>(QStringLiteral("btnreturnmanage"))->click();
        QTabWidget* pages = form.Formpage();
        const int index = pages->currentIndex();
        QVERIFY(index >= 0);
        QCOMPARE(pages->tabText(index), QStringLiteral("退货记录查询管理"));
        auto* tab = qobject_cast<TOrder_QryReturnForm*>(screens::existing(QStringLiteral("Order_QryReturnForm")));
        QVERIFY(tab);
        // The page on show must be the one that holds the registry's form, and MyTab has to find
        // it from the form.
        QCOMPARE(form.MyTab(tab), pages->widget(index));
        QVERIFY(child<QPushButton>(tab, "btndelete")->isEnabled());
        // Closing the tab keeps the layout the user left.
        tab->grid()->setColumnWidth(TOrder_QryReturnForm::ColCompanyName, 181);
        // Hiding the page is how a tab is closed here. The form stays alive, so the layout must be
        // saved at this point and not just on deletion.
        pages->setTabVisible(index, false);
        QCOMPARE(platform::IniFile(platform::inProgramFolder(QStringLiteral("gridfile.ini")))
                     .readString(QStringLiteral("OrderReturnqry"), QStringLiteral("CompanyName")),
            QStringLiteral("3,181,0"));
        // cleanup() does not delete this screen, so it is removed here; otherwise the registry
        // would hand the next test a tab with this one's state.
        delete tab;
        QVERIFY(boxes.shown().isEmpty());
    }

    void detailDialog_data() { TestDb::addBackendRows(); }
    void detailDialog()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        platform::setProgramFolder(f.db->folder());
        // Two returns of one order with another order's return between them: the dialog has to
        // gather rows by order code, not take neighbours from the list.
        addReturn(QStringLiteral("CK1"), QDateTime(QDate(2026, 12, 17), QTime(9, 5)), QStringLiteral("NE555"), 2.5);
        addReturn(QStringLiteral("CK2"), QDateTime(QDate(2026, 12, 17), QTime(9, 10)), QStringLiteral("TL431"), 1);
        addReturn(QStringLiteral("CK1"), QDateTime(QDate(2026, 12, 17), QTime(9, 20)), QStringLiteral("LM358"), 3);
        ScriptedAnswerer boxes;
        ModalScript modal;
        TOrder_QryReturnForm tab;
        tab.show();
        // Nothing listed: nothing shown.
        child<QPushButton>(&tab, "btnimport")->click();
        QCOMPARE(modal.count(QStringLiteral("ReturnDetailForm")), 0);

        child<QPushButton>(&tab, "BtnFind")->click();
        QStringList seen;
        QList<QPointer<TReturnDetailForm>> dialogs;
        // This runs inside the dialog's modal call. It copies the title label and the grid cells
        // into "seen", since the dialog will be gone when the test compares them, and then closes
        // it.
        modal.on(QStringLiteral("ReturnDetailForm"), [&](QDialog* d) {
            auto* detail = qobject_cast<TReturnDetailForm*>(d);
            d->show(); // the modal loop shows it
            // A QPointer turns null when its object is destroyed, so the test can later ask
            // whether the dialog was freed without touching freed memory.
            dialogs << detail;
            seen << child<QLabel>(d, "lblNumber")->text();
            TExcelGrid* g = detail->grid();
            for (int r = 0; r < g->RowCount(); ++r) {
                QStringList cells;
                for (int c = 0; c < g->ColCount(); ++c)
                    cells << g->Cells(c, r);
                seen << cells.join(QLatin1Char('|'));
            }
            child<QPushButton>(d, "BtnClose")->click();
            return int(QDialog::Rejected);
        });
        // The third row is current, yet the dialog must list both CK1 returns, oldest first.
        tab.grid()->setCurrentIndex(tab.ADOQuery1->index(2, 0));
        child<QPushButton>(&tab, "btnimport")->click();
        QCOMPARE(seen,
            (QStringList { QStringLiteral("(销售单号：CK1)"),
                QStringLiteral("2026/12/17 9:05:00|NE555|ST|2.5|张三|坏了"),
                QStringLiteral("2026/12/17 9:20:00|LM358|ST|3|张三|坏了") }));
        // Objects released with deleteLater() go when the event loop next handles them. No loop
        // runs here, so the pending deletions are delivered by hand before the pointers are
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!dialogs[0]);
        QVERIFY(!ReturnDetailForm);

        // Again, by a double click on another order's row: a new dialog.
        seen.clear();
        const QModelIndex second = tab.ADOQuery1->index(1, TOrder_QryReturnForm::ColPModel);
        tab.grid()->setCurrentIndex(second);
        // The signal is raised directly, which spares the test the cell's screen position.
        emit tab.grid()->doubleClicked(second);
        QCOMPARE(seen,
            (QStringList {
                QStringLiteral("(销售单号：CK2)"), QStringLiteral("2026/12/17 9:10:00|TL431|ST|1|张三|坏了") }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(dialogs.size(), 2);
        QVERIFY(!dialogs[1]);
        // Two openings, two log rows. The first click on the empty list left none.
        QCOMPARE(logRows(QStringLiteral("进入查看销售退货详情")),
            (QStringList { QStringLiteral("销售单号:CK1|1"), QStringLiteral("销售单号:CK2|1") }));

        // Without the privilege of the button, the double click opens
        // nothing either.
        TradingFixture::signIn(9, QStringLiteral("王五"), 0, {});
        // Applies the new user's rules to the open tab, which was built for the user with the
        // button rights.
        ScreenRules::ChangeOperator(&tab);
        QVERIFY(!child<QPushButton>(&tab, "btnimport")->isEnabled());
        // Called directly and not through the button, which this user may not press. The three
        // rows then prove that there was a row to open, so the missing dialog is due to the
        // privilege.
        tab.BtnFindClick();
        QCOMPARE(tab.ADOQuery1->rowCount(), 3);
        // The signal does not pass through the disabled button, so the double-click handler has to
        // check the privilege by itself.
        emit tab.grid()->doubleClicked(tab.ADOQuery1->index(0, 0));
        QCOMPARE(dialogs.size(), 2);
        QVERIFY(boxes.shown().isEmpty());
    }
};

// Builds a QApplication, which widgets need. The test class is declared in a source file, so its
// moc output is included after it.
QTEST_MAIN(TestReturnScreens)
#include "tst_returnscreens.moc"
