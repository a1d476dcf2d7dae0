#pragma once

#include "core/db/DBModal.h"
#include "core/db/SqlDialect.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

/// A fresh database for one test: an SQLite file in a temporary folder, or a
/// scratch database on the PostgreSQL test server (127.0.0.1, port
/// SD_TEST_PG_PORT or 55432, user and password "sdtest"), dropped again when
/// the fixture goes.
class TestDb {
public:
    explicit TestDb(DbBackend backend);
    ~TestDb();
    TestDb(const TestDb&) = delete;
    TestDb& operator=(const TestDb&) = delete;

    [[nodiscard]] bool ok() const { return m_ok; }
    [[nodiscard]] const QString& error() const { return m_error; }
    [[nodiscard]] DbBackend backend() const { return m_backend; }
    /// The connection string of the fresh database.
    [[nodiscard]] const QString& connectionString() const { return m_connectionString; }
    /// A temporary folder that lives as long as the fixture.
    [[nodiscard]] QString folder() const { return m_dir.path(); }

    /// A data module connected to the database (its pool made); with
    /// `baseSchema` the base tables and the administrator "admin" with
    /// password "admin" are created first.
    std::unique_ptr<TDataModule1> connect(bool baseSchema = true);
    /// The same for the database of any connection string.
    static std::unique_ptr<TDataModule1> connectTo(const QString& connectionString, bool baseSchema = true);

    /// The back ends the tests run on: SQLite always, PostgreSQL when the
    /// test server is expected (SD_TEST_PG set by the test registration).
    static QList<DbBackend> backends();
    /// Adds one row per back end to a data-driven test ("sqlite",
    /// "postgresql"), with a column "backend" of type int.
    static void addBackendRows();
    static DbBackend currentBackend();

    static QString pgConnectionString(const QString& database);
    /// The same for a server on `port` and the login `user`.
    static QString pgConnectionString(const QString& database, int port, const QString& user, const QString& password);
    /// Runs one statement as the superuser "sdtest" on `database` of the
    /// server on `port`; false with the reason in `error` when it failed.
    static bool adminExec(
        const QString& sql, QString* error, int port, const QString& database = QStringLiteral("postgres"));

    /// Brings a fresh database up to this release's schema, as start-up
    /// does (the schema upgrade, search indexes included); warns and gives
    /// false when the run did not complete.
    static bool upgrade(DbConnection& connection);

    /// The first value of the first row `sql` reads through `pool`, as a
    /// number (counts); 0 when the read fails.
    static int count(TBaseDbMrg& pool, const QString& sql, const SqlParams& params = {});

private:
    DbBackend m_backend;
    QTemporaryDir m_dir;
    QString m_connectionString;
    QString m_pgDatabase;
    QString m_error;
    bool m_ok = false;
};

/// Skips the current test with the fixture's error when it has none.
#define REQUIRE_DB(db)                                                                                                 \
    do {                                                                                                               \
        if (!(db).ok())                                                                                                \
            QFAIL(qPrintable(QStringLiteral("test database unavailable: ") + (db).error()));                          \
    } while (false)
