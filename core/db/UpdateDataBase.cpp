#include "core/db/UpdateDataBase.h"

#include "core/Errors.h"
#include "core/InstallSettings.h"
#include "core/db/BaseSchema.h"
#include "core/db/DBModal.h"
#include "core/db/DbConnection.h"
#include "core/db/DbQuery.h"
#include "core/db/OrderListIndexes.h"
#include "core/db/PgAsync.h"
#include "core/db/PMyBaseDebug.h"
#include "core/db/StockSearchIndexes.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QSqlDriver>
#include <QtDebug>

#include <atomic>
#include <cstring>
#include <memory>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/socket.h>

namespace
{

using BaseSchema::Column;
using BaseSchema::ColumnKind;
using BaseSchema::Table;

Column col(const char* name, ColumnKind kind)
{
    return { QLatin1String(name), kind, 0 };
}

/// A text column the upgrade adds, as the schema describes it.
const Column& added(const char* table, const char* name)
{
    return BaseSchema::upgradeColumn(QLatin1String(table), QLatin1String(name));
}

// The columns the trigger puts back, as the account table names them.
const char* const kAccountColumns = "UserID, CompanyID, UserName, UserPwd, UserType, CreateTime, AccountStatus, "
                                    "RealName, Tel, LastLoginTime, LastLoginIp, LoginTimes, Times";

enum class TypeClass { Missing, Text, Blob, Other };

/// Why a run that the program stopped ended early.
QString stoppedText()
{
    return QStringLiteral("程序退出，数据库升级已停止");
}

/// A background run as the thread that ends the program reaches it: the
/// flag its steps look at, and while its connection is open, what breaks
/// off the statement running on it.
struct RunControl {
    std::atomic_bool stop { false };
    QMutex mutex;
    std::function<void()> interrupt;

    void requestStop()
    {
        stop = true;
        QMutexLocker lock(&mutex);
        if (interrupt)
            interrupt();
    }
};

/// What cuts a statement on `connection` short from another thread. Taken
/// in the connection's own thread, as Qt hands out a database only there.
/// SQLite is interrupted; a PostgreSQL connection has its socket shut down,
/// which ends the statement at once even when the server no longer answers
/// (the connection is then lost, so every later statement fails at once).
std::function<void()> interrupterOf(DbConnection& connection)
{
    const QSqlDatabase db = connection.database();
    if (!db.isOpen() || !db.driver())
        return {};
    if (connection.backend() == DbBackend::PostgreSQL) {
        pg_conn* conn = PgAsync::handle(db);
        const int socket = conn ? PQsocket(conn) : -1;
        if (socket < 0)
            return {};
        return [socket] { ::shutdown(socket, SHUT_RDWR); };
    }
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || !handle.typeName() || std::strcmp(handle.typeName(), "sqlite3*") != 0)
        return {};
    sqlite3* raw = *static_cast<sqlite3* const*>(handle.constData());
    return [raw] { sqlite3_interrupt(raw); };
}

/// Holds a run's interrupter while the run's connection is open.
class Interruptible
{
public:
    Interruptible(RunControl* control, DbConnection& connection)
        : m_control(control)
    {
        if (!m_control)
            return;
        QMutexLocker lock(&m_control->mutex);
        m_control->interrupt = interrupterOf(connection);
    }
    ~Interruptible()
    {
        if (!m_control)
            return;
        QMutexLocker lock(&m_control->mutex);
        m_control->interrupt = nullptr;
    }
    Interruptible(const Interruptible&) = delete;
    Interruptible& operator=(const Interruptible&) = delete;

private:
    RunControl* m_control;
};

class Upgrader
{
public:
    Upgrader(DbConnection& connection, const QString& adminName, const std::atomic_bool* stop = nullptr)
        : m_conn(connection)
        , m_backend(connection.backend())
        , m_adminName(adminName)
        , m_stop(stop)
    {
    }

