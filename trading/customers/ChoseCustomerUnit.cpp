// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_ChoseCustomerUnit.h"

#include "trading/customers/ChoseCustomerUnit.h"

#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/CustomerUnit.h"
#include "core/db/SqlDialect.h"
#include "desk/kit/ExactChildren.h"
#include "platform/MessageBox.h"

#include <QLineEdit>
#include <QPlainTextEdit>

// Points to the first picker built until that one is destroyed; the registered factory hands it
// out again, which is why FormShow resets the state of the previous use.
TChoseCustomerForm* ChoseCustomerForm = nullptr;

namespace
{
/// The column each search kind tests, in the order of the kind box.
const QStringList kFindColumns { QStringLiteral("CompanyCode"), QStringLiteral("CompanyName"),
    QStringLiteral("LinkMan"), QStringLiteral("Phone") };
} // namespace

TChoseCustomerForm::TChoseCustomerForm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TChoseCustomerForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    connect(ui->FindBtn, &QPushButton::clicked, this, &TChoseCustomerForm::FindBtnClick);
    // Each change of the key runs the search at once; the button repeats it, for instance after
    // another search kind was chosen.
    connect(ui->KeyEdit, &QLineEdit::textChanged, this, &TChoseCustomerForm::FindBtnClick);
    connect(ui->SaveBtn, &QPushButton::clicked, this, &TChoseCustomerForm::SaveBtnClick);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &TChoseCustomerForm::CloseBtnClick);
    connect(ui->CompanyList, &QListWidget::itemClicked, this, &TChoseCustomerForm::CompanyListClick);
    connect(ui->CompanyList, &QListWidget::itemDoubleClicked, this, &TChoseCustomerForm::CompanyListDblClick);
    if (!ChoseCustomerForm)
        ChoseCustomerForm = this;
}

TChoseCustomerForm::~TChoseCustomerForm()
{
    // Only the picker that took the pointer may clear it.
    if (ChoseCustomerForm == this)
        ChoseCustomerForm = nullptr;
}

// Resets the picker and lists the companies for an empty key. CustomType must be set before this
// runs, as both the title and the search depend on it.
void TChoseCustomerForm::FormShow()
{
    {
        // Clearing the key would otherwise fire textChanged and run a search in the middle of the
        // reset; the one search needed follows below.
        const QSignalBlocker quiet(ui->KeyEdit);
        for (QLineEdit* e : exactChildren<QLineEdit>(this))
            e->clear();
    }
    for (QPlainTextEdit* m : exactChildren<QPlainTextEdit>(this))
        m->clear();
    ui->CompanyList->clear();
    m_found.clear();
    // Blanked on each showing, so a cancelled picker does not still hold the code of an earlier
    // choice.
    currentcode.clear();
    setWindowTitle(CustomType == 1 ? QStringLiteral("选择客户") : QStringLiteral("选择供应商"));
    ui->FindTypeBox->setCurrentIndex(0);
    FindBtnClick();
    TbaseDialog::FormShow();
}

void TChoseCustomerForm::FindBtnClick()
{
    // currentIndex is -1 when nothing is selected; the clamp turns that into 0, the company code,
    // and keeps the index within the column list.
    const int kind = std::clamp(ui->FindTypeBox->currentIndex(), 0, int(kFindColumns.size()) - 1);
    // The column comes from the fixed list above and can be joined into the text; the typed key is
    // passed as the parameter sd_key instead.
    const QString condition = kFindColumns[kind] + QStringLiteral(" like :sd_key escape '\\'");
    // The key may stand anywhere in the column: ab gives %ab%. An empty key gives %%, which
    // matches any text that is not null.
    const QString pattern = QLatin1Char('%') + SqlDialect::escapeLike(ui->KeyEdit->text()) + QLatin1Char('%');
    m_found = BllCustomer::GetCusomers(condition, CustomType, { { QStringLiteral("sd_key"), pattern } });
    // The list is refilled from m_found in the same order, so a list row is also the index into
    // m_found. The click handlers rely on this.
    ui->CompanyList->clear();
    for (const TModelcustomer& c : m_found)
        ui->CompanyList->addItem(c.CompanyName);
    // A company can be created only from a search that found none.
    ui->SaveBtn->setEnabled(m_found.isEmpty());
}

