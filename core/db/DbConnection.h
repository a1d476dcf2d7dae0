#pragma once

#include "core/db/PgAsync.h"
#include "core/db/SqlDialect.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class MemDataSet;
class QSqlError;
class QSqlQuery;
class SqliteReads;
struct sqlite3;

/// One database connection described by a connection string (see
/// ConnectionString): the main connection of the data module, the query
/// pool's own connection, the upgrade thread's connection. Transactions are
/// begun, committed and rolled back here; inside one, every statement of
/// DbQuery runs under a savepoint where the back end needs it, so a failed
/// statement fails alone and the batch goes on on both back ends.
///
/// A connection belongs to the thread that opened it.
class DbConnection : public QObject
{
public:
    explicit DbConnection(QObject* parent = nullptr);
    ~DbConnection() override;
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    void setConnectionString(const QString& text) { m_connectionString = text; }
    [[nodiscard]] const QString& connectionString() const { return m_connectionString; }

    /// Connects; throws DbError with the driver's message when it cannot.
    /// Runs AfterConnect once connected (its exceptions pass to the caller).
    void Open();
    /// Disconnects (a running transaction is rolled back) and runs
    /// AfterDisconnect when the connection was open.
    void Close();
    [[nodiscard]] bool Connected() const;
    /// PostgreSQL, outside a batch: when the server ended this connection's
    /// session (an administrator's command, a server or database host
    /// restarted, the network went), opens it again with the same
    /// connection string and so the same stored login, without running
    /// AfterConnect: whoever holds the connection keeps it. What was kept
    /// for the old session (statements prepared on the server) is dropped.
    /// Inside a batch nothing is opened: the batch lost its transaction and
    /// fails whole. True when the connection is open afterwards; false with
    /// lastError() when it is not (closed by the program, or the server
    /// still cannot be reached: the next piece of work tries again).
    bool reopenIfDropped();

    [[nodiscard]] DbBackend backend() const { return m_backend; }
    /// The Qt database of the connection. A statement sent ahead and still
    /// running is waited for first (its result kept for receive()), so
    /// whatever runs next on the connection finds it free.
    [[nodiscard]] QSqlDatabase database() const;

    bool BeginTrans();
    bool CommitTrans();
    bool RollbackTrans();
    [[nodiscard]] bool InTransaction() const { return m_inTransaction; }
    /// Inside a batch: true while the database still holds its transaction.
    /// A transaction can end under the batch (SQLite rolls it back by itself
    /// on a full disk, an I/O error or a trigger that rolls back; the
    /// server's connection goes): from then on this is false, lastError()
    /// says so, every statement of the batch is refused, so none runs on
    /// outside it, and committing fails. Outside a batch: true.
    bool batchHeld();
    /// A statement of the current (or last) batch failed because another
    /// desk's work stood in its way (PostgreSQL's deadlock or serialization
    /// failure, SQLite's busy database): the whole work may succeed when
    /// run again.
    [[nodiscard]] bool conflictSeen() const { return m_conflict; }
    /// Records such a conflict found by the caller itself (what it locked
    /// changed before the lock was had).
    void noteConflict() { m_conflict = true; }

    /// Runs a prepared or plain query, under a savepoint inside a transaction
    /// where the back end needs one. `sql` empty: q was prepared. `consume`
    /// reads the result before the savepoint is released: a result still
    /// being fetched would be lost by the next statement on the connection.
    bool execute(QSqlQuery& q, const QString& sql = {}, const std::function<void(QSqlQuery&)>& consume = {});

    /// PostgreSQL: sends a statement and returns without waiting for it, so
    /// the program can build the next statement while the server runs this
    /// one (see DbQuery::Send). `sql` takes $1, $2 ... for `values`, which
    /// are in the server's input forms. Inside a transaction it runs under
    /// its savepoint, as execute() runs a statement. A ticket for
    /// receive(); 0 with lastError() when nothing was sent. One statement
    /// is in flight at a time: anything else on the connection, a second
    /// send included, first waits for it.
    quint64 send(const QByteArray& sql, const QList<QByteArray>& values);
    /// True when send() can be used: an open PostgreSQL connection whose
    /// driver hands out its libpq connection.
    [[nodiscard]] bool canSend() const;
    /// The result of the statement sent with `ticket`: its rows into `rows`
    /// (when given) and the count it affected; -1 with lastError() when it
    /// failed. A result is taken once.
    int receive(quint64 ticket, MemDataSet* rows);
    /// Drops the result of a statement sent whose result nobody will take.
    void discard(quint64 ticket);

