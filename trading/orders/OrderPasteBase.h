#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QCheckBox;
class QPushButton;
class TExcelGrid;

/// What the two batch paste screens share: a grid into which rows copied
/// from a spreadsheet are pasted, one order of one line per row, and a box
/// that decides whether the orders move stock. Each row is stored with its
/// stock move in one batch of its own, so a row either stands whole or left
/// nothing behind; only stored rows are counted. Order numbers that are
/// stored already (a second save of the same rows among them) or repeat an
/// earlier row are asked about before anything is stored.
///
/// The date, order number, model and quantity columns are the same on both
/// screens: 0, 1, 4 and 8. A date is read in the forms spreadsheets copy; a
/// row whose date cannot be read is named and nothing is stored.
class OrderPasteBase : public TbaseDialog
{
    Q_OBJECT
public:
    static constexpr int kStartRows = 5;
    static constexpr int colOrderDate = 0;
    static constexpr int colOrderCode = 1;
    static constexpr int colModel = 4;
    static constexpr int colQuantity = 8;

    [[nodiscard]] TExcelGrid* grid() const { return m_grid; }
    /// The box that makes the orders move stock.
    [[nodiscard]] QCheckBox* stockBox() const { return m_stockBox; }

    void FormShow() override;

    /// Empties the grid and gives it its starting rows.
    void ClearGrid();

    /// The save ("保存") without the first question: every row that holds
    /// an order is stored, each with its stock move when the box is
    /// checked. The number of rows stored.
    int saveRows();

protected:
    struct Column {
        QString title;
        int width;
    };
    explicit OrderPasteBase(QWidget* parent = nullptr);

    /// Wires the components of the generated form and lays the grid out.
    void setUp(
        TExcelGrid* grid, QPushButton* save, QPushButton* close, QCheckBox* stockBox, const QList<Column>& columns);

    /// Whether grid row `row` holds an order (number, model and quantity).
    [[nodiscard]] virtual bool rowHoldsOrder(int row) const;
    /// Stores the order of grid row `row`, with its stock move when
    /// `moveStock`, all or nothing; a number stored already is stored
    /// again only when repeatAllowed(row).
    [[nodiscard]] virtual bool storeRow(int row, bool moveStock) = 0;
    /// Whether the user, asked about the number of grid row `row`, chose to
    /// store it although it is stored or repeated.
    [[nodiscard]] bool repeatAllowed(int row) const;
    /// Whether an order with this number is stored.
    [[nodiscard]] virtual bool orderCodeStored(const QString& code) = 0;
    [[nodiscard]] virtual QString enterLogText() const = 0;
    [[nodiscard]] virtual QString closeLogText() const = 0;

    /// A cell's text as it stands (empty past the grid's columns).
    [[nodiscard]] QString cell(int col, int row) const;
    /// The order date of grid row `row`: the date its date cell names (at
    /// midnight unless it gives a time), now when the cell is blank, none
    /// when it cannot be read.
    [[nodiscard]] std::optional<QDateTime> orderDate(int row) const;

    void done(int result) override;

private:
    void btnsaveClick();
    /// Of the rows to store, those whose number is stored or repeats an
    /// earlier row's; asks whether to store them too. False when the user
    /// cancels the save.
    bool settleRepeatedNumbers(QList<int>& rows);
    /// Names the rows to store whose date cannot be read. True when there
    /// are none.
    bool datesReadable(const QList<int>& rows);

    TExcelGrid* m_grid = nullptr;
    QCheckBox* m_stockBox = nullptr;
    QSet<QString> m_repeatsAllowed; // numbers (upper case) the user chose to store again
};
