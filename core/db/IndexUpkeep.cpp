#include "core/db/IndexUpkeep.h"

#include "core/Errors.h"
#include "core/db/DbConnection.h"
#include "core/db/DbQuery.h"

#include <QSqlError>
#include <QSqlQuery>

namespace IndexUpkeep
{

QHash<QString, QString> definitions(DbConnection& connection, const QStringList& tables)
{
    QSqlQuery q(connection.database());
    q.prepare(QStringLiteral("SELECT tablename, string_agg(indexdef, ';' ORDER BY indexname) FROM pg_indexes "
                             "WHERE schemaname = current_schema() AND tablename = ANY(string_to_array(?, ',')) "
                             "GROUP BY tablename"));
    q.addBindValue(tables.join(QLatin1Char(',')));
    if (!q.exec())
        throw DbError(q.lastError().text());
    QHash<QString, QString> d;
    while (q.next())
        d.insert(q.value(0).toString(), q.value(1).toString());
    return d;
}

void analyzeChanged(DbConnection& connection, const QStringList& tables, const QHash<QString, QString>& before)
{
    const QHash<QString, QString> after = definitions(connection, tables);
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (before.value(it.key()) != it.value())
            connection.executeDirect(QStringLiteral("ANALYZE %1").arg(it.key()));
}

bool hasTable(DbConnection& connection, const QString& name)
{
    // A statement the connection keeps: the searches ask before each search
    // whether their trigram table is there, and preparing the lookup anew
    // cost a few percent of a short search.
    DbQuery q(&connection);
    q.setSQL(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :name"));
    q.setParams({ { QStringLiteral("name"), name } });
    try {
        q.Open();
    } catch (const std::exception&) {
        return false;
    }
    return !q.IsEmpty();
}

} // namespace IndexUpkeep
