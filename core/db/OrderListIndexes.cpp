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
/// index serves in neither direction.
struct SortIndex {
    const char* name;
    const char* table;
    const char* column;
    const char* key;
    bool postgresOnly;
};

const SortIndex kSortIndexes[] = {
    { "ix_salesorderdetail_model", "SalesOrderDetail", "PModel", "SalesOrderDetailID", false },
    { "ix_instockorderdetail_model", "InStockOrderDetail", "PModel", "InStockDetailID", false },
    { "ix_salesorder_company", "SalesOrder", "CompanyName", "SalesOrderID", false },
    { "ix_instockorder_company", "InStockOrder", "CompanyName", "InStockID", false },
    { "ix_instockorder_date", "InStockOrder", "InStockDate", "InStockID", false },
    // The sales list's own order (creation time, blank last) has its index
    // already; a click on the date column wants blank first.
    { "ix_salesorder_createdfirst", "SalesOrder", "CreateTime", "SalesOrderID", true },
};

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
    for (const SortIndex& i : kSortIndexes)
        if (postgres || !i.postgresOnly)
            s << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3%4, %5)")
                     .arg(QLatin1String(i.name), QLatin1String(i.table), QLatin1String(i.column),
                         postgres ? QStringLiteral(" NULLS FIRST") : QString(), QLatin1String(i.key));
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
    for (const SortIndex& i : kSortIndexes)
        if (postgres || !i.postgresOnly)
            names << QLatin1String(i.name);
    if (postgres)
        for (const char* field : kLineFields)
            names << trigramIndexName(field);
    return names;
}

const QStringList kOrderTables { QStringLiteral("salesorder"), QStringLiteral("salesorderdetail"),
    QStringLiteral("instockorder"), QStringLiteral("instockorderdetail") };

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
        // way), or so that no index of the column serves it.
        c.sql = common ? QStringLiteral("d.%1 like :%2 escape '\\'").arg(field, name)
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

} // namespace OrderLineSearch
