// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_CustomerEditUnit.h"

#include "trading/customers/CustomerEditUnit.h"

#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/BllText.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/db/DBModal.h"
#include "core/db/DbConnection.h"
#include "desk/kit/ExactChildren.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

// Points at the first editor constructed and is null while there is none; the constructor and
// destructor keep it.
TCustomerEditFrm* CustomerEditFrm = nullptr;

namespace
{

// Titles in the order of the grid's columns. LoadLinkMans and contactsOf address these columns by
// number, 0 the name to 6 MSN, so a change of order or count here has to be made in both of them
// too.
const QStringList kContactTitles { QStringLiteral("姓名"), QStringLiteral("职务"), QStringLiteral("电话"),
    QStringLiteral("手机"), QStringLiteral("Email"), QStringLiteral("QQ"), QStringLiteral("MSN") };

} // namespace

TCustomerEditFrm::TCustomerEditFrm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TCustomerEditFrm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    TExcelGrid* grid = ui->ContactGrid;
    // The columns must exist before the loop gives them their titles.
    grid->setColCount(int(kContactTitles.size()));
    for (int i = 0; i < kContactTitles.size(); ++i)
        grid->Columns()[i]->setTitle(kContactTitles[i]);
    grid->setAutoAddRow(true);
    grid->setGutterKind(gkNumber);
    grid->setRowCount(2);
    ui->LevelBox->setCurrentIndex(0);
    connect(ui->BtnSubmit, &QPushButton::clicked, this, &TCustomerEditFrm::BtnSubmitClick);
    connect(ui->Button2, &QPushButton::clicked, this, &TCustomerEditFrm::Button2Click);
    if (!CustomerEditFrm)
        CustomerEditFrm = this;
}

TCustomerEditFrm::~TCustomerEditFrm()
{
    // A second editor that is destroyed while the first still lives must not clear the pointer to
    // the first.
    if (CustomerEditFrm == this)
        CustomerEditFrm = nullptr;
}

TExcelGrid* TCustomerEditFrm::contactGrid() const
{
    return ui->ContactGrid;
}

// Reads ModiType, so the mode has to be set before the call. Outside add mode the rating, the
// check box and `customer` keep their values, and a load that follows replaces them.
void TCustomerEditFrm::ClearallText()
{
    for (QLineEdit* e : { ui->edtCode, ui->edtName, ui->edtaddress, ui->edtpostcode, ui->edtweb, ui->edtman,
             ui->edtphone, ui->edtfax, ui->edtbank, ui->edtbankacount })
        e->clear();
    for (QPlainTextEdit* m : { ui->edtbusiness, ui->edtintroduct, ui->edtmemo })
        m->clear();
    ui->ContactGrid->Clear();
    ui->ContactGrid->setRowCount(2);
    if (ModiType == 1) {
        // A new company starts from the first rating and its own type, not
        // from what the company added before it had.
        ui->LevelBox->setCurrentIndex(0);
        ui->IsProviderChk->setChecked(false);
        customer = TModelcustomer();
    }
}

// The owner check comes last because it compares the loaded company's AddUserID. It may turn
// ModiType to 3, which FormShow then applies to the editors, so a company is loaded before the
// form is shown.
void TCustomerEditFrm::LoadCustomer(const QString& guid)
{
    customer = BllCustomer::GetCustomer(guid);
    ShowCustomer(customer);
    limitToOwner();
}

// Looks the code up among companies of CustomType only. A GUID longer than 9 characters counts as
// a company found; anything shorter, an empty one included, leads to add mode.
void TCustomerEditFrm::LoadCustomerByCode(const QString& code)
{
    customer = BllCustomer::GetCustomerByCode(code, CustomType);
    if (customer.CustomerGuid.size() > 9) {
        ShowCustomer(customer);
        limitToOwner();
    } else {
        // A code this list does not know: a new company under it, starting
        // from the first rating and its own type.
        ModiType = 1;
        // ModiType is already 1 here, so this call also resets the rating, the check box and the
        // `customer` left by the failed look-up. The code is filled in afterwards, as clearing
        // would wipe it.
        ClearallText();
        ui->edtCode->setText(code);
    }
}

