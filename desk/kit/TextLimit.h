#pragma once

#include <QList>
#include <QString>

class QLineEdit;
class QObject;
class QPlainTextEdit;

/// Editors of stored text columns hold no more than their column does. The
/// width comes from the schema (BaseSchema::textWidth), the one place the
/// columns are described. Typing stops at the width; a paste (or any other
/// insert) that would make the text longer is refused whole with a box that
/// names the field: a text is never cut, so what is stored is what was
/// typed, and a search by it finds it. A column without a width puts no
/// limit on its editor.
namespace TextLimit
{

/// The characters of a text as the databases count them (a character
/// outside the basic plane is one).
[[nodiscard]] int length(const QString& text);

/// The refusal of a text longer than its field's width.
[[nodiscard]] QString tooLong(const QString& field, int width);

/// Limits `edit`, the editor of `table`.`column`, shown to the user as
/// `field`.
void limit(QLineEdit* edit, const QString& table, const QString& column, const QString& field);
void limit(QPlainTextEdit* edit, const QString& table, const QString& column, const QString& field);
/// The same for a text whose bound is a rule of its screen, not a column.
void limit(QLineEdit* edit, int width, const QString& field);
void limit(QPlainTextEdit* edit, int width, const QString& field);

/// The width `edit` is limited to; 0 when it is not limited.
[[nodiscard]] int widthOf(const QObject* edit);

/// A text of a grid row bound for `table`.`column`, shown as `field`.
struct Field {
    const QString* text;
    const char* table;
    const char* column;
    const char* field;
};
/// Why grid row `rowNumber` (counted from 1) cannot be stored as typed:
/// "第N行的<field>超过<width>个字符，请改短后再保存" for the first text
/// longer than its column. Empty when every text fits.
[[nodiscard]] QString rowWidthError(int rowNumber, const QList<Field>& fields);

} // namespace TextLimit
