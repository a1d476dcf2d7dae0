#pragma once

// Shared pieces of the service tests: the service account, a free port, a
// program folder and the desktops' way of connecting.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace dbhosttest
{

/// The account the test services run their server as.
inline const QString kServiceUser = QStringLiteral("sddbhost");

/// True when the tests can run a server: as root, with the account made
/// when missing.
inline bool prepareServiceUser(QString* why)
{
    if (::geteuid() != 0) {
        *why = QStringLiteral("the service tests run as root");
        return false;
    }
    if (::getpwnam(kServiceUser.toLocal8Bit().constData()))
        return true;
    const int rc = QProcess::execute(QStringLiteral("useradd"),
        { QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--shell"),
            QStringLiteral("/usr/sbin/nologin"), kServiceUser });
    if (rc != 0 && !::getpwnam(kServiceUser.toLocal8Bit().constData())) {
        *why = QStringLiteral("cannot create the account %1").arg(kServiceUser);
        return false;
    }
    return true;
}

inline uid_t serviceUid()
{
    const passwd* pw = ::getpwnam(kServiceUser.toLocal8Bit().constData());
    return pw ? pw->pw_uid : 0;
}

/// A TCP port on 127.0.0.1 that nothing listens on, never the service's own
/// 7788 nor the test server's 55432.
inline int freePort()
{
    for (;;) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return 0;
        const int port = probe.serverPort();
        if (port != 7788 && port != 55432)
            return port;
    }
}

/// Makes `dir` a program folder the service account can pass through, with
/// a setting.ini for a server on 127.0.0.1:`port`, the given `backup` lines
/// and further lines of section Install.
inline bool writeProgramFolder(
    const QTemporaryDir& dir, int port, const QString& backupLines, const QString& installLines = {})
{
    QFile::setPermissions(dir.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile ini(dir.filePath(QStringLiteral("setting.ini")));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QString text = QStringLiteral("[Install]\nServerPort=%1\nListenAddresses=127.0.0.1\nServiceUser=%2\n%4\n"
                                        "[Backup]\n%3\n")
                             .arg(port)
                             .arg(kServiceUser, backupLines, installLines);
    return ini.write(text.toUtf8()) > 0;
}

/// Opens the desktops' connection: PostgreSQL on 127.0.0.1, login sa.
inline QSqlDatabase connectAsDesktop(const QString& name, int port, const QString& password = QStringLiteral("tarvo"))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port);
    db.setDatabaseName(QStringLiteral("doverud"));
    db.setUserName(QStringLiteral("sa"));
    db.setPassword(password);
    db.open();
    return db;
}

inline void dropConnection(const QString& name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

/// The example setting.ini of the README's section on the service, as it
/// stands there (the indented lines from "[Install]" to the blank line).
inline QString readmeExample()
{
    QFile readme(qEnvironmentVariable("SD_SOURCE_DIR") + QStringLiteral("/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf(QStringLiteral("\n    [Install]\n"));
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(QStringLiteral("\n\n"), start + 1);
    QString example;
    for (const QString& line : text.mid(start + 1, end - start - 1).split(QLatin1Char('\n')))
        example += line.mid(4) + QLatin1Char('\n');
    return example;
}

inline QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace dbhosttest
