#pragma once

#include "core/db/DbQuery.h"
#include "core/model/InstockOrderExUnit.h"
#include "core/model/SellOrderEXUnit.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class TBaseDbMrg;

/// Order numbers: a prefix ("RK" for purchase orders, the sales prefix
/// `MySellSign` for sales orders), the date as yyyymmdd and a daily sequence
/// of at least four digits. The sequence follows the order created last
/// today, whatever its prefix; numbers drawn while saving also follow every
/// number already drawn today, kept in a small counter table, so two
/// desktops saving at the same moment never share a number. A number some
/// stored order already carries (a pasted one) is passed over.
namespace OrderNumbering
{

/// The date part of a number: yyyymmdd.
QString datePart(const QDate& day);

/// The sequence a number carries: the digits after the date part `dayText`
/// (four or more of them), else its last four characters when they are
/// digits. -1 when neither reads as a sequence.
int sequenceOf(const QString& code, const QString& dayText);

/// prefix + yyyymmdd + the sequence, zero-padded to four digits (a longer
/// sequence keeps all its digits).
QString format(const QString& prefix, const QDate& day, int sequence);

/// The number after `lastCode` (the order created last today, empty when
/// none) and after the day's counter `lastIssued` (0 when none).
QString next(const QString& prefix, const QDate& day, const QString& lastCode, int lastIssued = 0);

/// The table that keeps the last sequence drawn per order table and day.
QString counterTable();

} // namespace OrderNumbering

/// What purchase and sales orders share: the same operations over each
/// kind's own header and line tables (`Header`, `Line`, and `Ex` for an
/// order with its lines). Stateless; every statement runs through the
/// query pool (the program's pool `DataModule1->DBOperate` unless another is
/// given), so a batch begun here also covers statements of other business
/// classes run before it ends. Writers report failure by result; readers
/// raise DbError after the pool's error box. Defined for the two kinds
/// below only.
template <typename Header, typename Line, typename Ex> class OrderBook
{
public:
    /// `pool` null: the program's pool at the time of each call.
    explicit OrderBook(TBaseDbMrg* pool = nullptr)
        : m_pool(pool)
    {
    }

    /// OrderCode of the order created last today (by creation time), empty
    /// when none was created today.
    QString GetMaxOrderNum();
    bool Exists(const QString& gid);
    bool ExistsByOrderCode(const QString& OrderCode);
    bool AddMainOrder(const Header& order);
    bool DelMainOrder(const QString& Guid);
    bool DelMainOrder(int id);
    /// Writes every column but the key and the identity.
    bool UpdateMainOrder(const Header& order);
    bool AddDetailOrder(const Line& detail);
    bool DelDetailOrder(const QString& Guid);
    bool DelDetailOrder(int ID);
    /// True when at least one line was deleted.
    bool DelDetailOrderByMainGuid(const QString& guid);
    bool UpdateDetailOrder(const Line& Detail);
    /// The lines of one order, in the order they were stored.
    QList<Line> GetDetailOrders(const QString& OrderGuid);
    /// Header and lines in one batch; false (and nothing stored) when any
    /// statement fails.
    bool AddOrder(const Ex& order);
    /// Deletes the header, then its lines, in one batch. The result is that
    /// of the lines' delete: false for a blank key, a failed delete or an
    /// order without lines (its header is deleted all the same).
    bool DelOrder(const Ex& order);
    bool DelOrder(const QString& Guid);
    /// Saves a change of a stored order: its lines replaced by
    /// `order.Stocks`, then its header rewritten, every statement checked.
    /// Runs inside the caller's batch when one is open (the caller cancels
    /// it on false, after its own stock moves), else in a batch of its own.
    bool rewriteOrder(const Ex& order);
    /// Every order meeting `wherestr` (a condition over the header table's
    /// columns with its values in `params`; blank: every order), with lines.
    QList<Ex> GetOrderList(const QString& wherestr, const SqlParams& params = {});

    /// Begin, commit and roll back a transaction on the pool's connection.
    /// They never raise; the result says whether it happened.
    bool StartBatch();
    bool CommitBatch();
    bool CancelBatch();

    /// The number the next new order would get now, for the entry screen to
    /// show; nothing is reserved.
    QString NextOrderCode();
    /// Stores a new order under a number drawn inside the same batch: the
    /// day's numbering is locked until the order is committed, so no other
    /// desktop can draw the same number. `order.OrderCode` is set to the
    /// stored number (left as it was when false is returned). Call it
    /// outside a batch.
    bool AddNewOrder(Ex& order);
    /// Inside the caller's saving batch: locks order number `code` until
    /// the batch ends, so no other desk stores it or draws it meanwhile,
    /// then looks whether an order of this number is stored. False when the
    /// lock or the look failed or, unless `repeatAllowed` (the user was
    /// asked and said yes), when the number is stored already.
    bool ClaimOrderCode(const QString& code, bool repeatAllowed);

    /// The order with this key and its lines, if it is stored.
    std::optional<Ex> readOrder(const QString& OrderGuid);

protected:
    TBaseDbMrg* m_pool;
};

/// The business class of purchase (in-stock) orders: tables InStockOrder and
/// InStockOrderDetail.
class BllInStockOrder : public OrderBook<TModelInstockOrder, TModelInstockOrderDetail, TModelInstockEx>
{
public:
    using OrderBook::OrderBook;

    /// The prefix of purchase order numbers.
    static QString prefix();

    /// The order with this key and its lines; empty fields (the given key
    /// kept) when there is none.
    TModelInstockEx GetOrder(const QString& OrderGuid);
};

/// The business class of sales orders: tables SalesOrder and
/// SalesOrderDetail. The same operations as BllInStockOrder; the prefix of
/// new numbers is `MySellSign` at the moment the number is drawn.
class BllSellOrder : public OrderBook<TModelSellOrder, TModelSellOrderDetail, TModelSellOrderEx>
{
public:
    using OrderBook::OrderBook;

    /// The prefix of sales order numbers now (`MySellSign`).
    static QString prefix();

    /// The order with this key and its lines; the header's key is the one
    /// read, so it is empty when there is no such order.
    TModelSellOrderEx GetOrder(const QString& OrderGuid);
};
