#pragma once

#include "core/db/DbQuery.h"
#include "core/model/IClackUnit.h"

#include <QList>
#include <QString>

#include <optional>

/// Shortage records (table `IClack`): stores, rewrites, deletes and reads
/// single records through the query pool. Stateless.
///
/// Writers report failure by their result; readers show the pool's error
/// box and throw DbError when their query fails.
class BllICLack
{
public:
    static bool Exists(const QString& gid);
    /// Inserts the record; a blank `LackGuid` and an empty `ICGUID` first
    /// receive new GUIDs (stored in the record). Quantity and prices are rounded to 2 decimals.
    static bool Add(TModelICLack& value);
    static bool Del(const TModelICLack& value);
    /// False for a blank GUID.
    static bool Del(const QString& Guid);
    /// Rewrites the record with its `LackGuid`; `LackType` and `ICGUID` stay.
    static bool Update(const TModelICLack& value);
    static std::optional<TModelICLack> Get(const QString& gid);
    /// The oldest record of a stock line (lowest `LackID`).
    static std::optional<TModelICLack> GetByICGUID(const QString& icguid);
    /// Every record meeting the caller's condition (all when blank), with
    /// the condition's values.
    static QList<TModelICLack> Getlist(const QString& wherestr = {}, const SqlParams& params = {});

    /// A record from the current row of a result.
    static TModelICLack fromRow(const MemDataSet& q);
};
