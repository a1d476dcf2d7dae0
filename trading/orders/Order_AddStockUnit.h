#pragma once

#include "core/model/InstockOrderExUnit.h"
#include "trading/orders/OrderEntryBase.h"

#include <memory>
#include <optional>

namespace Ui
{
class TOrder_addStockForm;
}

/// The purchase (in-stock) order screen: one purchase order entered or
/// changed — the supplier and payment block and a grid of lines whose
/// amounts follow the typing. Saving stores the order, its lines and the
/// stock they bring in one batch; a change takes the stored quantities back
/// out of stock and puts the new ones in, in the same batch.
///
/// One instance lives for the run; openers set `opertype` (and, to change a
/// stored order, `OldInstockEx` and `Dispdata`), clear it with
/// `ClearAllData` and show it.
class TOrder_addStockForm : public TOrderEntryBase
{
    Q_OBJECT
public:
    /// The grid's columns.
    enum Column {
        colModel = 0,
        colProductor = 1,
        colPackage = 2,
        colQuantity = 3,
        colProductDate = 4,
        colPackaging = 5,
        colCostPrice = 6,
        colPrice = 7,
        colAmount = 8,
        colTaxAmount = 9,
        colLocation = 10,
        colMarking = 11,
        colMemo = 12,
        colDescription = 13,
        kColumnCount = 14
    };

    explicit TOrder_addStockForm(QWidget* parent = nullptr);
    ~TOrder_addStockForm() override;

    /// The stored order being changed (modify mode).
    std::optional<TModelInstockEx> OldInstockEx;

    /// Empties the screen (the amount label too).
    void ClearAllData() override;
    /// Shows a stored order.
    void Dispdata(const TModelInstockEx& value);
    /// Whether grid row `row` is a line of the order: model, brand and
    /// quantity filled.
    [[nodiscard]] bool rowIsLine(int row) const override;

    void FormShow() override;

public slots:
    void BtnSubmitClick();

protected:
    /// The line amounts and the total (of the lines a save stores).
    void recalcLines(double rate) override;
    void gridKeyPress(QChar& key) override;
    void FormClose() override;

private:
    void BtnCloseClick();
    /// The price columns as the user may see and type them.
    void applyPriceColumns();
    void OperatorChanged() override;
    /// The header from the screen. `ok` false after a refused money edit.
    [[nodiscard]] TModelInstockEx headerFromScreen(bool& ok);
    /// The lines of the rows with model, brand and quantity; the others are
    /// counted in `skipped`. `ok` false after a refused number.
    [[nodiscard]] QList<TModelInstockOrderDetail> linesFromScreen(
        const QString& orderGuid, const QString& supplier, int& skipped, bool& ok);

    std::unique_ptr<Ui::TOrder_addStockForm> ui;
};

extern TOrder_addStockForm* Order_addStockForm;
