/*
 * Walks the user through one update, from an accepted manifest to the signal that ends the
 * program. Pages change through ShowStep, which also starts the download pass; from there signals
 * carry control, each finished file starting the next. Files collect in a temporary folder and are
 * moved to the delivery folder together once the list is complete. Finishing then stops the
 * caller's processes, and the stopper's signal triggers the install or the command. Cancelling, a
 * refused retry and the normal finish all meet in FinishUpdate, whose flags let the ending run
 * once.
 */
#include "update/MainForm.h"

#include "ui_MainForm.h"

#include "platform/MessageBox.h"
#include "update/FileDownloader.h"
#include "update/Installer.h"
#include "update/ProcessStopper.h"

#include <QCloseEvent>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <limits>

namespace
{

// Indexes of the pages in ui->nb, not the step numbers ShowStep takes: step 3 shows page 2, and
// step 2 has no page of its own.
enum Page { WelcomePage = 0, DownLoadPage = 1, FinishPage = 2 };

// Progress bars hold an int while sizes are 64 bit, so the value is clamped, not wrapped:
// 3221225472 bytes become 2147483647, and a negative count becomes 0.
int barValue(qint64 bytes)
{
    return static_cast<int>(qBound<qint64>(0, bytes, qint64(std::numeric_limits<int>::max())));
}

// Rounds to the nearest 1024 bytes: 1536 gives "2K", 500 gives "0K".
QString kiloText(qint64 bytes)
{
    return QString::number(qRound64(static_cast<double>(bytes) / 1024.0)) + QLatin1Char('K');
}

QPixmap sidePicture()
{
    QPixmap picture(130, 270);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, picture.height());
    gradient.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    gradient.setColorAt(1, QColor(0x8f, 0xb8, 0xe8));
    painter.fillRect(picture.rect(), gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 170), 6));
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the arc starts
    // at 30° and sweeps 300°, leaving a gap on the right. The arrow head drawn below sits at the
    // arc's 30° end, near (100, 90).
    painter.drawArc(QRect(25, 70, 80, 80), 30 * 16, 300 * 16);
    painter.setBrush(QColor(255, 255, 255, 170));
    painter.setPen(Qt::NoPen);
    const QPointF head[] = { QPointF(96, 72), QPointF(110, 96), QPointF(84, 94) };
    painter.drawPolygon(head, 3);
    return picture;
}

} // namespace

std::unique_ptr<TfrmMain> TfrmMain::create(const QStringList& arguments)
{
    if (arguments.size() < 2) {
        platform::showMessage(QStringLiteral("请提供足够的参数以便程序运行！"));
        return nullptr;
    }
    const QString path = arguments.at(1);
    // A blank path ends the program without a message, unlike a missing argument.
    if (path.trimmed().isEmpty())
        return nullptr;

    UpdateManifest manifest;
    const ManifestReadResult result = readUpdateManifest(path, manifest);
    if (result.status == ManifestStatus::Unreadable) {
        platform::showMessage(QStringLiteral("不能打开XML配置文件，程序将关闭！"));
        return nullptr;
    }
    if (result.status == ManifestStatus::BadFormat) {
        platform::showMessage(QStringLiteral("XML配置文件格式错误，程序将关闭！"));
        return nullptr;
    }
    if (result.status == ManifestStatus::InsecureAddress) {
        platform::showMessage(QStringLiteral("更新地址不安全：“") + result.detail
            + QStringLiteral("”（只接受 https 地址），程序将关闭！"));
        return nullptr;
    }
    // The updater works in its own folder only: a manifest that names a
    // program or a download folder elsewhere is refused before anything is
    // fetched, stopped or run.
    QString error;
    if (!installer::checkPlaces(manifest, installer::ownFolder(), &error)) {
        platform::showMessage(error);
        return nullptr;
    }
    return std::make_unique<TfrmMain>(manifest);
}

