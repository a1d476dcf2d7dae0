/*
 * Keeps a list of reusable queries on one connection and turns database exceptions into return
 * values and a message for the user. The pooled calls take a query from GetAnQuery, mark it with
 * Busy while they run it, then close it again (ExecAnSql) or hand it back open (OpenDataset);
 * closing is what makes it available again. Errors pass from DbErrorText, which adds a fixed
 * prefix, to ShowDbError, where PlainDbError recognises that prefix, logs the text and picks a
 * sentence. The one-column helpers at the end run a short-lived query of their own and check names
 * before building SQL from them.
 */
#include "core/db/PDataBaseMrg.h"

#include "core/Errors.h"
#include "core/db/PMyBaseDebug.h"
#include "core/db/SqlDialect.h"
#include "platform/AppPaths.h"
#include "platform/MessageBox.h"

#include <QMutexLocker>
#include <QRegularExpression>

// The opening "异常类型<" is also the marker PlainDbError tests for, so the two must change together;
// without it the raw driver text would reach the user unlogged.
QString DbErrorText(const std::exception& e)
{
    return QStringLiteral("异常类型<") + exceptionClassName(e) + QStringLiteral(">;") + exceptionMessage(e);
}

namespace
{
// A depth and not a flag, so an inner QuietDbErrors that ends leaves the outer one in force. Being
// per thread, it does not silence boxes raised on other threads.
thread_local int quietDepth = 0;
}

QuietDbErrors::QuietDbErrors()
{
    ++quietDepth;
}

QuietDbErrors::~QuietDbErrors()
{
    --quietDepth;
}

QString PlainDbError(const QString& Text)
{
    if (!Text.startsWith(QStringLiteral("异常类型<")))
        return Text;
    try {
        TDebugLogFile(platform::programFolder()).AddLog(QStringLiteral("DbError:") + Text);
    } catch (...) {
        // A day log that cannot be written is ignored.
    }
    // Tested after logging, so the full text is kept in the day log for this case too.
    if (Text.contains(SqlDialect::nulCharError()))
        return QStringLiteral("输入的文字中含有无法保存的空字符(U+0000)，请删去后再试");
    return QStringLiteral("数据库操作没有完成，详细原因已记入当天的日志");
}

void ShowDbError(const QString& Text)
{
    // The driver's words reach the day log also when the box is held back.
    const QString plain = PlainDbError(Text);
    if (quietDepth > 0)
        return;
    platform::messageBox(nullptr, QStringLiteral("错误"), plain, platform::MsgIcon::Error, QMessageBox::Ok);
}

TBaseDbMrg::TBaseDbMrg(const QString& IConStr)
    : m_ownConn(std::make_unique<DbConnection>())
    , FAutoFreeConn(true)
{
    // FConn is the plain pointer the rest of the class uses, whether the connection is owned or
    // borrowed. If Open throws, the destructor does not run, but m_ownConn still frees the
    // connection.
    FConn = m_ownConn.get();
    FConn->setConnectionString(IConStr);
    FConn->Open();
}

// FAutoFreeConn stays false and m_ownConn empty, so the caller must keep IConn alive as long as
// the pool uses it.
TBaseDbMrg::TBaseDbMrg(DbConnection* IConn)
    : FConn(IConn)
{
}

TBaseDbMrg::~TBaseDbMrg()
{
    // Queries still held by callers keep their rows; their connection
    // pointer clears itself when the connection goes.
    FPool.clear();
    // Freed whatever FAutoFreeConn says: the side connection is the pool's own even when the main
    // one is borrowed.
    m_sideConn.reset();
    if (FAutoFreeConn)
        m_ownConn.reset();
}

DbConnection* TBaseDbMrg::SideConn()
{
    QMutexLocker lock(&Frtlcrt);
    // A side connection the server dropped is opened again like any other.
    if (m_sideConn)
        return m_sideConn->reopenIfDropped() ? m_sideConn.get() : nullptr;
    // One try per pool: a server that refuses a second login is not asked
    // again at every batch.
    if (m_sideTried || !FConn || FConn->backend() != DbBackend::PostgreSQL)
        return nullptr;
    // Set before Open, so that a failed attempt counts as the one try.
    m_sideTried = true;
    auto side = std::make_unique<DbConnection>();
    side->setConnectionString(FConn->connectionString());
    try {
        side->Open();
    } catch (const std::exception&) {
        return nullptr;
    }
    // Stored only once Open has succeeded; a connection that never opened is thus not taken for a
    // dropped one on the next call.
    m_sideConn = std::move(side);
    return m_sideConn.get();
}

DbQueryPtr TBaseDbMrg::newQuery(const QString& name)
{
    auto q = std::make_shared<DbQuery>(FConn);
    q->Name = name;
    FPool.append(q);
    return q;
}

