#include "core/db/OrderListIndexes.h"

#include "core/Errors.h"
#include "core/db/DbConnection.h"
#include "core/db/IndexUpkeep.h"

#include <QHash>

namespace
{

/// An index on (`column`, `key`) of `table` that serves a title click on
/// the column; PostgreSQL keeps blank values of the column first, as the
/// tabs sort them ("asc nulls first", "desc nulls last"), which a plain
/// index serves in neither direction. `column` may be an expression of the
/// table's columns, written as the list sorts by it.
struct SortIndex {
    QString name;
    const char* table;
    QString column;
    const char* key;
    bool postgresOnly;
};

/// The columns of both tabs that have one: the list's first rows in a
/// column's order are read along it and stop at the first screen; a few
/// serve filters. SQLite's indexes on the order number and the collection
/// date (`BaseSchema`) end in the row key already, so they serve there.
const QList<SortIndex>& sortIndexes()
{
    static const QList<SortIndex> indexes = [] {
        QList<SortIndex> i {
            { QStringLiteral("ix_salesorderdetail_model"), "SalesOrderDetail", QStringLiteral("PModel"), "SalesOrderDetailID", false },
            { QStringLiteral("ix_instockorderdetail_model"), "InStockOrderDetail", QStringLiteral("PModel"), "InStockDetailID", false },
            { QStringLiteral("ix_salesorder_company"), "SalesOrder", QStringLiteral("CompanyName"), "SalesOrderID", false },
            { QStringLiteral("ix_instockorder_company"), "InStockOrder", QStringLiteral("CompanyName"), "InStockID", false },
            { QStringLiteral("ix_instockorder_date"), "InStockOrder", QStringLiteral("InStockDate"), "InStockID", false },
            // The sales list's own order (creation time, blank last) has its
            // index already; a click on the date column wants blank first.
            { QStringLiteral("ix_salesorder_createdfirst"), "SalesOrder", QStringLiteral("CreateTime"), "SalesOrderID", true },
            { QStringLiteral("ix_salesorder_codefirst"), "SalesOrder", QStringLiteral("OrderCode"), "SalesOrderID", true },
            { QStringLiteral("ix_instockorder_codefirst"), "InStockOrder", QStringLiteral("OrderCode"), "InStockID", true },
            { QStringLiteral("ix_salesorder_duefirst"), "SalesOrder", QStringLiteral("recvmoneydate"), "SalesOrderID", true },
            { QStringLiteral("ix_salesorder_companycode"), "SalesOrder", QStringLiteral("CompanyCode"), "SalesOrderID", false },
            { QStringLiteral("ix_instockorder_companycode"), "InStockOrder", QStringLiteral("CompanyCode"), "InStockID", false },
            { QStringLiteral("ix_salesorder_seller"), "SalesOrder", QStringLiteral("SalesUserName"), "SalesOrderID", false },
            { QStringLiteral("ix_instockorder_buyer"), "InStockOrder", QStringLiteral("BuyerUserName"), "InStockID", false },
            { QStringLiteral("ix_salesorder_adder"), "SalesOrder", QStringLiteral("AddUserName"), "SalesOrderID", false },
            { QStringLiteral("ix_instockorder_adder"), "InStockOrder", QStringLiteral("AddUserName"), "InStockID", false },
            { QStringLiteral("ix_salesorder_salesstate"), "SalesOrder", OrderListColumns::salesStateText(QString()), "SalesOrderID",
                false },
            { QStringLiteral("ix_salesorder_paystate"), "SalesOrder", OrderListColumns::payStateText(QString()), "SalesOrderID",
                false },
            // Filters by a whole value of the order (contact; the
            // supplier's phone and fax): without them every order of the
            // range was compared (on PostgreSQL as citext, 80 ms and more).
            { QStringLiteral("ix_salesorder_linkman"), "SalesOrder", QStringLiteral("Linkman"), "SalesOrderID", false },
            { QStringLiteral("ix_instockorder_linkman"), "InStockOrder", QStringLiteral("Linkman"), "InStockID", false },
            { QStringLiteral("ix_instockorder_phone"), "InStockOrder", QStringLiteral("Phone"), "InStockID", false },
            { QStringLiteral("ix_instockorder_fax"), "InStockOrder", QStringLiteral("Fax"), "InStockID", false },
        };
        // Lines, PostgreSQL only: on SQLite every index of the lines made
        // saving a sales order of six lines dearer (eight of them: 2.9 ms
        // became 5.1 ms), and a click on such a column there stays as it
        // was. Brand, package and date code have none: their
        // values are shared by thousands of lines, which the list orders by
        // their order's key, so along an index the whole first value is
        // read and sorted all the same (no faster than without one).
        const char* const shared[] = { "PQuantity", "PCostPrice", "PPrice" };
        const std::pair<const char*, const char*> amounts[] = { { "PaymentAmount", "PayAmount" },
            { "PaymentTaxAmount", "PayTaxAmount" } };
        const auto line = [](const char* table, const char* prefix, const QString& column, const char* key) {
            return SortIndex { QStringLiteral("ix_%1_%2").arg(QLatin1String(prefix), column.toLower()), table, column,
                key, true };
        };
        for (const char* c : shared) {
            i << line("SalesOrderDetail", "salesorderdetail", QLatin1String(c), "SalesOrderDetailID");
            i << line("InStockOrderDetail", "instockorderdetail", QLatin1String(c), "InStockDetailID");
        }
        for (const auto& [sales, purchase] : amounts) {
            i << line("SalesOrderDetail", "salesorderdetail", QLatin1String(sales), "SalesOrderDetailID");
            i << line("InStockOrderDetail", "instockorderdetail", QLatin1String(purchase), "InStockDetailID");
        }
        i << line("InStockOrderDetail", "instockorderdetail", QStringLiteral("StoreLocation"), "InStockDetailID");
        return i;
    }();
    return indexes;
}

/// PostgreSQL: the sales order number folded as citext compares it, for
/// the number filter's range (citext has no pattern operator class).
const char* const kFoldedCodeIndex = "ix_salesorder_code_folded";

const QStringList kOrderTables { QStringLiteral("salesorder"), QStringLiteral("salesorderdetail"),
    QStringLiteral("instockorder"), QStringLiteral("instockorderdetail") };

const char* const kLineFields[] = { "PModel", "PProductor", "PPackage", "PProductDate" };

QString trigramIndexName(const char* field)
{
    return QStringLiteral("ix_salesorderdetail_%1_trgm").arg(QString::fromLatin1(field).toLower());
}

QStringList createStatements(DbBackend backend)
{
    const bool postgres = backend == DbBackend::PostgreSQL;
    QStringList s;
    if (postgres)
        s << QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm");
    for (const SortIndex& i : sortIndexes()) {
        if (!postgres && i.postgresOnly)
            continue;
        const bool expression = i.column.contains(QLatin1Char(' '));
        s << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3%4, %5)")
                 .arg(i.name, QLatin1String(i.table),
                     expression ? QLatin1Char('(') + i.column + QLatin1Char(')') : i.column,
                     postgres ? QStringLiteral(" NULLS FIRST") : QString(), QLatin1String(i.key));
    }
    if (postgres) {
        s << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON SalesOrder (lower(OrderCode::text) text_pattern_ops)")
                 .arg(QLatin1String(kFoldedCodeIndex));
        // The lists read a screen of rows along an index and stop; with
        // workers the planner overshot (each worker walks its share, and
        // the leader merges) and the first rows took 200 ms and more
        // instead of 15. A whole list read serially took as long as with
        // workers.
        // Set once: the change takes a lock that waits for a vacuum of the
        // table, and the upgrade runs at every start.
        for (const QString& table : kOrderTables)
            s << QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_class WHERE oid = '%1'::regclass AND "
                                "'parallel_workers=0' = ANY (coalesce(reloptions, '{}'))) THEN ALTER TABLE %1 SET "
                                "(parallel_workers = 0); END IF; END $$")
                     .arg(table);
    }
    if (postgres)
        for (const char* field : kLineFields)
            s << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON SalesOrderDetail USING gin "
                                "(lower(%2::text) gin_trgm_ops)")
                     .arg(trigramIndexName(field), QLatin1String(field));
    return s;
}

