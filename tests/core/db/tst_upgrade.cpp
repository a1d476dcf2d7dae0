// The schema upgrade on both back ends: from the base schema to the current
// one, a second run that changes nothing, the trigger that keeps
// administrator accounts, the one-time copy of finished inquiries into
// QuoteBao and its retry after a failed run, and the run on its own thread.
#include "core/Errors.h"
#include "core/Guid.h"
#include "core/db/DBModal.h"
#include "core/db/DbQuery.h"
#include "core/db/OrderListIndexes.h"
#include "core/db/UpdateDataBase.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "tests/support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThread>

namespace
{

/// Reads on the test's own connection, after the upgrade changed tables on
/// another one: on SQLite the connection first reads the current schema, as
/// a statement prepared on the stale one carries the old column count.
DbQuery open(DbConnection& conn, const QString& sql, const SqlParams& params = {})
{
    if (conn.backend() == DbBackend::SQLite)
        conn.executeDirect(QStringLiteral("select count(*) from sqlite_master"));
    // The query comes back open and standing on its first row, so callers read fields at once and
    // call Next just to reach the second row. A statement the server refuses throws DbError out of
    // here instead of giving an empty result.
    DbQuery q(&conn);
    q.setSQL(sql);
    q.setParams(params);
    q.Open();
    return q;
}

// Returns the number of rows the statement changed, which the trigger test relies on. A failing
// statement throws DbError, and the width and key checks below wait for exactly that. Unlike
// open(), it does not refresh the schema first on SQLite.
int exec(DbConnection& conn, const QString& sql, const SqlParams& params = {})
{
    DbQuery q(&conn);
    q.setSQL(sql);
    q.setParams(params);
    return q.ExecSQL();
}

// Takes the first column of the first row, whatever its name, so it serves for any select of a
// single number: count(*), sum(PQuantity), or a plain UserType or UserID of one account. The
// select must yield a row.
int countOf(DbConnection& conn, const QString& sql, const SqlParams& params = {})
{
    DbQuery q = open(conn, sql, params);
    return q.AsInteger(q.fieldNames().first());
}

// An empty table still gives its names, as they come from the result's columns and not from a row.
// They are upper-cased because PostgreSQL folds unquoted names to lower case while SQLite keeps
// the spelling of the create statement; callers must therefore ask for upper-case names. The
// table's column order is kept, and some checks compare the whole list.
QStringList columnsOf(DbConnection& conn, const QString& table)
{
    const DbQuery q = open(conn, QStringLiteral("select * from %1 limit 1").arg(table));
    QStringList names;
    for (const QString& n : q.fieldNames())
        names << n.toUpper();
    return names;
}

// SQLite stores an index name as it was written, so both sides are lowered there. PostgreSQL
// already folded the unquoted name when the index was made, so lowering the argument is enough:
// ix_ic_ReplaceModel is looked up as ix_ic_replacemodel.
bool hasIndex(DbConnection& conn, const QString& name)
{
    if (conn.backend() == DbBackend::SQLite)
        return countOf(conn,
                   QStringLiteral(
                       "select count(*) from sqlite_master where type = 'index' and lower(name) = lower(:n)"),
                   { { QStringLiteral("n"), name } })
            == 1;
    return countOf(conn, QStringLiteral("select count(*) from pg_indexes where indexname = lower(:n)"),
               { { QStringLiteral("n"), name } })
        == 1;
}

// Type 1 is an administrator, the kind the trigger must keep; 0 and 2 are not. The columns get
// fixed, differing values so that a row put back with two fields swapped or left out shows up in
// the field by field comparison. The real name is made from the account name, so "boss" carries
// text outside ASCII as well.
void addAccount(DbConnection& conn, const QString& name, int type)
{
    exec(conn,
        QStringLiteral("insert into UserAccount (CompanyID, UserName, UserPwd, UserType, CreateTime, OnlineStatus, "
                       "AccountStatus, RealName, Tel, LastLoginTime, LastLoginIp, LoginTimes, Times) values "
                       "(3, :n, 'ABC', :t, :c, 0, 1, :r, '123', :l, 'pc-1', 4, 5)"),
        { { QStringLiteral("n"), name }, { QStringLiteral("t"), type },
            { QStringLiteral("c"), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5)) },
            { QStringLiteral("r"), name + QStringLiteral("的名字") },
            { QStringLiteral("l"), QDateTime(QDate(2021, 6, 7), QTime(8, 9, 10)) } });
}