// Only mode 2 is ever lowered. A user whose type is not 1 and who opens another user's company to
// modify it gets mode 3; a user of type 1, or the one who added it, stays in mode 2. Mode 3 then
// lasts until ModiType is set again.
void TCustomerEditFrm::limitToOwner()
{
    if (ModiType == 2 && CurUserType != 1 && customer.AddUserID != CurUserID)
        ModiType = 3;
}

// Fills the editors from `value` and leaves `customer` alone; the loading methods set that
// themselves before they call this.
void TCustomerEditFrm::ShowCustomer(const TModelcustomer& value)
{
    ui->edtCode->setText(value.CompanyCode);
    ui->edtName->setText(value.CompanyName);
    ui->edtaddress->setText(value.Address);
    ui->edtpostcode->setText(value.Postcode);
    ui->edtweb->setText(value.Homepage);
    ui->edtman->setText(value.LinkMan);
    ui->edtphone->setText(value.Phone);
    ui->edtfax->setText(value.Fax);
    ui->edtbank->setText(value.Bank);
    ui->edtbankacount->setText(value.BankCount);
    ui->edtbusiness->setPlainText(value.PrimaryBusiness);
    ui->edtintroduct->setPlainText(value.Introduction);
    ui->edtmemo->setPlainText(value.Remark);
    // A stored rating that is none of the three items shows the first.
    const int level = ui->LevelBox->findText(value.CustomerLevel);
    ui->LevelBox->setCurrentIndex(level < 0 ? 0 : level);
    // Without a GUID there are no contacts to look up, and the grid stays as it is.
    if (!value.CustomerGuid.trimmed().isEmpty())
        LoadLinkMans(value.CustomerGuid);
    // Type 3 means on both lists, which is what a tick stands for when BtnSubmitClick works out
    // the type again.
    ui->IsProviderChk->setChecked(value.CustomerType == 3);
}

void TCustomerEditFrm::LoadLinkMans(const QString& guid)
{
    const QList<TModelCustomerMan> list = BllCustomer::GetLinkManlist(guid);
    TExcelGrid* grid = ui->ContactGrid;
    grid->Clear();
    // Keeps at least one row to type in: no contacts give 1 empty row, four contacts give 4 rows.
    grid->setRowCount(std::max<int>(1, int(list.size())));
    for (int r = 0; r < list.size(); ++r) {
        const TModelCustomerMan& m = list[r];
        const QString cells[] = { m.Name, m.Position, m.Telephone, m.Mobile, m.Email, m.QQ, m.Msn };
        for (int c = 0; c < 7; ++c)
            grid->setCells(c, r, cells[c]);
    }
}

// Finds the editors by class and not by name, so another field of one of these classes follows the
// mode without a change here. Combo boxes and check boxes have no read-only state in Qt and are
// disabled instead.
void TCustomerEditFrm::SetEditorsReadOnly(bool flag)
{
    for (QLineEdit* e : exactChildren<QLineEdit>(this))
        e->setReadOnly(flag);
    for (QPlainTextEdit* m : exactChildren<QPlainTextEdit>(this))
        m->setReadOnly(flag);
    for (TExcelGrid* g : exactChildren<TExcelGrid>(this))
        g->setReadOnly(flag);
    for (QComboBox* b : exactChildren<QComboBox>(this))
        b->setEnabled(!flag);
    for (QCheckBox* b : exactChildren<QCheckBox>(this))
        b->setEnabled(!flag);
}

