// Customers, suppliers and contacts on both back ends: adding with stamps,
// reading by GUID and code with type 3 in both lists, the company list with
// contacts, inquiry counts and the owner filter, contacts, hand-over, and
// readers that fail into empty results.
#include "core/GlobalUnit.h"
#include "core/bll/CustomerUnit.h"
#include "core/db/DBModal.h"
#include "platform/Clock.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QTest>

namespace
{
// CustomerGuid and the user and date fields are left unset, so AddCustomer() has to fill them. The
// test companies share one default name, which leaves the code to tell them apart.
TModelcustomer company(const QString& code, int type, const QString& name = QStringLiteral("深圳华强"))
{
    TModelcustomer c;
    c.CompanyCode = code;
    c.CompanyName = name;
    c.CustomerType = type;
    c.Phone = QStringLiteral("0755-1");
    c.CustomerLevel = QStringLiteral("诚信");
    return c;
}

// Sorted, so a comparison does not depend on the order in which the query returns rows.
QStringList codes(const QList<TModelcustomer>& list)
{
    QStringList out;
    for (const TModelcustomer& c : list)
        out << c.CompanyCode;
    out.sort();
    return out;
}

// Plays a login through the global user variables for as long as the object lives. The destructor
// also runs when a failed QVERIFY returns early. It resets the globals and does not restore the
// previous ones, so logins must follow one another and not be nested.
struct Login {
    Login(int id, const QString& name, int type)
    {
        CurUserID = id;
        CurUserName = name;
        CurUserType = type;
    }
    ~Login() { ResetLoginGlobals(); }
};
} // namespace

// Runs the static functions of BllCustomer on both back ends, with the acting user taken from the
// globals that Login sets. Companies go in first, because AddCustomer() writes the GUID into the
// record, and contacts, reads and deletions refer to it. Type 1 is a customer, 2 a supplier and 3
// both; some functions widen 1 or 2 to include 3 and others do not. A database error gives an
// empty result or false, not an exception.
class TestCustomer : public QObject
{
    Q_OBJECT

private slots:
    void addAndRead_data() { TestDb::addBackendRows(); }
    void addAndRead()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        Login login(1, QStringLiteral("admin"), 1);
        const QDateTime now(QDate(2024, 6, 1), QTime(8, 15, 30));
        platform::setClock([now] { return now; });

        TModelcustomer customer = company(QStringLiteral("C01"), 1);
        customer.AddUserID = 42; // stamped over
        QVERIFY(BllCustomer::AddCustomer(customer));
        // 32 hex digits, 4 hyphens and 2 braces make 38 characters.
        QCOMPARE(customer.CustomerGuid.size(), 38);
        // AddCustomer() stamps the caller's record with CurUserID, so the 42 is gone from it after
        // the call.
        QCOMPARE(customer.AddUserID, 1);
        QCOMPARE(customer.CreateTime, now);
        TModelcustomer both = company(QStringLiteral("B01"), 3);
        both.CustomerGuid = QStringLiteral("{BOTH}");
        QVERIFY(BllCustomer::AddCustomer(both));
        QCOMPARE(both.CustomerGuid, QStringLiteral("{BOTH}"));
        TModelcustomer supplier = company(QStringLiteral("S01"), 2);
        QVERIFY(BllCustomer::AddCustomer(supplier));
        platform::setClock({});

        const TModelcustomer read = BllCustomer::GetCustomer(customer.CustomerGuid);
        QCOMPARE(read.CompanyName, QStringLiteral("深圳华强"));
        QCOMPARE(read.CreateTime, now);
        QCOMPARE(read.AddUserName, QStringLiteral("admin"));
        QVERIFY(read.CustomerID > 0);
        // A miss yields a blank record, so an empty CustomerGuid is the sign for "not found".
        QVERIFY(BllCustomer::GetCustomer(QStringLiteral("{NONE}")).CustomerGuid.isEmpty());
        QVERIFY(BllCustomer::Exists(customer.CustomerGuid));

