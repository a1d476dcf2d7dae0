#include "core/db/DbConnection.h"

#include "core/DataSet.h"
#include "core/Errors.h"
#include "core/db/ConnectionString.h"
#include "core/db/SqliteReads.h"
#include "platform/AppPaths.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <algorithm>
#include <cstring>
#include <utility>

#include <sqlite3.h>

namespace
{
QAtomicInt& schemaGeneration()
{
    static QAtomicInt generation;
    return generation;
}

/// Why the statements of a batch whose transaction ended are refused.
QString batchLostText()
{
    return QStringLiteral("数据库事务已意外结束，本批数据均未保存");
}

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("sd_connection_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

QString DbConnection::errorText(const QSqlError& error)
{
    QString text = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (text.isEmpty())
        return driver;
    if (!driver.isEmpty() && !text.contains(driver))
        text = driver + QStringLiteral(": ") + text;
    return text;
}

DbConnection::DbConnection(QObject* parent)
    : QObject(parent)
    , m_name(nextConnectionName())
{
}

DbConnection::~DbConnection()
{
    AfterConnect = nullptr;
    AfterDisconnect = nullptr;
    dropPrepared();
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

QSqlDatabase DbConnection::database() const
{
    settleSent();
    flushQueue();
    return rawDatabase();
}

QSqlDatabase DbConnection::rawDatabase() const
{
    return QSqlDatabase::database(m_name, false);
}

bool DbConnection::queues() const
{
    return m_backend == DbBackend::PostgreSQL && m_inTransaction && PgAsync::handle(rawDatabase()) != nullptr;
}

bool DbConnection::queueCommand(const QString& sql, const QList<QByteArray>& values, bool guarded)
{
    if (!batchHeld())
        return false;
    if (queues()) {
        m_queue.push_back({ sql.toUtf8(), values, guarded });
        return true;
    }
    if (values.isEmpty()) {
        // Run as it stands: a statement savepoint around a savepoint
        // command would end the savepoint with it.
        QSqlQuery q(database());
        if (!q.exec(sql)) {
            m_lastError = errorText(q.lastError());
            return false;
        }
        return true;
    }
    m_lastError = QStringLiteral("该数据库不支持排队执行");
    return false;
}

bool DbConnection::unqueueFrom(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    for (std::size_t i = 0; i < m_queue.size(); ++i) {
        if (m_queue[i].sql == text && !m_queue[i].guarded) {
            m_queue.erase(m_queue.begin() + std::ptrdiff_t(i), m_queue.end());
            return true;
        }
    }
    return false;
}

bool DbConnection::flushQueue() const
{
    if (m_queue.empty())
        return true;
    if (m_inTransaction && (m_batchLost || !transactionOpen())) {
        m_queue.clear(); // the batch they belong to is gone
        return false;
    }
    QString error;
    QByteArray state;
    return runPipelined(std::exchange(m_queue, {}), nullptr, nullptr, &error, &state) >= 0;
}

int DbConnection::runDirect(const QByteArray& sql, const QList<QByteArray>& values, MemDataSet* rows, bool prepare)
{
    settleSent();
    m_lastSqlState.clear();
    if (!batchHeld())
        return -1;
    const Queued statement { sql, values, true, prepare };
    const int affected = runPipelined(std::exchange(m_queue, {}), &statement, rows, &m_lastError, &m_lastSqlState);
    if (affected >= 0 && isSchemaStatement(QString::fromUtf8(sql)))
        noteSchemaChanged();
    if (affected < 0 && m_inTransaction) {
        noteFailure(QString::fromLatin1(m_lastSqlState));
        if (!transactionOpen()) {
            const QString why = m_lastError;
            batchHeld();
            m_lastError = why + QStringLiteral("；") + batchLostText();
        }
    }
    return affected;
}

int DbConnection::runPipelined(
    std::vector<Queued> queued, const Queued* statement, MemDataSet* rows, QString* error, QByteArray* sqlState) const
{
    const QSqlDatabase db = rawDatabase();
    pg_conn* conn = PgAsync::handle(db);
    if (!conn) {
        *error = QStringLiteral("数据库连接已关闭");
        return -1;
    }
    // Inside a transaction a guarded statement runs under the savepoint
    // sd_statement, so that its failure undoes it alone: the server
    // refuses every statement of a transaction after a failed one.
    const bool guard = m_inTransaction;
    static const QByteArray open = QByteArrayLiteral("SAVEPOINT sd_statement");
    static const QByteArray release = QByteArrayLiteral("RELEASE SAVEPOINT sd_statement");
    enum class Role { Structural, GuardOpen, GuardRelease, Waiting, Statement };
    std::vector<PgAsync::Command> commands;
    std::vector<Role> roles;
    std::vector<std::size_t> origin; // the queued command a command comes from
    // Statements with values are prepared on the server at their first run
    // and run by name after: the server parses a text once per connection.
    // A schema change made by this program forgets them (their names stay
    // unused on the server until the connection closes).
    const int generation = schemaGeneration().loadAcquire();
    if (generation != m_serverStatementsSchema) {
        m_serverStatements.clear();
        m_serverStatementsSchema = generation;
    }
    constexpr qsizetype kMostServerStatements = 256;
    std::vector<std::pair<std::size_t, QByteArray>> preparing; // command index, text
    const auto add = [&](const Queued& q, Role role, std::size_t from) {
        const bool guarded = guard && q.guarded;
        if (guarded) {
            commands.push_back({ open, {} });
            roles.push_back(Role::GuardOpen);
            origin.push_back(from);
        }
        QByteArray name;
        if (!q.values.isEmpty() && q.prepare) {
            name = m_serverStatements.value(q.sql);
            if (name.isEmpty() && m_serverStatements.size() < kMostServerStatements) {
                name = QByteArrayLiteral("sd_s") + QByteArray::number(++m_lastStatementNumber);
                preparing.emplace_back(commands.size(), q.sql);
                commands.push_back({ q.sql, {}, name, true });
                roles.push_back(q.guarded ? role : Role::Structural);
                origin.push_back(from);
            }
        }
        commands.push_back({ q.sql, q.values, name });
        roles.push_back(q.guarded ? role : Role::Structural);
        origin.push_back(from);
        if (guarded) {
            commands.push_back({ release, {} });
            roles.push_back(Role::GuardRelease);
            origin.push_back(from);
        }
    };
    for (std::size_t i = 0; i < queued.size(); ++i)
        add(queued[i], Role::Waiting, i);
    if (statement)
        add(*statement, Role::Statement, queued.size());

    std::vector<PgAsync::Outcome> results;
    QString sendError;
    const bool sent = PgAsync::runPipeline(conn, commands, &results, &sendError);
    for (const auto& [index, text] : preparing) {
        if (index < results.size() && PgAsync::errorOf(results[index].result.get()).isEmpty())
            m_serverStatements.insert(text, commands[index].name);
    }
    std::size_t failed = commands.size();
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (!PgAsync::errorOf(results[i].result.get()).isEmpty()) {
            failed = i;
            break;
        }
    }
    if (sent && failed == commands.size()) {
        if (!statement)
            return 0;
        const PgAsync::Outcome& outcome = results[commands.size() - (guard ? 2 : 1)];
        if (rows) {
            for (const PgAsync::Result& part : outcome.rows)
                PgAsync::readRows(part.get(), *rows);
            PgAsync::readRows(outcome.result.get(), *rows);
        }
        return outcome.rows.empty() ? PgAsync::affected(outcome.result.get())
                                    : int(rows ? rows->RecordCount() : outcome.rows.size());
    }
    *error = failed < results.size() ? PgAsync::errorOf(results[failed].result.get()) : sendError;
    if (error->isEmpty())
        *error = sendError.isEmpty() ? QStringLiteral("数据库连接已断开") : sendError;
    *sqlState = failed < results.size() ? PgAsync::sqlState(results[failed].result.get()) : QByteArray();
    if (*sqlState == "0A000" && failed < commands.size())
        m_serverStatements.remove(commands[failed].sql); // prepared before a table changed its columns
    if (failed < commands.size() && guard && (roles[failed] == Role::Waiting || roles[failed] == Role::Statement)) {
        // The failed statement's savepoint takes the failure back; the
        // savepoint commands the server skipped after it run again with the
        // next statement.
        QSqlQuery undo(db);
        undo.exec(QStringLiteral("ROLLBACK TO SAVEPOINT sd_statement; RELEASE SAVEPOINT sd_statement"));
        std::vector<Queued> again;
        for (std::size_t i = failed + 1; i < commands.size(); ++i)
            if (roles[i] == Role::Structural && origin[i] < queued.size() && commands[i].values.isEmpty()
                && !commands[i].prepare)
                again.push_back(queued[origin[i]]);
        m_queue.insert(m_queue.begin(), again.begin(), again.end());
    }
    return -1;
}

void DbConnection::settleSent() const
{
    if (m_sent == 0)
        return;
    const quint64 ticket = std::exchange(m_sent, 0);
    const QSqlDatabase db = QSqlDatabase::database(m_name, false);
    Settled settled;
    if (pg_conn* conn = PgAsync::handle(db)) {
        settled.result = PgAsync::receive(conn);
        settled.error = PgAsync::errorOf(settled.result.get());
    } else {
        settled.error = QStringLiteral("数据库连接已关闭");
    }
    if (m_sentSavepoint && db.isOpen()) {
        QSqlQuery sp(db);
        sp.exec(settled.error.isEmpty() ? QStringLiteral("RELEASE SAVEPOINT sd_statement")
                                        : QStringLiteral("ROLLBACK TO SAVEPOINT sd_statement"));
    }
    m_settled[ticket] = std::move(settled);
}

quint64 DbConnection::send(const QByteArray& sql, const QList<QByteArray>& values)
{
    if (!batchHeld())
        return 0;
    QSqlDatabase db = database();
    pg_conn* conn = PgAsync::handle(db);
    if (!conn) {
        m_lastError = Connected() ? QStringLiteral("该数据库不支持异步执行") : QStringLiteral("数据库连接已关闭");
        return 0;
    }
    const bool savepoint = m_inTransaction && SqlDialect::needsStatementSavepoints(m_backend);
    if (savepoint) {
        QSqlQuery sp(db);
        if (!sp.exec(QStringLiteral("SAVEPOINT sd_statement"))) {
            m_lastError = errorText(sp.lastError());
            return 0;
        }
    }
    QString error;
    if (!PgAsync::send(conn, sql, values, &error)) {
        m_lastError = error;
        if (savepoint)
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK TO SAVEPOINT sd_statement"));
        return 0;
    }
    m_sentSavepoint = savepoint;
    m_sent = ++m_lastTicket;
    return m_sent;
}

bool DbConnection::canSend() const
{
    return m_backend == DbBackend::PostgreSQL && PgAsync::handle(rawDatabase()) != nullptr;
}

int DbConnection::receive(quint64 ticket, MemDataSet* rows)
{
    if (ticket != 0 && ticket == m_sent)
        settleSent();
    const auto it = m_settled.find(ticket);
    if (it == m_settled.end()) {
        // Taken before, or dropped when the connection closed.
        m_lastError = Connected() ? QStringLiteral("语句的结果已经取走") : QStringLiteral("数据库连接已关闭");
        return -1;
    }
    const Settled settled = std::move(it->second);
    m_settled.erase(it);
    if (!settled.error.isEmpty()) {
        m_lastError = settled.error;
        return -1;
    }
    if (rows)
        PgAsync::readRows(settled.result.get(), *rows);
    return PgAsync::affected(settled.result.get());
}

void DbConnection::discard(quint64 ticket)
{
    if (ticket != 0 && ticket == m_sent)
        settleSent();
    m_settled.erase(ticket);
}

bool DbConnection::Connected() const
{
    return QSqlDatabase::contains(m_name) && rawDatabase().isOpen();
}

void DbConnection::Open()
{
    if (Connected())
        return;
    connectDatabase();
    m_opened = true;
    if (AfterConnect)
        AfterConnect();
}

void DbConnection::connectDatabase()
{
    m_serverStatements.clear();
    dropPrepared();
    const auto pairs = ConnectionString::parse(m_connectionString);
    m_backend = SqlDialect::backendFromName(pairs.value(QStringLiteral("provider")));
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::removeDatabase(m_name);
    QSqlDatabase db = QSqlDatabase::addDatabase(SqlDialect::qtDriver(m_backend), m_name);
    const QString source = pairs.value(QStringLiteral("data source")).trimmed();
    if (m_backend == DbBackend::SQLite) {
        if (source.isEmpty())
            throw DbError(QStringLiteral("没有指定数据库文件"));
        db.setDatabaseName(platform::inProgramFolder(source));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        QString host = source;
        int port = 7788;
        const qsizetype comma = source.indexOf(QLatin1Char(','));
        if (comma >= 0) {
            host = source.left(comma).trimmed();
            bool ok = false;
            const int p = source.mid(comma + 1).trimmed().toInt(&ok);
            if (!ok || p <= 0 || p > 65535)
                throw DbError(QStringLiteral("服务器端口不正确: %1").arg(source.mid(comma + 1).trimmed()));
            port = p;
        }
        if (host.isEmpty() || host == QLatin1String(".")
            || host.compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
            host = QStringLiteral("localhost");
        db.setHostName(host);
        db.setPort(port);
        db.setDatabaseName(pairs.value(QStringLiteral("initial catalog"), QStringLiteral("doverud")).toLower());
        db.setUserName(pairs.value(QStringLiteral("user id")));
        db.setPassword(pairs.value(QStringLiteral("password")));
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    }
    if (!db.open()) {
        m_lastError = errorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw DbError(m_lastError.isEmpty() ? QStringLiteral("无法连接数据库") : m_lastError);
    }
    m_inTransaction = false;
    startSession();
}

void DbConnection::startSession()
{
    if (m_backend == DbBackend::SQLite) {
        executeDirect(QStringLiteral("PRAGMA journal_mode=WAL"));
        executeDirect(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // A page cache of up to 256 MiB (SQLite's default is 2 MiB; the
        // cache takes memory only as pages are read): the stock table and
        // its indexes run to hundreds of megabytes, and a batch that
        // touches index pages all over them would otherwise read most
        // pages back from the file again. With a million stock lines,
        // adding 10,000 of them ran twice as fast with 128 MiB as with 64.
        executeDirect(QStringLiteral("PRAGMA cache_size=-262144"));
    } else {
        executeDirect(QStringLiteral("SET client_min_messages TO warning"));
        QSqlQuery q(database());
        q.prepare(QStringLiteral("SELECT set_config('TimeZone', :tz, false)"));
        q.bindValue(QStringLiteral(":tz"), QString::fromUtf8(QTimeZone::systemTimeZoneId()));
        if (!q.exec()) {
            // An unknown zone name keeps the server's zone rather than failing the login.
            m_lastError = errorText(q.lastError());
        }
    }
}

bool DbConnection::reopenIfDropped()
{
    if (m_backend != DbBackend::PostgreSQL || !m_opened || m_inTransaction || m_sent != 0) {
        if (Connected())
            return true;
        m_lastError = QStringLiteral("数据库连接已关闭");
        return false;
    }
    QSqlDatabase db = rawDatabase();
    if (!PgAsync::ended(PgAsync::handle(db)))
        return true;
    // The old session's statements went with it.
    m_serverStatements.clear();
    dropPrepared();
    try {
        if (db.isValid()) {
            // The same Qt database opens again: host, login and options as
            // before.
            db.close();
            if (!db.open())
                throw DbError(errorText(db.lastError()));
            startSession();
        } else {
            // An open that failed meanwhile (Open on the dropped connection)
            // took the Qt database away: made again from the connection string.
            connectDatabase();
        }
    } catch (const std::exception& e) {
        m_lastError = QStringLiteral("与数据库的连接已断开，重新连接没有成功：") + exceptionMessage(e);
        if (db.isValid())
            db.close();
        return false;
    }
    return true;
}

void DbConnection::Close()
{
    m_opened = false;
    settleSent();
    m_settled.clear();
    m_queue.clear();
    dropPrepared();
    m_serverStatements.clear();
    if (!Connected())
        return;
    if (m_inTransaction)
        RollbackTrans();
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    if (AfterDisconnect)
        AfterDisconnect();
}

void DbConnection::executeDirect(const QString& sql)
{
    QSqlQuery q(database());
    if (!execute(q, sql)) {
        throw DbError(m_lastError);
    }
}

void DbConnection::noteSchemaChanged()
{
    schemaGeneration().fetchAndAddOrdered(1);
}

bool DbConnection::isSchemaStatement(const QString& sql)
{
    const QString head = sql.trimmed().left(6).toUpper();
    return head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("ALTER"))
        || head.startsWith(QLatin1String("DROP"));
}

namespace
{
/// Whether a statement hands back rows: every one but a change without
/// RETURNING (told by its text, as the driver's own record of a statement
/// it ran before is not kept).
bool returnsRows(const QString& sql)
{
    const QString head = sql.trimmed().left(6);
    const bool change = head.compare(QLatin1String("insert"), Qt::CaseInsensitive) == 0
        || head.compare(QLatin1String("update"), Qt::CaseInsensitive) == 0
        || head.compare(QLatin1String("delete"), Qt::CaseInsensitive) == 0;
    return !change || sql.contains(QLatin1String("returning"), Qt::CaseInsensitive);
}
} // namespace

int DbConnection::sqliteSchemaVersion()
{
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("PRAGMA schema_version")) && q.next())
        return q.value(0).toInt();
    // Unknown: a number no earlier call gave, so that nothing kept is used.
    static int unknown = 0;
    return --unknown;
}

bool DbConnection::schemaMoved()
{
    // A batch holds SQLite's write lock from its start: no other program
    // changes the schema until it ends, so one look per batch is enough.
    if (m_inTransaction) {
        if (m_schemaCheckedInBatch == m_batchNumber)
            return false;
        m_schemaCheckedInBatch = m_batchNumber;
    }
    const int version = sqliteSchemaVersion();
    if (version == m_preparedVersion)
        return false;
    m_preparedVersion = version;
    m_prepared.clear();
    QSqlQuery reload(database());
    reload.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    return true;
}

std::shared_ptr<QSqlQuery> DbConnection::preparedQuery(const QString& sql)
{
    const int generation = schemaGeneration().loadAcquire();
    if (generation != m_preparedSchema) {
        m_prepared.clear();
        m_preparedSchema = generation;
    }
    for (auto it = m_prepared.begin(); it != m_prepared.end(); ++it) {
        if (it->first != sql)
            continue;
        if (it->second.use_count() > 1)
            break; // in use (a reader running statements of its own)
        // Qt's driver sizes a statement's rows by the columns it had when
        // prepared: a table another program changed since needs the
        // statement prepared again (SQLite's own schema counter tells).
        if (returnsRows(sql) && schemaMoved())
            break;
        auto kept = std::move(*it);
        m_prepared.erase(it);
        m_prepared.push_back(std::move(kept));
        return m_prepared.back().second;
    }
    // A statement prepared now is sized by the schema this connection
    // holds, which it reads again only when a statement touches a table.
    schemaMoved();
    auto q = std::make_shared<QSqlQuery>(database());
    q->setForwardOnly(true);
    if (!q->prepare(sql)) {
        m_lastError = errorText(q->lastError());
        return nullptr;
    }
    constexpr std::size_t kKept = 64;
    const bool inUse
        = std::any_of(m_prepared.cbegin(), m_prepared.cend(), [&](const auto& e) { return e.first == sql; });
    if (!inUse) {
        if (m_prepared.size() >= kKept)
            m_prepared.erase(m_prepared.begin());
        m_prepared.emplace_back(sql, q);
    }
    return q;
}

void DbConnection::refreshSchema()
{
    if (m_backend != DbBackend::SQLite)
        return;
    const int generation = schemaGeneration().loadAcquire();
    if (generation == m_schemaSeen)
        return;
    QSqlQuery q(database());
    q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    m_schemaSeen = generation;
}

const QSet<QString>& DbConnection::dateTimeColumnNames()
{
    if (m_backend != DbBackend::SQLite)
        return m_dateTimeNames;
    const int generation = schemaGeneration().loadAcquire();
    if (generation == m_dateTimeNamesSeen)
        return m_dateTimeNames;
    m_dateTimeNames.clear();
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT p.name, p.type FROM sqlite_master m JOIN pragma_table_info(m.name) p "
                              "WHERE m.type = 'table'"))) {
        while (q.next())
            if (SqlDialect::isDateTimeType(q.value(1).toString()))
                m_dateTimeNames.insert(q.value(0).toString().toLower());
        m_dateTimeNamesSeen = generation;
    }
    return m_dateTimeNames;
}

