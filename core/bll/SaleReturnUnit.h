#pragma once

#include "core/db/DbQuery.h"
#include "core/model/SellOrderEXUnit.h"
#include "core/model/SellReturnUnit.h"

#include <QList>
#include <QString>

class DbConnection;
class TBaseDbMrg;

/// The business class of sales returns: table SalesReturn, one row per
/// returned order line. Stateless; statements run through the query pool
/// (the program's pool unless another is given). Writers report failure by
/// result; readers raise DbError after the pool's error box.
class BLLsaleReturn
{
public:
    explicit BLLsaleReturn(TBaseDbMrg* pool = nullptr);

    /// Inserts the return as it is (no stamping, no cutting).
    bool Add(const TModelSellReturn& value);
    /// Every return meeting `wherestr` (a condition over SalesReturn's
    /// columns, values in `params`; blank: every return), in the order they
    /// were stored.
    QList<TModelSellReturn> Getlist(const QString& wherestr, const SqlParams& params = {});
    bool Exists(const QString& gid);
    bool Del(const TModelSellReturn& value);
    bool Del(const QString& Guid);
    /// Rewrites every column but the key and the identity.
    bool Update(const TModelSellReturn& value);
    /// The return with this key; empty fields when there is none.
    TModelSellReturn Get(const QString& gid);

    /// Applies a return to a stored sales order in one batch: for every line
    /// i with `quantities[i]` above 0, the line's quantity and amounts go
    /// down, a return row is written (reason `remark`) and the pieces go
    /// back to the stock line of the line's identity; the order's amount due
    /// becomes what its remaining lines and charges make, to the cent (a
    /// line returned in parts leaves no rounding remainder). All or nothing:
    /// false when the order was not stored, a quantity exceeds its line or
    /// any statement fails, and then neither the database nor `order`
    /// changed.
    /// Stock moves use the program's pool, so this needs it.
    bool submitReturn(TModelSellOrderEx& order, const QList<double>& quantities, const QString& remark);

private:
    /// One try of submitReturn on the program's pool and its connection.
    bool submitOnce(TBaseDbMrg* program, DbConnection* connection, TModelSellOrderEx& order,
        const QList<double>& quantities, const QString& remark);

    TBaseDbMrg* m_pool;
};
