/*
 * Creates and drops the database indexes behind the stock search and builds the keyword conditions
 * that use them. On both back ends a list of repeatable CREATE statements runs first; SQLite then
 * gets the ic_search table with its triggers, while PostgreSQL gets fresh statistics when the
 * number of its expression indexes changed. The conditions must be spelled as the indexes are:
 * lower(column::text) on PostgreSQL, nocase comparison or LIKE on SQLite. A contains search on
 * SQLite checks for ic_search at the time of the call and works by LIKE alone without it.
 */
#include "core/StockSearchIndexes.h"

#include "core/DbConnection.h"
#include "core/Errors.h"

#include <QSqlQuery>

namespace
{

// Statements that create the indexes; each one may run again safely.
QStringList createStatements(DbBackend backend)
{
    QStringList s;
    if (backend == DbBackend::SQLite) {
        // NOCASE indexes: equality and LIKE 'abc%' (case-insensitive LIKE
        // uses an index only when it is NOCASE).
        s << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ic_tpmodel ON ic (PModel COLLATE NOCASE)")
          << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ic_ReplaceModel ON ic (ReplaceModel COLLATE NOCASE)");
    } else {
        // The extension has to come first: the gin_trgm_ops operator class of the last two indexes
        // in this branch belongs to it.
        s << QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm")
          << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ic_tpmodel ON ic (PModel)")
          << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ic_ReplaceModel ON ic (ReplaceModel)")
          // citext has no pattern or trigram operator class: the searches
          // compare lower(column::text), and these index that expression.
          << QStringLiteral(
                 "CREATE INDEX IF NOT EXISTS ix_ic_pmodel_lower ON ic (lower(PModel::text) text_pattern_ops)")
          << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ic_replacemodel_lower ON ic "
                            "(lower(ReplaceModel::text) text_pattern_ops)")
          << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ic_pmodel_trgm ON ic USING gin "
                            "(lower(PModel::text) gin_trgm_ops)")
          << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ic_replacemodel_trgm ON ic USING gin "
                            "(lower(ReplaceModel::text) gin_trgm_ops)");
    }
    // Lookups by GUID and the keys the stock list joins on.
    s << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ic_icguid ON ic (ICGUID)")
      << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_iclack_icguid ON IClack (ICGUID)")
      << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_salesorderdetail_part ON SalesOrderDetail "
                        "(PModel, PProductor, PPackage, PProductDate)")
      << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_salesorder_guid ON SalesOrder (SalesOrderGUID)")
      << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_quoteprice_part ON QuotePrice "
                        "(PModel, PProductor, PPackage, PProductDate)")
      << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_customer_code ON Customer (CompanyCode)")
      << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ichistory_user ON ICHistory (AddUserID, Createtime)");
    return s;
}

// These names repeat the ones in createStatements, so an index added there needs its name here or
// in kOtherIndexes to be dropped again. The list mixes both back ends; the drop uses IF EXISTS and
// passes over names the current one does not have.
const char* const kKeywordIndexes[] = { "ix_ic_tpmodel", "ix_ic_ReplaceModel", "ix_ic_pmodel_lower",
    "ix_ic_replacemodel_lower", "ix_ic_pmodel_trgm", "ix_ic_replacemodel_trgm" };
const char* const kOtherIndexes[] = { "ix_ic_icguid", "ix_iclack_icguid", "ix_salesorderdetail_part",
    "ix_salesorder_guid", "ix_quoteprice_part", "ix_customer_code", "ix_ichistory_user" };

/// How many of the keyword indexes exist (PostgreSQL).
int keywordIndexCount(DbConnection& connection)
{
    // Counts the four indexes on lower(column) and leaves out the two plain ones, as only an
    // indexed expression needs statistics of its own. A failed query gives -1, which differs from
    // any real count.
    QSqlQuery q(connection.database());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM pg_indexes WHERE tablename = 'ic' AND indexname IN "
                               "('ix_ic_pmodel_lower', 'ix_ic_replacemodel_lower', 'ix_ic_pmodel_trgm', "
                               "'ix_ic_replacemodel_trgm')"))
        || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool hasSearchTable(DbConnection& connection)
{
    QSqlQuery q(connection.database());
    return q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'ic_search'"))
        && q.next();
}

