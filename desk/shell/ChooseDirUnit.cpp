// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_ChooseDirUnit.h"

#include "desk/shell/ChooseDirUnit.h"

#include <QDir>
#include <QFileSystemModel>

TChooseDirform* ChooseDirform = nullptr;

TChooseDirform::TChooseDirform(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TChooseDirform>())
{
    ui->setupUi(this);
    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    ui->DirectoryListBox1->setModel(m_model);
    // Column 0 holds the folder name; size, type and date are hidden.
    for (int c = 1; c < m_model->columnCount(); ++c)
        ui->DirectoryListBox1->hideColumn(c);
    for (const QFileInfo& drive : QDir::drives())
        ui->DriveComboBox1->addItem(drive.absolutePath());
    // The home folder is offered as one more root unless it is a drive itself: with the single
    // drive "/", a home of "/home/ann" becomes the second entry.
    if (ui->DriveComboBox1->findText(QDir::homePath()) < 0)
        ui->DriveComboBox1->addItem(QDir::homePath());
    // Connected after the box is filled, so filling it does not fire driveChanged; the call below
    // shows the first root instead.
    connect(ui->DriveComboBox1, &QComboBox::currentIndexChanged, this, &TChooseDirform::driveChanged);
    connect(ui->btn1, &QPushButton::clicked, this, &TChooseDirform::btn1Click);
    connect(ui->btn2, &QPushButton::clicked, this, &QDialog::reject);
    driveChanged(ui->DriveComboBox1->currentIndex());
    if (!ChooseDirform)
        ChooseDirform = this;
}

TChooseDirform::~TChooseDirform()
{
    if (ChooseDirform == this)
        ChooseDirform = nullptr;
}

void TChooseDirform::driveChanged(int index)
{
    // The index is -1 when the box has no current entry.
    if (index < 0)
        return;
    const QString root = ui->DriveComboBox1->itemText(index);
    // setRootPath returns the index of the path, which makes the list show that root's folders.
    ui->DirectoryListBox1->setRootIndex(m_model->setRootPath(root));
}

void TChooseDirform::selectFolder(const QString& folder)
{
    // A path the model does not know gives an invalid index and leaves the selection as it was.
    const QModelIndex index = m_model->index(folder);
    if (index.isValid())
        ui->DirectoryListBox1->setCurrentIndex(index);
}

QString TChooseDirform::selectedFolder() const
{
    const QModelIndex index = ui->DirectoryListBox1->currentIndex();
    return index.isValid() ? m_model->filePath(index) : QString();
}

void TChooseDirform::btn1Click()
{
    // Set before accept() so the caller finds it once the dialog closes; empty when no folder is
    // current.
    result = selectedFolder();
    accept();
}
