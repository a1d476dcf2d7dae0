/*
 * Works out which operating-system account the database server runs under and prepares files and
 * child processes for it. resolve() comes first and fills in the ids, the home folder and
 * switchUser, which is true only when the service itself runs as root. The other methods read
 * those fields: handOver() and handOverFile() change owners through chownOne(), while childSetup()
 * and environment() supply what a new process needs. With switchUser false, ownership and user ids
 * are left as they are.
 */
#include "dbhost/ServiceAccount.h"

#include <QDirIterator>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
QString systemError()
{
    // errno holds the reason only until another call changes it, so this must be asked for right
    // after the failing call.
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool chownOne(const QString& path, uid_t uid, gid_t gid, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {
    };
    // lstat looks at a symbolic link itself, which matches the lchown below; stat would compare
    // the owner of the link's target.
    if (::lstat(native.constData(), &st) != 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, systemError());
        return false;
    }
    if (st.st_uid == uid && st.st_gid == gid)
        return true;
    if (::lchown(native.constData(), uid, gid) != 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, systemError());
        return false;
    }
    return true;
}
} // namespace

std::optional<ServiceAccount> ServiceAccount::resolve(const QString& configuredName, QString* error)
{
    ServiceAccount account;
    const bool asRoot = ::geteuid() == 0;
    struct passwd pw {
    };
    struct passwd* found = nullptr;
    char buffer[4096];
    int rc = 0;
    if (asRoot) {
        const QByteArray name = configuredName.toLocal8Bit();
        rc = ::getpwnam_r(name.constData(), &pw, buffer, sizeof buffer, &found);
    } else {
        rc = ::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &found);
    }
    // A name that is not found gives rc 0 with a null result, so both have to be checked.
    if (rc != 0 || !found) {
        if (error)
            *error = QStringLiteral("service user %1 does not exist").arg(configuredName);
        return std::nullopt;
    }
    if (asRoot && pw.pw_uid == 0) {
        if (error)
            *error
                = QStringLiteral("service user %1 is root; the database server cannot run as root").arg(configuredName);
        return std::nullopt;
    }
    // The strings in pw point into the local buffer, so they are copied into the account before
    // this function returns.
    account.name = QString::fromLocal8Bit(pw.pw_name);
    account.uid = pw.pw_uid;
    account.gid = pw.pw_gid;
    account.home = QString::fromLocal8Bit(pw.pw_dir);
    account.switchUser = asRoot;
    return account;
}

bool ServiceAccount::handOver(const QString& path, QString* error) const
{
    if (!switchUser)
        return true;
    if (!chownOne(path, uid, gid, error))
        return false;
    // QDir::System also lists sockets and broken links. Without FollowSymlinks the walk does not
    // descend into linked folders.
    QDirIterator it(
        path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (!chownOne(it.next(), uid, gid, error))
            return false;
    }
    return true;
}

bool ServiceAccount::handOverFile(const QString& path, QString* error) const
{
    if (!switchUser)
        return true;
    return chownOne(path, uid, gid, error);
}

std::function<void()> ServiceAccount::childSetup() const
{
    // Plain copies are captured, so the returned function does not depend on this object still
    // existing.
    const bool doSwitch = switchUser;
    const uid_t u = uid;
    const gid_t g = gid;
    // Groups change before the user id, because after setuid the child has no right left to change
    // them. The mask 077 turns a file created with 0666 into 0600.
    return [doSwitch, u, g]() {
        ::setsid();
        ::umask(077);
        if (!doSwitch)
            return;
        // Only async-signal-safe calls here: this runs in the forked child.
        if (::setgroups(1, &g) != 0 || ::setgid(g) != 0 || ::setuid(u) != 0)
            ::_exit(127);
    };
}

QProcessEnvironment ServiceAccount::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (switchUser) {
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("USER"), name);
        env.insert(QStringLiteral("LOGNAME"), name);
    }
    // The server and its tools take their messages in plain English and need
    // no locale of the machine.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // libpq would take a password from this variable, so one set for the service is not passed on
    // to its children.
    env.remove(QStringLiteral("PGPASSWORD"));
    return env;
}
