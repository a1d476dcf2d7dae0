#include "ui_QuotePriceInputUnit.h"

#include "trading/inquiries/QuoteMypriceUnit.h"

TquotemypriceFrm* quotemypriceFrm = nullptr;

TquotemypriceFrm::TquotemypriceFrm(QWidget* parent)
    : TQuotePriceEntry(2, parent)
{
    // The same entry, the supplier in the company block and no colleague
    // to send to.
    setObjectName(QStringLiteral("quotemypriceFrm"));
    setWindowTitle(QStringLiteral("记录我的询报价"));
    ui->grpcompany->setTitle(QStringLiteral("供应商资料"));
    ui->edtcodeLabel->setText(QStringLiteral("供应商编码："));
    ui->cbbWho->hide();
    ui->cbbWhoLabel->hide();
    if (!quotemypriceFrm)
        quotemypriceFrm = this;
}

TquotemypriceFrm::~TquotemypriceFrm()
{
    if (quotemypriceFrm == this)
        quotemypriceFrm = nullptr;
}
