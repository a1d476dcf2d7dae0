#pragma once

#include "core/SqlDialect.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class QSqlError;
class QSqlQuery;

/// One database connection described by a connection string (see
/// ConnectionString): the main connection of the data module, the query
/// pool's own connection, the upgrade thread's connection. Transactions are
/// begun, committed and rolled back here; inside one, every statement of
/// DbQuery runs under a savepoint where the back end needs it, so a failed
/// statement fails alone and the batch goes on on both back ends.
///
/// A connection belongs to the thread that opened it.
class DbConnection : public QObject {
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

    [[nodiscard]] DbBackend backend() const { return m_backend; }
    [[nodiscard]] QSqlDatabase database() const;

    bool BeginTrans();
    bool CommitTrans();
    bool RollbackTrans();
    [[nodiscard]] bool InTransaction() const { return m_inTransaction; }

    /// Runs a prepared or plain query, under a savepoint inside a transaction
    /// where the back end needs one. `sql` empty: q was prepared. `consume`
    /// reads the result before the savepoint is released: a result still
    /// being fetched would be lost by the next statement on the connection.
    bool execute(QSqlQuery& q, const QString& sql = {}, const std::function<void(QSqlQuery&)>& consume = {});

    /// On SQLite, brings this connection's view of the schema up to date
    /// when any connection of this program changed the schema since this one
    /// last looked, so a statement prepared next sees columns another
    /// connection (the upgrade thread) added meanwhile. Nothing on other
    /// back ends.
    void refreshSchema();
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
    QString m_name;
    QString m_connectionString;
    QString m_lastError;
    DbBackend m_backend = DbBackend::PostgreSQL;
    bool m_inTransaction = false;
    int m_schemaSeen = -1;
};

/// Begins a transaction; rolls it back on destruction unless commit() ran.
class DbTransaction {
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
