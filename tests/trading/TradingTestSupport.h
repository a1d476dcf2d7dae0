#pragma once

// Shared pieces of the trading screens' widget tests: a fresh database per
// test on the back end of the current data row, a signed-in user, and
// helpers that read rows back.

#include "controls/ExcelGrid.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/ScreenRegistry.h"
#include "platform/Clock.h"
#include "tests/desk/DeskTestSupport.h"
#include "tests/support/FixedClock.h"
#include "tests/support/TestDb.h"

#include <QLineEdit>
#include <QTest>

#include <memory>

/// A database of this release's schema for one test, with the program's
/// pool, and the given user signed in.
class TradingFixture
{
public:
    explicit TradingFixture(DbBackend backend)
        : db(std::make_unique<TestDb>(backend))
    {
        if (!db->ok())
            return;
        module = db->connect();
        upgraded = module && TestDb::upgrade(*DataModule1->DBOperate->GetConn());
    }
    ~TradingFixture()
    {
        module.reset();
        db.reset();
    }
    TradingFixture(const TradingFixture&) = delete;
    TradingFixture& operator=(const TradingFixture&) = delete;

    [[nodiscard]] bool ok() const { return db->ok() && upgraded; }
    [[nodiscard]] QString error() const { return db->error(); }
    [[nodiscard]] TBaseDbMrg& pool() const { return *DataModule1->DBOperate; }

    /// Signs a user in: an administrator (type 1) or an ordinary user with
    /// the given data privileges.
    static void signIn(int userId, const QString& name, int type, const QStringList& dataRules = {})
    {
        CurUserID = userId;
        CurUserName = name;
        CurUserType = type;
        CurUserRules.clear();
        CurUserDataRules = dataRules;
    }

    [[nodiscard]] int count(const QString& sql, const SqlParams& params = {}) const
    {
        return TestDb::count(pool(), sql, params);
    }

    std::unique_ptr<TestDb> db;
    std::unique_ptr<TDataModule1> module;
    bool upgraded = false;
};

#define REQUIRE_FIXTURE(f)                                                                                             \
    do {                                                                                                               \
        if (!(f).ok())                                                                                                 \
            QFAIL(qPrintable(QStringLiteral("test database unavailable: ") + (f).error()));                            \
    } while (false)

/// A component of a screen by its name; the test stops when there is none.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

inline QLineEdit* edit(QWidget* w, const char* name)
{
    return child<QLineEdit>(w, name);
}

/// A stock line of the model: SOP8, date code 2025, supplier S01, place
/// A1, cost 1.5, list price 3.
inline void addStock(const QString& model, double quantity, const QString& brand = QStringLiteral("TI"))
{
    TModelsimpleIC s;
    s.ICGUID = NewGuidText();
    s.PModel = model;
    s.PProductor = brand;
    s.PPackage = QStringLiteral("SOP8");
    s.PProductDate = QStringLiteral("2025");
    s.CompanyCode = QStringLiteral("S01");
    s.StoreLocation = QStringLiteral("A1");
    s.PQuantity = quantity;
    s.PCostPrice = 1.5;
    s.PPrice = 3;
    QVERIFY(BllSimpleIC::AddSimple(false, s));
}

/// A company of `type` (1 customers, 2 suppliers) with its contact, phone
/// and address.
inline void addTradingCompany(int type, const QString& code, const QString& name, const QString& man,
    const QString& phone, const QString& address = {})
{
    TModelcustomer c;
    c.CompanyCode = code;
    c.CompanyName = name;
    c.LinkMan = man;
    c.Phone = phone;
    c.Address = address;
    c.CustomerType = type;
    QVERIFY(BllCustomer::AddCustomer(c));
}

/// Fills a grid row from column 0 with the given texts, adding rows up to
/// it.
inline void fillRow(TExcelGrid* g, int row, const QStringList& cells)
{
    while (g->RowCount() <= row)
        g->AddRow();
    for (int c = 0; c < cells.size(); ++c)
        g->setCells(c, row, cells[c]);
}

/// The quantity the stock lines of a model hold together.
inline double stockOf(const QString& model)
{
    auto q = DataModule1->DBOperate->OpenDataset(
        QStringLiteral("select PQuantity from ic where PModel = :m"), { { QStringLiteral("m"), model } });
    double sum = 0;
    for (q->First(); !q->Eof(); q->Next())
        sum += q->AsFloat(QStringLiteral("PQuantity"));
    q->Close();
    return sum;
}

/// Creates a trigger that makes every write (insert, update or delete) of
/// `table` whose `column` is `value` fail.
inline bool failWrites(
    DbBackend backend, const QString& table, const QString& event, const QString& column, const QString& value)
{
    TBaseDbMrg& pool = *DataModule1->DBOperate;
    const QString row = event.compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0 ? QStringLiteral("old")
                                                                                         : QStringLiteral("new");
    if (backend == DbBackend::SQLite)
        return pool.ExecAnSql(QStringLiteral("create trigger sd_fail before %1 on %2 when %5.%3 = '%4' begin select "
                                             "raise(abort, 'refused'); end")
                                  .arg(event, table, column, value, row))
            >= 0;
    return pool.ExecAnSql(QStringLiteral("create function sd_fail() returns trigger language plpgsql as $$ begin if "
                                         "%3.%1 = '%2' then raise exception 'refused'; end if; return %3; end $$")
                              .arg(column.toLower(), value, row))
        >= 0
        && pool.ExecAnSql(
               QStringLiteral("create trigger sd_fail before %1 on %2 for each row execute function sd_fail()")
                   .arg(event, table.toLower()))
        >= 0;
}

inline void dropFailure(DbBackend backend, const QString& table)
{
    TBaseDbMrg& pool = *DataModule1->DBOperate;
    if (backend == DbBackend::SQLite) {
        pool.ExecAnSql(QStringLiteral("drop trigger sd_fail"));
    } else {
        pool.ExecAnSql(QStringLiteral("drop trigger sd_fail on %1").arg(table.toLower()));
        pool.ExecAnSql(QStringLiteral("drop function sd_fail()"));
    }
}

/// Takes the trading screens out of the registry again (after a test that
/// registered them).
inline void unregisterTradingScreens()
{
    for (const char* name : { "CustomerEditFrm", "ChoseCustomerForm", "Order_AddSellForm", "Order_ReturnForm",
             "Order_QryReturnForm", "ReturnDetailForm", "Order_addStockForm", "Order_QrystockForm", "Order_QrySellForm",
             "Tee_SellMoneyForm", "OrderinstockpasteForm", "OrderSellPasteForm", "QuotePriceImportForm",
             "QuotePriceOutputForm", "CustomerManageFrm", "CustomerProvider", "FrmMoveTo", "CustomerImportFrm",
             "CustomerPasteFrm", "CustomerTraceManageFrm", "CustomerTraceFrm" })
        screens::unregisterScreen(QLatin1String(name));
}