bool DbConnection::execute(QSqlQuery& q, const QString& sql, const std::function<void(QSqlQuery&)>& consume)
{
    if (!batchHeld())
        return false;
    const bool savepoint = m_inTransaction && SqlDialect::needsStatementSavepoints(m_backend);
    QSqlDatabase db = database();
    if (savepoint) {
        QSqlQuery sp(db);
        if (!sp.exec(QStringLiteral("SAVEPOINT sd_statement"))) {
            m_lastError = errorText(sp.lastError());
            batchHeld();
            return false;
        }
    }
    const bool ok = sql.isEmpty() ? q.exec() : q.exec(sql);
    if (!ok) {
        m_lastError = errorText(q.lastError());
        if (m_inTransaction)
            noteFailure(q.lastError().nativeErrorCode());
    } else {
        if (isSchemaStatement(sql.isEmpty() ? q.lastQuery() : sql))
            noteSchemaChanged();
        if (consume)
            consume(q);
    }
    if (savepoint) {
        QSqlQuery sp(db);
        sp.exec(ok ? QStringLiteral("RELEASE SAVEPOINT sd_statement")
                   : QStringLiteral("ROLLBACK TO SAVEPOINT sd_statement"));
    }
    if (!ok && m_inTransaction && !transactionOpen())
        batchHeld(); // the failure ended the transaction: the batch is lost
    return ok;
}

