#pragma once

#include "core/DbQuery.h"
#include "core/SqlDialect.h"

#include <QString>

class DbConnection;

/// Creates every index the stock search and its counts rely on, on either
/// back end; running it again changes nothing. Needs `ic.ReplaceModel`.
///
/// - part numbers (`PModel`, `ReplaceModel`), exact and prefix, ignoring
///   letter case: ordinary indexes (SQLite: NOCASE indexes, which LIKE uses;
///   PostgreSQL: indexes on lower(column) with text_pattern_ops);
/// - "contains": trigram indexes (SQLite: the FTS5 table `ic_search` with
///   the trigram tokenizer over `ic`, kept by triggers; PostgreSQL: pg_trgm
///   GIN indexes on lower(column));
/// - the join keys of the stock list's counts (sales lines and inquiries per
///   part), of its supplier join, and of stock-line and shortage lookups by
///   GUID.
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

struct Condition {
    QString sql; // a condition over `ic`, in parentheses
    SqlParams params; // its values
};

/// The condition for one keyword. `name` prefixes the placeholder names,
/// so several keywords can be combined in one statement.
Condition keywordCondition(
    DbConnection& connection, const QString& keyword, Match match, const QString& name = QStringLiteral("kw"));

/// A text folded as the back end folds letter case when it compares text
/// columns: two texts compare equal there exactly when their folds are
/// equal.
QString foldText(DbBackend backend, const QString& text);

} // namespace StockSearch
