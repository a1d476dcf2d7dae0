// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_QuoteAgainUnit.h"

#include "trading/QuoteAgainUnit.h"

#include "core/GlobalUnit.h"
#include "core/Utils.h"
#include "core/bll/BllText.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/QuotePriceUnit.h"
#include "desk/ScreenRegistry.h"
#include "platform/MessageBox.h"
#include "trading/ChoseCustomerUnit.h"

#include <QAction>
#include <QKeyEvent>
#include <QStyle>

// Set by the first form built and cleared when that form is destroyed. The registered factory
// returns this instance while it exists and builds a new one otherwise, so the same form can serve
// several openings.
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
    // Lets eventFilter see key presses before the price edit handles them.
    ui->lblprice->installEventFilter(this);
    // textChanged fires for setText as well as for typing, so the codes set by FormShow and by the
    // picker also run the supplier lookup.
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
    // A further form built while the first lives never took the pointer, so it must not clear it.
    if (QuoteAgainFrm == this)
        QuoteAgainFrm = nullptr;
}

void TQuoteAgainFrm::FormShow()
{
    TbaseDialog::FormShow();
    // A customer's inquiry is answered by the own company; an own inquiry
    // by the supplier, whose data the user fills in.
    if (quotetype != 2) {
        // Must come before the two lines below: setting the code runs edtcodeChange at once, which
        // writes the contact and telephone of the supplier lookup. The user's name and the
        // company's telephone then replace them.
        ui->edtcode->setText(MyCompanyCode);
        ui->lbllinkman->setText(CurUserName);
        ui->lbltel->setText(MyCompanyTel);
    }
    ui->lblprice->setFocus();
}

void TQuoteAgainFrm::showInquiry(const QString& text)
{
    ui->lblinquiry->setText(text);
    ui->lblinquiry->setVisible(!text.isEmpty());
}

// Swallows a key press in the price edit when the text with that key added would no longer pass as
// a number being typed. With 12 in the field, typing 5 tests 125. Keys without text and control
// characters below the space, such as Backspace, go through, so btnsaveClick still checks the
// whole price.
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

// Fills contact and telephone from the supplier record as the code changes, replacing what was
// typed there. A blank code, or a lookup that throws, leaves both fields as they are.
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
    ui->lbllinkman->setText(c.LinkMan);
    ui->lbltel->setText(c.Phone);
}

void TQuoteAgainFrm::edtcodeRightButtonClick()
{
    auto* picker = qobject_cast<TChoseCustomerForm*>(
        screens::prepared(QStringLiteral("ChoseCustomerForm"), { { QStringLiteral("CustomType"), 2 } }));
    // The cast gives null when the registry returns no screen or one of another class; the code
    // then stays as it was.
    if (!picker)
        return;
    picker->CustomType = 2;
    // The new code reaches edtcodeChange through textChanged, so contact and telephone follow
    // without a call here.
    if (platform::showModal(picker) == QDialog::Accepted)
        ui->edtcode->setText(picker->currentcode);
}

// Checks the fields in turn and stops at the first that fails, with the focus on it and the dialog
// still open. Only a stored quote closes the dialog.
void TQuoteAgainFrm::btnsaveClick()
{
    const QString price = ui->lblprice->text();
    if (price.trimmed().isEmpty() || !IsFloatStr(price)) {
        ui->lblprice->setFocus();
        return;
    }
    if (ui->edtcode->text().trimmed().isEmpty()) {
        ui->edtcode->setFocus();
        return;
    }
    if (ui->lbllinkman->text().trimmed().isEmpty()) {
        ui->lbllinkman->setFocus();
        return;
    }
    // The quote's columns hold these widths; a longer text is refused here
    // rather than by the database.
    const struct {
        QLineEdit* edit;
        int width;
        const char* what;
    } limits[] = { { ui->lblprice, 20, "报价" }, { ui->lblremark, 100, "备注" }, { ui->edtcode, 50, "报价公司编码" },
        { ui->lbllinkman, 50, "报价联系人" }, { ui->lbltel, 50, "报价联系电话" } };
    for (const auto& l : limits) {
        // A text fits when cutting it to its width leaves its length unchanged.
        if (BllText::cut(l.edit->text(), l.width).size() != l.edit->text().size()) {
            l.edit->setFocus();
            platform::messageBox(this, kCaption,
                QStringLiteral("%1超过%2个字符，请改短后再保存").arg(QString::fromUtf8(l.what)).arg(l.width),
                platform::MsgIcon::Warning);
            return;
        }
    }
    switch (BllQuotePrice::AddQuoteFinished(quotepriceGuid, ui->edtcode->text(), ui->lbllinkman->text(),
        ui->lbltel->text(), price, ui->lblremark->text(), CurUserName, CurUserID)) {
    case BllQuotePrice::QuoteOutcome::Stored:
        platform::messageBox(this, kCaption, QStringLiteral("保存报价成功!"));
        // Leads through done to FormClose, which clears quotepriceGuid and the fields, so it has
        // to follow the save.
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

// Empties the form for its next use. As quotepriceGuid is cleared too, it has to be set again for
// each opening. Clearing the code fires edtcodeChange, which returns on a blank code without a
// lookup.
void TQuoteAgainFrm::FormClose()
{
    quotepriceGuid.clear();
    showInquiry(QString());
    for (QLineEdit* e : { ui->lblprice, ui->lblremark, ui->lbllinkman, ui->lbltel, ui->edtcode })
        e->clear();
}

// Both accept and reject end here, so the form is emptied whether the quote was saved or
// cancelled. Code that reads the fields after the dialog has closed finds them blank.
void TQuoteAgainFrm::done(int result)
{
    FormClose();
    TbaseDialog::done(result);
}
