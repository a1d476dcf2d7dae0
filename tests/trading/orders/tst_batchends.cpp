// Batches whose transaction ends under them in the middle: a trigger on a
// table the batch writes ends it when a marked row comes (SQLite: RAISE
// ROLLBACK, which rolls the whole transaction back and leaves the
// connection in autocommit; PostgreSQL: the server ends the connection,
// and with it the transaction). Every batch operation must report the
// failure and leave the database exactly as it was: nothing of the rows
// before the marked one (rolled back) and nothing of the rows after it (no
// statement of the batch may run outside its transaction).
#include "controls/ExcelGrid.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/SaleReturnUnit.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/SavingTestSupport.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/customers/CustomerImportUnit.h"
#include "trading/customers/CustomerPasteUnit.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>

namespace
{

using namespace SavingTest;

// A row holding this text sets off the trigger. It is pasted between single quotes in the
// trigger's SQL, so it must not contain one, and the CSV text of the company import spells it out
// and has to be changed with it.
const QString kMark = QStringLiteral("BOOM");

/// What a batch may have changed, read through a connection of its own (on
/// PostgreSQL the program's connection is gone after the trigger).
QStringList snapshot(const QString& connectionString)
{
    DbConnection c;
    c.setConnectionString(connectionString);
    c.Open();
    QStringList values;
    // Sums stand beside the counts because a batch can change a quantity without adding or
    // removing a row: stock going from 10 to 9 leaves the count of ic alone.
    for (const char* sql :
        { "select count(*) from Customer", "select count(*) from SalesOrder", "select count(*) from SalesOrderDetail",
            "select coalesce(sum(PQuantity), 0) from SalesOrderDetail", "select count(*) from InStockOrder",
            "select count(*) from InStockOrderDetail", "select count(*) from SalesReturn", "select count(*) from ic",
            "select coalesce(sum(PQuantity), 0) from ic", "select count(*) from IClack" }) {
        DbQuery q(&c);
        q.setSQL(QString::fromLatin1(sql));
        q.Open();
        // The statement goes in front of its value, so a failed comparison names the table that
        // changed.
        values << QStringLiteral("%1: %2").arg(QString::fromLatin1(sql), MemDataSet::valueText(q.value(0, 0)));
    }
    return values;
}

/// A trigger that ends the transaction when `event` (INSERT, UPDATE or
/// DELETE) meets a row of `table` whose `column` holds the mark.
void endTransactionOn(DbConnection& c, const QString& table, const QString& event, const QString& column)
{
    // A DELETE trigger has no NEW row, and an INSERT trigger no OLD one.
    const QString row = event == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW");
    if (c.backend() == DbBackend::SQLite) {
        c.executeDirect(QStringLiteral("CREATE TRIGGER sd_end_batch BEFORE %1 ON %2 WHEN %3.%4 = '%5' "
                                       "BEGIN SELECT RAISE(ROLLBACK, 'ended'); END")
                            .arg(event, table, row, column, kMark));
        return;
    }
    // Terminating the backend just sends it a signal. The sleep gives the server time to act on it
    // before the trigger returns, as the insert or update could otherwise still be completed.
    c.executeDirect(QStringLiteral("CREATE OR REPLACE FUNCTION sd_end_batch() RETURNS trigger LANGUAGE plpgsql AS "
                                   "$$ BEGIN PERFORM pg_terminate_backend(pg_backend_pid()); "
                                   "PERFORM pg_sleep(5); RETURN COALESCE(NEW, OLD); END $$"));
    // The WHEN clause keeps the function from running for unmarked rows, so the rows before the
    // mark are really written first.
    c.executeDirect(QStringLiteral("CREATE TRIGGER sd_end_batch BEFORE %1 ON %2 FOR EACH ROW WHEN (%3.%4 = '%5') "
                                   "EXECUTE FUNCTION sd_end_batch()")
                        .arg(event, table, row, column, kMark));
}

// One batch operation, with the table, event and column at which its transaction is to end.
// prepare and run share a map, through which a stored order's key is handed on.
struct Case {
    const char* name;
    QString table;
    QString event;
    QString column;
    /// What the batch works on, stored before the trigger exists.
    std::function<void(QVariantMap&)> prepare;
    /// The batch; true when it reported success.
    std::function<bool(QVariantMap&, ScriptedAnswerer&)> run;
};

// Called once to name the test rows and again for each test, which picks its case by index, so the
// order must be the same at each call.
QList<Case> cases()
{
    // Stores an order that the case will then change, delete or return. It already contains the
    // marked part, which is possible because the trigger is made after prepare.
    const auto storedSale = [](QVariantMap& m) {
        TModelSellOrderEx o = sellOrder({ QStringLiteral("S1"), kMark });
        QVERIFY(OrderSaving::addSellOrder(o));
        m.insert(QStringLiteral("order"), o.SalesOrderGUID);
    };
    // The dialogs hand back no result, so a missing failure message counts as success. A changed
    // message text would therefore make the case fail.
    const auto failedBox = [](ScriptedAnswerer& boxes, const QString& text) { return !boxes.texts().contains(text); };
    return {
        { "company paste", QStringLiteral("Customer"), QStringLiteral("INSERT"), QStringLiteral("CompanyCode"),
            [](QVariantMap&) {},
            [failedBox](QVariantMap&, ScriptedAnswerer& boxes) {
                TCustomerPasteFrm dialog;
                dialog.CustomType = 1;
                dialog.show();
                TExcelGrid* grid = dialog.grid();
                // The mark stands in the middle: P01 is written and must be rolled back, and P03
                // must not be written after the transaction has ended.
                const QStringList codes { QStringLiteral("P01"), kMark, QStringLiteral("P03") };
                grid->setRowCount(int(codes.size()));
                for (int r = 0; r < codes.size(); ++r) {
                    grid->setCells(0, r, codes[r]);
                    grid->setCells(1, r, QStringLiteral("公司%1").arg(r));
                }
                // Goes through the button and so needs the right CustomerPasteFrmOkBtn, which the
                // test puts into CurUserRules.
                child<QPushButton>(&dialog, "OkBtn")->click();
                return failedBox(boxes, QStringLiteral("保存失败"));
            } },
        { "company import", QStringLiteral("Customer"), QStringLiteral("INSERT"), QStringLiteral("CompanyCode"),
            [](QVariantMap&) {},
            [failedBox](QVariantMap&, ScriptedAnswerer& boxes) {
                QTemporaryDir dir;
                const QString file = dir.filePath(QStringLiteral("companies.csv"));
                QFile out(file);
                // Reporting success makes the test fail. Returning false would let it pass without
                // the import having run.
                if (!out.open(QIODevice::WriteOnly))
                    return true;
                out.write("code,name\r\nN01,one\r\nBOOM,two\r\nN03,three\r\n");
                // Closing writes out what is still buffered, so the dialog reads the complete
                // file.
                out.close();
                // The picker replaces the file dialog and holds a reference to a local variable,
                // so it has to be taken out again before this function returns.
                TCustomerImportFrm::setFilePicker([&file](QWidget*) { return file; });
                TCustomerImportFrm dialog;
                dialog.customertype = 1;
                dialog.show();
                child<QPushButton>(&dialog, "BrowserBtn")->click();
                dialog.ImportBtnClick();
                TCustomerImportFrm::setFilePicker({});
                return failedBox(boxes, QStringLiteral("写入数据失败"));
            } },
        { "stock import", QStringLiteral("ic"), QStringLiteral("INSERT"), QStringLiteral("PModel"), [](QVariantMap&) {},
            [](QVariantMap&, ScriptedAnswerer&) {
                // N1 comes before the mark and two rows come after it. S1 is already in stock with
                // 10, so the rows after the mark include one with a negative quantity for existing
                // stock as well as a new part.
                QList<TModelsimpleIC> list { stock(QStringLiteral("N1"), 3), stock(kMark, 3),
                    stock(QStringLiteral("S1"), -4), stock(QStringLiteral("N3"), 3) };
                return BllSimpleIC::Add(list);
            } },
        { "sales order", QStringLiteral("ic"), QStringLiteral("UPDATE"), QStringLiteral("PModel"), [](QVariantMap&) {},
            [](QVariantMap&, ScriptedAnswerer&) {
                // The trigger waits for an update of ic, so it is the booking of the marked part's
                // stock that ends the transaction, after S1 and before S2.
                TModelSellOrderEx o = sellOrder({ QStringLiteral("S1"), kMark, QStringLiteral("S2") });
                return OrderSaving::addSellOrder(o);
            } },
        { "purchase order", QStringLiteral("InStockOrderDetail"), QStringLiteral("INSERT"), QStringLiteral("PModel"),
            [](QVariantMap&) {},
            [](QVariantMap&, ScriptedAnswerer&) {
                TModelInstockEx o = buyOrder({ QStringLiteral("S1"), kMark, QStringLiteral("S2") });
                return OrderSaving::addInStockOrder(o);
            } },
        { "sales order change", QStringLiteral("SalesOrderDetail"), QStringLiteral("INSERT"), QStringLiteral("PModel"),
            storedSale,
            [](QVariantMap& m, ScriptedAnswerer&) {
                const TModelSellOrderEx stored = BllSellOrder().GetOrder(m.value(QStringLiteral("order")).toString());
                TModelSellOrderEx changed = stored;
                // The new lines come from a fresh order and belong to it. The loop below gives
                // them the key of the stored order, which they are meant to replace the lines of.
                changed.Stocks = sellOrder({ QStringLiteral("S2"), kMark }).Stocks;
                for (TModelSellOrderDetail& d : changed.Stocks)
                    d.SalesOrderGuid = stored.SalesOrderGUID;
                return OrderSaving::changeSellOrder(changed, stored);
            } },
        { "sales order delete", QStringLiteral("ic"), QStringLiteral("UPDATE"), QStringLiteral("PModel"), storedSale,
            [](QVariantMap& m, ScriptedAnswerer&) {
                // The stored order holds S1 and the marked part. The trigger goes off when the
                // deletion updates the stock line of the marked one.
                return OrderSaving::deleteSellOrder(m.value(QStringLiteral("order")).toString());
            } },
        { "batch paste", QStringLiteral("SalesOrderDetail"), QStringLiteral("INSERT"), QStringLiteral("PModel"),
            [](QVariantMap&) {},
            [](QVariantMap&, ScriptedAnswerer&) {
                const TModelSellOrderEx o
                    = sellOrder({ QStringLiteral("S1"), kMark, QStringLiteral("S2") }, QStringLiteral("P-1"));
                return OrderSaving::addPastedSellOrder(o, true, false);
            } },
        { "return", QStringLiteral("SalesReturn"), QStringLiteral("INSERT"), QStringLiteral("PModel"), storedSale,
            [](QVariantMap& m, ScriptedAnswerer&) {
                TModelSellOrderEx o = BllSellOrder().GetOrder(m.value(QStringLiteral("order")).toString());
                // Returns a quantity of 1 from each line; the list needs one entry for each line
                // of the order.
                return BLLsaleReturn().submitReturn(o, QList<double>(o.Stocks.size(), 1.0), QStringLiteral("back"));
            } },
        { "merge", QStringLiteral("ic"), QStringLiteral("INSERT"), QStringLiteral("PModel"), [](QVariantMap&) {},
            [](QVariantMap&, ScriptedAnswerer&) {
                // IcExist() is dereferenced without a check, which works because S1 and S2 are put
                // in stock for every case.
                const QList<TModelsimpleIC> old { *BllSimpleIC::IcExist(QStringLiteral("S1"), {}, {}, {}, {}, {}),
                    *BllSimpleIC::IcExist(QStringLiteral("S2"), {}, {}, {}, {}, {}) };
                // The two old lines of 10 become one of 20. The new line carries the mark, so its
                // insertion ends the transaction.
                TModelsimpleIC merged = stock(kMark, 20);
                merged.ICGUID = NewGuidText();
                return BllSimpleIC::MergeStock(old, merged);
            } },
        { "split", QStringLiteral("ic"), QStringLiteral("INSERT"), QStringLiteral("PModel"), [](QVariantMap&) {},
            [](QVariantMap&, ScriptedAnswerer&) {
                const TModelsimpleIC old = *BllSimpleIC::IcExist(QStringLiteral("S1"), {}, {}, {}, {}, {});
                // The 10 pieces of S1 are divided into 4 and 6. The first part can be written
                // before the marked one ends the batch, and has to disappear again.
                QList<TModelsimpleIC> parts { stock(QStringLiteral("N1"), 4), stock(kMark, 6) };
                return BllSimpleIC::SplitStock(old, parts);
            } },
    };
}

} // namespace

