#pragma once

#include "core/GlobalUnit.h"
#include "desk/kit/BaseFormUnit.h"
#include "desk/kit/StockEntryGrid.h"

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
/// The first twelve columns are the same on both screens (date, order
/// number, company code and name, model, brand, package, date code,
/// quantity, cost, price, amount); each screen adds its own after them. A
/// date is read in the forms spreadsheets copy; a row whose date cannot be
/// read is named and nothing is stored.
class OrderPasteBase : public TbaseDialog
{
    Q_OBJECT
public:
    static constexpr int kStartRows = 5;
    static constexpr int colOrderDate = 0;
    static constexpr int colOrderCode = 1;
    static constexpr int colCode = 2; // company code
    static constexpr int colName = 3; // company name
    static constexpr int colModel = 4;
    static constexpr int colProductor = 5;
    static constexpr int colPackage = 6;
    static constexpr int colProductDate = 7;
    static constexpr int colQuantity = 8;
    static constexpr int colCostPrice = 9;
    static constexpr int colPrice = 10;
    static constexpr int colAmount = 11;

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
    /// `orderName` ("入库单", "销售单") names the screen in the log.
    void setUp(TExcelGrid* grid, QPushButton* save, QPushButton* close, QCheckBox* stockBox,
        const QList<Column>& columns, const QString& orderName);

    /// Fills what a pasted row gives both kinds of order alike: the number,
    /// the company, the amount paid, the payment state, currency and method
    /// as their first choices, the stamps of who stores it `now`, and the
    /// line's part, quantity and prices (number cells that do not read as a
    /// number count as 0). Keys and the kind's own fields are the caller's.
    template <typename Header, typename Line> void fillFromRow(int row, const QDateTime& now, Header& o, Line& d) const
    {
        using StockEntryGrid::number;
        o.OrderCode = cell(colOrderCode, row);
        o.CompanyCode = cell(colCode, row);
        o.CompanyName = cell(colName, row);
        o.PayStatus = 1;
        o.PayCurrency = 1;
        o.PayMethod = 1;
        o.PayAmount = number(cell(colAmount, row));
        o.CreateTime = now;
        o.UpdateTime = now;
        o.AddUserID = CurUserID;
        o.UpdateUserID = CurUserID;
        o.AddUserName = CurUserName;
        d.PModel = cell(colModel, row);
        d.PProductor = cell(colProductor, row);
        d.PPackage = cell(colPackage, row);
        d.PProductDate = cell(colProductDate, row);
        d.PQuantity = number(cell(colQuantity, row));
        d.PCostPrice = number(cell(colCostPrice, row));
        d.PPrice = number(cell(colPrice, row));
    }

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
    QString m_orderName;
    QSet<QString> m_repeatsAllowed; // numbers (upper case) the user chose to store again
};
