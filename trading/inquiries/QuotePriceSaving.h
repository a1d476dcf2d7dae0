#pragma once

#include "core/model/QuotePriceUnit.h"

#include <QList>
#include <QString>

/// Storing the inquiries an entry screen collected: every row checked
/// against the widths of its columns first, then the inquiries (with their
/// first quotes) and the notices that send them to a colleague in one
/// batch, so that a failure leaves nothing behind and no notice points to
/// an inquiry that is not there. No widgets: the screens and the
/// benchmarks call the same code.
namespace QuotePriceSaving
{

/// Why the inquiry of grid row `rowNumber` (counted from 1) cannot be
/// stored as typed: a text longer than its column holds (model, brand,
/// prices, delivery time, the asking party), or a quote's remark or quoting
/// party too long for the quotes. Empty when it fits; nothing is ever cut.
[[nodiscard]] QString widthError(const TModelQuotePrice& inquiry, int rowNumber);

enum class Outcome { Stored, ReceiverGone, Failed };

/// Stores the inquiries in their order, each followed by a notice of kind 6
/// titled `title` to the account `receiver` (0: no notices), all or
/// nothing. ReceiverGone when the receiver is no active account any more.
[[nodiscard]] Outcome storeInquiries(QList<TModelQuotePrice>& inquiries, int receiver, const QString& title);

} // namespace QuotePriceSaving