TBaseDbMrg::Busy::Busy(TBaseDbMrg& pool, const DbQueryPtr& q)
    : m_pool(pool)
    , m_query(q.get())
{
    // The list may hold the same query twice, when a named query is opened again while its error
    // box is up. The destructor removes one entry, so the outer call's mark survives the inner
    // one.
    m_pool.m_busy.append(m_query);
}

TBaseDbMrg::Busy::~Busy()
{
    m_pool.m_busy.removeOne(m_query);
}

bool TBaseDbMrg::isFree(const DbQueryPtr& q) const
{
    // Both tests are needed: an open query belongs to its caller, and a closed one may still be in
    // use by a call that is reporting its failure.
    return !q->Active() && !m_busy.contains(q.get());
}

DbQueryPtr TBaseDbMrg::GetAnQuery(const QString& Iname)
{
    // Without a name, any free query will do, including one created under a name. With a name, the
    // match is returned untouched, with its old SQL and perhaps open rows, so the caller must
    // close and refill it.
    if (Iname.isEmpty()) {
        for (const DbQueryPtr& q : FPool) {
            if (isFree(q)) {
                q->setConnection(FConn);
                q->Close();
                q->setSQL({});
                q->setParams({});
                return q;
            }
        }
        ++FName;
        return newQuery(QStringLiteral("MyPool") + QString::number(FName));
    }
    const QString name = QStringLiteral("MyPool") + Iname;
    for (const DbQueryPtr& q : FPool)
        if (q->Name == name)
            return q;
    return newQuery(name);
}

int TBaseDbMrg::ExecAnSql(const QString& Isql, const SqlParams& params, OnError onError)
{
    DbQueryPtr q = GetAnQuery();
    const Busy busy(*this, q);
    QMutexLocker lock(&Frtlcrt);
    int result = -1;
    try {
        q->Close();
        q->setSQL(Isql);
        q->setParams(params);
        result = q->ExecSQL();
    } catch (const std::exception& e) {
        result = -1;
        if (onError == OnError::ShowBox)
            ShowDbError(DbErrorText(e));
    }
    q->Close();
    return result;
}

int TBaseDbMrg::InsertRows(
    const QString& table, const QList<BulkRows::Column>& columns, const QList<QVariantList>& rows, OnError onError)
{
    QMutexLocker lock(&Frtlcrt);
    QString error;
    const int stored = BulkRows::insert(*FConn, table, columns, rows, &error);
    // BulkRows::insert reports failure by a negative count and a text, not by throwing. Wrapping
    // the text in a DbError gives it the prefix that gets it logged and reworded.
    if (stored < 0 && onError == OnError::ShowBox)
        ShowDbError(DbErrorText(DbError(error)));
    return stored;
}

DbQueryPtr TBaseDbMrg::OpenDataset(const QString& ISql, const SqlParams& params)
{
    QMutexLocker lock(&Frtlcrt);
    DbQueryPtr q = GetAnQuery();
    // Closed on failure, yet the caller's until it has it back: not handed
    // out again while the error box is open.
    const Busy busy(*this, q);
    q->Close();
    q->setSQL(ISql);
    q->setParams(params);
    try {
        q->Open();
    } catch (const std::exception& e) {
        q->Close();
        ShowDbError(DbErrorText(e));
    }
    return q;
}

DbQueryPtr TBaseDbMrg::OpenDatasetOrRaise(const QString& ISql, const SqlParams& params)
{
    DbQueryPtr q = OpenDataset(ISql, params);
    // OpenDataset swallows the exception, so a query that came back closed is the sign of failure.
    if (!q->Active())
        throw DbError(QStringLiteral("查询数据失败"));
    return q;
}

void TBaseDbMrg::SendDataset(DbQuery& qry)
{
    QMutexLocker lock(&Frtlcrt);
    // A query that already has a connection keeps it, so one attached to SideConn() runs there.
    // Exceptions from Send are not caught here and reach the caller without a box.
    if (!qry.Connection())
        qry.setConnection(FConn);
    qry.Send();
}

void TBaseDbMrg::WaitDatasetOrRaise(DbQuery& qry)
{
    QMutexLocker lock(&Frtlcrt);
    try {
        qry.Wait();
    } catch (const std::exception& e) {
        qry.Close();
        ShowDbError(DbErrorText(e));
        throw DbError(QStringLiteral("查询数据失败"));
    }
}

void TBaseDbMrg::OpenDataset(const QString& isql, const SqlParams& params, DbQuery& qry)
{
    if (!qry.Connection())
        qry.setConnection(FConn);
    qry.Close();
    qry.setSQL(isql);
    qry.setParams(params);
    try {
        qry.Open();
    } catch (const std::exception& e) {
        qry.Close();
        ShowDbError(DbErrorText(e));
    }
}

DbQueryPtr TBaseDbMrg::OpenNamedDataset(const QString& IadoName, const QString& ISql, const SqlParams& params)
{
    // The same name yields the same query object, so opening it again replaces the rows an earlier
    // caller may still hold.
    DbQueryPtr q = GetAnQuery(IadoName);
    const Busy busy(*this, q);
    OpenDataset(ISql, params, *q);
    return q;
}

