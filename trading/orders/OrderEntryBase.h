#pragma once

#include "core/GlobalUnit.h"
#include "desk/kit/BaseFormUnit.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class TExcelGrid;

/// What the sales and purchase order entries share: the company block (a
/// code edit whose change looks the company up and whose right button opens
/// the company picker), money edits that take only number input, user-name
/// lists, a line grid with an optional row cap, the count-and-confirm step
/// before saving, the save in one batch, and number texts. Each entry is a
/// thin screen on top that names its controls and its order kind.
class TOrderEntryBase : public TbaseDialog
{
    Q_OBJECT
public:
    /// The mode of this opening: add, modify or view.
    TOperType opertype = OTAdd;

    /// Asked by an opener before it replaces what the screen holds: while the
    /// screen is open with input (a company code or a line), it comes to
    /// the front and the user decides. True when the input may go.
    Q_INVOKABLE bool mayReplaceInput();

    /// Number texts as the entries write them (general form, 15 digits).
    [[nodiscard]] static QString numberText(double value);
    /// The number a text holds; none when it is blank or no number.
    [[nodiscard]] static std::optional<double> numberOf(const QString& text);

protected:
    /// The controls the shared behaviour works on.
    struct EntryParts {
        TExcelGrid* grid = nullptr;
        QLineEdit* code = nullptr; // company code, with the picker button
        QLineEdit* name = nullptr;
        QLineEdit* man = nullptr;
        QLineEdit* tel = nullptr;
        QLineEdit* fax = nullptr;
        QLineEdit* address = nullptr;
        QList<QLineEdit*> moneyEdits; // take only number input
        int companyType = 1; // 1 customers, 2 suppliers
        int maxRows = 0; // 0: no cap on the grid's rows
    };

    explicit TOrderEntryBase(QWidget* parent = nullptr);
    /// Wires the shared behaviour; call once the form is set up.
    void setupEntry(const EntryParts& parts);
    [[nodiscard]] const EntryParts& parts() const { return m_parts; }

    /// Looks the company of the code edit up and fills the company block
    /// (empty texts for a code no company of the entry's kind has).
    void EdtCodeChange();
    /// The company picker; its choice goes into the code edit.
    void EdtCodeRightButtonClick();
    /// Refills the combo boxes with the active accounts' names (each emptied
    /// first, filled only when there are names).
    static void fillUserNames(const QList<QComboBox*>& boxes);
    /// Enables or disables every edit, memo, combo box, date picker and the
    /// grid of the screen (exact classes, as the entries lay them out).
    void setEditorsEnabled(bool value);

    /// The required edits, in order: the first one left blank takes the
    /// focus and its text is shown. True when every one is filled.
    bool requireFilled(const QList<QPair<QLineEdit*, QString>>& required);
    /// The order number typed over a stored order's: refused with
    /// "<kind>单号已经存在" when another stored order (`taken`) has it.
    bool numberFree(QLineEdit* number, bool taken, const QString& kind);

    /// The count-and-confirm step: none taken → the refusal; otherwise the
    /// question (naming the count when rows were skipped). True to go on.
    bool confirmLines(int taken, int skipped);

    /// The grid's cell as a number, with the refusal "第n行的<title>必须是
    /// 数字" when it is not blank and holds none. `ok` false after a refusal.
    double cellNumber(int col, int row, const QString& title, bool& ok);
    /// A money edit as a number (0 when blank), with the refusal
    /// "<caption>必须是数字" when it holds none. `ok` false after a refusal.
    double editNumber(QLineEdit* edit, const QString& caption, bool& ok);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void gridRowInserted(int row);

    EntryParts m_parts;
};
