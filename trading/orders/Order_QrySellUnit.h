#pragma once

#include "core/GlobalUnit.h"
#include "trading/orders/OrderQryBase.h"

#include <QColor>
#include <QDateTime>

#include <memory>

namespace Ui
{
class TOrder_QrySellForm;
}

/// The sales management tab: sales order lines found by number, product,
/// customer, date, collection state and seller (an ordinary user sees only
/// the orders he entered), and the starting point for entering, changing,
/// viewing, deleting, returning, batch-entering and exporting sales orders,
/// for the profit statistics and for a customer's account statement. The
/// main window docks its single instance as a tab; the reminders show one
/// order in it.
class TOrder_QrySellForm : public TOrderQryBase
{
    Q_OBJECT
public:
    explicit TOrder_QrySellForm(QWidget* parent = nullptr);
    ~TOrder_QrySellForm() override;

    [[nodiscard]] static OrderListDesign listDesign();

    /// The background of a list row: light red while the money is not all
    /// in and the collection date is less than three days away (or none),
    /// else white.
    [[nodiscard]] static QColor dueColour(
        const QString& payStatusText, const QDateTime& collectionDate, const QDateTime& now);

    /// Shows every line of one order (the reminders).
    Q_INVOKABLE void LoadOrder(const QString& orderguid);

protected:
    void search() override;
    /// The sales order entry on a stored order, modal.
    void showOrder(QWidget* entry, const QString& key, TOperType mode) override;

private:
    void BtnCountClick();
    void btnReturnClick();
    void btnPairMoneyClick();

    std::unique_ptr<Ui::TOrder_QrySellForm> ui;
};

extern TOrder_QrySellForm* Order_QrySellForm;
