// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_CustomerTraceUnit.h"

#include "trading/CustomerTraceUnit.h"

#include "core/DBModal.h"
#include "core/GlobalUnit.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

TCustomerTraceFrm* CustomerTraceFrm = nullptr;

// Starts as a blank record to be added. The first instance made also becomes the global
// CustomerTraceFrm; later ones leave that pointer alone.
TCustomerTraceFrm::TCustomerTraceFrm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TCustomerTraceFrm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    connect(ui->SaveBtn, &QPushButton::clicked, this, &TCustomerTraceFrm::SaveBtnClick);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    reset();
    if (!CustomerTraceFrm)
        CustomerTraceFrm = this;
}

TCustomerTraceFrm::~TCustomerTraceFrm()
{
    // Only the instance the global points to clears it, so destroying another one doesn't take it
    // away.
    if (CustomerTraceFrm == this)
        CustomerTraceFrm = nullptr;
}

// Returns to adding: with ismodified false save inserts, and with TraceID 0 FormShow loads
// nothing. The trace time is set to the present as a starting value.
void TCustomerTraceFrm::reset()
{
    ui->lbltitle->clear();
    ui->mmomessage->clear();
    ui->mmoremark->clear();
    ui->TraceTime->setDateTime(platform::now());
    ismodified = false;
    TraceID = 0;
    CustomerID = 0;
}

// Both accept and reject end here, so a cancelled edit is cleared as well. The base class goes
// first, so that whatever it does on closing still finds the entered values. After it the texts
// and ids are gone, so an opener must set its ids before each showing and can't read them
// afterwards.
void TCustomerTraceFrm::done(int result)
{
    TbaseDialog::done(result);
    // The next opener starts from a blank record that is added.
    reset();
}

// Loads the record when the opener has set TraceID. A record to be added has TraceID 0 and keeps
// the blank fields from reset.
void TCustomerTraceFrm::FormShow()
{
    TbaseDialog::FormShow();
    if (TraceID <= 0)
        return;
    auto q = DataModule1->DBOperate->OpenDataset(
        QStringLiteral("select Title, Message, Remark, TraceTime from CustomTrace where TraceID = :id"),
        { { QStringLiteral("id"), TraceID } });
    if (!q->Active() || q->IsEmpty())
        return; // the record is gone: the editor stays as it is
    ui->lbltitle->setText(q->AsString(QStringLiteral("Title")));
    ui->mmomessage->setPlainText(q->AsString(QStringLiteral("Message")));
    ui->mmoremark->setPlainText(q->AsString(QStringLiteral("Remark")));
    // A record without a valid time leaves the editor's present time in place.
    if (const QDateTime t = q->AsDateTime(QStringLiteral("TraceTime")); t.isValid())
        ui->TraceTime->setDateTime(t);
}

// Returns the message for the first field over its limit, or an empty string when all fit. A text
// of exactly the limit passes. QString counts UTF-16 units, so a character outside the basic
// plane, such as many emoji, counts as two.
QString TCustomerTraceFrm::tooLong() const
{
    if (ui->lbltitle->text().size() > kTitleWidth)
        return QStringLiteral("标题不能超过%1个字").arg(kTitleWidth);
    if (ui->mmomessage->toPlainText().size() > kMessageWidth)
        return QStringLiteral("跟进描述不能超过%1个字").arg(kMessageWidth);
    if (ui->mmoremark->toPlainText().size() > kRemarkWidth)
        return QStringLiteral("备注不能超过%1个字").arg(kRemarkWidth);
    return {};
}

// Chooses between update and insert by ismodified, not by TraceID, so an opener that edits has to
// set both. True means that ExecAnSql returned more than 0.
bool TCustomerTraceFrm::save()
{
    SqlParams params { { QStringLiteral("Title"), ui->lbltitle->text() },
        { QStringLiteral("Message"), ui->mmomessage->toPlainText() },
        { QStringLiteral("Remark"), ui->mmoremark->toPlainText() },
        { QStringLiteral("TraceTime"), ui->TraceTime->dateTime() } };
    if (ismodified) {
        // The record keeps the author who wrote it.
        params.insert(QStringLiteral("TraceID"), TraceID);
        return DataModule1->DBOperate->ExecAnSql(
                   QStringLiteral("update CustomTrace set Title = :Title, Message = :Message, Remark = :Remark, "
                                  "TraceTime = :TraceTime where TraceID = :TraceID"),
                   params)
            > 0;
    }
    // These values go into a new record only; an update leaves the customer, the author and the
    // creation time as they were. CreateTime is the moment of saving, while TraceTime is what the
    // user entered.
    params.insert(QStringLiteral("CustomerID"), CustomerID);
    params.insert(QStringLiteral("AddUserid"), CurUserID);
    params.insert(QStringLiteral("AddUsername"), CurUserName);
    params.insert(QStringLiteral("CreateTime"), platform::now());
    return DataModule1->DBOperate->ExecAnSql(
               QStringLiteral("insert into CustomTrace (Title, Message, Remark, CustomerID, AddUserid, AddUsername, "
                              "TraceTime, CreateTime) values (:Title, :Message, :Remark, :CustomerID, :AddUserid, "
                              ":AddUsername, :TraceTime, :CreateTime)"),
               params)
        > 0;
}

// Lengths are checked before the question, so nobody confirms a save that would then be refused.
// After a refusal, a cancel or a failed save the dialog stays open with its texts. Only success
// reaches accept, which closes it and clears the fields through done.
void TCustomerTraceFrm::SaveBtnClick()
{
    if (const QString refused = tooLong(); !refused.isEmpty()) {
        platform::messageBox(this, QStringLiteral("警告"), refused, platform::MsgIcon::Warning);
        return;
    }
    if (platform::messageBox(this, QStringLiteral("请问"), QStringLiteral("确定要保存吗？"),
            platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    if (!save()) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("保存失败"), platform::MsgIcon::Error);
        return;
    }
    accept();
}
