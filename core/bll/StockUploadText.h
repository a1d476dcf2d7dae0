#pragma once

#include "core/model/SimpleICUnit.h"

#include <QList>
#include <QString>

/// The stock rows sent to the three outside IC trading sites, as text in
/// each site's layout, with the virtual-stock mark-ups applied to the
/// quantities and prices.
namespace StockUpload
{

/// The sites, in the order the upload command offers them.
enum class Site { ICnet = 0, Hqew = 1, WeiKu = 2 };

/// One mark-up: mode 0 adds a percentage, any other mode an amount.
struct Markup {
    int type = 0;
    int add = 0;
};

/// The three mark-ups of an upload and which prices the user may see.
struct Markups {
    Markup quantity;
    Markup costPrice;
    Markup listPrice;
    bool showCost = true;
    bool showList = true;

    /// The virtual-stock globals of this run, with the prices the logged-in
    /// user's data privileges show.
    static Markups fromGlobals();
};

/// The quantity as uploaded: by percentage rounded to a whole number (a
/// half to the even neighbour), by amount with the amount added.
[[nodiscard]] double markedQuantity(double quantity, const Markup& markup);
/// A price as uploaded: by percentage rounded to 2 decimals, by amount with
/// the amount added.
[[nodiscard]] double markedPrice(double price, const Markup& markup);

/// The upload text of `rows` in the site's layout. Text fields pass
/// unchanged (a TAB, line break or "#9" inside a value included); numbers
/// are written in their shortest form; a price the user may not see is
/// left empty.
///
/// - ICnet: model, brand, quantity, list price, date code, package,
///   description; the literal text "#9" after each of the first six fields,
///   the literal text "#13#10" after each row.
/// - Hqew: model, brand, date code, package, quantity, list price,
///   description, location, supplier code, cost, memo; a TAB after every
///   field, CR LF after each row.
/// - WeiKu: model, brand, package, date code, quantity, memo; a TAB after
///   every field, CR LF after each row.
[[nodiscard]] QString uploadText(Site site, const QList<TModelsimpleIC>& rows, const Markups& markups);

/// The same rows as lists of field values in the site's layout, values as
/// stored. The upload screens work from these lists, so a value holding a
/// separator of the text cannot move the fields after it.
[[nodiscard]] QList<QStringList> uploadFields(Site site, const QList<TModelsimpleIC>& rows, const Markups& markups);

/// The text pasted into a site that takes TAB-separated rows: a TAB after
/// every field, CR LF after each row. A TAB, CR or LF inside a value is
/// written as a space: the site has no quoting, and the character would
/// start a new column or row there.
[[nodiscard]] QString pasteText(const QList<QStringList>& rows);

} // namespace StockUpload
