#include "core/db/StockSearchIndexes.h"

#include "core/Errors.h"
#include "core/db/DbConnection.h"
#include "core/db/IndexUpkeep.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace
{

/// PostgreSQL: the characters other than letters and digits a part number
/// is written with, as an SQL text literal.
const QString kPunctuation = QStringLiteral("' !\"#$%&''()*+,-./:;<=>?@[\\]^_`{|}~'");

/// PostgreSQL: a part-number column's text (`column` is SQL) with its
/// ASCII letters in lower case: the C collation's lower() folds those alone,
/// which costs about half of folding every letter by the database's
/// collation; the contains search compares such texts.
QString asciiLower(const QString& column)
{
    return QStringLiteral("lower(%1::text collate \"C\")").arg(column);
}

/// PostgreSQL: the text `text` (SQL) without the characters of
/// kPunctuation.
QString bareText(const QString& text)
{
    return QStringLiteral("translate(%1, %2, '')").arg(text, kPunctuation);
}

/// PostgreSQL: what the contains index of a part-number column (`column`
/// is SQL) holds the trigrams of: its asciiLower without punctuation, then
/// as written. pg_trgm splits a text into words at every character that is
/// no letter or digit, so over the text as written a fragment such as
/// "5-I/SO" gave only the trigrams of "5", "i" and "so", held by a third of
/// all lines; without the punctuation it gives those of "5iso". A fragment
/// of fewer than three letters and digits ("53_") is found by the word
/// edges of the text as written.
QString indexedText(const QString& column)
{
    const QString lower = asciiLower(column);
    return QStringLiteral("(%1 || ' ' || %2)").arg(bareText(lower), lower);
}

// Statements that create the indexes; each one may run again safely.
QStringList createStatements(DbBackend backend)
{
    QStringList s = StockSearch::partNumberIndexStatements(backend);
    if (backend == DbBackend::PostgreSQL) {
        s.prepend(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
        s << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ic_pmodel_alnum ON ic USING gin (%1 gin_trgm_ops)")
                 .arg(indexedText(QStringLiteral("PModel")))
          << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ic_replacemodel_alnum ON ic USING gin (%1 gin_trgm_ops)")
                 .arg(indexedText(QStringLiteral("ReplaceModel")))
          // The counts of the stock list look a part up by one hash of its
          // four parts: comparing four citext values at every step of a
          // btree descent cost several times the whole probe.
          << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_salesorderdetail_partkey ON SalesOrderDetail "
                            "USING hash ((%1))")
                 .arg(StockSearch::partKey(backend, QString()))
          << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_quoteprice_partkey ON QuotePrice USING hash ((%1))")
                 .arg(StockSearch::partKey(backend, QString()))
          // The stock list's supplier, by company code, the same way.
          << QStringLiteral("CREATE INDEX IF NOT EXISTS ix_customer_codekey ON Customer USING hash "
                            "(lower(CompanyCode::text))");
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

/// The trigram indexes of earlier databases, over the part numbers as
/// written; the indexes of their letters and digits replace them.
const char* const kWrittenTextIndexes[] = { "ix_ic_pmodel_trgm", "ix_ic_replacemodel_trgm" };

const char* const kKeywordIndexes[] = { "ix_ic_tpmodel", "ix_ic_ReplaceModel", "ix_ic_pmodel_alnum",
    "ix_ic_replacemodel_alnum", "ix_ic_pmodel_trgm", "ix_ic_replacemodel_trgm" };
const char* const kOtherIndexes[] = { "ix_ic_icguid", "ix_iclack_icguid", "ix_salesorderdetail_part",
    "ix_salesorder_guid", "ix_quoteprice_part", "ix_customer_code", "ix_ichistory_user", "ix_salesorderdetail_partkey",
    "ix_quoteprice_partkey", "ix_customer_codekey" };

/// The tables whose indexes the search uses.
const QStringList kSearchTables { QStringLiteral("ic"), QStringLiteral("salesorderdetail"),
    QStringLiteral("quoteprice"), QStringLiteral("customer") };

/// Earlier databases of PostgreSQL have the part-number indexes on the
/// citext columns themselves (and a second pair on lower(column), dropped
/// once the first pair is made again on lower(column)). An index
/// on a citext column compares by lower-casing both sides at every step,
/// which made adding stock lines several times slower than the other
/// indexes together, while the searches use only the lower(column) pair.
void replaceCitextPartIndexes(DbConnection& connection)
{
    QSqlQuery q(connection.database());
    if (!q.exec(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() AND "
                               "tablename = 'ic' AND indexname IN ('ix_ic_tpmodel', 'ix_ic_replacemodel') "
                               "AND indexdef NOT LIKE '%lower(%'")))
        throw DbError(q.lastError().text());
    QStringList plain;
    while (q.next())
        plain << q.value(0).toString();
    q.finish();
    if (plain.isEmpty())
        return;
    // Dropped and made again in one transaction: the searches never find
    // the table without its part-number indexes.
    DbTransaction t(connection);
    for (const QString& index : plain)
        connection.executeDirect(QStringLiteral("DROP INDEX %1").arg(index));
    for (const QString& sql : StockSearch::partNumberIndexStatements(DbBackend::PostgreSQL))
        connection.executeDirect(sql);
    if (!t.commit())
        throw DbError(connection.lastError());
}

/// Every order moves stock: an update of a line's quantity. With room
/// left on each page of `ic` the new version of the row stays on its page
/// and no index needs a new entry (a line has seven); pages already full
/// keep their rows until they are written again.
void leaveRoomForQuantityChanges(DbConnection& connection)
{
    QSqlQuery q(connection.database());
    if (!q.exec(QStringLiteral("SELECT 1 FROM pg_class WHERE oid = 'ic'::regclass AND "
                               "array_to_string(reloptions, ',') LIKE '%fillfactor=%'")))
        throw DbError(q.lastError().text());
    const bool set = q.next();
    q.finish();
    if (!set)
        connection.executeDirect(QStringLiteral("ALTER TABLE ic SET (fillfactor = 90)"));
}

bool hasSearchTable(DbConnection& connection)
{
    return IndexUpkeep::hasTable(connection, QStringLiteral("ic_search"));
}

// The FTS5 table over `ic` (external content: it holds only the trigram
// index, the rows stay in `ic`), and the triggers that keep it current.
void ensureSearchTable(DbConnection& connection)
{
    if (hasSearchTable(connection))
        return;
    DbTransaction t(connection);
    connection.executeDirect(QStringLiteral(
        "CREATE VIRTUAL TABLE ic_search USING fts5(PModel, ReplaceModel, content='ic', content_rowid='ICID', "
        "tokenize='trigram')"));
    connection.executeDirect(QStringLiteral(
        "CREATE TRIGGER ic_search_ai AFTER INSERT ON ic BEGIN "
        "INSERT INTO ic_search (rowid, PModel, ReplaceModel) VALUES (new.ICID, new.PModel, new.ReplaceModel); END"));
    connection.executeDirect(QStringLiteral("CREATE TRIGGER ic_search_ad AFTER DELETE ON ic BEGIN "
                                            "INSERT INTO ic_search (ic_search, rowid, PModel, ReplaceModel) "
                                            "VALUES ('delete', old.ICID, old.PModel, old.ReplaceModel); END"));
    connection.executeDirect(QStringLiteral(
        "CREATE TRIGGER ic_search_au AFTER UPDATE OF PModel, ReplaceModel, ICID ON ic BEGIN "
        "INSERT INTO ic_search (ic_search, rowid, PModel, ReplaceModel) "
        "VALUES ('delete', old.ICID, old.PModel, old.ReplaceModel); "
        "INSERT INTO ic_search (rowid, PModel, ReplaceModel) VALUES (new.ICID, new.PModel, new.ReplaceModel); END"));
    connection.executeDirect(QStringLiteral("INSERT INTO ic_search (ic_search) VALUES ('rebuild')"));
    if (!t.commit())
        throw DbError(connection.lastError());
}

} // namespace

bool EnsureStockSearchIndexes(DbConnection& connection, QString* error)
{
    try {
        const bool postgres = connection.backend() == DbBackend::PostgreSQL;
        QHash<QString, QString> before;
        if (postgres) {
            before = IndexUpkeep::definitions(connection, kSearchTables);
            replaceCitextPartIndexes(connection);
        }
        for (const QString& sql : createStatements(connection.backend()))
            connection.executeDirect(sql);
        if (postgres) {
            // The second pair of earlier databases, now the same as the first.
            connection.executeDirect(QStringLiteral("DROP INDEX IF EXISTS ix_ic_pmodel_lower"));
            connection.executeDirect(QStringLiteral("DROP INDEX IF EXISTS ix_ic_replacemodel_lower"));
            for (const char* index : kWrittenTextIndexes)
                connection.executeDirect(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index)));
            leaveRoomForQuantityChanges(connection);
        }
        if (!postgres) {
            ensureSearchTable(connection);
            return true;
        }
        IndexUpkeep::analyzeChanged(connection, kSearchTables, before);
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
            for (const char* trigger : { "ic_search_ai", "ic_search_ad", "ic_search_au" })
                connection.executeDirect(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trigger)));
            connection.executeDirect(QStringLiteral("DROP TABLE IF EXISTS ic_search"));
        }
        for (const char* index : kKeywordIndexes)
            connection.executeDirect(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index)));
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