// Applies ModiType and CustomType to the form, so both must be final before it is shown. With
// CustomType 3 the window title and the check box caption stay as they were, and the box is
// ticked.
void TCustomerEditFrm::FormShow()
{
    if (CustomType == 1)
        setWindowTitle(QStringLiteral("客户资料"));
    else if (CustomType == 2)
        setWindowTitle(QStringLiteral("供应商资料"));
    // Set in both directions at each showing, because the same form is used again: after a view,
    // the editors and the button have to come back for adding or modifying.
    SetEditorsReadOnly(ModiType == 3);
    ui->BtnSubmit->setVisible(ModiType != 3);
    if (CustomType == 1)
        ui->IsProviderChk->setText(QStringLiteral("也是我们的供应商"));
    else if (CustomType == 2)
        ui->IsProviderChk->setText(QStringLiteral("也是我们的客户"));
    else if (CustomType == 3)
        ui->IsProviderChk->setChecked(true);
    // The log text contains the window title, so this has to follow the title's choice above.
    if (ModiType == 3)
        BllOperateLog().AddLog(QStringLiteral("查看") + windowTitle(), QString(), QString(), 0, 0);
    TbaseDialog::FormShow();
}

// Each call gives the contacts new GUIDs, which suits store, since it deletes the old contacts and
// adds these in their place. A row with only a phone number is dropped, because the name decides.
// The name is trimmed for that test only and kept as typed.
QList<TModelCustomerMan> TCustomerEditFrm::contactsOf(const QString& guid) const
{
    QList<TModelCustomerMan> list;
    const TExcelGrid* grid = ui->ContactGrid;
    for (int r = 0; r < grid->RowCount(); ++r) {
        if (grid->Cells(0, r).trimmed().isEmpty())
            continue;
        TModelCustomerMan m;
        m.CustomerContactGUID = NewGuidText();
        m.CustomerGUID = guid;
        m.Name = grid->Cells(0, r);
        m.Position = grid->Cells(1, r);
        m.Telephone = grid->Cells(2, r);
        m.Mobile = grid->Cells(3, r);
        m.Email = grid->Cells(4, r);
        m.QQ = grid->Cells(5, r);
        m.Msn = grid->Cells(6, r);
        list << m;
    }
    return list;
}

// `ownGuid` keeps a company from clashing with itself when its code is unchanged. Type 3 searches
// lists 1 and 2, so ticking the check box on a customer also tests its code against the suppliers.
bool TCustomerEditFrm::codeTaken(const QString& code, int type, const QString& ownGuid)
{
    // A company of type 3 is on both lists; one of type 1 or 2 on its own.
    QList<int> lists;
    if (type == 1 || type == 3)
        lists << 1;
    if (type == 2 || type == 3)
        lists << 2;
    for (int list : lists) {
        const QList<TModelcustomer> found = BllCustomer::GetCusomers(
            QStringLiteral("CompanyCode = :sd_code"), list, { { QStringLiteral("sd_code"), code } });
        for (const TModelcustomer& c : found)
            if (c.CustomerGuid != ownGuid)
                return true;
    }
    return false;
}

// Each early return leaves the batch uncommitted, so the company and its contacts are stored
// together or not at all. `customer` must still hold the company as it was read, since the check
// for changes by others compares against it.
bool TCustomerEditFrm::store(TModelcustomer& value, QList<TModelCustomerMan>& contacts, bool adding)
{
    DbTransaction batch(*DataModule1->DBOperate->GetConn());
    if (!batch.active())
        return false;
    if (adding) {
        if (!BllCustomer::AddCustomer(value))
            return false;
    } else {
        // The contacts are replaced as a whole; a company without contacts
        // has none to delete.
        // What the editor read must still be what is stored: a hand-over
        // to another salesman or another user's edit is never undone.
        if (!BllCustomer::StillAsRead(customer)) {
            // Lets BtnSubmitClick tell this case from a database failure and show the message for
            // an outdated copy.
            m_changedMeanwhile = true;
            return false;
        }
        // Has to be asked before the delete. DelLinkMan is expected to return true exactly when
        // there was something to delete: a company with three contacts needs true, one with none
        // needs false, and any other pairing ends the save.
        const bool hadContacts = !BllCustomer::GetLinkManlist(value.CustomerGuid).isEmpty();
        if (!BllCustomer::UpdateCustomer(value))
            return false;
        if (BllCustomer::DelLinkMan(value.CustomerGuid) != hadContacts)
            return false;
    }
    // Set again once the company is stored, so that the contacts carry the GUID `value` has at
    // this point.
    for (TModelCustomerMan& m : contacts)
        m.CustomerGUID = value.CustomerGuid;
    if (!contacts.isEmpty() && !BllCustomer::AddLinkManList(contacts))
        return false;
    return batch.commit();
}