// Only `finished` = 1 marks an inquiry the upgrade copies into QuoteBao. The new GUID ties the
// copy to its inquiry, and the fixed price 1.25 and time 2022-05-06 07:08:09 are the values the
// copy is later checked against, so changing them here breaks baseToCurrent.
void addInquiry(DbConnection& conn, int finished, const QString& remark, const QString& user)
{
    exec(conn,
        QStringLiteral("insert into QuotePrice (QuotePriceGUID, PModel, QuotePrice, Remark, AddUserID, AddUserName, "
                       "CreateTime, Finished) values (:g, 'LM358', '1.25', :r, 7, :u, :c, :f)"),
        { { QStringLiteral("g"), NewGuidText() }, { QStringLiteral("r"), remark }, { QStringLiteral("u"), user },
            { QStringLiteral("c"), QDateTime(QDate(2022, 5, 6), QTime(7, 8, 9)) }, { QStringLiteral("f"), finished } });
}

/// A view of that name whose every read fails: the QuoteBao probe fails and
/// so does creating the table.
QString brokenView(DbBackend backend)
{
    // On SQLite the argument is the smallest 64-bit integer, whose absolute value does not fit, so
    // abs raises an overflow error; it is written as a subtraction because the positive half of
    // the literal would not fit either. On PostgreSQL the difference of the two counts is 0 and
    // the division fails. Both errors arise on reading, so creating the view itself succeeds.
    return backend == DbBackend::SQLite
        ? QStringLiteral("create view QuoteBao as select abs(-9223372036854775807 - 1) as x")
        : QStringLiteral("create view QuoteBao as select 1 / (select count(*) - count(*) from ic) as x");
}

} // namespace

