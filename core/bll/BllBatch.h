#pragma once

// The batch rule the business classes share: an operation that writes
// several rows stores all of them or none.

#include "core/db/DbConnection.h"

#include <QRandomGenerator>
#include <QThread>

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

/// How many times in all a piece of work runs when other desks' work stood
/// in its way.
constexpr int kTries = 5;

/// Runs `once`, which begins and ends a batch of its own on `conn`, and runs
/// it again, whole, when it failed only because another desk's work stood
/// in its way (conn.conflictSeen(): a deadlock or serialization failure the
/// server broke, a busy database), up to kTries times in all with a short
/// random pause between. Inside a caller's batch it runs once: the caller
/// owns the batch and decides.
template <typename Once> bool retried(DbConnection& conn, Once once)
{
    const bool own = !conn.InTransaction();
    for (int attempt = 1;; ++attempt) {
        if (once())
            return true;
        if (!own || !conn.conflictSeen() || attempt >= kTries)
            return false;
        QThread::msleep(QRandomGenerator::global()->bounded(5u, 30u) * unsigned(attempt));
    }
}

} // namespace BllBatch
