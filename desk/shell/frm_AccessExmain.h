#pragma once

#include "core/db/ConnectionSettings.h"

#include <QDialog>

#include <memory>

namespace Ui
{
class TfrmConset;
}

/// The database connection dialog, shown at start-up when the settings in
/// setting.ini do not lead to the database. The user chooses the embedded
/// database file or a database server and its login; the dialog connects the
/// program's main connection with them and, once connected, saves them in
/// setting.ini and closes with OK. Start-up then goes on on that connection.
class TfrmConset : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmConset(QWidget* parent = nullptr);
    ~TfrmConset() override;

    /// Why the connection at start-up failed, shown under the fields.
    void setReason(const QString& text);
    /// A connection that failed with the driver's text `driverText`: the
    /// dialog says in plain words what failed (failureInWords) and the
    /// driver's own text goes to the day log of the program folder.
    void setFailure(const QString& driverText);

    /// What failed, in the user's words, from the text of a failed
    /// connection: the server was not reached, it refused the login, the
    /// database is missing on it, or the database file cannot be opened. A
    /// text of our own (Chinese) is kept as it is; anything else reads as a
    /// failed connection.
    static QString failureInWords(const QString& driverText);

    /// The settings the dialog connected with (valid after OK).
    [[nodiscard]] const ConnectionSettings& connected() const { return m_connected; }

    /// The port of the private database server, added to a server typed
    /// without one.
    static constexpr int kServerPort = 7788;
    /// The server as it is tried and saved: trimmed, with ",7788" added when
    /// no port is given (database servers only).
    static QString serverWithPort(DbBackend backend, const QString& typed);
    /// Said when the typed password holds characters the stored form cannot
    /// keep (beyond Latin-1, such as Chinese).
    static inline const QString kPasswordCharsMessage
        = QStringLiteral("数据库密码不能含有中文等西文以外的字符，请重新输入。");

private slots:
    void btnLoginClick();
    void btnCancelClick();
    void providerChanged();
    void browseClick();

private:
    void FormCreate();
    [[nodiscard]] DbBackend chosenBackend() const;

    std::unique_ptr<Ui::TfrmConset> ui;
    ConnectionSettings m_connected;
};

extern TfrmConset* frmConset;
