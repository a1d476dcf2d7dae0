#pragma once

#include "core/db/DbQuery.h"
#include "core/model/NoticeUnit.h"

#include <QDate>
#include <QString>

/// User-to-user notices (table `NoticeInfo`) and the reminder query that
/// lists, for one user, the notices addressed to them, the inquiries that
/// wait for a quote and the unpaid sales orders whose money is due soon.
/// Stateless; values always bound.
class BllNotice
{
public:
    /// Kinds of reminder lines.
    enum Kind { Unquoted = 3, Replied = 4, MoneyDue = 5, InquirySent = 6 };

    /// Inserts the notice when its receiver is an active account; true when
    /// it was stored (false for a disabled or unknown receiver, or a failed
    /// statement).
    static bool AddNotice(const TModelNotice& notice);
    /// True when the account exists and may sign in.
    static bool IsActiveAccount(int userid);
    /// Deletes the receiver's notice with that key; true when one went.
    static bool DeleteNotice(const QString& noticeguid, int receuserid);

    /// The reminder query for a user: up to 10 notices addressed to them, up
    /// to 10 inquiries not quoted and up to 10 unpaid sales orders due before
    /// the day three days after `today`; inquiries and orders only the
    /// user's own unless `administrator`. Columns tmpguid, title, message,
    /// msgtype, createtime, noticetype.
    static QString reminderSql(bool administrator);
    static SqlParams reminderParams(int userId, const QDate& today);
    /// The kind's text in the reminder list ("发来询价" ...).
    static QString kindText(int kind);
};