// Checks the code and name, refuses a taken code, builds the new state in `value` and hands it to
// store. After a refusal or a failed save the dialog stays open with what the user typed.
void TCustomerEditFrm::BtnSubmitClick()
{
    if (ModiType == 3)
        return; // a company shown to look at is not saved, however the click came
    const QString code = ui->edtCode->text().trimmed();
    const QString name = ui->edtName->text().trimmed();
    if (code.isEmpty()) {
        ui->edtCode->setFocus();
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("编码必须输入"), platform::MsgIcon::Warning);
        return;
    }
    if (name.isEmpty()) {
        ui->edtName->setFocus();
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("名称必须输入"), platform::MsgIcon::Warning);
        return;
    }
    const bool adding = ModiType == 1;
    // A change starts from a copy of the loaded company, so fields without an editor, such as the
    // owner, survive. The work is done on the copy because store still needs `customer` unchanged.
    TModelcustomer value = adding ? TModelcustomer() : customer;
    if (adding)
        value.CustomerGuid = NewGuidText();
    // Needed before codeTaken, which picks its lists by this type. Unticking the box on a type 3
    // company in the supplier editor (CustomType 2) makes it type 2, so it leaves the customer
    // list.
    value.CustomerType = ui->IsProviderChk->isChecked() ? 3 : CustomType;
    if (codeTaken(code, value.CustomerType, value.CustomerGuid)) {
        ui->edtCode->setFocus();
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("编码已经存在"), platform::MsgIcon::Warning);
        return;
    }
    QList<TModelCustomerMan> contacts = contactsOf(value.CustomerGuid);
    value.CompanyCode = code;
    value.CompanyName = name;
    value.Address = ui->edtaddress->text();
    value.Postcode = ui->edtpostcode->text();
    value.Homepage = ui->edtweb->text();
    value.LinkMan = ui->edtman->text();
    value.Phone = ui->edtphone->text();
    value.Fax = ui->edtfax->text();
    value.Bank = ui->edtbank->text();
    value.BankCount = ui->edtbankacount->text();
    value.PrimaryBusiness = ui->edtbusiness->toPlainText();
    value.Introduction = ui->edtintroduct->toPlainText();
    value.Remark = ui->edtmemo->toPlainText();
    value.CustomerLevel = ui->LevelBox->currentText();
    // A change keeps the company's owner and creation time; adding stamps
    // the new company with the current user.
    value.UpdateTime = platform::now();
    value.UpdateUserid = CurUserID;
    // Cleared for each attempt, or a later failure of another kind would show the message of an
    // earlier one.
    m_changedMeanwhile = false;
    if (!store(value, contacts, adding)) {
        platform::messageBox(this, QStringLiteral("提示"),
            m_changedMeanwhile ? BllText::staleCopyText() : QStringLiteral("保存不成功"), platform::MsgIcon::Error);
        return;
    }
    // The copy the next save checks against is the company as stored now.
    customer = BllCustomer::GetCustomer(value.CustomerGuid);
    // If the company can't be read back, the values just stored serve as the copy.
    if (customer.CustomerGuid.isEmpty())
        customer = value;
    platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("保存成功"), platform::MsgIcon::Information,
        QMessageBox::Ok | QMessageBox::Cancel);
    BllOperateLog().AddLog(CustomType == 1 ? QStringLiteral("编辑客户资料") : QStringLiteral("编辑供应商资料"),
        QStringLiteral("名称") + value.CompanyName, QString(), ModiType, 0);
    // On OK the form stays open in add mode, and ClearallText gives the next company a fresh
    // start; any other answer closes the dialog as accepted.
    if (adding
        && platform::messageBox(this, QStringLiteral("请问"), QStringLiteral("是否需要继续添加？"),
               platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
            == QMessageBox::Ok) {
        ClearallText();
        ui->edtCode->setFocus();
        return;
    }
    accept();
}

void TCustomerEditFrm::Button2Click()
{
    reject();
}
