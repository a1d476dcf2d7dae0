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

public slots:
    void BtnFindClick();

protected:
    void search() override;
    void applyPriceColumns() override;

private:
    void BtnCountClick();
    void btnAddClick();
    void btnReturnClick();
    void btnPairMoneyClick();
    void btndeleteClick();
    void btnmodifyClick();
    void btnimportClick();
    void btnoutputClick();
    void rowDoubleClicked(int row);
    /// Opens the sales order entry on the order of the current row.
    void openEntry(TOperType mode);

    std::unique_ptr<Ui::TOrder_QrySellForm> ui;
};

extern TOrder_QrySellForm* Order_QrySellForm;
