#pragma once

#include "core/db/DbQuery.h"
#include "core/model/CustomerUnit.h"

#include <QList>
#include <QString>

/// Customers and suppliers (table `Customer`) and their contacts
/// (`CustomerMan`). A company of type 3 belongs to both lists: every read
/// by a type t takes type 3 or t (ExistsByCode alone takes the exact type).
/// Stateless; all SQL through the query pool.
///
/// Writers report failure by their result. Readers show the pool's error
/// box when their query fails and then give an empty record, an empty list
/// or False.
class BllCustomer
{
public:
    static bool Exists(const QString& gid);
    static bool ExistsByCode(int customtype, const QString& code);
    static bool UpdateCustomerType(const QString& Guid, int value);
    static bool UpdateCustomerSec(const QString& guid, int value);
    /// Inserts the company; a blank GUID first gets a new one, and the
    /// record is stamped with the current user and now.
    static bool AddCustomer(TModelcustomer& value);
    static bool DelCustomer(const TModelcustomer& value);
    /// Contacts stay: callers delete them first (DelLinkMan).
    static bool DelCustomer(const QString& Guid);
    /// Writes every column but `CustomerID`, as the record holds them.
    static bool UpdateCustomer(const TModelcustomer& value);
    /// Inside the caller's batch: locks the company `read` names to the end
    /// of the batch and tells whether it is still stored exactly as `read`
    /// (an editor's copy); False when another user changed or deleted it
    /// since, or the read failed.
    static bool StillAsRead(const TModelcustomer& read);
    /// Always a record: empty (blank GUID) when none matches.
    static TModelcustomer GetCustomer(const QString& gid);
    static TModelcustomer GetCustomerByCode(const QString& code, int CustomerType);
    /// The companies meeting the caller's conditions (over `Customer`'s
    /// columns, with their values) of type 3 or `customertype`.
    static QList<TModelcustomer> GetCusomers(const QString& wherestr, int customertype, const SqlParams& params = {});
    /// The company list, one row per contact, into the caller's query; for
    /// type 1 with each company's number of inquiries (`Quotecount`). An
    /// ordinary user sees only the companies he owns. True when it holds
    /// a row.
    static bool GetViewCustomers(const QString& where, int customtype, DbQuery& qry, const SqlParams& params = {});
    /// The tables and filter of the company list without its columns:
    /// "from ... where ..." over `Customer` joined with `CustomerMan`, with
    /// the caller's conditions, the type and the owner test; the values it
    /// needs are added to `params`. The list's screens read the keys of its
    /// rows (Customer.CustomerID, CustomerMan.ContactID) through it.
    static QString ViewCustomersSource(const QString& where, int customtype, SqlParams& params);
    /// The contacts of a company; every contact with a blank GUID.
    static QList<TModelCustomerMan> GetLinkManlist(const QString& guid);
    /// Inserts the contacts in order, giving blank GUIDs new ones; stops at
    /// the first that fails (False).
    static bool AddLinkManList(QList<TModelCustomerMan>& value);
    static bool DelLinkMan(const QString& guid);
    /// Hands the customers (types 1 and 3) of one account over to another.
    /// `moved` (when given) is told how many companies changed hands, -1
    /// when the statement failed.
    static bool MoveCustomersTo(
        int FromID, int ToID, const QString& Fromname, const QString& toname, int* moved = nullptr);
    static void StartBatch();
    static void CommitBatch();
    static void CancelBatch();

    static TModelcustomer fromRow(const MemDataSet& q);
    static TModelCustomerMan contactFromRow(const MemDataSet& q);
};
