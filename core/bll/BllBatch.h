#pragma once

// The batch rule the business classes share: an operation that writes
// several rows stores all of them or none.

#include "core/DbConnection.h"

#include <exception>

namespace BllBatch
{

/// Runs `work` in a batch on `conn`: a batch of its own, committed when
/// `work` succeeds and cancelled otherwise; inside a caller's batch, `work`
/// runs in it and a failure is left to the caller to cancel. An exception
/// of `work` counts as a failure.
template <typename Work> bool inBatch(DbConnection& conn, Work work)
{
    if (conn.InTransaction())
        return work();
    DbTransaction batch(conn);
    if (!batch.active())
        return false;
    bool ok = false;
    try {
        ok = work();
    } catch (const std::exception&) {
        ok = false;
    }
    return ok && batch.commit();
}

} // namespace BllBatch
