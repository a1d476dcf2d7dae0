#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui
{
class TChoseOptionForm;
}
class QButtonGroup;

/// The option picker: the caller clears the options, adds its own texts,
/// shows it modally and, after OK, reads the chosen index from `choseitem`.
/// The close icon gives Cancel.
class TChoseOptionForm : public QDialog
{
    Q_OBJECT
public:
    explicit TChoseOptionForm(QWidget* parent = nullptr);
    ~TChoseOptionForm() override;

    void ClearOptions();
    void addOption(const QString& text);
    void addOptions(const QStringList& texts);
    [[nodiscard]] QStringList options() const;
    /// The index of the option selected now (-1 when none).
    [[nodiscard]] int selectedIndex() const;
    void selectOption(int index);

    /// The index (from 0) of the option chosen with OK; -1 after creation.
    int choseitem = -1;

    /// The usual call: clears, fills, shows; the chosen index or -1 when
    /// cancelled.
    static int choose(const QStringList& texts);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void btnsubmitClick();

private:
    void FormCreate();
    void FormShow();

    std::unique_ptr<Ui::TChoseOptionForm> ui;
    QButtonGroup* m_group = nullptr;
};

extern TChoseOptionForm* ChoseOptionForm;