// Only shows the company; currentcode stays unset until a double click or a successful save.
void TChoseCustomerForm::showDetails(const TModelcustomer& c)
{
    ui->edtname->setText(c.CompanyName);
    ui->edtcode->setText(c.CompanyCode);
    ui->edturl->setText(c.Homepage);
    ui->edtaddress->setText(c.Address);
    ui->edtpostcode->setText(c.Postcode);
    ui->edtlinkman->setText(c.LinkMan);
    ui->edttel->setText(c.Phone);
    ui->edtfax->setText(c.Fax);
    ui->edtbank->setText(c.Bank);
    ui->edtAccount->setText(c.BankCount);
    ui->mmoPrimaryBusiness->setPlainText(c.PrimaryBusiness);
    ui->mmoIntroduction->setPlainText(c.Introduction);
    ui->mmoRemark->setPlainText(c.Remark);
}

void TChoseCustomerForm::CompanyListClick()
{
    const int row = ui->CompanyList->currentRow();
    // The current row can be -1, or a row that is no longer selected, so both are checked before
    // the details are shown.
    if (row >= 0 && row < m_found.size() && ui->CompanyList->item(row)->isSelected())
        showDetails(m_found[row]);
}

void TChoseCustomerForm::CompanyListDblClick()
{
    const int row = ui->CompanyList->currentRow();
    if (row < 0 || row >= m_found.size() || !ui->CompanyList->item(row)->isSelected())
        return;
    // Has to be set before accept, because the caller reads it once the dialog has closed.
    currentcode = m_found[row].CompanyCode.trimmed();
    accept();
}

// Creates a company of the current CustomType from the detail fields. A missing code, a missing
// name or a code already in use shows a warning and leaves the picker open with its input.
void TChoseCustomerForm::SaveBtnClick()
{
    // Trimmed first, so a code of spaces counts as missing and the existence check, the stored
    // record and currentcode all use the same text.
    const QString code = ui->edtcode->text().trimmed();
    if (code.isEmpty()) {
        ui->edtcode->setFocus();
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("编码必须输入"), platform::MsgIcon::Warning);
        return;
    }
    if (ui->edtname->text().trimmed().isEmpty()) {
        ui->edtname->setFocus();
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("名称必须输入"), platform::MsgIcon::Warning);
        return;
    }
    if (BllCustomer::ExistsByCode(CustomType, code)) {
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("编码已经存在"), platform::MsgIcon::Warning);
        return;
    }
    TModelcustomer c;
    c.CustomerGuid = NewGuidText();
    // Code and name are stored trimmed, as the caller looks the code up.
    c.CompanyName = ui->edtname->text().trimmed();
    c.Homepage = ui->edturl->text();
    c.Address = ui->edtaddress->text();
    c.LinkMan = ui->edtlinkman->text();
    c.Phone = ui->edttel->text();
    c.Fax = ui->edtfax->text();
    c.Bank = ui->edtbank->text();
    c.BankCount = ui->edtAccount->text();
    c.CompanyCode = code;
    c.PrimaryBusiness = ui->mmoPrimaryBusiness->toPlainText();
    c.Postcode = ui->edtpostcode->text();
    c.Introduction = ui->mmoIntroduction->toPlainText();
    c.Remark = ui->mmoRemark->toPlainText();
    c.CustomerType = CustomType;
    if (!BllCustomer::AddCustomer(c)) {
        // The caller would otherwise look up a code nothing was stored under.
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("保存不成功"), platform::MsgIcon::Error);
        return;
    }
    // Reached only after the company was stored, so after a failed save currentcode is still
    // blank.
    currentcode = code;
    accept();
}

void TChoseCustomerForm::CloseBtnClick()
{
    reject();
}
