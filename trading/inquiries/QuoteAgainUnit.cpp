// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_QuoteAgainUnit.h"

#include "trading/inquiries/QuoteAgainUnit.h"

#include "core/GlobalUnit.h"
#include "core/Utils.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/QuotePriceUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/TextLimit.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QKeyEvent>
#include <QStyle>

// Names the first dialog built; the destructor clears it only if it still points to the dialog
// being destroyed.
TQuoteAgainFrm* QuoteAgainFrm = nullptr;

namespace
{
const QString kCaption = QStringLiteral("提示");
} // namespace

TQuoteAgainFrm::TQuoteAgainFrm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TQuoteAgainFrm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    // Key presses for the price go through eventFilter() before the field sees them.
    ui->lblprice->installEventFilter(this);
    // Each editor holds what its column of the quotes holds.
    const QString quotes = QStringLiteral("QuoteBao");
    TextLimit::limit(ui->lblprice, quotes, QStringLiteral("QuotePrice"), QStringLiteral("报价"));
    TextLimit::limit(ui->lblremark, quotes, QStringLiteral("Remark"), QStringLiteral("备注"));
    TextLimit::limit(ui->edtcode, quotes, QStringLiteral("BaoCmpCode"), QStringLiteral("报价公司编码"));
    TextLimit::limit(ui->lbllinkman, quotes, QStringLiteral("BaoLinkMan"), QStringLiteral("报价联系人"));
    TextLimit::limit(ui->lbltel, quotes, QStringLiteral("BaoPhone"), QStringLiteral("报价联系电话"));
    // This fires for text set by the program as well as for typing, so FormShow() and the pick
    // button start the supplier look-up too.
    connect(ui->edtcode, &QLineEdit::textChanged, this, &TQuoteAgainFrm::edtcodeChange);
    QAction* pick
        = ui->edtcode->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("edtcodeButton"));
    connect(pick, &QAction::triggered, this, &TQuoteAgainFrm::edtcodeRightButtonClick);
    connect(ui->btnsave, &QPushButton::clicked, this, &TQuoteAgainFrm::btnsaveClick);
    connect(ui->btnclose, &QPushButton::clicked, this, &TQuoteAgainFrm::reject);
    if (!QuoteAgainFrm)
        QuoteAgainFrm = this;
}

TQuoteAgainFrm::~TQuoteAgainFrm()
{
    if (QuoteAgainFrm == this)
        QuoteAgainFrm = nullptr;
}

void TQuoteAgainFrm::FormShow()
{
    TbaseDialog::FormShow();
    // A customer's inquiry is answered by the own company; an own inquiry
    // by the supplier, whose data the user fills in.
    if (quotetype != 2) {
        // The code goes first because setting it runs edtcodeChange(), which may fill in the
        // contact and phone of a supplier with that code. The two lines below then overwrite them
        // with the user's name and the own phone.
        ui->edtcode->setText(MyCompanyCode);
        ui->lbllinkman->setText(CurUserName);
        ui->lbltel->setText(MyCompanyTel);
    }
    ui->lblprice->setFocus();
}

// An empty text hides the label, which is how FormClose() removes the inquiry of the last opening.
void TQuoteAgainFrm::showInquiry(const QString& text)
{
    ui->lblinquiry->setText(text);
    ui->lblinquiry->setVisible(!text.isEmpty());
}

// Drops a typed character that would make the price no number: with "12" in the field, the key "x"
// is judged as "12x". Characters below the blank, such as the one Backspace sends, pass so that
// editing keys work. Pasted text is not judged here, which is why btnsaveClick() tests the whole
// price again.
bool TQuoteAgainFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->lblprice && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        if (!typed.isEmpty() && typed.at(0) >= QLatin1Char(' ')
            && !IsFloatInput((ui->lblprice->text() + typed).trimmed()))
            return true;
    }
    return TbaseDialog::eventFilter(watched, event);
}

// Runs at each change of the code and looks for a supplier, kind 2, with exactly the text so far.
// What it fills in is remembered in m_foundMan and m_foundTel, so that it can later be told from
// what the user typed.
void TQuoteAgainFrm::edtcodeChange()
{
    const QString code = ui->edtcode->text().trimmed();
    if (code.isEmpty())
        return;
    TModelcustomer c;
    try {
        c = BllCustomer::GetCustomerByCode(code, 2);
    } catch (const std::exception&) {
        return; // the pool showed its box
    }
    // The record starts out blank, so an empty CustomerGuid means that nothing was found.
    if (!c.CustomerGuid.isEmpty()) {
        ui->lbllinkman->setText(c.LinkMan);
        ui->lbltel->setText(c.Phone);
        m_foundMan = c.LinkMan;
        m_foundTel = c.Phone;
        return;
    }
    // No supplier has this code (yet: it may be typed on). What the user
    // typed stays; what a previous look-up filled in goes with its code.
    if (!m_foundMan.isEmpty() && ui->lbllinkman->text() == m_foundMan)
        ui->lbllinkman->clear();
    if (!m_foundTel.isEmpty() && ui->lbltel->text() == m_foundTel)
        ui->lbltel->clear();
    // Say "S1" filled in the phone 100 and the user changed it to 200. On going on to "S12", which
    // no supplier has, 200 stays; an untouched 100 would be cleared. Either way the remembered
    // values are finished with.
    m_foundMan.clear();
    m_foundTel.clear();
}

