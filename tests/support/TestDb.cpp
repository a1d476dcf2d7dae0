/*
 * Gives a test a database of its own: a SQLite file in a temporary folder, or a PostgreSQL
 * database with a random name. The constructor settles the connection string and, for PostgreSQL,
 * creates the database; connect() then opens a module on it, with the base tables if asked, and
 * the destructor drops the PostgreSQL database. The static functions let a test run once per
 * available backend and count rows.
 */
#include "tests/support/TestDb.h"

#include "core/Errors.h"
#include "core/MD5Ex.h"
#include "core/db/BaseSchema.h"
#include "core/db/ConnectionString.h"
#include "core/db/PDataBaseMrg.h"
#include "core/db/UpdateDataBase.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

namespace {
int pgPort()
{
    bool ok = false;
    // ok is false both when the variable is unset and when it is not a number; either way the
    // default port is used.
    const int port = qEnvironmentVariableIntValue("SD_TEST_PG_PORT", &ok);
    return ok ? port : 55432;
}

} // namespace

bool TestDb::adminExec(const QString& sql, QString* error, int port, const QString& database)
{
    // addDatabase() replaces a connection that has the same name, so each call takes a random one.
    const QString name = QStringLiteral("sd_test_admin_%1").arg(QRandomGenerator::global()->generate());
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port);
        db.setDatabaseName(database);
        db.setUserName(QStringLiteral("sdtest"));
        db.setPassword(QStringLiteral("sdtest"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok && error)
                *error = q.lastError().text();
            db.close();
        } else if (error) {
            *error = db.lastError().text();
        }
    }
    // The inner block ends first because QSqlDatabase and QSqlQuery objects must be gone before
    // their connection is removed; otherwise Qt warns that it is still in use.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QString TestDb::pgConnectionString(const QString& database)
{
    return pgConnectionString(database, pgPort(), QStringLiteral("sdtest"), QStringLiteral("sdtest"));
}

QString TestDb::pgConnectionString(const QString& database, int port, const QString& user, const QString& password)
{
    return QStringLiteral("Provider=postgresql;User ID=%1;Password=%2;Initial Catalog=%3;Data Source=127.0.0.1,%4")
        .arg(ConnectionString::quoteValue(user), ConnectionString::quoteValue(password), database)
        .arg(port);
}

TestDb::TestDb(DbBackend backend)
    : m_backend(backend)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // Nothing is opened for SQLite at this point; the object is ok once the path is known.
    if (backend == DbBackend::SQLite) {
        m_connectionString = QStringLiteral("Provider=sqlite;User ID=;Password=;Initial Catalog=doVerud;Data Source=")
            + ConnectionString::quoteValue(m_dir.filePath(QStringLiteral("doVerud.db")));
        m_ok = true;
        return;
    }
    // Id128 gives 32 hex digits without braces or dashes; 16 of them make a 24-character name. It
    // is all lower case, so PostgreSQL keeps it unchanged although the statement does not quote
    // it.
    m_pgDatabase = QStringLiteral("sd_test_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
    m_ok = adminExec(QStringLiteral("CREATE DATABASE %1").arg(m_pgDatabase), &m_error, pgPort());
    if (m_ok)
        m_connectionString = pgConnectionString(m_pgDatabase);
}

TestDb::~TestDb()
{
    // FORCE ends sessions that are still connected, which would otherwise make the drop fail.
    // Without m_ok the database was not created, so there is nothing to drop.
    if (!m_pgDatabase.isEmpty() && m_ok)
        adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase), nullptr, pgPort());
}

std::unique_ptr<TDataModule1> TestDb::connect(bool baseSchema)
{
    return connectTo(m_connectionString, baseSchema);
}

std::unique_ptr<TDataModule1> TestDb::connectTo(const QString& connectionString, bool baseSchema)
{
    auto module = std::make_unique<TDataModule1>();
    module->ADOConnection1->setConnectionString(connectionString);
    if (baseSchema) {
        // Tables first on a connection of their own, then the module's
        // connection and its pool see them.
        DbConnection setup;
        setup.setConnectionString(connectionString);
        setup.Open();
        QString error;
        // Tables are created only in an empty database, so a second connect() to the same one
        // keeps its data. A failed creation throws, and the unique_ptr frees the module.
        if (BaseSchema::isEmptyDatabase(setup) && !BaseSchema::create(setup, QStringLiteral("admin"),
                                                                      MD5Hex(QStringLiteral("admin")), &error))
            throw DbError(error);
    }
    module->ADOConnection1->Open();
    return module;
}

bool TestDb::upgrade(DbConnection& connection)
{
    const SchemaUpgradeResult result = RunSchemaUpgrade(connection, QStringLiteral("admin"));
    if (!result.completed)
        qWarning("schema upgrade: %s", qPrintable(result.error));
    return result.completed;
}

QList<DbBackend> TestDb::backends()
{
    QList<DbBackend> list{DbBackend::SQLite};
    // Being set is enough, even to an empty value; without it only SQLite is tested.
    if (qEnvironmentVariableIsSet("SD_TEST_PG"))
        list << DbBackend::PostgreSQL;
    return list;
}

void TestDb::addBackendRows()
{
    QTest::addColumn<int>("backend");
    for (DbBackend b : backends())
        QTest::newRow(qPrintable(SqlDialect::backendName(b))) << int(b);
}

DbBackend TestDb::currentBackend()
{
    // Reads the current row directly, so helpers can call it without QFETCH. The test's data must
    // have the int column that addBackendRows() adds.
    return DbBackend(*static_cast<const int*>(QTest::qData("backend", qMetaTypeId<int>())));
}

int TestDb::count(TBaseDbMrg& pool, const QString& sql, const SqlParams& params)
{
    auto q = pool.OpenDataset(sql, params);
    // The value is taken by the first column's reported name, since backends name an unaliased
    // COUNT(*) differently.
    const int n = q->AsInteger(q->fieldNames().value(0));
    q->Close();
    return n;
}
