#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class DbConnection;

/// What the index builders of the schema upgrade share.
namespace IndexUpkeep
{

/// PostgreSQL: the definitions of the indexes of `tables` (names in lower
/// case), one text per table; throws DbError.
QHash<QString, QString> definitions(DbConnection& connection, const QStringList& tables);

/// PostgreSQL: gathers the statistics of each of `tables` whose indexes
/// differ from `before`. An indexed expression has statistics only from its
/// table's next ANALYZE; until then the planner guesses how many rows a
/// condition on it matches, and with a row limit it prefers reading the
/// whole table to the new index. Throws DbError.
void analyzeChanged(DbConnection& connection, const QStringList& tables, const QHash<QString, QString>& before);

/// SQLite: whether the database holds a table `name`.
bool hasTable(DbConnection& connection, const QString& name);

} // namespace IndexUpkeep
