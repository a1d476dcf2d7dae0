// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_CleanMergerUnit.h"

#include "desk/stock/CleanMergerUnit.h"

#include "platform/MessageBox.h"

// Asks which columns the stock tidy-merge compares, then has the user confirm. FormShow ticks the
// boxes, BitBtn1Click ends the dialog with accept or reject, and the by... methods read the boxes
// directly, so their answers follow the form's present state.
TCleanMergeFrm* CleanMergeFrm = nullptr;

TCleanMergeFrm::TCleanMergeFrm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TCleanMergeFrm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    connect(ui->BitBtn1, &QPushButton::clicked, this, &TCleanMergeFrm::BitBtn1Click);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    if (!CleanMergeFrm)
        CleanMergeFrm = this;
}

TCleanMergeFrm::~TCleanMergeFrm()
{
    // Only the form that holds the pointer clears it; destroying a second instance leaves the
    // first one's pointer valid.
    if (CleanMergeFrm == this)
        CleanMergeFrm = nullptr;
}

void TCleanMergeFrm::FormShow()
{
    TbaseDialog::FormShow();
    // Ticked again at each FormShow, so earlier choices do not carry over. chkpmodel is ticked
    // too, though no method here reports it.
    for (QCheckBox* box : { ui->chkpmodel, ui->chkbrand, ui->chkpackage, ui->chkyear, ui->chkcode, ui->chkstore })
        box->setChecked(true);
}

bool TCleanMergeFrm::byBrand() const
{
    return ui->chkbrand->isChecked();
}

bool TCleanMergeFrm::byPackage() const
{
    return ui->chkpackage->isChecked();
}

bool TCleanMergeFrm::byYear() const
{
    return ui->chkyear->isChecked();
}

bool TCleanMergeFrm::byCode() const
{
    return ui->chkcode->isChecked();
}

bool TCleanMergeFrm::byStore() const
{
    return ui->chkstore->isChecked();
}

void TCleanMergeFrm::BitBtn1Click()
{
    // Any answer but Ok rejects the whole dialog instead of going back to the boxes.
    if (platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("确定要合并吗？"),
            platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok)
        accept();
    else
        reject();
}
