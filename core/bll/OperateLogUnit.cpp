/*
 * Writes, reads and deletes rows of the OperationLog table. Writing and deleting use the pool only
 * if there is one and report failure through their result, so that logging does not interrupt the
 * action being logged; reading raises an error instead. The short AddLog fills a record from the
 * current user and computer and hands it to the other overload, which does the insert. The
 * single-row reads and deletes each share one helper that takes a condition and its values.
 */
#include "core/bll/OperateLogUnit.h"

#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/BllBatch.h"
#include "core/db/DBModal.h"
#include "platform/Clock.h"

namespace
{

// May be null, so its callers test it. poolOrRaise serves the readers, which have no failure value
// to return.
TBaseDbMrg* pool()
{
    return CurrentPool();
}

TBaseDbMrg& poolOrRaise()
{
    return PoolOrRaise();
}

// readOne fetches every column named here, so both have to be changed together.
const QString kSelect = QStringLiteral(
    "select LogGUID, LogID, UserID, UserName, CreateTime, OperateName, OldData, NewData, OperateType, RequestIP, "
    "Status from OperationLog");

// The condition is a fixed text from the GetLog overloads, with the value bound separately. When
// no row matches, the default-constructed record is returned, so a caller recognises a miss by its
// empty LogGUID.
TmodelOperateLog readOne(const QString& where, const SqlParams& params)
{
    TmodelOperateLog log;
    DbQueryPtr q = poolOrRaise().OpenDatasetOrRaise(kSelect + QStringLiteral(" where ") + where, params);
    if (!q->IsEmpty()) {
        log.LogGUID = q->AsString(QStringLiteral("LogGUID"));
        log.Logid = q->AsInteger(QStringLiteral("LogID"));
        log.Userid = q->AsInteger(QStringLiteral("UserID"));
        log.UserName = q->AsString(QStringLiteral("UserName"));
        log.Createtime = q->AsDateTime(QStringLiteral("CreateTime"));
        log.OperateName = q->AsString(QStringLiteral("OperateName"));
        log.OldData = q->AsString(QStringLiteral("OldData"));
        log.NewData = q->AsString(QStringLiteral("NewData"));
        log.OperateType = q->AsInteger(QStringLiteral("OperateType"));
        log.RequestIP = q->AsString(QStringLiteral("RequestIP"));
        log.Status = q->AsInteger(QStringLiteral("Status"));
    }
    q->Close();
    return log;
}

// No pool, a failed statement and a condition that matches nothing all give false.
bool deleteWhere(const QString& where, const SqlParams& params)
{
    TBaseDbMrg* p = pool();
    return p && p->ExecAnSql(QStringLiteral("delete from OperationLog where ") + where, params) > 0;
}

} // namespace

bool BllOperateLog::AddLog(
    const QString& Operatename, const QString& olddata, const QString& newdata, int operatetype, int status)
{
    // LogID is not set here, nor is it named in the insert.
    TmodelOperateLog log;
    log.LogGUID = NewGuidText();
    log.Userid = CurUserID;
    log.UserName = CurUserName;
    log.Createtime = platform::now();
    log.OperateName = Operatename;
    log.OldData = olddata;
    log.NewData = newdata;
    log.OperateType = operatetype;
    log.Status = status;
    log.RequestIP = GetComputerNameStr();
    return AddLog(log);
}

