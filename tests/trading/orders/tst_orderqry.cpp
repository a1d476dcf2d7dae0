// The purchase and sales order tabs, headless on both back ends: every
// filter as a table, an ordinary user's own orders, deletions with their
// stock (refused, given back, failing without a trace, several orders at
// once, lines without order), the profit statistics per grouping, the
// statement, the openers of other screens by name, colours, footers and
// price columns; and the profit chart.
#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "desk/kit/ChoseOptionUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "platform/AppPaths.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/TradingScreens.h"
#include "core/db/OrderListIndexes.h"
#include "trading/orders/OrderListView.h"
#include "trading/orders/Order_QrySellUnit.h"
#include "trading/orders/Order_QryStockUnit.h"
#include "trading/orders/SellProfit.h"
#include "trading/orders/Tee_SellmoneyUnit.h"

#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

namespace
{

// The current moment of these tests, on the last day of the filters' usual range. The late orders
// of the fixtures are created at 23:30 that day, after this moment, so they are found only if the
// range covers its last day to the end.
const QDateTime kNow(QDate(2026, 12, 17), QTime(10, 30));

// A moment in December 2026, the month in which the fixtures' creation times lie.
QDateTime at(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute));
}

struct PurchaseLine {
    QString model;
    QString brand;
    double quantity;
};

// Stores a purchase order with a given number and given times, so that a test can tell beforehand
// which rows a filter finds. Prices are the same for each line; what varies is what the filters
// look at.
void addPurchase(const QString& code, const QDateTime& created, const QString& supplier, const QString& name,
    const QString& linkman, const QString& phone, const QString& fax, const QString& address, const QString& buyer,
    int payStatus, const QList<PurchaseLine>& lines)
{
    TModelInstockEx o;
    o.InStockGUID = NewGuidText();
    o.OrderCode = code;
    o.CompanyCode = supplier;
    o.CompanyName = name;
    o.Linkman = linkman;
    o.Phone = phone;
    o.Fax = fax;
    o.Address = address;
    o.BuyerUserName = buyer;
    o.PayStatus = payStatus;
    o.PayCurrency = 1;
    o.PayMethod = 1;
    o.InStockDate = created;
    o.CreateTime = created;
    o.UpdateTime = created;
    o.AddUserID = 7;
    o.AddUserName = QStringLiteral("张三");
    for (const PurchaseLine& l : lines) {
        TModelInstockOrderDetail d;
        d.InStockDetailGUID = NewGuidText();
        // This key ties the line to its header. The list joins the two through it, and a line
        // whose key leads to no order is listed without order columns.
        d.InstockGuid = o.InStockGUID;
        d.PModel = l.model;
        d.PProductor = l.brand;
        d.PPackage = QStringLiteral("SOP8");
        d.PProductDate = QStringLiteral("2025");
        d.PQuantity = l.quantity;
        d.PCostPrice = 1;
        d.PPrice = 2;
        d.PayAmount = l.quantity;
        // The amount is the quantity at a cost of 1, and the amount with tax adds 17 percent: 10
        // pieces give 10 and 11.7.
        d.PayTaxAmount = l.quantity * 1.17;
        d.StoreLocation = QStringLiteral("A1");
        d.CompanyCode = supplier;
        o.Stocks << d;
    }
    // A failing QVERIFY returns from this helper and marks the test as failed, but the calling
    // test goes on to its next statement.
    QVERIFY(BllInStockOrder().AddOrder(o));
}

/// Three purchase orders and a line whose order is gone.
void purchaseFixture()
{
    // The first order has two lines and therefore appears twice in the lists. Together with the
    // line without order the quantities are 10, 5, 3, 1 and 2, the 21 expected in the footer. The
    // three orders carry pay states 1, 2 and 3, so each state filter has one order to find.
    addPurchase(QStringLiteral("RK202612010001"), at(1, 9), QStringLiteral("S01"), QStringLiteral("深圳华强供应"),
        QStringLiteral("王五"), QStringLiteral("111"), QStringLiteral("222"), QStringLiteral("深圳福田"),
        QStringLiteral("张三"), 1,
        { { QStringLiteral("LM358"), QStringLiteral("TI"), 10 },
            { QStringLiteral("NE555"), QStringLiteral("ST"), 5 } });
    addPurchase(QStringLiteral("RK202612050001"), at(5, 15), QStringLiteral("S02"), QStringLiteral("广州电子"),
        QStringLiteral("赵六"), QStringLiteral("333"), QStringLiteral("444"), QStringLiteral("广州天河"),
        QStringLiteral("李四"), 2, { { QStringLiteral("TL431"), QStringLiteral("TI"), 3 } });
    addPurchase(QStringLiteral("RK202612170001"), at(17, 23, 30), QStringLiteral("S01"), QStringLiteral("深圳华强供应"),
        QStringLiteral("王五"), QStringLiteral("111"), QStringLiteral("222"), QStringLiteral("深圳福田"),
        QStringLiteral("张三"), 3, { { QStringLiteral("LM358"), QStringLiteral("TI"), 1 } });
    TModelInstockOrderDetail orphan;
    orphan.InStockDetailGUID = NewGuidText();
    // A newly made key that belongs to no order, which is what a line looks like once its order is
    // gone.
    orphan.InstockGuid = NewGuidText();
    orphan.PModel = QStringLiteral("ORPHAN");
    orphan.PQuantity = 2;
    QVERIFY(BllInStockOrder().AddDetailOrder(orphan));
}

// The profit of a line follows from these figures: quantity times price less cost. The expected
// values of the statistics are worked out from them.
struct SellLine {
    QString model;
    QString brand;
    double quantity;
    double cost;
    double price;
};

// Stores a sales order and returns its key, or an empty text if storing failed. It returns a
// value, so it cannot use QVERIFY itself; callers check the result.
QString addSale(const QString& code, const QDateTime& created, const QString& customer, const QString& name,
    const QString& linkman, const QString& phone, const QString& fax, const QString& address, const QString& seller,
    int addUser, int payStatus, int salesStatus, const QDate& collection, const QList<SellLine>& lines,
    const QDateTime& orderDate = {})
{
    TModelSellOrderEx o;
    o.SalesOrderGUID = NewGuidText();
    o.OrderCode = code;
    o.CompanyCode = customer;
    o.CompanyName = name;
    o.Linkman = linkman;
    o.Phone = phone;
    o.Fax = fax;
    o.Address = address;
    o.SalesUserName = seller;
    o.AddUserID = addUser;
    o.AddUserName = QStringLiteral("user%1").arg(addUser);
    o.PayStatus = payStatus;
    o.SalesStatus = salesStatus;
    o.PayCurrency = 1;
    o.PayMethod = 1;
    o.Recvmoneydate = collection;
    // The order date follows the creation time unless a test gives its own. The statement test
    // does so to set the order by date against the order by number.
    o.OrderDate = orderDate.isValid() ? orderDate : created;
    o.SalesDate = created;
    o.Deliverdate = created;
    o.CreateTime = created;
    o.UpdateTime = created;
    // Fixed sums that do not follow from the lines. The statement test expects exactly these, 100
    // due and 40 paid, and so proves that they come from the header.
    o.NeedPay = 100;
    o.PayAmount = 40;
    o.Remark = code.right(4);
    o.DataFrom = 1;
    for (const SellLine& l : lines) {
        TModelSellOrderDetail d;
        d.SalesOrderDetailGUID = NewGuidText();
        d.SalesOrderGuid = o.SalesOrderGUID;
        d.PModel = l.model;
        d.PProductor = l.brand;
        d.PPackage = QStringLiteral("SOP8");
        d.PProductDate = QStringLiteral("2025");
        d.PQuantity = l.quantity;
        d.PCostPrice = l.cost;
        d.PPrice = l.price;
        // Both amounts are quantity times price, so no tax difference enters the sales figures.
        d.PaymentAmount = l.quantity * l.price;
        d.PaymentTaxAmount = l.quantity * l.price;
        d.StoreLocation = QStringLiteral("A1");
        d.CompanyCode = QStringLiteral("S01");
        o.Stocks << d;
    }
    if (!BllSellOrder().AddOrder(o))
        return {};
    return o.SalesOrderGUID;
}

/// Three sales orders of two users: 张三 sells LM358 and NE555 to C01
/// (unpaid, delivered), 李四 TL431 to C02 at a loss (paid, delivered), and
/// a blank seller one LM358 to C01 (partly paid, not delivered) with a
/// returned line of 0.
void sellFixture()
{
    // Profit of this order: 5 × (3 - 1.5) = 7.5 for LM358 and 2 × (2 - 1) = 2 for NE555, together
    // 9.5.
    QVERIFY(!addSale(QStringLiteral("CK202612010001"), at(1, 10), QStringLiteral("C01"), QStringLiteral("华强电子"),
        QStringLiteral("李四"), QStringLiteral("0755-1"), QStringLiteral("0755-9"), QStringLiteral("深圳福田"),
        QStringLiteral("张三"), 7, 2, 1, QDate(2026, 12, 18),
        { { QStringLiteral("LM358"), QStringLiteral("TI"), 5, 1.5, 3 },
            { QStringLiteral("NE555"), QStringLiteral("ST"), 2, 1, 2 } })
                 .isEmpty());
    // Sold below cost: 4 × (0.5 - 1) = -2. It is the one order of user 8, which the test of own
    // orders needs.
    QVERIFY(!addSale(QStringLiteral("CK202612050001"), at(5, 11), QStringLiteral("C02"), QStringLiteral("广州电子"),
        QStringLiteral("王五"), QStringLiteral("020-1"), QStringLiteral("020-9"), QStringLiteral("广州天河"),
        QStringLiteral("李四"), 8, 1, 1, QDate(2026, 12, 10),
        { { QStringLiteral("TL431"), QStringLiteral("TI"), 4, 1, 0.5 } })
                 .isEmpty());
    // The LM358 line brings 1.5. The blank seller keeps it out of the profits by seller but not
    // out of those by customer, date or model. The line with quantity 0 is left out of a search
    // but shown when the order is loaded by its key.
    QVERIFY(!addSale(QStringLiteral("CK202612170001"), at(17, 23, 30), QStringLiteral("C01"),
        QStringLiteral("华强电子"), QStringLiteral("李四"), QStringLiteral("0755-1"), QStringLiteral("0755-9"),
        QStringLiteral("深圳福田"), QString(), 7, 3, 2, QDate(2026, 12, 30),
        { { QStringLiteral("LM358"), QStringLiteral("TI"), 1, 1.5, 3 },
            { QStringLiteral("ZERO"), QStringLiteral("TI"), 0, 1, 2 } })
                 .isEmpty());
}

/// The order numbers of the list's rows, in list order.
QStringList listCodes(TOrderQryBase& tab)
{
    // The list may still be reading rows when this is called. finishLoading brings in the rest,
    // without which rowCount could stand for a first part of the result.
    QStringList codes;
    OrderListModel* m = tab.listModel();
    m->finishLoading();
    for (int r = 0; r < m->rowCount(); ++r)
        codes << m->fieldText(r, QStringLiteral("OrderCode"));
    return codes;
}

