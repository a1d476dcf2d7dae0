#pragma once

#include "core/model/SellOrderEXUnit.h"
#include "trading/orders/OrderPasteBase.h"

#include <memory>

namespace Ui
{
class TOrderSellPasteForm;
}

/// Sales orders entered in bulk: each pasted row becomes a sales order of
/// one line, and with "减少对应库存的数量" its quantity is taken out of the
/// stock line of its part.
class TOrderSellPasteForm : public OrderPasteBase
{
    Q_OBJECT
public:
    /// The column after those both screens share.
    enum Column { colSeller = 12 };

    explicit TOrderSellPasteForm(QWidget* parent = nullptr);
    ~TOrderSellPasteForm() override;

    /// The order grid row `row` holds, with new keys.
    [[nodiscard]] TModelSellOrderEx orderOfRow(int row) const;

protected:
    bool rowHoldsOrder(int row) const override;
    bool storeRow(int row, bool moveStock) override;
    bool orderCodeStored(const QString& code) override;

private:
    std::unique_ptr<Ui::TOrderSellPasteForm> ui;
};

extern TOrderSellPasteForm* OrderSellPasteForm;
