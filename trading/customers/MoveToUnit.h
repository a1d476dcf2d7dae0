#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <memory>

namespace Ui
{
class TFrmMoveTo;
}
class QComboBox;

/// "客户转移": chooses the salesman who gives his customers away and the one
/// who receives them. Accepted only for two different accounts, after the
/// user confirmed.
class TFrmMoveTo : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TFrmMoveTo(QWidget* parent = nullptr);
    ~TFrmMoveTo() override;

    /// Fills both lists with the active accounts, first item chosen.
    void Prepare();
    [[nodiscard]] QComboBox* cbbfrom() const;
    [[nodiscard]] QComboBox* cbbTO() const;

private slots:
    void btnokClick();

private:
    std::unique_ptr<Ui::TFrmMoveTo> ui;
};

extern TFrmMoveTo* FrmMoveTo;
