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
    QString enterLogText() const override { return QStringLiteral("进入批量添加入库单"); }
    QString closeLogText() const override { return QStringLiteral("退出批量添加入库单"); }

private:
    std::unique_ptr<Ui::TOrderinstockpasteForm> ui;
};

extern TOrderinstockpasteForm* OrderinstockpasteForm;
