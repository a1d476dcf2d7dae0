// The stock query's bottom bar and the stock editing screens, headless, on
// both back ends: each command on a small stock table (rows taken in the
// grid's sorted order, price gates with and without 1001/1002/1003/1004,
// privilege keys, double click), screens not installed yet, tidy-merge with
// each option and a failure in the middle, merge and split refused,
// failing and succeeding, warning levels checked before saving, the
// editor's paste entry (valid rows, the 60000-row cap, 60000 rows saved)
// and its modify mode keeping hidden prices, the replacement model and
// another desk's quantity change, the totals, the export and the upload
// settings.
#include "controls/ExcelGrid.h"
#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/BllText.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/DBModal.h"
#include "core/db/SqlDialect.h"
#include "desk/kit/ChoseOptionUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/StockEntryGrid.h"
#include "desk/kit/StockQryGrid.h"
#include "desk/kit/StockQryModel.h"
#include "desk/stock/CleanMergerUnit.h"
#include "desk/stock/StockQryCommands.h"
#include "desk/stock/StockQryUnit.h"
#include "desk/stock/StockTypeInputUnit.h"
#include "desk/stock/Stock_MergeUnit.h"
#include "desk/stock/Stock_SplitUnit.h"
#include "desk/stock/Stock_WarnUnit.h"
#include "desk/upload/SetUnit.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "tests/desk/DeskTestSupport.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"
#include "trading/TradingScreens.h"
#include "trading/orders/Order_AddSellUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

namespace
{

// One stock line with defaults, so that a test names just the values it depends on. The
// constructor is not explicit, which allows addLine({ "NE555" }). Arguments go by position, and
// two lines built with the defaults differ in nothing but the model and count as the same goods
// otherwise.
struct L {
    L(QString m, double q = 10, QString b = QStringLiteral("TI"), QString p = QStringLiteral("SOP-8"),
        QString y = QStringLiteral("21+"), QString c = QStringLiteral("S1"), QString l = QStringLiteral("L1"),
        double co = 1.5, double pr = 2.5, QString r = {}, double w = 0)
        : model(std::move(m))
        , quantity(q)
        , brand(std::move(b))
        , package(std::move(p))
        , year(std::move(y))
        , code(std::move(c))
        , location(std::move(l))
        , cost(co)
        , price(pr)
        , replace(std::move(r))
        , warn(w)
    {
    }
    QString model;
    double quantity;
    QString brand;
    QString package;
    QString year;
    QString code;
    QString location;
    double cost;
    double price;
    QString replace;
    double warn;
};

// Inserts the line by SQL and not through the business layer, so it leaves no log entry and the
// tests can compare logTexts() exactly. The packaging, unit, marking, memo and description are
// fixed texts that later expectations repeat. Returns the new line's key for stored() and
// DelByGid().
QString addLine(const L& l)
{
    const QString guid = NewGuidText();
    const int rows = DataModule1->DBOperate->ExecAnSql(
        QStringLiteral("insert into ic (ICGUID, PModel, PProductor, PProductDate, PPackage, PQuantity, PCostPrice, "
                       "PPrice, StoreLocation, Packaging, CompanyCode, WarnQuantity, AddUserID, UpdateUserID, "
                       "UpdateTime, ReplaceModel, PUnit, Marking, PMemo, Description) values (:g, :m, :b, :y, :p, :q, "
                       ":c, :pr, :l, '管装', :s, :w, 1, 1, :t, :r, 'PCS', 'MK', 'memo', 'desc')"),
        { { QStringLiteral("g"), guid }, { QStringLiteral("m"), l.model }, { QStringLiteral("b"), l.brand },
            { QStringLiteral("y"), l.year }, { QStringLiteral("p"), l.package }, { QStringLiteral("q"), l.quantity },
            { QStringLiteral("c"), l.cost }, { QStringLiteral("pr"), l.price }, { QStringLiteral("l"), l.location },
            { QStringLiteral("s"), l.code }, { QStringLiteral("w"), l.warn },
            { QStringLiteral("t"), QDateTime(QDate(2026, 12, 1), QTime(10, 0)) }, { QStringLiteral("r"), l.replace } });
    // A failed insert only prints a warning, as this helper returns a value and cannot use
    // QVERIFY. The test then fails at its own counts, with the warning above it in the output.
    if (rows != 1)
        qWarning("stock line not added");
    return guid;
}

int count(const QString& sql, const SqlParams& params = {})
{
    return TestDb::count(*DataModule1->DBOperate, sql, params);
}

// A line that no longer exists gives a default model with an empty ICGUID, so a test that wants to
// know whether the line is still there checks that field.
TModelsimpleIC stored(const QString& guid)
{
    return BllSimpleIC::GetModel(guid).value_or(TModelsimpleIC {});
}

/// Quantities of every line by model (sorted by ICID).
QStringList quantities()
{
    // Gives texts such as "BBB=10" in the order the lines were inserted. A whole quantity has no
    // decimals, a fractional one keeps them.
    QStringList list;
    auto q = DataModule1->DBOperate->OpenDataset(QStringLiteral("select PModel, PQuantity from ic order by ICID"));
    for (q->First(); !q->Eof(); q->Next())
        list << q->AsString(QStringLiteral("PModel")) + QLatin1Char('=') + q->AsString(QStringLiteral("PQuantity"));
    q->Close();
    return list;
}

QStringList gridRow(const TExcelGrid* g, int row)
{
    QStringList cells;
    for (int c = 0; c < g->ColCount(); ++c)
        cells << g->Cells(c, row);
    return cells;
}

// The command buttons of the bottom bar by object name. The privilege key of each is
// "StockQryForm" followed by this name, as in "StockQryFormbtndel".
const QStringList kButtons { QStringLiteral("PnlQuotePrice"), QStringLiteral("PnlSales"), QStringLiteral("btnwarn"),
    QStringLiteral("btndel"), QStringLiteral("btnmodify"), QStringLiteral("btnmerge"), QStringLiteral("btnsplit"),
    QStringLiteral("btncopy"), QStringLiteral("btnadd"), QStringLiteral("btnCountmoney"), QStringLiteral("btnoutput"),
    QStringLiteral("btnuploadsetup"), QStringLiteral("btnupload") };

struct Fixture {
    // Builds a working program around a test database. The schema is upgraded before anyone signs
    // in, and the program folder is the database's own folder, so setting.ini and exported files
    // do not touch a real installation.
    explicit Fixture(DbBackend backend)
        : db(backend)
    {
        // Without a database the other members stay null, and REQUIRE_DB in the FIXTURE macro
        // deals with it before the test uses them.
        if (!db.ok())
            return;
        module = db.connect();
        TestDb::upgrade(*module->ADOConnection1);
        platform::setProgramFolder(db.folder());
        // User 1 of type 1 sees prices and may use the commands without any rules listed. Tests
        // about rights sign in again as user 2 of type 0, for whom the two lists decide.
        login(1, 1, {}, {});
        RegisterStockScreens();
        // The virtual-stock settings the stock query's upload command opens;
        // the upload screens themselves are not part of these tests.
        screens::registerScreen(QStringLiteral("Setform"), [] { return Setform ? Setform : new TSetform; });
    }
    // The query form goes first, then the dialogs the screen registry created, all while the
    // module and the database are still alive. The members are destroyed after this body. Deleting
    // the dialogs keeps one test's entries and rights from showing up in the next.
    ~Fixture()
    {
        form.reset();
        for (const char* name :
            { "StockTypeInputForm", "Stock_WarnForm", "frm_stockmerge", "frm_stocksplit", "CleanMergeFrm", "Setform" })
            delete screens::existing(QLatin1String(name));
        ResetLoginGlobals();
    }
    static void login(int id, int type, const QStringList& rules, const QStringList& dataRules)
    {
        signInUser(id, type, rules, dataRules);
    }
    // Created at the first call, so a test can sign in as another user before the form exists.
    // Events are processed once so that the shown form is laid out before a test works with its
    // grid.
    TStockQryForm& screen()
    {
        if (!form) {
            form = std::make_unique<TStockQryForm>();
            form->resize(1200, 700);
            form->show();
            QApplication::processEvents();
        }
        return *form;
    }
    // The form owns the command object and it is found by its name. Tests call its handlers
    // directly, which runs a command whatever the state of its button.
    TStockQryCommands& commands()
    {
        return *screen().findChild<TStockQryCommands*>(QStringLiteral("StockQryCommands"));
    }
    /// Every line in the grid, sorted by model descending (so grid order
    /// differs from the order the lines were added).
    void showAll(Qt::SortOrder order = Qt::DescendingOrder)
    {
        TStockQryModel* m = screen().ADOQuery1;
        m->sortByColumn(TStockQryModel::ColPModel, order);
        m->close();
        // "1 = 1" matches every line. finishLoading() completes the load at once, so rowOf() and
        // select() find every line and do not depend on scrolling or timing.
        m->open(QStringLiteral("1 = 1"), {});
        m->finishLoading();
    }
    /// Selects data rows (in the order given, the grid keeps its own).
    void select(const QList<int>& dataRows)
    {
        // Data rows and view rows are numbered differently, so gridRow() translates. The old
        // selection is cleared first: each call replaces it and does not add to it.
        TStockQryGrid* g = screen().grid();
        g->clearSelection();
        for (int r : dataRows)
            g->selectionModel()->select(g->model()->index(g->stockModel()->gridRow(r), 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void setCurrent(int dataRow)
    {
        TStockQryGrid* g = screen().grid();
        // NoUpdate moves the focus without touching the selection. Merge and split need the two
        // apart, since one looks at the focused line and the other must ignore it.
        g->selectionModel()->setCurrentIndex(
            g->model()->index(g->stockModel()->gridRow(dataRow), 0), QItemSelectionModel::NoUpdate);
    }
    int rowOf(const QString& model)
    {
        // Compares the model exactly, letter case included, and returns the first match or -1.
        // Tests use it because a data row's number depends on the sort order.
        TStockQryModel* m = screen().ADOQuery1;
        for (int r = 0; r < m->dataRowCount(); ++r)
            if (m->fieldValue(r, QStringLiteral("PModel")).toString() == model)
                return r;
        return -1;
    }
    QPushButton* button(const QString& name) { return screen().findChild<QPushButton*>(name); }

    // The order of these three members matters: they are destroyed from last to first, so the form
    // goes before the module it reads through, and the module before the database.
    TestDb db;
    std::unique_ptr<TDataModule1> module;
    std::unique_ptr<TStockQryForm> form;
};

// Written as a macro so that REQUIRE_DB stands in the test function itself. Tests with their own
// data columns still fill a "backend" column next to them.
#define FIXTURE(f)                                                                                                     \
    Fixture f(TestDb::currentBackend());                                                                               \
    REQUIRE_DB(f.db)

/// A screen that a later release adds, standing in for it: a dialog with
/// the named grid and supplier box the commands fill.
class StandIn : public QDialog
{
public:
    // The children carry the object names the commands look for. The grid starts with three rows,
    // so a test that expects two rows or one proves that the command resized it.
    explicit StandIn(const QString& name)
    {
        setObjectName(name);
        grid = new TExcelGrid(this);
        grid->setObjectName(QStringLiteral("ExcelGrid1"));
        grid->setColCount(15);
        grid->setRowCount(3);
        code = new QLineEdit(this);
        code->setObjectName(QStringLiteral("EdtCode"));
    }
    // Both widgets have the dialog as parent and are deleted with it. The pointers are public so
    // that a test can read what a command filled in.
    TExcelGrid* grid;
    QLineEdit* code;
};

/// Makes the database refuse `event` ("delete on ic") for the rows `when`
/// picks (a condition on old or new; empty: every row), through a trigger
/// named `name`.
bool refuse(DbBackend backend, const QString& name, const QString& event, const QString& when = {})
{
    TBaseDbMrg* pool = DataModule1->DBOperate.get();
    // SQLite can raise the error in the trigger itself and takes the condition without brackets. A
    // result below 0 means that the statement was refused, so callers wrap this function in
    // QVERIFY.
    if (backend == DbBackend::SQLite)
        return pool->ExecAnSql(QStringLiteral("create trigger %1 before %2%3 begin select raise(abort, 'kept'); end")
                                   .arg(name, event, when.isEmpty() ? QString() : QStringLiteral(" when ") + when))
            >= 0;
    // PostgreSQL runs triggers through a function, which has to exist before the trigger that
    // names it. If creating it fails, the second statement is not tried. The condition needs
    // brackets here. The word 'kept' is the error text that uploadSettings later looks for.
    return pool->ExecAnSql(QStringLiteral("create function %1() returns trigger language plpgsql as $$ begin raise "
                                          "exception 'kept'; end $$")
                               .arg(name))
        >= 0
        && pool->ExecAnSql(
               QStringLiteral("create trigger %1 before %2 for each row%3 execute function %1()")
                   .arg(name, event, when.isEmpty() ? QString() : QStringLiteral(" when (") + when + QLatin1Char(')')))
        >= 0;
}

/// Shows a dialog as the modal loop would, runs `work`, closes it.
int drive(QDialog* d, const std::function<void()>& work)
{
    // No event loop is started, so the work runs straight through and its checks happen while the
    // dialog is open. Scripts for ModalScript return this function's result as if the dialog had
    // been executed.
    d->show();
    QApplication::processEvents();
    work();
    // A dialog that the work left open is closed as rejected, so the caller never gets a stale
    // result. One that closed itself keeps the result it closed with.
    if (d->isVisible())
        d->reject();
    return d->result();
}

} // namespace

// Each test that needs a database makes its own Fixture, so the tests do not depend on their
// order. Most come with a _data slot that repeats them for every available back end.
class TestStockCommands : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // These names may have been registered with factories that return dialogs on the test's
        // own stack. Those dialogs are gone once the test returns, so the entries must go before
        // another test asks for such a screen.
        for (const char* name :
            { "QuotePriceInputFrm", "Order_addStockForm", "Update2ICnetForm", "Update2HqewForm", "Update2WeiKuForm" })
            screens::unregisterScreen(QLatin1String(name));
        // The clipboard is shared by the whole process and may still hold a test's pasted block,
        // up to 70000 lines of it.
        QApplication::clipboard()->clear();
    }