    /// PostgreSQL: runs one statement in one round trip to the server,
    /// together with the commands queued before it (queueCommand) and,
    /// inside a transaction, the savepoint that lets it fail alone. Qt's
    /// driver takes five round trips for the same (prepare, savepoint,
    /// execute, release, deallocate). `sql` and `values` as for send(); the
    /// rows into `rows` when given. The count affected, or -1 with
    /// lastError() and lastSqlState().
    /// A statement with values is prepared on the server at its first run
    /// and run by name after (the server then plans it for any values once
    /// that costs no more than planning each run); `prepare` false runs it
    /// unnamed, planned for its values every time.
    int runDirect(const QByteArray& sql, const QList<QByteArray>& values, MemDataSet* rows, bool prepare = true);
    /// The SQLSTATE code of the last statement runDirect refused.
    [[nodiscard]] const QByteArray& lastSqlState() const { return m_lastSqlState; }
    /// PostgreSQL inside a transaction: `sql` runs just before the next
    /// statement on this connection, in its round trip. `guarded`: a
    /// statement under a savepoint of its own, whose failure fails the
    /// statement it goes with; otherwise a savepoint command (SAVEPOINT,
    /// RELEASE, ROLLBACK TO). Elsewhere it runs now. False when it failed.
    bool queueCommand(const QString& sql, const QList<QByteArray>& values = {}, bool guarded = false);
    /// Drops the queued commands from the one that reads exactly `sql` on;
    /// false when no such command waits.
    bool unqueueFrom(const QString& sql);
    /// True when queueCommand queues rather than runs.
    [[nodiscard]] bool queues() const;

    /// SQLite: the statement `sql` prepared on this connection, kept for the
    /// next run of the same text (preparing costs as much as running a
    /// small statement). A statement still in use is not handed out twice:
    /// the caller then gets one of its own. Forward-only; the caller
    /// finishes it after reading. Null with lastError() when the text does
    /// not prepare. Prepared statements are dropped when the schema changes.
    std::shared_ptr<QSqlQuery> preparedQuery(const QString& sql);
    /// SQLite: runs the statement `sql` that reads rows straight from
    /// SQLite into `rows` (see SqliteReads), each placeholder's value from
    /// `valueOf` by name. The count the driver would report as affected; -1
    /// with lastError() when it failed; nothing when the statement is left
    /// to the driver (it changes data, or does not prepare).
    std::optional<int> readSqlite(const QString& sql, const std::function<QVariant(const QString&)>& valueOf,
        MemDataSet& rows, const QSet<QString>& dateTimeNames);

    /// On SQLite, brings this connection's view of the schema up to date
    /// when any connection of this program changed the schema since this one
    /// last looked, so a statement prepared next sees columns another
    /// connection (the upgrade thread) added meanwhile. Nothing on other
    /// back ends.
    void refreshSchema();
    /// SQLite: the names (lower case) of the columns any table of the
    /// database declares as date-times, read again whenever the schema
    /// changed. Empty on other back ends.
    const QSet<QString>& dateTimeColumnNames();
    /// Records that a statement changed the schema (CREATE, ALTER, DROP).
    static void noteSchemaChanged();
    /// True for a statement that changes the schema.
    static bool isSchemaStatement(const QString& sql);
    /// Runs one statement without values (DDL, SET ...); throws DbError.
    void executeDirect(const QString& sql);

    [[nodiscard]] const QString& lastError() const { return m_lastError; }
    /// The text of a driver error as the program shows it.
    static QString errorText(const QSqlError& error);

    std::function<void()> AfterConnect;
    std::function<void()> AfterDisconnect;

private:
    /// Makes the Qt database from the connection string and opens it and
    /// its session; throws DbError.
    void connectDatabase();
    /// Sets up a session just opened (journal and cache on SQLite; message
    /// level and time zone on PostgreSQL); throws DbError.
    void startSession();
    /// Waits for the statement in flight and keeps its result.
    void settleSent() const;
    /// Runs the commands queued, alone; false when one failed.
    bool flushQueue() const;
    /// The Qt database, without settling anything first.
    [[nodiscard]] QSqlDatabase rawDatabase() const;