sqlite3* DbConnection::sqliteHandle(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && handle.typeName() && std::strcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.constData());
    return nullptr;
}

void DbConnection::dropPrepared()
{
    m_prepared.clear();
    // Finalized while the connection is still open: SQLite does not close
    // a connection that has statements left.
    if (m_sqliteReads)
        m_sqliteReads->clear();
}

std::optional<int> DbConnection::readSqlite(const QString& sql,
    const std::function<QVariant(const QString&)>& valueOf, MemDataSet& rows, const QSet<QString>& dateTimeNames)
{
    sqlite3* db = m_backend == DbBackend::SQLite ? sqliteHandle(rawDatabase()) : nullptr;
    if (!db)
        return std::nullopt;
    if (!batchHeld())
        return -1;
    if (!m_sqliteReads)
        m_sqliteReads = std::make_unique<SqliteReads>();
    SqliteReads::Failure failure;
    const std::optional<bool> read = m_sqliteReads->read(db, sql, valueOf, rows, dateTimeNames, &failure);
    if (!read)
        return std::nullopt;
    if (*read)
        return sqlite3_changes(db);
    m_lastError = errorText(
        QSqlError(failure.driverText, failure.databaseText, QSqlError::ConnectionError, QString::number(failure.code)));
    if (m_inTransaction) {
        noteFailure(QString::number(failure.code));
        if (!transactionOpen())
            batchHeld(); // the failure ended the transaction: the batch is lost
    }
    return -1;
}