    void privileges_data() { TestDb::addBackendRows(); }
    void privileges()
    {
        FIXTURE(f);
        addLine({ QStringLiteral("NE555") });
        // Signing in comes before the screen is created, so its buttons are built for a user who
        // holds the delete key and nothing else.
        Fixture::login(2, 0, { QStringLiteral("StockQryFormbtndel") }, {});
        f.showAll();
        QApplication::processEvents();
        for (const QString& name : kButtons) {
            QPushButton* b = f.button(name);
            QVERIFY2(b, qPrintable(name));
            QCOMPARE(b->property("Tag").toInt(), 1);
            QCOMPARE(b->isEnabled(), name == QStringLiteral("btndel"));
        }
        QCOMPARE(f.button(QStringLiteral("btncopy"))->toolTip(), QStringLiteral("合并所有相同的库存"));
        // A double click is the modify command, under the same key.
        ModalScript modal;
        f.select({ 0 });
        // The signal is emitted by hand, so the test does not depend on where a row is painted.
        // Without the modify key the editor must not open.
        emit f.screen().grid()->rowDoubleClicked(0);
        QCOMPARE(modal.count(QStringLiteral("StockTypeInputForm")), 0);
        // The form was built under the earlier rights and stays open. That the editor opens now
        // shows that the rights are looked up when the command runs, not just when the form is
        // made.
        Fixture::login(2, 0, { QStringLiteral("StockQryFormbtnmodify") }, {});
        emit f.screen().grid()->rowDoubleClicked(0);
        QCOMPARE(modal.count(QStringLiteral("StockTypeInputForm")), 1);
    }

    void nothingWithoutResult_data() { TestDb::addBackendRows(); }
    void nothingWithoutResult()
    {
        FIXTURE(f);
        addLine({ QStringLiteral("NE555") });
        // The handlers are called directly although no query was opened. Each must return without
        // a box, a dialog or a change to the one stored line, since there is no current result to
        // work on.
        TStockQryCommands& c = f.commands(); // no search run
        ScriptedAnswerer boxes;
        ModalScript modal;
        c.btnwarnClick();
        c.btndelClick();
        c.btnmodifyClick();
        c.btnmergeClick();
        c.btnsplitClick();
        c.btnaddClick();
        c.btnCountmoneyClick();
        c.btnoutputClick();
        c.btnuploadClick();
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(modal.shown(), QStringList());
        QCOMPARE(count(QStringLiteral("select count(*) from ic")), 1);
    }

    void editorReset()
    {
        ScriptedAnswerer boxes;
        TStockTypeInputForm e;
        // The editor is used without a database here. The same button has two jobs: when adding it
        // empties the grid and stays open, when modifying it closes the dialog.
        e.opertype = OTAdd;
        drive(&e, [&] {
            // Twelve rows are more than the starting number, and the text sits in the last one.
            // The checks below therefore see both the shrinking and the clearing.
            e.ExcelGrid1()->setRowCount(12);
            e.ExcelGrid1()->setCells(0, 11, QStringLiteral("NE555"));
            e.findChild<QPushButton*>(QStringLiteral("ResetBtn"))->click();
            QCOMPARE(e.ExcelGrid1()->RowCount(), TStockTypeInputForm::kStartRows);
            QCOMPARE(e.ExcelGrid1()->Cells(0, 0), QString());
            QVERIFY(e.isVisible());
        });
        e.opertype = OTmodi;
        drive(&e, [&] {
            e.ExcelGrid1()->setCells(0, 0, QStringLiteral("NE555"));
            // An entry is put into Oldlist so that its removal shows. Lines left over from one
            // modify run would otherwise be taken for the originals of the next.
            e.Oldlist << TModelsimpleIC {};
            e.findChild<QPushButton*>(QStringLiteral("ResetBtn"))->click();
            QVERIFY(!e.isVisible());
        });
        QCOMPARE(e.result(), int(QDialog::Rejected));
        QVERIFY(e.Oldlist.isEmpty());
        QCOMPARE(boxes.texts(), QStringList());
    }

    void screensNotInstalledSaySo_data() { TestDb::addBackendRows(); }
    void screensNotInstalledSaySo()
    {
        FIXTURE(f);
        addLine({ QStringLiteral("NE555") });
        f.showAll();
        f.select({ 0 });
        ScriptedAnswerer boxes;
        ModalScript modal;
        // Answers the site picker with the third entry and returns Accepted, as if the user had
        // pressed OK.
        modal.on(QStringLiteral("ChoseOptionForm"), [](QDialog* d) {
            auto* picker = static_cast<TChoseOptionForm*>(d);
            picker->choseitem = 2;
            return int(QDialog::Accepted);
        });
        f.commands().PnlQuotePriceClick();
        f.commands().btnaddClick();
        f.commands().btnuploadClick();
        // No site address is set in this test, and yet the third message names the missing screen.
        // So the screen is looked for before the address; uploadToASiteNotSet covers the case
        // where the screen is there.
        QCOMPARE(boxes.texts(),
            (QStringList { QStringLiteral("询价录入界面尚未安装，暂时不能使用此功能"),
                QStringLiteral("采购入库单界面尚未安装，暂时不能使用此功能"),
                QStringLiteral("上传到维库网界面尚未安装，暂时不能使用此功能") }));
        // A command that did not get as far as its screen leaves no log entry.
        QCOMPARE(logTexts(), QStringList());
    }

