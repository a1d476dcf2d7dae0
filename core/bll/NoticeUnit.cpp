/*
 * Adds, deletes and lists the reminders of one user. reminderSql and reminderParams form a pair:
 * the first gives a text with the placeholders :user and :due, the second the values for them, and
 * the caller runs the two together. Each result row carries a noticetype, which kindText turns
 * into the label shown.
 */
#include "core/bll/NoticeUnit.h"

#include "core/db/DBModal.h"

namespace
{

TBaseDbMrg& pool()
{
    return PoolOrRaise();
}

} // namespace

// The row to insert comes from a select on UserAccount, so the account check and the write are a
// single statement. An unknown or disabled receiver yields no source row, hence zero rows inserted
// and false.
bool BllNotice::AddNotice(const TModelNotice& notice)
{
    // A notice goes to an account that can still sign in; a disabled
    // colleague would never read it.
    return pool().ExecAnSql(
               QStringLiteral("insert into NoticeInfo (noticeguid, title, message, createtime, receuserid, noticetype) "
                              "select :g, :t, :m, :c, :r, :k from UserAccount where UserID = :r and AccountStatus = 1"),
               { { QStringLiteral("g"), notice.noticeguid }, { QStringLiteral("t"), notice.title },
                   { QStringLiteral("m"), notice.message }, { QStringLiteral("c"), notice.createtime },
                   { QStringLiteral("r"), notice.receuserid }, { QStringLiteral("k"), notice.noticetype } })
        == 1;
}

// A failed query is caught here and answered like an inactive account, so the caller cannot tell
// the two apart.
bool BllNotice::IsActiveAccount(int userid)
{
    auto q = pool().GetAnQuery();
    q->setSQL(QStringLiteral("select count(*) from UserAccount where UserID = :r and AccountStatus = 1"));
    q->setParams({ { QStringLiteral("r"), userid } });
    try {
        q->Open();
    } catch (const std::exception&) {
        q->Close();
        return false;
    }
    const bool active = !q->IsEmpty() && MemDataSet::toInteger(q->value(0, 0)) > 0;
    q->Close();
    return active;
}

// Both the key and the receiver must match, so a user's call leaves another user's notice in
// place.
bool BllNotice::DeleteNotice(const QString& noticeguid, int receuserid)
{
    return pool().ExecAnSql(QStringLiteral("delete from NoticeInfo where noticeguid = :g and receuserid = :r"),
               { { QStringLiteral("g"), noticeguid }, { QStringLiteral("r"), receuserid } })
        > 0;
}

QString BllNotice::reminderSql(bool administrator)
{
    // Each part is read with its own limit; the texts shown are composed by
    // the reader from part1 and part2. An inquiry whose Finished is NULL is
    // as open as one with 0.
    const QString ownInquiries
        = administrator ? QString() : QStringLiteral(" and (AddUserID = :user or UpdateUserID = :user)");
    // Orders are matched on their creator alone, while an inquiry also counts as the user's own
    // when they changed it last. For an administrator both conditions are empty, yet :user is
    // still needed by the notices part.
    const QString ownOrders = administrator ? QString() : QStringLiteral(" and AddUserID = :user");
    // The literals 3 and 5 must stay equal to Unquoted and MoneyDue; notices bring their own
    // stored type. An order without a recvmoneydate is left out, as a comparison with NULL is not
    // true.
    return QStringLiteral(
        "select * from (select noticeguid as tmpguid, title as part1, '' as part2, message, createtime, noticetype "
        "from NoticeInfo where receuserid = :user limit 10) n "
        "union select * from (select QuotePriceGUID as tmpguid, AddUserName as part1, PModel as part2, "
        "QuotePriceGUID as message, CreateTime as createtime, 3 as noticetype from QuotePrice "
        "where (Finished is null or Finished <> 1)%1 limit 10) q "
        "union select * from (select SalesOrderGUID as tmpguid, OrderCode as part1, '' as part2, "
        "SalesOrderGUID as message, CreateTime as createtime, 5 as noticetype from SalesOrder "
        "where (PayStatus is null or PayStatus <> 1) and recvmoneydate < :due%2 limit 10) s")
        .arg(ownInquiries, ownOrders);
}

// The limit is midnight at the start of the third day and is compared with "<": for 10 March it is
// 13 March 00:00, so money due at any time on 12 March is listed and money due on 13 March is not.
SqlParams BllNotice::reminderParams(int userId, const QDate& today)
{
    return { { QStringLiteral("user"), userId }, { QStringLiteral("due"), QDateTime(today.addDays(3), QTime(0, 0)) } };
}

QString BllNotice::kindText(int kind)
{
    switch (kind) {
    case Replied:
        return QStringLiteral("报价回复");
    case InquirySent:
        return QStringLiteral("发来询价");
    case Unquoted:
        return QStringLiteral("询价未报价");
    case MoneyDue:
        return QStringLiteral("销售需收款");
    default:
        return {};
    }
}