/// The plain indexes, by name (the SQLite search table apart).
QStringList indexNames(DbBackend backend)
{
    const bool postgres = backend == DbBackend::PostgreSQL;
    QStringList names;
    for (const SortIndex& i : sortIndexes())
        if (postgres || !i.postgresOnly)
            names << i.name;
    if (postgres)
        names << QLatin1String(kFoldedCodeIndex);
    if (postgres)
        for (const char* field : kLineFields)
            names << trigramIndexName(field);
    return names;
}

bool hasSearchTable(DbConnection& connection)
{
    return IndexUpkeep::hasTable(connection, QStringLiteral("SalesOrderDetail_search"));
}

/// The FTS5 table over the sales lines' product columns (external
/// content: only the trigram index, the rows stay in the line table) and
/// the triggers that keep it current.
void ensureSearchTable(DbConnection& connection)
{
    if (hasSearchTable(connection))
        return;
    const QString columns = QStringLiteral("PModel, PProductor, PPackage, PProductDate");
    const QString newValues = QStringLiteral("new.PModel, new.PProductor, new.PPackage, new.PProductDate");
    const QString oldValues = QStringLiteral("old.PModel, old.PProductor, old.PPackage, old.PProductDate");
    DbTransaction t(connection);
    connection.executeDirect(QStringLiteral("CREATE VIRTUAL TABLE SalesOrderDetail_search USING fts5(%1, "
                                            "content='SalesOrderDetail', content_rowid='SalesOrderDetailID', "
                                            "tokenize='trigram')")
                                 .arg(columns));
    const QString add
        = QStringLiteral("INSERT INTO SalesOrderDetail_search (rowid, %1) VALUES (new.SalesOrderDetailID, %2);")
              .arg(columns, newValues);
    const QString remove = QStringLiteral("INSERT INTO SalesOrderDetail_search (SalesOrderDetail_search, rowid, %1) "
                                          "VALUES ('delete', old.SalesOrderDetailID, %2);")
                               .arg(columns, oldValues);
    connection.executeDirect(
        QStringLiteral("CREATE TRIGGER SalesOrderDetail_search_ai AFTER INSERT ON SalesOrderDetail BEGIN %1 END")
            .arg(add));
    connection.executeDirect(
        QStringLiteral("CREATE TRIGGER SalesOrderDetail_search_ad AFTER DELETE ON SalesOrderDetail BEGIN %1 END")
            .arg(remove));
    connection.executeDirect(QStringLiteral("CREATE TRIGGER SalesOrderDetail_search_au AFTER UPDATE OF %1, "
                                            "SalesOrderDetailID ON SalesOrderDetail BEGIN %2 %3 END")
                                 .arg(columns, remove, add));
    connection.executeDirect(
        QStringLiteral("INSERT INTO SalesOrderDetail_search (SalesOrderDetail_search) VALUES ('rebuild')"));
    if (!t.commit())
        throw DbError(connection.lastError());
}

} // namespace