QString containsPattern(const QString& placeholder)
{
    // SQLite plans a LIKE whose pattern is a bare placeholder again at
    // every new value (a pattern with a fixed start could use an index);
    // a contains pattern starts with '%', which no index serves, so the
    // pattern is made an expression and the plan is kept.
    return QStringLiteral("(%1 || '')").arg(placeholder);
}

QStringList partNumberIndexStatements(DbBackend backend)
{
    if (backend == DbBackend::SQLite)
        // NOCASE indexes: equality and LIKE 'abc%' (case-insensitive LIKE
        // uses an index only when it is NOCASE).
        return { QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ic_tpmodel ON ic (PModel COLLATE NOCASE)"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ic_ReplaceModel ON ic (ReplaceModel COLLATE NOCASE)") };
    // citext has no pattern operator class: equality and prefix compare
    // lower(column::text), and these index that expression.
    return { QStringLiteral("CREATE INDEX IF NOT EXISTS ix_ic_tpmodel ON ic (lower(PModel::text) text_pattern_ops)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS ix_ic_ReplaceModel ON ic (lower(ReplaceModel::text) text_pattern_ops)") };
}

QString partEquals(DbBackend backend, const QString& column, const QString& value)
{
    if (backend == DbBackend::PostgreSQL)
        return QStringLiteral("lower(%1::text) = lower(%2)").arg(column, value);
    return QStringLiteral("%1 = %2").arg(column, value);
}

