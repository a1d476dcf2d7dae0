/*
 * Turns stock lines into grid rows and back, with the Column enum as the one layout that titles,
 * reading and writing follow by position. Cells are read through cell(), so a grid without the
 * last columns works with the same code. Number columns are guarded twice: filterNumbers() refuses
 * characters while the user types, and number() decides what a finished text is worth when
 * lineOfRow() reads it.
 */
#include "desk/kit/StockEntryGrid.h"

#include "controls/ExcelGrid.h"
#include "core/Formats.h"
#include "core/Utils.h"
#include "core/db/DBModal.h"
#include "desk/kit/TextLimit.h"

namespace StockEntryGrid
{

// The titles stand in the order of the Column enum, ColModel to ColCompanyCode; a grid made from
// them has no ColReplaceModel column. The quantity gets its star only when both arguments are
// true.
QStringList lineTitles(bool required, bool quantityRequired)
{
    const QString star = required ? QStringLiteral("*") : QString();
    return { QStringLiteral("型号") + star, QStringLiteral("品牌") + star, QStringLiteral("封装") + star,
        QStringLiteral("数量") + (quantityRequired ? star : QString()), QStringLiteral("年份"), QStringLiteral("包装"),
        QStringLiteral("进价"), QStringLiteral("定价"), QStringLiteral("单位"), QStringLiteral("位置"),
        QStringLiteral("Mark"), QStringLiteral("备注"), QStringLiteral("描述"), QStringLiteral("供应商编码") };
}

// Each entry pairs a text of the line with the table and column whose width limits it, and the
// caption for the message. A text field added to the line needs an entry here to be checked.
QString widthError(const TModelsimpleIC& line, int rowNumber)
{
    return TextLimit::rowWidthError(rowNumber,
        { { &line.PModel, "ic", "PModel", "型号" }, { &line.PProductor, "ic", "PProductor", "品牌" },
            { &line.PPackage, "ic", "PPackage", "封装" }, { &line.PProductDate, "ic", "PProductDate", "年份" },
            { &line.Packaging, "ic", "Packaging", "包装" }, { &line.Punit, "ic", "PUnit", "单位" },
            { &line.StoreLocation, "ic", "StoreLocation", "位置" }, { &line.Marking, "ic", "Marking", "Mark" },
            { &line.PMemo, "ic", "PMemo", "备注" }, { &line.Description, "ic", "Description", "描述" },
            { &line.CompanyCode, "ic", "CompanyCode", "供应商编码" },
            { &line.ReplaceModel, "ic", "ReplaceModel", "替代型号" } });
}

// Columns present before are dropped, so a grid can be given another set of titles.
void setColumns(TExcelGrid* grid, const QStringList& titles, int width)
{
    grid->Columns().BeginUpdate();
    grid->Columns().Clear();
    for (const QString& title : titles) {
        TColumn* c = grid->Columns().Add();
        c->setTitle(title);
        c->setWidth(width);
    }
    grid->Columns().EndUpdate();
    grid->setGutterKind(gkNumber);
}

// A "0" is appended so that a number still being typed can pass: "-" is tested as "-0" and "1." as
// "1.0". A lone "." would be tested as ".0", hence the separate refusal before.
bool numberKeyAllowed(const QString& cellText, QChar ch)
{
    if (ch == QLatin1Char('.') && cellText.isEmpty())
        return false;
    return IsFloatInput(cellText + ch + QLatin1Char('0'));
}

void filterNumbers(TExcelGrid* grid, const QList<int>& columns)
{
    // Setting the key to null drops the character. The handler takes the place of one set earlier,
    // and the column list is captured by value, so it outlives the caller's list.
    grid->OnKeyPress = [columns](TExcelGrid* g, QChar& key) {
        if (key.isNull() || !columns.contains(g->Col()) || g->Row() < 0 || g->Row() >= g->RowCount())
            return;
        if (!numberKeyAllowed(g->Cells(g->Col(), g->Row()), key))
            key = QChar();
    };
    grid->OnFilterChar = [columns, grid](QObject* sender, int col, int row, QChar ch, bool& allowed) {
        if (!columns.contains(col) || row < 0 || row >= grid->RowCount())
            return;
        // The grid's own typing was filtered in OnKeyPress already.
        if (sender == grid)
            return;
        // The editor's own text is tested, since it holds what has been typed in the current edit;
        // the cell's text serves for other senders. The early returns above leave `allowed` as the
        // grid passed it.
        const auto* editor = qobject_cast<const QLineEdit*>(sender);
        allowed = numberKeyAllowed(editor ? editor->text() : grid->Cells(col, row), ch);
    };
}

double number(const QString& text, double otherwise)
{
    if (!IsFloatStr(text))
        return otherwise;
    return text.trimmed().toDouble();
}

namespace
{
// In a grid of the 14 titles, column 14 (ColReplaceModel) does not exist and reads as an empty
// text.
QString cell(const TExcelGrid* grid, int col, int row)
{
    return col < grid->ColCount() ? grid->Cells(col, row) : QString();
}
} // namespace

TModelsimpleIC lineOfRow(const TExcelGrid* grid, int row)
{
    TModelsimpleIC r;
    r.PModel = cell(grid, ColModel, row);
    r.PProductor = cell(grid, ColProductor, row);
    r.PPackage = cell(grid, ColPackage, row);
    // A quantity that is no number becomes 0 without notice, as the prices below do; a screen that
    // must refuse such text checks the cell itself.
    r.PQuantity = number(cell(grid, ColQuantity, row));
    r.PProductDate = cell(grid, ColProductDate, row);
    r.Packaging = cell(grid, ColPackaging, row);
    r.PCostPrice = number(cell(grid, ColCostPrice, row));
    r.PPrice = number(cell(grid, ColPrice, row));
    r.Punit = cell(grid, ColUnit, row);
    r.StoreLocation = cell(grid, ColLocation, row);
    r.Marking = cell(grid, ColMarking, row);
    r.PMemo = cell(grid, ColMemo, row);
    r.Description = cell(grid, ColDescription, row);
    r.CompanyCode = cell(grid, ColCompanyCode, row);
    r.ReplaceModel = cell(grid, ColReplaceModel, row);
    return r;
}

void putLine(TExcelGrid* grid, int row, const TModelsimpleIC& line, const QString& cost, const QString& price)
{
    // The array follows the Column enum position by position, so a change of order there must be
    // made here too. With 14 columns the loop writes cells 0 to 13 and leaves out the replacement
    // model.
    const QString texts[] = { line.PModel, line.PProductor, line.PPackage, Formats::formatFloat(line.PQuantity),
        line.PProductDate, line.Packaging, cost, price, line.Punit, line.StoreLocation, line.Marking, line.PMemo,
        line.Description, line.CompanyCode, line.ReplaceModel };
    for (int c = 0; c < int(std::size(texts)) && c < grid->ColCount(); ++c)
        grid->setCells(c, row, texts[c]);
}

QString describeRow(const TExcelGrid* grid, int row)
{
    return QStringLiteral("型号") + cell(grid, 0, row) + QStringLiteral("品牌") + cell(grid, 1, row)
        + QStringLiteral("封装") + cell(grid, 2, row) + QStringLiteral("数量") + cell(grid, 3, row)
        + QStringLiteral("年份") + cell(grid, 4, row) + QStringLiteral("包装") + cell(grid, 5, row);
}

// The connection is dereferenced at once, so DataModule1 and its DBOperate must exist before a
// Batch is made.
Batch::Batch()
    : DbWork(*DataModule1->DBOperate->GetConn())
{
}

} // namespace StockEntryGrid
