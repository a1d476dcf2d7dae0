#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class TReplaceCodeForm;
}

/// "编码批量替换": gives every stock line of one supplier code another
/// code. Only the stock management screen opens it.
class TReplaceCodeForm : public QDialog
{
    Q_OBJECT
public:
    explicit TReplaceCodeForm(QWidget* parent = nullptr);
    ~TReplaceCodeForm() override;

public slots:
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TReplaceCodeForm> ui;
};

extern TReplaceCodeForm* ReplaceCodeForm;
