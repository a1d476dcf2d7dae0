#pragma once

// Shared pieces of the shell's widget tests: a scripted stand-in for the
// modal loop that logs in through the real login box, and a few database
// helpers.

#include "core/GlobalUnit.h"
#include "core/MD5Ex.h"
#include "core/db/DBModal.h"
#include "desk/shell/LoginUnit.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPushButton>
#include <QStringList>

#include <functional>

/// Answers every modal show while it lives. A login box takes the next
/// queued user and password, types them and presses the login button (an
/// empty queue cancels); other dialogs go to the handler registered for
/// their objectName (none: Rejected). Every dialog shown is recorded.
class ModalScript
{
public:
    ModalScript()
    {
        platform::setModalHandler([this](QDialog* dialog) { return answer(dialog); });
    }
    ~ModalScript() { platform::setModalHandler({}); }
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    void login(const QString& user, const QString& password) { m_logins.append({ user, password }); }
    void on(const QString& objectName, std::function<int(QDialog*)> handler)
    {
        m_handlers[objectName] = std::move(handler);
    }
    [[nodiscard]] const QStringList& shown() const { return m_shown; }
    [[nodiscard]] int count(const QString& objectName) const { return int(m_shown.count(objectName)); }

private:
    int answer(QDialog* dialog)
    {
        m_shown << dialog->objectName();
        dialog->setResult(QDialog::Rejected);
        if (auto* box = qobject_cast<TLoginForm*>(dialog)) {
            if (m_logins.isEmpty())
                return QDialog::Rejected;
            const auto [user, password] = m_logins.takeFirst();
            box->userBox()->setCurrentIndex(box->userBox()->findText(user));
            if (box->userBox()->currentIndex() < 0) {
                box->userBox()->addItem(user);
                box->userBox()->setCurrentText(user);
            }
            box->passwordEdit()->setText(password);
            box->findChild<QPushButton*>(QStringLiteral("btnlogin"))->click();
            return box->result();
        }
        if (auto it = m_handlers.find(dialog->objectName()); it != m_handlers.end())
            return it.value()(dialog);
        return QDialog::Rejected;
    }

    QList<QPair<QString, QString>> m_logins;
    QMap<QString, std::function<int(QDialog*)>> m_handlers;
    QStringList m_shown;
};

/// Signs a user in as a login does: the id, the name "user<id>", the type
/// and the function and data privileges.
inline void signInUser(int id, int type, const QStringList& rules, const QStringList& dataRules)
{
    CurUserID = id;
    CurUserName = QStringLiteral("user%1").arg(id);
    CurUserType = type;
    CurUserRules = rules;
    CurUserDataRules = dataRules;
}

/// Nobody signed in: the login globals as at start, no type, no privileges.
inline void signOutUser()
{
    ResetLoginGlobals();
    CurUserType = 0;
    CurUserRules.clear();
    CurUserDataRules.clear();
}

/// Adds an active account; its UserID.
inline int addAccount(const QString& name, const QString& password, int userType = 0)
{
    auto* pool = DataModule1->DBOperate.get();
    pool->ExecAnSql(QStringLiteral("insert into UserAccount (UserName, UserPwd, UserType, OnlineStatus, AccountStatus, "
                                   "LoginTimes) values (:n, :p, :t, 0, 1, 0)"),
        { { QStringLiteral("n"), name }, { QStringLiteral("p"), MD5Hex(password) },
            { QStringLiteral("t"), userType } });
    return pool->GetSomeThing(QStringLiteral("UserAccount"), QStringLiteral("UserID"), QStringLiteral("UserName"), name)
        .toInt();
}

inline void grant(int userId, const QString& item)
{
    DataModule1->DBOperate->ExecAnSql(
        QStringLiteral("insert into UserPrivilege (UserID, Itemname, cnname) values (:u, :i, '')"),
        { { QStringLiteral("u"), userId }, { QStringLiteral("i"), item } });
}

/// The OperateName texts of the log, oldest first.
inline QStringList logTexts()
{
    QStringList texts;
    auto q = DataModule1->DBOperate->OpenDataset(QStringLiteral("select OperateName from OperationLog order by LogID"));
    for (q->First(); !q->Eof(); q->Next())
        texts << q->AsString(QStringLiteral("OperateName"));
    q->Close();
    return texts;
}
