#pragma once

#include "trading/customers/CustomerListUnit.h"

/// The supplier tab ("供应商管理"): the company list of suppliers. It has no
/// lock buttons, hand-over, follow-up records or inquiry panel, but refuses
/// to change or delete a company of both kinds that the customer tab
/// locked.
class TCustomerProvider : public TCustomerListForm
{
    Q_OBJECT
public:
    explicit TCustomerProvider(QWidget* parent = nullptr);
    ~TCustomerProvider() override;
};

extern TCustomerProvider* CustomerProvider;
