#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <memory>

namespace Ui
{
class TQuoteAgainFrm;
}

/// "报价": one quote for an existing inquiry — the price, a remark and the
/// quoting party (the own company for a customer's inquiry, the supplier
/// for an own one). Saving stores the quote and marks the inquiry quoted
/// together. The opener sets `quotepriceGuid` and `quotetype` and shows it
/// modally; it is accepted when a quote was stored.
class TQuoteAgainFrm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TQuoteAgainFrm(QWidget* parent = nullptr);
    ~TQuoteAgainFrm() override;

    QString quotepriceGuid;
    qint16 quotetype = 1;
    /// Shows at the dialog's top which inquiry is answered, in words
    /// (model, quantity, asking party); emptied on close.
    void showInquiry(const QString& text);

    void FormShow() override;

public slots:
    void btnsaveClick();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edtcodeChange();
    void edtcodeRightButtonClick();
    void FormClose();

    std::unique_ptr<Ui::TQuoteAgainFrm> ui;
    /// The contact and telephone the last supplier look-up put in: a code
    /// that names no supplier takes away only these, never what was typed.
    QString m_foundMan;
    QString m_foundTel;
};

extern TQuoteAgainFrm* QuoteAgainFrm;