/// Sets the filter area of a tab.
struct Filters {
    // The values are positional in the filter tables below, so a new member has to go at the end.
    // The numbers are indexes into the combo boxes: 0 is the first kind of product or company, and
    // for pay 0 sets no condition while 2 and 3 find orders with those pay states.
    QString code;
    QString product;
    int productType = 0;
    QString company;
    int companyType = 0;
    QDate from = QDate(2026, 12, 1);
    QDate to = QDate(2026, 12, 17);
    int pay = 0;
    QString person;
};

// Sets each control, blank values included, so that nothing of an earlier filter stays when one
// tab is used for several searches.
void setFilters(QWidget* tab, const char* companyEdit, const char* companyBox, const char* personBox, const Filters& f)
{
    edit(tab, "edtordercode")->setText(f.code);
    edit(tab, "edtProductor")->setText(f.product);
    child<QComboBox>(tab, "ProductType")->setCurrentIndex(f.productType);
    edit(tab, companyEdit)->setText(f.company);
    child<QComboBox>(tab, companyBox)->setCurrentIndex(f.companyType);
    child<QDateTimeEdit>(tab, "datetime1")->setDate(f.from);
    child<QDateTimeEdit>(tab, "datetime2")->setDate(f.to);
    child<QComboBox>(tab, "PayStatus")->setCurrentIndex(f.pay);
    auto* person = child<QComboBox>(tab, personBox);
    // The name has to be in the box already: findText gives -1 for an unknown one, which would
    // leave the box without a choice instead of failing. Callers therefore fill the person box
    // first. A blank name goes back to the first entry.
    person->setCurrentIndex(f.person.isEmpty() ? 0 : person->findText(f.person));
}

/// One row of a tab's filter table: the filters and the order numbers the
/// list shows with them.
struct FilterCase {
    // The expected numbers are listed per line and not per order: an order with two matching lines
    // stands there twice.
    const char* name;
    Filters filters;
    QStringList codes;
};

/// The rows of a tab's filter table, on every back end.
void addFilterRows(const QList<FilterCase>& rows)
{
    // The column names are those the checking function fetches, and the type Filters must be known
    // to the meta-object system for this to compile.
    QTest::addColumn<int>("backend");
    QTest::addColumn<Filters>("filters");
    QTest::addColumn<QStringList>("codes");
    for (DbBackend b : TestDb::backends()) {
        const char* prefix = b == DbBackend::SQLite ? "sqlite" : "postgresql";
        for (const FilterCase& r : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(prefix), QLatin1String(r.name))))
                << int(b) << r.filters << r.codes;
    }
}

/// The names of a tab's company key, its kind box and its person box.
struct TabNames {
    // The two tabs call these three controls by different names; the other filter controls have
    // the same name on both.
    const char* companyEdit;
    const char* companyBox;
    const char* personBox;
};

/// One row of a tab's filter table: the tab's orders stored by `fixture`,
/// two people in its person box, the filters set and the search run; the
/// list shows the row's numbers and the search writes `searchLog`.
template <typename Tab> void checkFilters(void (*fixture)(), const TabNames& names, const QString& searchLog)
{
    // The data are stored before the tab is made, and the people are put into the person box
    // before the filters are set, as the choice is made by text. The signed-in user is the
    // administrator from init, so no row is held back as another user's.
    QFETCH(int, backend);
    TradingFixture f { DbBackend(backend) };
    REQUIRE_FIXTURE(f);
    FixedClock clock(kNow);
    fixture();
    Tab tab;
    tab.show();
    child<QComboBox>(&tab, names.personBox)->addItems({ QStringLiteral("张三"), QStringLiteral("李四") });
    QFETCH(Filters, filters);
    setFilters(&tab, names.companyEdit, names.companyBox, names.personBox, filters);
    child<QPushButton>(&tab, "BtnFind")->click();
    // Compares with the "codes" column of the current data row, order of the rows included.
    QTEST(listCodes(tab), "codes");
    QVERIFY(logTexts().contains(searchLog));
}

/// Both pickers on one moment (their own rule puts the second at 23:59
/// whenever its day changes; a desk can still come to show one moment).
void samePickers(QWidget* tab)
{
    for (const char* name : { "datetime1", "datetime2" }) {
        auto* picker = child<QDateTimeEdit>(tab, name);
        // With its signals blocked a picker does not run the rule that moves the second one to
        // 23:59. Both then stand at midnight of 3 December, and two equal moments mean no date
        // condition.
        const QSignalBlocker block(picker);
        picker->setDateTime(at(3, 0));
    }
}

/// The rows a list shows, each as its order number and line key.
QStringList listRows(const OrderListModel& m, const char* lineKey)
{
    // The line key tells apart two lines of one order, which the order number alone cannot. Rows
    // still being read are not waited for; callers do that where it is needed.
    QStringList keys;
    for (int r = 0; r < m.rowCount(); ++r)
        keys << m.fieldText(r, QStringLiteral("OrderCode")) + QLatin1Char('|') + m.fieldText(r, QLatin1String(lineKey));
    return keys;
}

/// Runs a statement on the connection the tabs read through.
void run(const QString& sql, const SqlParams& params = {})
{
    DbQuery q(DataModule1->DBOperate->GetConn());
    q.setSQL(sql);
    q.setParams(params);
    q.ExecSQL();
}

/// Puts back the row count from which the tabs sort through an index, and
/// removes the layouts the tabs (declared later) saved: the next tests
/// start unsorted.
auto indexedSortRowsRestored()
{
    // The present row count is captured when this is called. The result has to be kept in a named
    // variable, since a temporary would run the guard at once. Locals die in reverse order, so
    // with the guard declared before the tabs the layouts are written first and removed after.
    return qScopeGuard([threshold = OrderListModel::indexedSortRows()] {
        OrderListModel::setIndexedSortRows(threshold);
        QFile::remove(platform::inProgramFolder(QStringLiteral("gridfile.ini")));
    });
}

/// Selects the rows of a tab's list.
void selectRows(TOrderQryBase& tab, const QList<int>& rows)
{
    // The old selection goes first, so a test gets exactly the rows it names. Making a row current
    // would normally change the selection as well; NoUpdate keeps the several selected rows. The
    // first named row becomes the current one, and an empty list leaves just the cleared
    // selection.
    OrderListGrid* g = tab.listGrid();
    g->clearSelection();
    for (int r : rows)
        g->selectionModel()->select(g->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!rows.isEmpty())
        g->selectionModel()->setCurrentIndex(g->model()->index(rows.first(), 0), QItemSelectionModel::NoUpdate);
}

/// A stand-in for a screen another part of the program provides: it keeps
/// what its opener handed over and what was called.
class StandIn : public QDialog
{
    Q_OBJECT
public:
    // Preview is callable by name, so an opener that knows nothing of this class can run it. The
    // values are filled in by the function each test registers with the screen name. Tests make
    // these objects as locals and register their address, so the name must be taken out before the
    // object dies.
    explicit StandIn(const QString& name) { setObjectName(name); }
    QVariantMap values;
    int previews = 0;
    Q_INVOKABLE void Preview() { ++previews; }
};

} // namespace

// Lets Filters travel through a test data column. It stands outside the unnamed namespace because
// the macro specialises a Qt template and has to be used at global scope.
Q_DECLARE_METATYPE(Filters)

class TestOrderQry : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;

    // User type 1 sees the price columns and other users' orders without single rules. Type 0
    // users in the tests below get theirs from a list.
    static void signInAdmin() { TradingFixture::signIn(1, QStringLiteral("admin"), 1, {}); }