// Offers only companies of kind 2, the same kind the look-up searches. A valid answer is set as
// text, so edtcodeChange() fills in the contact as if the code had been typed.
void TQuoteAgainFrm::edtcodeRightButtonClick()
{
    const QVariant code = screens::answerOf(this, QStringLiteral("ChoseCustomerForm"), QStringLiteral("客户选择"),
        { { QStringLiteral("CustomType"), 2 } }, "currentcode");
    if (code.isValid())
        ui->edtcode->setText(code.toString());
}

// Checks price, company code and contact in that order and stops at the first fault. Phone and
// remark may stay empty; they are only held to their width.
void TQuoteAgainFrm::btnsaveClick()
{
    // Each missing field is named, as the other entries do.
    const QString price = ui->lblprice->text();
    // The focus is moved before the box opens, so the user is in the faulty field once the box is
    // closed.
    const auto refuse = [this](QLineEdit* edit, const QString& text) {
        edit->setFocus();
        platform::messageBox(this, kCaption, text);
    };
    if (price.trimmed().isEmpty()) {
        refuse(ui->lblprice, QStringLiteral("报价必须输入"));
        return;
    }
    if (!IsFloatStr(price)) {
        refuse(ui->lblprice, QStringLiteral("报价必须是数字"));
        return;
    }
    if (ui->edtcode->text().trimmed().isEmpty()) {
        refuse(ui->edtcode, QStringLiteral("报价公司编码必须输入"));
        return;
    }
    if (ui->lbllinkman->text().trimmed().isEmpty()) {
        refuse(ui->lbllinkman, QStringLiteral("报价联系人必须输入"));
        return;
    }
    // A text the program put in (the own company's data) is checked against
    // its column once more; none is cut.
    const std::pair<QLineEdit*, QString> fields[] = { { ui->lblprice, QStringLiteral("报价") },
        { ui->lblremark, QStringLiteral("备注") }, { ui->edtcode, QStringLiteral("报价公司编码") },
        { ui->lbllinkman, QStringLiteral("报价联系人") }, { ui->lbltel, QStringLiteral("报价联系电话") } };
    for (const auto& [edit, field] : fields) {
        // A width of 0 or less means no limit is known for the field, and it is passed over.
        const int width = TextLimit::widthOf(edit);
        if (width > 0 && TextLimit::length(edit->text()) > width) {
            edit->setFocus();
            platform::messageBox(this, kCaption, TextLimit::tooLong(field, width), platform::MsgIcon::Warning);
            return;
        }
    }
    // Only a stored quote closes the dialog. When the inquiry is gone or storing failed, the
    // entries stay in place.
    switch (BllQuotePrice::AddQuoteFinished(quotepriceGuid, ui->edtcode->text(), ui->lbllinkman->text(),
        ui->lbltel->text(), price, ui->lblremark->text(), CurUserName, CurUserID)) {
    case BllQuotePrice::QuoteOutcome::Stored:
        platform::messageBox(this, kCaption, QStringLiteral("保存报价成功!"));
        accept();
        return;
    case BllQuotePrice::QuoteOutcome::NoInquiry:
        platform::messageBox(this, kCaption, QStringLiteral("该询价已被删除，不能报价"), platform::MsgIcon::Warning);
        return;
    case BllQuotePrice::QuoteOutcome::Failed:
        platform::messageBox(this, kCaption, QStringLiteral("保存报价失败"), platform::MsgIcon::Error);
        return;
    }
}

// Blanks the dialog for its next use, so the opener has to set quotepriceGuid again each time.
// Clearing the code runs edtcodeChange(), which returns at once on an empty code and asks the
// database nothing.
void TQuoteAgainFrm::FormClose()
{
    quotepriceGuid.clear();
    showInquiry(QString());
    for (QLineEdit* e : { ui->lblprice, ui->lblremark, ui->lbllinkman, ui->lbltel, ui->edtcode })
        e->clear();
    m_foundMan.clear();
    m_foundTel.clear();
}

void TQuoteAgainFrm::done(int result)
{
    // Saving and cancelling both pass here, and the fields are emptied before the dialog ends. A
    // caller can use the result, but cannot read the entered values afterwards.
    FormClose();
    TbaseDialog::done(result);
}
