/*
 * Gives a test a quick way to put inquiry rows in, read single values back and provoke a database
 * error. Rows go in through BllQuotePrice, while the reads and the trigger run as plain SQL on the
 * pool of the global DataModule1, which must therefore be connected first and stay so until a
 * FailingWrites guard is gone.
 */
#pragma once

// Shared pieces of the inquiry tests: inquiries and quotes stored as the
// entries store them, and a trigger that makes chosen writes fail.

#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/QuotePriceUnit.h"
#include "core/db/DBModal.h"
#include "core/db/SqlDialect.h"

#include <QTest>

namespace quotetest
{

/// Stores an inquiry of `type` made by `adder`; quoted when `quote` is not
/// blank. Its key.
inline QString addInquiry(const QString& model, int adder, int type = 1, const QString& quote = {},
    const QString& company = QStringLiteral("C01"), int updater = -1)
{
    TModelQuotePrice r;
    r.QuotePriceGUID = NewGuidText();
    r.PModel = model;
    r.PProductor = QStringLiteral("TI");
    r.PPackage = QStringLiteral("SOP8");
    r.PProductDate = QStringLiteral("2025");
    r.PQuantity = 100;
    r.CompanyCode = company;
    r.Linkman = QStringLiteral("王五");
    r.Phone = QStringLiteral("0755-88");
    r.QuotePrice = quote;
    r.AddUserID = adder;
    r.AddUserName = QStringLiteral("user%1").arg(adder);
    // Any negative updater means the adder; 0 is kept as a user number of its own.
    r.UpdateUserID = updater < 0 ? adder : updater;
    r.Baocmpcode = QStringLiteral("OWN");
    r.BaoLinkman = r.AddUserName;
    r.Quotetype = qint16(type);
    // A refused inquiry only warns and the key is still returned, so the test notices it when it
    // finds no row under that key.
    if (!BllQuotePrice::AddQuotePrice(r))
        qWarning("inquiry not stored");
    return r.QuotePriceGUID;
}

// Gives -1 when the query has no row, which keeps that case apart from a stored 0.
inline int count(const QString& sql, const SqlParams& params = {})
{
    auto q = DataModule1->DBOperate->OpenDataset(sql, params);
    const int n = q->IsEmpty() ? -1 : MemDataSet::toInteger(q->value(0, 0));
    q->Close();
    return n;
}

// With no row the result is an invalid QVariant, so isValid() tells a missing row.
inline QVariant value(const QString& sql, const SqlParams& params = {})
{
    auto q = DataModule1->DBOperate->OpenDataset(sql, params);
    const QVariant v = q->IsEmpty() ? QVariant() : q->value(0, 0);
    q->Close();
    return v;
}

/// Makes every insert into `table` whose `column` is `value` fail, until
/// the returned guard goes.
class FailingWrites
{
public:
    // Check ok() afterwards, as a failed creation is only recorded. The trigger name is fixed, so
    // keep one guard at a time; `value` is pasted between single quotes and must hold none.
    FailingWrites(const QString& table, const QString& column, const QString& value)
        : m_table(table.toLower())
    {
        TBaseDbMrg& pool = *DataModule1->DBOperate;
        m_sqlite = pool.GetConn()->backend() == DbBackend::SQLite;
        const SqlParams none;
        if (m_sqlite) {
            m_ok = pool.ExecAnSql(QStringLiteral("create trigger sd_fail before insert on %1 when new.%2 = '%3' "
                                                 "begin select raise(abort, 'refused'); end")
                                      .arg(m_table, column, value))
                >= 0;
        } else {
            // PostgreSQL triggers call a function, so that is created first, and a failure there
            // skips the trigger.
            m_ok = pool.ExecAnSql(QStringLiteral("create function sd_fail() returns trigger language plpgsql as $$ "
                                                 "begin if new.%1 = '%2' then raise exception 'refused'; end if; "
                                                 "return new; end $$")
                                      .arg(column.toLower(), value))
                    >= 0
                && pool.ExecAnSql(QStringLiteral("create trigger sd_fail before insert on %1 for each row execute "
                                                 "function sd_fail()")
                                      .arg(m_table))
                    >= 0;
        }
    }
    ~FailingWrites()
    {
        TBaseDbMrg& pool = *DataModule1->DBOperate;
        if (m_sqlite) {
            pool.ExecAnSql(QStringLiteral("drop trigger sd_fail"));
        } else {
            // The trigger goes first: PostgreSQL refuses to drop a function that a trigger still
            // depends on.
            pool.ExecAnSql(QStringLiteral("drop trigger sd_fail on %1").arg(m_table));
            pool.ExecAnSql(QStringLiteral("drop function sd_fail()"));
        }
    }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;
    [[nodiscard]] bool ok() const { return m_ok; }

private:
    QString m_table;
    bool m_sqlite = true;
    bool m_ok = false;
};

} // namespace quotetest
