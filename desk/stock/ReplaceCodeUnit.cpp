// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_ReplaceCodeUnit.h"

#include "desk/stock/ReplaceCodeUnit.h"

#include "core/bll/OperateLogUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "desk/kit/TextLimit.h"
#include "platform/MessageBox.h"

// Replaces one supplier code with another across the stock. Button1Click checks both fields,
// leaves the change to BllSimpleIC::ReplaceCode, and logs it once lines have changed. It never
// closes the dialog, so another pair can be entered straight away.
TReplaceCodeForm* ReplaceCodeForm = nullptr;

TReplaceCodeForm::TReplaceCodeForm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TReplaceCodeForm>())
{
    ui->setupUi(this);
    // The new code goes into the stock lines' supplier code.
    TextLimit::limit(
        ui->EdtReplacedCode, QStringLiteral("ic"), QStringLiteral("CompanyCode"), QStringLiteral("新编码"));
    connect(ui->Button1, &QPushButton::clicked, this, &TReplaceCodeForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    if (!ReplaceCodeForm)
        ReplaceCodeForm = this;
}

TReplaceCodeForm::~TReplaceCodeForm()
{
    if (ReplaceCodeForm == this)
        ReplaceCodeForm = nullptr;
}

void TReplaceCodeForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Cleared whenever the dialog is shown, so a pair left from an earlier use cannot be applied
    // again by mistake.
    ui->EdtCode->clear();
    ui->EdtReplacedCode->clear();
}

void TReplaceCodeForm::Button1Click()
{
    // Trimmed before the checks: a field of blanks counts as empty, and the same trimmed codes go
    // to the replacement and the log.
    const QString oldCode = ui->EdtCode->text().trimmed();
    const QString newCode = ui->EdtReplacedCode->text().trimmed();
    if (oldCode.isEmpty()) {
        ui->EdtCode->setFocus();
        return;
    }
    if (newCode.isEmpty()) {
        ui->EdtReplacedCode->setFocus();
        return;
    }
    int changed = 0;
    if (!BllSimpleIC::ReplaceCode(oldCode, newCode, &changed)) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("替换失败"), platform::MsgIcon::Warning);
        return;
    }
    // The call can succeed without matching a line. Returning here keeps such an attempt out of
    // the operation log.
    if (changed == 0) {
        platform::messageBox(this, QStringLiteral("提示"),
            QStringLiteral("替换失败：没有供应商编码为%1的库存").arg(oldCode), platform::MsgIcon::Warning);
        return;
    }
    // For example, A1 replaced by B2 is logged as "A1替换为:B2".
    BllOperateLog().AddLog(QStringLiteral("替换编码"), QString(), oldCode + QStringLiteral("替换为:") + newCode, 0, 1);
    platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("替换成功"));
}