bool DbConnection::transactionOpen() const
{
    const QSqlDatabase db = rawDatabase();
    if (!db.isOpen())
        return false;
    if (m_backend == DbBackend::SQLite) {
        sqlite3* raw = sqliteHandle(db);
        return !raw || sqlite3_get_autocommit(raw) == 0;
    }
    pg_conn* conn = PgAsync::handle(db);
    return !conn || PgAsync::inTransaction(conn);
}

bool DbConnection::batchHeld()
{
    if (!m_inTransaction)
        return true;
    if (!m_batchLost && transactionOpen())
        return true;
    m_batchLost = true;
    m_queue.clear();
    m_lastError = batchLostText();
    return false;
}

void DbConnection::noteFailure(const QString& code)
{
    // PostgreSQL: deadlock detected, serialization failure. SQLite: the
    // database (or a table) is locked by another connection.
    if (code == QLatin1String("40P01") || code == QLatin1String("40001") || code == QLatin1String("5")
        || code == QLatin1String("6"))
        m_conflict = true;
}

bool DbConnection::BeginTrans()
{
    if (m_inTransaction || !reopenIfDropped())
        return false;
    QSqlDatabase db = database();
    if (m_backend == DbBackend::SQLite) {
        // Take the write lock at the start: a batch that read first and
        // wrote later would otherwise fail at once with "database is
        // locked" when another connection wrote meanwhile, instead of
        // waiting its turn under the busy timeout.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            m_lastError = errorText(q.lastError());
            m_conflict = false;
            noteFailure(q.lastError().nativeErrorCode());
            return false;
        }
    } else if (!db.transaction()) {
        m_lastError = errorText(db.lastError());
        // BEGIN stores nothing: when the connection went under it (its
        // network went without a word from the server), the batch begins
        // on the connection opened again.
        if (Connected() || !reopenIfDropped())
            return false;
        if (!db.transaction()) {
            m_lastError = errorText(db.lastError());
            return false;
        }
    }
    m_inTransaction = true;
    m_batchLost = false;
    m_conflict = false;
    ++m_batchNumber;
    return true;
}

