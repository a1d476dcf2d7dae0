// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_SetUnit.h"

#include "desk/upload/SetUnit.h"

#include "core/GlobalUnit.h"
#include "core/bll/AccountUnit.h"
#include "platform/MessageBox.h"

#include <iterator>

TSetform* Setform = nullptr;

namespace
{

struct Group {
    QRadioButton* percent;
    QRadioButton* amount;
    QSpinBox* percentEdit;
    QSpinBox* amountEdit;
    int* type;
    int* add;
};

/// Shows a group's stored mode and value; a mode other than 0 or 1 checks
/// neither button.
void load(const Group& g)
{
    const bool exclusive = g.percent->autoExclusive();
    g.percent->setAutoExclusive(false);
    g.amount->setAutoExclusive(false);
    g.percent->setChecked(*g.type == 0);
    g.amount->setChecked(*g.type == 1);
    g.percent->setAutoExclusive(exclusive);
    g.amount->setAutoExclusive(exclusive);
    if (g.percent->isChecked())
        g.percentEdit->setValue(*g.add);
    else if (g.amount->isChecked())
        g.amountEdit->setValue(*g.add);
}

} // namespace

TSetform::TSetform(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TSetform>())
{
    ui->setupUi(this);
    // Only a close box: the show step does not maximise it.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    for (QRadioButton* rb : { ui->rb1, ui->rb2, ui->rb3, ui->rb4, ui->rb5, ui->rb6 })
        connect(rb, &QRadioButton::clicked, this, &TSetform::rbClick);
    connect(ui->btnsave, &QPushButton::clicked, this, &TSetform::btnsaveClick);
    connect(ui->btncancel, &QPushButton::clicked, this, &QDialog::reject);
    if (!Setform)
        Setform = this;
}

TSetform::~TSetform()
{
    if (Setform == this)
        Setform = nullptr;
}

void TSetform::FormShow()
{
    TbaseDialog::FormShow();
    load({ ui->rb1, ui->rb2, ui->se1, ui->se2, &VirtualQuantityType, &VirtualQuantityAdd });
    load({ ui->rb3, ui->rb4, ui->se3, ui->se4, &VirtualCostPriceType, &VirtualCostPriceAdd });
    load({ ui->rb5, ui->rb6, ui->se5, ui->se6, &VirtualPPriceType, &VirtualPPriceAdd });
    rbClick();
}

void TSetform::rbClick()
{
    ui->se1->setEnabled(ui->rb1->isChecked());
    ui->se2->setEnabled(ui->rb2->isChecked());
    ui->se3->setEnabled(ui->rb3->isChecked());
    ui->se4->setEnabled(ui->rb4->isChecked());
    ui->se5->setEnabled(ui->rb5->isChecked());
    ui->se6->setEnabled(ui->rb6->isChecked());
}

void TSetform::btnsaveClick()
{
    const auto take = [](QRadioButton* percent, QSpinBox* percentEdit, QSpinBox* amountEdit, int& type, int& add) {
        type = percent->isChecked() ? 0 : 1;
        add = percent->isChecked() ? percentEdit->value() : amountEdit->value();
    };
    // The save writes the globals; should it fail, they go back to what
    // they held, so this run's uploads keep the stored mark-ups.
    int* const globals[] = { &VirtualQuantityType, &VirtualQuantityAdd, &VirtualCostPriceType, &VirtualCostPriceAdd,
        &VirtualPPriceType, &VirtualPPriceAdd };
    int before[std::size(globals)];
    for (std::size_t i = 0; i < std::size(globals); ++i)
        before[i] = *globals[i];
    take(ui->rb1, ui->se1, ui->se2, VirtualQuantityType, VirtualQuantityAdd);
    take(ui->rb3, ui->se3, ui->se4, VirtualCostPriceType, VirtualCostPriceAdd);
    take(ui->rb5, ui->se5, ui->se6, VirtualPPriceType, VirtualPPriceAdd);
    // The new mark-ups serve this run's uploads at once; other desks load
    // them at their next login.
    if (!bllSet().SaveVirtualStockSetting()) {
        for (std::size_t i = 0; i < std::size(globals); ++i)
            *globals[i] = before[i];
        platform::messageBox(this, QStringLiteral("失败"), QStringLiteral("保存失败：上传设置未能保存到数据库"),
            platform::MsgIcon::Error);
        return;
    }
    accept();
}
