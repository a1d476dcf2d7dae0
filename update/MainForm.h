#pragma once

#include "update/UpdateManifest.h"

#include <QAction>
#include <QDialog>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class FileDownloader;
class ProcessStopper;

namespace Ui
{
class TfrmMain;
}

/// The updater's wizard: welcome, download with progress, finish. Finishing
/// stops the caller's processes and puts the new files in place or runs the
/// manifest's command; updateEnded() then asks the program to exit.
class TfrmMain : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmMain(const UpdateManifest& manifest, QWidget* parent = nullptr);
    ~TfrmMain() override;

    /// Reads the command line (program name first) and builds the wizard, or
    /// shows why it cannot and gives null: the program then exits.
    static std::unique_ptr<TfrmMain> create(const QStringList& arguments);

    void ShowStep(int step);
    void FinishUpdate();

    [[nodiscard]] bool cancelled() const { return usCancel; }
    [[nodiscard]] bool hasDownloaded() const { return FHasDown; }
    [[nodiscard]] FileDownloader* downloader() const { return m_downloader; }
    [[nodiscard]] ProcessStopper* stopper() const { return m_stopper; }

signals:
    /// The update is over (done, failed or cancelled); the program exits.
    void updateEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void actPrevExecute();
    void actNextExecute();
    void actCancelExecute();
    void bindButton(QAction* action, class QPushButton* button);

    bool prepareStaging();
    [[nodiscard]] QString deliveryFolder() const;
    void downloadNext();
    void askRetry();
    void onWorkBegin(qint64 expected);
    void onWork(qint64 received);
    void onFileFinished(bool ok, const QString& error, qint64 received);
    void onProcessesStopped(const QList<qint64>& failed);
    void endUpdate();

    std::unique_ptr<Ui::TfrmMain> ui;
    QAction* actPrev;
    QAction* actNext;
    QAction* actCancel;
    FileDownloader* m_downloader;
    ProcessStopper* m_stopper;

    UpdateManifest m_manifest;
    QString FCaller;
    QString FTitle;
    QString FDescText;
    QString FFinishText;
    QString FRemoteLocation;
    QString FLocalLocation;
    QString FRunAfterDone;
    QStringList FFiles;
    int FFileCount = 0;
    qint64 FTotalSize = 0;
    qint64 awCount = 0;
    bool usCancel = false;
    bool FHasDown = false;

    QString m_folder; // the updater's own folder, where it works

    // Every pass downloads into this private folder; the files reach
    // LocalLocation only after all of them arrived and were checked.
    std::unique_ptr<QTemporaryDir> m_staging;
    int m_current = -1; // index of the file being fetched
    bool m_finishing = false; // FinishUpdate has begun
    bool m_ended = false;
};