// The FTS5 table over `ic` (external content: it holds only the trigram
// index, the rows stay in `ic`), and the triggers that keep it current.
void ensureSearchTable(DbConnection& connection)
{
    // The table stands for its triggers too: they are created in the same transaction, so finding
    // the table is enough to skip the whole setup.
    if (hasSearchTable(connection))
        return;
    DbTransaction t(connection);
    connection.executeDirect(QStringLiteral(
        "CREATE VIRTUAL TABLE ic_search USING fts5(PModel, ReplaceModel, content='ic', content_rowid='ICID', "
        "tokenize='trigram')"));
    connection.executeDirect(QStringLiteral(
        "CREATE TRIGGER ic_search_ai AFTER INSERT ON ic BEGIN "
        "INSERT INTO ic_search (rowid, PModel, ReplaceModel) VALUES (new.ICID, new.PModel, new.ReplaceModel); END"));
    // With external content FTS5 cannot look up what a vanished row contained, so the 'delete'
    // command must be given the old texts exactly as they were indexed. Other values would leave
    // stale trigrams behind.
    connection.executeDirect(QStringLiteral("CREATE TRIGGER ic_search_ad AFTER DELETE ON ic BEGIN "
                                            "INSERT INTO ic_search (ic_search, rowid, PModel, ReplaceModel) "
                                            "VALUES ('delete', old.ICID, old.PModel, old.ReplaceModel); END"));
    // An update is a removal of the old texts followed by an insert of the new ones, in that order
    // as the rowid is usually the same. Naming the columns keeps updates of other columns, a
    // quantity for example, from touching the index.
    connection.executeDirect(QStringLiteral(
        "CREATE TRIGGER ic_search_au AFTER UPDATE OF PModel, ReplaceModel, ICID ON ic BEGIN "
        "INSERT INTO ic_search (ic_search, rowid, PModel, ReplaceModel) "
        "VALUES ('delete', old.ICID, old.PModel, old.ReplaceModel); "
        "INSERT INTO ic_search (rowid, PModel, ReplaceModel) VALUES (new.ICID, new.PModel, new.ReplaceModel); END"));
    // The triggers see later changes only; 'rebuild' reads the rows already in `ic` into the
    // index.
    connection.executeDirect(QStringLiteral("INSERT INTO ic_search (ic_search) VALUES ('rebuild')"));
    if (!t.commit())
        throw DbError(connection.lastError());
}

} // namespace

bool EnsureStockSearchIndexes(DbConnection& connection, QString* error)
{
    try {
        const bool postgres = connection.backend() == DbBackend::PostgreSQL;
        // Taken before the statements run, so that the second count can tell a first creation (0,
        // then 4) from a repeat (4, then 4), which needs no ANALYZE.
        const int before = postgres ? keywordIndexCount(connection) : 0;
        for (const QString& sql : createStatements(connection.backend()))
            connection.executeDirect(sql);
        if (!postgres)
            ensureSearchTable(connection);
        // PostgreSQL keeps statistics of an indexed expression only from
        // the table's next ANALYZE; until then it guesses how many lines a
        // keyword matches, and with a row limit it prefers reading the
        // whole table to the new indexes. Gather them now.
        if (postgres && keywordIndexCount(connection) != before)
            connection.executeDirect(QStringLiteral("ANALYZE ic"));
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = exceptionMessage(e);
        return false;
    }
}

bool DropStockSearchIndexes(DbConnection& connection, bool keywordsOnly, QString* error)
{
    try {
        if (connection.backend() == DbBackend::SQLite) {
            // The triggers sit on `ic`, so dropping ic_search does not remove them. Left behind,
            // they would make the next insert or delete in `ic` fail on the missing table.
            for (const char* trigger : { "ic_search_ai", "ic_search_ad", "ic_search_au" })
                connection.executeDirect(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trigger)));
            connection.executeDirect(QStringLiteral("DROP TABLE IF EXISTS ic_search"));
        }
        for (const char* index : kKeywordIndexes)
            connection.executeDirect(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index)));
        // The keyword indexes are gone by now in either case; this adds the lookup and join
        // indexes.
        if (!keywordsOnly)
            for (const char* index : kOtherIndexes)
                connection.executeDirect(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index)));
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = exceptionMessage(e);
        return false;
    }
}

