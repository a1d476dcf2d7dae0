/*
 * Turns an empty database into one with base tables and an administrator account. The password
 * comes from the environment, by way of a held copy in memory, or else from a dialog that asks for
 * it twice. Either way it must pass the account rule before its MD5 hash goes to the schema
 * creation. Each way out without tables tells the user why and returns false.
 */
#include "desk/shell/FirstStart.h"

#include "core/MD5Ex.h"
#include "core/bll/AccountUnit.h"
#include "core/db/BaseSchema.h"
#include "core/db/DbConnection.h"
#include "platform/MessageBox.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <utility>

namespace {

/// Asks for the new administrator password twice; empty when cancelled.
QString askAdminPassword(const QString& adminName, QWidget* parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("AdminPasswordDialog"));
    dialog.setWindowTitle(QStringLiteral("新建数据库"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QStringLiteral("数据库是新的。请为管理员帐号“%1”设置登录密码：").arg(adminName), &dialog));
    auto* form = new QFormLayout;
    auto* first = new QLineEdit(&dialog);
    first->setObjectName(QStringLiteral("edtPassword"));
    first->setEchoMode(QLineEdit::Password);
    auto* second = new QLineEdit(&dialog);
    second->setObjectName(QStringLiteral("edtConfirm"));
    second->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("密码："), first);
    form->addRow(QStringLiteral("确认密码："), second);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The lambda captures locals by reference, which holds because showModal returns before they
    // go out of scope. The dialog is accepted only after all three checks pass; a failed one keeps
    // it open with the typed text.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        if (first->text().isEmpty()) {
            platform::messageBox(&dialog, QStringLiteral("提示"), QStringLiteral("密码不能为空!"),
                                 platform::MsgIcon::Warning);
            return;
        }
        if (first->text() != second->text()) {
            platform::messageBox(&dialog, QStringLiteral("提示"), QStringLiteral("两次输入的密码不一致!"),
                                 platform::MsgIcon::Warning);
            return;
        }
        // An empty text means the password is accepted; otherwise it is the reason to show.
        const QString refused = BLLAccount::PasswordError(first->text());
        if (!refused.isEmpty()) {
            platform::messageBox(&dialog, QStringLiteral("提示"), refused, platform::MsgIcon::Warning);
            return;
        }
        dialog.accept();
    });
    if (platform::showModal(&dialog) != QDialog::Accepted)
        return {};
    // Never empty here, since the OK handler refuses an empty password; the caller can thus read
    // an empty result as cancelled.
    return first->text();
}

// Holds the password between TakeAdminPasswordFromEnvironment and PrepareNewDatabase, which
// empties it on use.
QString& heldAdminPassword()
{
    static QString password;
    return password;
}

} // namespace

void TakeAdminPasswordFromEnvironment()
{
    // This runs at start and again from PrepareNewDatabase. The early return keeps the second call
    // from overwriting the held password with an empty one.
    if (!qEnvironmentVariableIsSet(kAdminPasswordVariable))
        return;
    // Copied before the variable is removed, as it cannot be read afterwards.
    heldAdminPassword() = qEnvironmentVariable(kAdminPasswordVariable);
    qunsetenv(kAdminPasswordVariable);
}

bool PrepareNewDatabase(DbConnection& connection, const QString& adminName, QWidget* parent)
{
    // A database with tables needs no password, so nothing is asked and the call counts as
    // success.
    if (!BaseSchema::isEmptyDatabase(connection))
        return true;
    // Does nothing if the variable was already taken at start; otherwise it is picked up here.
    TakeAdminPasswordFromEnvironment();
    // Used once: a later new database asks again.
    QString password = std::exchange(heldAdminPassword(), QString());
    // A variable that is set but empty also leads to the dialog.
    if (password.isEmpty())
        password = askAdminPassword(adminName, parent);
    if (password.isEmpty()) {
        platform::messageBox(parent, QStringLiteral("提示"),
                             QStringLiteral("没有设置管理员密码，数据库未创建，程序将退出。"),
                             platform::MsgIcon::Information);
        return false;
    }
    // The password from the environment meets the rule the dialog keeps.
    const QString refused = BLLAccount::PasswordError(password);
    if (!refused.isEmpty()) {
        platform::messageBox(parent, QStringLiteral("提示"), refused + QStringLiteral("，数据库未创建，程序将退出。"),
            platform::MsgIcon::Information);
        return false;
    }
    QString error;
    // Only the hash is handed over, made with the same MD5Hex the login applies to the typed
    // password, so the two can match.
    if (!BaseSchema::create(connection, adminName, MD5Hex(password), &error)) {
        platform::messageBox(parent, QStringLiteral("错误"), QStringLiteral("创建数据库表失败：%1").arg(error),
                             platform::MsgIcon::Error);
        return false;
    }
    return true;
}
