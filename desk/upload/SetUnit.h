#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <memory>

namespace Ui
{
class TSetform;
}

/// The virtual-stock settings: the mark-ups the uploads to the trading
/// sites apply to quantities, cost prices and list prices, each a
/// percentage or an amount.
class TSetform : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TSetform(QWidget* parent = nullptr);
    ~TSetform() override;

    void FormShow() override;

private slots:
    void btnsaveClick();
    void rbClick();

private:
    std::unique_ptr<Ui::TSetform> ui;
};

extern TSetform* Setform;