        // By code: type 3 is found for either type; the exact test is exact.
        QVERIFY(BllCustomer::GetCustomerByCode(QStringLiteral("S01"), 1).CustomerGuid.isEmpty());
        QCOMPARE(BllCustomer::GetCustomerByCode(QStringLiteral("s01"), 2).CompanyCode, QStringLiteral("S01"));
        QCOMPARE(BllCustomer::GetCustomerByCode(QStringLiteral("B01"), 1).CustomerGuid, QStringLiteral("{BOTH}"));
        QCOMPARE(BllCustomer::GetCustomerByCode(QStringLiteral("B01"), 2).CustomerGuid, QStringLiteral("{BOTH}"));
        // B01 has type 3: GetCustomerByCode() finds it under 1 and 2, but ExistsByCode() wants the
        // type to match exactly. Both ignore the letter case of the code.
        QVERIFY(!BllCustomer::ExistsByCode(1, QStringLiteral("B01")));
        QVERIFY(BllCustomer::ExistsByCode(3, QStringLiteral("B01")));
        QVERIFY(BllCustomer::ExistsByCode(1, QStringLiteral("c01")));

        // Lists by type: type 3 in both.
        QCOMPARE(codes(BllCustomer::GetCusomers(QString(), 1)), (QStringList { "B01", "C01" }));
        QCOMPARE(codes(BllCustomer::GetCusomers(QString(), 2)), (QStringList { "B01", "S01" }));
        QCOMPARE(codes(BllCustomer::GetCusomers(
                     QStringLiteral("CompanyCode like :c"), 2, { { QStringLiteral("c"), "S%" } })),
            QStringList { "S01" });

