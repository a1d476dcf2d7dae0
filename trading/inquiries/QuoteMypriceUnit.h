#pragma once

#include "trading/inquiries/QuotePriceInputUnit.h"

/// "记录我的询报价": what the company asked a supplier and what the
/// supplier quoted; every row needs its quote.
class TquotemypriceFrm : public TQuotePriceEntry
{
    Q_OBJECT
public:
    explicit TquotemypriceFrm(QWidget* parent = nullptr);
    ~TquotemypriceFrm() override;

protected:
    [[nodiscard]] QString saveLogText() const override { return QStringLiteral("记录我的询报价记录"); }
};

extern TquotemypriceFrm* quotemypriceFrm;