bool BllOperateLog::AddLog(TmodelOperateLog& Value)
{
    // The new GUID goes into the caller's record, which can then be found again with GetLog.
    if (Value.LogGUID.isEmpty())
        Value.LogGUID = NewGuidText();
    TBaseDbMrg* p = pool();
    if (!p)
        return false;
    // The time is taken at the moment of the insert; Value.Createtime is neither used nor updated,
    // so a record filled earlier can differ slightly from its row.
    const int rows = p->ExecAnSql(
        QStringLiteral("insert into OperationLog (LogGUID, UserID, UserName, CreateTime, OperateName, OldData, "
                       "NewData, OperateType, RequestIP, Status) values (:guid, :userid, :username, :createtime, "
                       ":operatename, :olddata, :newdata, :operatetype, :requestip, :status)"),
        { { QStringLiteral("guid"), Value.LogGUID }, { QStringLiteral("userid"), Value.Userid },
            { QStringLiteral("username"), Value.UserName }, { QStringLiteral("createtime"), platform::now() },
            { QStringLiteral("operatename"), Value.OperateName }, { QStringLiteral("olddata"), Value.OldData },
            { QStringLiteral("newdata"), Value.NewData }, { QStringLiteral("operatetype"), Value.OperateType },
            { QStringLiteral("requestip"), Value.RequestIP }, { QStringLiteral("status"), Value.Status } });
    return rows >= 1;
}

bool BllOperateLog::GetLogs(int userid, DbQuery& qry)
{
    return GetLogs(QStringLiteral("UserID = :userid"), qry, { { QStringLiteral("userid"), userid } });
}

// False means that the query ran and found nothing; a failure is thrown, so the two cannot be
// confused. The result stays open in qry for the caller to read.
bool BllOperateLog::GetLogs(const QString& Wherestr, DbQuery& qry, const SqlParams& params)
{
    QString sql = QStringLiteral("select * from OperationLog");
    if (!Wherestr.trimmed().isEmpty())
        sql += QStringLiteral(" where ") + Wherestr;
    // The order clause is added last, so a condition must not bring an "order by" of its own.
    sql += QStringLiteral(" order by LogID");
    // This call does not hand back the failure directly; a query that is not active afterwards is
    // what shows it.
    poolOrRaise().OpenDataset(sql, params, qry);
    if (!qry.Active())
        throw DbError(QStringLiteral("查询数据失败"));
    return !qry.IsEmpty();
}

TmodelOperateLog BllOperateLog::GetLog(int Logid)
{
    return readOne(QStringLiteral("LogID = :id"), { { QStringLiteral("id"), Logid } });
}

TmodelOperateLog BllOperateLog::GetLog(const QString& LogGuid)
{
    return readOne(QStringLiteral("LogGUID = :guid"), { { QStringLiteral("guid"), LogGuid } });
}

bool BllOperateLog::DelLog(int Logid)
{
    return deleteWhere(QStringLiteral("LogID = :id"), { { QStringLiteral("id"), Logid } });
}

bool BllOperateLog::DelLog(const QString& LogGuid)
{
    return deleteWhere(QStringLiteral("LogGUID = :guid"), { { QStringLiteral("guid"), LogGuid } });
}

// The count is kept outside the batch and returned only if the batch succeeded, since rows counted
// before a failure are not really gone. For ids 4, 4 and 9, where 9 no longer exists, the
// statements delete 1, 0 and 0 rows and the result is 1.
int BllOperateLog::DelLogs(const QList<int>& Logids)
{
    TBaseDbMrg* p = pool();
    DbConnection* conn = p ? p->GetConn() : nullptr;
    if (!conn)
        return -1;
    int deleted = 0;
    const bool ok = BllBatch::inBatch(*conn, [&] {
        for (int id : Logids) {
            const int rows = p->ExecAnSql(
                QStringLiteral("delete from OperationLog where LogID = :id"), { { QStringLiteral("id"), id } });
            // Only a negative count is a failure and ends the batch; zero means the row was
            // already gone and the loop goes on.
            if (rows < 0)
                return false;
            deleted += rows;
        }
        return true;
    });
    return ok ? deleted : -1;
}

// These numbers are the values stored in OperateType, so a text may be changed freely but a number
// may not be reused.
QString BllOperateLog::OperateTypeText(int operatetype)
{
    switch (operatetype) {
    case 0:
        return QStringLiteral("系统");
    case 1:
        return QStringLiteral("新增");
    case 2:
        return QStringLiteral("修改");
    case 3:
        return QStringLiteral("删除");
    default:
        return {};
    }
}
