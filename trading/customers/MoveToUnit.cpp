/*
 * Lets the user pick two accounts and confirms the choice; it moves no customers itself. The
 * opener calls Prepare() to fill both boxes, shows the dialog, and after acceptance reads the
 * names through cbbfrom() and cbbTO().
 */
#include "ui_MoveToUnit.h"

#include "trading/customers/MoveToUnit.h"

#include "core/bll/AccountUnit.h"
#include "platform/MessageBox.h"

TFrmMoveTo* FrmMoveTo = nullptr;

TFrmMoveTo::TFrmMoveTo(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TFrmMoveTo>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    connect(ui->btnok, &QPushButton::clicked, this, &TFrmMoveTo::btnokClick);
    connect(ui->btncancel, &QPushButton::clicked, this, &QDialog::reject);
    if (!FrmMoveTo)
        FrmMoveTo = this;
}

TFrmMoveTo::~TFrmMoveTo()
{
    if (FrmMoveTo == this)
        FrmMoveTo = nullptr;
}

QComboBox* TFrmMoveTo::cbbfrom() const
{
    return ui->cbbfrom;
}

QComboBox* TFrmMoveTo::cbbTO() const
{
    return ui->cbbTO;
}

// Both boxes start on the same first name, so OK is refused until one is changed.
void TFrmMoveTo::Prepare()
{
    const QStringList names = BLLAccount().GetUserNameList();
    for (QComboBox* box : { ui->cbbfrom, ui->cbbTO }) {
        box->clear();
        box->addItems(names);
        box->setCurrentIndex(0);
    }
}

void TFrmMoveTo::btnokClick()
{
    // With no accounts at all, both texts are empty and therefore equal, so this test refuses that
    // case too.
    if (ui->cbbfrom->currentText() == ui->cbbTO->currentText()) {
        platform::messageBox(
            this, QStringLiteral("提示"), QStringLiteral("不能从自己转给自己"), platform::MsgIcon::Error);
        return;
    }
    if (platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("确定要转移客户的资料吗？"),
            platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok)
        accept();
}
