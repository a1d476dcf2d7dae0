#pragma once

#include "core/model/InstockOrderExUnit.h"
#include "trading/orders/OrderPasteBase.h"

#include <memory>

namespace Ui
{
class TOrderinstockpasteForm;
}

/// Purchase orders entered in bulk: each pasted row becomes a purchase order
/// of one line, and with "增加对应库存记录" its quantity goes into stock.
class TOrderinstockpasteForm : public OrderPasteBase
{
    Q_OBJECT
public:
    /// The columns after those both screens share.
    enum Column {
        colLocation = 12,
        colMarking = 13,
        colMemo = 14,
        colBuyer = 15,
    };

    explicit TOrderinstockpasteForm(QWidget* parent = nullptr);
    ~TOrderinstockpasteForm() override;

    /// The order grid row `row` holds, with new keys.
    [[nodiscard]] TModelInstockEx orderOfRow(int row) const;

protected:
    bool rowHoldsOrder(int row) const override;
    bool storeRow(int row, bool moveStock) override;
    bool orderCodeStored(const QString& code) override;

private:
    std::unique_ptr<Ui::TOrderinstockpasteForm> ui;
};

extern TOrderinstockpasteForm* OrderinstockpasteForm;
