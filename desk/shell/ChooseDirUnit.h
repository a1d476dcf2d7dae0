#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class TChooseDirform;
}
class QFileSystemModel;

/// The folder chooser: a drive (file system root) at the top, its folders
/// below; "选择" hands the selected folder back in `result`.
class TChooseDirform : public QDialog
{
    Q_OBJECT
public:
    explicit TChooseDirform(QWidget* parent = nullptr);
    ~TChooseDirform() override;

    /// The chosen folder (after OK).
    QString result;

    /// Selects `folder` in the list (its drive chosen first).
    void selectFolder(const QString& folder);
    /// The folder selected in the list now.
    [[nodiscard]] QString selectedFolder() const;

private slots:
    void btn1Click();
    void driveChanged(int index);

private:
    std::unique_ptr<Ui::TChooseDirform> ui;
    QFileSystemModel* m_model = nullptr;
};

extern TChooseDirform* ChooseDirform;