    SchemaUpgradeResult run()
    {
        const std::function<void()> steps[] = {
            [&] {
                if (m_backend == DbBackend::PostgreSQL)
                    ignoreErrors(
                        [&] { m_conn.executeDirect(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")); });
            },
            [&] { upgradeIc(); },
            [&] { upgradeQuotePrice(); },
            [&] { upgradeSalesOrder(); },
            [&] { markAdministrator(); },
            [&] { createIndexes(); },
            [&] { recreateTrigger(); },
            [&] { upgradeCompanys(); },
            [&] { createPrintSet(); },
            [&] { createQuoteBao(); },
            [&] { createCustomTrace(); },
            [&] { ensureKeys(); },
            [&] { ignoreErrors([&] { uniqueAccountNames(); }); },
            [&] { createOrderIndexes(); },
            [&] { createSearchIndexes(); },
            [&] { createOrderListIndexes(); },
        };
        try {
            for (const auto& step : steps) {
                // A program that ends stops its upgrade between two steps
                // (each step is whole or not done); the next start goes on.
                if (m_stop && *m_stop)
                    throw DbError(stoppedText());
                step();
            }
            m_result.completed = true;
        } catch (const std::exception& e) {
            m_result.error = m_stop && *m_stop ? stoppedText() : exceptionMessage(e);
        }
        return m_result;
    }

private:
    /// SQLite prepares a statement on the schema its connection read last;
    /// when another connection changed the table since, the prepared column
    /// count is stale. Touching the schema table first makes the connection
    /// read the current schema.
    void refreshSchema()
    {
        if (m_backend == DbBackend::SQLite)
            m_conn.executeDirect(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    }

    /// Upper-cased column names of a one-row query on the table.
    QStringList columnsOf(const QString& table)
    {
        refreshSchema();
        DbQuery q(&m_conn);
        q.setSQL(QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(table));
        q.Open();
        QStringList names;
        for (const QString& name : q.fieldNames())
            names << name.toUpper();
        return names;
    }

    /// True when a one-row query on the table runs.
    bool probe(const QString& table)
    {
        try {
            refreshSchema();
            DbQuery q(&m_conn);
            q.setSQL(QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(table));
            q.Open();
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    /// The kind of a column's declared type, from the catalogue.
    TypeClass typeOf(const QString& table, const QString& column)
    {
        DbQuery q(&m_conn);
        QString type;
        if (m_backend == DbBackend::SQLite) {
            q.setSQL(QStringLiteral("SELECT type FROM pragma_table_info(:t) WHERE lower(name) = lower(:c)"));
        } else {
            q.setSQL(QStringLiteral("SELECT udt_name AS type FROM information_schema.columns "
                                    "WHERE table_schema = current_schema() AND table_name = lower(:t) "
                                    "AND column_name = lower(:c)"));
        }
        q.setParams({ { QStringLiteral("t"), table.toLower() }, { QStringLiteral("c"), column } });
        q.Open();
        if (q.IsEmpty())
            return TypeClass::Missing;
        type = q.AsString(QStringLiteral("type")).toUpper();
        if (m_backend == DbBackend::SQLite) {
            // SQLite's affinity rules on the declared type.
            if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB"))
                || type.contains(QLatin1String("TEXT")))
                return TypeClass::Text;
            if (type.isEmpty() || type.contains(QLatin1String("BLOB")))
                return TypeClass::Blob;
            return TypeClass::Other;
        }
        if (type == QLatin1String("CITEXT") || type == QLatin1String("VARCHAR") || type == QLatin1String("TEXT")
            || type == QLatin1String("BPCHAR"))
            return TypeClass::Text;
        if (type == QLatin1String("BYTEA"))
            return TypeClass::Blob;
        return TypeClass::Other;
    }

    void addColumn(const QString& table, const Column& column)
    {
        m_conn.executeDirect(
            QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, BaseSchema::columnDefinition(m_backend, column)));
        m_result.applied << table + QLatin1Char('.') + column.name;
    }

    void addColumnIfMissing(const QString& table, const QStringList& existing, const Column& column)
    {
        if (!existing.contains(column.name.toUpper()))
            addColumn(table, column);
    }

    /// Makes a column case-insensitive text of `width` characters when it is
    /// of another type. SQLite cannot change a column's type in place; its
    /// databases are made by this program with the text columns already.
    void alterToText(const QString& table, const QString& column, int width)
    {
        const TypeClass type = typeOf(table, column);
        if (type == TypeClass::Text || type == TypeClass::Missing || m_backend == DbBackend::SQLite)
            return;
        DbTransaction transaction(m_conn);
        m_conn.executeDirect(
            QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE citext USING %2::text").arg(table, column));
        m_conn.executeDirect(
            QStringLiteral("ALTER TABLE %1 ADD CHECK (char_length(%2) <= %3)").arg(table, column).arg(width));
        if (!transaction.commit())
            throw DbError(m_conn.lastError());
        m_result.applied << table + QLatin1Char('.') + column + QStringLiteral(" as text");
    }

    void alterToBlob(const QString& table, const QString& column)
    {
        const TypeClass type = typeOf(table, column);
        if (type == TypeClass::Blob || type == TypeClass::Missing || m_backend == DbBackend::SQLite)
            return;
        // The old contents are kept as bytes.
        m_conn.executeDirect(
            QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE bytea USING convert_to(%2::text, 'UTF8')")
                .arg(table, column));
        m_result.applied << table + QLatin1Char('.') + column + QStringLiteral(" as binary");
    }

    void upgradeIc()
    {
        addColumnIfMissing(QStringLiteral("IC"), columnsOf(QStringLiteral("IC")), added("IC", "ReplaceModel"));
    }

    void upgradeQuotePrice()
    {
        const QString table = QStringLiteral("Quoteprice");
        const QStringList existing = columnsOf(table);
        alterToText(table, QStringLiteral("ExpectPrice"), BaseSchema::textWidth(table, QStringLiteral("ExpectPrice")));
        alterToText(table, QStringLiteral("QuotePrice"), BaseSchema::textWidth(table, QStringLiteral("QuotePrice")));
        addColumnIfMissing(table, existing, added("QuotePrice", "huoqi"));
    }

    void upgradeSalesOrder()
    {
        addColumnIfMissing(QStringLiteral("salesorder"), columnsOf(QStringLiteral("salesorder")),
            col("recvmoneydate", ColumnKind::DateTime));
        // Whether an order moved stock when it was stored: 0 for orders pasted
        // with the stock box off, so that changing or deleting them gives back
        // nothing they never took. NULL (every order stored before) counts as
        // moved.
        addColumnIfMissing(QStringLiteral("salesorder"), columnsOf(QStringLiteral("salesorder")),
            col("StockMoved", ColumnKind::SmallInt));
        addColumnIfMissing(QStringLiteral("InStockOrder"), columnsOf(QStringLiteral("InStockOrder")),
            col("StockMoved", ColumnKind::SmallInt));
    }

    void markAdministrator()
    {
        DbQuery q(&m_conn);
        q.setSQL(QStringLiteral("UPDATE UserAccount SET usertype = 1 WHERE username = :name"));
        q.setParams({ { QStringLiteral("name"), m_adminName } });
        q.ExecSQL();
    }

    void createIndexes()
    {
        // Both ignore letter case, as every comparison of part numbers does.
        for (const QString& sql : StockSearch::partNumberIndexStatements(m_backend))
            m_conn.executeDirect(sql);
    }

    /// Administrator accounts cannot be deleted: the trigger puts every
    /// deleted row of type 1 back with its old id. Dropped and made again in
    /// one transaction, so the table is never without it; a failure keeps
    /// the trigger as it was.
    void recreateTrigger()
    {
        ignoreErrors([&] {
            DbTransaction transaction(m_conn);
            if (!transaction.active())
                throw DbError(m_conn.lastError());
            const QString columns = QLatin1String(kAccountColumns);
            if (m_backend == DbBackend::SQLite) {
                QStringList old;
                for (const QString& c : columns.split(QStringLiteral(", ")))
                    old << QStringLiteral("OLD.") + c;
                m_conn.executeDirect(QStringLiteral("DROP TRIGGER IF EXISTS TrigDeleteUser"));
                m_conn.executeDirect(QStringLiteral("CREATE TRIGGER TrigDeleteUser AFTER DELETE ON useraccount "
                                                    "FOR EACH ROW WHEN OLD.UserType = 1 BEGIN "
                                                    "INSERT INTO useraccount (%1) VALUES (%2); END")
                                         .arg(columns, old.join(QStringLiteral(", "))));
            } else {
                m_conn.executeDirect(QStringLiteral("CREATE OR REPLACE FUNCTION trigdeleteuser_restore() "
                                                    "RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN "
                                                    "INSERT INTO useraccount (%1) SELECT %1 FROM deleted_accounts "
                                                    "WHERE UserType = 1; RETURN NULL; END $body$")
                                         .arg(columns));
                m_conn.executeDirect(QStringLiteral("DROP TRIGGER IF EXISTS TrigDeleteUser ON useraccount"));
                m_conn.executeDirect(QStringLiteral("CREATE TRIGGER TrigDeleteUser AFTER DELETE ON useraccount "
                                                    "REFERENCING OLD TABLE AS deleted_accounts FOR EACH STATEMENT "
                                                    "EXECUTE FUNCTION trigdeleteuser_restore()"));
            }
            if (!transaction.commit())
                throw DbError(m_conn.lastError());
        });
    }

    void upgradeCompanys()
    {
        const QString table = QStringLiteral("Companys");
        const QStringList existing = columnsOf(table);
        addColumnIfMissing(table, existing, added("Companys", "MysellSign"));
        alterToBlob(table, QStringLiteral("LogoImg"));
        addColumnIfMissing(table, existing, added("Companys", "SELLFOOT"));
        addColumnIfMissing(table, existing, added("Companys", "SELLDISPLINE"));
        addColumnIfMissing(table, existing, added("Companys", "SELLDATE"));
    }

    void createTable(const Table& table)
    {
        m_conn.executeDirect(BaseSchema::createTableSql(m_backend, table));
        m_result.applied << table.name;
    }

    void createPrintSet()
    {
        if (!SqlDialect::tableNames(m_conn.database()).contains(QStringLiteral("printset")))
            createTable(BaseSchema::upgradeTable(QStringLiteral("PrintSet")));
    }

    /// QuoteBao arrives with the inquiry type column, and the quotes of the
    /// inquiries finished so far are copied into it, all in one transaction:
    /// a failure leaves nothing half done and the next start tries again.
    void createQuoteBao()
    {
        if (probe(QStringLiteral("QuoteBao")))
            return;
        const QStringList applied = m_result.applied;
        ignoreErrors(
            [&] {
                // Read before the transaction: inside one, only statements run.
                const QStringList existing = columnsOf(QStringLiteral("QuotePrice"));
                DbTransaction transaction(m_conn);
                if (!transaction.active())
                    throw DbError(m_conn.lastError());
                addColumnIfMissing(QStringLiteral("QuotePrice"), existing, col("QuoteType", ColumnKind::SmallInt));
                createTable(BaseSchema::upgradeTable(QStringLiteral("QuoteBao")));
                // Texts are cut to the widths of QuoteBao's columns, so no long
                // remark or name stops the copy of every other quote.
                DbQuery q(&m_conn);
                q.setSQL(QStringLiteral(
                    "INSERT INTO QuoteBao (QuotePriceGUID, BaoLinkMan, QuotePrice, AddTime, Remark, AddUserID, "
                    "AddUserName) SELECT QuotePriceGUID, substr(AddUserName, 1, 50), substr(QuotePrice, 1, 20), "
                    "CreateTime, substr(Remark, 1, 100), AddUserID, substr(AddUserName, 1, 50) FROM Quoteprice "
                    "WHERE Finished = 1 AND QuotePriceGUID IS NOT NULL ORDER BY QuotePriceID"));
                const int copied = q.ExecSQL();
                if (!transaction.commit())
                    throw DbError(m_conn.lastError());
                m_result.applied << QStringLiteral("QuoteBao copy %1").arg(copied);
            },
            [&] { m_result.applied = applied; });
    }

    /// The indexes the stock search and its counts are served by (after the
    /// columns they cover exist).
    void createSearchIndexes()
    {
        QString error;
        if (!EnsureStockSearchIndexes(m_conn, &error))
            throw DbError(error);
    }

    /// The indexes the order tabs sort and filter by.
    void createOrderListIndexes()
    {
        QString error;
        if (!EnsureOrderListIndexes(m_conn, &error))
            throw DbError(error);
    }

    /// Every GUID key unique (BaseSchema::keys). An older database may hold
    /// rows whose key an earlier row already has: the first row of each key
    /// (the lowest identity) stays, the later ones move to the table
    /// `<table>_dupkeys` (made with the table's columns when missing), and the
    /// day log says how many moved where; nothing is deleted unseen. Each key
    /// is one transaction; a key whose index cannot be made stays as it was
    /// and is tried again at the next start.
    void ensureKeys()
    {
        for (const BaseSchema::Key& key : BaseSchema::keys())
            ignoreErrors([&] { ensureKey(key); });
    }

    bool hasIndex(const QString& name)
    {
        refreshSchema();
        DbQuery q(&m_conn);
        q.setSQL(m_backend == DbBackend::SQLite
                ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND lower(name) = :n")
                : QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema() "
                                 "AND indexname = :n"));
        q.setParams({ { QStringLiteral("n"), name } });
        q.Open();
        return !q.IsEmpty();
    }

    void ensureKey(const BaseSchema::Key& key)
    {
        if (hasIndex(BaseSchema::keyIndexName(key)))
            return;
        const QString& table = key.table;
        const QString& column = key.column;
        QString row = BaseSchema::identityColumnOf(table);
        QString firsts;
        if (!row.isEmpty() || m_backend == DbBackend::SQLite) {
            if (row.isEmpty())
                row = QStringLiteral("rowid");
            firsts = QStringLiteral("SELECT min(%1) FROM %2 WHERE %3 IS NOT NULL GROUP BY %3").arg(row, table, column);
        } else {
            row = QStringLiteral("ctid");
            firsts = QStringLiteral("SELECT DISTINCT ON (%2) ctid FROM %1 WHERE %2 IS NOT NULL ORDER BY %2, ctid")
                         .arg(table, column);
        }
        const QString later = QStringLiteral("%1 IS NOT NULL AND %2 NOT IN (%3)").arg(column, row, firsts);
        DbTransaction transaction(m_conn);
        if (!transaction.active())
            throw DbError(m_conn.lastError());
        // No desk adds a row of the table until its key is unique.
        const QString lock = SqlDialect::lockTableForWrites(m_backend, table);
        if (!lock.isEmpty())
            m_conn.executeDirect(lock);
        DbQuery count(&m_conn);
        count.setSQL(QStringLiteral("SELECT count(*) AS n FROM %1 WHERE %2").arg(table, later));
        count.Open();
        const int moved = count.AsInteger(QStringLiteral("n"));
        const QString aside = table + QStringLiteral("_dupkeys");
        if (moved > 0) {
            m_conn.executeDirect(
                QStringLiteral("CREATE TABLE IF NOT EXISTS %1 AS SELECT * FROM %2 WHERE 1 = 0").arg(aside, table));
            m_conn.executeDirect(QStringLiteral("INSERT INTO %1 SELECT * FROM %2 WHERE %3").arg(aside, table, later));
            m_conn.executeDirect(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, later));
        }
        m_conn.executeDirect(BaseSchema::keyIndexSql(key));
        if (!transaction.commit())
            throw DbError(m_conn.lastError());
        m_result.applied << table + QLatin1Char('.') + column + QStringLiteral(" unique");
        if (moved > 0) {
            const QString note = QStringLiteral("数据库升级: 表%1中有%2行的%3与前面的行重复, 已移到表%4")
                                     .arg(table)
                                     .arg(moved)
                                     .arg(column, aside);
            m_result.applied << note;
            try {
                TDebugLogFile(platform::programFolder()).AddLog(note);
            } catch (const std::exception&) {
                qWarning().noquote() << note;
            }
        }
    }

    /// Account names are unique whatever the status, letter case ignored
    /// (the column compares that way), held by a unique index. An older
    /// database may hold one name on several accounts: the account that
    /// keeps the name is the active one (an administrator first, then the
    /// oldest); the others are renamed to their name followed by "#" and
    /// their UserID, which no other account can have, and the day log lists
    /// every rename. Nothing is deleted and no id changes, so orders and log
    /// rows keep pointing at the same accounts. One transaction; when the
    /// index cannot be made the names stay as they were and the next start
    /// tries again.
    void uniqueAccountNames()
    {
        const QString index = QStringLiteral("ux_useraccount_username");
        if (hasIndex(index))
            return;
        DbTransaction transaction(m_conn);
        if (!transaction.active())
            throw DbError(m_conn.lastError());
        const QString lock = SqlDialect::lockTableForWrites(m_backend, QStringLiteral("UserAccount"));
        if (!lock.isEmpty())
            m_conn.executeDirect(lock);
        const QString later = QStringLiteral(
            "SELECT UserID FROM (SELECT UserID, ROW_NUMBER() OVER (PARTITION BY UserName ORDER BY "
            "CASE WHEN AccountStatus = 1 THEN 0 ELSE 1 END, CASE WHEN UserType = 1 THEN 0 ELSE 1 END, UserID) AS rn "
            "FROM UserAccount WHERE UserName IS NOT NULL) ranked WHERE rn > 1");
        DbQuery renamed(&m_conn);
        renamed.setSQL(
            QStringLiteral("SELECT UserID, UserName FROM UserAccount WHERE UserID IN (%1) ORDER BY UserID").arg(later));
        renamed.Open();
        QStringList notes;
        for (renamed.First(); !renamed.Eof(); renamed.Next()) {
            const QString name = renamed.AsString(QStringLiteral("UserName"));
            const int id = renamed.AsInteger(QStringLiteral("UserID"));
            DbQuery rename(&m_conn);
            rename.setSQL(QStringLiteral("UPDATE UserAccount SET UserName = :name WHERE UserID = :id"));
            rename.setParams({ { QStringLiteral("name"), accountNameWithId(name, id) }, { QStringLiteral("id"), id } });
            rename.ExecSQL();
            notes << QStringLiteral("数据库升级: 帐号名称“%1”与其他帐号重复, 帐号%2已改名为“%3”")
                         .arg(name)
                         .arg(id)
                         .arg(accountNameWithId(name, id));
        }
        m_conn.executeDirect(
            QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON UserAccount (UserName)").arg(index));
        if (!transaction.commit())
            throw DbError(m_conn.lastError());
        m_result.applied << QStringLiteral("UserAccount.UserName unique");
        for (const QString& note : notes) {
            m_result.applied << note;
            try {
                TDebugLogFile(platform::programFolder()).AddLog(note);
            } catch (const std::exception&) {
                qWarning().noquote() << note;
            }
        }
    }

    static QString accountNameWithId(const QString& name, int id)
    {
        return name + QLatin1Char('#') + QString::number(id);
    }

    void createOrderIndexes()
    {
        for (const QString& sql : BaseSchema::orderIndexStatements())
            m_conn.executeDirect(sql);
        // Only for speed: a table that is not what it should be (a QuoteBao
        // made by hand) keeps the run going and is indexed at a later start.
        for (const QString& sql : BaseSchema::inquiryIndexStatements())
            ignoreErrors([&] { m_conn.executeDirect(sql); });
    }

    void createCustomTrace()
    {
        if (!probe(QStringLiteral("CustomTrace")))
            createTable(BaseSchema::upgradeTable(QStringLiteral("CustomTrace")));
    }

    template <typename F> void ignoreErrors(F&& step, const std::function<void()>& onError = {})
    {
        try {
            step();
        } catch (const std::exception& e) {
            if (onError)
                onError();
            qDebug().noquote() << "schema upgrade step skipped:" << exceptionMessage(e);
        }
    }

    DbConnection& m_conn;
    DbBackend m_backend;
    QString m_adminName;
    const std::atomic_bool* m_stop;
    SchemaUpgradeResult m_result;
};

QMutex& threadMutex()
{
    static QMutex mutex;
    return mutex;
}

QPointer<QThread>& lastThread()
{
    static QPointer<QThread> thread;
    return thread;
}

/// The control of the run started last.
std::shared_ptr<RunControl>& lastControl()
{
    static std::shared_ptr<RunControl> control;
    return control;
}

SchemaUpgradeResult runUpgrade(DbConnection& connection, const QString& adminName, const std::atomic_bool* stop)
{
    // On SQLite a statement prepared by one connection fails badly in the
    // driver when another connection changes its table between the prepare
    // and the first step, so two copies (programs or threads) upgrading one
    // file take turns through a lock file beside it. The lock is held until
    // the run ends, however long index building takes; a lock left by a
    // copy that died is taken over.
    std::unique_ptr<QLockFile> turn;
    if (connection.backend() == DbBackend::SQLite) {
        const QString file = connection.database().databaseName();
        if (!file.isEmpty() && file != QLatin1String(":memory:") && QFileInfo(file).dir().exists()) {
            turn = std::make_unique<QLockFile>(file + QStringLiteral(".upgrade-lock"));
            turn->setStaleLockTime(0);
            // Waited for in short turns: a program that ends stops waiting.
            const QDeadlineTimer deadline(10 * 60 * 1000);
            bool locked = false;
            while (!(locked = turn->tryLock(200)) && turn->error() == QLockFile::LockFailedError
                && !deadline.hasExpired() && !(stop && *stop)) {
            }
            if (!locked) {
                if (stop && *stop) {
                    SchemaUpgradeResult stopped;
                    stopped.error = stoppedText();
                    return stopped;
                }
                if (turn->error() == QLockFile::LockFailedError) {
                    SchemaUpgradeResult busy;
                    busy.error = QStringLiteral("另一个程序正在升级数据库");
                    return busy;
                }
                // The folder cannot hold the lock file: upgrade without it.
                turn.reset();
            }
        }
    }
    return Upgrader(connection, adminName, stop).run();
}

/// The thread's procedure: a connection of its own, opened, upgraded and
/// closed in this thread; `control` (may be null) lets the program stop it.
SchemaUpgradeResult updateDataBase(const QString& connectionString, const QString& adminName, RunControl* control)
{
    SchemaUpgradeResult result;
    try {
        DbConnection connection;
        connection.setConnectionString(connectionString);
        connection.Open();
        {
            const Interruptible interruptible(control, connection);
            if (control && control->stop)
                result.error = stoppedText();
            else
                result = runUpgrade(connection, adminName, control ? &control->stop : nullptr);
        }
        connection.Close();
    } catch (const std::exception& e) {
        result.completed = false;
        result.error = control && control->stop ? stoppedText() : exceptionMessage(e);
    }
    if (!result.completed)
        qWarning().noquote() << "schema upgrade ended early:" << result.error;
    return result;
}

} // namespace

SchemaUpgradeResult RunSchemaUpgrade(DbConnection& connection, const QString& adminName)
{
    return runUpgrade(connection, adminName, nullptr);
}

SchemaUpgradeResult UpdateDataBase(const QString& connectionString, const QString& adminName)
{
    return updateDataBase(connectionString, adminName, nullptr);
}

QThread* StartUpdateDataBase(const QString& connectionString)
{
    QString text = connectionString;
    if (text.isEmpty() && DataModule1 && DataModule1->ADOConnection1)
        text = DataModule1->ADOConnection1->connectionString();
    const QString adminName = LoadInstallSettings().AdminAccount;
    auto control = std::make_shared<RunControl>();
    QThread* thread = QThread::create([text, adminName, control] { updateDataBase(text, adminName, control.get()); });
    thread->setObjectName(QStringLiteral("UpdateDataBase"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        // A run still busy when the message loop ends is stopped and waited
        // for, so the process never ends under its thread.
        QObject::connect(app, &QCoreApplication::aboutToQuit, thread, [] { StopUpdateDataBase(); });
    }
    {
        QMutexLocker lock(&threadMutex());
        lastThread() = thread;
        lastControl() = control;
    }
    thread->start();
    return thread;
}

bool WaitForUpdateDataBase(unsigned long msecs)
{
    QPointer<QThread> thread;
    {
        QMutexLocker lock(&threadMutex());
        thread = lastThread();
    }
    if (!thread)
        return true;
    return thread->wait(QDeadlineTimer(msecs));
}

bool StopUpdateDataBase(unsigned long msecs)
{
    QPointer<QThread> thread;
    std::shared_ptr<RunControl> control;
    {
        QMutexLocker lock(&threadMutex());
        thread = lastThread();
        control = lastControl();
    }
    if (control)
        control->requestStop();
    if (!thread)
        return true;
    if (!thread->wait(QDeadlineTimer(msecs)))
        return false;
    // Ended: its object is freed now, as no event loop may run any more to
    // free it later.
    if (thread->thread() == QThread::currentThread())
        delete thread.data();
    return true;
}