bool DbConnection::CommitTrans()
{
    if (!m_inTransaction)
        return false;
    if (!batchHeld()) {
        // Nothing of the batch is left to commit: what remains of it on the
        // server (a failed transaction) is ended.
        const QString why = m_lastError;
        RollbackTrans();
        m_lastError = why;
        return false;
    }
    QSqlDatabase db = database();
    m_inTransaction = false;
    if (m_backend == DbBackend::SQLite) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("COMMIT"))) {
            m_lastError = errorText(q.lastError());
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            return false;
        }
        return true;
    }
    if (!db.commit()) {
        m_lastError = errorText(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

bool DbConnection::RollbackTrans()
{
    if (!m_inTransaction)
        return false;
    // What waits to run belongs to the transaction rolled back.
    m_queue.clear();
    m_inTransaction = false;
    const bool lost = std::exchange(m_batchLost, false);
    QSqlDatabase db = database();
    if (lost) {
        // Ended already, or failed on the server: whatever is left of it is
        // ended, and nothing of the batch was kept either way.
        if (db.isOpen())
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return true;
    }
    if (m_backend == DbBackend::SQLite) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("ROLLBACK"))) {
            m_lastError = errorText(q.lastError());
            return false;
        }
        return true;
    }
    if (!db.rollback()) {
        m_lastError = errorText(db.lastError());
        return false;
    }
    return true;
}

