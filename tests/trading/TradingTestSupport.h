#pragma once

// Shared pieces of the trading screens' widget tests: a fresh database per
// test on the back end of the current data row, a signed-in user, and
// helpers that read rows back.

#include "core/DBModal.h"
#include "core/GlobalUnit.h"
#include "desk/ScreenRegistry.h"
#include "platform/Clock.h"
#include "tests/desk/DeskTestSupport.h"
#include "tests/support/TestDb.h"

#include <QLineEdit>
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

/// A component of a screen by its name; the test stops when there is none.
template <typename T> T* child(QWidget* w, const char* name)
{
    T* found = w->findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

inline QLineEdit* edit(QWidget* w, const char* name)
{
    return child<QLineEdit>(w, name);
}

/// Fixes the desktop clock while it lives.
class FixedClock
{
public:
    explicit FixedClock(const QDateTime& at)
    {
        platform::setClock([at] { return at; });
    }
    ~FixedClock() { platform::setClock({}); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
};

/// Takes the trading screens out of the registry again (after a test that
/// registered them).
inline void unregisterTradingScreens()
{
    for (const char* name : { "CustomerEditFrm", "ChoseCustomerForm", "Order_AddSellForm", "Order_ReturnForm",
             "Order_QryReturnForm", "ReturnDetailForm" })
        screens::unregisterScreen(QLatin1String(name));
}
