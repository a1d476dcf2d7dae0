#pragma once

#include "trading/orders/OrderQryBase.h"

#include <memory>

namespace Ui
{
class TOrder_QrystockForm;
}

/// The purchase management tab: purchase order lines found by number,
/// product, supplier, date, payment state and buyer, and the starting point
/// for entering, changing, deleting, batch-entering and exporting purchase
/// orders. The main window docks its single instance as a tab.
class TOrder_QrystockForm : public TOrderQryBase
{
    Q_OBJECT
public:
    explicit TOrder_QrystockForm(QWidget* parent = nullptr);
    ~TOrder_QrystockForm() override;

    /// The statement's columns and joins.
    [[nodiscard]] static OrderListDesign listDesign();

protected:
    void search() override;
    void showOrder(QWidget* entry, const QString& key, TOperType mode) override;

private:
    std::unique_ptr<Ui::TOrder_QrystockForm> ui;
};

extern TOrder_QrystockForm* Order_QrystockForm;
