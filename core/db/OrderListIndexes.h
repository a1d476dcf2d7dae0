#pragma once

#include "core/db/DbQuery.h"
#include "core/db/SqlDialect.h"

#include <QString>
#include <QStringList>

class DbConnection;

/// The indexes the purchase and sales order tabs sort and filter by, made
/// by the schema upgrade on either back end; running it again changes
/// nothing.
///
/// - a title click: headers by the column (or the shown text of a state)
///   and their key for every column of the order; lines by the column and
///   their key for the model, and on PostgreSQL also for the quantity,
///   prices, amounts and place; on PostgreSQL with blank values first, as
///   the tabs sort them, so the index serves both directions;
/// - filters by the contact, and by the supplier's phone and fax;
/// - PostgreSQL: the sales order number folded as citext folds it, for the
///   number filter's range; the four order tables read without parallel
///   workers;
/// - "contains" on the product columns of the sales lines: trigram indexes
///   (SQLite: the FTS5 table `SalesOrderDetail_search` with the trigram
///   tokenizer, kept by triggers; PostgreSQL: pg_trgm GIN indexes on
///   lower(column)).
/// Returns false with `error` set when a statement fails.
bool EnsureOrderListIndexes(DbConnection& connection, QString* error = nullptr);

/// Drops what EnsureOrderListIndexes makes (for measuring the tabs without
/// them).
bool DropOrderListIndexes(DbConnection& connection, QString* error = nullptr);

/// The names of the indexes EnsureOrderListIndexes makes on this back end
/// (the SQLite search table is listed as a table).
QStringList OrderListIndexNames(DbBackend backend);

namespace OrderListColumns
{

/// The sales list's state columns as text, as the list shows and sorts
/// them and their indexes hold them; `prefix` is the header's alias ("h.")
/// or empty.
QString salesStateText(const QString& prefix);
QString payStateText(const QString& prefix);

} // namespace OrderListColumns

namespace OrderLineSearch
{

/// "`column` of the sales lines contains `text`" (LIKE wildcards in the text
/// taken literally, letters compared ignoring case as the column does).
struct Contains {
    QString sql; // a condition over the line alias `d`
    SqlParams params;
    /// True when the condition picks few lines through the trigram index:
    /// the list is best read lines first (SQLite).
    bool fewLines = false;
};

/// `field` is one of PModel, PProductor, PPackage, PProductDate. SQLite: a
/// fragment of three characters or more that the trigram index finds in at
/// most `kFewLines` lines is looked up through it; PostgreSQL: a fragment
/// that is not common is left to the planner with the trigram index at hand.
/// A common fragment is left to the list's own order, whose scan stops at
/// the first screen of rows.
Contains containsCondition(DbConnection& connection, const QString& field, const QString& text, const QString& name);

/// "the sales order's number starts with `prefix`" over the header alias
/// `h` (LIKE wildcards in the prefix taken literally, letters compared
/// ignoring case as the column does). Numbers held by at most `fewOrders`
/// orders are found through the number index, as a range (when the
/// prefix ends in a character that folding leaves alone, a digit most
/// often); more are found by reading the list in its own order, which
/// stops at its first screen, where the number index would hand over every
/// order that starts so before the first row. The LIKE keeps the exact
/// meaning either way.
Contains salesNumberCondition(
    DbConnection& connection, const QString& prefix, const QString& name, int fewOrders = 2000);

constexpr int kFewLines = 3000;
/// PostgreSQL: a fragment held by this many of the first `kSampleLines`
/// lines (2 %) is common: looked for without the trigram index.
constexpr int kSampleLines = 5000;
constexpr int kCommonInSample = 100;

} // namespace OrderLineSearch