QString partKey(DbBackend backend, const QString& alias)
{
    if (backend != DbBackend::PostgreSQL)
        return {};
    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    // chr(31) keeps the parts apart ("AB" + "C" is not "A" + "BC").
    return QStringLiteral("lower(%1PModel::text || chr(31) || %1PProductor::text || chr(31) || "
                          "%1PPackage::text || chr(31) || %1PProductDate::text)")
        .arg(a);
}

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

Condition keywordCondition(DbConnection& connection, const QString& keyword, Match match, const QString& name)
{
    const DbBackend backend = connection.backend();
    const QString p = QLatin1Char(':') + name;
    const QString escaped = SqlDialect::escapeLike(keyword);
    Condition c;
    if (backend == DbBackend::PostgreSQL) {
        // Both sides lower-cased, as the expression indexes are: "column
        // <test> value" for each part-number column, OR-ed.
        const QString columns[]
            = { QStringLiteral("lower(ic.PModel::text)"), QStringLiteral("lower(ic.ReplaceModel::text)") };
        const auto either = [&](const QString& test) {
            QStringList tests;
            for (const QString& column : columns)
                tests << QStringLiteral("(%1 %2)").arg(column, test);
            return QLatin1Char('(') + tests.join(QStringLiteral(" or ")) + QLatin1Char(')');
        };
        // Prefix and exact: each column's pattern index also delivers its
        // lines in order (the arms of a search for the first rows).
        const auto byIndex = [&](const QString& test) {
            for (const QString& column : columns)
                c.arms.append({ QStringLiteral("(%1 %2)").arg(column, test), column + QStringLiteral(" using ~<~") });
        };
        const QString like = QStringLiteral("like lower(%1) escape '\\'").arg(p);
        switch (match) {
        case Match::Exact:
            c.sql = either(QStringLiteral("= lower(%1)").arg(p));
            c.params.insert(name, keyword);
            byIndex(QStringLiteral("= lower(%1)").arg(p));
            break;
        case Match::Prefix:
            c.sql = either(like);
            c.params.insert(name, escaped + QLatin1Char('%'));
            c.planForValues = true;
            byIndex(like);
            break;
        case Match::Contains: {
            c.planForValues = true;
            c.fragment = keyword;
            // A fragment with a letter outside ASCII that has a case is
            // compared as the columns compare, every letter folded, and read
            // from the table.
            const bool cased = std::any_of(keyword.cbegin(), keyword.cend(),
                [](QChar ch) { return ch.unicode() >= 0x80 && (ch.toLower() != ch || ch.toUpper() != ch); });
            if (cased) {
                c.sql = either(like);
                c.params.insert(name, QLatin1Char('%') + escaped + QLatin1Char('%'));
                break;
            }
            // Any other: its ASCII letters folded on both sides, as every
            // letter of such a fragment is (what it holds besides has no
            // case), at half the cost for each line read.
            const QString folded = foldText(DbBackend::SQLite, keyword);
            c.params.insert(name, QLatin1Char('%') + SqlDialect::escapeLike(folded) + QLatin1Char('%'));
            const QString pm = asciiLower(QStringLiteral("ic.PModel"));
            const QString rm = asciiLower(QStringLiteral("ic.ReplaceModel"));
            c.sql = QStringLiteral("((%1 like %3 escape '\\') or (%2 like %3 escape '\\'))").arg(pm, rm, p);
            // The index finds the lines that hold the fragment's letters and
            // digits in a row, when there are three of them at least (a
            // trigram); else those that hold the fragment as written, when
            // it has two letters or digits in a row beside another
            // character (pg_trgm pads a word's end there). The LIKE above
            // keeps the exact meaning.
            QString bare;
            for (const QChar ch : folded)
                if (!kPunctuation.contains(ch))
                    bare += ch;
            bool edgedWord = false;
            for (qsizetype from = 0; from < folded.size();) {
                qsizetype to = from;
                while (to < folded.size() && folded.at(to).isLetterOrNumber())
                    ++to;
                edgedWord = edgedWord || (to - from >= 2 && (from > 0 || to < folded.size()));
                from = to + 1;
            }
            const bool byBare = bare.toUcs4().size() >= 3;
            c.indexed = byBare || edgedWord;
            if (c.indexed) {
                const QString pattern
                    = byBare ? QStringLiteral("('%' || %1 || '%')").arg(bareText(p)) : QStringLiteral("%1").arg(p);
                c.sql = QStringLiteral("(%1 and (%2 like %4 escape '\\' or %3 like %4 escape '\\'))")
                            .arg(c.sql, indexedText(QStringLiteral("ic.PModel")),
                                indexedText(QStringLiteral("ic.ReplaceModel")), pattern);
            }
            c.splitByIndex = !byBare
                || std::any_of(bare.cbegin(), bare.cend(), [](QChar ch) { return !ch.isLetterOrNumber(); });
            break;
        }
        }
        return c;
    }
    switch (match) {
    case Match::Exact:
        c.sql = QStringLiteral("(ic.PModel = %1 collate nocase or ic.ReplaceModel = %1 collate nocase)").arg(p);
        c.params.insert(name, keyword);
        break;
    case Match::Prefix:
        c.sql = QStringLiteral("(ic.PModel like %1 escape '\\' or ic.ReplaceModel like %1 escape '\\')").arg(p);
        c.params.insert(name, escaped + QLatin1Char('%'));
        break;
    case Match::Contains:
        c.sql = QStringLiteral("(ic.PModel like %1 escape '\\' or ic.ReplaceModel like %1 escape '\\')")
                    .arg(containsPattern(p));
        c.params.insert(name, QLatin1Char('%') + escaped + QLatin1Char('%'));
        // Three characters or more: the trigram index picks the candidate
        // rows, the LIKE above keeps the exact meaning. Characters are
        // counted as the trigram index counts them, whole Unicode
        // characters: a shorter phrase matches no row there.
        if (keyword.toUcs4().size() >= 3 && hasSearchTable(connection)) {
            QString phrase = keyword;
            phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            const QString f = name + QStringLiteral("_fts");
            const QString like = c.sql;
            c.sql = QStringLiteral("(ic.ICID in (select rowid from ic_search where ic_search match :%1) and %2)")
                        .arg(f, like);
            c.params.insert(f, QLatin1Char('"') + phrase + QLatin1Char('"'));
            // The index's matches come in line order (as a plain scan finds
            // them); CROSS JOIN keeps the index the outer loop.
            c.firstRows = QStringLiteral("select ic.* from ic_search cross join ic on ic.ICID = ic_search.rowid "
                                         "where ic_search match :%1 and %2 limit :sd_top")
                              .arg(f, like);
        }
        break;
    }
    return c;
}

Condition modelCondition(DbConnection& connection, const QString& model, Match match, const QString& name)
{
    const bool pg = connection.backend() == DbBackend::PostgreSQL;
    const QString p = QLatin1Char(':') + name;
    Condition c;
    if (match == Match::Exact) {
        c.sql = QLatin1Char('(') + partEquals(connection.backend(), QStringLiteral("ic.PModel"), p)
            + (pg ? QString() : QStringLiteral(" collate nocase")) + QLatin1Char(')');
        c.params.insert(name, model);
        return c;
    }
    // As the part-number index is written: lower-cased on PostgreSQL.
    c.sql = pg ? QStringLiteral("(lower(ic.PModel::text) like lower(%1) escape '\\')").arg(p)
               : QStringLiteral("(ic.PModel like %1 escape '\\')")
                     .arg(match == Match::Contains ? containsPattern(p) : p);
    const QString escaped = SqlDialect::escapeLike(model);
    c.params.insert(name, (match == Match::Contains ? QStringLiteral("%") : QString()) + escaped + QLatin1Char('%'));
    c.planForValues = pg;
    return c;
}

} // namespace StockSearch
