#pragma once

#include "core/model/PrivilegeUnit.h"

#include <QList>
#include <QString>

/// The data-privilege codes an account can hold (table DataPrivilege).
namespace DataCodes {
inline const QString SeeCostPrice = QStringLiteral("1001");
inline const QString SeeListPrice = QStringLiteral("1002");
inline const QString EditCostPrice = QStringLiteral("1003");
inline const QString EditListPrice = QStringLiteral("1004");
inline const QString SeeSalePrice = QStringLiteral("1005");
inline const QString EditSalePrice = QStringLiteral("1006");
inline const QString SeeCustomerDetails = QStringLiteral("2001");
inline const QString SeeSupplierDetails = QStringLiteral("2002");

struct Entry {
    QString code;
    QString caption; // the account editor's check box
};
/// Every code with its caption, in the editor's order.
const QList<Entry>& all();
} // namespace DataCodes

/// The privilege test every screen performs: the administrator (user type
/// 1) passes; anyone else passes when the list loaded at login holds the
/// key, letter case ignored.
bool UserHasRule(const QString& key);
/// The same test for a data-privilege code.
bool UserHasDataRule(const QString& code);

/// Function privileges of accounts (table UserPrivilege). Stateless; the
/// statements run on the query pool with bound values.
class BllUserPrivilege {
public:
    /// The user's rows in the order the database gives; empty when there are
    /// none or the read failed (after the pool's error box).
    QList<TmodelUserPrivilege> GetUserPrivilege(int userid);
    /// Deletes every row of the user. False when the statement failed.
    bool DelUserPrivilege(int userid);
    /// Inserts one row per record in list order; stops at the first record
    /// that is not inserted and gives False (earlier rows stay: use
    /// SavePrivileges to replace a user's privileges). True for an empty list.
    bool ADDUserPrivilege(const QList<TmodelUserPrivilege>& value);

    /// Replaces both kinds of privileges of a user in one batch: the old rows
    /// of both tables go and the given ones come in, or, when any statement
    /// fails, nothing changes and the result is False. Every record is stored
    /// for `userid`, whatever its own Userid says. Inside a batch the
    /// caller already runs, the statements join it and the caller decides.
    bool SavePrivileges(int userid, const QList<TmodelUserPrivilege>& rules,
                        const QList<TmodelDataPrivilege>& dataRules);
};

/// Data privileges of accounts (table DataPrivilege), as BllUserPrivilege.
class BllDataPrivilege {
public:
    QList<TmodelDataPrivilege> GetDataPrivilege(int userid);
    bool DeldataPrivilege(int userid);
    bool ADDdataPrivilege(const QList<TmodelDataPrivilege>& value);
};