namespace StockSearch
{

// PostgreSQL texts are lower-cased as a whole, so "É" becomes "é"; for SQLite that letter stays as
// it is, and "ABÉ" folds to "abÉ".
QString foldText(DbBackend backend, const QString& text)
{
    if (backend == DbBackend::PostgreSQL)
        return text.toLower();
    // SQLite's NOCASE folds the 26 ASCII letters only.
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

// Both columns are compared with the same named placeholder, so one bound value serves the two
// sides of the OR. The keyword itself reaches the statement as a bound value and is never pasted
// into the SQL text; `name` is pasted, so it has to be a plain identifier.
Condition keywordCondition(DbConnection& connection, const QString& keyword, Match match, const QString& name)
{
    const DbBackend backend = connection.backend();
    const QString p = QLatin1Char(':') + name;
    // Used by the LIKE branches. An exact match binds the keyword as typed, since = knows no
    // wildcards and an added backslash would become part of the value.
    const QString escaped = SqlDialect::escapeLike(keyword);
    Condition c;
    if (backend == DbBackend::PostgreSQL) {
        // Both sides lower-cased, as the expression indexes are.
        const QString m = QStringLiteral("lower(ic.PModel::text)");
        const QString r = QStringLiteral("lower(ic.ReplaceModel::text)");
        switch (match) {
        case Match::Exact:
            c.sql = QStringLiteral("(%1 = lower(%3) or %2 = lower(%3))").arg(m, r, p);
            c.params.insert(name, keyword);
            break;
        case Match::Prefix:
            c.sql = QStringLiteral("(%1 like lower(%3) escape '\\' or %2 like lower(%3) escape '\\')").arg(m, r, p);
            // The only live wildcard is the one added here: "LM35" is bound as "LM35%". With a
            // fixed beginning the text_pattern_ops index can be read as a range.
            c.params.insert(name, escaped + QLatin1Char('%'));
            break;
        case Match::Contains:
            c.sql = QStringLiteral("(%1 like lower(%3) escape '\\' or %2 like lower(%3) escape '\\')").arg(m, r, p);
            // A leading wildcard rules out an ordinary index, which is why the trigram indexes
            // exist.
            c.params.insert(name, QLatin1Char('%') + escaped + QLatin1Char('%'));
            break;
        }
        return c;
    }
    switch (match) {
    case Match::Exact:
        // The collation is written out so that the comparison ignores case whatever the column's
        // own collation is, and matches that of the NOCASE indexes.
        c.sql = QStringLiteral("(ic.PModel = %1 collate nocase or ic.ReplaceModel = %1 collate nocase)").arg(p);
        c.params.insert(name, keyword);
        break;
    case Match::Prefix:
        c.sql = QStringLiteral("(ic.PModel like %1 escape '\\' or ic.ReplaceModel like %1 escape '\\')").arg(p);
        c.params.insert(name, escaped + QLatin1Char('%'));
        break;
    case Match::Contains:
        c.sql = QStringLiteral("(ic.PModel like %1 escape '\\' or ic.ReplaceModel like %1 escape '\\')").arg(p);
        c.params.insert(name, QLatin1Char('%') + escaped + QLatin1Char('%'));
        // Three characters or more: the trigram index picks the candidate
        // rows, the LIKE above keeps the exact meaning.
        if (keyword.size() >= 3 && hasSearchTable(connection)) {
            QString phrase = keyword;
            // In an FTS5 query a double quote ends a string, so quotes inside the keyword are
            // doubled and the whole is quoted below. A keyword 1/4"X is bound as "1/4""X", and its
            // slash is not read as query syntax.
            phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            const QString f = name + QStringLiteral("_fts");
            // The LIKE condition built above becomes the second half of the new one. With the name
            // "kw" the statement then has two placeholders, :kw for the LIKE and :kw_fts for the
            // match, and both need a value in params.
            c.sql = QStringLiteral("(ic.ICID in (select rowid from ic_search where ic_search match :%1) and %2)")
                        .arg(f, c.sql);
            c.params.insert(f, QLatin1Char('"') + phrase + QLatin1Char('"'));
        }
        break;
    }
    return c;
}

} // namespace StockSearch
