#pragma once

// Shared pieces of the trading screens' widget tests: a fresh database per
// test on the back end of the current data row, a signed-in user, and
// helpers that read rows back.

#include "core/DBModal.h"
#include "core/GlobalUnit.h"
#include "tests/desk/DeskTestSupport.h"
#include "tests/support/TestDb.h"

#include <QTest>

#include <memory>

/// A database of this release's schema for one test, with the program's
/// pool, and the given user signed in.
class TradingFixture
{
public:
    explicit TradingFixture(DbBackend backend)
        : db(std::make_unique<TestDb>(backend))
    {
        if (!db->ok())
            return;
        module = db->connect();
        upgraded = module && TestDb::upgrade(*DataModule1->DBOperate->GetConn());
    }
    ~TradingFixture()
    {
        module.reset();
        db.reset();
    }
    TradingFixture(const TradingFixture&) = delete;
    TradingFixture& operator=(const TradingFixture&) = delete;

    [[nodiscard]] bool ok() const { return db->ok() && upgraded; }
    [[nodiscard]] QString error() const { return db->error(); }
    [[nodiscard]] TBaseDbMrg& pool() const { return *DataModule1->DBOperate; }

    /// Signs a user in: an administrator (type 1) or an ordinary user with
    /// the given data privileges.
    static void signIn(int userId, const QString& name, int type, const QStringList& dataRules = {})
    {
        CurUserID = userId;
        CurUserName = name;
        CurUserType = type;
        CurUserRules.clear();
        CurUserDataRules = dataRules;
    }

    [[nodiscard]] int count(const QString& sql, const SqlParams& params = {}) const
    {
        return TestDb::count(pool(), sql, params);
    }

    std::unique_ptr<TestDb> db;
    std::unique_ptr<TDataModule1> module;
    bool upgraded = false;
};

#define REQUIRE_FIXTURE(f)                                                                                             \
    do {                                                                                                               \
        if (!(f).ok())                                                                                                 \
            QFAIL(qPrintable(QStringLiteral("test database unavailable: ") + (f).error()));                            \
    } while (false)