void TBaseDbMrg::AddAnOutAdo(const DbQueryPtr& Iado)
{
    // Checked before Iado is touched, so a refused query keeps its rows. With a limit of 20, a
    // pool of 19 accepts one more (20 > 20 is false) and a pool of 20 throws.
    if (FPool.size() + 1 > FTotCount)
        throw AppError(QStringLiteral("已经达到最大限度不允许在添加新的QUERY"));
    Iado->Close();
    Iado->setConnection(FConn);
    FPool.append(Iado);
}

int TBaseDbMrg::PoolFreeCount() const
{
    int count = 0;
    for (const DbQueryPtr& q : FPool)
        if (isFree(q))
            ++count;
    return count;
}

bool TBaseDbMrg::isIdentifier(const QString& name)
{
    // Table and column names cannot be bound as parameters and are pasted into the SQL, hence this
    // check. Empty names, a leading digit, quotes, spaces and dotted names such as "a.b" are
    // refused.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

bool TBaseDbMrg::IsExitThis(const QString& ItabName, const QString& IFieldName, const QVariant& Ivalue)
{
    try {
        if (!isIdentifier(ItabName) || !isIdentifier(IFieldName))
            throw DbError(QStringLiteral("无效的表名或字段名"));
        DbQuery q(FConn);
        q.setSQL(QStringLiteral("select count(*) from %1 where %2 = :v").arg(ItabName, IFieldName));
        q.setParams({{QStringLiteral("v"), Ivalue}});
        q.Open();
        // Read by position, because the back ends name an unaliased count(*) column differently.
        // False can also mean that the query failed, after the box was shown.
        return q.AsInteger(q.fieldNames().value(0)) > 0;
    } catch (const std::exception& e) {
        ShowDbError(DbErrorText(e));
        return false;
    }
}

// Throws instead of showing a box; GetNextId and GetLastID catch it and choose their own fallback.
int TBaseDbMrg::maxOf(const QString& ItabName, const QString& IFieldName)
{
    if (!isIdentifier(ItabName) || !isIdentifier(IFieldName))
        throw DbError(QStringLiteral("无效的表名或字段名"));
    DbQuery q(FConn);
    q.setSQL(QStringLiteral("select max(%1) from %2").arg(IFieldName, ItabName));
    q.Open();
    return q.AsInteger(q.fieldNames().value(0));
}

int TBaseDbMrg::GetNextId(const QString& ItabName, const QString& IFieldName)
{
    try {
        const int max = maxOf(ItabName, IFieldName);
        // A maximum of 41 gives 42; zero or a negative maximum gives 1. A failure also returns 1,
        // so that value does not prove the table empty.
        return max > 0 ? max + 1 : 1;
    } catch (const std::exception& e) {
        ShowDbError(DbErrorText(e));
        return 1;
    }
}

int TBaseDbMrg::GetLastID(const QString& ItabName, const QString& IFieldName)
{
    QMutexLocker lock(&Frtlcrt);
    try {
        const int max = maxOf(ItabName, IFieldName);
        return max > 0 ? max : 0;
    } catch (const std::exception& e) {
        ShowDbError(DbErrorText(e));
        return 0;
    }
}

QVariant TBaseDbMrg::GetSomeThing(const QString& ItabName, const QString& IGetField, const QString& IWhereField,
                                  const QVariant& Ivalue)
{
    try {
        if (!isIdentifier(ItabName) || !isIdentifier(IGetField) || !isIdentifier(IWhereField))
            throw DbError(QStringLiteral("无效的表名或字段名"));
        DbQuery q(FConn);
        q.setSQL(QStringLiteral("select %1 from %2 where %3 = :v").arg(IGetField, ItabName, IWhereField));
        q.setParams({{QStringLiteral("v"), Ivalue}});
        q.Open();
        // Takes the first row; with no "order by", which one comes first among several matches is
        // up to the database. An invalid QVariant means no match or a failure.
        return q.IsEmpty() ? QVariant() : q.FieldValue(0);
    } catch (const std::exception& e) {
        ShowDbError(DbErrorText(e));
        return {};
    }
}

bool TBaseDbMrg::DeleteSomeThing(const QString& ItabName, const QString& IFieldName, const QVariant& Ivalue)
{
    try {
        if (!isIdentifier(ItabName) || !isIdentifier(IFieldName))
            throw DbError(QStringLiteral("无效的表名或字段名"));
        DbQuery q(FConn);
        q.setSQL(QStringLiteral("delete from %1 where %2 = :v").arg(ItabName, IFieldName));
        q.setParams({{QStringLiteral("v"), Ivalue}});
        q.ExecSQL();
        // True means the statement ran, even if it matched no row: the affected count is not
        // looked at.
        return true;
    } catch (const std::exception& e) {
        ShowDbError(DbErrorText(e));
        return false;
    }
}
