// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_FileImportUnit.h"

#include "desk/shell/FileImportUnit.h"

#include "platform/MessageBox.h"

#include <QFileDialog>
#include <QFileInfo>

TFileImportFrm* FileImportFrm = nullptr;

namespace
{
// One function shared by all import boxes, created empty on first use. Empty means that the real
// file dialog is used.
std::function<QString(QWidget*)>& picker()
{
    static std::function<QString(QWidget*)> p;
    return p;
}
} // namespace

TFileImportFrm::TFileImportFrm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TFileImportFrm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);
    connect(ui->BrowserBtn, &QPushButton::clicked, this, &TFileImportFrm::BrowserBtnClick);
    connect(ui->ImportBtn, &QPushButton::clicked, this, &TFileImportFrm::ImportBtnClick);
    if (!FileImportFrm)
        FileImportFrm = this;
}

TFileImportFrm::~TFileImportFrm()
{
    if (FileImportFrm == this)
        FileImportFrm = nullptr;
}

QString TFileImportFrm::fileName() const
{
    return ui->FileEdit->text();
}

void TFileImportFrm::setFileName(const QString& file)
{
    ui->FileEdit->setText(file);
}

void TFileImportFrm::setFilePicker(std::function<QString(QWidget*)> p)
{
    // Takes effect for every box, open ones included, because the picker is looked up at each
    // click.
    picker() = std::move(p);
}

void TFileImportFrm::BrowserBtnClick()
{
    // A replacement picker gets this box as its parent widget and returns the path, or an empty
    // string for a cancelled choice.
    const QString file = picker()
        ? picker()(this)
        : QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("CSV/Excel (*.csv *.xls);;* (*)"));
    // Cancelling keeps the file chosen before. A relative path is made absolute against the
    // current directory: "a.csv" in /data becomes "/data/a.csv".
    if (!file.isEmpty())
        ui->FileEdit->setText(QFileInfo(file).absoluteFilePath());
}

void TFileImportFrm::ImportBtnClick()
{
    const QString file = ui->FileEdit->text();
    // Trimming serves only the blank test; the path itself is checked exactly as it stands in the
    // field. A blank field brings no message.
    if (!file.trimmed().isEmpty() && !QFileInfo::exists(file))
        platform::messageBox(
            this, QStringLiteral("提示"), QStringLiteral("您要上传的文件不存在"), platform::MsgIcon::Warning);
}
