// Function and data privileges on both back ends: lists written and read
// back, a user's privileges replaced in one batch (and left whole when the
// batch fails), failures reported by result, and the privilege test every
// screen performs.
#include "core/GlobalUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/DBModal.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QTest>

namespace {
// Each key becomes one record for the given user, captioned with the key's last four characters
// plus a fixed suffix: "MainFormbtnlog" gives "nlog按钮". A shorter key such as "a" goes into the
// caption whole. listsRoundTrip recomputes this caption from the key it reads back, so the two
// must change together.
QList<TmodelUserPrivilege> rules(int userid, const QStringList& keys)
{
    QList<TmodelUserPrivilege> list;
    for (const QString& key : keys)
        list.append({userid, key, key.right(4) + QStringLiteral("按钮")});
    return list;
}

QList<TmodelDataPrivilege> codes(int userid, const QStringList& values)
{
    QList<TmodelDataPrivilege> list;
    for (const QString& code : values)
        list.append({userid, code});
    return list;
}

// Order and duplicates are kept, so a row stored twice makes a comparison fail instead of
// vanishing.
QStringList keysOf(const QList<TmodelUserPrivilege>& list)
{
    QStringList keys;
    for (const auto& r : list)
        keys << r.ItemName;
    return keys;
}

QStringList codesOf(const QList<TmodelDataPrivilege>& list)
{
    QStringList values;
    for (const auto& r : list)
        values << r.DataCode;
    return values;
}

// Works on its own copy, leaving the caller's list alone. Both sides of a comparison go through it
// where several rows come back, so those checks don't depend on the order the rows are read in.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}
} // namespace

