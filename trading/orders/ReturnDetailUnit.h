#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui
{
class TReturnDetailForm;
}
class TExcelGrid;

/// The return details dialog: every return of one sales order number. The
/// returns tab sets `ordercode` and shows it modally; closed, it frees
/// itself, and the tab makes a new one the next time.
class TReturnDetailForm : public QDialog
{
    Q_OBJECT
public:
    explicit TReturnDetailForm(QWidget* parent = nullptr);
    ~TReturnDetailForm() override;

    /// The sales order number whose returns are shown.
    QString ordercode;

    [[nodiscard]] TExcelGrid* grid() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    std::unique_ptr<Ui::TReturnDetailForm> ui;
};

/// The dialog while it exists; null once it freed itself.
extern TReturnDetailForm* ReturnDetailForm;