    void inquiryAndRestockFillTheirScreens_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QStringList>("dataRules");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("price");
        for (DbBackend b : TestDb::backends()) {
            // The two rules decide about one price each: 1001 about the cost and 1002 about the
            // list price. Without them "0" is handed over in place of the price, not an empty
            // cell.
            const QString name = SqlDialect::backendName(b);
            QTest::newRow(qPrintable(name + QStringLiteral(" 1001 1002")))
                << int(b) << QStringList { QStringLiteral("1001"), QStringLiteral("1002") } << QStringLiteral("1.5")
                << QStringLiteral("2.5");
            QTest::newRow(qPrintable(name + QStringLiteral(" none")))
                << int(b) << QStringList() << QStringLiteral("0") << QStringLiteral("0");
        }
    }
    void inquiryAndRestockFillTheirScreens()
    {
        QFETCH(QStringList, dataRules);
        QFETCH(QString, cost);
        QFETCH(QString, price);
        FIXTURE(f);
        // AAA has the supplier code S9, BBB a blank one and CCC the default S1. With models in
        // descending order the two selected lines come as CCC, then AAA.
        addLine({ QStringLiteral("AAA"), 5, QStringLiteral("X"), QStringLiteral("P"), QStringLiteral("1"),
            QStringLiteral("S9") });
        addLine({ QStringLiteral("BBB"), 6, QStringLiteral("X"), QStringLiteral("P"), QStringLiteral("1"),
            QStringLiteral(" ") });
        addLine({ QStringLiteral("CCC"), 7 });
        Fixture::login(2, 0, {}, dataRules);
        f.showAll();
        f.select({ f.rowOf(QStringLiteral("AAA")), f.rowOf(QStringLiteral("CCC")) });

        // Both dialogs live on the stack and the factories hand out their addresses, so the
        // registry does not own them. They have to outlive every command called below.
        StandIn inquiry(QStringLiteral("QuotePriceInputFrm"));
        StandIn restock(QStringLiteral("Order_addStockForm"));
        screens::registerScreen(QStringLiteral("QuotePriceInputFrm"), [&] { return &inquiry; });
        screens::registerScreen(QStringLiteral("Order_addStockForm"), [&] { return &restock; });
        ModalScript modal;
        f.commands().PnlQuotePriceClick();
        QCOMPARE(modal.count(QStringLiteral("QuotePriceInputFrm")), 1);
        QCOMPARE(inquiry.property("opertype").toInt(), int(OTAdd));
        QCOMPARE(inquiry.grid->RowCount(), 2);
        // Grid order: models descending.
        QCOMPARE(gridRow(inquiry.grid, 0).mid(0, 7),
            (QStringList { QStringLiteral("CCC"), QStringLiteral("0"), QStringLiteral("TI"), QStringLiteral("SOP-8"),
                QStringLiteral("21+"), QString(), price }));
        QCOMPARE(inquiry.grid->Cells(0, 1), QStringLiteral("AAA"));
        QCOMPARE(logTexts().last(), QStringLiteral("执行查询窗口的记录询报价"));

        // The same selection now goes to the restock screen, in another column order and with the
        // stored quantity. AAA is the second row there, so its 5 stands in column 3, and cost and
        // price follow in columns 6 and 7.
        f.commands().btnaddClick();
        QCOMPARE(restock.grid->RowCount(), 2);
        QCOMPARE(gridRow(restock.grid, 1).mid(0, 8),
            (QStringList { QStringLiteral("AAA"), QStringLiteral("X"), QStringLiteral("P"), QStringLiteral("5"),
                QStringLiteral("1"), QStringLiteral("管装"), cost, price }));
        QCOMPARE(gridRow(restock.grid, 1).mid(10, 4),
            (QStringList {
                QStringLiteral("L1"), QStringLiteral("MK"), QStringLiteral("memo"), QStringLiteral("desc") }));
        // CCC comes first with S1 and AAA second with S9, so the box ends up with S9.
        QCOMPARE(restock.code->text(), QStringLiteral("S9")); // the last selected row with a code
        QCOMPARE(logTexts().last(), QStringLiteral("进入补货入库"));

        // Nothing selected: the inquiry screen gets one empty row.
        f.screen().grid()->clearSelection();
        f.commands().PnlQuotePriceClick();
        // The inquiry grid had two rows from the first call. Going down to one empty row shows
        // that nothing of the earlier lines is left.
        QCOMPARE(inquiry.grid->RowCount(), 1);
        QCOMPARE(inquiry.grid->Cells(0, 0), QString());
    }