// Q_OBJECT in a .cpp file needs the .moc include at the end; without it the class's meta-object
// code is not compiled in and the test does not link.
class TestPrivileges : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row. The current user lives in
    // globals, so an administrator row of privilegeTest would otherwise leak into whatever runs
    // next.
    void cleanup()
    {
        CurUserType = 0;
        CurUserRules.clear();
        CurUserDataRules.clear();
    }

    void listsRoundTrip_data() { TestDb::addBackendRows(); }
    void listsRoundTrip()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        ScriptedAnswerer boxes;
        BllUserPrivilege functions;
        BllDataPrivilege data;

        // The last key has 31 characters, one fewer than the 32-character key
        // failingSaveKeepsOldLists expects to be refused; together they pin the longest key that
        // fits.
        const QStringList keys{QStringLiteral("StockQryFormbtnupload"), QStringLiteral("MainFormbtnstockqry"),
                               QString(31, QLatin1Char('k'))};
        QVERIFY(functions.ADDUserPrivilege(rules(5, keys)));
        QVERIFY(functions.ADDUserPrivilege({}));
        QVERIFY(data.ADDdataPrivilege(codes(5, {DataCodes::SeeCostPrice, DataCodes::SeeSupplierDetails})));
        // User 6 is the bystander whose rows must survive the replacement of user 5's lists below.
        QVERIFY(functions.ADDUserPrivilege(rules(6, {QStringLiteral("LogFormbtnqry")})));
        QVERIFY(data.ADDdataPrivilege(codes(6, {DataCodes::EditSalePrice})));

        const QList<TmodelUserPrivilege> read = functions.GetUserPrivilege(5);
        QCOMPARE(sorted(keysOf(read)), sorted(keys));
        for (const auto& r : read) {
            QCOMPARE(r.Userid, 5);
            QCOMPARE(r.Cnname, r.ItemName.right(4) + QStringLiteral("按钮"));
        }
        // Literal numbers instead of the constants: a renumbered constant would still round-trip,
        // but would no longer match codes already stored.
        QCOMPARE(sorted(codesOf(data.GetDataPrivilege(5))), (QStringList{QStringLiteral("1001"), QStringLiteral("2002")}));
        QCOMPARE(data.GetDataPrivilege(5).first().Userid, 5);
        QVERIFY(functions.GetUserPrivilege(7).isEmpty());
        QVERIFY(data.GetDataPrivilege(7).isEmpty());

        // The account editor's save replaces both lists of one user.
        QVERIFY(functions.SavePrivileges(5, rules(0, {QStringLiteral("CustomerManageFrmbtnadd")}),
                                         codes(0, {DataCodes::SeeListPrice, DataCodes::EditListPrice})));
        QCOMPARE(keysOf(functions.GetUserPrivilege(5)), QStringList{QStringLiteral("CustomerManageFrmbtnadd")});
        // The records were built for user 0 but come back under 5, so the first argument of
        // SavePrivileges decides the owner, not the Userid in the records.
        QCOMPARE(functions.GetUserPrivilege(5).first().Userid, 5);
        QCOMPARE(sorted(codesOf(data.GetDataPrivilege(5))), (QStringList{QStringLiteral("1002"), QStringLiteral("1004")}));
        // Other users keep theirs.
        QCOMPARE(keysOf(functions.GetUserPrivilege(6)), QStringList{QStringLiteral("LogFormbtnqry")});
        QCOMPARE(codesOf(data.GetDataPrivilege(6)), QStringList{QStringLiteral("1006")});

        // Saving empty lists takes everything away.
        QVERIFY(functions.SavePrivileges(5, {}, {}));
        QVERIFY(functions.GetUserPrivilege(5).isEmpty());
        QVERIFY(data.GetDataPrivilege(5).isEmpty());

        QVERIFY(functions.DelUserPrivilege(6));
        QVERIFY(data.DeldataPrivilege(6));
        QVERIFY(functions.DelUserPrivilege(6)); // nothing left to delete is no failure
        QVERIFY(functions.GetUserPrivilege(6).isEmpty());
        QVERIFY(data.GetDataPrivilege(6).isEmpty());
        QVERIFY(boxes.shown().isEmpty());
    }

    void failingSaveKeepsOldLists_data() { TestDb::addBackendRows(); }
    void failingSaveKeepsOldLists()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        ScriptedAnswerer boxes;
        BllUserPrivilege functions;
        BllDataPrivilege data;
        const QStringList oldKeys{QStringLiteral("StockQryFormbtnupload"), QStringLiteral("StockQryFormbtndel")};
        QVERIFY(functions.SavePrivileges(3, rules(3, oldKeys), codes(3, {DataCodes::SeeCostPrice})));

        // A key longer than the table holds fails its insert, after the
        // deletes and other inserts of the batch ran: none of it stays.
        const QString tooLong(32, QLatin1Char('x'));
        QVERIFY(!functions.SavePrivileges(3, rules(3, {QStringLiteral("MainFormbtnlog"), tooLong}),
                                          codes(3, {DataCodes::SeeSalePrice})));
        // The failed save must also close its transaction, or later statements on this connection
        // would silently run inside it.
        QVERIFY(!module->DBOperate->GetConn()->InTransaction());
        QCOMPARE(sorted(keysOf(functions.GetUserPrivilege(3))), sorted(oldKeys));
        // Code 1001 is still here and the new one is not, so the rollback covers both tables
        // although the failing insert concerned only a function key.
        QCOMPARE(codesOf(data.GetDataPrivilege(3)), QStringList{QStringLiteral("1001")});

        // Inside a batch of the caller the save joins it; the caller's
        // rollback takes it back.
        {
            // Nothing commits this transaction; it rolls back when the object is destroyed, which
            // is why it has a block of its own and the check follows the closing brace.
            DbTransaction outer(*module->DBOperate->GetConn());
            QVERIFY(outer.active());
            QVERIFY(functions.SavePrivileges(3, rules(3, {QStringLiteral("MainFormbtnlog")}), {}));
            // Still open after a successful save: the inner save must not commit the caller's
            // batch, or the rollback would have nothing to undo.
            QVERIFY(module->DBOperate->GetConn()->InTransaction());
        }
        QCOMPARE(sorted(keysOf(functions.GetUserPrivilege(3))), sorted(oldKeys));

        // The single inserts stop at the first failure and say so; the rows
        // before it stay.
        QVERIFY(!functions.ADDUserPrivilege(rules(4, {QStringLiteral("a"), tooLong, QStringLiteral("b")})));
        // User 4 had no rows before, so this list is exactly what the call left behind: "a" went
        // in, the long key failed and "b" was never tried.
        QCOMPARE(keysOf(functions.GetUserPrivilege(4)), QStringList{QStringLiteral("a")});
        QVERIFY(boxes.shown().isEmpty());

        // Without the tables: deletes and inserts report failure, readers
        // give empty lists after the error box.
        QVERIFY(module->DBOperate->ExecAnSql(QStringLiteral("drop table UserPrivilege")) >= 0);
        QVERIFY(module->DBOperate->ExecAnSql(QStringLiteral("drop table DataPrivilege")) >= 0);
        QVERIFY(!functions.DelUserPrivilege(3));
        QVERIFY(!data.DeldataPrivilege(3));
        QVERIFY(!data.ADDdataPrivilege(codes(3, {DataCodes::SeeCostPrice})));
        // Even empty lists fail here, because the save still has to delete the old rows.
        QVERIFY(!functions.SavePrivileges(3, {}, {}));
        // Checked before the readers run, so that the two boxes counted below can only be theirs.
        QVERIFY(boxes.shown().isEmpty());
        QVERIFY(functions.GetUserPrivilege(3).isEmpty());
        QVERIFY(data.GetDataPrivilege(3).isEmpty());
        // One box per reader. An empty list also means a user without privileges, so the box is
        // what tells a failed read apart.
        QCOMPARE(boxes.shown().size(), 2);
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("错误"));
    }

    void privilegeTest_data()
    {
        QTest::addColumn<int>("userType");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("passes");
        // Mixes a function key with a data code because privilegeTest puts the same list into both
        // globals.
        const QStringList some{QStringLiteral("StockQryFormbtnupload"), DataCodes::SeeCostPrice};
        QTest::newRow("administrator, nothing held") << 1 << QStringList() << QStringLiteral("StockQryFormbtnupload") << true;
        QTest::newRow("administrator, code") << 1 << QStringList() << DataCodes::SeeSupplierDetails << true;
        QTest::newRow("held") << 0 << some << QStringLiteral("StockQryFormbtnupload") << true;
        QTest::newRow("held, other case") << 0 << some << QStringLiteral("stockqryformBTNUPLOAD") << true;
        QTest::newRow("code held") << 0 << some << DataCodes::SeeCostPrice << true;
        QTest::newRow("not held") << 0 << some << QStringLiteral("StockQryFormbtndel") << false;
        QTest::newRow("code not held") << 0 << some << DataCodes::SeeListPrice << false;
        QTest::newRow("nothing held") << 0 << QStringList() << DataCodes::SeeCostPrice << false;
        // Only type 1 passes with nothing held; any other type must not be treated as
        // administrator merely for being nonzero.
        QTest::newRow("type 2 is no administrator") << 2 << QStringList() << DataCodes::SeeCostPrice << false;
        // Entries match as a whole: a substring search would wrongly find "StockQryForm" inside
        // the held key.
        QTest::newRow("part of a key") << 0 << some << QStringLiteral("StockQryForm") << false;
    }
    void privilegeTest()
    {
        QFETCH(int, userType);
        QFETCH(QStringList, held);
        QFETCH(QString, asked);
        QFETCH(bool, passes);
        CurUserType = userType;
        CurUserRules = held;
        CurUserDataRules = held;
        // Both tests take the user from the globals set above and must give the same answer for
        // each row.
        QCOMPARE(UserHasRule(asked), passes);
        QCOMPARE(UserHasDataRule(asked), passes);
    }

    // Compares the complete list in order, so adding, moving or recaptioning a code means updating
    // this expectation as well.
    void dataCodeCaptions()
    {
        QStringList pairs;
        for (const DataCodes::Entry& e : DataCodes::all())
            pairs << e.code + QLatin1Char('=') + e.caption;
        QCOMPARE(pairs, (QStringList{QStringLiteral("1001=查看进价"), QStringLiteral("1002=查看定价"),
                                     QStringLiteral("1003=修改进价"), QStringLiteral("1004=修改定价"),
                                     QStringLiteral("1005=查看售价"), QStringLiteral("1006=修改售价"),
                                     QStringLiteral("2001=查看客户详细资料"),
                                     QStringLiteral("2002=查看供应商详细资料")}));
    }
};

QTEST_GUILESS_MAIN(TestPrivileges)
#include "tst_privileges.moc"