class TestBatchEnds : public QObject
{
    Q_OBJECT

private slots:
    void stopsWhenTheTransactionEnds_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("index");
        const QList<Case> all = cases();
        // Each batch runs on each back end, because the two end a transaction differently: one
        // keeps its connection, the other loses it.
        for (DbBackend b : TestDb::backends())
            for (int i = 0; i < all.size(); ++i)
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(
                    b == DbBackend::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgresql"),
                    QString::fromLatin1(all[i].name))))
                    << int(b) << i;
    }
    void stopsWhenTheTransactionEnds()
    {
        QFETCH(int, backend);
        QFETCH(int, index);
        // A copy, as the list returned by cases() is gone after this line.
        const Case c = cases().at(index);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        CurUserRules
            = QStringList { QStringLiteral("CustomerPasteFrmOkBtn"), QStringLiteral("CustomerPasteFrmResetBtn") };
        ScriptedAnswerer boxes;
        // The marked part is in stock unless the trigger waits for its line
        // to be made.
        QStringList stocked { QStringLiteral("S1"), QStringLiteral("S2") };
        // Stock import, merge and split must insert the marked line themselves, so it may not
        // exist yet. The others may need it: a sale can only update a stock line that is there.
        if (!(c.table == QLatin1String("ic") && c.event == QLatin1String("INSERT")))
            stocked << kMark;
        for (const QString& part : stocked) {
            TModelsimpleIC s = stock(part, 10);
            QVERIFY(BllSimpleIC::AddSimple(true, s));
        }
        QVariantMap state;
        // The order of these steps counts. With the trigger already in place, storing the order
        // would set it off, and a snapshot taken before prepare would not contain that order.
        c.prepare(state);
        endTransactionOn(*f.pool().GetConn(), c.table, c.event, c.column);
        const QStringList before = snapshot(f.db->connectionString());

        QVERIFY2(!c.run(state, boxes), "the batch reported success");
        // Compared through a new connection, which sees committed data only. A row written after
        // the transaction had ended would have been committed on its own and would show here.
        QCOMPARE(snapshot(f.db->connectionString()), before);
        // Nothing of the batch is left open on the connection.
        QVERIFY(!f.pool().GetConn()->InTransaction());
    }
};

QTEST_MAIN(TestBatchEnds)
#include "tst_batchends.moc"
