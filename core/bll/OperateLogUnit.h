#pragma once

#include "core/db/DbQuery.h"
#include "core/model/OperateLogUnit.h"

#include <QList>
#include <QString>

/// The operation log, the system's audit trail: one row per logged user
/// action, stamped with the current user, the time and the computer name.
/// Holds no state; make one for each call. Writing never stops the action
/// it records: a failed insert gives false and shows nothing.
class BllOperateLog
{
public:
    /// The call every screen uses: a row for the logged-in user (user id 0
    /// and no name before the login), now, on this computer. True when the
    /// row was written.
    bool AddLog(
        const QString& Operatename, const QString& olddata, const QString& newdata, int operatetype, int status);
    /// Inserts the record (a new GUID when it has none; the time of the
    /// insert as its time). True when one row was written.
    bool AddLog(TmodelOperateLog& Value);

    /// Opens every row of the user, in the order they were written, in the
    /// caller's query. True when it holds rows. When the query fails the
    /// error box is shown and DbError thrown.
    bool GetLogs(int userid, DbQuery& qry);
    /// Opens the rows meeting a condition the calling code composes (every
    /// row when empty), with its values bound from `params`.
    bool GetLogs(const QString& Wherestr, DbQuery& qry, const SqlParams& params = {});

    /// The row with that id or GUID as a new record; an empty record when
    /// there is none. When the query fails the error box is shown and
    /// DbError thrown.
    TmodelOperateLog GetLog(int Logid);
    TmodelOperateLog GetLog(const QString& LogGuid);

    /// Deletes the row; true when a row went, false (silently) otherwise.
    bool DelLog(int Logid);
    bool DelLog(const QString& LogGuid);

    /// Deletes the rows with these ids in one batch: all of them or, when a
    /// statement fails, none. The rows deleted (rows another desk deleted
    /// meanwhile are not counted), or -1 when it failed.
    int DelLogs(const QList<int>& Logids);

    /// Texts of the operation types as the log screen shows them; empty for
    /// a type outside 0 to 3.
    static QString OperateTypeText(int operatetype);
};
