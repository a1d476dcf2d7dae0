#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TChangePwdFrm;
}

/// The password dialog: the logged-in user changes the own password after
/// giving the current one.
class TChangePwdFrm : public QDialog {
    Q_OBJECT
public:
    explicit TChangePwdFrm(QWidget* parent = nullptr);
    ~TChangePwdFrm() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void SubmitbtnClick();
    void CancelBtnClick();

private:
    void FormShow();

    std::unique_ptr<Ui::TChangePwdFrm> ui;
};

extern TChangePwdFrm* ChangePwdFrm;
