#pragma once

#include "core/db/DbQuery.h"
#include "core/model/SimpleICUnit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace StockSearch
{
struct Condition;
}

/// Stock lines (table `ic`), the per-user history of stock-search keywords
/// (`ICHistory`) and, whenever a quantity change leaves a line short or
/// refills it, its automatic shortage records (through BllICLack).
/// Stateless: every operation reaches the database through the query pool.
///
/// Stock identity: a line is found by `PModel`, `PProductor`, `PPackage`,
/// `PProductDate`, `StoreLocation` and `CompanyCode`; a part blank after
/// trimming matches any value, the others compare as the database compares
/// text (letter case ignored), cut to their columns' widths as they are
/// stored. Of several matching lines the oldest (lowest `ICID`) is taken; a
/// record with a blank part number matches none.
///
/// Many desks at once: a quantity change and its shortage bookkeeping are
/// one piece of work (a transaction, or a savepoint inside the caller's
/// batch), reckoned from the quantity the change produced; a result of true
/// means it was stored. Adding by identity looks up and inserts under a lock
/// on the part number, so one identity gets one line however many desks add
/// it at once.
///
/// Shortage rule: an automatic shortage record holds the positive amount a
/// line newly lacks. When a change takes a line further below zero, a
/// record of the amount it went further below zero is added; when a change
/// lifts a line that is below zero, its records are settled (oldest first)
/// by the amount it came up. Nothing is kept when no stock row changed.
///
/// Writers report failure by their result; readers (IcExist, GetModel,
/// GetQryhistory, GetAllCompanyCode) show the pool's error box and throw
/// DbError when their query fails.
class BllSimpleIC
{
public:
    static bool IcExists(const QString& model, const QString& productor, const QString& package, const QString& year,
        const QString& location, const QString& CompanyCode);
    static std::optional<TModelsimpleIC> IcExist(const QString& model, const QString& productor, const QString& package,
        const QString& year, const QString& location, const QString& CompanyCode);
    static bool Exists(const QString& gid);
    /// AddSimple with the identity check for every item in list order; a
    /// failing item does not stop the others. True when every item was
    /// stored. Runs in a batch of its own unless one is open already.
    /// `stored` (when given) receives how many items reached a line.
    static bool Add(QList<TModelsimpleIC>& value, int* stored = nullptr);
    /// Inside the caller's batch: takes the locks of every part number of
    /// `models` at once, in one order for every desk (sorted as folded),
    /// and holds them until the batch ends. Work that changes the stock of
    /// several parts takes them before anything else, so two desks never
    /// wait for each other in a circle. False when a lock failed.
    static bool LockPartNumbers(const QStringList& models);
    static bool AddQryhistory(const QString& keyword);
    /// The current user's keywords of his 20 newest searches, newest first,
    /// each once (letter case ignored).
    static QStringList GetQryhistory();
    /// Adds stock: with `needchk` to the line of the same identity when there
    /// is one (only its quantity changes; `value.ICGUID` becomes that line's
    /// key), else as a new line. `value` gets its GUID, cut texts and stamp.
    static bool AddSimple(bool needchk, TModelsimpleIC& value);
    static std::optional<TModelsimpleIC> GetModel(const QString& icguid);
    /// The deletions: True when a row was deleted.
    static bool DelByGid(const QString& gid);
    static bool DelByid(int id);
    /// Deletes the rows equal in all six identity columns (blank compares
    /// as blank here, not as a wildcard).
    static bool DeleteUnic(const QString& model, const QString& productor, const QString& package,
        const QString& pproductdate, const QString& Storelocation, const QString& CompanyCode);
    static bool SetWarnCount(const QString& gid, double warncount);
    /// Inside the caller's batch: sets the warning level of the line `read`
    /// names when its stored level is still the one `read` holds (the
    /// warning screen's copy); otherwise nothing is written and `stale` is
    /// set (another user set a level meanwhile, or the line is gone).
    static bool SetWarnCountAsRead(const TModelsimpleIC& read, double warncount, bool* stale);
    /// Adds a signed change to the line `tmpmodel` names by its GUID
    /// (`tmpmodel.PQuantity` is the quantity before the change) and keeps
    /// its shortage records.
    static bool UpdateCount(const TModelsimpleIC& tmpmodel, double addcount);
    /// The same by identity; a line not found is created with the change as
    /// its quantity (without shortage records).
    static bool UpdateCount(const QString& model, const QString& productor, const QString& package, const QString& year,
        const QString& location, const QString& CompanyCode, double Addcount);
    // Rewrites of a line from `newstock`. Prices are written only for an
    // administrator or a holder of "1003" (cost) / "1004" (list); the GUID,
    // `ICID` and `AddUserID` are never rewritten.
    static bool Updatestock(const TModelsimpleIC& oldstock, TModelsimpleIC& newstock);
    static bool Updatestock(const QString& icguid, TModelsimpleIC& newstock); // errors: False, no box
    static bool Updatestock(int icid, TModelsimpleIC& newstock); // errors: the pool's box
    static bool Updatestock(TModelsimpleIC& newstock);
    /// Rewrites the line `oldstock` names (by ICID, else ICGUID) as
    /// Updatestock does, except its quantity: that moves by the change from
    /// `oldstock.PQuantity` (the quantity the caller read) to
    /// `newstock.PQuantity`, so stock other desks moved in the meantime is
    /// kept, and the shortage records follow the move. `oldstock` is the
    /// line as the screen read it: when its other columns (identity, prices,
    /// texts, warning level) are no longer what is stored, or the line is
    /// gone, nothing is written and `stale` (when given) is set. All or
    /// nothing (in the caller's batch when one is open).
    static bool UpdatestockKeepMoves(const TModelsimpleIC& oldstock, TModelsimpleIC& newstock, bool* stale = nullptr);
    /// Rewrites pair by pair; True when every pair was rewritten.
    static bool Updatestocks(const QList<TModelsimpleIC>& oldstocks, QList<TModelsimpleIC>& newstocks);
    static QStringList GetAllCompanyCode();
    /// Every line with its GUID, ICID, identity columns and quantity, in
    /// the order of model, brand, package, date code and ICID. Throws
    /// DbError after the pool's box when the read fails.
    static QList<TModelsimpleIC> GetAllInPartOrder();
    /// Deletes the lines meeting the condition, every line when blank; True
    /// when the statement ran. `deleted` (when given) receives the number of
    /// lines deleted.
    static bool CleanStock(const QString& wherestr, const SqlParams& params = {}, int* deleted = nullptr);
    static bool CleanAll(int* deleted = nullptr);
    /// Every column of `ic` (the first `top` rows when above 0) meeting the
    /// condition, in a pooled query the caller closes.
    static DbQueryPtr QryStock(int top, const QString& wherestr, const SqlParams& params = {});
    /// The given columns (a comma-separated list of column names).
    static DbQueryPtr QryStock(int top, const QString& fields, const QString& wherestr, const SqlParams& params);
    /// The stock list into the caller's query: every column of `ic` with the
    /// last writer's `Username`, the supplier's `phone`, and the number of
    /// sales lines (`scount`) and inquiries (`qcount`) of the same part,
    /// brand, package and date code (empty when none). One statement.
    static bool QryStock(int top, const QString& wherestr, const SqlParams& params, DbQuery& ado);
    /// The same list for a keyword condition: with `top` above 0, the first
    /// `top` lines (on PostgreSQL the part-number index order of its arms).
    static bool QryStock(int top, const StockSearch::Condition& condition, DbQuery& ado);
    /// Replaces a line by several: all or nothing.
    static bool SplitStock(const TModelsimpleIC& oldstock, QList<TModelsimpleIC>& newstocks);
    /// Replaces several lines by one: all or nothing. `oldstocks` are the
    /// lines as the screen read them. Under the parts' locks each is read
    /// again: when one is gone or its columns other than the quantity
    /// changed since, nothing is stored and `stale` (when given) is set.
    /// Quantities other desks moved since the read are folded in (the new
    /// line gets `newstock.PQuantity` plus what the old lines gained or
    /// lost meanwhile), and the old lines' automatic shortage records pass
    /// to the new line, settled or added to so they make what it lacks.
    static bool MergeStock(const QList<TModelsimpleIC>& oldstocks, TModelsimpleIC& newstock, bool* stale = nullptr);
    /// Whether a line as stored (`now`) still holds what a screen read
    /// (`read`) in every column but the quantity, the key, the stamp and
    /// the writers.
    static bool SameAsRead(const TModelsimpleIC& read, const TModelsimpleIC& now);
    /// Inside the caller's batch: takes the lock of the line's part and the
    /// line's row, and tells whether the line is still stored as `read`
    /// (SameAsRead; its quantity may have moved). False when it is gone.
    static bool StillAsRead(const TModelsimpleIC& read);
    /// Gives every line of supplier `oldcode` the code `newcode`; True when
    /// the statement ran. `changed` (when given) receives the number of
    /// lines that got the new code.
    static bool ReplaceCode(const QString& oldcode, const QString& newcode, int* changed = nullptr);
    static void StartBatch();
    static void CommitBatch();
    static void CancelBatch();

    /// A record from the current row of a result over `ic`.
    static TModelsimpleIC fromRow(const MemDataSet& q);
};
