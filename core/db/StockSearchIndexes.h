#pragma once

#include "core/db/DbQuery.h"
#include "core/db/SqlDialect.h"

#include <QString>

class DbConnection;

/// Creates every index the stock search and its counts rely on, on either
/// back end; running it again changes nothing. Needs `ic.ReplaceModel`.
///
/// - part numbers (`PModel`, `ReplaceModel`), exact and prefix, ignoring
///   letter case: `ix_ic_tpmodel` and `ix_ic_ReplaceModel` (SQLite: NOCASE
///   indexes, which LIKE uses; PostgreSQL: indexes on lower(column) with
///   text_pattern_ops, which also serve equality; older databases' indexes
///   on the citext columns themselves are made again this way);
/// - "contains": trigram indexes (SQLite: the FTS5 table `ic_search` with
///   the trigram tokenizer over `ic`, kept by triggers; PostgreSQL: pg_trgm
///   GIN indexes on each column's letters and digits followed by the column
///   as written, ASCII letters lower-cased, which replace earlier
///   databases' indexes on lower(column));
/// - the join keys of the stock list's counts (sales lines and inquiries per
///   part), of its supplier join, and of stock-line and shortage lookups by
///   GUID; on PostgreSQL the counts and the supplier join also have hash
///   indexes (on `partKey` and on lower(CompanyCode)).
/// On PostgreSQL it also leaves a tenth of each new page of `ic` free
/// (fillfactor 90), so quantity changes rewrite no index.
/// Returns false with `error` set when a statement fails.
bool EnsureStockSearchIndexes(DbConnection& connection, QString* error = nullptr);

/// Drops what EnsureStockSearchIndexes creates, or with `keywordsOnly` the
/// part-number indexes alone (for measuring searches without them).
bool DropStockSearchIndexes(DbConnection& connection, bool keywordsOnly = false, QString* error = nullptr);

/// Keyword conditions of the stock search, written so the indexes above
/// serve them. A keyword is matched against `ic.PModel` and
/// `ic.ReplaceModel`, ignoring letter case; LIKE wildcards in it are taken
/// literally.
namespace StockSearch
{

enum class Match { Prefix, Exact, Contains };

/// One index's way to a keyword's lines, in that index's order.
struct Arm {
    QString sql; // the lines this index finds, a condition over `ic`
    QString order; // the ORDER BY list the index delivers without sorting
};

struct Condition {
    QString sql; // a condition over `ic`, in parentheses
    SqlParams params; // its values
    /// PostgreSQL, prefix and exact: `sql` split by part-number index. A
    /// search for the first rows reads each index in its order and stops
    /// early; the OR in `sql` makes PostgreSQL collect every match of a
    /// large part family first. Empty otherwise.
    QList<Arm> arms;
    /// SQLite, contains: a statement of the first `:sd_top` lines that
    /// match, read from the trigram index in line order and stopping there
    /// (the condition in `sql` makes SQLite collect every candidate of the
    /// index first, which for a common fragment costs more than reading the
    /// table until enough lines matched). Empty otherwise.
    QString firstRows;
    /// PostgreSQL, prefix and contains: the search is planned for its
    /// keyword at every run. A LIKE pattern's fixed start bounds the
    /// part-number index only in a plan made for its value: a plan kept for
    /// any value (which the server keeps after five runs of a prepared
    /// statement when it looks no dearer) read the whole table for a
    /// prefix, over a second for a million lines. For contains, whether
    /// the trigram index or reading the table finds the first rows sooner
    /// depends on the fragment (and a search for the first rows chooses by
    /// how common the fragment is, see BllSimpleIC).
    bool planForValues = false;
    /// PostgreSQL, contains: the trigram index finds more candidate lines
    /// than lines that hold the fragment: it looks for pieces of it apart
    /// (a character that is no letter or digit and not among the common
    /// punctuation it leaves out) or by a word's edge.
    bool splitByIndex = false;
    /// PostgreSQL, contains: the trigram index can find the fragment's
    /// lines (it has three letters or digits, or two in a row beside
    /// another character).
    bool indexed = false;
    /// PostgreSQL, contains: the fragment looked for.
    QString fragment;
};

/// The condition for one keyword. `name` prefixes the placeholder names,
/// so several keywords can be combined in one statement.
Condition keywordCondition(
    DbConnection& connection, const QString& keyword, Match match, const QString& name = QStringLiteral("kw"));

/// The condition "`ic.PModel` equals `model`" (Exact) or "starts with
/// `model`" (Prefix; Contains: holds it), ignoring letter case, with LIKE
/// wildcards in `model` taken literally; the replacement model is not
/// looked at. `name` names the placeholder.
Condition modelCondition(
    DbConnection& connection, const QString& model, Match match, const QString& name = QStringLiteral("model"));

/// SQLite: a LIKE pattern for a contains search given as `placeholder`,
/// written so that a new value does not make SQLite plan the statement
/// again.
QString containsPattern(const QString& placeholder);

/// The statements that create the two part-number indexes of `ic`
/// (`ix_ic_tpmodel`, `ix_ic_ReplaceModel`), as the back end needs them.
QStringList partNumberIndexStatements(DbBackend backend);

/// "column equals value" for a part-number column of `ic`, written so that
/// its part-number index serves it. `value` is SQL (a placeholder or a
/// column); letter case is ignored as in every comparison of those columns.
QString partEquals(DbBackend backend, const QString& column, const QString& value);

/// PostgreSQL: one text of the four parts of a part (`PModel`,
/// `PProductor`, `PPackage`, `PProductDate`) of the row `alias` (none: the
/// table's own columns), folded as citext compares them; the count indexes
/// of sales lines and inquiries are on it. Empty on SQLite.
QString partKey(DbBackend backend, const QString& alias);

/// A text folded as the back end folds letter case when it compares text
/// columns: two texts compare equal there exactly when their folds are
/// equal.
QString foldText(DbBackend backend, const QString& text);

} // namespace StockSearch