bool EnsureOrderListIndexes(DbConnection& connection, QString* error)
{
    try {
        const bool postgres = connection.backend() == DbBackend::PostgreSQL;
        QHash<QString, QString> before;
        if (postgres)
            before = IndexUpkeep::definitions(connection, kOrderTables);
        for (const QString& sql : createStatements(connection.backend()))
            connection.executeDirect(sql);
        if (!postgres) {
            ensureSearchTable(connection);
            return true;
        }
        IndexUpkeep::analyzeChanged(connection, kOrderTables, before);
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = exceptionMessage(e);
        return false;
    }
}

bool DropOrderListIndexes(DbConnection& connection, QString* error)
{
    try {
        const DbBackend backend = connection.backend();
        if (backend == DbBackend::SQLite) {
            for (const char* trigger : { "ai", "ad", "au" })
                connection.executeDirect(
                    QStringLiteral("DROP TRIGGER IF EXISTS SalesOrderDetail_search_%1").arg(QLatin1String(trigger)));
            connection.executeDirect(QStringLiteral("DROP TABLE IF EXISTS SalesOrderDetail_search"));
        }
        for (const QString& name : indexNames(backend))
            connection.executeDirect(QStringLiteral("DROP INDEX IF EXISTS %1").arg(name));
        if (backend == DbBackend::PostgreSQL)
            for (const QString& table : kOrderTables)
                connection.executeDirect(QStringLiteral("ALTER TABLE %1 RESET (parallel_workers)").arg(table));
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = exceptionMessage(e);
        return false;
    }
}

QStringList OrderListIndexNames(DbBackend backend)
{
    QStringList names = indexNames(backend);
    if (backend == DbBackend::SQLite)
        names << QStringLiteral("SalesOrderDetail_search");
    return names;
}

namespace OrderListColumns
{

QString salesStateText(const QString& prefix)
{
    return QStringLiteral("case when %1SalesStatus = 1 then '已出库' else '未出库' end").arg(prefix);
}

QString payStateText(const QString& prefix)
{
    return QStringLiteral("case when %1PayStatus = 1 then '全收' when %1PayStatus = 2 then '未收' else '未收全' end")
        .arg(prefix);
}

} // namespace OrderListColumns

