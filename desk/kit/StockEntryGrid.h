#pragma once

#include "core/db/DbConnection.h"
#include "core/model/SimpleICUnit.h"

#include <QList>
#include <QString>
#include <QStringList>

class TExcelGrid;

/// What the stock editing screens share: the stock line layout of their
/// spreadsheet grids (model, brand, package, quantity, date code, packaging,
/// cost, list price, unit, location, marking, memo, description, supplier
/// code and, in the editor, the replacement model), the typing filter of
/// their number columns, and the batch their saves run in.
namespace StockEntryGrid
{

enum Column {
    ColModel,
    ColProductor,
    ColPackage,
    ColQuantity,
    ColProductDate,
    ColPackaging,
    ColCostPrice,
    ColPrice,
    ColUnit,
    ColLocation,
    ColMarking,
    ColMemo,
    ColDescription,
    ColCompanyCode,
    ColReplaceModel,
};

/// The 14 titles of the merge and split grids; `required` puts a "*" after
/// model, brand, package and, when `quantityRequired`, quantity.
[[nodiscard]] QStringList lineTitles(bool required, bool quantityRequired);

/// Why the line of grid row `rowNumber` (counted from 1) cannot be stored
/// as typed: a text longer than its column of the stock lines. Empty when
/// every text fits; the screens refuse such a row rather than cut it.
[[nodiscard]] QString widthError(const TModelsimpleIC& line, int rowNumber);

/// Gives the grid one column per title, with the row numbers in its gutter.
void setColumns(TExcelGrid* grid, const QStringList& titles, int width = 90);

/// The filter of typed characters in number columns: a "." typed into an
/// empty cell is refused; any other character only when the cell text
/// followed by it can still become a number. Installed for the grid's own
/// typing and its in-place editor.
void filterNumbers(TExcelGrid* grid, const QList<int>& columns);
[[nodiscard]] bool numberKeyAllowed(const QString& cellText, QChar ch);

/// A cell as a number: its value when the trimmed text reads as one, else
/// `otherwise`.
[[nodiscard]] double number(const QString& text, double otherwise = 0);

/// The line of grid row `row` in the layout above (columns past the grid's
/// last are left empty): texts as they stand, cost and list price only when
/// their cells are numbers (else 0).
[[nodiscard]] TModelsimpleIC lineOfRow(const TExcelGrid* grid, int row);
/// Writes a line's cells into grid row `row` (columns the grid has);
/// prices as given texts (the caller applies what the user may see).
void putLine(TExcelGrid* grid, int row, const TModelsimpleIC& line, const QString& cost, const QString& price);

/// "型号" + cell 0 + "品牌" + cell 1 + "封装" + cell 2 + "数量" + cell 3 +
/// "年份" + cell 4 + "包装" + cell 5: a line in the log's words.
[[nodiscard]] QString describeRow(const TExcelGrid* grid, int row);

/// An all-or-nothing piece of work on the query pool's connection (see
/// DbWork): rolled back unless committed.
class Batch : public DbWork
{
public:
    Batch();
};

} // namespace StockEntryGrid
