#pragma once

#include "core/db/BulkRows.h"
#include "core/db/DbConnection.h"
#include "core/db/DbQuery.h"

#include <QList>
#include <QRecursiveMutex>
#include <QString>

#include <memory>

/// Shows a database error in the program's error box (caption "错误") as
/// a plain sentence (PlainDbError).
void ShowDbError(const QString& Text);
/// While one lives, the database error boxes of this thread are not shown:
/// the work that holds it tells the user itself, in plain words, after it
/// has tried again where that may help. Nests.
class QuietDbErrors
{
public:
    QuietDbErrors();
    ~QuietDbErrors();
    QuietDbErrors(const QuietDbErrors&) = delete;
    QuietDbErrors& operator=(const QuietDbErrors&) = delete;
};
/// "异常类型<class>;message": a database error as the day log keeps it.
QString DbErrorText(const std::exception& e);
/// The sentence a user is shown for a database error text. A text that
/// names an exception class or carries the driver's words ("异常类型<…>;…")
/// goes to the day log, and the user reads what happened in plain words: a
/// text with a character no column can hold is named as such, any other
/// failure says that the work was not done and where the details are. A
/// plain text is returned as it is.
QString PlainDbError(const QString& Text);

/// The query pool: the one way the business layer reaches the database. It
/// owns a connection of its own and hands out reusable queries on it.
///
/// A query handed out open belongs to its caller until the caller closes it;
/// closing it is how it goes back to the pool. Queries are shared pointers:
/// when the pool is replaced (the main connection reconnected) a caller's
/// open query keeps its rows and no longer reaches the freed connection.
class TBaseDbMrg {
public:
    /// Opens a connection of its own from the connection string; throws
    /// DbError when it cannot connect.
    explicit TBaseDbMrg(const QString& IConStr);
    /// Uses an existing connection, which it neither opens nor frees.
    explicit TBaseDbMrg(DbConnection* IConn);
    ~TBaseDbMrg();
    TBaseDbMrg(const TBaseDbMrg&) = delete;
    TBaseDbMrg& operator=(const TBaseDbMrg&) = delete;

    enum class OnError { Silent, ShowBox };

    /// A free pooled query (closed, text cleared) or a new one "MyPool<n>".
    /// A non-empty name gives the pooled query "MyPool" + name, open or not.
    DbQueryPtr GetAnQuery(const QString& Iname = {});

    /// Runs a statement; the rows it affected, or -1 when it failed (no box
    /// unless asked for).
    int ExecAnSql(const QString& Isql, const SqlParams& params = {}, OnError onError = OnError::Silent);

    /// Inserts many rows in one go (see BulkRows::insert): all or none; the
    /// rows stored, or -1 when it failed (no box unless asked for).
    int InsertRows(const QString& table, const QList<BulkRows::Column>& columns, const QList<QVariantList>& rows,
        OnError onError = OnError::Silent);

    /// Opens a pooled query on the result. On failure: the error box, and
    /// the query comes back closed.
    DbQueryPtr OpenDataset(const QString& ISql, const SqlParams& params = {});
    /// The readers' form: as OpenDataset, and when the query failed (the
    /// box was shown) throws DbError to the caller.
    DbQueryPtr OpenDatasetOrRaise(const QString& ISql, const SqlParams& params = {});

    /// Opens the caller's own query (attached to the pool's connection when
    /// it has none); on failure the error box and `qry` closed.
    void OpenDataset(const QString& isql, const SqlParams& params, DbQuery& qry);
    /// Sends the caller's own query ahead (see DbQuery::Send), attached to
    /// the pool's connection when it has none: the caller goes on while the
    /// server runs it, and takes its rows with WaitDatasetOrRaise.
    void SendDataset(DbQuery& qry);
    /// The rows of a query SendDataset sent. On failure: the error box,
    /// `qry` closed, and DbError to the caller (the readers' form).
    void WaitDatasetOrRaise(DbQuery& qry);
    /// Opens the pooled query named "MyPool" + IadoName.
    DbQueryPtr OpenNamedDataset(const QString& IadoName, const QString& ISql, const SqlParams& params = {});

    /// The connection the business layer runs its batches on.
    [[nodiscard]] DbConnection* GetConn() const { return FConn; }
    /// A second connection to the same database, for reads that run beside
    /// those of GetConn(): the server works on both at once. It sees what
    /// other connections committed, never the pool connection's open batch.
    /// Opened at first use and kept; null on SQLite (nothing runs beside in
    /// one program) or when it cannot be opened.
    DbConnection* SideConn();

    void BackToPool(DbQuery& Iado) { Iado.Close(); }
    /// Adds a caller's query to the pool; throws AppError
    /// "已经达到最大限度不允许在添加新的QUERY" past TotCount queries.
    void AddAnOutAdo(const DbQueryPtr& Iado);
    [[nodiscard]] int PoolCount() const { return int(FPool.size()); }
    [[nodiscard]] int PoolFreeCount() const;
    [[nodiscard]] int TotCount() const { return FTotCount; }
    void setTotCount(int value) { FTotCount = value; }

    // Helpers over one column of one table. Table and column names must be
    // plain identifiers (anything else is refused as an error); values are
    // bound.
    bool IsExitThis(const QString& ItabName, const QString& IFieldName, const QVariant& Ivalue);
    int GetNextId(const QString& ItabName, const QString& IFieldName);
    int GetLastID(const QString& ItabName, const QString& IFieldName);
    QVariant GetSomeThing(const QString& ItabName, const QString& IGetField, const QString& IWhereField,
                          const QVariant& Ivalue);
    bool DeleteSomeThing(const QString& ItabName, const QString& IFieldName, const QVariant& Ivalue);

    /// True for a plain SQL identifier.
    static bool isIdentifier(const QString& name);

private:
    DbQueryPtr newQuery(const QString& name);
    int maxOf(const QString& ItabName, const QString& IFieldName);
    [[nodiscard]] bool isFree(const DbQueryPtr& q) const;

    /// Keeps a query from being handed out again while a call of the pool
    /// still works with it: a failed query is closed before its error box,
    /// and a timer that reads while the box is open must not get it.
    class Busy
    {
    public:
        Busy(TBaseDbMrg& pool, const DbQueryPtr& q);
        ~Busy();
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;

    private:
        TBaseDbMrg& m_pool;
        const DbQuery* m_query;
    };

    DbConnection* FConn = nullptr;
    std::unique_ptr<DbConnection> m_ownConn;
    std::unique_ptr<DbConnection> m_sideConn;
    bool m_sideTried = false;
    QList<DbQueryPtr> FPool;
    QList<const DbQuery*> m_busy; // taken by a call still running
    int FName = 0;
    bool FAutoFreeConn = false;
    int FTotCount = 20;
    QRecursiveMutex Frtlcrt;
};