// The tests with a matching _data slot run once per back end, the others once. The upgrade is
// given a connection string and works on a connection of its own, while `conn` prepares the old
// state beforehand and inspects the outcome afterwards. Tests that need a database make a fresh
// TestDb, so none depends on the order they run in.
class TestUpgrade : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slot named after a test plus _data before that test and runs the test once
    // for every row added. TestDb::currentBackend() then tells the test which row it is on, so a
    // test that uses it needs such a slot.
    void baseToCurrent_data() { TestDb::addBackendRows(); }
    void baseToCurrent()
    {
        // The module is declared after the database and is therefore destroyed first, so its
        // connections are gone before `db` cleans up. The tests below keep the same order.
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        DbConnection& conn = *module->ADOConnection1;

        // The base schema lacks every change.
        QVERIFY(!columnsOf(conn, QStringLiteral("ic")).contains(QStringLiteral("REPLACEMODEL")));
        // The account is stripped of its administrator type so that the upgrade has something to
        // restore. The run gets the name as ADMIN while the row says admin, which makes the check
        // of UserType = 1 below depend on a match that ignores case.
        exec(conn, QStringLiteral("update UserAccount set UserType = 0 where UserName = 'admin'"));
        // Four inquiries, of which the two with Finished = 1 are to be copied; open (0) and the
        // unexpected state 2 must stay out. The second finished one has a remark of 150 and a user
        // name of 60 characters, both wider than QuoteBao allows, so an uncut copy would fail or
        // be found too long.
        addInquiry(conn, 1, QStringLiteral("急"), QStringLiteral("李四"));
        addInquiry(conn, 1, QString(150, QLatin1Char('r')), QString(60, QLatin1Char('u')));
        addInquiry(conn, 0, QStringLiteral("open"), QStringLiteral("王五"));
        addInquiry(conn, 2, QStringLiteral("odd state"), QStringLiteral("王五"));

        const SchemaUpgradeResult first = UpdateDataBase(db.connectionString(), QStringLiteral("ADMIN"));
        QVERIFY2(first.completed, qPrintable(first.error));
        // The entries are compared letter for letter, so they must be spelled just as the upgrade
        // reports them. The number in "QuoteBao copy 2" is the count of copied quotes.
        for (const char* change : { "IC.ReplaceModel", "Quoteprice.huoqi", "salesorder.recvmoneydate",
                 "Companys.MysellSign", "Companys.SELLFOOT", "Companys.SELLDISPLINE", "Companys.SELLDATE", "PrintSet",
                 "QuotePrice.QuoteType", "QuoteBao", "QuoteBao copy 2", "CustomTrace" })
            QVERIFY2(first.applied.contains(QLatin1String(change)), change);

        QVERIFY(columnsOf(conn, QStringLiteral("ic")).contains(QStringLiteral("REPLACEMODEL")));
        const QStringList quote = columnsOf(conn, QStringLiteral("quoteprice"));
        QVERIFY(quote.contains(QStringLiteral("HUOQI")));
        QVERIFY(quote.contains(QStringLiteral("QUOTETYPE")));
        QVERIFY(columnsOf(conn, QStringLiteral("salesorder")).contains(QStringLiteral("RECVMONEYDATE")));
        const QStringList companys = columnsOf(conn, QStringLiteral("companys"));
        for (const char* c : { "MYSELLSIGN", "SELLFOOT", "SELLDISPLINE", "SELLDATE", "LOGOIMG" })
            QVERIFY2(companys.contains(QLatin1String(c)), c);
        // The whole list is compared here and for QuoteBao, so a column added, missing or moved
        // fails the check; for CustomTrace just the number of columns is held.
        QCOMPARE(columnsOf(conn, QStringLiteral("PrintSet")), QStringList({ "SETID", "PRINTITEM", "ITEMCONTENT" }));
        QCOMPARE(columnsOf(conn, QStringLiteral("QuoteBao")),
            QStringList({ "BAOID", "QUOTEPRICEGUID", "BAOCMPCODE", "BAOLINKMAN", "BAOPHONE", "QUOTEPRICE", "ADDTIME",
                "REMARK", "ADDUSERID", "ADDUSERNAME" }));
        QCOMPARE(columnsOf(conn, QStringLiteral("CustomTrace")).size(), 11);
        QVERIFY(hasIndex(conn, QStringLiteral("ix_ic_tpmodel")));
        QVERIFY(hasIndex(conn, QStringLiteral("ix_ic_ReplaceModel")));
        // The administrator account, found whatever the letter case.
        QCOMPARE(countOf(conn, QStringLiteral("select UserType from UserAccount where UserName = 'admin'")), 1);

        // One quote per finished inquiry, its adding user as the link man,
        // texts cut to the widths of QuoteBao.
        DbQuery bao = open(conn,
            QStringLiteral("select b.*, q.QuotePriceGUID as qguid from QuoteBao b join QuotePrice q "
                           "on q.QuotePriceGUID = b.QuotePriceGUID order by b.BaoID"));
        // The join drops a quote whose GUID matches no inquiry, so two rows also prove that both
        // copies kept their link. Ordering by BaoID puts the copy of the first inquiry added in
        // front, and the checks up to Next() rest on that.
        QCOMPARE(bao.RecordCount(), 2);
        QCOMPARE(bao.AsString(QStringLiteral("BaoLinkMan")), QStringLiteral("李四"));
        QCOMPARE(bao.AsString(QStringLiteral("AddUserName")), QStringLiteral("李四"));
        QCOMPARE(bao.AsString(QStringLiteral("QuotePrice")), QStringLiteral("1.25"));
        QCOMPARE(bao.AsString(QStringLiteral("Remark")), QStringLiteral("急"));
        QCOMPARE(bao.AsInteger(QStringLiteral("AddUserID")), 7);
        QCOMPARE(bao.AsDateTime(QStringLiteral("AddTime")), QDateTime(QDate(2022, 5, 6), QTime(7, 8, 9)));
        QVERIFY(bao.AsString(QStringLiteral("BaoCmpCode")).isEmpty());
        bao.Next();
        // The remark of 150 characters is cut to 100 and the link man of 60 to 50, keeping the
        // front part.
        QCOMPARE(bao.AsString(QStringLiteral("Remark")), QString(100, QLatin1Char('r')));
        QCOMPARE(bao.AsString(QStringLiteral("BaoLinkMan")), QString(50, QLatin1Char('u')));

        // New columns keep their widths and compare without letter case.
        exec(conn, QStringLiteral("insert into ic (ICGUID, PModel, ReplaceModel) values (:g, 'a', 'Lm358')"),
            { { QStringLiteral("g"), NewGuidText() } });
        // The row was stored as Lm358 and is looked for as LM358 with a plain equals sign, so the
        // column itself must compare without case on both back ends.
        QCOMPARE(countOf(conn, QStringLiteral("select count(*) from ic where ReplaceModel = 'LM358'")), 1);
        // 51 characters are one more than the column takes. The update needs the row inserted just
        // before: on an empty table it would touch nothing and raise no error.
        QVERIFY_THROWS_EXCEPTION(DbError,
            exec(conn, QStringLiteral("update ic set ReplaceModel = :v"),
                { { QStringLiteral("v"), QString(51, QLatin1Char('x')) } }));
        // A quote that names nothing but a company code is refused, so the table's required
        // columns are enforced and not merely declared.
        QVERIFY_THROWS_EXCEPTION(DbError, exec(conn, QStringLiteral("insert into QuoteBao (BaoCmpCode) values ('x')")));

        // A second run finds everything in place and changes nothing.
        const SchemaUpgradeResult second = UpdateDataBase(db.connectionString(), QStringLiteral("admin"));
        QVERIFY2(second.completed, qPrintable(second.error));
        // An empty list means no step was taken again, and the count that stays at 2 shows that
        // the finished inquiries were not copied a second time.
        QCOMPARE(second.applied, QStringList());
        QCOMPARE(countOf(conn, QStringLiteral("select count(*) from QuoteBao")), 2);
    }

    // An older database without unique keys, holding repeated keys: the
    // upgrade keeps the first row of each key, moves the later ones aside,
    // says so in the day log, and from then on a repeated key is refused.
    void keysOfAnOlderDatabase_data() { TestDb::addBackendRows(); }
    void keysOfAnOlderDatabase()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        DbConnection& conn = *module->ADOConnection1;
        // The day log is written under the program folder, so pointing it at the test's folder
        // lets the log be read below. It is set back right after the run and before the first
        // check, because a failing QVERIFY returns from the test at once and would leave the
        // setting to the tests that follow.
        platform::setProgramFolder(db.folder());
        // The fresh schema already has these indexes. They must go before the repeated keys are
        // inserted, as the unique ones would refuse them.
        for (const char* index : { "ux_ic_icguid", "ux_ichistory_icqryhistoryguid", "ux_salesorder_salesorderguid",
                 "ix_salesorder_created", "ix_salesorderdetail_order" })
            conn.executeDirect(QStringLiteral("drop index %1").arg(QLatin1String(index)));
        // The quantities identify the rows. {A} comes with 1, 3 and 4 and {B} with 2; keeping the
        // first row of each key leaves 1 + 2 = 3 in ic and moves 3 + 4 = 7 to ic_dupkeys. Keeping
        // a later {A} would change both sums.
        for (const auto& [guid, quantity] : { std::pair { "{A}", 1 }, { "{B}", 2 }, { "{A}", 3 }, { "{A}", 4 } })
            exec(conn, QStringLiteral("insert into ic (ICGUID, PModel, PQuantity) values (:g, 'LM358', :q)"),
                { { QStringLiteral("g"), QLatin1String(guid) }, { QStringLiteral("q"), quantity } });
        // Two rows under one key, told apart by the key word: "0" is the first and must stay, "1"
        // must be found in the side table.
        for (int i = 0; i < 2; ++i)
            exec(conn, QStringLiteral("insert into ICHistory (ICQryHistoryGUID, QryKeyWord) values ('{H}', :k)"),
                { { QStringLiteral("k"), QString::number(i) } });

        const SchemaUpgradeResult first = UpdateDataBase(db.connectionString(), QStringLiteral("admin"));
        platform::setProgramFolder({});
        QVERIFY2(first.completed, qPrintable(first.error));
        QVERIFY(first.applied.contains(QStringLiteral("ic.ICGUID unique")));
        QVERIFY(first.applied.contains(QStringLiteral("SalesOrder.SalesOrderGUID unique")));
        // The index on IClack was not dropped above, so its step has nothing to do and must not be
        // reported. SalesOrder is reported although it held no repeated keys, because its index
        // was missing.
        QVERIFY(!first.applied.contains(QStringLiteral("IClack.LackGuid unique")));
        QCOMPARE(countOf(conn, QStringLiteral("select sum(PQuantity) from ic")), 3);
        QCOMPARE(countOf(conn, QStringLiteral("select sum(PQuantity) from ic_dupkeys")), 7);
        QCOMPARE(countOf(conn, QStringLiteral("select count(*) from ICHistory where QryKeyWord = '0'")), 1);
        QCOMPARE(countOf(conn, QStringLiteral("select count(*) from ichistory_dupkeys where QryKeyWord = '1'")), 1);
        for (const char* index : { "ux_ic_icguid", "ux_ichistory_icqryhistoryguid", "ux_salesorder_salesorderguid",
                 "ix_salesorder_created", "ix_salesorderdetail_order", "ix_instockorder_code" })
            QVERIFY2(hasIndex(conn, QLatin1String(index)), index);
        QVERIFY_THROWS_EXCEPTION(
            DbError, exec(conn, QStringLiteral("insert into ic (ICGUID, PModel) values ('{B}', 'X')")));
        QDir folder(db.folder());
        const QStringList logs = folder.entryList({ QStringLiteral("*.log") });
        // Exactly one log file is expected, since the folder belongs to this test's database and
        // the program folder pointed to it for one run only.
        QCOMPARE(logs.size(), 1);
        QFile log(folder.filePath(logs.first()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY2(
            text.contains(QStringLiteral("表ic中有2行的ICGUID与前面的行重复, 已移到表ic_dupkeys")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("ICHistory_dupkeys")));

        const SchemaUpgradeResult second = UpdateDataBase(db.connectionString(), QStringLiteral("admin"));
        QVERIFY2(second.completed, qPrintable(second.error));
        QVERIFY(!second.applied.contains(QStringLiteral("ic.ICGUID unique")));
    }

    // The indexes the order tabs sort and filter by: made by the upgrade,
    // left alone by a second run, and the sales lines' trigram index holds
    // the lines stored before it and follows later changes.
    void orderListIndexes_data() { TestDb::addBackendRows(); }
    void orderListIndexes()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        DbConnection& conn = *module->ADOConnection1;
        platform::setProgramFolder(db.folder());
        // The line is stored before the first run, so finding it later proves that building the
        // search index takes in existing rows and not just those written afterwards.
        exec(conn,
            QStringLiteral("insert into SalesOrderDetail (SalesOrderDetailGUID, PModel, PProductor, PQuantity) "
                           "values ('{L1}', 'LM358DR', 'TI', 1)"));
        const SchemaUpgradeResult first = UpdateDataBase(db.connectionString(), QStringLiteral("admin"));
        QVERIFY2(first.completed, qPrintable(first.error));
        const SchemaUpgradeResult second = UpdateDataBase(db.connectionString(), QStringLiteral("admin"));
        platform::setProgramFolder({});
        QVERIFY2(second.completed, qPrintable(second.error));
        // SQLite lists SalesOrderDetail_search in sqlite_master as a table, so hasIndex, which
        // asks for type 'index', would not find it. The remaining names are ordinary indexes and
        // are checked the same way on both back ends.
        for (const QString& name : OrderListIndexNames(conn.backend())) {
            if (name == QLatin1String("SalesOrderDetail_search"))
                QCOMPARE(countOf(conn,
                             QStringLiteral("select count(*) from sqlite_master where type = 'table' and "
                                            "name = 'SalesOrderDetail_search'")),
                    1);
            else
                QVERIFY2(hasIndex(conn, name), qPrintable(name));
        }
        // Counts the lines the search condition matches. The -1 equals no possible count, so a
        // fragment that ought to use the index but does not fails the caller's comparison; the
        // QVERIFY macros cannot be used for this, as they return without a value and the lambda
        // returns an int.
        const auto found = [&](const QString& field, const QString& text) {
            const OrderLineSearch::Contains c
                = OrderLineSearch::containsCondition(conn, field, text, QStringLiteral("t"));
            // On SQLite a fragment of three characters goes through the index.
            if (conn.backend() == DbBackend::SQLite && text.size() >= 3 && !c.fewLines)
                return -1;
            return countOf(conn, QStringLiteral("select count(*) from SalesOrderDetail d where ") + c.sql, c.params);
        };
        // "m358d" sits inside LM358DR and differs in case. "TI" has two characters, too short for
        // a trigram, and must be found all the same. "LM3" occurs in the line's PModel but not in
        // its PProductor, so a hit in the wrong column must not count.
        QCOMPARE(found(QStringLiteral("PModel"), QStringLiteral("m358d")), 1);
        QCOMPARE(found(QStringLiteral("PProductor"), QStringLiteral("TI")), 1);
        QCOMPARE(found(QStringLiteral("PProductor"), QStringLiteral("LM3")), 0);
        // Changing the model must take the old text out of the index as well as put the new one
        // in: m358d drops to 0 and E555 rises to 1. The delete below then has to bring E555 back
        // to 0.
        exec(conn, QStringLiteral("update SalesOrderDetail set PModel = 'NE555P' where SalesOrderDetailGUID = '{L1}'"));
        QCOMPARE(found(QStringLiteral("PModel"), QStringLiteral("m358d")), 0);
        QCOMPARE(found(QStringLiteral("PModel"), QStringLiteral("E555")), 1);
        exec(conn, QStringLiteral("delete from SalesOrderDetail"));
        QCOMPARE(found(QStringLiteral("PModel"), QStringLiteral("E555")), 0);
        // A fragment most lines hold (PostgreSQL: looked for without the
        // trigram index) finds the same lines.
        exec(conn,
            QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 150) "
                           "insert into SalesOrderDetail (SalesOrderDetailGUID, PModel, PQuantity) "
                           "select '{C' || i || '}', 'XCOMMON' || i, 1 from n"));
        QCOMPARE(found(QStringLiteral("PModel"), QStringLiteral("common")), 150);
        // Of the models XCOMMON1 to XCOMMON150 a single one contains mon149, so a rare fragment is
        // still told apart from the common one that matches all 150.
        QCOMPARE(found(QStringLiteral("PModel"), QStringLiteral("mon149")), 1);
    }

    // The sales number filter, through the number index's range (few
    // orders) or in the list's own order (many), finds exactly the orders
    // the plain prefix LIKE finds: letters in any case, wildcards typed as
    // text, blank and missing numbers, letters outside ASCII, a prefix that
    // ends in a letter (no range) or at a digit's end.
    void orderNumberPrefix_data() { TestDb::addBackendRows(); }
    void orderNumberPrefix()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        DbConnection& conn = *module->ADOConnection1;
        QVERIFY(TestDb::upgrade(conn));
        const QStringList codes { QStringLiteral("CK2024011"), QStringLiteral("ck20240115"),
            QStringLiteral("Ck2024011_x"), QStringLiteral("CK20240119z"), QStringLiteral("CK2024012"),
            QStringLiteral("CK202401"), QStringLiteral("CK2024011%"), QStringLiteral("CK20240110"), QString(),
            QStringLiteral("ČK2024011"), QStringLiteral("čk2024011"), QStringLiteral("CK2024019"),
            QStringLiteral("CK2024010"), QStringLiteral("CK2024011~"), QStringLiteral("CK2024011\\"),
            QStringLiteral("RK2024011"), QString() };
        // A null QString is bound as SQL null, so both QString() entries start without a number.
        // The update after the loop turns the last row, the one with the highest id, into an empty
        // text, which leaves one missing and one blank number to test.
        for (const QString& code : codes)
            exec(conn, QStringLiteral("insert into SalesOrder (SalesOrderGUID, OrderCode) values (:g, :c)"),
                { { QStringLiteral("g"), NewGuidText() },
                    { QStringLiteral("c"), code.isNull() ? QVariant() : QVariant(code) } });
        exec(conn, QStringLiteral("update SalesOrder set OrderCode = '' where OrderCode is null and SalesOrderID = "
                                  "(select max(SalesOrderID) from SalesOrder)"));
        // Ordering by id makes two results comparable as lists, so different conditions agree only
        // if they find the very same orders. The conditions must name the table h.
        const auto found = [&](const QString& condition, const SqlParams& params) {
            DbQuery q = open(conn,
                QStringLiteral("select h.SalesOrderID from SalesOrder h where %1 order by h.SalesOrderID").arg(condition),
                params);
            QList<int> ids;
            for (int r = 0; r < q.RecordCount(); ++r)
                ids << q.value(r, 0).toInt();
            return ids;
        };
        for (const QString& prefix : { QStringLiteral("CK2024011"), QStringLiteral("ck2024011"), QStringLiteral("CK"),
                 QStringLiteral("CK2024011_"), QStringLiteral("CK2024011%"), QStringLiteral("č"),
                 QStringLiteral("ČK2024011"), QStringLiteral("CK20240119Z"), QStringLiteral("CK2024011~"),
                 QStringLiteral("CK2024011\\"), QStringLiteral("2024"), QStringLiteral("CK202401") }) {
            // The plain LIKE is the yardstick. escapeLike makes typed wildcards literal:
            // CK2024011_ becomes CK2024011\_ and finds Ck2024011_x alone, where a bare underscore
            // would also accept CK20240110.
            const QList<int> plain = found(QStringLiteral("h.OrderCode like :p escape '\\'"),
                { { QStringLiteral("p"), SqlDialect::escapeLike(prefix) + QLatin1Char('%') } });
            // Guards the yardstick itself, so that two equally wrong results cannot pass. The
            // eight are the number alone, those followed by 5, 0, _x, 9z, %, ~ and a backslash, in
            // any letter case; the ones starting with Č or RK stay out.
            if (prefix == QLatin1String("CK2024011"))
                QCOMPARE(plain.size(), 8);
            // With 17 orders a limit of 100 makes any result count as few, and 0 makes none count
            // so unless nothing matches. Thus CK2024011 uses the range at 100 but not at 0, 2024
            // matches no order and uses it at both, and CK ends in a letter and never does.
            for (const int few : { 100, 0 }) {
                const OrderLineSearch::Contains c
                    = OrderLineSearch::salesNumberCondition(conn, prefix, QStringLiteral("sd_code"), few);
                QVERIFY2(found(c.sql, c.params) == plain, qPrintable(prefix + QLatin1Char(' ') + c.sql));
                // The range is there for few orders unless the last
                // character is a letter or outside ASCII.
                const QChar last = prefix.back();
                QCOMPARE(c.sql.contains(QLatin1String("_lo")),
                    (few > 0 || plain.isEmpty()) && last.unicode() < 0x7F && !last.isLetter());
            }
        }
    }

    void triggerKeepsAdministrators_data() { TestDb::addBackendRows(); }
    void triggerKeepsAdministrators()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        DbConnection& conn = *module->ADOConnection1;
        addAccount(conn, QStringLiteral("boss"), 1);
        addAccount(conn, QStringLiteral("clerk"), 0);
        addAccount(conn, QStringLiteral("helper"), 2);
        // The upgrade runs twice before anything is deleted, so the deletes also show that a
        // repeated run leaves the trigger working and does not make it put a row back twice.
        for (int run = 0; run < 2; ++run) {
            const SchemaUpgradeResult result = UpdateDataBase(db.connectionString(), QStringLiteral("admin"));
            QVERIFY2(result.completed, qPrintable(result.error));
        }
        DbQuery before = open(conn, QStringLiteral("select * from UserAccount where UserName = 'boss'"));
        const int bossId = before.AsInteger(QStringLiteral("UserID"));

        // One administrator deleted on its own stays, with its old id.
        QCOMPARE(exec(conn, QStringLiteral("delete from UserAccount where UserID = :id"),
                     { { QStringLiteral("id"), bossId } }),
            1);
        // The delete reported one row, yet the account is there again: the program sees a normal
        // delete while the trigger keeps the administrator. The fields are compared with `before`,
        // which was read ahead of the delete.
        DbQuery after = open(conn, QStringLiteral("select * from UserAccount where UserName = 'boss'"));
        QCOMPARE(after.RecordCount(), 1);
        for (const char* field : { "UserID", "CompanyID", "UserName", "UserPwd", "UserType", "CreateTime",
                 "AccountStatus", "RealName", "Tel", "LastLoginTime", "LastLoginIp", "LoginTimes", "Times" })
            QVERIFY2(after.FieldValue(QLatin1String(field)) == before.FieldValue(QLatin1String(field)), field);

        // Several accounts in one statement: exactly the administrators stay.
        exec(conn, QStringLiteral("delete from UserAccount where UserName in ('admin', 'boss', 'clerk', 'helper')"));
        // Ordering by UserID puts admin, who is in the base schema, ahead of boss, who was added
        // later. The order would change if a kept row came back under a new id.
        DbQuery left = open(conn, QStringLiteral("select UserName, UserType from UserAccount order by UserID"));
        QStringList names;
        for (left.First(); !left.Eof(); left.Next())
            names << left.AsString(QStringLiteral("UserName"));
        QCOMPARE(names, QStringList({ "admin", "boss" }));
        QCOMPARE(countOf(conn, QStringLiteral("select UserID from UserAccount where UserName = 'boss'")), bossId);

        // Every row at once: the same.
        addAccount(conn, QStringLiteral("clerk2"), 0);
        exec(conn, QStringLiteral("delete from UserAccount"));
        QCOMPARE(countOf(conn, QStringLiteral("select count(*) from UserAccount")), 2);
        // Together with the total of 2 this shows that the two rows left are both administrators
        // and that clerk2 is gone.
        QCOMPARE(countOf(conn, QStringLiteral("select count(*) from UserAccount where UserType = 1")), 2);
    }

    void failedQuoteBaoRunIsRetried_data() { TestDb::addBackendRows(); }
    void failedQuoteBaoRunIsRetried()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        DbConnection& conn = *module->ADOConnection1;
        addInquiry(conn, 1, QStringLiteral("a"), QStringLiteral("甲"));
        addInquiry(conn, 1, QStringLiteral("b"), QStringLiteral("乙"));
        conn.executeDirect(brokenView(conn.backend()));

        // The QuoteBao step fails and is undone whole; the run goes on.
        const SchemaUpgradeResult failed = UpdateDataBase(db.connectionString(), QStringLiteral("admin"));
        // A failed step does not make the whole run a failure: `completed` stays true, and the
        // missing entry in `applied` is what tells that the step was not done. CustomTrace being
        // present shows that the other work went on.
        QVERIFY2(failed.completed, qPrintable(failed.error));
        QVERIFY(!failed.applied.contains(QStringLiteral("QuoteBao")));
        QVERIFY(failed.applied.contains(QStringLiteral("CustomTrace")));
        // QuoteType belongs to the same step as QuoteBao and must vanish with it. What was half
        // done is rolled back, so the next run starts the step from the beginning.
        QVERIFY(!columnsOf(conn, QStringLiteral("quoteprice")).contains(QStringLiteral("QUOTETYPE")));

        // The next start makes the table and copies every finished quote.
        conn.executeDirect(QStringLiteral("drop view QuoteBao"));
        const SchemaUpgradeResult retried = UpdateDataBase(db.connectionString(), QStringLiteral("admin"));
        QVERIFY2(retried.completed, qPrintable(retried.error));
        QVERIFY(retried.applied.contains(QStringLiteral("QuoteBao copy 2")));
        QCOMPARE(countOf(conn, QStringLiteral("select count(*) from QuoteBao")), 2);
    }

    void typeColumnWithoutQuoteBao_data() { TestDb::addBackendRows(); }
    void typeColumnWithoutQuoteBao()
    {
        // A database that got the type column but not the table still gets
        // the table and the copy.
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        DbConnection& conn = *module->ADOConnection1;
        // The column is added by hand, so the upgrade meets QuoteType without QuoteBao. It must
        // decide on the copy by the missing table; going by the column alone would skip it.
        conn.executeDirect(QStringLiteral("alter table QuotePrice add column QuoteType smallint"));
        addInquiry(conn, 1, QStringLiteral("a"), QStringLiteral("甲"));
        const SchemaUpgradeResult result = UpdateDataBase(db.connectionString(), QStringLiteral("admin"));
        QVERIFY2(result.completed, qPrintable(result.error));
        QVERIFY(result.applied.contains(QStringLiteral("QuoteBao copy 1")));
    }

    void oldColumnTypes()
    {
        // Older databases kept prices as numbers and the logo as text; the
        // upgrade turns them into text and binary columns, keeping values.
        if (!TestDb::backends().contains(DbBackend::PostgreSQL))
            QSKIP("column types change on PostgreSQL only");
        TestDb db(DbBackend::PostgreSQL);
        REQUIRE_DB(db);
        auto module = db.connect();
        DbConnection& conn = *module->ADOConnection1;
        // The columns are dropped and made anew with the old types, so they hold no values until
        // the insert and update below give them 12.5 and abc to carry across the change.
        conn.executeDirect(QStringLiteral("alter table QuotePrice drop column ExpectPrice"));
        conn.executeDirect(QStringLiteral("alter table QuotePrice add column ExpectPrice double precision"));
        conn.executeDirect(QStringLiteral("alter table Companys drop column LogoImg"));
        conn.executeDirect(QStringLiteral("alter table Companys add column LogoImg text"));
        conn.executeDirect(QStringLiteral("insert into QuotePrice (QuotePriceGUID, ExpectPrice) values ('{X}', 12.5)"));
        conn.executeDirect(QStringLiteral("update Companys set LogoImg = 'abc'"));

        const SchemaUpgradeResult result = UpdateDataBase(db.connectionString(), QStringLiteral("admin"));
        QVERIFY2(result.completed, qPrintable(result.error));
        QVERIFY(result.applied.contains(QStringLiteral("Quoteprice.ExpectPrice as text")));
        // The neighbouring QuotePrice column is already text, so its step must not be reported.
        QVERIFY(!result.applied.contains(QStringLiteral("Quoteprice.QuotePrice as text")));
        QVERIFY(result.applied.contains(QStringLiteral("Companys.LogoImg as binary")));
        QCOMPARE(
            open(conn, QStringLiteral("select ExpectPrice from QuotePrice")).AsString(QStringLiteral("ExpectPrice")),
            QStringLiteral("12.5"));
        QCOMPARE(open(conn, QStringLiteral("select LogoImg from Companys"))
                     .FieldValue(QStringLiteral("LogoImg"))
                     .toByteArray(),
            QByteArray("abc"));
        // 21 digits are one more than the converted column takes, so the change to text also
        // brought a width limit. The row inserted above gives the update something to fail on.
        QVERIFY_THROWS_EXCEPTION(DbError,
            exec(conn, QStringLiteral("update QuotePrice set ExpectPrice = :v"),
                { { QStringLiteral("v"), QString(21, QLatin1Char('9')) } }));
        const SchemaUpgradeResult again = UpdateDataBase(db.connectionString(), QStringLiteral("admin"));
        QCOMPARE(again.applied, QStringList());
    }

    void runsOnItsOwnThread_data() { TestDb::addBackendRows(); }
    void runsOnItsOwnThread()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        DbConnection& conn = *module->ADOConnection1;
        // Started from the data module's connection; the caller goes on.
        QThread* thread = StartUpdateDataBase();
        QVERIFY(thread);
        QVERIFY(thread != QThread::currentThread());
        // The main connection stays usable meanwhile.
        QCOMPARE(countOf(conn, QStringLiteral("select count(*) from UserAccount")), 1);
        // The wait must come before the checks below, as the tables may still be changing until
        // the thread ends. It also keeps `module` and `db` alive for as long as the upgrade runs.
        QVERIFY(WaitForUpdateDataBase());
        QVERIFY(columnsOf(conn, QStringLiteral("ic")).contains(QStringLiteral("REPLACEMODEL")));
        QVERIFY(SqlDialect::tableNames(conn.database()).contains(QStringLiteral("customtrace")));
    }

    void twoCopiesAtOnce_data() { TestDb::addBackendRows(); }
    void twoCopiesAtOnce()
    {
        // Two programs starting together both run the upgrade; whichever
        // loses a race ends its run, and nothing is done twice.
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        DbConnection& conn = *module->ADOConnection1;
        for (int i = 0; i < 3; ++i)
            addInquiry(conn, 1, QStringLiteral("r"), QStringLiteral("u"));
        // Each thread writes its own element, and the results are read only after both waits have
        // returned, so no lock is needed. QThread::create hands the thread object to the caller,
        // and the unique_ptr deletes it.
        SchemaUpgradeResult results[2];
        std::unique_ptr<QThread> threads[2];
        for (int i = 0; i < 2; ++i)
            threads[i].reset(QThread::create(
                [&, i] { results[i] = UpdateDataBase(db.connectionString(), QStringLiteral("admin")); }));
        for (auto& t : threads)
            t->start();
        for (auto& t : threads)
            QVERIFY(t->wait(60000));
        // One of the two may lose a race and end without completing, but not both. The third run
        // then finds nothing left to do, and 3 quotes instead of 6 show that the inquiries were
        // copied once.
        QVERIFY(results[0].completed || results[1].completed);
        const SchemaUpgradeResult after = UpdateDataBase(db.connectionString(), QStringLiteral("admin"));
        QVERIFY2(after.completed, qPrintable(after.error));
        QCOMPARE(after.applied, QStringList());
        QCOMPARE(countOf(conn, QStringLiteral("select count(*) from QuoteBao")), 3);
    }

    void unreachableDatabase()
    {
        // No connection: the run ends quietly with the reason.
        const SchemaUpgradeResult result = UpdateDataBase(
            QStringLiteral("Provider=sqlite;Data Source=/nonexistent/folder/x.db"), QStringLiteral("admin"));
        // SQLite can create a missing file but not the folders above it, so opening fails. The
        // failure must come back in the result and not as an exception, which here would fail the
        // test.
        QVERIFY(!result.completed);
        QVERIFY(!result.error.isEmpty());
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc file has to be
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