        // Rewrites.
        TModelcustomer changed = read;
        changed.CompanyName = QStringLiteral("新名字");
        // Read back as 5 while user 1 is logged in, so UpdateCustomer() takes this field from the
        // record and does not stamp it.
        changed.UpdateUserid = 5;
        QVERIFY(BllCustomer::UpdateCustomer(changed));
        QCOMPARE(BllCustomer::GetCustomer(read.CustomerGuid).CompanyName, QStringLiteral("新名字"));
        QCOMPARE(BllCustomer::GetCustomer(read.CustomerGuid).UpdateUserid, 5);
        QVERIFY(BllCustomer::UpdateCustomerType(read.CustomerGuid, 3));
        QVERIFY(BllCustomer::UpdateCustomerSec(read.CustomerGuid, 1));
        QCOMPARE(BllCustomer::GetCustomer(read.CustomerGuid).IsSecrecy, 1);
        QVERIFY(!BllCustomer::UpdateCustomerType(QStringLiteral("{NONE}"), 3));
        QCOMPARE(codes(BllCustomer::GetCusomers(QString(), 2)), (QStringList { "B01", "C01", "S01" }));
        QVERIFY(BllCustomer::DelCustomer(supplier));
        QVERIFY(!BllCustomer::DelCustomer(supplier.CustomerGuid));
    }

    void contactsAndList_data() { TestDb::addBackendRows(); }
    void contactsAndList()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TModelcustomer mine = company(QStringLiteral("C01"), 1);
        TModelcustomer theirs = company(QStringLiteral("C02"), 3);
        TModelcustomer supplier = company(QStringLiteral("S01"), 2);
        {
            Login login(5, QStringLiteral("li"), 0);
            QVERIFY(BllCustomer::AddCustomer(mine));
            QVERIFY(BllCustomer::AddCustomer(supplier));
        }
        {
            Login login(6, QStringLiteral("wang"), 0);
            QVERIFY(BllCustomer::AddCustomer(theirs));
        }
        QList<TModelCustomerMan> men;
        for (const char* name : { "张三", "李四", "王五" }) {
            TModelCustomerMan m;
            m.Name = QString::fromUtf8(name);
            m.CustomerGUID = mine.CustomerGuid;
            m.Mobile = QStringLiteral("138");
            men << m;
        }
        QVERIFY(BllCustomer::AddLinkManList(men));
        QCOMPARE(men[2].CustomerContactGUID.size(), 38);
        QList<TModelCustomerMan> none;
        QVERIFY(BllCustomer::AddLinkManList(none));
        QCOMPARE(BllCustomer::GetLinkManlist(mine.CustomerGuid).size(), 3);
        // An empty GUID drops the company filter and returns the contacts of the whole table.
        QCOMPARE(BllCustomer::GetLinkManlist(QString()).size(), 3);
        QVERIFY(BllCustomer::GetLinkManlist(theirs.CustomerGuid).isEmpty());
        // The quotes carry 'c01' in lower case, and the count below must still credit them to C01.
        for (int i = 0; i < 2; ++i)
            QCOMPARE(module->DBOperate->ExecAnSql(QStringLiteral("insert into QuotePrice (QuotePriceGUID, CompanyCode) "
                                                                 "values (:g, 'c01')"),
                         { { QStringLiteral("g"), QStringLiteral("{Q%1}").arg(i) } }),
                1);

        DbQuery q;
        {
            // Administrator: everything; three rows for three contacts.
            Login login(1, QStringLiteral("admin"), 1);
            QVERIFY(BllCustomer::GetViewCustomers(QString(), 1, q));
            // Three rows for C01, one per contact, plus one for C02, which has no contact and is
            // kept with blank contact fields.
            QCOMPARE(q.RecordCount(), 4);
            int mineRows = 0;
            for (q.First(); !q.Eof(); q.Next()) {
                if (q.AsString(QStringLiteral("CompanyCode")) == QLatin1String("C01")) {
                    ++mineRows;
                    // The count belongs to the company and repeats on its three rows: 2, not 2 * 3
                    // = 6. Without inquiries the field is null, not 0.
                    QCOMPARE(q.AsInteger(QStringLiteral("Quotecount")), 2);
                    QCOMPARE(q.AsString(QStringLiteral("Telephone")), QStringLiteral("0755-1"));
                    QCOMPARE(q.AsString(QStringLiteral("Mobile")), QStringLiteral("138"));
                } else {
                    QVERIFY(q.IsNull(QStringLiteral("Quotecount")));
                    QVERIFY(q.AsString(QStringLiteral("CustomerContactGUID")).isEmpty());
                }
            }
            QCOMPARE(mineRows, 3);
            QVERIFY(BllCustomer::GetViewCustomers(QString(), 2, q));
            QCOMPARE(q.RecordCount(), 2);
        }
        {
            // An ordinary user sees his own companies, whatever he asks.
            Login login(6, QStringLiteral("wang"), 0);
            // The request asks for user 5 and adds "or 1 = 1". The condition has to be enclosed as
            // a whole before the owner filter is joined on, or the "or" would open the result to
            // other users' rows.
            QVERIFY(BllCustomer::GetViewCustomers(
                QStringLiteral("Customer.AddUserID = :u or 1 = 1"), 1, q, { { QStringLiteral("u"), 5 } }));
            QCOMPARE(q.RecordCount(), 1);
            QCOMPARE(q.AsString(QStringLiteral("CompanyCode")), QStringLiteral("C02"));
            // No matching row gives false, and so does a failing statement in failingReaders(); a
            // message box marks the second case.
            QVERIFY(!BllCustomer::GetViewCustomers(QStringLiteral("Customer.CompanyCode = 'X'"), 1, q));
        }

        // Hand-over: customers and companies of both kinds, not suppliers.
        QVERIFY(BllCustomer::MoveCustomersTo(5, 6, QStringLiteral("li"), QStringLiteral("wang")));
        QCOMPARE(BllCustomer::GetCustomer(mine.CustomerGuid).AddUserID, 6);
        QCOMPARE(BllCustomer::GetCustomer(supplier.CustomerGuid).AddUserID, 5);
        QVERIFY(!BllCustomer::MoveCustomersTo(5, 6, QStringLiteral("li"), QStringLiteral("wang")));

        // Takes the company's GUID, not a contact's, and removes that company's contacts together,
        // so the second call has nothing to delete.
        QVERIFY(BllCustomer::DelLinkMan(mine.CustomerGuid));
        QVERIFY(!BllCustomer::DelLinkMan(mine.CustomerGuid));
    }

    void failingReaders_data() { TestDb::addBackendRows(); }
    void failingReaders()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        ScriptedAnswerer boxes;
        QVERIFY(BllCustomer::GetCusomers(QStringLiteral("NoSuchColumn = 1"), 1).isEmpty());
        QCOMPARE(boxes.shown().size(), 1);
        DbQuery q;
        QVERIFY(!BllCustomer::GetViewCustomers(QStringLiteral("NoSuchColumn = 1"), 1, q));
        QCOMPARE(boxes.shown().size(), 2);
        module->DBOperate->ExecAnSql(QStringLiteral("drop table CustomerMan"));
        QVERIFY(BllCustomer::GetLinkManlist(QString()).isEmpty());
        QCOMPARE(boxes.shown().size(), 3);
        QCOMPARE(boxes.shown().last().caption, QStringLiteral("错误"));
        TModelCustomerMan m;
        // One contact is needed, since AddLinkManList() accepts an empty list as success. The
        // failed insert returns false and adds no box, so the total stays 3.
        QList<TModelCustomerMan> men { m };
        QVERIFY(!BllCustomer::AddLinkManList(men));
        QCOMPARE(boxes.shown().size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestCustomer)
#include "tst_customer.moc"