private slots:
    // Runs once before the tests. The tabs write their layouts into the program folder, so a
    // temporary one keeps them away from real settings and is removed with this object.
    void initTestCase() { platform::setProgramFolder(m_folder.path()); }

    // Runs before each data row and puts the administrator back, as many tests sign in somebody
    // else and end without signing out.
    void init()
    {
        ResetLoginGlobals();
        signInAdmin();
    }

    // ----- purchase tab -----

    void purchaseFilters_data()
    {
        const QString p1 = QStringLiteral("RK202612010001");
        const QString p2 = QStringLiteral("RK202612050001");
        const QString p3 = QStringLiteral("RK202612170001");
        const QDate d1(2026, 12, 1);
        const QDate d17(2026, 12, 17);
        // The values of each row are number, product and its kind, company and its kind, first and
        // last day, pay state and person. In "number alone" the other filters would exclude the
        // order, which has TL431, lies on the 5th and is unpaid; it is found because a given
        // number sets them aside. Model and phone must match whole here: LM35 and 11 find nothing
        // although LM358 and 111 exist.
        const QList<FilterCase> rows {
            { "range, its last day whole", { {}, {}, 0, {}, 0, d1, d17, 0, {} }, { p1, p1, p2, p3 } },
            { "number alone, whatever else", { p2, QStringLiteral("LM358"), 0, {}, 0, d1, QDate(2026, 12, 2), 1, {} },
                { p2 } },
            { "unpaid", { {}, {}, 0, {}, 0, d1, d17, 2, {} }, { p2 } },
            { "part paid", { {}, {}, 0, {}, 0, d1, d17, 3, {} }, { p3 } },
            { "buyer", { {}, {}, 0, {}, 0, d1, d17, 0, QStringLiteral("李四") }, { p2 } },
            { "model equal", { {}, QStringLiteral("LM358"), 0, {}, 0, d1, d17, 0, {} }, { p1, p3 } },
            { "model part finds none", { {}, QStringLiteral("LM35"), 0, {}, 0, d1, d17, 0, {} }, {} },
            { "brand", { {}, QStringLiteral("ST"), 1, {}, 0, d1, d17, 0, {} }, { p1 } },
            { "supplier code", { {}, {}, 0, QStringLiteral("S01"), 0, d1, d17, 0, {} }, { p1, p1, p3 } },
            { "supplier name contains", { {}, {}, 0, QStringLiteral("华强"), 1, d1, d17, 0, {} }, { p1, p1, p3 } },
            { "address contains", { {}, {}, 0, QStringLiteral("天河"), 2, d1, d17, 0, {} }, { p2 } },
            { "contact equal", { {}, {}, 0, QStringLiteral("赵六"), 3, d1, d17, 0, {} }, { p2 } },
            { "phone equal", { {}, {}, 0, QStringLiteral("11"), 4, d1, d17, 0, {} }, {} },
            { "fax equal", { {}, {}, 0, QStringLiteral("444"), 5, d1, d17, 0, {} }, { p2 } },
            { "dates", { {}, {}, 0, {}, 0, QDate(2026, 12, 2), QDate(2026, 12, 5), 0, {} }, { p2 } },
        };
        addFilterRows(rows);
    }
    void purchaseFilters()
    {
        // The fixture is passed as a function because it can only run once the database of the row
        // is open.
        checkFilters<TOrder_QrystockForm>(
            purchaseFixture, { "edtProvider", "ProviderType", "EdtBuyer" }, QStringLiteral("执行入库单查询"));
    }

    void purchaseListWithoutOrderCondition_data() { TestDb::addBackendRows(); }
    void purchaseListWithoutOrderCondition()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        purchaseFixture();
        TOrder_QrystockForm tab;
        tab.show();
        // Pickers on one moment: no date condition, so the line whose
        // order is gone comes too (first, without order columns).
        samePickers(&tab);
        child<QPushButton>(&tab, "BtnFind")->click();
        // Five rows for three orders: the line without order comes first with a blank number, and
        // the first order shows both its lines.
        QCOMPARE(listCodes(tab),
            (QStringList { QString(), QStringLiteral("RK202612010001"), QStringLiteral("RK202612010001"),
                QStringLiteral("RK202612050001"), QStringLiteral("RK202612170001") }));
        // Footer sums over every row.
        const int quantity = tab.listModel()->columnOfField(QStringLiteral("pquantity"));
        // The sum includes the line without order: 2 + 10 + 5 + 3 + 1 = 21.
        QCOMPARE(child<OrderListFooter>(&tab, "DBGridEh1Footer")->text(quantity), QStringLiteral("21"));
        // That line is offered for no deletion.
        ScriptedAnswerer boxes;
        selectRows(tab, { 0 });
        child<QPushButton>(&tab, "btndelete")->click();
        // Not even the question is asked, because the row has no order that could be deleted. The
        // five lines are still there afterwards.
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(f.count(QStringLiteral("select count(*) from InStockOrderDetail")), 5);
    }

    void purchaseDeletion_data() { TestDb::addBackendRows(); }
    void purchaseDeletion()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        addStock(QStringLiteral("LM358"), 100);
        // No number is given, so the save draws one. With the clock on 17 December the first order
        // becomes RK202612170001, the number the question below must name. These orders go through
        // OrderSaving, which moves the stock, unlike those of the fixture.
        const auto order = [](const QStringList& models, double quantity) {
            TModelInstockEx o;
            o.InStockGUID = NewGuidText();
            o.CompanyCode = QStringLiteral("S01");
            o.CompanyName = QStringLiteral("深圳华强供应");
            o.CreateTime = kNow;
            o.InStockDate = kNow;
            o.PayStatus = 1;
            for (const QString& m : models) {
                TModelInstockOrderDetail d;
                d.InStockDetailGUID = NewGuidText();
                d.InstockGuid = o.InStockGUID;
                d.PModel = m;
                d.PProductor = QStringLiteral("TI");
                d.PPackage = QStringLiteral("SOP8");
                d.PProductDate = QStringLiteral("2025");
                d.StoreLocation = QStringLiteral("A1");
                d.CompanyCode = QStringLiteral("S01");
                d.PQuantity = quantity;
                o.Stocks << d;
            }
            QVERIFY(OrderSaving::addInStockOrder(o));
        };
        order({ QStringLiteral("LM358"), QStringLiteral("NE555"), QStringLiteral("TL431") }, 10);
        order({ QStringLiteral("LM358") }, 5);
        order({ QStringLiteral("LM358") }, 1);
        // 100 in stock and three purchases of 10, 5 and 1 make 116. NE555 had no stock line before
        // and got one of 10.
        QCOMPARE(stockOf(QStringLiteral("LM358")), 116.0);
        QCOMPARE(stockOf(QStringLiteral("NE555")), 10.0);

        ScriptedAnswerer boxes;
        TOrder_QrystockForm tab;
        tab.show();
        child<QPushButton>(&tab, "BtnFind")->click();
        // Five rows for three orders: 0 to 2 belong to the first order, 3 and 4 to the other two.
        QCOMPARE(tab.listModel()->rowCount(), 5);
        // One row of the three-line order: the whole order goes, and its
        // three quantities leave the stock.
        selectRows(tab, { 1 });
        child<QPushButton>(&tab, "btndelete")->click();
        QCOMPARE(boxes.shown().value(0).text, QStringLiteral("您确定要删除入库单RK202612170001吗？"));
        QCOMPARE(boxes.texts().last(), QStringLiteral("删除完成"));
        // The first order brought 10 of each part, so 116 becomes 106 and the two other parts fall
        // to 0. Had just the selected line gone, LM358 would still stand at 116.
        QCOMPARE(stockOf(QStringLiteral("LM358")), 106.0);
        QCOMPARE(stockOf(QStringLiteral("NE555")), 0.0);
        QCOMPARE(stockOf(QStringLiteral("TL431")), 0.0);
        QCOMPARE(f.count(QStringLiteral("select count(*) from InStockOrder")), 2);
        QCOMPARE(f.count(QStringLiteral("select count(*) from InStockOrderDetail")), 2);
        // The list has been read again without a new search: the three rows of the deleted order
        // are gone, and the other two orders are now rows 0 and 1.
        QCOMPARE(tab.listModel()->rowCount(), 2);
        QVERIFY(logTexts().contains(QStringLiteral("删除入库单完成,单号RK202612170001")));

        // Both selected orders go, not only the current row's.
        boxes.clear();
        selectRows(tab, { 0, 1 });
        child<QPushButton>(&tab, "btndelete")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("删除完成"));
        QCOMPARE(f.count(QStringLiteral("select count(*) from InStockOrder")), 0);
        // The 5 and the 1 leave the stock together: 106 - 6 = 100, the quantity before the first
        // purchase.
        QCOMPARE(stockOf(QStringLiteral("LM358")), 100.0);

        // Cancelled, nothing goes.
        order({ QStringLiteral("LM358") }, 2);
        // The new order is not in the open list, so a search has to bring it in before it can be
        // selected.
        child<QPushButton>(&tab, "BtnFind")->click();
        boxes.queue(QMessageBox::Cancel);
        selectRows(tab, { 0 });
        child<QPushButton>(&tab, "btndelete")->click();
        QCOMPARE(f.count(QStringLiteral("select count(*) from InStockOrder")), 1);
        // The purchase of 2 is still counted: 100 + 2.
        QCOMPARE(stockOf(QStringLiteral("LM358")), 102.0);
    }

    void purchasePriceColumns()
    {
        TOrder_QrystockForm tab;
        OrderListGrid* g = tab.listGrid();
        struct Case {
            int type;
            QStringList rules;
            bool cost;
            bool list;
        };
        // Each case gives the user type, the rules and which of the two price columns shows. Rule
        // 1001 opens the cost price and 1002 the list price, one without the other; type 1 sees
        // both with no rule at all.
        for (const Case& c : { Case { 0, {}, false, false }, Case { 0, { QStringLiteral("1001") }, true, false },
                 Case { 0, { QStringLiteral("1002") }, false, true }, Case { 1, {}, true, true } }) {
            TradingFixture::signIn(9, QStringLiteral("u"), c.type, c.rules);
            // Rights are applied to a tab that exists already, as when the operator changes while
            // it is open. The one tab goes through the four cases, so columns must be able to
            // disappear again and not just appear.
            ScreenRules::ChangeOperator(&tab);
            QCOMPARE(g->isFieldVisible(QStringLiteral("Pcostprice")), c.cost);
            QCOMPARE(g->isFieldVisible(QStringLiteral("pprice")), c.list);
        }
    }

    void supplierButton_data() { TestDb::addBackendRows(); }
    void supplierButton()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        purchaseFixture();
        TOrder_QrystockForm tab;
        tab.show();
        child<QPushButton>(&tab, "BtnFind")->click();
        // The rows were found as administrator; the rights for the button are looked at when it is
        // clicked, so the user can change in between.
        TradingFixture::signIn(9, QStringLiteral("u"), 0, {});
        ScriptedAnswerer boxes;
        // Sends the signal the grid gives for a click on the company button of row 0, without
        // having to hit the button with the mouse.
        emit tab.listGrid()->companyButtonClicked(0);
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("您没有查看供应商资料的权限") });
        // With the privilege the editor opens on the supplier, by name.
        TradingFixture::signIn(9, QStringLiteral("u"), 0, { QStringLiteral("2002") });
        StandIn editor(QStringLiteral("CustomerEditFrm"));
        screens::registerScreen(
            QStringLiteral("CustomerEditFrm"), [&] { return &editor; },
            [&](QWidget*, const QVariantMap& v) { editor.values = v; });
        emit tab.listGrid()->companyButtonClicked(0);
        // The opener tells the editor which kind of company it is to show; a supplier is handed
        // over as type 2.
        QCOMPARE(editor.values.value(QStringLiteral("CustomType")).toInt(), 2);
        QVERIFY(editor.isVisible());
        // The registered functions refer to locals of this test, so the name must not outlive it.
        screens::unregisterScreen(QStringLiteral("CustomerEditFrm"));
    }

    void layoutKeptWithoutRevealingPrices_data() { TestDb::addBackendRows(); }
    void layoutKeptWithoutRevealingPrices()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        // A layout left by an earlier test would change the starting point: moveSection counts in
        // visible positions, and these agree with the column numbers as long as nothing has been
        // moved.
        QFile::remove(platform::inProgramFolder(QStringLiteral("gridfile.ini")));
        constexpr int model = 4; // "型号"
        {
            // The tab lives in a block of its own so that it is gone, and its layout written,
            // before the file is looked for. The administrator sees both price columns, so the
            // saved layout is one in which they show.
            TOrder_QrystockForm tab;
            tab.show();
            tab.listGrid()->setColumnWidth(model, 222);
            tab.listGrid()->horizontalHeader()->moveSection(model, 0);
        }
        QVERIFY(QFile::exists(platform::inProgramFolder(QStringLiteral("gridfile.ini"))));
        // Restored for a user who may see no price: the layout, but no
        // price column.
        TradingFixture::signIn(9, QStringLiteral("u"), 0, {});
        TOrder_QrystockForm tab;
        tab.show();
        // Width and position come from the file, the price columns from the user's rights. The
        // second must win over the first, or a layout saved by an administrator would open the
        // prices to everyone.
        QCOMPARE(tab.listGrid()->columnWidth(model), 222);
        QCOMPARE(tab.listGrid()->horizontalHeader()->visualIndex(model), 0);
        QVERIFY(!tab.listGrid()->isFieldVisible(QStringLiteral("Pcostprice")));
        QVERIFY(!tab.listGrid()->isFieldVisible(QStringLiteral("pprice")));
    }

    // ----- sales tab -----

    void sellFilters_data()
    {
        // s1 has two lines and appears twice where both match. s3 appears once, as its second line
        // has quantity 0 and is left out of a search.
        const QString s1 = QStringLiteral("CK202612010001");
        const QString s2 = QStringLiteral("CK202612050001");
        const QString s3 = QStringLiteral("CK202612170001");
        const QDate d1(2026, 12, 1);
        const QDate d17(2026, 12, 17);
        // Unlike on the purchase tab, the number is matched from its start and the model anywhere
        // in the text. CK2026120 finds the orders of the 1st and 5th, but not CK20261217, and sets
        // aside the date range and pay state given with it. M3%8 and LM_58 would both find LM358
        // if their signs worked as wildcards, so their empty results prove that they are taken as
        // plain characters.
        const QList<FilterCase> rows {
            { "range, returned lines left out", { {}, {}, 0, {}, 0, d1, d17, 0, {} }, { s1, s1, s2, s3 } },
            { "number start", { QStringLiteral("CK2026120"), {}, 0, {}, 0, QDate(2026, 12, 16), d17, 2, {} },
                { s1, s1, s2 } },
            { "unpaid", { {}, {}, 0, {}, 0, d1, d17, 2, {} }, { s1, s1 } },
            { "part paid", { {}, {}, 0, {}, 0, d1, d17, 3, {} }, { s3 } },
            { "seller", { {}, {}, 0, {}, 0, d1, d17, 0, QStringLiteral("李四") }, { s2 } },
            { "model contains", { {}, QStringLiteral("555"), 0, {}, 0, d1, d17, 0, {} }, { s1 } },
            { "brand contains", { {}, QStringLiteral("s"), 1, {}, 0, d1, d17, 0, {} }, { s1 } },
            { "customer code", { {}, {}, 0, QStringLiteral("C01"), 0, d1, d17, 0, {} }, { s1, s1, s3 } },
            { "customer name contains", { {}, {}, 0, QStringLiteral("广州"), 1, d1, d17, 0, {} }, { s2 } },
            { "address contains", { {}, {}, 0, QStringLiteral("福田"), 2, d1, d17, 0, {} }, { s1, s1, s3 } },
            { "contact equal", { {}, {}, 0, QStringLiteral("王五"), 3, d1, d17, 0, {} }, { s2 } },
            { "phone contains", { {}, {}, 0, QStringLiteral("020"), 4, d1, d17, 0, {} }, { s2 } },
            { "fax contains", { {}, {}, 0, QStringLiteral("0755"), 5, d1, d17, 0, {} }, { s1, s1, s3 } },
            { "dates", { {}, {}, 0, {}, 0, QDate(2026, 12, 5), d17, 0, {} }, { s2, s3 } },
            // Fragments of three characters or more go through the lines'
            // trigram index; the rows are those the plain comparison finds.
            { "model fragment, other letter case", { {}, QStringLiteral("m35"), 0, {}, 0, d1, d17, 0, {} },
                { s1, s3 } },
            { "whole model", { {}, QStringLiteral("TL431"), 0, {}, 0, d1, d17, 0, {} }, { s2 } },
            { "wildcards taken literally", { {}, QStringLiteral("M3%8"), 0, {}, 0, d1, d17, 0, {} }, {} },
            { "underscore taken literally", { {}, QStringLiteral("LM_58"), 0, {}, 0, d1, d17, 0, {} }, {} },
            { "quote in the fragment", { {}, QStringLiteral("L\"M3"), 0, {}, 0, d1, d17, 0, {} }, {} },
            { "package fragment", { {}, QStringLiteral("op8"), 2, {}, 0, d1, d17, 0, {} }, { s1, s1, s2, s3 } },
            { "date code fragment", { {}, QStringLiteral("025"), 3, {}, 0, d1, d17, 0, {} }, { s1, s1, s2, s3 } },
            { "fragment in no line", { {}, QStringLiteral("XYZ"), 0, {}, 0, d1, d17, 0, {} }, {} },
        };
        addFilterRows(rows);
    }
    void sellFilters()
    {
        // The same check as for purchases, with this tab's control names and log text.
        checkFilters<TOrder_QrySellForm>(
            sellFixture, { "edtbuyer", "BuyerType", "EdtSeller" }, QStringLiteral("执行销售单查询"));
    }

    // The first rows of a title click read through the sort column's index
    // (SQLite: lines first, or the header index with the date range kept out
    // of the index choice; PostgreSQL: indexes that keep blanks first) are
    // the rows, in the order, that the plain statement gives: equal values
    // by order and line, blank values first going up and last going down,
    // lines whose order is gone.
    void indexedSortKeepsTheOrder_data() { TestDb::addBackendRows(); }
    void indexedSortKeepsTheOrder()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        sellFixture();
        purchaseFixture();
        // Later lines of earlier orders (their line keys above those of
        // later orders), blank companies, models and dates.
        run(QStringLiteral("insert into SalesOrderDetail (SalesOrderDetailGUID, PModel, PProductor, PQuantity, "
                           "SalesOrderGUID) select '{LATE-S}', 'LM358', 'TI', 7, SalesOrderGUID from SalesOrder "
                           "where OrderCode = 'CK202612050001'"));
        // The same for purchases: order RK202612050001 gets a second line after later orders have
        // theirs, so reading lines in key order would not give them in the order of the orders.
        run(QStringLiteral("insert into InStockOrderDetail (InStockDetailGUID, PModel, PProductor, PQuantity, "
                           "InStockGUID) select '{LATE-P}', 'LM358', 'TI', 7, InStockGUID from InStockOrder "
                           "where OrderCode = 'RK202612050001'"));
        // Blank values are where databases differ in sorting, so one company, one model and, for
        // purchases, one date are set to null. The sort must place them first going up and last
        // going down on either back end.
        run(QStringLiteral("update SalesOrder set CompanyName = null where OrderCode = 'CK202612170001'"));
        run(QStringLiteral("update SalesOrderDetail set PModel = null where PModel = 'TL431'"));
        run(QStringLiteral("update InStockOrder set CompanyName = null, InStockDate = null "
                           "where OrderCode = 'RK202612170001'"));
        run(QStringLiteral("update InStockOrderDetail set PModel = null where PModel = 'TL431'"));

        // Declared before the tabs, so that it runs after they are gone.
        const auto restore = indexedSortRowsRestored();
        TOrder_QrySellForm sales;
        TOrder_QrystockForm purchases;
        // What differs between the tabs in this test: the key that identifies a line, and the date
        // column to sort by.
        struct Tab {
            TOrderQryBase* tab;
            const char* lineKey;
            const char* dateField;
        };
        for (const Tab& t : { Tab { &sales, "SalesOrderDetailGUID", "CreateTime" },
                 Tab { &purchases, "InStockDetailGUID", "InStockDate" } }) {
            t.tab->show();
            OrderListModel* m = t.tab->listModel();
            const auto rows = [&] { return listRows(*m, t.lineKey); };
            // With a range first and then without dates, because the two lead to different
            // statements. On the purchase tab the second also brings in the line without order.
            for (const bool range : { true, false }) {
                if (range) {
                    child<QDateTimeEdit>(t.tab, "datetime1")->setDate(QDate(2026, 12, 1));
                    child<QDateTimeEdit>(t.tab, "datetime2")->setDate(QDate(2026, 12, 17));
                } else {
                    samePickers(t.tab);
                }
                for (const char* field : { "pmodel", "CompanyName", t.dateField }) {
                    for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
                        const QString what
                            = QStringLiteral("%1 %2 %3")
                                  .arg(QLatin1String(field),
                                      order == Qt::AscendingOrder ? QStringLiteral("up") : QStringLiteral("down"),
                                      range ? QStringLiteral("in a range") : QStringLiteral("without dates"));
                        const int column = m->columnOfField(QLatin1String(field));
                        // -1 turns the reading through an index off, and 0 below turns it on for a
                        // list of any size. The setting belongs to the class and not to one tab,
                        // hence the guard above.
                        OrderListModel::setIndexedSortRows(-1);
                        // Column -1 takes the sort away. The search then gives the list's own
                        // order, from which the title click starts.
                        m->sortByColumn(-1, Qt::AscendingOrder);
                        child<QPushButton>(t.tab, "BtnFind")->click();
                        m->finishLoading();
                        m->sortByColumn(column, order);
                        // The rows of the plain statement are the yardstick for this column and
                        // direction. At least four are demanded, because the order of one or two
                        // rows would prove little.
                        const QStringList plain = rows();
                        QVERIFY2(plain.size() >= 4, qPrintable(what));
                        OrderListModel::setIndexedSortRows(0);
                        m->sortByColumn(column, order);
                        // No finishLoading is called on the indexed path, so the list must be
                        // complete by itself before its rows can be compared.
                        QVERIFY2(!m->loading(), qPrintable(what));
                        QCOMPARE(rows(), plain);
                        // A search with the sort in force.
                        child<QPushButton>(t.tab, "BtnFind")->click();
                        QCOMPARE(rows(), plain);
                    }
                }
            }
        }
        // What the plain order is: a blank model first, then equal models
        // by order and line.
        OrderListModel* m = sales.listModel();
        child<QDateTimeEdit>(&sales, "datetime1")->setDate(QDate(2026, 12, 1));
        child<QDateTimeEdit>(&sales, "datetime2")->setDate(QDate(2026, 12, 17));
        // The index setting is still on from the last round, so this looks at the indexed result.
        // Comparing two forms proves them equal; these fixed values prove that the shared order is
        // the right one.
        m->sortByColumn(m->columnOfField(QStringLiteral("pmodel")), Qt::AscendingOrder);
        child<QPushButton>(&sales, "BtnFind")->click();
        QCOMPARE(m->fieldText(0, QStringLiteral("pmodel")), QString());
        QStringList lm358;
        // Row 0 is the line with the blank model, rows 1 to 3 are the three LM358 lines. The line
        // added late belongs to the order of the 5th and must stand between those of the 1st and
        // the 17th.
        for (int r = 1; r < 4; ++r)
            lm358 << m->fieldText(r, QStringLiteral("OrderCode")) + QLatin1Char(' ')
                    + m->fieldText(r, QStringLiteral("pmodel"));
        QCOMPARE(lm358,
            (QStringList { QStringLiteral("CK202612010001 LM358"), QStringLiteral("CK202612050001 LM358"),
                QStringLiteral("CK202612170001 LM358") }));
    }

    // Every filter of both tabs and a title click on every column, up and
    // down, give the same rows in the same order in the fast forms (the
    // tabs' indexes; SQLite's forms read along the sort column's index or
    // lines first; PostgreSQL kept from reading tables whole and sorting)
    // as in the plain ones (no indexes, the plain statements): over blank
    // and missing values, ties of values and of creation times, and letters
    // in either case.
    void fastFormsKeepTheRows_data() { TestDb::addBackendRows(); }
    void fastFormsKeepTheRows()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        sellFixture();
        purchaseFixture();
        // The connection is needed for statements that are no queries of a tab: the planner
        // settings and the removal of the indexes.
        DbConnection& conn = *f.pool().GetConn();
        // An order of each kind in lower case, created at the same moment
        // as another, with blank and missing values.
        run(QStringLiteral("insert into SalesOrder (SalesOrderGUID, OrderCode, CompanyCode, CompanyName, Address, "
                           "Linkman, Phone, Fax, CreateTime, AddUserID) values ('{S-LOW}', 'ck202612050002', 'c01', "
                           "'', '深圳福田', '', null, '0755-9', :t, 7)"),
            { { QStringLiteral("t"), at(5, 11) } });
        // One line has a lower-case model and a null package, the other an empty model and a
        // mixed-case brand. Both null and empty text are stored because a database may sort or
        // compare the two differently.
        run(QStringLiteral("insert into SalesOrderDetail (SalesOrderDetailGUID, SalesOrderGUID, PModel, PProductor, "
                           "PPackage, PProductDate, PQuantity, PCostPrice, PPrice, PaymentAmount, PaymentTaxAmount) "
                           "values ('{SL1}', '{S-LOW}', 'lm358', 'ti', null, '', 5, 1.5, 3, 15, 15), "
                           "('{SL2}', '{S-LOW}', '', 'St', 'sop8', '2025', 2, 1, 2, 4, 4)"));
        run(QStringLiteral("insert into InStockOrder (InStockGUID, OrderCode, CompanyCode, CompanyName, Address, "
                           "Linkman, Phone, Fax, BuyerUserName, PayStatus, CreateTime, InStockDate) values "
                           "('{P-LOW}', 'rk202612050002', 's01', '', null, '王五', '111', null, '张三', 2, :t, null)"),
            { { QStringLiteral("t"), at(5, 15) } });
        run(QStringLiteral("insert into InStockOrderDetail (InStockDetailGUID, InStockGUID, PModel, PProductor, "
                           "PPackage, PQuantity, PCostPrice, PPrice, PayAmount, PayTaxAmount, StoreLocation) values "
                           "('{PL1}', '{P-LOW}', 'lm358', 'ti', 'sop8', 10, 1, 2, 10, 11.7, 'a1'), "
                           "('{PL2}', '{P-LOW}', null, '', null, 3, 1, 2, 3, 3.51, '')"));
        // Nulls are added to orders and lines of the fixtures as well, so that blank values occur
        // under several creation times.
        run(QStringLiteral("update SalesOrder set CompanyName = null, recvmoneydate = null where OrderCode = "
                           "'CK202612170001'"));
        run(QStringLiteral("update SalesOrderDetail set PModel = null where PModel = 'TL431'"));
        run(QStringLiteral("update InStockOrderDetail set PModel = null where PModel = 'TL431'"));

        const auto restore = indexedSortRowsRestored();
        TOrder_QrySellForm sales;
        TOrder_QrystockForm purchases;
        const QDate d1(2026, 12, 1);
        const QDate d17(2026, 12, 17);
        // Every filter of the filter area; "no dates" lists lines whose
        // order is gone on the purchase tab.
        const QList<QPair<QString, Filters>> filters {
            { QStringLiteral("range"), { {}, {}, 0, {}, 0, d1, d17, 0, {} } },
            { QStringLiteral("no dates"), { {}, {}, 0, {}, 0, d1, d1, 0, {} } },
            { QStringLiteral("number"), { QStringLiteral("ck2026120"), {}, 0, {}, 0, d1, d17, 0, {} } },
            { QStringLiteral("whole number"), { QStringLiteral("rk202612050002"), {}, 0, {}, 0, d1, d17, 0, {} } },
            { QStringLiteral("unpaid"), { {}, {}, 0, {}, 0, d1, d17, 2, {} } },
            { QStringLiteral("person"), { {}, {}, 0, {}, 0, d1, d17, 0, QStringLiteral("张三") } },
            { QStringLiteral("model"), { {}, QStringLiteral("LM358"), 0, {}, 0, d1, d17, 0, {} } },
            { QStringLiteral("brand"), { {}, QStringLiteral("ti"), 1, {}, 0, d1, d17, 0, {} } },
            { QStringLiteral("package"), { {}, QStringLiteral("SOP8"), 2, {}, 0, d1, d17, 0, {} } },
            { QStringLiteral("date code"), { {}, QStringLiteral("2025"), 3, {}, 0, d1, d17, 0, {} } },
            { QStringLiteral("company code"), { {}, {}, 0, QStringLiteral("C01"), 0, d1, d17, 0, {} } },
            { QStringLiteral("company code, purchases"), { {}, {}, 0, QStringLiteral("S01"), 0, d1, d17, 0, {} } },
            { QStringLiteral("company name"), { {}, {}, 0, QStringLiteral("电子"), 1, d1, d17, 0, {} } },
            { QStringLiteral("address"), { {}, {}, 0, QStringLiteral("福田"), 2, d1, d17, 0, {} } },
            { QStringLiteral("contact"), { {}, {}, 0, QStringLiteral("王五"), 3, d1, d17, 0, {} } },
            { QStringLiteral("phone"), { {}, {}, 0, QStringLiteral("111"), 4, d1, d17, 0, {} } },
            { QStringLiteral("fax"), { {}, {}, 0, QStringLiteral("0755-9"), 5, d1, d17, 0, {} } },
        };
        // The control names for setting the filters and the key for telling lines apart, the two
        // things that depend on the tab.
        struct Tab {
            TOrderQryBase* tab;
            TabNames names;
            const char* lineKey;
        };
        const Tab tabs[] = { { &sales, { "edtbuyer", "BuyerType", "EdtSeller" }, "SalesOrderDetailGUID" },
            { &purchases, { "edtProvider", "ProviderType", "EdtBuyer" }, "InStockDetailGUID" } };
        for (const Tab& t : tabs) {
            // Shown and filled once, since the same two tabs serve both passes. Filling the person
            // box again in the second pass would double its entries.
            t.tab->show();
            child<QComboBox>(t.tab, t.names.personBox)->addItems({ QStringLiteral("张三"), QStringLiteral("李四") });
        }
        // Each tab's lists: every column up and down over the range and
        // without dates, every filter in the list's own order and under a
        // click on a column of the lines and one of the orders.
        const auto lists = [&](bool plain) {
            // The result maps a description of each list to its rows. Both passes build the same
            // descriptions, so the lists can be compared one by one whatever the order of the
            // hash.
            QHash<QString, QStringList> shown;
            OrderListModel::setIndexedSortRows(plain ? -1 : 0);
            for (const Tab& t : tabs) {
                OrderListModel* m = t.tab->listModel();
                const auto rows = [&] { return listRows(*m, t.lineKey); };
                const auto show = [&](const QString& filter, int column, Qt::SortOrder order) {
                    // Tab, filter, column and direction make up the key. Leaving one out would let
                    // one list overwrite another, and that one would no longer be compared.
                    const QString what = QStringLiteral("%1 %2 %3 %4")
                                             .arg(t.tab->metaObject()->className(), filter,
                                                 column < 0 ? QStringLiteral("-") : m->design().columns[column].field,
                                                 order == Qt::AscendingOrder ? QStringLiteral("up")
                                                                             : QStringLiteral("down"));
                    // The name must be one from the table above: the search result is used without
                    // a check for the end.
                    setFilters(t.tab, t.names.companyEdit, t.names.companyBox, t.names.personBox,
                        std::find_if(filters.cbegin(), filters.cend(), [&](const auto& x) { return x.first == filter; })
                            ->second);
                    // A title click on an open list, then a search with the
                    // sort in force.
                    m->sortByColumn(-1, Qt::AscendingOrder);
                    // Two ways lead to a sorted list and both are recorded: sorting rows already
                    // found, and searching while a sort is set. The sort is taken away first so
                    // that the click starts from an unsorted list each time.
                    child<QPushButton>(t.tab, "BtnFind")->click();
                    m->finishLoading();
                    m->sortByColumn(column, order);
                    m->finishLoading();
                    shown.insert(what + QStringLiteral(" click"), rows());
                    child<QPushButton>(t.tab, "BtnFind")->click();
                    m->finishLoading();
                    shown.insert(what + QStringLiteral(" search"), rows());
                };
                // Two filters in two directions for each column, and each combination is recorded
                // after the click and after the search.
                for (int c = 0; c < m->columnCount(); ++c)
                    for (const QString& filter : { QStringLiteral("range"), QStringLiteral("no dates") })
                        for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder })
                            show(filter, c, order);
                // The filters are not tried with each column. Three sorts stand for the rest:
                // none, a column of the lines (pproductor) and a column of the orders (OrderCode).
                for (const auto& [filter, values] : filters) {
                    show(filter, -1, Qt::AscendingOrder);
                    show(filter, m->columnOfField(QStringLiteral("pproductor")), Qt::AscendingOrder);
                    show(filter, m->columnOfField(QStringLiteral("OrderCode")), Qt::DescendingOrder);
                }
                // Leaves the tab unsorted, so the next pass starts as this one did.
                m->sortByColumn(-1, Qt::AscendingOrder);
            }
            return shown;
        };
        QHash<QString, QStringList> fast;
        {
            // PostgreSQL would read tables this small whole: kept from it, it
            // reads along the indexes.
            const bool pg = conn.backend() == DbBackend::PostgreSQL;
            if (pg)
                conn.executeDirect(QStringLiteral("set enable_seqscan = off; set enable_sort = off"));
            // The settings last as long as the database session, so they are taken back when this
            // block ends, also if something in it throws. The plain lists below are then read with
            // the usual planning.
            const auto reset = qScopeGuard([&] {
                if (pg)
                    conn.executeDirect(QStringLiteral("reset enable_seqscan; reset enable_sort"));
            });
            fast = lists(false);
        }
        QString error;
        // The indexes go after the fast lists have been read and before the plain ones. This order
        // is the point of the test: what follows can no longer use them.
        QVERIFY2(DropOrderListIndexes(conn, &error), qPrintable(error));
        const QHash<QString, QStringList> plain = lists(true);
        // Equal sizes make sure that no list is present on one side alone. A key unknown to fast
        // would give an empty list, which could pass as equal to an empty plain one.
        QCOMPARE(fast.size(), plain.size());
        int nonEmpty = 0;
        for (auto it = plain.cbegin(); it != plain.cend(); ++it) {
            // The message holds both lists, since the key alone would not tell whether rows were
            // lost or just stood in another order.
            QVERIFY2(fast.value(it.key()) == it.value(),
                qPrintable(it.key() + QStringLiteral(":\n fast  ") + fast.value(it.key()).join(QLatin1Char(' '))
                    + QStringLiteral("\n plain ") + it.value().join(QLatin1Char(' '))));
            // Some filters are meant for one tab and find nothing on the other, such as a purchase
            // number among the sales. More than three quarters of the lists must have rows all the
            // same.
            nonEmpty += it.value().isEmpty() ? 0 : 1;
        }
        // The filters find rows: the comparison is not one of empty lists.
        QVERIFY(nonEmpty > plain.size() * 3 / 4);
    }

    void ordinaryUserSeesOwnOrders_data() { TestDb::addBackendRows(); }
    void ordinaryUserSeesOwnOrders()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        sellFixture();
        TOrder_QrySellForm tab;
        tab.show();
        // The user changes after the tab is shown. The search has to ask who is signed in when it
        // runs and not when the tab was opened.
        TradingFixture::signIn(7, QStringLiteral("张三"), 0, {});
        child<QPushButton>(&tab, "BtnFind")->click();
        // User 7 entered the orders of the 1st and the 17th. The second has a blank seller, so the
        // choice goes by who entered an order and not by the seller's name.
        QCOMPARE(listCodes(tab),
            (QStringList { QStringLiteral("CK202612010001"), QStringLiteral("CK202612010001"),
                QStringLiteral("CK202612170001") }));
        // Not even by its number does another user's order show.
        edit(&tab, "edtordercode")->setText(QStringLiteral("CK202612050001"));
        child<QPushButton>(&tab, "BtnFind")->click();
        QCOMPARE(listCodes(tab), QStringList());
        TradingFixture::signIn(8, QStringLiteral("李四"), 0, {});
        // CK begins the number of each sales order stored here. That user 8 gets one row shows
        // that the limit to own orders also holds when the number sets the other filters aside.
        edit(&tab, "edtordercode")->setText(QStringLiteral("CK"));
        child<QPushButton>(&tab, "BtnFind")->click();
        QCOMPARE(listCodes(tab), QStringList { QStringLiteral("CK202612050001") });
        // A change of operator drops the rows read for the previous one.
        TradingFixture::signIn(7, QStringLiteral("张三"), 0, {});
        ScreenRules::ChangeOperator(&tab);
        // No search has run since the change, so the list is empty and not filled with the new
        // user's rows.
        QCOMPARE(tab.listModel()->rowCount(), 0);
    }

    void loadOrder_data() { TestDb::addBackendRows(); }
    void loadOrder()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        sellFixture();
        // value(0) gives an empty order if none is found; the check below would then fail and not
        // crash.
        const QString guid = BllSellOrder()
                                 .GetOrderList(QStringLiteral("OrderCode = :c"),
                                     { { QStringLiteral("c"), QStringLiteral("CK202612170001") } })
                                 .value(0)
                                 .SalesOrderGUID;
        TOrder_QrySellForm tab;
        // The reminders call it by name; every line of the order shows.
        QVERIFY(QMetaObject::invokeMethod(&tab, "LoadOrder", Q_ARG(QString, guid)));
        // The number stands there twice because the line with quantity 0 belongs to the order as
        // well. A search over the same data lists this order once.
        QCOMPARE(listCodes(tab), (QStringList { QStringLiteral("CK202612170001"), QStringLiteral("CK202612170001") }));
    }

    void sellDeletion_data() { TestDb::addBackendRows(); }
    void sellDeletion()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        addStock(QStringLiteral("LM358"), 100);
        addStock(QStringLiteral("TL431"), 100);
        // The orders get their numbers while being saved, in the order of the calls:
        // CK202612170001 to CK202612170003. The pay and delivery states are what decides whether
        // an order may be deleted.
        const auto sale = [](const QString& model, double quantity, int pay, int delivered) {
            TModelSellOrderEx o;
            o.SalesOrderGUID = NewGuidText();
            o.CompanyCode = QStringLiteral("C01");
            o.CompanyName = QStringLiteral("华强电子");
            o.PayStatus = pay;
            o.SalesStatus = delivered;
            o.CreateTime = kNow;
            o.AddUserID = 1;
            TModelSellOrderDetail d;
            d.SalesOrderDetailGUID = NewGuidText();
            d.SalesOrderGuid = o.SalesOrderGUID;
            d.PModel = model;
            d.PProductor = QStringLiteral("TI");
            d.PPackage = QStringLiteral("SOP8");
            d.PProductDate = QStringLiteral("2025");
            d.StoreLocation = QStringLiteral("A1");
            d.CompanyCode = QStringLiteral("S01");
            d.PQuantity = quantity;
            o.Stocks << d;
            QVERIFY(OrderSaving::addSellOrder(o));
        };
        sale(QStringLiteral("LM358"), 10, 1, 1); // 全收, 已出库
        sale(QStringLiteral("LM358"), 5, 2, 1); // 未收, 已出库
        sale(QStringLiteral("TL431"), 3, 1, 2); // 全收, 未出库
        // Both LM358 sales have left the stock: 100 - 10 - 5 = 85.
        QCOMPARE(stockOf(QStringLiteral("LM358")), 85.0);

        ScriptedAnswerer boxes;
        TOrder_QrySellForm tab;
        tab.show();
        child<QPushButton>(&tab, "BtnFind")->click();
        QCOMPARE(tab.listModel()->rowCount(), 3);
        // Delivered and paid: refused, also within a selection.
        selectRows(tab, { 0, 1 });
        child<QPushButton>(&tab, "btndelete")->click();
        // This is the one box shown, so the refusal comes before any question, and the three
        // orders remain.
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("已完成并且已收款的销售单不允许删除") });
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder")), 3);

        // A delete that fails part-way changes nothing and says so.
        QVERIFY(failWrites(DbBackend(backend), QStringLiteral("SalesOrderDetail"), QStringLiteral("delete"),
            QStringLiteral("PModel"), QStringLiteral("TL431")));
        boxes.clear();
        selectRows(tab, { 2 });
        child<QPushButton>(&tab, "btndelete")->click();
        // The delete was made to fail at the order line, the TL431 sale being the third order. The
        // message names that order, so the user knows which one is still there.
        QCOMPARE(boxes.texts().last(), QStringLiteral("删除失败：销售单CK202612170003"));
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder")), 3);
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrderDetail")), 3);
        // The sale took 3 of 100, and 97 means that no stock was given back. An order kept with
        // its stock returned would be counted twice at the next delete.
        QCOMPARE(stockOf(QStringLiteral("TL431")), 97.0);
        QVERIFY(!logTexts().contains(QStringLiteral("删除销售单完成,单号CK202612170003")));
        // Taken away here because the same order is deleted for good in the next step.
        dropFailure(DbBackend(backend), QStringLiteral("SalesOrderDetail"));

        // Delivered but unpaid and paid but not delivered both go, with
        // their stock back.
        boxes.clear();
        selectRows(tab, { 1, 2 });
        child<QPushButton>(&tab, "btndelete")->click();
        // One question names both orders, joined by 、, and one message ends the work.
        QCOMPARE(boxes.texts(),
            (QStringList {
                QStringLiteral("您确定要删除销售单CK202612170002、CK202612170003吗？"), QStringLiteral("删除完成") }));
        // 85 + 5 = 90 for LM358, as the paid and delivered sale of 10 remains. TL431 gets its 3
        // back although it was not delivered, since saving had taken them regardless of the
        // delivery state.
        QCOMPARE(stockOf(QStringLiteral("LM358")), 90.0);
        QCOMPARE(stockOf(QStringLiteral("TL431")), 100.0);
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrder")), 1);
        QCOMPARE(f.count(QStringLiteral("select count(*) from SalesOrderDetail")), 1);
        QCOMPARE(listCodes(tab), QStringList { QStringLiteral("CK202612170001") });
    }

    void ordersThatMovedNoStockGiveNothingBack_data() { TestDb::addBackendRows(); }
    void ordersThatMovedNoStockGiveNothingBack()
    {
        // Orders pasted with the stock box off are stored marked as having
        // moved no stock: changing or deleting them leaves stock alone, while
        // an order stored the usual way still gives its stock back.
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        addStock(QStringLiteral("LM358"), 100);
        // Neither paid nor delivered, so the state of the order does not stand in the way of
        // changing or deleting it.
        const auto sale = [](double quantity) {
            TModelSellOrderEx o;
            o.SalesOrderGUID = NewGuidText();
            o.CompanyCode = QStringLiteral("C01");
            o.CompanyName = QStringLiteral("华强电子");
            o.PayStatus = 2;
            o.SalesStatus = 2;
            o.CreateTime = kNow;
            o.AddUserID = 1;
            TModelSellOrderDetail d;
            d.SalesOrderDetailGUID = NewGuidText();
            d.SalesOrderGuid = o.SalesOrderGUID;
            d.PModel = QStringLiteral("LM358");
            d.PProductor = QStringLiteral("TI");
            d.PPackage = QStringLiteral("SOP8");
            d.PProductDate = QStringLiteral("2025");
            d.StoreLocation = QStringLiteral("A1");
            d.CompanyCode = QStringLiteral("S01");
            d.PQuantity = quantity;
            o.Stocks << d;
            return o;
        };
        TModelSellOrderEx quiet = sale(10);
        // The order and its mark are stored in one batch. An order left without the mark would
        // give back 10 pieces it never took as soon as it was deleted. The mark is not tried when
        // storing the order fails, as && stops there.
        QVERIFY(OrderSaving::inOneBatch([&] {
            return BllSellOrder().AddNewOrder(quiet) && OrderSaving::markNoStockMoved(true, quiet.SalesOrderGUID);
        }));
        TModelSellOrderEx usual = sale(5);
        QVERIFY(OrderSaving::addSellOrder(usual));
        // Just the usual sale has moved stock: 100 - 5 = 95. This is the value the next steps must
        // leave alone.
        QCOMPARE(stockOf(QStringLiteral("LM358")), 95.0);

        // The order is read back because changing needs the stored state besides the new one, and
        // because the mark has to come from the database for this to prove anything.
        const TModelSellOrderEx quietRead = BllSellOrder().GetOrder(quiet.SalesOrderGUID);
        TModelSellOrderEx changed = quietRead;
        // From 10 to 30 pieces. For an order that moves stock this would take 20 more, and
        // deleting it would give 30 back.
        changed.Stocks[0].PQuantity = 30;
        QVERIFY(OrderSaving::changeSellOrder(changed, quietRead));
        QCOMPARE(stockOf(QStringLiteral("LM358")), 95.0);
        QVERIFY(OrderSaving::deleteSellOrder(quiet.SalesOrderGUID));
        QCOMPARE(stockOf(QStringLiteral("LM358")), 95.0);
        QVERIFY(OrderSaving::deleteSellOrder(usual.SalesOrderGUID));
        // The usual order returns its 5, so the mark affects the order that carries it and no
        // other.
        QCOMPARE(stockOf(QStringLiteral("LM358")), 100.0);

        TModelInstockEx bought;
        bought.InStockGUID = NewGuidText();
        bought.CompanyCode = QStringLiteral("S01");
        bought.CreateTime = kNow;
        bought.InStockDate = kNow;
        TModelInstockOrderDetail line;
        line.InStockDetailGUID = NewGuidText();
        line.InstockGuid = bought.InStockGUID;
        line.PModel = QStringLiteral("LM358");
        line.PProductor = QStringLiteral("TI");
        line.PPackage = QStringLiteral("SOP8");
        line.PProductDate = QStringLiteral("2025");
        line.StoreLocation = QStringLiteral("A1");
        line.CompanyCode = QStringLiteral("S01");
        line.PQuantity = 7;
        bought.Stocks << line;
        // The first argument of the mark says which kind of order it is: true for the sale above,
        // false for this purchase.
        QVERIFY(OrderSaving::inOneBatch([&] {
            return BllInStockOrder().AddNewOrder(bought) && OrderSaving::markNoStockMoved(false, bought.InStockGUID);
        }));
        const TModelInstockEx boughtRead = BllInStockOrder().GetOrder(bought.InStockGUID);
        TModelInstockEx more = boughtRead;
        // A purchase that moves stock would add 2 here and take 9 away on deletion. The stock has
        // to be 100 after both.
        more.Stocks[0].PQuantity = 9;
        QVERIFY(OrderSaving::changeInStockOrder(more, boughtRead));
        QVERIFY(OrderSaving::deleteInStockOrder(bought.InStockGUID));
        QCOMPARE(stockOf(QStringLiteral("LM358")), 100.0);
        QCOMPARE(f.count(QStringLiteral("select count(*) from InStockOrder")), 0);
    }

    void profit_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("values");
        for (DbBackend b : TestDb::backends()) {
            const QString prefix = QLatin1String(b == DbBackend::SQLite ? "sqlite" : "postgresql");
            // 9.5 is the first order alone. The order with the blank seller earned 1.5, but has no
            // name to stand under and is left out.
            QTest::newRow(qPrintable(prefix + QStringLiteral(": seller")))
                << int(b) << 0 << QStringList { QStringLiteral("张三"), QStringLiteral("李四") }
                << QList<double> { 9.5, -2 };
            // By customer nothing is left out: C01 has 9.5 + 1.5 = 11.
            QTest::newRow(qPrintable(prefix + QStringLiteral(": customer")))
                << int(b) << 1 << QStringList { QStringLiteral("华强电子"), QStringLiteral("广州电子") }
                << QList<double> { 11, -2 };
            QTest::newRow(qPrintable(prefix + QStringLiteral(": date")))
                << int(b) << 2
                << QStringList { QStringLiteral("2026/12/1"), QStringLiteral("2026/12/5"),
                       QStringLiteral("2026/12/17") }
                << QList<double> { 9.5, -2, 1.5 };
            // LM358 was sold in two orders: 5 × 1.5 + 1 × 1.5 = 9. The part with quantity 0 gets
            // no bar.
            QTest::newRow(qPrintable(prefix + QStringLiteral(": model")))
                << int(b) << 3
                << QStringList { QStringLiteral("LM358"), QStringLiteral("NE555"), QStringLiteral("TL431") }
                << QList<double> { 9, 2, -2 };
        }
    }
    void profit()
    {
        QFETCH(int, backend);
        QFETCH(int, choice);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        sellFixture();
        RegisterTradingScreens();
        // An ordinary user's statistics cover every user's orders.
        TradingFixture::signIn(7, QStringLiteral("张三"), 0, {});
        // Set after signing in, because signing in takes a list of rules too. This one is needed
        // for the statistics button.
        CurUserRules = QStringList { QStringLiteral("Order_QrySellFormBtnCount") };
        ModalScript modal;
        QStringList offered;
        // The button opens the picker modally and would wait for a user. The script takes that
        // part: it reads the choices on offer, selects one and submits, and the returned result
        // tells the opener that a choice was made.
        modal.on(QStringLiteral("ChoseOptionForm"), [&](QDialog* dialog) {
            auto* picker = static_cast<TChoseOptionForm*>(dialog);
            picker->show();
            offered = picker->options();
            picker->selectOption(choice);
            picker->findChild<QPushButton*>(QStringLiteral("btnsubmit"))->click();
            return picker->result();
        });
        // A map compares bars by label whatever their order. That works because no two bars of
        // this data share a label.
        QMap<QString, double> bars;
        QString title;
        // The bars are copied while the chart is open, as closing it empties the items; the check
        // of ditems below looks at exactly that.
        modal.on(QStringLiteral("Tee_SellMoneyForm"), [&](QDialog* dialog) {
            auto* chart = static_cast<TTee_SellMoneyForm*>(dialog);
            chart->show();
            title = chart->chart()->title();
            const QStringList labels = chart->barLabels();
            const QList<double> values = chart->barValues();
            for (int i = 0; i < labels.size(); ++i)
                bars.insert(labels[i], values[i]);
            chart->reject();
            return int(QDialog::Rejected);
        });
        TOrder_QrySellForm tab;
        tab.show();
        child<QPushButton>(&tab, "BtnCount")->click();
        QCOMPARE(offered, SellProfit::choiceTexts());
        QCOMPARE(title, SellProfit::choiceTexts()[choice]);
        QFETCH(QStringList, labels);
        QFETCH(QList<double>, values);
        QMap<QString, double> expected;
        for (int i = 0; i < labels.size(); ++i)
            expected.insert(labels[i], values[i]);
        QCOMPARE(bars, expected);
        // The log names the way of counting, so one line is expected for each choice.
        QVERIFY(logTexts().contains(QStringLiteral("统计利润，方式：") + SellProfit::choiceTexts()[choice]));
        QVERIFY(Tee_SellMoneyForm->ditems.isEmpty());

        // Pickers on one moment: no range to count.
        ScriptedAnswerer boxes;
        samePickers(&tab);
        child<QPushButton>(&tab, "BtnCount")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("请选择统计的时间段") });
        // The two forms are held in global pointers and stay after closing. They are deleted here
        // so that the next data row begins with new ones.
        delete Tee_SellMoneyForm;
        delete ChoseOptionForm;
        unregisterTradingScreens();
    }

    void statement_data() { TestDb::addBackendRows(); }
    void statement()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        sellFixture();
        // A delivered order of C01 with an earlier order date.
        QVERIFY(!addSale(QStringLiteral("CK202612030001"), at(3, 9), QStringLiteral("C01"), QStringLiteral("华强电子"),
            QStringLiteral("李四"), QStringLiteral("0755-1"), QStringLiteral("0755-9"), QStringLiteral("深圳福田"),
            QStringLiteral("张三"), 7, 2, 1, QDate(2026, 12, 30),
            { { QStringLiteral("LM358"), QStringLiteral("TI"), 1, 1, 2 } }, QDateTime(QDate(2026, 11, 20), QTime(0, 0)))
                     .isEmpty());
        ScriptedAnswerer boxes;
        TOrder_QrySellForm tab;
        tab.show();
        // No customer is given yet. A statement is made for one customer, so the button refuses
        // before it looks for the print screen.
        child<QPushButton>(&tab, "btnPairMoney")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("一次只能对某一个客户对帐") });
        // Not installed yet: the user is told so.
        boxes.clear();
        edit(&tab, "edtbuyer")->setText(QStringLiteral("C01"));
        child<QPushButton>(&tab, "btnPairMoney")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("对帐单界面尚未安装，暂时不能使用此功能") });

        // Stands for the printing screen. The rows it is handed and the number of previews are
        // what the test looks at.
        StandIn layout(QStringLiteral("PrintDuiMoneyform"));
        screens::registerScreen(
            QStringLiteral("PrintDuiMoneyform"), [&] { return &layout; },
            [&](QWidget*, const QVariantMap& v) { layout.values = v; });
        boxes.clear();
        child<QPushButton>(&tab, "btnPairMoney")->click();
        QVERIFY(boxes.shown().isEmpty());
        // The opener hands the values over and then calls Preview by name, once per click.
        QCOMPARE(layout.previews, 1);
        const QVariantList rows = layout.values.value(QStringLiteral("rows")).toList();
        QStringList codes;
        for (const QVariant& r : rows)
            codes << r.toMap().value(QStringLiteral("OrderCode")).toString();
        // Delivered orders only, by order date and number.
        QCOMPARE(codes, (QStringList { QStringLiteral("CK202612030001"), QStringLiteral("CK202612010001") }));
        // The first row is the order added in this test. Its sums and its fax number come from the
        // order's header, its order date from the extra argument.
        const QVariantMap first = rows.value(0).toMap();
        QCOMPARE(first.value(QStringLiteral("NeedPay")).toDouble(), 100.0);
        QCOMPARE(first.value(QStringLiteral("PayAmount")).toDouble(), 40.0);
        QCOMPARE(first.value(QStringLiteral("CompanyName")).toString(), QStringLiteral("华强电子"));
        QCOMPARE(first.value(QStringLiteral("fax")).toString(), QStringLiteral("0755-9"));
        QCOMPARE(first.value(QStringLiteral("OrderDate")).toDateTime().date(), QDate(2026, 11, 20));

        // A name part two customers share is refused.
        child<QComboBox>(&tab, "BuyerType")->setCurrentIndex(1);
        // 电子 occurs in 华强电子 and in 广州电子, so the search by name part leads to two customers.
        edit(&tab, "edtbuyer")->setText(QStringLiteral("电子"));
        child<QPushButton>(&tab, "btnPairMoney")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("一次只能对某一个客户对帐") });
        // Still the one preview from before: the refused click did not open the screen.
        QCOMPARE(layout.previews, 1);
        screens::unregisterScreen(QStringLiteral("PrintDuiMoneyform"));
    }

    void openersByName_data() { TestDb::addBackendRows(); }
    void openersByName()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        sellFixture();
        purchaseFixture();
        ScriptedAnswerer boxes;
        TOrder_QrySellForm sales;
        TOrder_QrystockForm purchases;
        sales.show();
        purchases.show();
        // The batch paste screens open modally by their names; while they
        // are not installed the buttons say so.
        RegisterTradingScreens();
        {
            // Records the modal screens that are opened, in order. No handler is needed here, as
            // it is enough to know that the names were asked for.
            ModalScript modal;
            child<QPushButton>(&sales, "btnimport")->click();
            child<QPushButton>(&purchases, "btnimport")->click();
            QCOMPARE(modal.shown(),
                (QStringList { QStringLiteral("OrderSellPasteForm"), QStringLiteral("OrderinstockpasteForm") }));
        }
        QVERIFY(boxes.shown().isEmpty());
        // The forms are deleted before their names are taken out, while they can still be looked
        // up by them.
        delete screens::existing(QStringLiteral("OrderSellPasteForm"));
        delete screens::existing(QStringLiteral("OrderinstockpasteForm"));
        unregisterTradingScreens();
        // The names are unknown now, and the same clicks lead to a message that names the screen.
        child<QPushButton>(&sales, "btnimport")->click();
        child<QPushButton>(&purchases, "btnimport")->click();
        QCOMPARE(boxes.texts(),
            (QStringList { QStringLiteral("批量添加销售单界面尚未安装，暂时不能使用此功能"),
                QStringLiteral("批量添加入库单界面尚未安装，暂时不能使用此功能") }));
        boxes.clear();
        // "退货" without rows does nothing; with one it hands the order over.
        child<QPushButton>(&sales, "btnReturn")->click();
        QVERIFY(boxes.shown().isEmpty());
        // After a search there is a current row although the test selects none, so the button goes
        // on to look for the return screen.
        child<QPushButton>(&sales, "BtnFind")->click();
        child<QPushButton>(&sales, "btnReturn")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("退货界面尚未安装，暂时不能使用此功能") });
        StandIn returns(QStringLiteral("Order_ReturnForm"));
        screens::registerScreen(
            QStringLiteral("Order_ReturnForm"), [&] { return &returns; },
            [&](QWidget*, const QVariantMap& v) { returns.values = v; });
        // Registered without a function for values, as the paste screen is opened without being
        // handed anything.
        StandIn paste(QStringLiteral("OrderSellPasteForm"));
        screens::registerScreen(QStringLiteral("OrderSellPasteForm"), [&] { return &paste; });
        ModalScript modal;
        selectRows(sales, { 2 });
        child<QPushButton>(&sales, "btnReturn")->click();
        // The key must be that of the selected row 2. With the first row handed over, the test
        // would show another order's key here.
        QCOMPARE(returns.values.value(QStringLiteral("SalesOrderGUID")).toString(),
            sales.listModel()->fieldText(2, QStringLiteral("SalesOrderGUID")));
        // The return screen is shown without blocking, so it is visible here, whereas the paste
        // screen below is seen through the modal script.
        QVERIFY(returns.isVisible());
        child<QPushButton>(&sales, "btnimport")->click();
        QCOMPARE(modal.shown(), QStringList { QStringLiteral("OrderSellPasteForm") });
        screens::unregisterScreen(QStringLiteral("Order_ReturnForm"));
        screens::unregisterScreen(QStringLiteral("OrderSellPasteForm"));
    }

    void dueColour_data()
    {
        QTest::addColumn<QString>("pay");
        QTest::addColumn<QDateTime>("collection");
        QTest::addColumn<bool>("red");
        // Counted from kNow, 17 December: the 19th is two days ahead and red, the 22nd is five
        // days ahead and white. A paid order stays white whatever its date, and an open one
        // without a date is red.
        QTest::newRow("unpaid, day after tomorrow") << "未收" << QDateTime(QDate(2026, 12, 19), QTime(0, 0)) << true;
        QTest::newRow("paid, day after tomorrow") << "全收" << QDateTime(QDate(2026, 12, 19), QTime(0, 0)) << false;
        QTest::newRow("part paid, no date") << "未收全" << QDateTime() << true;
        QTest::newRow("unpaid, in five days") << "未收" << QDateTime(QDate(2026, 12, 22), QTime(0, 0)) << false;
    }
    void dueColour()
    {
        QFETCH(QString, pay);
        QFETCH(QDateTime, collection);
        QFETCH(bool, red);
        // The current moment is passed in, so the rule can be tested without a tab, a database or
        // a fixed clock.
        QCOMPARE(
            TOrder_QrySellForm::dueColour(pay, collection, kNow), red ? QColor(0xFF, 0x97, 0x97) : QColor(Qt::white));
    }

    void sellPriceColumns()
    {
        TOrder_QrySellForm tab;
        OrderListGrid* g = tab.listGrid();
        // The selling price goes by rule 1005 here, while the list price on the purchase tab goes
        // by 1002. Rule 1001 opens the cost price on both.
        TradingFixture::signIn(9, QStringLiteral("u"), 0, { QStringLiteral("1005") });
        ScreenRules::ChangeOperator(&tab);
        QVERIFY(g->isFieldVisible(QStringLiteral("pprice")));
        QVERIFY(!g->isFieldVisible(QStringLiteral("PCostPrice")));
        TradingFixture::signIn(9, QStringLiteral("u"), 0, { QStringLiteral("1001") });
        ScreenRules::ChangeOperator(&tab);
        QVERIFY(!g->isFieldVisible(QStringLiteral("pprice")));
        QVERIFY(g->isFieldVisible(QStringLiteral("PCostPrice")));
    }

    // ----- the grouping and the chart -----

    void grouping_data()
    {
        // The labels are lists and not maps because their order and their repetition are part of
        // what is checked.
        QTest::addColumn<int>("grouping");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QList<double>>("values");
        // Of the four gains and losses 2, 1, 1, 0 and -1 below, the seller has 2 + 1 + 0 = 3. The
        // lines with a blank seller, 1 and -1, are left out.
        QTest::newRow("seller, blank left out") << 0 << QStringList { QStringLiteral("张三") } << QList<double> { 3 };
        QTest::newRow("customer by code, named")
            << 1 << QStringList { QStringLiteral("华强"), QStringLiteral("华强"), QStringLiteral("C03") }
            << QList<double> { 3, 1, -1 };
        QTest::newRow("model, case as the database")
            << 3 << QStringList { QStringLiteral("lm358"), QStringLiteral("NE555") } << QList<double> { 4, -1 };
    }
    void grouping()
    {
        QFETCH(int, grouping);
        // C01 and C02 share a name; C01 is written twice in two cases; C03
        // has no name.
        const QList<SellProfit::Line> lines {
            { QStringLiteral("张三"), QStringLiteral("c01"), QStringLiteral("华强"), kNow, QStringLiteral("lm358"), 3,
                1, 1 },
            { QString(), QStringLiteral("C01"), QStringLiteral("华强电子"), kNow, QStringLiteral("LM358"), 2, 1, 1 },
            { QStringLiteral("张三"), QStringLiteral("C02"), QStringLiteral("华强"), kNow, QStringLiteral("LM358"), 2,
                1, 1 },
            { QStringLiteral("张三"), QStringLiteral("C02"), QStringLiteral("华强"), kNow, QStringLiteral("NE555"), 1,
                1, 5 },
            { QString(), QStringLiteral("C03"), QString(), kNow, QStringLiteral("NE555"), 1, 2, 1 },
        };
        // The last three figures of a line are price, cost and quantity, so the five lines earn 2,
        // 1, 1, 0 and -1. Groups come in the order in which they first occur and keep the first
        // spelling: c01 and C01 together give 3 under 华强, the name of the earlier line. C02 gives
        // 1 under the same name but as a bar of its own, and C03 is shown by its code.
        const QList<TchartItem> items = SellProfit::group(lines, SellProfit::Grouping(grouping));
        QStringList labels;
        QList<double> values;
        for (const TchartItem& i : items) {
            labels << i.DispTxt;
            values << i.DispValue;
        }
        QTEST(labels, "labels");
        QTEST(values, "values");
    }

    void chart()
    {
        TTee_SellMoneyForm form;
        form.title = QStringLiteral("按客户统计");
        // Two items with one label, as two customers of the same name would give. They have to
        // stay two bars and must not be added up.
        form.ditems = { { QStringLiteral("华强"), 1200.5 }, { QStringLiteral("华强"), 300 } };
        form.DispItems(form.ditems);
        form.show();
        QCOMPARE(form.chart()->title(), QStringLiteral("按客户统计"));
        QCOMPARE(form.barLabels(), (QStringList { QStringLiteral("华强"), QStringLiteral("华强") }));
        QCOMPARE(form.barValues(), (QList<double> { 1200.5, 300 }));
        QCOMPARE(form.legendTexts(), (QStringList { QStringLiteral("华强  1200.5"), QStringLiteral("华强  300") }));
        // With gains alone the axis starts at 0, so the bars' heights can be compared.
        QCOMPARE(form.axisMinimum(), 0.0);
        QVERIFY(form.axisMaximum() >= 1200.5);
        // The box is clicked once and the form then closed. The check of is3D after the second
        // showing proves that the choice is kept while the items are not.
        child<QCheckBox>(&form, "chk3dbox")->click();
        form.close();
        QVERIFY(form.ditems.isEmpty());

        // The second showing shows only its own bars; a loss lies below 0.
        form.ditems = { { QStringLiteral("李四"), -250 }, { QStringLiteral("张三"), 80 } };
        form.DispItems(form.ditems);
        form.show();
        QCOMPARE(form.barLabels(), (QStringList { QStringLiteral("李四"), QStringLiteral("张三") }));
        QVERIFY(form.axisMinimum() <= -250);
        QVERIFY(form.is3D());
        // Drawing an empty list takes the old bars away and brings the lower end of the axis back
        // from below -250 to 0.
        form.DispItems({});
        QVERIFY(form.barLabels().isEmpty());
        QCOMPARE(form.axisMinimum(), 0.0);
        form.close();
    }

    // The value over each bar is a money figure written whole, as the legend
    // writes it: never cut to 6 digits or put in exponent form.
    void chartValuesShownWhole_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // With six significant digits, the usual default for turning a number into text, this
        // would read 1.23457e+06. The next two rows have seven digits and would lose their last
        // one.
        QTest::newRow("millions with cents") << 1234567.89 << "1234567.89";
        QTest::newRow("seven digits") << 123456.78 << "123456.78";
        QTest::newRow("a loss") << -98765.43 << "-98765.43";
        QTest::newRow("half a yuan") << 1200.5 << "1200.5";
    }
    void chartValuesShownWhole()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        TTee_SellMoneyForm form;
        form.ditems = { { QStringLiteral("张三"), value } };
        form.DispItems(form.ditems);
        form.show();
        // The labels are placed when the chart is laid out, which happens in the event loop.
        // Without this the scene could be searched before they are there.
        QApplication::processEvents();
        QStringList shown;
        // The scene holds bars, lines and texts alike. The cast picks the texts, and hidden ones
        // are passed over because a user would not see them.
        for (QGraphicsItem* item : form.chart()->scene()->items())
            if (auto* t = dynamic_cast<QGraphicsTextItem*>(item); t && t->isVisible())
                shown << t->toPlainText();
        QVERIFY2(shown.contains(text), qPrintable(shown.join(QLatin1Char('|'))));
        QCOMPARE(form.legendTexts(), QStringList { QStringLiteral("张三  ") + text });
        form.close();
    }

    // Profits are summed in decimal and shown to the cent.
    void profitsSumToTheCent()
    {
        // In binary floating point 0.3 - 0.2 is a little below 0.1, and ten of these would carry
        // the error into the sum.
        QList<SellProfit::Line> lines;
        for (int i = 0; i < 10; ++i)
            lines << SellProfit::Line { QStringLiteral("张三"), QStringLiteral("C01"), QStringLiteral("华强"), kNow,
                QStringLiteral("LM358"), 0.3, 0.2, 1 };
        lines << SellProfit::Line { QStringLiteral("张三"), QStringLiteral("C01"), QStringLiteral("华强"), kNow,
            QStringLiteral("LM358"), 1.0045, 1, 1 };
        const QList<TchartItem> items = SellProfit::group(lines, SellProfit::BySeller);
        QCOMPARE(items.size(), 1);
        // 10 × 0.1 + 0.0045 = 1.0045 → 1.00
        QCOMPARE(items[0].DispValue, 1.0);
    }

    // A small loss beside a large profit: the value axis runs over round
    // values from below the loss, every tick label shows whole, and the
    // axis title stays clear of the labels.
    void chartAxisWithALoss_data()
    {
        // A small loss beside a large profit, a loss larger than the profit, fractions, and no
        // loss at all: each asks for a different step and a different lower end.
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("loss of 5, profit of 500") << QList<double> { -5, 500, 247.5 };
        QTest::newRow("large loss") << QList<double> { -12000, 300 };
        QTest::newRow("small values") << QList<double> { 0.3, 0.05 };
        QTest::newRow("profit only") << QList<double> { 1200.5, 300 };
    }
    void chartAxisWithALoss()
    {
        QFETCH(QList<double>, values);
        TTee_SellMoneyForm form;
        QList<TchartItem> items;
        for (double v : values)
            items << TchartItem { QStringLiteral("组%1").arg(items.size()), v };
        // The labels all begin with 组, which lets the search below tell them from the numbers on
        // the axis.
        form.ditems = items;
        form.DispItems(items);
        form.show();
        QApplication::processEvents();
        const double low = *std::min_element(values.cbegin(), values.cend());
        const double high = *std::max_element(values.cbegin(), values.cend());
        // The axis has to reach the lowest bar and 0 as well, so for gains alone the limit is 0
        // and not the smallest gain.
        QVERIFY(form.axisMinimum() <= std::min(low, 0.0));
        QVERIFY(form.axisMaximum() >= high);
        auto* axis = qobject_cast<QValueAxis*>(form.chart()->axes(Qt::Vertical).constFirst());
        QVERIFY(axis);
        // Ticks on round values: each one a whole multiple of the step.
        const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
        for (int i = 0; i < axis->tickCount(); ++i) {
            const double tick = axis->min() + i * step;
            QVERIFY2(std::abs(tick / step - std::round(tick / step)) < 1e-9, qPrintable(QString::number(tick)));
        }
        QStringList texts;
        QList<QRectF> labels;
        QRectF title;
        for (QGraphicsItem* item : form.chart()->scene()->items()) {
            // The texts are sorted by what they say: the axis title by its wording, numbers by a
            // leading digit or minus sign. The values over the bars are numbers too, so they must
            // stay clear of the title as well.
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible()) {
                const QString plain = text->toPlainText();
                texts << plain;
                if (plain == axis->titleText())
                    title = text->sceneBoundingRect();
                else if (!plain.isEmpty() && (plain.at(0).isDigit() || plain.at(0) == QLatin1Char('-')))
                    labels << text->sceneBoundingRect();
            }
        }
        // Qt Charts shortens a label that does not fit and ends it with three dots.
        for (const QString& t : std::as_const(texts))
            QVERIFY2(!t.endsWith(QStringLiteral("...")), qPrintable(t));
        // If the title were not found its rectangle would be empty and would meet no label, and
        // the check below would pass without having looked at anything.
        QVERIFY(!title.isNull());
        for (const QRectF& label : std::as_const(labels))
            QVERIFY(!title.intersects(label));
        form.close();
    }
};

QTEST_MAIN(TestOrderQry)
#include "tst_orderqry.moc"
