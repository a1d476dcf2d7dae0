#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <memory>

namespace Ui
{
class TChangePwdFrm;
}

/// The password dialog: the logged-in user changes the own password after
/// giving the current one.
class TChangePwdFrm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TChangePwdFrm(QWidget* parent = nullptr);
    ~TChangePwdFrm() override;

    /// Empties the three fields; the privilege step does not run here.
    void FormShow() override;

private slots:
    void SubmitbtnClick();
    void CancelBtnClick();

private:
    std::unique_ptr<Ui::TChangePwdFrm> ui;
};

extern TChangePwdFrm* ChangePwdFrm;
