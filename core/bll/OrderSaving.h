#pragma once

#include "core/model/InstockOrderExUnit.h"
#include "core/model/SellOrderEXUnit.h"
#include "core/model/SimpleICUnit.h"

#include <QHash>
#include <QList>

#include <functional>

/// Storing orders together with the stock they move: the order, its lines
/// and every stock move in one batch on the pool's connection, so that a
/// failure anywhere leaves the order and the stock as they were, and a
/// second try cannot store the order twice. No widgets: the entry screens
/// and the benchmarks call the same code.
namespace OrderSaving
{

/// Runs `work` in one batch: committed when it returns true, rolled back
/// when it returns false or raises. False also when no batch could begin.
/// A batch that failed only because another desk's work stood in its way
/// (a deadlock the server broke, a busy database) runs again, whole, a few
/// times; database error boxes are held back meanwhile (see failureText).
[[nodiscard]] bool inOneBatch(const std::function<bool()>& work);

/// The stock record that moves `quantity` (signed) of a sales line's part
/// to or from the stock line of its identity: the line's identity, prices,
/// unit and remark, stamped with the current user.
[[nodiscard]] TModelsimpleIC stockMove(const TModelSellOrderDetail& line, double quantity);
/// The same for a purchase line, which also gives the stock line its
/// marking, memo, description and packaging.
[[nodiscard]] TModelsimpleIC stockMove(const TModelInstockOrderDetail& line, double quantity);

/// What the user is told when the last save failed: "保存失败", with a
/// plain reason after it when one is known (never a driver's text).
[[nodiscard]] QString failureText();

/// A new sales order: its number drawn inside the batch (so two desks
/// saving at once get different numbers; `order.OrderCode` is set to it),
/// header and lines stored, and each line's quantity taken from the stock
/// line of its identity (a part not in stock gets a line with the negative
/// quantity and a shortage record, as the stock lines do).
[[nodiscard]] bool addSellOrder(TModelSellOrderEx& order);

/// Whether the last save was refused because what the screen read had
/// been changed by another user since (failureText then says so).
[[nodiscard]] bool refusedAsStale();

/// A changed sales order: its stored lines replaced by `order.Stocks` and
/// its header rewritten; the stored lines give their quantities back to
/// their own stock lines and the new lines take theirs. `read` is the order
/// as the screen read it when it was opened: under the parts' locks, with
/// the order's row locked, the stored order must still be exactly that
/// (header and every line), else nothing is stored and the save is refused
/// as stale (another desk's return or change would be undone otherwise).
[[nodiscard]] bool changeSellOrder(const TModelSellOrderEx& order, const TModelSellOrderEx& read);

/// Deletes a stored sales order: each of its lines gives its quantity back
/// to the stock line of its identity (or makes one), then header and lines
/// go. False, with nothing changed, when the order is not stored or any
/// step fails. `shownLines` (a line's row number, its identity column, ->
/// its quantity) are the lines the list showed the user: when one of them
/// is no longer stored with that quantity, or the order is gone, the
/// delete is refused as stale.
[[nodiscard]] bool deleteSellOrder(const QString& guid, const QHash<int, double>& shownLines = {});

/// A new purchase order: its number ("RK") drawn inside the batch
/// (`order.OrderCode` is set to it), header and lines stored, and each
/// line's quantity added to the stock line of its identity (or a new one).
[[nodiscard]] bool addInStockOrder(TModelInstockEx& order);

/// A changed purchase order: the stored lines take their quantities back
/// out of their stock lines, the stored lines are replaced by
/// `order.Stocks`, the header rewritten, and the new lines add theirs.
/// `read` as for changeSellOrder.
[[nodiscard]] bool changeInStockOrder(const TModelInstockEx& order, const TModelInstockEx& read);

/// Deletes a stored purchase order: its lines' quantities are taken back
/// out of stock, then header and lines go. False, with nothing changed,
/// when the order is not stored or any step fails; `shownLines` as for
/// deleteSellOrder.
[[nodiscard]] bool deleteInStockOrder(const QString& guid, const QHash<int, double>& shownLines = {});

/// A pasted sales order stored under the number it carries, with its lines
/// and, when `takeStock`, each line's quantity taken from the stock line of
/// its identity (the oldest of several), all in one batch. Without
/// `takeStock` the order is marked as one that moved no stock. The number
/// is locked and looked up inside the batch: when it is stored already the
/// order is refused unless `repeatAllowed` (the user was asked and said yes).
[[nodiscard]] bool addPastedSellOrder(const TModelSellOrderEx& order, bool takeStock, bool repeatAllowed);

/// A pasted purchase order stored under the number it carries, with its
/// lines and, when `addStock`, each line's quantity added to the stock line
/// of its identity (or a new one), all in one batch. Without `addStock` the
/// order is marked as one that moved no stock. The number as for
/// addPastedSellOrder.
[[nodiscard]] bool addPastedInStockOrder(const TModelInstockEx& order, bool addStock, bool repeatAllowed);

/// Marks a stored order (inside the caller's batch) as one that moved no
/// stock, as a pasted order stored with the stock box off: changing or
/// deleting it then gives back nothing. `sales`: a sales order, else a
/// purchase order. False when no such order is stored.
[[nodiscard]] bool markNoStockMoved(bool sales, const QString& guid);

} // namespace OrderSaving