// The actions, downloader and stopper are children of the dialog, which deletes them. ShowStep(0)
// has to come last: it needs the texts copied from the manifest, the widgets made by setupUi and
// the button bindings.
TfrmMain::TfrmMain(const UpdateManifest& manifest, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TfrmMain>())
    , actPrev(new QAction(QStringLiteral("上一步"), this))
    , actNext(new QAction(QStringLiteral("下一步"), this))
    , actCancel(new QAction(QStringLiteral("取  消"), this))
    , m_downloader(new FileDownloader(this))
    , m_stopper(new ProcessStopper(this))
    , m_manifest(manifest)
    , FCaller(manifest.caller)
    , FTitle(manifest.title)
    , FDescText(manifest.descText)
    , FFinishText(manifest.finishText)
    , FRemoteLocation(manifest.remoteLocation)
    , FLocalLocation(manifest.localLocation)
    , FRunAfterDone(manifest.runAfterDone)
    , FFileCount(static_cast<int>(manifest.files.size()))
    , FTotalSize(manifest.totalSize)
    , m_folder(installer::ownFolder())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    setFixedSize(525, 270);
    ui->Image1->setPixmap(sidePicture());
    ui->Button1->hide();

    actPrev->setObjectName(QStringLiteral("actPrev"));
    actNext->setObjectName(QStringLiteral("actNext"));
    actCancel->setObjectName(QStringLiteral("actCancel"));
    bindButton(actPrev, ui->btnPrev);
    bindButton(actNext, ui->btnNext);
    bindButton(actCancel, ui->btnCancel);
    connect(actPrev, &QAction::triggered, this, &TfrmMain::actPrevExecute);
    connect(actNext, &QAction::triggered, this, &TfrmMain::actNextExecute);
    connect(actCancel, &QAction::triggered, this, &TfrmMain::actCancelExecute);

    connect(m_downloader, &FileDownloader::workBegin, this, &TfrmMain::onWorkBegin);
    connect(m_downloader, &FileDownloader::work, this, &TfrmMain::onWork);
    connect(m_downloader, &FileDownloader::finished, this, &TfrmMain::onFileFinished);
    connect(m_stopper, &ProcessStopper::finished, this, &TfrmMain::onProcessesStopped);

    // FFiles, the rows of clist and m_manifest.files share one order, because m_current is used as
    // the index into all three. Sorting or filtering one of them alone would tick or fetch the
    // wrong file.
    for (const UpdateFileEntry& entry : std::as_const(m_manifest.files))
        FFiles.append(entry.path);
    for (const QString& file : std::as_const(FFiles)) {
        auto* item = new QListWidgetItem(file, ui->clist);
        // Shown ticked once fetched; the user cannot tick it.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
    FHasDown = false;
    usCancel = false;
    ShowStep(0);
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::bindButton(QAction* action, QPushButton* button)
{
    button->setText(action->text());
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    // Later changes to the action's text or enabled state reach the button only through this
    // signal. Visibility is not passed on, which is why ShowStep hides and shows the buttons
    // directly.
    connect(action, &QAction::changed, button, [action, button] {
        button->setText(action->text());
        button->setEnabled(action->isEnabled());
    });
}

// Step 1 shows the download page and, while nothing has been delivered, goes straight on to step
// 2, which starts a pass. After a successful pass step 2 merely forwards to step 3, so going back
// and forth between the last two pages fetches nothing again.
void TfrmMain::ShowStep(int step)
{
    switch (step) {
    case 0:
        ui->nb->setCurrentIndex(WelcomePage);
        ui->btnPrev->hide();
        ui->btnNext->show();
        ui->btnCancel->show();
        actNext->setText(QStringLiteral("下一步"));
        ui->lblTitle->setText(FTitle);
        setWindowTitle(FTitle + QStringLiteral(" - 欢迎"));
        ui->lblDesc->setText(FDescText);
        break;
    case 1:
        ui->nb->setCurrentIndex(DownLoadPage);
        ui->btnPrev->show();
        ui->btnNext->show();
        ui->btnCancel->show();
        actPrev->setEnabled(true);
        actNext->setEnabled(true);
        setWindowTitle(FTitle + QStringLiteral(" - 下载文件"));
        actNext->setText(QStringLiteral("下一步"));
        if (!FHasDown) {
            // The maximum is at least 1 because a progress bar whose range is 0 to 0 turns into a
            // busy indicator, which a total size of 0 would cause.
            ui->paBar->setMaximum(qMax(1, barValue(FTotalSize)));
            ui->paBar->setValue(0);
            ui->pBar->setMaximum(1);
            ui->pBar->setValue(0);
            ui->lblCurrK->clear();
            ui->lblAllK->clear();
            // Without this reset a retry would add its bytes to those of the failed pass.
            awCount = 0;
            ShowStep(2);
        }
        break;
    case 2:
        if (FHasDown) {
            ShowStep(3);
            break;
        }
        // Overrides the enabling done in step 1, so that no second pass can be started while one
        // runs. Cancel stays available.
        actPrev->setEnabled(false);
        actNext->setEnabled(false);
        // A new pass fetches every file again.
        for (int i = 0; i < ui->clist->count(); ++i)
            ui->clist->item(i)->setCheckState(Qt::Unchecked);
        if (!prepareStaging()) {
            askRetry();
            break;
        }
        m_current = 0;
        downloadNext();
        break;
    case 3:
        ui->nb->setCurrentIndex(FinishPage);
        ui->btnPrev->show();
        ui->btnNext->show();
        actPrev->setEnabled(true);
        actNext->setEnabled(true);
        ui->btnCancel->hide();
        actNext->setText(QStringLiteral("完  成"));
        ui->lblFinishText->setText(FFinishText);
        setWindowTitle(FTitle + QStringLiteral(" - 下载完成"));
        break;
    default:
        break;
    }
}

// An empty local folder means the working folder. The slash is added because prepareStaging
// appends a name directly to the result.
QString TfrmMain::deliveryFolder() const
{
    const QString folder = m_manifest.localFolder();
    return folder.isEmpty() ? QDir::currentPath() + QLatin1Char('/') : folder;
}

bool TfrmMain::prepareStaging()
{
    // A retry reuses the folder of the earlier pass.
    if (m_staging && m_staging->isValid())
        return true;
    // Beside the files' destination, so that no other disk has to hold them;
    // made private to this user.
    const QString folder = deliveryFolder();
    if (!QDir().mkpath(folder))
        return false;
    // QTemporaryDir replaces the X letters with random ones and deletes the folder with its
    // contents when the object goes, so resetting m_staging is the whole cleanup.
    m_staging = std::make_unique<QTemporaryDir>(folder + QStringLiteral(".mtupdate-XXXXXX"));
    return m_staging->isValid();
}

// Fetches one file at a time: start() is answered by onFileFinished, which advances m_current and
// calls back here. With an empty file list the first call goes directly to placing nothing and
// showing the finish page.
void TfrmMain::downloadNext()
{
    if (m_current >= FFiles.size()) {
        // Marks that no file is being fetched, so a late finished signal is ignored.
        m_current = -1;
        // Every file arrived with its listed size and MD5: now they go to
        // LocalLocation, all or none.
        QString error;
        if (!installer::placeFiles(m_manifest.files, m_staging->path(), deliveryFolder(), &error)) {
            askRetry();
            return;
        }
        m_staging.reset();
        FHasDown = true;
        ShowStep(3);
        return;
    }
    ui->clist->setCurrentRow(m_current);
    const UpdateFileEntry& entry = m_manifest.files.at(m_current);
    m_downloader->start(QUrl(m_manifest.remoteUrl(entry)), m_staging->filePath(entry.path), entry.size, entry.md5);
}

void TfrmMain::onWorkBegin(qint64 expected)
{
    // An unknown or zero size, such as -1, still gives a valid range of 0 to 1.
    ui->pBar->setMaximum(qMax(1, barValue(expected)));
    ui->pBar->setValue(0);
}

// `received` counts the current file only, and awCount holds the files before it. With awCount
// 2048, received 1024 and a total of 8192, the labels read "1K" and "3K of 8K". The qMin calls
// matter because a progress bar ignores values above its maximum.
void TfrmMain::onWork(qint64 received)
{
    ui->lblCurrK->setText(kiloText(received));
    ui->pBar->setValue(qMin(ui->pBar->maximum(), barValue(received)));
    ui->paBar->setValue(qMin(ui->paBar->maximum(), barValue(received + awCount)));
    ui->lblAllK->setText(kiloText(received + awCount) + QStringLiteral(" of ") + kiloText(FTotalSize));
}

void TfrmMain::onFileFinished(bool ok, const QString& error, qint64 received)
{
    Q_UNUSED(error);
    // Drops a result that arrives after a cancel or outside a pass; m_current would not be a valid
    // row then.
    if (m_current < 0 || usCancel)
        return;
    if (ok) {
        ui->pBar->setValue(ui->pBar->maximum());
        // The overall bar counts what arrived, not what was announced.
        awCount += received;
        ui->lblCurrK->clear();
        ui->clist->item(m_current)->setCheckState(Qt::Checked);
        ++m_current;
        downloadNext();
        return;
    }
    // Cleared before the question opens, since its event loop can still deliver signals.
    m_current = -1;
    askRetry();
}

void TfrmMain::askRetry()
{
    const auto answer = platform::messageBox(this, QStringLiteral("是否重试？"),
        QStringLiteral("不能下载文件，是否重试？"), platform::MsgIcon::Question, QMessageBox::Yes | QMessageBox::No);
    if (usCancel || m_ended)
        return; // cancelled while the question was open
    if (answer == QMessageBox::Yes) {
        // Goes through step 1 rather than 2 so that the bars, labels and awCount start from zero.
        ShowStep(1);
        return;
    }
    usCancel = true;
    FinishUpdate();
}

void TfrmMain::actPrevExecute()
{
    if (ui->nb->currentIndex() == DownLoadPage)
        ShowStep(0);
    else if (ui->nb->currentIndex() == FinishPage)
        ShowStep(1);
}

void TfrmMain::actNextExecute()
{
    switch (ui->nb->currentIndex()) {
    case WelcomePage:
        ShowStep(1);
        break;
    case DownLoadPage:
        ShowStep(2);
        break;
    case FinishPage:
        FinishUpdate();
        break;
    default:
        break;
    }
}

void TfrmMain::actCancelExecute()
{
    if (m_finishing)
        return;
    const auto answer = platform::messageBox(this, QStringLiteral("取消确认"),
        QStringLiteral("你确定要取消当前的操作吗？"), platform::MsgIcon::Question, QMessageBox::Yes | QMessageBox::No);
    // m_finishing is tested again because events are handled while the question is open.
    if (answer != QMessageBox::Yes || m_finishing)
        return;
    // Set before abort(), so that a finished signal caused by the abort does not bring up the
    // retry question.
    usCancel = true;
    m_downloader->abort();
    m_current = -1;
    FinishUpdate();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // The window never closes by itself: closing asks the cancel question.
    event->ignore();
    if (!m_ended)
        actCancelExecute();
}

// Escape reaches a dialog through reject(), which would hide it by default; here it asks the same
// question as Cancel.
void TfrmMain::reject()
{
    if (!m_ended)
        actCancelExecute();
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centres within the area left free by panels: with 1920 x 1040 available at the origin, the
    // 525 x 270 window moves to (697, 385).
    if (const QScreen* current = screen())
        move(current->availableGeometry().center() - rect().center());
}

void TfrmMain::FinishUpdate()
{
    if (m_finishing)
        return;
    // Stays set from here on, which keeps a second click or a cancel from starting another ending.
    m_finishing = true;
    if (usCancel) {
        endUpdate();
        return;
    }
    actPrev->setEnabled(false);
    actNext->setEnabled(false);
    actCancel->setEnabled(false);
    // Checked again: the folder may have changed while the files arrived.
    QString error;
    if (!installer::checkPlaces(m_manifest, m_folder, &error)) {
        platform::showMessage(error, this);
        endUpdate();
        return;
    }
    // The work continues in onProcessesStopped once the stopper reports.
    m_stopper->stop(FCaller);
}

// Each process that could not be stopped gives one message, but the install is still tried. After
// a successful command the caller is not started here; in copy mode it is, and a failed start is
// reported while the new files stay.
void TfrmMain::onProcessesStopped(const QList<qint64>& failed)
{
    for (qsizetype i = 0; i < failed.size(); ++i)
        platform::showMessage(QStringLiteral("不能停止进程：“") + FCaller + QStringLiteral("”"), this);

    QString error;
    const bool installed = m_manifest.copyMode() ? installer::installFiles(m_manifest, m_folder, &error)
                                                 : installer::runCommandLine(m_manifest, m_folder, &error);
    if (!installed) {
        // Nothing of the update stayed in place: the program stopped for it
        // runs again as it was, and the user is told what failed.
        platform::showMessage(error, this);
        if (!installer::startCaller(FCaller, m_folder, &error))
            platform::showMessage(error, this);
    } else if (m_manifest.copyMode() && !installer::startCaller(FCaller, m_folder, &error)) {
        platform::showMessage(error, this);
    }
    endUpdate();
}

void TfrmMain::endUpdate()
{
    m_staging.reset();
    // Set before hiding, so that close and Escape no longer ask and an open retry question returns
    // without acting. The signal goes last because its receiver may end the program.
    m_ended = true;
    hide();
    emit updateEnded();
}
