#pragma once

#include <QDialog>

#include <memory>

namespace Ui
{
class TLoginForm;
}
class QComboBox;
class QLineEdit;

/// The login box. Each press of the login button first checks for a program
/// update (which may hand over to the updater and end the program); then the
/// box closes with OK when a user name and a password were given. The
/// account itself is checked afterwards by Canpass.
class TLoginForm : public QDialog
{
    Q_OBJECT
public:
    explicit TLoginForm(QWidget* parent = nullptr);
    ~TLoginForm() override;

    /// Fills the user names (the first one chosen) and empties the password.
    void prepare(const QStringList& userNames);

    /// The account check after the box closed with OK: the account must
    /// exist with that password and not be in use by another running copy.
    /// On success the login globals, privileges, company information and
    /// virtual-stock settings are loaded and "登录" is logged. A duplicate
    /// login tells the program to end (`duplicate()`).
    bool Canpass();
    /// True when the last Canpass refused the account as in use elsewhere.
    [[nodiscard]] bool duplicate() const { return m_duplicate; }

    [[nodiscard]] QComboBox* userBox() const;
    [[nodiscard]] QLineEdit* passwordEdit() const;

    /// The seconds within which another copy's stamp makes a login a
    /// duplicate.
    static constexpr int kDuplicateSeconds = 10;

private slots:
    void LogbtnClick();
    void imgresetClick();

private:
    void CheckUpdate();

    std::unique_ptr<Ui::TLoginForm> ui;
    QString m_userName;
    QString m_passwordHash;
    bool m_duplicate = false;
};

extern TLoginForm* LoginForm;