    void salesOrderFromSelectedLines_data() { TestDb::addBackendRows(); }
    void salesOrderFromSelectedLines()
    {
        FIXTURE(f);
        // Eight lines, M0 with quantity 1 up to M7 with quantity 8: two more than a sales order
        // takes over from the selection.
        for (int i = 0; i < 8; ++i)
            addLine({ QStringLiteral("M%1").arg(i), double(i + 1) });
        // Registers the real order form and its helper screens, so the cells are checked in the
        // grid the user would see. They are removed again at the end of the test, because the
        // fixture only deletes the stock screens.
        RegisterTradingScreens();
        f.showAll();
        QList<int> all;
        for (int i = 0; i < 8; ++i)
            all << f.rowOf(QStringLiteral("M%1").arg(i));
        f.select(all);
        QList<QStringList> handed;
        ModalScript modal;
        // The rows are copied out while the dialog is at hand. Returning Rejected ends it without
        // saving an order, so the stock stays as it was.
        modal.on(QStringLiteral("Order_AddSellForm"), [&handed](QDialog* d) {
            auto* form = static_cast<TOrder_AddSellForm*>(d);
            if (form->opertype == OTAdd)
                for (int r = 0; r < form->grid()->RowCount(); ++r)
                    handed << gridRow(form->grid(), r);
            return int(QDialog::Rejected);
        });
        // Without 1001 and 1002 the prices go as 0.
        Fixture::login(2, 0, {}, {});
        f.commands().PnlSalesClick();
        QCOMPARE(modal.count(QStringLiteral("Order_AddSellForm")), 1);
        // The first six selected lines in the grid's order (models descending).
        QCOMPARE(handed.size(), 6);
        QCOMPARE(handed[0].mid(0, 13),
            (QStringList { QStringLiteral("M7"), QStringLiteral("TI"), QStringLiteral("SOP-8"), QStringLiteral("21+"),
                QStringLiteral("PCS"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("8"), QString(),
                QString(), QStringLiteral("L1"), QStringLiteral("memo"), QStringLiteral("S1") }));
        QCOMPARE(handed[5][0], QStringLiteral("M2"));
        QCOMPARE(logTexts().last(), QStringLiteral("执行查询窗口的出销售单"));
        // The log keeps the handed lines as text. The pattern ends with a wildcard after the first
        // line's description, so it matches whatever follows for the other lines.
        QCOMPARE(count(QStringLiteral("select count(*) from OperationLog where NewData like :d"),
                     { { QStringLiteral("d"), QStringLiteral("型号M7品牌TI封装SOP-8年份21+编码S1;%") } }),
            1);
        // With them the prices are handed over (the search ran anew after
        // the screen closed: select again).
        handed.clear();
        f.select(all);
        Fixture::login(2, 0, {}, { QStringLiteral("1001"), QStringLiteral("1002") });
        f.commands().PnlSalesClick();
        // Columns 5 and 6 are cost and list price, the two cells that held 0 in the first run. The
        // same command now reads the new rights.
        QCOMPARE(handed[0][5], QStringLiteral("1.5"));
        QCOMPARE(handed[0][6], QStringLiteral("2.5"));
        // The order form is a global that the fixture does not know, so it is deleted here, before
        // the database it uses goes away.
        delete Order_AddSellForm;
        for (const char* name : { "CustomerEditFrm", "ChoseCustomerForm", "Order_AddSellForm" })
            screens::unregisterScreen(QLatin1String(name));
    }

    void uploadTextGoesToTheChosenSite_data() { TestDb::addBackendRows(); }
    void uploadTextGoesToTheChosenSite()
    {
        FIXTURE(f);
        addLine({ QStringLiteral("NE555"), 100, QStringLiteral("TI"), QStringLiteral("DIP8"), QStringLiteral("09") });
        addLine({ QStringLiteral("LM358"), 3 });
        // Type 0 is a percentage and type 1 a fixed amount. A quantity of 100 plus 30 percent
        // becomes 130, and 3 becomes 3.9, sent as 4. The price 2.5 plus 1 becomes 3.5 for both
        // lines.
        VirtualQuantityType = 0;
        VirtualQuantityAdd = 30;
        VirtualPPriceType = 1;
        VirtualPPriceAdd = 1;
        f.showAll();
        f.select({ 0, 1 });
        platform::IniFile(platform::inProgramFolder(QStringLiteral("setting.ini")))
            .writeString(QStringLiteral("Install"), QStringLiteral("ICnetSite"), QStringLiteral("http://127.0.0.1:9"));
        StandIn site(QStringLiteral("Update2ICnetForm"));
        screens::registerScreen(QStringLiteral("Update2ICnetForm"), [&] { return &site; });
        ModalScript modal;
        QStringList offered;
        modal.on(QStringLiteral("ChoseOptionForm"), [&](QDialog* d) {
            auto* picker = static_cast<TChoseOptionForm*>(d);
            // The offered names are kept for the check below. The index set in choseitem refers to
            // this list, so the order of the sites is part of what is tested.
            offered = picker->options();
            picker->choseitem = 0;
            return int(QDialog::Accepted);
        });
        f.commands().btnuploadClick();
        QCOMPARE(
            offered, (QStringList { QStringLiteral("IC交易网"), QStringLiteral("华强网"), QStringLiteral("维库网") }));
        QCOMPARE(modal.count(QStringLiteral("Update2ICnetForm")), 1);
        // "#9" and "#13#10" are sent as these very characters, standing for a tab and a line
        // break. "#9130" is therefore a separator followed by the quantity 130, and "#909" a
        // separator followed by the year 09.
        QCOMPARE(site.property("uploadstr").toString(),
            QStringLiteral("NE555#9TI#9130#93.5#909#9DIP8#9desc#13#10LM358#9TI#94#93.5#921+#9SOP-8#9desc#13#10"));
        // The same rows as field lists.
        QCOMPARE(site.property("uploadrows").toList(),
            (QVariantList { QStringList { "NE555", "TI", "130", "3.5", "09", "DIP8", "desc" },
                QStringList { "LM358", "TI", "4", "3.5", "21+", "SOP-8", "desc" } }));
    }

    void uploadToASiteNotSet_data() { TestDb::addBackendRows(); }
    void uploadToASiteNotSet()
    {
        FIXTURE(f);
        addLine({ QStringLiteral("NE555") });
        f.showAll();
        f.select({ 0 });
        // Only an http or https address counts as set.
        platform::IniFile(platform::inProgramFolder(QStringLiteral("setting.ini")))
            .writeString(QStringLiteral("Install"), QStringLiteral("HqewSite"), QStringLiteral("file:///tmp"));
        // Both screens are registered, so a missing screen cannot be what stops the upload. One
        // site has an unusable address and the other none, and both lead to the same message.
        StandIn hqew(QStringLiteral("Update2HqewForm"));
        StandIn weiku(QStringLiteral("Update2WeiKuForm"));
        screens::registerScreen(QStringLiteral("Update2HqewForm"), [&] { return &hqew; });
        screens::registerScreen(QStringLiteral("Update2WeiKuForm"), [&] { return &weiku; });
        ScriptedAnswerer boxes;
        ModalScript modal;
        // The script reads this variable by reference, so changing it between the two clicks picks
        // another site without a new script.
        int choice = 1;
        modal.on(QStringLiteral("ChoseOptionForm"), [&](QDialog* d) {
            static_cast<TChoseOptionForm*>(d)->choseitem = choice;
            return int(QDialog::Accepted);
        });
        f.commands().btnuploadClick();
        choice = 2;
        f.commands().btnuploadClick();
        QCOMPARE(boxes.texts(),
            (QStringList { QStringLiteral("没有设置该网站的地址"), QStringLiteral("没有设置该网站的地址") }));
        QCOMPARE(modal.count(QStringLiteral("Update2HqewForm")), 0);
        QCOMPARE(modal.count(QStringLiteral("Update2WeiKuForm")), 0);
    }

    void warningLevels_data() { TestDb::addBackendRows(); }
    void warningLevels()
    {
        FIXTURE(f);
        // AAA already has a warning level of 3, so the test can tell a level set to 0 from one
        // that was never set. BBB is not selected and must keep its level.
        const QString a = addLine({ QStringLiteral("AAA"), 5, QStringLiteral("X"), QStringLiteral("P"),
            QStringLiteral("1"), QStringLiteral("S1"), QStringLiteral("L1"), 1, 2, QString(), 3 });
        const QString b = addLine({ QStringLiteral("BBB"), 6 });
        const QString c = addLine({ QStringLiteral("CCC"), 7 });
        Fixture::login(2, 0, {}, {});
        f.showAll();
        f.select({ f.rowOf(QStringLiteral("AAA")), f.rowOf(QStringLiteral("CCC")) });
        // Yes is the answer to every box for which none is queued, so the questions on the way to
        // saving are all confirmed.
        ScriptedAnswerer boxes(QMessageBox::Yes);
        ModalScript modal;
        modal.on(QStringLiteral("Stock_WarnForm"), [&](QDialog* d) {
            auto* w = static_cast<TStock_WarnForm*>(d);
            return drive(w, [&] {
                TExcelGrid* g = w->ExcelGrid1();
                QCOMPARE(g->RowCount(), 2);
                // AAA is the second row because of the descending order. Column 4 holds the
                // warning level. The two zeros are cost and price, which this user may not see.
                QCOMPARE(gridRow(g, 1),
                    (QStringList { QStringLiteral("AAA"), QStringLiteral("X"), QStringLiteral("P"), QStringLiteral("5"),
                        QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("管装"), QStringLiteral("0"),
                        QStringLiteral("0"), QStringLiteral("PCS"), QStringLiteral("L1"), QStringLiteral("MK"),
                        QStringLiteral("S1") }));
                QCOMPARE(w->Oldlist.size(), 2);
                // Oldlist follows the order of the grid rows, so the first entry is CCC. Saving
                // needs that match to find the stored line for a row.
                QCOMPARE(w->Oldlist[0].ICGUID, c);
                // One bad row: nothing saved.
                g->setCells(4, 0, QStringLiteral("12"));
                g->setCells(4, 1, QStringLiteral("1..2"));
                w->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
                // The message counts rows from 1, so grid row 1 is called the second. CCC's valid
                // 12 must not be stored either: all rows are checked before the first one is
                // written.
                QVERIFY(boxes.texts().last().startsWith(QStringLiteral("第2行的预警数量")));
                QCOMPARE(stored(c).WarnQuantity, 0.0);
                // An emptied cell gives 0.
                g->setCells(4, 1, QString());
                w->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
                // CCC is still at 12 from the first attempt and AAA's cell is now empty, so the
                // save goes through and stores 12 and 0.
                QCOMPARE(boxes.texts().last(), QStringLiteral("预警设置成功"));
            });
        });
        f.button(QStringLiteral("btnwarn"))->setEnabled(true);
        f.commands().btnwarnClick();
        QCOMPARE(stored(c).WarnQuantity, 12.0);
        QCOMPARE(stored(a).WarnQuantity, 0.0);
        QCOMPARE(stored(b).WarnQuantity, 0.0);
        QVERIFY(logTexts().contains(QStringLiteral("设置库存预警")));
    }

    void deleteSelected_data() { TestDb::addBackendRows(); }
    void deleteSelected()
    {
        FIXTURE(f);
        addLine({ QStringLiteral("AAA") });
        addLine({ QStringLiteral("BBB") });
        addLine({ QStringLiteral("CCC") });
        f.showAll();
        f.select({ f.rowOf(QStringLiteral("AAA")), f.rowOf(QStringLiteral("CCC")) });
        // Cancel is the standing answer, so the first attempt deletes nothing. The Ok queued later
        // is used up first and confirms the second attempt.
        ScriptedAnswerer boxes(QMessageBox::Cancel);
        f.commands().btndelClick();
        QCOMPARE(boxes.shown().constFirst().text, QStringLiteral("确定要删除当前选择的2条记录吗？"));
        QCOMPARE(boxes.shown().constFirst().caption, QStringLiteral("请问"));
        QCOMPARE(count(QStringLiteral("select count(*) from ic")), 3);
        boxes.queue(QMessageBox::Ok);
        f.commands().btndelClick();
        QCOMPARE(quantities(), QStringList { QStringLiteral("BBB=10") });
        QCOMPARE(logTexts(), (QStringList { QStringLiteral("删除库存"), QStringLiteral("删除库存") }));
        QCOMPARE(f.screen().ADOQuery1->dataRowCount(), 1); // reopened
    }

    void totals_data() { TestDb::addBackendRows(); }
    void totals()
    {
        FIXTURE(f);
        // The amounts are quantity times list price: 3 x 0.1 = 0.3, 2 x 0.25 = 0.5 and 10 x 1 =
        // 10. That gives 10.8 for all lines and 0.8 for AAA and BBB together. The cost of 1 plays
        // no part.
        addLine({ QStringLiteral("AAA"), 3, QStringLiteral("TI"), QStringLiteral("P"), QStringLiteral("1"),
            QStringLiteral("S1"), QStringLiteral("L1"), 1, 0.1 });
        addLine({ QStringLiteral("BBB"), 2, QStringLiteral("TI"), QStringLiteral("P"), QStringLiteral("1"),
            QStringLiteral("S1"), QStringLiteral("L1"), 1, 0.25 });
        addLine({ QStringLiteral("CCC"), 10, QStringLiteral("TI"), QStringLiteral("P"), QStringLiteral("1"),
            QStringLiteral("S1"), QStringLiteral("L1"), 1, 1 });
        f.showAll();
        ScriptedAnswerer boxes;
        f.select({ 0 }); // one row: every row
        f.commands().btnCountmoneyClick();
        QCOMPARE(boxes.shown().last().text, QStringLiteral("总金额：10.8"));
        QCOMPARE(boxes.shown().last().caption, QStringLiteral("统计结果"));
        // With two or more lines selected the total covers just those. A single selected line is
        // treated like none, since one line is current nearly all the time.
        f.select({ f.rowOf(QStringLiteral("AAA")), f.rowOf(QStringLiteral("BBB")) });
        f.commands().btnCountmoneyClick();
        QCOMPARE(boxes.shown().last().text, QStringLiteral("总金额：0.8"));
        QCOMPARE(logTexts(), (QStringList { QStringLiteral("执行统计金额"), QStringLiteral("执行统计金额") }));
        // Without the right to see list prices there is no total.
        Fixture::login(2, 0, {}, { QStringLiteral("1001") });
        f.commands().btnCountmoneyClick();
        QCOMPARE(boxes.shown().last().text, QStringLiteral("您没有查看定价的权限，不能统计金额"));
        QCOMPARE(logTexts().size(), 2);
    }

    void exportLeavesHiddenPricesOut_data() { TestDb::addBackendRows(); }
    void exportLeavesHiddenPricesOut()
    {
        FIXTURE(f);
        // A model with a comma and quotes tests the file format: the field must be put in quotes
        // and the quotes inside it doubled.
        L l { QStringLiteral("A,\"1\"") };
        addLine(l);
        // This user sees the list price but not the cost. The export follows the grid's visible
        // columns, so the cost must be missing from the heading and from the data.
        Fixture::login(2, 0, {}, { QStringLiteral("1002") });
        f.showAll();
        QVERIFY(!f.screen().grid()->isFieldVisible(QStringLiteral("PCostPrice")));
        ModalScript modal;
        ScriptedAnswerer boxes;
        const QString file = f.db.folder() + QStringLiteral("/out.txt");
        // Sets the file name in the save dialog and accepts it without showing it, so the file
        // ends up in the test's own folder.
        modal.on(QStringLiteral("SaveDialog1"), [&](QDialog* d) {
            static_cast<QFileDialog*>(d)->selectFile(file);
            return int(QDialog::Accepted);
        });
        f.commands().btnoutputClick();
        QFile csv(file);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // The file is written in the ANSI code page with Windows line ends, so it is decoded the
        // same way before the Chinese headings are compared.
        const QStringList lines = platform::fromAnsi(csv.readAll()).split(QStringLiteral("\r\n"));
        QVERIFY(lines[0].startsWith(QStringLiteral("型号,品牌,封装,数量,年份,包装,定价,")));
        QVERIFY(!lines[0].contains(QStringLiteral("进价")));
        QVERIFY(lines[1].startsWith(QStringLiteral("\"A,\"\"1\"\"\",TI,SOP-8,10,21+,管装,2.5,")));
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("导出完毕") });
        QCOMPARE(logTexts(), QStringList { QStringLiteral("执行查询窗口的导出库存") });
    }

    void tidyMerge_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<bool>("location");
        QTest::addColumn<bool>("supplier");
        QTest::addColumn<QStringList>("after");
        for (DbBackend b : TestDb::backends()) {
            const QString name = SqlDialect::backendName(b);
            // (A, X, P, 1, S1, L1, 5), (A, X, P, 1, S1, L2, 3), (A, X, P, 1, S1, L1, 2): the second breaks
            // the run while locations count.
            QTest::newRow(qPrintable(name + QStringLiteral(" all options")))
                << int(b) << true << true
                << QStringList { QStringLiteral("A=5"), QStringLiteral("A=3"), QStringLiteral("A=2"),
                       QStringLiteral("a=4"), QStringLiteral("B=1"), QStringLiteral("B=2") };
            // Without the supplier the two B lines become one with 1 + 2 = 3. The A lines stay as
            // they are, because L2 still stands between the two L1 lines.
            QTest::newRow(qPrintable(name + QStringLiteral(" location only")))
                << int(b) << true << false
                << QStringList { QStringLiteral("A=5"), QStringLiteral("A=3"), QStringLiteral("A=2"),
                       QStringLiteral("a=4"), QStringLiteral("B=3") };
            // Without location and supplier the three A lines form one run, 5 + 3 + 2 = 10. The
            // line "a" stays apart in every case.
            QTest::newRow(qPrintable(name + QStringLiteral(" neither")))
                << int(b) << false << false
                << QStringList { QStringLiteral("A=10"), QStringLiteral("a=4"), QStringLiteral("B=3") };
        }
    }
    void tidyMerge()
    {
        QFETCH(bool, location);
        QFETCH(bool, supplier);
        QFETCH(QStringList, after);
        FIXTURE(f);
        // The brand, package and year are the same for every line, so only the model, supplier and
        // location can keep two lines apart.
        const auto add = [](const QString& m, const QString& code, const QString& loc, double q) {
            addLine({ m, q, QStringLiteral("X"), QStringLiteral("P"), QStringLiteral("1"), code, loc });
        };
        add(QStringLiteral("A"), QStringLiteral("S1"), QStringLiteral("L1"), 5);
        add(QStringLiteral("A"), QStringLiteral("S1"), QStringLiteral("L2"), 3);
        add(QStringLiteral("A"), QStringLiteral("S1"), QStringLiteral("L1"), 2);
        add(QStringLiteral("a"), QStringLiteral("S1"), QStringLiteral("L1"), 4); // letter case counts
        add(QStringLiteral("B"), QStringLiteral("S1"), QStringLiteral(" L1"), 1); // trimmed
        add(QStringLiteral("B"), QStringLiteral("S2"), QStringLiteral("L1"), 2);
        TidyOptions o;
        o.location = location;
        o.supplier = supplier;
        int merged = 0;
        // Calls the merge itself, without the dialog and its question. `merged` is an output that
        // tells whether anything was folded together.
        QVERIFY(f.commands().tidyMerge(o, merged));
        QStringList q = quantities();
        // Both lists are sorted because the test is about the quantities that remain and not about
        // which line of a run survives.
        q.sort();
        after.sort();
        QCOMPARE(q, after);
        // One entry covers the whole run, however many groups it merged, and there is none when
        // nothing changed.
        QCOMPARE(logTexts().size(), merged > 0 ? 1 : 0);
    }

    void tidyMergeOptionsAndPlan()
    {
        const auto line = [](const QString& b, const QString& p, const QString& y) {
            TModelsimpleIC r;
            r.PModel = QStringLiteral("M");
            r.PProductor = b;
            r.PPackage = p;
            r.PProductDate = y;
            return r;
        };
        // Each line differs from the one before it in exactly one field: first the brand, then the
        // package, then the year. Switching off one option therefore joins exactly one pair.
        const QList<TModelsimpleIC> rows { line(QStringLiteral("X"), QStringLiteral("P"), QStringLiteral("1")),
            line(QStringLiteral("Y"), QStringLiteral("P"), QStringLiteral("1")),
            line(QStringLiteral("Y"), QStringLiteral("Q"), QStringLiteral("1")),
            line(QStringLiteral("Y"), QStringLiteral("Q"), QStringLiteral("2")) };
        // Returns one number per group: how many lines are folded into the surviving one. A pair
        // gives 1, and all four lines together give 3. Lines that stay alone form no group, so the
        // strictest options give an empty list.
        const auto groups = [&](bool brand, bool package, bool year) {
            TidyOptions o;
            o.brand = brand;
            o.package = package;
            o.year = year;
            QList<int> sizes;
            for (const TidyGroup& g : planTidyMerge(rows, o))
                sizes << int(g.merged.size());
            return sizes;
        };
        QCOMPARE(groups(true, true, true), QList<int>());
        QCOMPARE(groups(false, true, true), QList<int> { 1 });
        QCOMPARE(groups(true, false, true), QList<int> { 1 });
        QCOMPARE(groups(true, true, false), QList<int> { 1 });
        QCOMPARE(groups(false, false, false), QList<int> { 3 });

        // The dialog: every box ticked at each showing, the model always.
        TCleanMergeFrm dialog;
        // Unticked before the dialog is shown, so the check below proves that showing it sets
        // every box again and does not carry over an earlier choice.
        dialog.findChild<QCheckBox*>(QStringLiteral("chkbrand"))->setChecked(false);
        ScriptedAnswerer boxes(QMessageBox::Cancel);
        drive(&dialog, [&] {
            QVERIFY(dialog.byBrand() && dialog.byPackage() && dialog.byYear() && dialog.byCode() && dialog.byStore());
            QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("chkpmodel"))->isEnabled());
            // The button asks for confirmation and gets Cancel, so the dialog is not accepted and
            // no merge may follow.
            dialog.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->click();
        });
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("确定要合并吗？") });
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void tidyMergeFailingInTheMiddleChangesNothing_data() { TestDb::addBackendRows(); }
    void tidyMergeFailingInTheMiddleChangesNothing()
    {
        FIXTURE(f);
        // Three pairs of equal lines make three groups. The failing one lies in the middle, so
        // there is finished work before it and untouched work after it.
        for (double q : { 1.0, 2.0 })
            addLine({ QStringLiteral("A"), q });
        for (double q : { 3.0, 4.0 })
            addLine({ QStringLiteral("BOOM"), q });
        for (double q : { 5.0, 6.0 })
            addLine({ QStringLiteral("C"), q });
        // The database refuses to delete BOOM lines: the second group fails
        // after the first was merged.
        QVERIFY(refuse(f.db.backend(), QStringLiteral("keep_boom"), QStringLiteral("delete on ic"),
            QStringLiteral("old.PModel = 'BOOM'")));
        const QStringList before = quantities();
        ScriptedAnswerer boxes;
        ModalScript modal;
        // Accepts the options dialog without showing it, so the command goes straight on to the
        // merge.
        modal.on(QStringLiteral("CleanMergeFrm"), [](QDialog*) { return int(QDialog::Accepted); });
        f.commands().btncopyClick();
        // The pair of A lines must be back as 1 and 2 and not stay merged as 3. This holds only if
        // all groups are written in one transaction.
        QCOMPARE(quantities(), before);
        QCOMPARE(boxes.texts().last(), QStringLiteral("库存整理合并失败，库存未做任何改动"));
        // The button has to be usable again after a failure, so that the user can retry without
        // reopening the screen. A failed run leaves no log entry.
        QVERIFY(f.button(QStringLiteral("btncopy"))->isEnabled());
        QCOMPARE(logTexts(), QStringList());
    }

    void merge_data() { TestDb::addBackendRows(); }
    void merge()
    {
        FIXTURE(f);
        // AAA gets values that differ from the defaults in cost, price, replacement model and
        // warning level. The end of the test can then tell that they came from this line.
        const QString a = addLine({ QStringLiteral("AAA"), 10, QStringLiteral("X"), QStringLiteral("P"),
            QStringLiteral("1"), QStringLiteral("S1"), QStringLiteral("L1"), 1.25, 3.5, QStringLiteral("RA"), 7 });
        const QString b = addLine({ QStringLiteral("BBB"), 20 });
        const QString c = addLine({ QStringLiteral("CCC"), 5.5 });
        addLine({ QStringLiteral("DDD"), 1 });
        Fixture::login(2, 0, {}, {}); // sees no prices
        f.showAll();
        ScriptedAnswerer boxes(QMessageBox::Yes);
        ModalScript modal;

        // Fewer than two: refused.
        f.select({ 0 });
        f.commands().btnmergeClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("合并库存至少需要选择两条记录"));
        QCOMPARE(modal.count(QStringLiteral("frm_stockmerge")), 0);

        // The focused line supplies the merged row's values, although CCC is first in the grid.
        // The focus is therefore set apart from the selection.
        f.setCurrent(f.rowOf(QStringLiteral("AAA")));
        f.select({ f.rowOf(QStringLiteral("AAA")), f.rowOf(QStringLiteral("BBB")), f.rowOf(QStringLiteral("CCC")) });
        // The same script serves both openings of the dialog. Step 0 goes through the refusals,
        // step 1 through the merge that succeeds.
        int step = 0;
        modal.on(QStringLiteral("frm_stockmerge"), [&](QDialog* d) {
            auto* m = static_cast<Tfrm_stockmerge*>(d);
            return drive(m, [&] {
                // ExcelGrid1 lists the source lines in grid order and ExcelGrid2 holds the one
                // merged row, which starts as AAA. Its quantity is the sum 10 + 20 + 5.5 = 35.5.
                TExcelGrid* merged = m->ExcelGrid2();
                QCOMPARE(m->ExcelGrid1()->RowCount(), 3);
                QCOMPARE(m->ExcelGrid1()->Cells(0, 0), QStringLiteral("CCC"));
                QCOMPARE(merged->Cells(0, 0), QStringLiteral("AAA"));
                QCOMPARE(merged->Cells(3, 0), QStringLiteral("35.5"));
                QCOMPARE(merged->Cells(6, 0), QStringLiteral("0")); // cost hidden
                QCOMPARE(m->ollist.size(), 3);
                if (step == 0) {
                    // A blank brand: warned, nothing changes.
                    merged->setCells(1, 0, QStringLiteral(" "));
                    m->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
                    QCOMPARE(boxes.texts().last(), QStringLiteral("型号、品牌、封装为必填项"));
                    // A source line deleted meanwhile: the merge is refused
                    // whole, saying another user changed the lines.
                    merged->setCells(1, 0, QStringLiteral("X"));
                    // Deletes BBB directly, as another desk would, after the dialog has taken its
                    // copy. Saving must notice this and not book BBB's 20 a second time.
                    BllSimpleIC::DelByGid(b);
                    m->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
                    QCOMPARE(boxes.texts().last(), BllText::staleCopyText());
                    QVERIFY(m->isVisible());
                } else {
                    merged->setCells(11, 0, QStringLiteral("merged"));
                    m->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
                    QCOMPARE(boxes.texts().last(), QStringLiteral("库存合并完成"));
                    QVERIFY(!m->isVisible());
                }
            });
        });
        f.commands().btnmergeClick();
        // Four lines were added and the test itself deleted BBB. Three are left, so the refused
        // merge removed nothing and changed no line.
        QCOMPARE(count(QStringLiteral("select count(*) from ic")), 3);
        QVERIFY(!stored(a).ICGUID.isEmpty());
        QVERIFY(!stored(c).ICGUID.isEmpty());

        // Puts BBB back under a new key. The query is opened again so that the grid knows that
        // key, and focus and selection are then set anew.
        addLine({ QStringLiteral("BBB"), 20 });
        f.showAll();
        f.setCurrent(f.rowOf(QStringLiteral("AAA")));
        f.select({ f.rowOf(QStringLiteral("AAA")), f.rowOf(QStringLiteral("BBB")), f.rowOf(QStringLiteral("CCC")) });
        step = 1;
        f.commands().btnmergeClick();
        // The three sources became one line, and DDD, which was not selected, is the second.
        QCOMPARE(count(QStringLiteral("select count(*) from ic")), 2);
        auto q = DataModule1->DBOperate->OpenDataset(QStringLiteral(
            "select PQuantity, PCostPrice, PPrice, ReplaceModel, WarnQuantity, PMemo from ic where PModel = 'AAA'"));
        QCOMPARE(q->RecordCount(), 1);
        QCOMPARE(q->AsFloat(QStringLiteral("PQuantity")), 35.5);
        // What the user could not see comes from the stored line.
        QCOMPARE(q->AsFloat(QStringLiteral("PCostPrice")), 1.25);
        QCOMPARE(q->AsFloat(QStringLiteral("PPrice")), 3.5);
        QCOMPARE(q->AsString(QStringLiteral("ReplaceModel")), QStringLiteral("RA"));
        QCOMPARE(q->AsFloat(QStringLiteral("WarnQuantity")), 7.0);
        QCOMPARE(q->AsString(QStringLiteral("PMemo")), QStringLiteral("merged"));
        q->Close();
        const QStringList logs = logTexts();
        // Entering and leaving are logged for each opening of the dialog, also for the one that
        // ended in a refusal. The attempt with a single line did not open it and adds nothing.
        QCOMPARE(logs.count(QStringLiteral("库存合并完成")), 1);
        QCOMPARE(logs.count(QStringLiteral("进入库存合并")), 2);
        QCOMPARE(logs.count(QStringLiteral("退出库存合并")), 2);
    }

    void split_data() { TestDb::addBackendRows(); }
    void split()
    {
        FIXTURE(f);
        const QString src = addLine({ QStringLiteral("AAA"), 100, QStringLiteral("X"), QStringLiteral("P"),
            QStringLiteral("1"), QStringLiteral("S1"), QStringLiteral("L1"), 1.25, 3.5 });
        addLine({ QStringLiteral("BBB"), 1 });
        Fixture::login(2, 0, {}, {}); // sees no prices
        f.showAll();
        ScriptedAnswerer boxes(QMessageBox::Yes);
        ModalScript modal;
        // Two selected lines are refused before the dialog opens, as a split has exactly one
        // source.
        f.select({ 0, 1 });
        f.commands().btnsplitClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("一次只能拆分一条库存"));

        // The selected row counts, not the focused one.
        f.setCurrent(f.rowOf(QStringLiteral("BBB")));
        f.select({ f.rowOf(QStringLiteral("AAA")) });
        // One script walks through a whole session: required fields, the quantity limit, a
        // successful save, an empty second save, and a source that has vanished.
        modal.on(QStringLiteral("frm_stocksplit"), [&](QDialog* d) {
            auto* s = static_cast<Tfrm_stocksplit*>(d);
            return drive(s, [&] {
                QCOMPARE(s->ExcelGrid1()->Cells(0, 0), QStringLiteral("AAA"));
                QCOMPARE(s->oldstock.ICGUID, src);
                TExcelGrid* t = s->ExcelGrid2();
                // The target grid starts with two rows, the least a split makes sense with. More
                // can be added, as the third row below shows.
                QCOMPARE(t->RowCount(), 2);
                // Required fields missing: warned.
                s->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
                QCOMPARE(boxes.texts().last(), QStringLiteral("型号、品牌、封装、数量为必填项"));
                // Fills the four required columns and leaves the rest alone. Prices and other
                // values are then not typed in, and the last checks show where they come from.
                const auto fill = [t](int row, const QString& model, const QString& quantity) {
                    t->setCells(0, row, model);
                    t->setCells(1, row, QStringLiteral("X"));
                    t->setCells(2, row, QStringLiteral("P"));
                    t->setCells(3, row, quantity);
                };
                fill(0, QStringLiteral("AAA-1"), QStringLiteral("30"));
                fill(1, QStringLiteral("AAA-2"), QStringLiteral("80"));
                // Applies the rule that the targets together may not exceed the source. 30 + 80 is
                // 110 and the source has 100, so the second row's quantity is set to 0 and the
                // first keeps its 30.
                s->applyLimit();
                QCOMPARE(t->Cells(3, 1), QStringLiteral("0")); // 30 + 80 > 100
                t->setCells(3, 1, QStringLiteral("20"));
                t->setRowCount(3);
                fill(2, QStringLiteral("AAA-3"), QStringLiteral("40"));
                // The targets now add up to 30 + 20 + 40 = 90, so 10 of the 100 remain in the
                // source line. That is the quantity checked below.
                s->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
                QCOMPARE(boxes.texts().last(), QStringLiteral("库存拆分完成"));
                QVERIFY(s->isVisible());
                // The source row shows what is stored now; the targets are
                // empty, so saving again splits nothing.
                QCOMPARE(s->ExcelGrid1()->Cells(3, 0), QStringLiteral("10"));
                QCOMPARE(s->oldstock.PQuantity, 10.0);
                // The dialog stays open after a save and goes back to two empty rows, so the next
                // split can start from the reduced source.
                QCOMPARE(t->RowCount(), 2);
                QCOMPARE(t->Cells(0, 0), QString());
                s->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
                QCOMPARE(boxes.texts().last(), QStringLiteral("型号、品牌、封装、数量为必填项"));
                // The source line gone: nothing is inserted, and the user is
                // told another user changed it.
                BllSimpleIC::DelByGid(src);
                fill(0, QStringLiteral("AAA-4"), QStringLiteral("5"));
                s->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
                QCOMPARE(boxes.texts().last(), BllText::staleCopyText());
            });
        });
        f.commands().btnsplitClick();
        QStringList q = quantities();
        // AAA is missing because the test deleted it, and AAA-4 because its save was refused. The
        // three targets of the first save remain.
        QCOMPARE(q,
            (QStringList { QStringLiteral("BBB=1"), QStringLiteral("AAA-1=30"), QStringLiteral("AAA-2=20"),
                QStringLiteral("AAA-3=40") }));
        // The user could not see the cost and entered none, yet the new line has the source's
        // 1.25.
        QCOMPARE(count(QStringLiteral("select count(*) from ic where PModel = 'AAA-1' and PCostPrice = 1.25")), 1);
        QCOMPARE(logTexts().count(QStringLiteral("库存拆分完成")), 1);
    }

    void splitIntoZeros_data() { TestDb::addBackendRows(); }
    void splitIntoZeros()
    {
        // A quantity of 0 is a value and not a missing entry, so it passes the check for required
        // fields. Only an empty cell is refused there.
        FIXTURE(f);
        const QString src = addLine({ QStringLiteral("AAA"), 100 });
        f.showAll();
        f.select({ 0 });
        ScriptedAnswerer boxes(QMessageBox::Yes);
        ModalScript modal;
        modal.on(QStringLiteral("frm_stocksplit"), [&](QDialog* d) {
            auto* s = static_cast<Tfrm_stocksplit*>(d);
            return drive(s, [&] {
                // Both target rows get the same brand, model and package. They are still stored as
                // two lines, so a split does not join equal targets, and the source keeps all of
                // its 100.
                for (int r = 0; r < 2; ++r) {
                    for (int c = 0; c < 3; ++c)
                        s->ExcelGrid2()->setCells(c, r, QStringLiteral("Z%1").arg(c));
                    s->ExcelGrid2()->setCells(3, r, QStringLiteral("0"));
                }
                s->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
            });
        });
        f.commands().btnsplitClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("库存拆分完成"));
        QCOMPARE(count(QStringLiteral("select count(*) from ic where PModel = 'Z0' and PQuantity = 0")), 2);
        QCOMPARE(stored(src).PQuantity, 100.0);
    }

    void modifyKeepsHiddenFieldsAndOtherDesksMoves_data() { TestDb::addBackendRows(); }
    void modifyKeepsHiddenFieldsAndOtherDesksMoves()
    {
        FIXTURE(f);
        const QString a = addLine({ QStringLiteral("AAA"), 10, QStringLiteral("X"), QStringLiteral("P"),
            QStringLiteral("1"), QStringLiteral("S1"), QStringLiteral("L1"), 1.25, 3.5, QStringLiteral("RA"), 4 });
        const QString b = addLine({ QStringLiteral("BBB"), 20 });
        const QString c = addLine({ QStringLiteral("CCC"), 30 });
        // May edit prices but not see them.
        Fixture::login(
            2, 0, { QStringLiteral("StockTypeInputFormSaveBtn") }, { QStringLiteral("1003"), QStringLiteral("1004") });
        f.showAll();
        f.select({ 0, 1, 2 });
        ScriptedAnswerer boxes(QMessageBox::Yes);
        ModalScript modal;
        modal.on(QStringLiteral("StockTypeInputForm"), [&](QDialog* d) {
            auto* e = static_cast<TStockTypeInputForm*>(d);
            return drive(e, [&] {
                TExcelGrid* g = e->ExcelGrid1();
                QCOMPARE(e->opertype, OTmodi);
                QCOMPARE(g->RowCount(), 3);
                // The grid must not grow when modifying, as each row belongs to one stored line of
                // Oldlist and a new row would have none.
                QVERIFY(!g->AutoAddRow());
                // AAA is row 2 because of the descending order, after CCC and BBB. Both price
                // cells hold 0 although 1.25 and 3.5 are stored.
                QCOMPARE(gridRow(g, 2),
                    (QStringList { QStringLiteral("AAA"), QStringLiteral("X"), QStringLiteral("P"),
                        QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("管装"), QStringLiteral("0"),
                        QStringLiteral("0"), QStringLiteral("PCS"), QStringLiteral("L1"), QStringLiteral("MK"),
                        QStringLiteral("memo"), QStringLiteral("desc"), QStringLiteral("S1"), QStringLiteral("RA") }));
                QCOMPARE(e->findChild<QPushButton*>(QStringLiteral("ResetBtn"))->text(), QStringLiteral("关闭"));
                g->setCells(3, 2, QStringLiteral("12")); // AAA 10 -> 12
                g->setCells(11, 2, QStringLiteral("new memo"));
                // An empty model makes the row invalid. It is counted as abnormal and skipped,
                // while the other two rows are saved, so the message says 2 right and 1 abnormal
                // out of 3.
                g->setCells(0, 1, QString()); // BBB left as it was
                // Another desk books 5 more of AAA meanwhile.
                BllSimpleIC::UpdateCount(stored(a), 5);
                e->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
                // Checked first because last() on an empty list would stop the program and not
                // just fail the test.
                QVERIFY(!boxes.texts().isEmpty());
                QCOMPARE(boxes.texts().last(), QStringLiteral("记录总数：3 正确的记录数：2 异常记录数：1"));
                QCOMPARE(boxes.shown().last().caption, QStringLiteral("保存成功"));
            });
        });
        f.commands().btnmodifyClick();
        const TModelsimpleIC sa = stored(a);
        // 10, plus 5 from the other desk, plus 2 from the editor.
        QCOMPARE(sa.PQuantity, 17.0);
        QCOMPARE(sa.PMemo, QStringLiteral("new memo"));
        // The cells showed 0 and were not touched, so the stored prices stay, although this user
        // had the right to change them.
        QCOMPARE(sa.PCostPrice, 1.25);
        QCOMPARE(sa.PPrice, 3.5);
        QCOMPARE(sa.ReplaceModel, QStringLiteral("RA"));
        QCOMPARE(sa.WarnQuantity, 4.0);
        QCOMPARE(stored(b).PModel, QStringLiteral("BBB"));
        QCOMPARE(stored(c).PQuantity, 30.0);
        QCOMPARE(logTexts().last(), QStringLiteral("库存修改保存成功"));
        // The dialog is kept and used again, so closing must leave it empty. Otherwise the next
        // opening would begin with these lines.
        QCOMPARE(StockTypeInputForm->Oldlist.size(), 0);
        QCOMPARE(StockTypeInputForm->ExcelGrid1()->RowCount(), TStockTypeInputForm::kStartRows);
    }

    void pasteEntry_data() { TestDb::addBackendRows(); }
    void pasteEntry()
    {
        FIXTURE(f);
        // prepared() sets the mode before the dialog is shown, since the button's text, the note
        // and the growing of the grid depend on it.
        auto* e = static_cast<TStockTypeInputForm*>(
            screens::prepared(QStringLiteral("StockTypeInputForm"), { { QStringLiteral("opertype"), int(OTAdd) } }));
        QVERIFY(e);
        ScriptedAnswerer boxes(QMessageBox::Yes);
        drive(e, [&] {
            TExcelGrid* g = e->ExcelGrid1();
            QCOMPARE(g->RowCount(), 10);
            // When adding, the grid may grow, so a pasted block can be longer than the ten rows it
            // starts with.
            QVERIFY(g->AutoAddRow());
            QCOMPARE(e->findChild<QPushButton*>(QStringLiteral("ResetBtn"))->text(), QStringLiteral("重置"));
            QVERIFY(e->findChild<QLabel*>(QStringLiteral("Notelbl"))
                        ->text()
                        .startsWith(QStringLiteral("备注：最多一次新增5000条")));
            // Five rows: a full one, one with the quantity "12a", one without a model, and two
            // that differ in the quantity alone. The first and the last two are valid.
            const QStringList rows { QStringLiteral(
                                         "NE555\tTI\tDIP8\t100\t09\t管装\tabc\t2.5\tPCS\tA1\tMK\tm\td\tS1\tNE555P"),
                QStringLiteral("LM358\tST\tSOP8\t12a"), QStringLiteral("\tST\tSOP8\t5"),
                QStringLiteral("LM358\tST\tSOP8\t5"), QStringLiteral("LM358\tST\tSOP8\t1.5") };
            // Tabs between cells and line breaks between rows are the form in which spreadsheets
            // put cells on the clipboard. Pasting starts at the current cell, so that is set to
            // the top left corner first.
            QApplication::clipboard()->setText(rows.join(QStringLiteral("\r\n")));
            g->setCol(0);
            g->setRow(0);
            g->PasteFromClipboard();
            e->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
        });
        // All ten rows of the grid are counted. The 7 abnormal ones are the two bad rows and the
        // five that stayed empty.
        QCOMPARE(boxes.texts().last(), QStringLiteral("记录总数：10 正确的记录数：3 异常记录数：7"));
        QCOMPARE(count(QStringLiteral("select count(*) from ic")), 2); // the two LM358 rows on one line
        // The two LM358 rows describe the same goods, so the second adds to the line the first
        // created: 5 + 1.5 = 6.5.
        QCOMPARE(count(QStringLiteral("select count(*) from ic where PModel = 'LM358' and PQuantity = 6.5")), 1);
        // The cost was pasted as "abc". An unreadable price becomes 0 and the row is still stored,
        // while an unreadable quantity makes its row invalid.
        QCOMPARE(count(QStringLiteral("select count(*) from ic where PModel = 'NE555' and PCostPrice = 0 and PPrice = "
                                      "2.5 and ReplaceModel = 'NE555P' and AddUserID = 1")),
            1);
        QCOMPARE(logTexts(), QStringList { QStringLiteral("库存粘贴入库保存成功") });
        QCOMPARE(e->ExcelGrid1()->RowCount(), 10); // cleared when it closed
    }

    // A pasted text longer than its stock column is refused with its row
    // and field named; nothing of the block is stored, nothing is cut.
    void pasteEntryRefusesLongTexts_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("field");
        // The limits differ between columns, so each column is listed with its own width and with
        // the field name the message must show.
        const struct {
            int column;
            int width;
            const char* field;
        } cases[] = { { StockEntryGrid::ColModel, 50, "型号" }, { StockEntryGrid::ColPackage, 50, "封装" },
            { StockEntryGrid::ColMemo, 100, "备注" }, { StockEntryGrid::ColCompanyCode, 30, "供应商编码" },
            { StockEntryGrid::ColReplaceModel, 50, "替代型号" } };
        // Every back end gets every case. This matters because SQLite does not enforce a declared
        // text width, so the program has to check it itself.
        for (DbBackend b : TestDb::backends())
            for (const auto& c : cases)
                QTest::addRow("%s, %s", qPrintable(SqlDialect::backendName(b)), c.field)
                    << int(b) << c.column << c.width << QString::fromUtf8(c.field);
    }
    void pasteEntryRefusesLongTexts()
    {
        QFETCH(int, column);
        QFETCH(int, width);
        QFETCH(QString, field);
        FIXTURE(f);
        auto* e = static_cast<TStockTypeInputForm*>(
            screens::prepared(QStringLiteral("StockTypeInputForm"), { { QStringLiteral("opertype"), int(OTAdd) } }));
        QVERIFY(e);
        ScriptedAnswerer boxes(QMessageBox::Yes);
        drive(e, [&] {
            TExcelGrid* g = e->ExcelGrid1();
            // Rows 0 and 1 start out the same and valid. One cell of row 1 is then made too long,
            // which leaves that cell as the only reason for a refusal.
            const QStringList good { QStringLiteral("LM358"), QStringLiteral("ST"), QStringLiteral("SOP8"),
                QStringLiteral("5") };
            for (int c = 0; c < good.size(); ++c) {
                g->setCells(c, 0, good[c]);
                g->setCells(c, 1, good[c]);
            }
            // One character over the limit. It is a Chinese character that takes three bytes in
            // UTF-8, so with the width named in the message the limit must count characters and
            // not bytes.
            g->setCells(column, 1, QString(width + 1, QChar(0x957F)));
            e->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
            // The editor stays open, so the user can shorten the text without pasting the block
            // again.
            QVERIFY(e->isVisible());
        });
        QCOMPARE(boxes.texts().last(), QStringLiteral("第2行的%1超过%2个字符，请改短后再保存").arg(field).arg(width));
        // Row 0 was valid on its own and still must not be stored, so the widths of all rows are
        // checked before the first insert.
        QCOMPARE(count(QStringLiteral("select count(*) from ic")), 0);
    }

    void pasteManyRows_data() { TestDb::addBackendRows(); }
    void pasteManyRows()
    {
        FIXTURE(f);
        // The supplier and location are empty, as they are in the pasted rows, so this line has
        // the same identity as the pasted P00007. With the default S1 and L1 it would be different
        // goods.
        addLine({ QStringLiteral("P00007"), 3, QStringLiteral("TI"), QStringLiteral("SOP8"), QStringLiteral("21+"),
            QString(), QString() });
        auto* e = static_cast<TStockTypeInputForm*>(
            screens::prepared(QStringLiteral("StockTypeInputForm"), { { QStringLiteral("opertype"), int(OTAdd) } }));
        ScriptedAnswerer boxes(QMessageBox::Yes);
        drive(e, [&] {
            TExcelGrid* g = e->ExcelGrid1();
            QString text;
            // Models run from P00000 to P69999 with quantities from 1 to 7 in turn. Row 7 gets 7 %
            // 7 + 1 = 1.
            for (int i = 0; i < 70000; ++i)
                text += QStringLiteral("P%1\tTI\tSOP8\t%2\t21+\r\n").arg(i, 5, 10, QLatin1Char('0')).arg(i % 7 + 1);
            QApplication::clipboard()->setText(text);
            g->setCol(0);
            g->setRow(0);
            g->PasteFromClipboard();
            // The grid stops at the cap of 60000 rows and drops the last 10000 of the block.
            // P59999 in the last row shows that the rows kept are the first ones, without gaps.
            QCOMPARE(g->RowCount(), TStockTypeInputForm::kMaxRows);
            QCOMPARE(g->Cells(0, 59999), QStringLiteral("P59999"));
            e->findChild<QPushButton*>(QStringLiteral("SaveBtn"))->click();
        });
        QCOMPARE(boxes.texts().last(), QStringLiteral("记录总数：60000 正确的记录数：60000 异常记录数：0"));
        // One line was there before and 60000 rows were saved. The count is not 60001 because
        // P00007 was added to the existing line, whose 3 became 3 + 1 = 4.
        QCOMPARE(count(QStringLiteral("select count(*) from ic")), 60000);
        // The stored line of the same identity took its row's quantity.
        QCOMPARE(count(QStringLiteral("select count(*) from ic where PModel = 'P00007' and PQuantity = 4")), 1);
    }

    void numberTyping_data()
    {
        // Each row gives the text already in the cell, the key pressed, and whether that key is
        // let through.
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("period into empty") << QString() << QStringLiteral(".") << false;
        QTest::newRow("digit into empty") << QString() << QStringLiteral("1") << true;
        QTest::newRow("period after digit") << QStringLiteral("1") << QStringLiteral(".") << true;
        QTest::newRow("second period") << QStringLiteral("1.5") << QStringLiteral(".") << false;
        QTest::newRow("letter") << QStringLiteral("1") << QStringLiteral("a") << false;
        // Signs and the exponent mark are let through one key at a time, as a number such as 1e3
        // passes through states that are not yet complete numbers.
        QTest::newRow("exponent mark") << QStringLiteral("1") << QStringLiteral("e") << true;
        QTest::newRow("leading sign") << QString() << QStringLiteral("-") << true;
        QTest::newRow("backspace on text") << QStringLiteral("12") << QStringLiteral("\b") << false;
    }
    void numberTyping()
    {
        QFETCH(QString, cell);
        QFETCH(QString, typed);
        QFETCH(bool, allowed);
        const QChar ch = typed == QStringLiteral("\\b") ? QChar(u'\b') : typed.at(0);
        QCOMPARE(StockEntryGrid::numberKeyAllowed(cell, ch), allowed);

        // Typed into the editor's quantity column: "1.5" from 1, ., 5; a
        // letter refused.
        TStockTypeInputForm e;
        TExcelGrid* g = e.ExcelGrid1();
        g->setCol(3);
        g->setRow(0);
        // The first period is refused because the cell is empty, then 1, the period and 5 go in,
        // and x is refused. A refused key must not stop the keys after it.
        QTest::keyClicks(g, QStringLiteral(".1.5x"));
        QCOMPARE(g->Cells(3, 0), QStringLiteral("1.5"));
        // Column 1 holds the brand, which is plain text, so the same keys are not filtered there.
        g->setCol(1);
        QTest::keyClicks(g, QStringLiteral("x."));
        QCOMPARE(g->Cells(1, 0), QStringLiteral("x."));
    }

    void uploadSettings_data() { TestDb::addBackendRows(); }
    void uploadSettings()
    {
        FIXTURE(f);
        // Each setting has a mode and a value. Mode 0 is a percentage and mode 1 a fixed amount,
        // and the dialog has one button and one number box for each. Mode 5 does not exist and
        // stands for a damaged setting.
        VirtualQuantityType = 0;
        VirtualQuantityAdd = 20;
        VirtualCostPriceType = 1;
        VirtualCostPriceAdd = 500;
        VirtualPPriceType = 5;
        VirtualPPriceAdd = 9;
        ModalScript modal;
        modal.on(QStringLiteral("Setform"), [&](QDialog* d) {
            return drive(d, [&] {
                const auto spin = [d](const char* n) { return d->findChild<QSpinBox*>(QLatin1String(n)); };
                const auto radio = [d](const char* n) { return d->findChild<QRadioButton*>(QLatin1String(n)); };
                // Quantity mode 0 ticks rb1 and fills se1, cost mode 1 ticks rb4 and fills se4.
                // The number box of the mode that is not chosen is switched off, here se3.
                QVERIFY(radio("rb1")->isChecked());
                QCOMPARE(spin("se1")->value(), 20);
                QVERIFY(radio("rb4")->isChecked());
                QCOMPARE(spin("se4")->value(), 500);
                QVERIFY(!spin("se3")->isEnabled());
                QVERIFY(spin("se4")->isEnabled());
                // An unknown mode: neither button, both edits off.
                QVERIFY(!radio("rb5")->isChecked() && !radio("rb6")->isChecked());
                QVERIFY(!spin("se5")->isEnabled() && !spin("se6")->isEnabled());
                // A percentage is capped at 100, so 150 becomes 100. The fixed amount in se4 has
                // no such cap and takes 100000.
                spin("se1")->setValue(150);
                QCOMPARE(spin("se1")->value(), 100);
                spin("se4")->setValue(100000);
                QCOMPARE(spin("se4")->value(), 100000);
                d->findChild<QPushButton*>(QStringLiteral("btnsave"))->click();
            });
        });
        f.button(QStringLiteral("btnuploadsetup"))->click();
        QCOMPARE(modal.count(QStringLiteral("Setform")), 1);
        QCOMPARE(VirtualQuantityAdd, 100);
        QCOMPARE(VirtualCostPriceAdd, 100000);
        // Saving replaces the unknown mode with a valid one: the price setting ends up as a fixed
        // amount of 30, although the user did not touch it.
        QCOMPARE(VirtualPPriceType, 1);
        QCOMPARE(VirtualPPriceAdd, 30);
        // The value in memory is changed on purpose. That it is 1 again after reading shows that
        // the save reached the database and not just the globals.
        VirtualPPriceType = 0;
        bllSet().ReadVirtualStocksetting();
        QCOMPARE(VirtualPPriceType, 1);
        QCOMPARE(VirtualCostPriceAdd, 100000);

        // A save the database refuses changes nothing in memory either: this
        // run's uploads keep the stored mark-ups.
        QVERIFY(refuse(f.db.backend(), QStringLiteral("keep_set"), QStringLiteral("update on virtualset")));
        ScriptedAnswerer boxes;
        modal.on(QStringLiteral("Setform"), [&](QDialog* d) {
            return drive(d, [&] {
                d->findChild<QSpinBox*>(QStringLiteral("se1"))->setValue(55);
                // Changes the cost from a fixed amount to a percentage in the dialog, and the
                // quantity to 55. Both have to be absent from the globals after the refused save.
                d->findChild<QRadioButton*>(QStringLiteral("rb3"))->click();
                d->findChild<QPushButton*>(QStringLiteral("btnsave"))->click();
                // The dialog stays open after a failure, so the entries are not lost and the user
                // can try again. The test then closes it itself.
                QVERIFY(d->isVisible());
                d->reject();
            });
        });
        f.button(QStringLiteral("btnuploadsetup"))->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存失败：上传设置未能保存到数据库"));
        // The database's words stay in the day log.
        QVERIFY(!boxes.texts().join(QLatin1Char('\n')).contains(QStringLiteral("异常类型")));
        // "kept" is the text the trigger raises. Finding it in a box would mean that the
        // database's own error reached the user.
        QVERIFY(!boxes.texts().join(QLatin1Char('\n')).contains(QStringLiteral("kept")));
        // These are the values of the first, successful save. The globals may only change once the
        // database has accepted the new ones.
        QCOMPARE(VirtualQuantityType, 0);
        QCOMPARE(VirtualQuantityAdd, 100);
        QCOMPARE(VirtualCostPriceType, 1);
        QCOMPARE(VirtualCostPriceAdd, 100000);
        QCOMPARE(VirtualPPriceType, 1);
        QCOMPARE(VirtualPPriceAdd, 30);
    }
};

// The screens are widgets, so the main function made here has to create a full application object.
// The moc file below is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestStockCommands)
#include "tst_stockcommands.moc"
