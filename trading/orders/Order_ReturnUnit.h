#pragma once

#include "core/model/SellOrderEXUnit.h"
#include "desk/kit/BaseFormUnit.h"

#include <QChar>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Ui
{
class TOrder_ReturnForm;
}
class TExcelGrid;

/// The sales return screen: the lines of one sales order with a return
/// quantity to type for each, and the reason. Submitting applies the return
/// in one batch: each line and the order's amount due go down, a return row
/// is written per line, and the returned pieces go back into stock.
///
/// One instance lives for the run. The sales order tab opens it through the
/// screen registry ("Order_ReturnForm" with the order's "SalesOrderGUID"):
/// the order is loaded into `sellmodel`, shown by `DispData`, and the screen
/// shown non-modally.
class TOrder_ReturnForm : public Tbaseform
{
    Q_OBJECT
public:
    /// The grid's columns; only the return quantity is typed.
    enum Column {
        colModel = 0,
        colProductor = 1,
        colPackage = 2,
        colProductDate = 3,
        colCostPrice = 4,
        colPrice = 5,
        colUnit = 6,
        colQuantity = 7,
        colReturn = 8,
        kColumnCount = 9
    };
    /// The longest reason taken (a longer one is refused, never cut).
    static constexpr int kMaxReason = 500;

    explicit TOrder_ReturnForm(QWidget* parent = nullptr);
    ~TOrder_ReturnForm() override;

    /// The order whose lines the grid shows (none before the first opening).
    std::optional<TModelSellOrderEx> sellmodel;

    /// Shows an order's lines: one grid row per line in list order, the
    /// return quantities and the reason emptied.
    void DispData(const TModelSellOrderEx& order);
    /// Loads the stored order with this key into `sellmodel` and shows it.
    /// False when it could not be read (the box was shown; the screen then
    /// holds no order).
    bool LoadOrder(const QString& salesOrderGuid);

    [[nodiscard]] TExcelGrid* grid() const;

public slots:
    /// "提交退货".
    void btnSumitClick();

protected:
    void OperatorChanged() override;

private:
    void ExcelGrid1KeyPress(QChar& key);
    void ExcelGrid1KeyUp();
    void applyPriceColumns();
    /// The return quantities of the rows, checked: every typed quantity a
    /// number above 0 and at most its line's quantity. None after a refusal
    /// (the row was named and made current).
    std::optional<QList<double>> returnQuantities();
    /// After a failed submit: the order as stored now, keeping the typed
    /// quantities of lines that are still there and the reason.
    void reloadOrder();

    std::unique_ptr<Ui::TOrder_ReturnForm> ui;
};

extern TOrder_ReturnForm* Order_ReturnForm;
