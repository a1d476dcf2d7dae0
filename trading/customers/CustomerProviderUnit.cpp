/*
 * Sets up the shared company list form as the supplier tab. The class adds no behaviour of its
 * own: providerTexts() collects the captions, search keys and log texts, the constructor hands
 * them to the base form together with kind 2, and then adjusts the widgets the base has made. A
 * global pointer names the first tab built until that tab is destroyed.
 */
#include "ui_CustomerListUnit.h"

#include "trading/customers/CustomerProviderUnit.h"

TCustomerProvider* CustomerProvider = nullptr;

namespace
{

// Built by a function because the base constructor needs the finished texts before the body of the
// derived constructor runs.
TCustomerListForm::Texts providerTexts()
{
    TCustomerListForm::Texts t;
    t.caption = QStringLiteral("供应商查询管理");
    t.info = QStringLiteral("供应商资料明细");
    t.copyTo = QStringLiteral("复制到客户");
    t.add = QStringLiteral("添加新供应商");
    t.keys = QStringList { QStringLiteral("供应商编码"), QStringLiteral("供应商名称"), QStringLiteral("地址"),
        QStringLiteral("联系人"), QStringLiteral("电话"), QStringLiteral("QQ") };
    t.enterLog = QStringLiteral("进入供应商管理");
    t.queryLog = QStringLiteral("查询供应商");
    t.deleteLog = QStringLiteral("删除供应商");
    t.exportLog = QStringLiteral("导出供应商信息");
    t.copyLog = QStringLiteral("复制供应商至客户");
    t.layoutSection = QStringLiteral("Providerqry");
    t.modalEditor = true;
    return t;
}

} // namespace

TCustomerProvider::TCustomerProvider(QWidget* parent)
    : TCustomerListForm(2, providerTexts(), parent)
{
    setObjectName(QStringLiteral("CustomerProvider"));
    setWindowTitle(QStringLiteral("供应商管理"));
    ui->InfoLbl->setText(QStringLiteral("供应商资料明细"));
    ui->Addbtn->setText(QStringLiteral("添加新供应商"));
    ui->CopyTobtn->setText(QStringLiteral("复制到客户"));
    // Only the search is a privilege item here.
    for (QWidget* w :
        { static_cast<QWidget*>(ui->DelBTN), static_cast<QWidget*>(ui->LockBtn), static_cast<QWidget*>(ui->UnlockBtn),
            static_cast<QWidget*>(ui->pnlmove), static_cast<QWidget*>(ui->PnlQuotePrice) })
        w->setProperty("Tag", 0);
    // Follow-up is hidden here although its Tag is not touched above, while the delete button lost
    // its Tag but stays visible. The casts give the list one element type, which the loop needs to
    // deduce it.
    for (QWidget* w :
        { static_cast<QWidget*>(ui->LockBtn), static_cast<QWidget*>(ui->UnlockBtn), static_cast<QWidget*>(ui->pnlmove),
            static_cast<QWidget*>(ui->pnlTrace), static_cast<QWidget*>(ui->PnlQuotePrice) })
        w->hide();
    if (!CustomerProvider)
        CustomerProvider = this;
}

TCustomerProvider::~TCustomerProvider()
{
    if (CustomerProvider == this)
        CustomerProvider = nullptr;
}