namespace OrderLineSearch
{

Contains containsCondition(DbConnection& connection, const QString& field, const QString& text, const QString& name)
{
    Contains c;
    const QString pattern = QLatin1Char('%') + SqlDialect::escapeLike(text) + QLatin1Char('%');
    c.params.insert(name, pattern);
    if (connection.backend() == DbBackend::PostgreSQL) {
        // The trigram index hands over no line before it has collected
        // every line that holds the fragment; for a common fragment the
        // list's own order, which stops at its first screen, is sooner.
        // How common: its share of the first lines of the table.
        DbQuery q(&connection);
        q.setSQL(QStringLiteral("select count(*) from (select %1 from SalesOrderDetail limit :n) s "
                                "where s.%1 like :p escape '\\'")
                     .arg(field));
        q.setParams({ { QStringLiteral("n"), kSampleLines }, { QStringLiteral("p"), pattern } });
        bool common = false;
        try {
            q.Open();
            common = !q.IsEmpty() && q.value(0, 0).toInt() >= kCommonInSample;
        } catch (const std::exception&) {
            common = false;
        }
        // Written as the trigram index is (citext's LIKE folds the same
        // way), or so that no index of the column serves it. The planner
        // counts a LIKE on citext as one line in 200 whatever it holds, and
        // for so few lines it read every line of the year with the
        // condition, then their orders, then sorted: hundreds of ms. A
        // common fragment's test is one it cannot see into (counted as half
        // the lines), so it reads the list in its own order, which stops at
        // the first screen; the lines it finds are the same.
        c.sql = common ? QStringLiteral("coalesce(d.%1 like :%2 escape '\\', false)").arg(field, name)
                       : QStringLiteral("lower(d.%1::text) like lower(:%2) escape '\\'").arg(field, name);
        return c;
    }
    c.sql = QStringLiteral("d.%1 like :%2 escape '\\'").arg(field, name);
    // The trigram index holds whole Unicode characters: a shorter fragment
    // is in none of its entries.
    if (text.toUcs4().size() < 3 || !hasSearchTable(connection))
        return c;
    QString phrase = text;
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    const QString match = field + QStringLiteral(" : \"") + phrase + QLatin1Char('"');
    // How many lines hold the fragment, counted no further than "few".
    DbQuery q(&connection);
    q.setSQL(QStringLiteral("select count(*) from (select 1 from SalesOrderDetail_search where "
                            "SalesOrderDetail_search match :m limit :n)"));
    q.setParams({ { QStringLiteral("m"), match }, { QStringLiteral("n"), kFewLines + 1 } });
    try {
        q.Open();
    } catch (const std::exception&) {
        return c; // the plain condition still finds the rows
    }
    if (q.IsEmpty() || q.value(0, 0).toInt() > kFewLines)
        return c;
    const QString f = name + QStringLiteral("_fts");
    c.sql = QStringLiteral("(d.SalesOrderDetailID in (select rowid from SalesOrderDetail_search where "
                           "SalesOrderDetail_search match :%1) and %2)")
                .arg(f, c.sql);
    c.params.insert(f, match);
    c.fewLines = true;
    return c;
}

Contains salesNumberCondition(DbConnection& connection, const QString& prefix, const QString& name, int fewOrders)
{
    const bool postgres = connection.backend() == DbBackend::PostgreSQL;
    Contains c;
    const QString like = QStringLiteral("h.OrderCode like :%1 escape '\\'").arg(name);
    c.params.insert(name, SqlDialect::escapeLike(prefix) + QLatin1Char('%'));
    // Read in the list's own order: SQLite kept from bounding the number
    // index by the LIKE's fixed start (a unary plus), PostgreSQL from
    // counting a LIKE on citext as one order in 200 (a test it cannot see
    // into counts as half).
    c.sql = postgres ? QStringLiteral("coalesce(%1, false)").arg(like) : QLatin1Char('+') + like;
    // The bounds: the prefix itself and the prefix with its last character
    // one higher. Both back ends fold letters (NOCASE its ASCII letters,
    // citext through lower()) the same way in the bounds and the column, so
    // the numbers that start with the prefix lie between the bounds; a last
    // character that folding changes would move the upper bound.
    if (prefix.isEmpty())
        return c;
    const QChar last = prefix.back();
    if (last.unicode() >= 0x7F || last.isLetter() || last.unicode() < 0x20)
        return c;
    QString above = prefix;
    above.back() = QChar(last.unicode() + 1);
    SqlParams params = c.params;
    params.insert(name + QStringLiteral("_lo"), prefix);
    params.insert(name + QStringLiteral("_hi"), above);
    const QString range = (postgres ? QStringLiteral("lower(h.OrderCode::text) ~>=~ lower(:%1_lo) and "
                                                     "lower(h.OrderCode::text) ~<~ lower(:%1_hi)")
                                    : QStringLiteral("h.OrderCode >= :%1_lo and h.OrderCode < :%1_hi"))
                              .arg(name);
    // How many orders the range holds, counted no further than "few".
    DbQuery q(&connection);
    q.setSQL(QStringLiteral("select count(*) from (select 1 from SalesOrder h where %1 limit :sd_few) s").arg(range));
    SqlParams count = params;
    count.remove(name);
    count.insert(QStringLiteral("sd_few"), fewOrders + 1);
    q.setParams(count);
    try {
        q.Open();
    } catch (const std::exception&) {
        return c; // the list's own order still finds the rows
    }
    if (q.IsEmpty() || q.value(0, 0).toInt() > fewOrders)
        return c;
    c.sql = QStringLiteral("(%1 and %2)").arg(range, like);
    c.params = params;
    return c;
}

} // namespace OrderLineSearch
