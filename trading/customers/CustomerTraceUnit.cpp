// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_CustomerTraceUnit.h"

#include "trading/customers/CustomerTraceUnit.h"

#include "core/GlobalUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/TextLimit.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

// Set by the first editor built and cleared when that same editor is destroyed; further ones leave
// it alone.
TCustomerTraceFrm* CustomerTraceFrm = nullptr;

TCustomerTraceFrm::TCustomerTraceFrm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TCustomerTraceFrm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    // Each editor holds what its column holds.
    TextLimit::limit(ui->lbltitle, QStringLiteral("CustomTrace"), QStringLiteral("Title"), QStringLiteral("标题"));
    TextLimit::limit(
        ui->mmomessage, QStringLiteral("CustomTrace"), QStringLiteral("Message"), QStringLiteral("跟进描述"));
    TextLimit::limit(ui->mmoremark, QStringLiteral("CustomTrace"), QStringLiteral("Remark"), QStringLiteral("备注"));
    connect(ui->SaveBtn, &QPushButton::clicked, this, &TCustomerTraceFrm::SaveBtnClick);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The first opening thus starts from the same blank state that done() leaves for later ones.
    reset();
    if (!CustomerTraceFrm)
        CustomerTraceFrm = this;
}

TCustomerTraceFrm::~TCustomerTraceFrm()
{
    if (CustomerTraceFrm == this)
        CustomerTraceFrm = nullptr;
}

// Puts the editor into the state for a new record dated now. It also clears the ids, so an opener
// has to set them after the last closing and before the next showing.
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

void TCustomerTraceFrm::done(int result)
{
    // The base closes the dialog first, and the fields are blanked after that. Callers can rely on
    // the result, but not on TraceID or CustomerID, once the dialog has closed.
    TbaseDialog::done(result);
    // The next opener starts from a blank record that is added.
    reset();
}

// Loads the stored record only when TraceID is above 0. A new record keeps the blank texts and the
// time from reset().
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
    // A record without a valid time keeps the time already in the field, the moment of the last
    // reset().
    if (const QDateTime t = q->AsDateTime(QStringLiteral("TraceTime")); t.isValid())
        ui->TraceTime->setDateTime(t);
}

// Checks title, description and remark in that order and reports only the first that is too long;
// the user meets the next one on the following try.
QString TCustomerTraceFrm::tooLong() const
{
    // A text put in by the program (a stored note) is checked once more.
    const auto over = [](const QObject* edit, const QString& text) {
        // The result is the exceeded width, or 0 when the text fits or the editor has no width.
        // For a width of 50, a length of 51 gives 50 and a length of 50 gives 0.
        const int width = TextLimit::widthOf(edit);
        return width > 0 && TextLimit::length(text) > width ? width : 0;
    };
    if (const int w = over(ui->lbltitle, ui->lbltitle->text()))
        return TextLimit::tooLong(QStringLiteral("标题"), w);
    if (const int w = over(ui->mmomessage, ui->mmomessage->toPlainText()))
        return TextLimit::tooLong(QStringLiteral("跟进描述"), w);
    if (const int w = over(ui->mmoremark, ui->mmoremark->toPlainText()))
        return TextLimit::tooLong(QStringLiteral("备注"), w);
    return {};
}

// Both statements share the four edited fields; each branch adds only the parameters its own
// statement names.
bool TCustomerTraceFrm::save()
{
    SqlParams params { { QStringLiteral("Title"), ui->lbltitle->text() },
        { QStringLiteral("Message"), ui->mmomessage->toPlainText() },
        { QStringLiteral("Remark"), ui->mmoremark->toPlainText() },
        { QStringLiteral("TraceTime"), ui->TraceTime->dateTime() } };
    if (ismodified) {
        // The record keeps the author who wrote it.
        params.insert(QStringLiteral("TraceID"), TraceID);
        // At least one row must have been changed. If the record was deleted meanwhile, the update
        // meets 0 rows and the user is told that saving failed.
        return DataModule1->DBOperate->ExecAnSql(
                   QStringLiteral("update CustomTrace set Title = :Title, Message = :Message, Remark = :Remark, "
                                  "TraceTime = :TraceTime where TraceID = :TraceID"),
                   params)
            > 0;
    }
    // Owner, author and creation time are written only here, so a later change of the record
    // cannot alter them.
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

// The lengths are checked before the question, so the user is not asked to confirm a text that
// would be refused. After a refusal, a cancel or a failed save the dialog stays open with its
// texts.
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