DbTransaction::DbTransaction(DbConnection& connection)
    : m_connection(connection)
    , m_active(connection.BeginTrans())
{
}

DbTransaction::~DbTransaction()
{
    if (m_active)
        m_connection.RollbackTrans();
}

bool DbTransaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    return m_connection.CommitTrans();
}

DbWork::DbWork(DbConnection& connection)
    : m_connection(connection)
{
    if (!connection.InTransaction()) {
        m_own.emplace(connection);
        m_active = m_own->active();
        return;
    }
    // Nested pieces each get a savepoint of their own name.
    static QAtomicInt counter;
    m_savepoint = QStringLiteral("sd_work_%1").arg(counter.fetchAndAddRelaxed(1) + 1);
    // On PostgreSQL the savepoint goes with the piece's first statement.
    m_active = connection.queueCommand(QStringLiteral("SAVEPOINT ") + m_savepoint);
}

DbWork::~DbWork()
{
    if (m_active)
        rollback();
}

void DbWork::rollback()
{
    m_active = false;
    if (m_own) {
        m_own.reset();
        return;
    }
    if (!m_connection.InTransaction())
        return;
    // A savepoint not sent yet is dropped with what was queued after it.
    if (m_connection.queues() && m_connection.unqueueFrom(QStringLiteral("SAVEPOINT ") + m_savepoint))
        return;
    m_connection.queueCommand(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
    m_connection.queueCommand(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
}

bool DbWork::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    if (m_own)
        return m_own->commit();
    if (m_connection.queues()) {
        // Every statement inside ran under its own savepoint, so the
        // release cannot fail: it goes with the next statement.
        return m_connection.queueCommand(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    }
    if (!m_connection.batchHeld())
        return false;
    QSqlQuery q(m_connection.database());
    if (q.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint))
        return true;
    q.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
    return false;
}