    struct Queued {
        QByteArray sql;
        QList<QByteArray> values;
        bool guarded = false;
        bool prepare = true;
    };
    /// Runs `statement` (may be empty) after `queued` in one pipeline; see
    /// runDirect.
    int runPipelined(std::vector<Queued> queued, const Queued* statement, MemDataSet* rows, QString* error,
        QByteArray* sqlState) const;

    struct Settled {
        PgAsync::Result result;
        QString error;
    };

    QString m_name;
    QString m_connectionString;
    QString m_lastError;
    DbBackend m_backend = DbBackend::PostgreSQL;
    bool m_inTransaction = false;
    bool m_opened = false; // opened by the program and not closed since
    int m_schemaSeen = -1;
    QSet<QString> m_dateTimeNames;
    int m_dateTimeNamesSeen = -1;
    // The statement sent ahead: settled (waited for) by whatever next needs
    // the connection, even through the const database().
    mutable quint64 m_sent = 0;
    mutable bool m_sentSavepoint = false;
    mutable std::map<quint64, Settled> m_settled;
    quint64 m_lastTicket = 0;
    mutable std::vector<Queued> m_queue;
    // PostgreSQL: statements with values prepared on the server by text,
    // and the schema they were prepared against.
    mutable QHash<QByteArray, QByteArray> m_serverStatements;
    mutable int m_serverStatementsSchema = -1;
    mutable int m_lastStatementNumber = 0;
    // SQLite's prepared statements by text, the most recently used last.
    std::vector<std::pair<QString, std::shared_ptr<QSqlQuery>>> m_prepared;
    // SQLite's reading statements run without the driver.
    std::unique_ptr<SqliteReads> m_sqliteReads;
    /// SQLite: the handle of the open Qt database `db`; null otherwise.
    [[nodiscard]] static sqlite3* sqliteHandle(const QSqlDatabase& db);
    /// Drops every statement prepared on the connection.
    void dropPrepared();
    int m_preparedSchema = -1;
    int m_preparedVersion = -1; // SQLite's schema counter when they were prepared
    int sqliteSchemaVersion();
    quint64 m_batchNumber = 0; // transactions begun on this connection
    quint64 m_schemaCheckedInBatch = 0;
    /// True (the statements kept dropped, the schema read again) when
    /// SQLite's schema counter moved since the last look.
    bool schemaMoved();
    QByteArray m_lastSqlState;
    bool m_batchLost = false; // the transaction ended under the batch
    bool m_conflict = false;
    /// Whether the database itself is inside a transaction on this connection.
    [[nodiscard]] bool transactionOpen() const;
    /// Notes a failed statement's code (SQLSTATE, or SQLite's result code).
    void noteFailure(const QString& code);
};

/// Begins a transaction; rolls it back on destruction unless commit() ran.
class DbTransaction
{
public:
    explicit DbTransaction(DbConnection& connection);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;
    [[nodiscard]] bool active() const { return m_active; }
    bool commit();

private:
    DbConnection& m_connection;
    bool m_active = false;
};

/// One all-or-nothing piece of work on a connection: a transaction of its
/// own when none is open, else a savepoint inside the caller's batch, so a
/// failure undoes this piece alone and leaves the caller's earlier
/// statements to the caller's commit or cancel. Rolled back on destruction
/// unless commit() ran.
class DbWork
{
public:
    explicit DbWork(DbConnection& connection);
    ~DbWork();
    DbWork(const DbWork&) = delete;
    DbWork& operator=(const DbWork&) = delete;
    [[nodiscard]] bool active() const { return m_active; }
    /// True when the piece is done: the own transaction committed, or the
    /// savepoint released into the caller's batch.
    bool commit();

private:
    void rollback();

    DbConnection& m_connection;
    std::optional<DbTransaction> m_own; // the work's own transaction, when none was open
    QString m_savepoint; // else its savepoint in the caller's batch
    bool m_active = false;
};
