// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_CompanyInfoUnit.h"

#include "desk/shell/CompanyInfoUnit.h"

#include "core/GlobalUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/TextLimit.h"
#include "desk/shell/LoginData.h"
#include "platform/MessageBox.h"

// Points to the first form created while it was null; a further instance leaves it alone, and only
// the registered one clears it.
TCompanyInfoForm* CompanyInfoForm = nullptr;

namespace
{

/// The value of a column of the current row; empty when the table lacks
/// the column (a database not upgraded yet).
QString columnText(const DbQuery& q, const QString& name)
{
    // Eof covers a table without rows, where there is no current row to read.
    if (q.Eof() || q.fieldIndex(name) < 0)
        return {};
    return q.AsString(name);
}

} // namespace

TCompanyInfoForm::TCompanyInfoForm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TCompanyInfoForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    TextLimit::limit(
        ui->edtsellsign, QStringLiteral("Companys"), QStringLiteral("MysellSign"), QStringLiteral("销售单起始字符"));
    TextLimit::limit(
        ui->edtsellfoot, QStringLiteral("Companys"), QStringLiteral("SELLFOOT"), QStringLiteral("销售单页脚"));
    connect(ui->SaveBtn, &QPushButton::clicked, this, &TCompanyInfoForm::SaveBtnClick);
    connect(ui->Button3, &QPushButton::clicked, this, &TCompanyInfoForm::Button3Click);
    Moditype = 1;
    if (!CompanyInfoForm)
        CompanyInfoForm = this;
}

TCompanyInfoForm::~TCompanyInfoForm()
{
    if (CompanyInfoForm == this)
        CompanyInfoForm = nullptr;
}

// The row is read into locals first and shown afterwards, so a read that throws leaves both the
// dialog and the globals unchanged.
void TCompanyInfoForm::Loadcompanyinfo()
{
    auto q = DataModule1->DBOperate->OpenDatasetOrRaise(QStringLiteral("select * from Companys"));
    q->First();
    const QString engName = columnText(*q, QStringLiteral("CompanyEngName"));
    const QString linkman = columnText(*q, QStringLiteral("Linkman"));
    const QString postcode = columnText(*q, QStringLiteral("Postcode"));
    const QString sellSign = columnText(*q, QStringLiteral("MysellSign"));
    const QString sellFoot = columnText(*q, QStringLiteral("SELLFOOT"));
    const QString dispLine = columnText(*q, QStringLiteral("SELLDISPLINE"));
    q->Close();

    // The identity fields come from the globals, not from Companys, so those must be filled before
    // this call; the login does so just ahead of it.
    ui->edtCompanyName->setText(MyCompanyName);
    ui->edtWeb->setText(MyCompanyWeb);
    ui->edtEmail->setText(MyCompanyEmail);
    ui->edtAddress->setText(MyCompanyAddress);
    ui->edtTel->setText(MyCompanyTel);
    ui->edtFax->setText(MyCompanyFax);
    ui->edtCompanyCode->setText(MyCompanyCode);
    ui->edtCompanyEngname->setText(engName);
    ui->edtPostcode->setText(postcode);
    ui->edtLinkman->setText(linkman);
    // An empty or missing column falls back to the value the global holds already: with an empty
    // MysellSign and a global of "XS", the field shows "XS". The footer works the same way.
    ui->edtsellsign->setText(sellSign.isEmpty() ? MySellSign : sellSign);
    ui->edtsellfoot->setText(sellFoot.isEmpty() ? MySellFoot : sellFoot);
    // Only the text "1" ticks the box; "0", an empty value and a missing column all leave it off.
    ui->chkSellLine->setChecked(dispLine == QLatin1String("1"));

    // Copied back from the fields rather than the locals, so the globals hold what the dialog
    // shows, fallbacks included. Contact and postal code have no global here.
    MyCompanyEngName = ui->edtCompanyEngname->text();
    MySellSign = ui->edtsellsign->text();
    MySellFoot = ui->edtsellfoot->text();
    MySellDispLine = ui->chkSellLine->isChecked();
}

bool TCompanyInfoForm::SaveCompanyInfo()
{
    // Written as the text "1" or "0", the form Loadcompanyinfo compares with.
    const QString dispLine = ui->chkSellLine->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // One set of named values serves both the update and the insert, so their placeholders must
    // keep the same names.
    const SqlParams values { { QStringLiteral("eng"), ui->edtCompanyEngname->text() },
        { QStringLiteral("man"), ui->edtLinkman->text() }, { QStringLiteral("post"), ui->edtPostcode->text() },
        { QStringLiteral("sign"), ui->edtsellsign->text() }, { QStringLiteral("foot"), ui->edtsellfoot->text() },
        { QStringLiteral("line"), dispLine } };
    TBaseDbMrg& pool = *DataModule1->DBOperate;
    // There is no where clause, as the table is meant to hold one row; with more, all of them
    // would get these values. A count of 0 leads to the insert below, while a negative count skips
    // it and ends as false.
    int rows = pool.ExecAnSql(QStringLiteral("update Companys set CompanyEngName = :eng, Linkman = :man, "
                                             "Postcode = :post, MysellSign = :sign, SELLFOOT = :foot, "
                                             "SELLDISPLINE = :line"),
        values);
    // A database whose one company row was removed gets it back: what the
    // user saves is stored, not reported as saved while nothing changed.
    if (rows == 0)
        rows = pool.ExecAnSql(QStringLiteral("insert into Companys (CompanyEngName, Linkman, Postcode, MysellSign, "
                                             "SELLFOOT, SELLDISPLINE) values (:eng, :man, :post, :sign, :foot, :line)"),
            values);
    // Leaves before the globals are touched, so they keep their old values when nothing was
    // written.
    if (rows < 1)
        return false;
    MySellSign = ui->edtsellsign->text();
    MySellFoot = ui->edtsellfoot->text();
    MyCompanyEngName = ui->edtCompanyEngname->text();
    MySellDispLine = ui->chkSellLine->isChecked();
    return true;
}

void TCompanyInfoForm::SaveBtnClick()
{
    // The rule name is built from the object name: a form named CompanyInfoForm asks for
    // "CompanyInfoFormSaveBtn". Renaming the form therefore changes the privilege it needs.
    // Without the rule the click does nothing and shows no message.
    if (!UserHasRule(objectName() + QStringLiteral("SaveBtn")))
        return;
    // On failure the dialog stays open with the typed values, so the user can try again.
    if (!SaveCompanyInfo()) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("保存失败"), platform::MsgIcon::Warning);
        return;
    }
    platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("保存完成"));
    // Logged only after a successful save; the result is ignored, so a log row that fails does not
    // stop the dialog from closing.
    LoginData::addLog(QStringLiteral("修改公司信息"), 2, 0);
    accept();
}

void TCompanyInfoForm::Button3Click()
{
    // Closes without saving; edits in the fields reach neither the row nor the globals.
    close();
}
