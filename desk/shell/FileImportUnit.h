#pragma once

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui
{
class TFileImportFrm;
}

/// The file import box: the file is chosen by browsing only; "导入" checks
/// that the chosen file still exists.
class TFileImportFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TFileImportFrm(QWidget* parent = nullptr);
    ~TFileImportFrm() override;

    [[nodiscard]] QString fileName() const;
    void setFileName(const QString& file);

    /// Replaces the open-file dialog (tests); an empty function restores it.
    static void setFilePicker(std::function<QString(QWidget*)> picker);

private slots:
    void BrowserBtnClick();
    void ImportBtnClick();

private:
    std::unique_ptr<Ui::TFileImportFrm> ui;
};

extern TFileImportFrm* FileImportFrm;
