/*
 * Builds and upgrades a benchmark database, opens a data module on it and condenses measured
 * times. A failed schema step is thrown as DbError, so a caller does not go on to fill or measure
 * a half-made database.
 */
#include "BenchSupport.h"

#include "core/Errors.h"
#include "core/MD5Ex.h"
#include "core/db/BaseSchema.h"
#include "core/db/DbConnection.h"
#include "core/db/UpdateDataBase.h"

#include <algorithm>
#include <cmath>

void benchCreateSchema(DbConnection& connection)
{
    QString error;
    if (!BaseSchema::create(connection, QStringLiteral("admin"), MD5Hex(QStringLiteral("admin")), &error))
        throw DbError(error);
    const SchemaUpgradeResult upgrade = RunSchemaUpgrade(connection, QStringLiteral("admin"));
    if (!upgrade.completed)
        throw DbError(upgrade.error);
}

std::unique_ptr<TDataModule1> benchDataModule(const QString& connectionString)
{
    auto module = std::make_unique<TDataModule1>();
    module->ADOConnection1->setConnectionString(connectionString);
    module->ADOConnection1->Open();
    return module;
}

double benchElapsedMs(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

double benchQuantile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank as an index: five values at q = 0.5 give ceil(2.5) - 1 = 2, the third. At q = 0
    // nothing is subtracted, which would wrap the unsigned value.
    const std::size_t at
        = std::min(values.size() - 1, std::size_t(std::ceil(q * double(values.size()))) - (q > 0 ? 1 : 0));
    return values[at];
}
