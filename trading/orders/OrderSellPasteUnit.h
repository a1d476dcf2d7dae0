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
    enum Column {
        colDate = 0,
        colCode = 2,
        colName = 3,
        colProductor = 5,
        colPackage = 6,
        colProductDate = 7,
        colCostPrice = 9,
        colPrice = 10,
        colAmount = 11,
        colSeller = 12,
    };

    explicit TOrderSellPasteForm(QWidget* parent = nullptr);
    ~TOrderSellPasteForm() override;

    /// The order grid row `row` holds, with new keys.
    [[nodiscard]] TModelSellOrderEx orderOfRow(int row) const;

protected:
    bool rowHoldsOrder(int row) const override;
    bool storeRow(int row, bool moveStock) override;
    bool orderCodeStored(const QString& code) override;
    QString enterLogText() const override { return QStringLiteral("进入批量添加销售单"); }
    QString closeLogText() const override { return QStringLiteral("退出批量添加销售单"); }

private:
    std::unique_ptr<Ui::TOrderSellPasteForm> ui;
};

extern TOrderSellPasteForm* OrderSellPasteForm;
