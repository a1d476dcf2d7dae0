// The query pool and the connection layer on both back ends: results and
// failure results of every operation, batches with a failing statement,
// bound values, case-insensitive text, date-times, widths, and the data
// module replacing its pool when the main connection reconnects.
#include "core/Errors.h"
#include "core/db/BulkRows.h"
#include "core/db/DBModal.h"
#include "core/db/DbQuery.h"
#include "core/db/PMyBaseDebug.h"
#include "core/db/SqlDialect.h"
#include "platform/AppPaths.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTest>

#include <limits>
#include <tuple>

// Most tests follow one pattern: open a TestDb for the back end of the current data row, connect a
// data module to it, work through the pool in DBOperate and look at the recorded message boxes at
// the end. An empty box list there is part of the result: it proves that no call failed in front
// of the user.
class TestQueryPool : public QObject
{
    Q_OBJECT

private:
    // The table name is put into the SQL text as it stands, so pass fixed names.
    static int countRows(TBaseDbMrg& pool, const QString& table)
    {
        return TestDb::count(pool, QStringLiteral("select count(*) from %1").arg(table));
    }
    // Adds one row with UserID 1, which later conditions on UserID rely on. A failed check in here
    // by default ends this helper and not the calling test, which goes on but is still marked as
    // failed.
    static void addLog(TBaseDbMrg& pool, const QString& name)
    {
        QCOMPARE(pool.ExecAnSql(QStringLiteral("insert into OperationLog (OperateName, UserID) values (:n, 1)"),
                     { { QStringLiteral("n"), name } }),
            1);
    }

private slots:
    // Gives one data row for each back end to be tested; TestDb::currentBackend() reads the
    // current one inside the test.
    void execResults_data() { TestDb::addBackendRows(); }
    void execResults()
    {
        // The order of these locals matters: they are destroyed in reverse, so the message box
        // recorder goes first, then the module with its connections, and the database last.
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        ScriptedAnswerer boxes;

        addLog(pool, QStringLiteral("登录"));
        // No row touched: 0, which callers take as failure.
        QCOMPARE(pool.ExecAnSql(QStringLiteral("update OperationLog set Status = 1 where UserID = :u"),
                     { { QStringLiteral("u"), 999 } }),
            0);
        // A failing statement: -1 and no box.
        QCOMPARE(pool.ExecAnSql(QStringLiteral("insert into NoSuchTable values (1)")), -1);
        // A placeholder without a value counts as a failed statement and gives -1, not the 0 of a
        // statement that matched no row.
        QCOMPARE(pool.ExecAnSql(QStringLiteral("update OperationLog set Status = :s")), -1); // value missing
        QVERIFY(boxes.shown().isEmpty());
        // The box is shown only when asked for.
        QCOMPARE(pool.ExecAnSql(QStringLiteral("delete from NoSuchTable"), {}, TBaseDbMrg::OnError::ShowBox), -1);
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("错误"));
        // The user gets a general sentence; the reason from the database is left to the day log.
        QCOMPARE(boxes.shown().first().text, QStringLiteral("数据库操作没有完成，详细原因已记入当天的日志"));
    }

    void openDataset_data() { TestDb::addBackendRows(); }
    void openDataset()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        ScriptedAnswerer boxes;
        addLog(pool, QStringLiteral("a"));
        addLog(pool, QStringLiteral("b"));

        // This result stays open while the next statement runs, so the pool may not hand the same
        // query out twice.
        auto first = pool.OpenDataset(QStringLiteral("select OperateName from OperationLog order by OperateName"));
        auto second = pool.OpenDataset(QStringLiteral("select count(*) as n from OperationLog"));
        QVERIFY(first != second);
        QVERIFY(first->Active());
        QCOMPARE(first->RecordCount(), 2);
        QCOMPARE(first->AsString(QStringLiteral("operatename")), QStringLiteral("a")); // field names ignore case
        first->Next();
        QCOMPARE(first->AsString(QStringLiteral("OperateName")), QStringLiteral("b"));
        first->Next();
        // Two rows were read, so the second Next() steps past the last one and Eof turns true.
        QVERIFY(first->Eof());
        QCOMPARE(second->AsInteger(QStringLiteral("n")), 2);
        // Both queries are still held by the test, so none is free.
        QCOMPARE(pool.PoolFreeCount(), 0);
        first->Close();
        second->Close();
        // The first free query is handed out again.
        auto again = pool.OpenDataset(QStringLiteral("select 1 as one"));
        // Compares the pointers. Close() is what gives a query back to the pool: the variable
        // "first" still refers to it here, and that does not keep it from being reused.
        QCOMPARE(again, first);
        again->Close();
        // Both queries made so far are free at this point. The next two calls take them and the
        // third has to create one, hence count + 1.
        const int count = pool.PoolCount();

        // Queries never closed make the pool grow.
        auto held1 = pool.OpenDataset(QStringLiteral("select 1 as one"));
        auto held2 = pool.OpenDataset(QStringLiteral("select 1 as one"));
        auto held3 = pool.OpenDataset(QStringLiteral("select 1 as one"));
        QCOMPARE(pool.PoolCount(), count + 1);

        // A failing query: closed, after the error box.
        auto bad = pool.OpenDataset(QStringLiteral("select * from NoSuchTable"));
        // A failure does not come back as a null pointer but as a closed query without rows.
        // Callers can use it directly and tell failure from an empty result by Active().
        QVERIFY(!bad->Active());
        QVERIFY(bad->IsEmpty());
        // OpenDataset shows the box without being asked, whereas ExecAnSql stays silent unless
        // told to show it.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().text, QStringLiteral("数据库操作没有完成，详细原因已记入当天的日志"));

        // A caller's own query.
        DbQuery own;
        pool.OpenDataset(QStringLiteral("select OperateName from OperationLog where OperateName = :n"),
            { { QStringLiteral("n"), QStringLiteral("b") } }, own);
        QCOMPARE(own.Connection(), pool.GetConn());
        QCOMPARE(own.RecordCount(), 1);
    }

    // A read that runs while a failed call's error box is open (a timer
    // during the box) gets a query of its own: the failed call's query is
    // still its caller's and comes back closed, not with the other rows.
    void readDuringErrorBox_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<bool>("exec");
        for (DbBackend b : TestDb::backends()) {
            const QString n = SqlDialect::backendName(b) + QLatin1Char(' ');
            // Two rows for each back end, since both ways of running a statement show the box and
            // both take a query from the pool.
            QTest::newRow(qPrintable(n + "OpenDataset")) << int(b) << false;
            QTest::newRow(qPrintable(n + "ExecAnSql")) << int(b) << true;
        }
    }
    void readDuringErrorBox()
    {
        QFETCH(bool, exec);
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        addLog(pool, QStringLiteral("timer row"));
        // The free query is the bait: if the failing call gave its query back before showing the
        // box, the nested read would be handed that same one.
        pool.OpenDataset(QStringLiteral("select 1 as one"))->Close(); // one free query in the pool

        DbQueryPtr nested;
        int boxes = 0;
        // Stands in for the user looking at the box. The nested read runs for the first box alone,
        // so a failure of that read, which opens a box itself, cannot nest without end.
        platform::setMessageBoxHandler([&](const platform::MessageBoxRequest&) {
            if (boxes++ == 0)
                nested = pool.OpenDataset(QStringLiteral("select OperateName from OperationLog"));
            return QMessageBox::Ok;
        });
        // Stays null in the ExecAnSql case, which returns a number and no query; the checks on it
        // below are therefore conditional.
        DbQueryPtr failed;
        if (exec) {
            QCOMPARE(pool.ExecAnSql(QStringLiteral("delete from NoSuchTable"), {}, TBaseDbMrg::OnError::ShowBox), -1);
        } else {
            failed = pool.OpenDataset(QStringLiteral("select * from NoSuchTable"));
        }
        // The handler refers to locals of this function and must be gone before they are.
        platform::setMessageBoxHandler({});

        QCOMPARE(boxes, 1);
        QVERIFY(nested);
        QVERIFY(nested != failed);
        QVERIFY(nested->Active());
        // The nested read has its own rows, untouched by the failed call finishing after it.
        QCOMPARE(nested->AsString(QStringLiteral("OperateName")), QStringLiteral("timer row"));
        if (failed) {
            QVERIFY(!failed->Active());
            QVERIFY(failed->IsEmpty());
        }
        nested->Close();
        // The failed query was never closed by the test, yet it counts as free: failing had
        // already put it back. A query lost here would leave the free count one short.
        QCOMPARE(pool.PoolFreeCount(), pool.PoolCount());
    }

    void helpers_data() { TestDb::addBackendRows(); }
    void helpers()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        ScriptedAnswerer boxes;
        // These two rows get LogID 1 and 2 in the fresh database; the id checks below build on
        // that.
        addLog(pool, QStringLiteral("x"));
        addLog(pool, QStringLiteral("y"));

        // Finds the stored "x" by "X": the lookup ignores letter case on both back ends.
        QVERIFY(pool.IsExitThis(QStringLiteral("OperationLog"), QStringLiteral("OperateName"), QStringLiteral("X")));
        QVERIFY(!pool.IsExitThis(QStringLiteral("OperationLog"), QStringLiteral("OperateName"), QStringLiteral("z")));
        QCOMPARE(pool.GetLastID(QStringLiteral("OperationLog"), QStringLiteral("LogID")), 2);
        // The next id is the highest one plus 1, here 2 + 1. A table without rows starts at 1, as
        // the Customer check shows.
        QCOMPARE(pool.GetNextId(QStringLiteral("OperationLog"), QStringLiteral("LogID")), 3);
        QCOMPARE(pool.GetNextId(QStringLiteral("Customer"), QStringLiteral("CustomerID")), 1);
        // Arguments are the table, the field wanted, the key field and the key: the OperateName of
        // the row with LogID 2.
        QCOMPARE(
            pool.GetSomeThing(QStringLiteral("OperationLog"), QStringLiteral("OperateName"), QStringLiteral("LogID"), 2)
                .toString(),
            QStringLiteral("y"));
        QVERIFY(
            pool.DeleteSomeThing(QStringLiteral("OperationLog"), QStringLiteral("OperateName"), QStringLiteral("x")));
        QCOMPARE(countRows(pool, QStringLiteral("OperationLog")), 1);
        // A lookup that finds nothing is an ordinary answer and shows no box.
        QVERIFY(boxes.shown().isEmpty());

        // Names that are not plain identifiers never reach the database.
        QVERIFY(!pool.IsExitThis(QStringLiteral("OperationLog; drop table ic"), QStringLiteral("LogID"), 1));
        QVERIFY(!pool.DeleteSomeThing(QStringLiteral("OperationLog"), QStringLiteral("1=1 or LogID"), 1));
        // One box for each of the two refused names, in contrast to the silent "not found" above.
        QCOMPARE(boxes.shown().size(), 2);
        QCOMPARE(countRows(pool, QStringLiteral("OperationLog")), 1);
        // An unknown table gives the same 1 as an empty one, so the result does not prove that the
        // table exists.
        QCOMPARE(pool.GetNextId(QStringLiteral("NoSuchTable"), QStringLiteral("id")), 1);
    }

    void batchWithFailingStatement_data() { TestDb::addBackendRows(); }
    void batchWithFailingStatement()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        ScriptedAnswerer boxes;

        // The failed statement fails alone; the batch goes on and commits.
        QVERIFY(pool.GetConn()->BeginTrans());
        addLog(pool, QStringLiteral("before"));
        // PostgreSQL by itself refuses all further statements of a transaction once one has
        // failed. The connection layer has to shield the batch from that, or the "after" row below
        // could not be stored.
        QCOMPARE(pool.ExecAnSql(QStringLiteral("insert into NoSuchTable values (1)")), -1);
        auto failed = pool.OpenDataset(QStringLiteral("select * from NoSuchTable"));
        QVERIFY(!failed->Active());
        addLog(pool, QStringLiteral("after"));
        // Every row of a result read inside the batch arrives.
        auto inside = pool.OpenDataset(QStringLiteral("select OperateName from OperationLog order by LogID"));
        // Both rows are seen before the commit, as the reading happens on the same connection.
        QCOMPARE(inside->RecordCount(), 2);
        inside->Close();
        QVERIFY(pool.GetConn()->CommitTrans());
        QCOMPARE(countRows(pool, QStringLiteral("OperationLog")), 2);

        // A rolled-back batch leaves nothing.
        {
            // Never committed, so leaving the scope rolls it back. The check after the block makes
            // sure the connection is not left inside a transaction, where later writes would stay
            // uncommitted.
            DbTransaction transaction(*pool.GetConn());
            QVERIFY(transaction.active());
            addLog(pool, QStringLiteral("dropped"));
        }
        QVERIFY(!pool.GetConn()->InTransaction());
        QCOMPARE(countRows(pool, QStringLiteral("OperationLog")), 2);
    }

    void piecesOfWorkInBatch_data() { TestDb::addBackendRows(); }
    void piecesOfWorkInBatch()
    {
        // Pieces of work in a batch (savepoints, which PostgreSQL sends with
        // the next statement): each kept or undone alone, nested ones too.
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        DbConnection& conn = *pool.GetConn();
        ScriptedAnswerer boxes;
        // Lists the stored names in the order they were added, so one comparison shows both which
        // pieces survived and their sequence.
        const auto names = [&] {
            QStringList list;
            auto q = pool.OpenDataset(QStringLiteral("select OperateName from OperationLog order by LogID"));
            for (q->First(); !q->Eof(); q->Next())
                list << q->AsString(QStringLiteral("OperateName"));
            q->Close();
            return list;
        };

        QVERIFY(conn.BeginTrans());
        {
            // A DbWork is a piece inside the running batch: commit() keeps what was done since its
            // construction, and leaving the scope without it undoes just that part.
            DbWork kept(conn);
            addLog(pool, QStringLiteral("kept"));
            QVERIFY(kept.commit());
        }
        {
            // No commit, so "undone" disappears while the "kept" row before it stays.
            DbWork undone(conn);
            addLog(pool, QStringLiteral("undone"));
        }
        {
            DbWork empty(conn); // undone before any statement went
        }
        {
            DbWork outer(conn);
            {
                DbWork inner(conn);
                addLog(pool, QStringLiteral("inner"));
                // Keeping the inner piece merely hands it to the outer one. The outer is never
                // committed, so both "inner" and "outer" are undone.
                QVERIFY(inner.commit());
            }
            addLog(pool, QStringLiteral("outer"));
        }
        {
            // The opposite nesting: the inner piece is undone alone, and "outer kept", written
            // before it, survives with the outer commit.
            DbWork outer(conn);
            addLog(pool, QStringLiteral("outer kept"));
            {
                DbWork inner(conn);
                addLog(pool, QStringLiteral("inner undone"));
            }
            QVERIFY(outer.commit());
        }
        // Applies to a back end that holds commands back and sends them along with the next
        // statement.
        if (conn.queues()) {
            // A command queued for the next statement that fails fails that
            // statement alone; the batch goes on.
            QVERIFY(conn.queueCommand(QStringLiteral("select 1 / $1::int"), { QByteArrayLiteral("0") }, true));
            // A valid insert, yet it returns -1, because the queued command ahead of it failed.
            // Its row "refused" is absent from the final list.
            QCOMPARE(pool.ExecAnSql(QStringLiteral("insert into OperationLog (OperateName, UserID) values (:n, 1)"),
                         { { QStringLiteral("n"), QStringLiteral("refused") } }, TBaseDbMrg::OnError::Silent),
                -1);
            // The reason kept on the connection is that of the queued command, not of the insert
            // that reported the failure.
            QVERIFY(conn.lastError().contains(QLatin1String("division by zero")));
        }
        addLog(pool, QStringLiteral("last"));
        QVERIFY(conn.CommitTrans());
        QCOMPARE(
            names(), QStringList({ QStringLiteral("kept"), QStringLiteral("outer kept"), QStringLiteral("last") }));

        // A result another reader of the connection left unfinished does
        // not stand in the way of the next statement.
        {
            // Goes round the pool, straight to the driver, and reads one of three rows before the
            // query is destroyed. Forward-only results are fetched as they are read, so the rest
            // is still outstanding.
            QSqlQuery forward(conn.database());
            forward.setForwardOnly(true);
            QVERIFY(forward.exec(QStringLiteral("select OperateName from OperationLog")));
            QVERIFY(forward.next());
        }
        QCOMPARE(names().size(), 3);
        // A value whose type the statement does not tell.
        auto untyped = pool.OpenDataset(QStringLiteral("select :a as x"), { { QStringLiteral("a"), 7 } });
        QVERIFY(untyped->Active());
        QCOMPARE(untyped->AsInteger(QStringLiteral("x")), 7);
    }

    void statementsKeptAcrossSchemaChanges_data() { TestDb::addBackendRows(); }
    void statementsKeptAcrossSchemaChanges()
    {
        // Statements are prepared once per connection and text; a column
        // added since (by this program, or by another one that the program
        // is not told about) shows in the next result.
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        ScriptedAnswerer boxes;
        addLog(pool, QStringLiteral("one"));
        // The SQL text is the same at each call, which is what makes the connection reuse its
        // prepared statement. A failed read gives -1 and so cannot pass for a result with one row.
        const auto fields = [&] {
            auto q = pool.OpenDataset(
                QStringLiteral("select * from OperationLog where UserID = :u"), { { QStringLiteral("u"), 1 } });
            const int count = q->Active() ? q->RecordCount() : -1;
            const bool extra = q->fieldIndex(QStringLiteral("Extra1")) >= 0;
            const bool extra2 = q->fieldIndex(QStringLiteral("Extra2")) >= 0;
            q->Close();
            return std::tuple(count, extra, extra2);
        };
        QCOMPARE(fields(), std::tuple(1, false, false));
        // The second call runs the statement kept from the first.
        QCOMPARE(fields(), std::tuple(1, false, false));
        pool.GetConn()->executeDirect(QStringLiteral("alter table OperationLog add column Extra1 integer"));
        QCOMPARE(fields(), std::tuple(1, true, false));
        {
            // Another program's change, on a connection of its own.
            DbConnection other;
            other.setConnectionString(pool.GetConn()->connectionString());
            other.Open();
            QSqlQuery alter(QSqlDatabase::database(other.database().connectionName()));
            QVERIFY(alter.exec(QStringLiteral("alter table OperationLog add column Extra2 integer")));
        }
        // The extra column has to show at the first read after the change; a kept statement that
        // still described the old columns would give false here.
        QCOMPARE(fields(), std::tuple(1, true, true));
        // A statement outdated by the change must be renewed quietly, without an error box on the
        // way.
        QCOMPARE(boxes.shown().size(), 0);
    }

    void sqliteReadsAsDriver()
    {
        // SQLite's rows are read without the driver: every value, NULL and
        // name comes out as the driver gives it, for every kind of value
        // bound; a statement that fails while it runs fails alone.
        if (!TestDb::backends().contains(DbBackend::SQLite))
            QSKIP("SQLite only");
        TestDb db(DbBackend::SQLite);
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        DbConnection& conn = *pool.GetConn();
        ScriptedAnswerer boxes;
        // The stock table holds whole numbers, reals, texts, GUIDs and
        // date-times; a line of NULLs, and a real where a whole number is
        // declared. Blobs and undeclared columns come from expressions.
        QCOMPARE(pool.ExecAnSql(QStringLiteral(
                     "insert into ic (ICGUID, PModel, PQuantity, UpdateTime, AddUserID, PMemo) values ('{N}', null, 0, "
                     "null, null, null), ('{A}', 'x', 2.5, '2026-12-17 08:30:15.123', 7, '中文'), ('{B}', '中文', 2, "
                     "'2026-12-17', 1.5, '')")),
            3);
        struct Case {
            const char* sql;
            SqlParams params;
        };
        // The queries cover plain, renamed, quoted, repeated and computed columns, literal blobs
        // and NULL, and a result without rows. Those with typeof(:p) show how a value was bound,
        // for example a null QString beside an empty one, or 1 << 40, which does not fit in 32
        // bits. The byte array is given its length, because it starts with a zero byte that would
        // otherwise end it.
        const Case cases[] = {
            { "select * from ic", {} },
            { "select ic.AddUserID, PQuantity as q, \"PModel\", UpdateTime, max(UpdateTime) as UpdateTime, "
              "AddUserID + 1, count(*) over () from ic group by ICID order by ICID",
                {} },
            { "select * from ic where AddUserID = :p or PModel = :p or UpdateTime = :p or PQuantity = :p",
                { { QStringLiteral("p"), 7 } } },
            { "select * from ic where PModel = :p", { { QStringLiteral("p"), QStringLiteral("中文") } } },
            { "select x'00ff' as b, x'' as e, 3.5 as n, 'text' as u, null as z", {} },
            { "select :p as p, typeof(:p) as k", { { QStringLiteral("p"), QString() } } },
            { "select :p as p, typeof(:p) as k", { { QStringLiteral("p"), QString(QLatin1String("")) } } },
            { "select :p as p, typeof(:p) as k", { { QStringLiteral("p"), true } } },
            { "select :p as p, typeof(:p) as k", { { QStringLiteral("p"), qlonglong(1) << 40 } } },
            { "select :p as p, typeof(:p) as k", { { QStringLiteral("p"), 0.1 } } },
            { "select :p as p, typeof(:p) as k", { { QStringLiteral("p"), QByteArray("\0a", 2) } } },
            { "select :p as p, typeof(:p) as k", { { QStringLiteral("p"), QDate(2026, 12, 17) } } },
            { "select :p as p, typeof(:p) as k", { { QStringLiteral("p"), QVariant() } } },
            { "select * from ic where ICID > 100", {} },
        };
        for (const Case& c : cases) {
            const QString sql = QString::fromUtf8(c.sql);
            // The driver's way, as the program read rows before.
            QSqlQuery driver(conn.database());
            QVERIFY(driver.prepare(sql));
            for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
                driver.bindValue(QLatin1Char(':') + it.key(), SqlDialect::toBindValue(DbBackend::SQLite, it.value()));
            QVERIFY2(driver.exec(), qPrintable(driver.lastError().text()));
            // Asked after exec(), one flag per column: true where the column holds date-times. The
            // flag goes to fromDbValue, which otherwise leaves such text as text.
            const QList<bool> stamps = SqlDialect::sqliteDateTimeColumns(driver, conn.dateTimeColumnNames());
            QStringList names;
            for (int i = 0; i < driver.record().count(); ++i)
                names << driver.record().fieldName(i);
            QList<QVariantList> expected;
            while (driver.next()) {
                QVariantList row;
                for (int i = 0; i < names.size(); ++i)
                    row << SqlDialect::fromDbValue(DbBackend::SQLite, driver.value(i), stamps[i]);
                expected << row;
            }
            // Releases the driver's statement before the pool runs the same SQL on the same
            // connection.
            driver.finish();

            for (int round = 0; round < 2; ++round) { // prepared, then kept
                // The first round prepares the statement and the second reuses it, with the values
                // bound anew. Both must match the driver.
                auto q = pool.OpenDataset(sql, c.params);
                QVERIFY2(q->Active(), c.sql);
                QCOMPARE(q->fieldNames(), names);
                QCOMPARE(q->RecordCount(), expected.size());
                for (int r = 0; r < expected.size(); ++r)
                    for (int i = 0; i < names.size(); ++i) {
                        const QVariant a = q->value(r, i);
                        const QVariant e = expected[r][i];
                        // Type and null state are compared separately, since QVariant's ==
                        // converts between number types: a whole 2 and a real 2.0 would pass as
                        // equal.
                        QVERIFY2(a.metaType() == e.metaType() && a.isNull() == e.isNull() && a == e,
                            qPrintable(QStringLiteral("%1, row %2, %3: %4 (%5) against %6 (%7)")
                                           .arg(sql)
                                           .arg(r)
                                           .arg(names[i], a.toString(), QLatin1String(a.typeName()), e.toString(),
                                               QLatin1String(e.typeName()))));
                    }
                q->Close();
            }
        }
        // Fails while it runs: the error is the database's, and the
        // connection goes on.
        DbQuery failing(&conn);
        failing.setSQL(QStringLiteral("select abs(:m) from ic"));
        // The smallest 64-bit number is -2^63 and the largest is 2^63 - 1, so its absolute value
        // does not fit and SQLite reports an overflow. The statement itself is valid, so the error
        // comes while rows are produced and not when it is prepared.
        failing.setParams({ { QStringLiteral("m"), std::numeric_limits<qlonglong>::min() } });
        QVERIFY_THROWS_EXCEPTION(DbError, failing.Open());
        QVERIFY2(conn.lastError().contains(QStringLiteral("overflow")), qPrintable(conn.lastError()));
        // Reading on the same connection still works and finds the three rows.
        QCOMPARE(TestDb::count(pool, QStringLiteral("select count(*) from ic")), 3);
        QVERIFY(boxes.shown().isEmpty());
    }

    // Three kinds of change, each made by three different changers, give nine rows. They differ in
    // what the reader can notice by itself: its own statement, a change from another connection in
    // this process, or one from a separate process.
    void sqliteKeptAfterSchemaChange_data()
    {
        QTest::addColumn<int>("changer"); // 0 this connection, 1 another one, 2 the sqlite3 tool
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<bool>>("stamped"); // date-time columns
        // Just a name changes; number, order and types of the columns stay the same.
        const QStringList rename { QStringLiteral("alter table S rename column a to z") };
        // The new table again has three columns with the date-time in the middle, so the column
        // count alone does not give the change away. The text column p gets a value shaped like a
        // date-time, which must stay text.
        const QStringList recreate { QStringLiteral("drop table S"),
            QStringLiteral("create table S (p text, q datetime, r text)"),
            QStringLiteral("insert into S values ('2026-12-17 08:30:00.000', '2026-12-18 09:00:00.000', 'r')") };
        // The result grows from three to four columns, and the new one must be recognised as a
        // date-time at once.
        const QStringList added { QStringLiteral("alter table S add column d datetime"),
            QStringLiteral("update S set d = '2026-12-19 10:00:00.000'") };
        const char* const changers[] = { "program", "other connection", "sqlite3 tool" };
        for (int changer = 0; changer < 3; ++changer) {
            QTest::addRow("rename, %s", changers[changer])
                << changer << rename << QStringList { "z", "b", "c" } << QList<bool> { false, true, false };
            QTest::addRow("re-created, %s", changers[changer])
                << changer << recreate << QStringList { "p", "q", "r" } << QList<bool> { false, true, false };
            QTest::addRow("column added, %s", changers[changer])
                << changer << added << QStringList { "a", "b", "c", "d" } << QList<bool> { false, true, false, true };
        }
    }
    void sqliteKeptAfterSchemaChange()
    {
        // A statement kept by the reader hands over the columns as they are
        // when it runs, whoever changed the table in between.
        QFETCH(int, changer);
        QFETCH(QStringList, change);
        QFETCH(QStringList, names);
        QFETCH(QList<bool>, stamped);
        if (!TestDb::backends().contains(DbBackend::SQLite))
            QSKIP("SQLite only");
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        // Just the rows for the separate tool depend on it being installed; the other six run
        // without it.
        if (changer == 2 && tool.isEmpty())
            QSKIP("the sqlite3 tool is not installed");
        TestDb db(DbBackend::SQLite);
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        ScriptedAnswerer boxes;
        // Columns a and b get the very same characters, so the declared type is all that tells the
        // text from the date-time.
        pool.GetConn()->executeDirect(QStringLiteral("create table S (a text, b datetime, c text)"));
        QCOMPARE(
            pool.ExecAnSql(QStringLiteral("insert into S values ('2026-12-17 08:30:00.000', '2026-12-17 08:30:00.000', "
                                          "'c')")),
            1);
        const QString select = QStringLiteral("select * from S");
        // Reads the table with an unchanged SQL text and compares names, row count and, for each
        // column, whether the value is a date-time exactly when it should be. A failed check
        // leaves the lambda and does not end the test function.
        const auto columns = [&](const QStringList& expected, const QList<bool>& dates) {
            auto q = pool.OpenDataset(select);
            QVERIFY(q->Active());
            QCOMPARE(q->fieldNames(), expected);
            QCOMPARE(q->RecordCount(), 1);
            for (int c = 0; c < expected.size(); ++c)
                QVERIFY2((q->value(0, c).typeId() == QMetaType::QDateTime) == dates[c], qPrintable(expected[c]));
            q->Close();
        };
        columns({ "a", "b", "c" }, { false, true, false });
        columns({ "a", "b", "c" }, { false, true, false }); // now kept

        if (changer == 0) {
            // Statements that change the structure have no dependable row count, so anything but
            // the failure value -1 is accepted.
            for (const QString& statement : change)
                QVERIFY(pool.ExecAnSql(statement) >= 0);
        } else if (changer == 1) {
            DbConnection other;
            other.setConnectionString(pool.GetConn()->connectionString());
            other.Open();
            // A driver query on the other connection, so that the pool's connection hears nothing
            // of the change.
            QSqlQuery q(QSqlDatabase::database(other.database().connectionName()));
            for (const QString& statement : change)
                QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        } else {
            QProcess sqlite;
            // Starts the tool without a shell: the database file and the statements, joined by
            // semicolons, are two separate arguments and need no quoting.
            sqlite.start(tool, { db.folder() + QStringLiteral("/doVerud.db"), change.join(QLatin1Char(';')) });
            // Waits until the tool has ended, so the change is complete before the next read; the
            // exit code then tells whether its statements worked.
            QVERIFY(sqlite.waitForFinished(30000));
            QCOMPARE(sqlite.exitCode(), 0);
        }
        // The first read meets the changed table with the old kept statement. The second makes
        // sure that what was kept after the renewal is right as well.
        columns(names, stamped);
        columns(names, stamped);
        QVERIFY(boxes.shown().isEmpty());
    }

    void textKeptWhole_data() { TestDb::addBackendRows(); }
    void textKeptWhole()
    {
        // A text stored and read back, and found by itself, keeps every
        // character: SQLite takes a U+FEFF or U+FFFE at the start of a
        // UTF-16 text for a byte order mark, UTF-8 decoding drops a leading
        // U+FEFF.
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        ScriptedAnswerer boxes;
        // The mark stands at the start, alone, at the end and twice in a row. The doubled one
        // would show a reader that strips just a single mark.
        const QString texts[]
            = { QChar(0xFEFF) + QStringLiteral("现货"), QChar(0xFFFE) + QStringLiteral("ab"), QString(QChar(0xFEFF)),
                  QStringLiteral("a") + QChar(0xFEFF), QString(2, QChar(0xFEFF)) + QStringLiteral("x") };
        int n = 0;
        for (const QString& text : texts) {
            // Keys run from {T1} to {T5}, so each text is looked up in its own row.
            const QString guid = QStringLiteral("{T%1}").arg(++n);
            QCOMPARE(pool.ExecAnSql(QStringLiteral("insert into ic (ICGUID, PModel, PMemo) values (:g, 'M', :t)"),
                         { { QStringLiteral("g"), guid }, { QStringLiteral("t"), text } }),
                1);
            // The text is also a search value here. If binding it for the search and storing it
            // treated the mark differently, no row would match. The length comes from the
            // database, so a character lost on the way in cannot hide behind one lost on the way
            // out.
            auto q = pool.OpenDataset(QStringLiteral("select PMemo, length(PMemo) as n from ic where ICGUID = :g and "
                                                     "PMemo = :t"),
                { { QStringLiteral("g"), guid }, { QStringLiteral("t"), text } });
            QCOMPARE(q->RecordCount(), 1);
            QCOMPARE(q->AsString(QStringLiteral("PMemo")), text);
            // QString counts UTF-16 units and the database counts characters. These texts have no
            // character that needs two units, so the counts agree: the first one gives 3 on both
            // sides.
            QCOMPARE(q->AsInteger(QStringLiteral("n")), int(text.size()));
            q->Close();
        }
        QVERIFY(boxes.shown().isEmpty());
    }

    void valuesAndText_data() { TestDb::addBackendRows(); }
    void valuesAndText()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        ScriptedAnswerer boxes;

        // Values are bound, never spliced: quotes and SQL stay text.
        const QString nasty = QStringLiteral("O'Brien'); delete from UserAccount; --");
        QCOMPARE(pool.ExecAnSql(QStringLiteral("insert into ic (ICGUID, PModel, PQuantity, UpdateTime) "
                                               "values (:g, :m, :q, :t)"),
                     { { QStringLiteral("g"), QStringLiteral("{A}") },
                         { QStringLiteral("m"), QStringLiteral("LM358_DR") }, { QStringLiteral("q"), 12.5 },
                         { QStringLiteral("t"), QDateTime(QDate(2026, 12, 17), QTime(8, 30, 15, 123)) } }),
            1);
        // The name differs from LM358_DR in one place, X against the underscore, which the pattern
        // search below needs.
        QCOMPARE(pool.ExecAnSql(QStringLiteral("insert into ic (ICGUID, PModel, PMemo) values (:g, :m, :memo)"),
                     { { QStringLiteral("g"), QStringLiteral("{B}") },
                         { QStringLiteral("m"), QStringLiteral("LM358XDR") }, { QStringLiteral("memo"), nasty } }),
            1);
        // The one user account is still there, so the delete inside the text did not run.
        QCOMPARE(countRows(pool, QStringLiteral("UserAccount")), 1);

        auto q = pool.OpenDataset(QStringLiteral("select * from ic where PModel = :m"),
            { { QStringLiteral("m"), QStringLiteral("lm358_dr") } });
        QCOMPARE(q->RecordCount(), 1); // equality ignores letter case
        QCOMPARE(q->AsFloat(QStringLiteral("PQuantity")), 12.5);
        // The milliseconds survive in the value, while the text form in the next check drops them
        // and writes the hour without a leading zero.
        QCOMPARE(q->AsDateTime(QStringLiteral("UpdateTime")), QDateTime(QDate(2026, 12, 17), QTime(8, 30, 15, 123)));
        QCOMPARE(q->AsString(QStringLiteral("UpdateTime")), QStringLiteral("2026/12/17 8:30:15"));
        QCOMPARE(q->AsString(QStringLiteral("PMemo")), QString()); // empty text reads empty
        QCOMPARE(q->AsFloat(QStringLiteral("PPrice")), 0.0); // quantities and prices default to 0
        q->Close();

        q = pool.OpenDataset(QStringLiteral("select PMemo from ic where ICGUID = :g"),
            { { QStringLiteral("g"), QStringLiteral("{B}") } });
        QCOMPARE(q->AsString(QStringLiteral("PMemo")), nasty);
        q->Close();

        // A typed '_' is a character, not a wildcard, once escaped.
        q = pool.OpenDataset(QStringLiteral("select PModel from ic where PModel like :k escape '\\'"),
            { { QStringLiteral("k"), SqlDialect::escapeLike(QStringLiteral("lm358_")) + QLatin1Char('%') } });
        QCOMPARE(q->RecordCount(), 1);
        QCOMPARE(q->AsString(QStringLiteral("PModel")), QStringLiteral("LM358_DR"));
        q->Close();

        // Widths hold on both back ends.
        QCOMPARE(pool.ExecAnSql(QStringLiteral("insert into ic (ICGUID, PModel) values (:g, :m)"),
                     { { QStringLiteral("g"), QStringLiteral("{C}") },
                         { QStringLiteral("m"), QString(51, QLatin1Char('X')) } }),
            -1);
        // Fifty Chinese characters take 150 bytes in UTF-8 and still fit, so the width counts
        // characters. The key {C} is free, because the refused row was not stored.
        QCOMPARE(pool.ExecAnSql(QStringLiteral("insert into ic (ICGUID, PModel) values (:g, :m)"),
                     { { QStringLiteral("g"), QStringLiteral("{C}") },
                         { QStringLiteral("m"), QString(50, QChar(0x4E2D)) } }),
            1);

        // The server clock reads as a date-time too.
        q = pool.OpenDataset(QStringLiteral("select %1 as now").arg(SqlDialect::serverNow(db.backend())));
        // Leaves two minutes for clocks that differ. A time read in the wrong zone would be off by
        // far more.
        QVERIFY(qAbs(q->AsDateTime(QStringLiteral("now")).secsTo(QDateTime::currentDateTime())) < 120);
        q->Close();
        QVERIFY(boxes.shown().isEmpty());
    }

    void insertRows_data() { TestDb::addBackendRows(); }
    void insertRows()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        ScriptedAnswerer boxes;
        // The order here is the order of the values in each row below, and the type says how a
        // value is passed on.
        const QList<BulkRows::Column> columns { { QStringLiteral("icguid"), BulkRows::Type::Text },
            { QStringLiteral("pmodel"), BulkRows::Type::Text }, { QStringLiteral("pquantity"), BulkRows::Type::Float },
            { QStringLiteral("adduserid"), BulkRows::Type::Int },
            { QStringLiteral("updatetime"), BulkRows::Type::DateTime },
            { QStringLiteral("pmemo"), BulkRows::Type::Text } };
        const QDateTime when(QDate(2026, 12, 17), QTime(9, 5, 7, 42));

        // All or none: one row too wide for its column stores no row.
        QList<QVariantList> rows;
        // The values are chosen to show losses: thirds need the full precision of a double, and
        // the text has quotes, a backslash, a line break, a tab, a control character and an emoji
        // that takes two UTF-16 units.
        for (int i = 0; i < 30; ++i)
            rows << QVariantList { QStringLiteral("{R%1}").arg(i), QStringLiteral("M%1").arg(i), i + 1.0 / 3, i, when,
                QStringLiteral("它's \"%1\" \\ \n\t\x01 😀").arg(i) };
        QList<QVariantList> bad = rows;
        // Row 17 gets a model of 51 characters for a column of 50. The 17 good rows before it, 0
        // to 16, must not stay behind.
        bad[17][1] = QString(51, QLatin1Char('X'));
        QCOMPARE(pool.InsertRows(QStringLiteral("ic"), columns, bad), -1);
        QCOMPARE(countRows(pool, QStringLiteral("ic")), 0);
        QVERIFY(boxes.shown().isEmpty()); // silent unless asked

        // Inside a batch the failure leaves the batch usable.
        QVERIFY(pool.GetConn()->BeginTrans());
        QCOMPARE(pool.InsertRows(QStringLiteral("ic"), columns, bad), -1);
        // These rows have the same keys as the refused ones, so storing all 30 also shows that the
        // failed call left nothing in the batch.
        QCOMPARE(pool.InsertRows(QStringLiteral("ic"), columns, rows), 30);
        QVERIFY(pool.GetConn()->CommitTrans());
        QCOMPARE(countRows(pool, QStringLiteral("ic")), 30);

        // Values arrive as given, an invalid value as NULL; and again on the
        // same connection (the staging of the rows is reused).
        QCOMPARE(pool.InsertRows(QStringLiteral("ic"), columns,
                     { { QStringLiteral("{N}"), QStringLiteral("NULLS"), 1.0, 1, QVariant(), QVariant() } }),
            1);
        auto q = pool.OpenDataset(
            QStringLiteral("select * from ic where ICGUID = :g"), { { QStringLiteral("g"), QStringLiteral("{R17}") } });
        QCOMPARE(q->AsString(QStringLiteral("PModel")), QStringLiteral("M17"));
        // Compared with the same expression that made the value, 17 + 1/3.
        QCOMPARE(q->AsFloat(QStringLiteral("PQuantity")), 17 + 1.0 / 3);
        QCOMPARE(q->AsInteger(QStringLiteral("AddUserID")), 17);
        QCOMPARE(q->AsDateTime(QStringLiteral("UpdateTime")), when);
        QCOMPARE(q->AsString(QStringLiteral("PMemo")), QStringLiteral("它's \"17\" \\ \n\t\x01 😀"));
        q->Close();
        q = pool.OpenDataset(QStringLiteral("select count(*) as n from ic where UpdateTime is null and PMemo is null"));
        QCOMPARE(q->AsInteger(QStringLiteral("n")), 1);
        q->Close();

        // With the box asked for, one is shown for the whole call and not one for each row.
        QCOMPARE(pool.InsertRows(QStringLiteral("ic"), columns, bad, TBaseDbMrg::OnError::ShowBox), -1);
        QCOMPARE(boxes.shown().size(), 1);
    }

    void sentAhead_data() { TestDb::addBackendRows(); }
    void sentAhead()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        DbConnection* conn = pool.GetConn();
        ScriptedAnswerer boxes;
        const bool pg = db.backend() == DbBackend::PostgreSQL;

        // A statement sent reads as the same statement opened: field names,
        // value types (typed NULLs included) and values. One placeholder used
        // twice; a text full of quotes travels as a value.
        const QString nasty = QStringLiteral("O'Brien'); drop table ic; -- 它 \\ \"😀\"");
        // SQLite has no such typed literals, so its statement is shorter. The PostgreSQL one has a
        // column for each type the reader must know, and a time both with and without
        // milliseconds.
        const QString typed = pg ? QStringLiteral("select 7::int2 as a, 70000::int4 as b, 9000000000::int8 as c, "
                                                  "2.5::float8 as d, 12.125::numeric(10,3) as e, 'Ab'::citext as f, "
                                                  "'x'::varchar(5) as g, "
                                                  "'2026-12-17 08:30:15.123'::timestamp(3) as h, "
                                                  "'2026-12-17 08:30:15'::timestamp(3) as h0, "
                                                  "'2026-12-17'::date as i, true as j, null::int4 as k, "
                                                  "null::citext as l, null::timestamp(3) as m, "
                                                  "cast(:t as text) as n, cast(:t as text) as o, cast(:z as text) as p")
                                 : QStringLiteral("select 7 as a, 2.5 as d, 'Ab' as f, '2026-12-17 08:30:15.123' as h, "
                                                  "null as k, :t as n, :t as o, :z as p");
        // An invalid QVariant is sent as NULL. The value for :t is given once, though the
        // statement uses it twice.
        const SqlParams params { { QStringLiteral("t"), nasty }, { QStringLiteral("z"), QVariant() } };
        // The ordinary way of reading gives the expected result; the same statement then goes
        // through Send() and Wait(), where Wait() is the call that takes the result.
        DbQuery opened(conn);
        opened.setSQL(typed);
        opened.setParams(params);
        opened.Open();
        DbQuery sent(conn);
        sent.setSQL(typed);
        sent.setParams(params);
        sent.Send();
        sent.Wait();
        QVERIFY(sent.Active());
        QCOMPARE(sent.fieldNames(), opened.fieldNames());
        QCOMPARE(sent.RecordCount(), 1);
        for (int c = 0; c < opened.fieldCount(); ++c) {
            const QVariant want = opened.value(0, c);
            const QVariant got = sent.value(0, c);
            const QByteArray field = opened.fieldNames()[c].toUtf8();
            // Type, null state and value are checked apart, because QVariant's == would accept
            // numbers of different types as equal. The field name is the message, so a failure
            // names the column.
            QVERIFY2(got.typeId() == want.typeId(), field.constData());
            QVERIFY2(got.isNull() == want.isNull(), field.constData());
            QVERIFY2(got == want, field.constData());
            // Two date-times are equal when they mean the same moment, whatever their time zone
            // setting, so the time specification needs a check of its own.
            if (want.typeId() == QMetaType::QDateTime)
                QVERIFY2(got.toDateTime().timeSpec() == want.toDateTime().timeSpec(), field.constData());
        }
        QCOMPARE(sent.AsString(QStringLiteral("n")), nasty);

        // Another statement while one is in flight: the first is finished
        // first, and both results arrive.
        DbQuery insert(conn);
        insert.setSQL(QStringLiteral("insert into OperationLog (OperateName, UserID) values (:n, 1)"));
        insert.setParams({ { QStringLiteral("n"), QStringLiteral("sent") } });
        // Not waited for yet; the plain insert after it uses the same connection while this result
        // is outstanding.
        insert.Send();
        addLog(pool, QStringLiteral("plain"));
        DbQuery counted(conn);
        counted.setSQL(QStringLiteral("select OperateName from OperationLog order by LogID"));
        counted.Send(); // a second one sent before the first was taken
        counted.Wait();
        QCOMPARE(counted.RecordCount(), 2);
        // The result was set aside while the later statements ran and is still there: one row
        // inserted.
        QCOMPARE(insert.Wait(), 1);
        // The row sent first has the lower LogID, so statements run in the order they were sent.
        QCOMPARE(counted.AsString(QStringLiteral("OperateName")), QStringLiteral("sent"));
        QVERIFY_THROWS_EXCEPTION(DbError, insert.Wait()); // taken once

        // In a batch a failed statement fails alone, with the server's
        // reason, and the batch goes on; a statement never waited for
        // leaves the connection usable.
        QVERIFY(conn->BeginTrans());
        DbQuery failing(conn);
        failing.setSQL(QStringLiteral("insert into NoSuchTable (a) values (:a)"));
        failing.setParams({ { QStringLiteral("a"), 1 } });
        // Send() does not report the failure; it is kept for Wait().
        failing.Send();
        QString reason;
        try {
            // Without an exception the reason would stay empty and the check below would fail, so
            // no separate failure call is needed.
            failing.Wait();
        } catch (const DbError& e) {
            reason = e.message();
        }
        QVERIFY(!failing.Active());
        QVERIFY2(reason.contains(QStringLiteral("NoSuchTable"), Qt::CaseInsensitive), qPrintable(reason));
        {
            // Destroyed without Wait(). The statement had been sent and is carried out all the
            // same, as the final count shows.
            DbQuery forgotten(conn);
            forgotten.setSQL(QStringLiteral("insert into OperationLog (OperateName, UserID) values ('forgotten', 1)"));
            forgotten.Send();
        }
        addLog(pool, QStringLiteral("after"));
        QVERIFY(conn->CommitTrans());
        // The four rows are "sent", "plain", "forgotten" and "after"; the failed insert added none
        // and did not undo its neighbours.
        QCOMPARE(countRows(pool, QStringLiteral("OperationLog")), 4);

        // A missing value fails at Wait, as Open fails.
        DbQuery missing(conn);
        missing.setSQL(QStringLiteral("select :nothere as x"));
        // Even an error that needs no server, such as the missing value, waits for Wait(), so
        // callers need to handle failures in that one place.
        missing.Send();
        QVERIFY_THROWS_EXCEPTION(DbError, missing.Wait());
        QVERIFY(boxes.shown().isEmpty());
    }

    void storedDateTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: stays text
        QTest::newRow("stored form") << QStringLiteral("2026-12-17 08:30:15.123")
                                     << QDateTime(QDate(2026, 12, 17), QTime(8, 30, 15, 123));
        QTest::newRow("leap day") << QStringLiteral("2024-02-29 23:59:59.999")
                                  << QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
        // 2023 is no leap year, so the shape is right but the day does not exist; such text must
        // not be moved on to March 1.
        QTest::newRow("no such day") << QStringLiteral("2023-02-29 00:00:00.000") << QDateTime();
        QTest::newRow("no such hour") << QStringLiteral("2023-01-01 24:00:00.000") << QDateTime();
        QTest::newRow("other shape") << QStringLiteral("2023/01/01 00:00:00.000") << QDateTime();
        // One digit too few in the hour and one too many at the end, so the length is still 23
        // characters. The position of each sign has to be checked, not just the length.
        QTest::newRow("a digit short") << QStringLiteral("2023-01-01 0:00:00.0000") << QDateTime();
        // Also exactly 23 characters long, like a stored date-time: an ordinary part number must
        // not be taken for one.
        QTest::newRow("part number") << QStringLiteral("STM32F103C8T6-TR-REEL01") << QDateTime();
    }
    void storedDateTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        // Only a column that holds date-times is read as one.
        QCOMPARE(SqlDialect::fromDbValue(DbBackend::SQLite, text, false), QVariant(text));
        const QVariant v = SqlDialect::fromDbValue(DbBackend::SQLite, text, true);
        // Text that is no valid date-time comes back unchanged, so a bad value in a date-time
        // column is still shown and not lost.
        if (!expected.isValid()) {
            QCOMPARE(v.typeId(), int(QMetaType::QString));
            QCOMPARE(v.toString(), text);
            return;
        }
        QCOMPARE(v.toDateTime(), expected);
        // Writing is the exact reverse of reading: the same 23 characters come out again.
        QCOMPARE(SqlDialect::dateTimeText(expected), text);
    }

    // A text that looks like a stored date-time stays text; columns that
    // hold date-times read as date-times, also when computed and named as
    // one.
    void dateTimeShapedText_data() { TestDb::addBackendRows(); }
    void dateTimeShapedText()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        ScriptedAnswerer boxes;
        // Text and time stamp mean the same moment and, on SQLite, are stored with the same
        // characters. Just the column can tell them apart.
        const QString shaped = QStringLiteral("2024-01-05 10:00:00.000");
        const QDateTime stamp(QDate(2024, 1, 5), QTime(10, 0));
        QCOMPARE(
            pool.ExecAnSql(QStringLiteral("insert into OperationLog (OperateName, OldData, CreateTime, UserID) "
                                          "values (:n, :o, :t, 1)"),
                { { QStringLiteral("n"), shaped }, { QStringLiteral("o"), shaped }, { QStringLiteral("t"), stamp } }),
            1);

        struct Case {
            const char* sql;
            const char* field;
            bool isStamp;
        };
        // A column taken straight from a table goes by what it holds, so OldData renamed to
        // CreateTime stays text. A computed column has no such origin and goes by its name:
        // max(CreateTime) named CreateTime is a date-time, max(OldData) named OldData is not. The
        // subquery keeps the type of the column it passes on.
        const Case cases[] = {
            { "select OperateName, CreateTime from OperationLog", "OperateName", false },
            { "select OperateName, CreateTime from OperationLog", "CreateTime", true },
            { "select * from OperationLog", "OldData", false },
            { "select OldData as Memo from OperationLog", "Memo", false },
            { "select OldData as CreateTime from OperationLog", "CreateTime", false },
            { "select max(OldData) as OldData from OperationLog", "OldData", false },
            { "select max(CreateTime) as CreateTime from OperationLog", "CreateTime", true },
            { "select x.CreateTime from (select CreateTime from OperationLog) x", "CreateTime", true },
        };
        for (const Case& c : cases) {
            auto q = pool.OpenDataset(QString::fromLatin1(c.sql));
            QVERIFY2(q->Active(), c.sql);
            const QVariant v = q->FieldValue(QString::fromLatin1(c.field));
            if (c.isStamp) {
                QCOMPARE(q->AsDateTime(QString::fromLatin1(c.field)), stamp);
                // AsDateTime could convert a text as well, so the type of the raw value is checked
                // too.
                QVERIFY2(v.typeId() == QMetaType::QDateTime, c.sql);
            } else {
                QVERIFY2(v.typeId() == QMetaType::QString, c.sql);
                QCOMPARE(q->AsString(QString::fromLatin1(c.field)), shaped);
            }
            q->Close();
        }
        QVERIFY(boxes.shown().isEmpty());
    }

    // A text value holding U+0000 never reaches the database: a statement
    // fails with a clear message, a bulk insert stores none of its rows.
    void nulCharRefused_data() { TestDb::addBackendRows(); }
    void nulCharRefused()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        TBaseDbMrg& pool = *module->DBOperate;
        ScriptedAnswerer boxes;
        // Three characters with U+0000 in the middle. Handled as a C string it would end after the
        // "a" and be stored shortened.
        const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        const QString insert = QStringLiteral("insert into OperationLog (OperateName, UserID) values (:n, 1)");
        QCOMPARE(pool.ExecAnSql(insert, { { QStringLiteral("n"), nul } }), -1);
        // The user reads a plain sentence; the class and the driver's words
        // go to the day log.
        QFile dayLog(TDebugLogFile(platform::programFolder()).fileName());
        // The first failing call may already have written its line, so the search below starts at
        // this point and sees just what the second call adds.
        const qint64 logged = dayLog.size();
        QCOMPARE(pool.ExecAnSql(insert, { { QStringLiteral("n"), nul } }, TBaseDbMrg::OnError::ShowBox), -1);
        QVERIFY(dayLog.open(QIODevice::ReadOnly));
        dayLog.seek(logged);
        QVERIFY(QString::fromUtf8(dayLog.readAll())
                    .contains(QStringLiteral("DbError:异常类型<DbError>;") + SqlDialect::nulCharError()));
        dayLog.close();
        QCOMPARE(
            boxes.texts(), QStringList { QStringLiteral("输入的文字中含有无法保存的空字符(U+0000)，请删去后再试") });
        // Emptied so that the next comparison sees the box of OpenDataset alone.
        boxes.clear();
        // The character is refused as a search value too, although nothing would be stored.
        auto q = pool.OpenDataset(QStringLiteral("select count(*) as n from OperationLog where OperateName = :n"),
            { { QStringLiteral("n"), nul } });
        QVERIFY(!q->Active());
        QCOMPARE(
            boxes.texts(), QStringList { QStringLiteral("输入的文字中含有无法保存的空字符(U+0000)，请删去后再试") });

        DbQuery sent(pool.GetConn());
        sent.setSQL(insert);
        sent.setParams({ { QStringLiteral("n"), nul } });
        // The refusal is held back here and raised by Wait(), like other failures of a statement
        // sent ahead.
        sent.Send();
        try {
            sent.Wait();
            QFAIL("sent ahead and stored");
        } catch (const DbError& e) {
            QCOMPARE(exceptionMessage(e), SqlDialect::nulCharError());
        }

        const QList<BulkRows::Column> columns { { QStringLiteral("operatename"), BulkRows::Type::Text },
            { QStringLiteral("userid"), BulkRows::Type::Int } };
        // One row and several rows are both tried. The bad text stands in the last row, so with
        // three rows two good ones come before it and must not be stored either.
        for (int rows : { 1, 3 }) {
            QList<QVariantList> list;
            for (int i = 0; i < rows; ++i)
                list << QVariantList { i == rows - 1 ? nul : QStringLiteral("ok"), 1 };
            QString error;
            // Calls the bulk insert directly and not through the pool, because this way the error
            // text is handed back.
            QCOMPARE(BulkRows::insert(*pool.GetConn(), QStringLiteral("OperationLog"), columns, list, &error), -1);
            QCOMPARE(error, SqlDialect::nulCharError());
        }
        // Covers all attempts above: none of them left a row.
        QCOMPARE(countRows(pool, QStringLiteral("OperationLog")), 0);
    }

    void reconnectReplacesPool_data() { TestDb::addBackendRows(); }
    void reconnectReplacesPool()
    {
        TestDb db(TestDb::currentBackend());
        REQUIRE_DB(db);
        auto module = db.connect();
        addLog(*module->DBOperate, QStringLiteral("kept"));
        // Left open on purpose, so that a query of the old pool is still in use when the pool is
        // replaced.
        auto held = module->DBOperate->OpenDataset(QStringLiteral("select OperateName from OperationLog"));

        // A close of the main connection opens it again with a new pool.
        module->ADOConnection1->Close();
        QVERIFY(module->ADOConnection1->Connected());
        QVERIFY(module->DBOperate);
        // The new pool starts without queries and does not take over the one still held.
        QCOMPARE(module->DBOperate->PoolCount(), 0);
        // The query handed out by the old pool still reads its rows and
        // no longer reaches a connection.
        QCOMPARE(held->AsString(QStringLiteral("OperateName")), QStringLiteral("kept"));
        QVERIFY(held->Connection() == nullptr);
        // The rows already read stay usable, but running the query again fails. It does not move
        // over to the new connection by itself.
        QVERIFY_THROWS_EXCEPTION(DbError, held->Open());
        // Closing must still work, although the pool the query would return to is gone.
        held->Close();
        QCOMPARE(countRows(*module->DBOperate, QStringLiteral("OperationLog")), 1);

        // Once shutdown has begun, a close stays a close.
        module->beginShutdown();
        // Without the call before it, this close would open the connection again, as it did above,
        // and the program could not let go of its database.
        module->ADOConnection1->Close();
        QVERIFY(!module->ADOConnection1->Connected());
    }

    // Needs no test database, so there are no back end rows: each connection string is wrong in
    // itself and must end in a DbError.
    void connectFailures()
    {
        DbConnection c;
        // The number after the comma is the port, and port 1 is one where no database server is
        // expected to answer.
        c.setConnectionString(QStringLiteral("Provider=postgresql;User ID=sa;Password=x;Data Source=127.0.0.1,1"));
        QVERIFY_THROWS_EXCEPTION(DbError, c.Open());
        QVERIFY(!c.Connected());
        // The same connection object is tried again after a failure, now with a port that is no
        // number.
        c.setConnectionString(
            QStringLiteral("Provider=postgresql;User ID=sa;Password=x;Data Source=127.0.0.1,notaport"));
        QVERIFY_THROWS_EXCEPTION(DbError, c.Open());
        // SQLite creates a missing file but not a missing folder, so the path has to lead through
        // a folder that does not exist.
        c.setConnectionString(QStringLiteral("Provider=sqlite;Data Source=/nonexistent-folder/x/doVerud.db"));
        QVERIFY_THROWS_EXCEPTION(DbError, c.Open());
    }

    void wrongLogin()
    {
        if (!TestDb::backends().contains(DbBackend::PostgreSQL))
            QSKIP("PostgreSQL test server not expected");
        DbConnection c;
        // Just the password is changed, so the refusal comes from the login and not from a server
        // that cannot be reached.
        c.setConnectionString(TestDb::pgConnectionString(QStringLiteral("postgres"))
                                  .replace(QStringLiteral("Password=sdtest"), QStringLiteral("Password=wrong")));
        QVERIFY_THROWS_EXCEPTION(DbError, c.Open());
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("positional");
        // A name used twice is listed once and keeps its number: both places of :a become $1, and
        // :b becomes $2.
        QTest::newRow("plain") << "select * from t where a = :a and b = :b and c = :a" << QStringList { "a", "b" }
                               << "select * from t where a = $1 and b = $2 and c = $1";
        // Colons inside single or double quotes belong to the text or the name and are left alone.
        QTest::newRow("quoted") << "select ':x', \":y\" from t where z = :z" << QStringList { "z" }
                                << "select ':x', \":y\" from t where z = $1";
        // A double colon is a PostgreSQL cast and no placeholder. A name may contain digits and
        // underscores.
        QTest::newRow("cast") << "select a::text from t where b = :b_1" << QStringList { "b_1" }
                              << "select a::text from t where b = $1";
        QTest::newRow("none") << "create table t (a int)" << QStringList {} << "create table t (a int)";
        // A comment hides placeholders up to the end of its line; :yes on the next line counts
        // again and becomes $1.
        QTest::newRow("comment") << "select 1 -- :no\n, :yes" << QStringList { "yes" } << "select 1 -- :no\n, $1";
    }
    void placeholders()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        QFETCH(QString, positional);
        QCOMPARE(DbQuery::placeholderNames(sql), names);
        QStringList order;
        QCOMPARE(DbQuery::positionalSql(sql, &order), positional);
        // The order list tells which value belongs to which number, its first name being $1. It
        // must agree with placeholderNames, or values would be bound to the wrong places.
        QCOMPARE(order, names);
    }
};

// Creates the full application object, as the message box types used here belong to the widgets
// library.
QTEST_MAIN(TestQueryPool)
#include "tst_querypool.moc"
