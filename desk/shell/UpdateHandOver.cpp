/*
 * Checks for a newer program version and hands the work to a separate updater process. CheckUpdate
 * drives it: the server address becomes a manifest URL, the manifest is fetched and parsed, files
 * already current are dropped from it, and decide compares the versions. All edits are made to the
 * document in memory; only a forced or accepted update writes it to disk, starts a copy of the
 * updater and ends the process. The saving must come before the start, because the updater
 * receives the path of the saved file. The only shared state is the replaceable end-of-process
 * handler.
 */
#include "desk/shell/UpdateHandOver.h"

#include "core/InstallSettings.h"
#include "core/MD5Ex.h"
#include "platform/AppPaths.h"
#include "platform/MessageBox.h"
#include "platform/UpdateAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QWidget>

#include <cstdlib>

namespace UpdateHandOver
{
namespace
{

std::function<void()>& endHandler()
{
    // Created at first use, so it can be set or asked for at any point of start-up.
    static std::function<void()> handler;
    return handler;
}

QString folderWithSlash(const QString& folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    // An empty folder stays empty; adding the slash would turn it into the root directory.
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

/// A listed path that stays inside the program folder ('\' allowed).
bool insideFolder(const QString& path)
{
    const QString p = QDir::fromNativeSeparators(path.trimmed());
    if (p.isEmpty() || p.startsWith(QLatin1Char('/')) || (p.size() > 1 && p.at(1) == QLatin1Char(':')))
        return false;
    const QStringList steps = p.split(QLatin1Char('/'));
    // Steps are compared whole, so "a/../b" is refused while "a..b/c" passes.
    return !steps.contains(QStringLiteral(".."));
}

Outcome outcomeOf(UpdaterStart started)
{
    switch (started) {
    case UpdaterStart::Started:
        return Outcome::HandedOver;
    case UpdaterStart::Missing:
        return Outcome::UpdaterMissing;
    case UpdaterStart::Failed:
        break;
    }
    return Outcome::UpdaterFailed;
}

bool isFileHash(const QString& fileName, const QString& md5)
{
    try {
        // The texts must match exactly, letter case included. A file that cannot be read counts as
        // different and so stays in the manifest for the updater.
        return MD5DigestToHex(MD5OfFile(fileName)) == md5;
    } catch (...) {
        return false;
    }
}

} // namespace

QVersionNumber ownVersion()
{
    return QVersionNumber(STOCKDESK_VERSION_MAJOR, STOCKDESK_VERSION_MINOR, STOCKDESK_VERSION_PATCH);
}

QVersionNumber manifestVersion(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    qsizetype suffix = 0;
    // suffix receives the position where parsing stopped. "1.3.0" stops at 5, its full length, and
    // is accepted; "1.3.0b" also stops at 5 but has 6 characters, so it gives a null version.
    const QVersionNumber v = QVersionNumber::fromString(t, &suffix);
    if (v.isNull() || suffix != t.size())
        return {};
    return v;
}

Decision decide(const QVersionNumber& own, const QString& version, const QString& forceVersion)
{
    // Tested first, so a forced update outranks an offered one. With own 1.2.0, a force version of
    // 1.3.0 gives Forced; a force version of 1.2.0 with version 1.10.0 gives Offered, since 10 is
    // greater than 2 as a number.
    const QVersionNumber force = manifestVersion(forceVersion);
    if (!force.isNull() && QVersionNumber::compare(own, force) < 0)
        return Decision::Forced;
    const QVersionNumber offered = manifestVersion(version);
    if (!offered.isNull() && QVersionNumber::compare(offered, own) > 0)
        return Decision::Offered;
    return Decision::None;
}

QUrl manifestUrl(const QString& baseAddress)
{
    QString base = baseAddress.trimmed();
    // The manifest path begins with a slash of its own, so those at the end of the base are cut
    // off to avoid a doubled one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty())
        return {};
    const QUrl url(base + QLatin1String(kManifestPath), QUrl::StrictMode);
    if (!platform::isAllowedUpdateUrl(url))
        return {};
    return url;
}

QByteArray fetch(const QUrl& url, QString* error)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "text/html, */*");
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Mozilla/3.0 (compatible; Indy Library)"));
    // A transfer that stands still for 15 seconds is aborted. That also emits finished, so the
    // wait below ends even when the server goes silent.
    request.setTransferTimeout(15000);
    // A redirect is followed only to an address the update check accepts.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        // A redirect target may be relative, so it is resolved against the current address before
        // it is judged. Under this policy the request goes on only after redirectAllowed.
        if (platform::isAllowedUpdateUrl(reply->url().resolved(target)))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that is already finished would not signal again, and the loop would wait forever.
    // User input is held back meanwhile, so the login button cannot start a second check during
    // the first.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QByteArray body;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status >= 400) {
        if (error)
            *error = reply->errorString();
    } else {
        body = reply->readAll();
    }
    reply->deleteLater();
    return body;
}

int dropCurrentFiles(QDomDocument& manifest, const QString& programFolder)
{
    const QString folder = folderWithSlash(programFolder);
    QDomElement files = manifest.documentElement().firstChildElement(QStringLiteral("Files"));
    if (files.isNull())
        return 0;
    // The children are collected before anything is removed, because a removed element no longer
    // leads to its next sibling.
    QList<QDomElement> children;
    for (QDomElement e = files.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        children << e;
    int dropped = 0;
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        const QDomElement& child = children.at(i);
        const QString path = child.firstChildElement(QStringLiteral("Path")).text();
        if (!insideFolder(path))
            continue; // left for the updater, which refuses it
        const QString local = folder + QDir::fromNativeSeparators(path.trimmed());
        // Both conditions must hold: a missing file or a different hash keeps the entry, which is
        // what the updater then has to fetch.
        if (QFileInfo(local).isFile() && isFileHash(local, child.firstChildElement(QStringLiteral("MD5")).text())) {
            files.removeChild(child);
            ++dropped;
        }
    }
    return dropped;
}

void setElementText(QDomDocument& manifest, const QString& name, const QString& text)
{
    QDomElement root = manifest.documentElement();
    QDomElement e = root.firstChildElement(name);
    if (e.isNull()) {
        e = manifest.createElement(name);
        root.appendChild(e);
    }
    // Every old child node goes, so the element ends up with exactly one text node whatever it
    // held before.
    while (!e.firstChild().isNull())
        e.removeChild(e.firstChild());
    e.appendChild(manifest.createTextNode(text));
}

QString elementText(const QDomDocument& manifest, const QString& name)
{
    return manifest.documentElement().firstChildElement(name).text();
}

QString saveManifest(const QDomDocument& manifest, const QString& programFolder)
{
    const QString path = folderWithSlash(programFolder) + QLatin1String(kManifestFile);
    // QSaveFile writes to a temporary file and replaces the target only on commit. A write error
    // makes commit fail, which leaves an earlier manifest intact and returns an empty path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray bytes = manifest.toByteArray(1);
    // The declaration is added only when the fetched document brought none along, so it cannot
    // appear twice.
    if (!bytes.startsWith("<?xml"))
        bytes.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    file.write(bytes);
    return file.commit() ? path : QString();
}

UpdaterStart startUpdater(const QString& programFolder, const QString& manifestFile)
{
    const QString folder = folderWithSlash(programFolder);
    const QString updater = folder + QLatin1String(kUpdaterFile);
    const QString copy = folder + QLatin1String(kUpdaterCopy);
    if (!QFileInfo(updater).isFile())
        return UpdaterStart::Missing;
    // QFile::copy does not overwrite, so the copy of an earlier update has to go first. If it
    // cannot be removed, nothing is started.
    if (QFileInfo::exists(copy) && !QFile::remove(copy))
        return UpdaterStart::Failed;
    if (!QFile::copy(updater, copy))
        return UpdaterStart::Failed;
    // The copy takes over the updater's permissions plus read and execute for the owner, so it can
    // be started even where the installed file lacks the execute bit.
    QFile::setPermissions(copy, QFile::permissions(updater) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    // The manifest path goes as one argument, blanks and all.
    return QProcess::startDetached(copy, { manifestFile }, folder) ? UpdaterStart::Started : UpdaterStart::Failed;
}

QString forcedUpdateFailureText(UpdaterStart why, const QString& programFolder)
{
    const QString updater = QDir::toNativeSeparators(folderWithSlash(programFolder) + QLatin1String(kUpdaterFile));
    // Any reason other than Missing is worded as an updater that does not start.
    const QString what = why == UpdaterStart::Missing ? QStringLiteral("找不到升级程序：")
                                                      : QStringLiteral("升级程序无法启动：");
    return QStringLiteral("本程序必须升级后才能使用，但") + what + QLatin1Char('\n') + updater
        + QStringLiteral("\n请重新安装本程序，或与系统管理员联系。程序将退出！");
}

void endProcess()
{
    // An installed handler returns to the caller, which is why CheckUpdate still has a result to
    // give after calling this.
    if (const auto& handler = endHandler()) {
        handler();
        return;
    }
    // _Exit runs no destructors and no exit handlers, so the program's orderly shutdown is
    // skipped.
    std::_Exit(-1);
}

void setEndProcessHandler(std::function<void()> handler)
{
    endHandler() = std::move(handler);
}

Outcome CheckUpdate(QWidget* logbtn)
{
    try {
        const InstallSettings install = LoadInstallSettings();
        const QUrl url = manifestUrl(install.UpdateServer);
        if (url.isEmpty())
            return Outcome::NoServer;
        const QByteArray body = fetch(url);
        QDomDocument manifest;
        // An unreachable server, an empty answer and a text that is not XML all end here, and the
        // login goes on.
        if (body.isEmpty() || !manifest.setContent(body) || manifest.documentElement().isNull())
            return Outcome::Failed;

        const QString folder = platform::programFolder();
        dropCurrentFiles(manifest, folder);
        // Caller is the full path of the running program and LocalLocation the staging folder;
        // both are stored in the manifest, which is how they reach the updater.
        setElementText(manifest, QStringLiteral("Caller"), QCoreApplication::applicationFilePath());
        setElementText(
            manifest, QStringLiteral("LocalLocation"), folderWithSlash(folder) + QLatin1String(kStagingFolder));
        const QString versionText = elementText(manifest, QStringLiteral("VersionText"));

        switch (decide(ownVersion(), elementText(manifest, QStringLiteral("Version")),
            elementText(manifest, QStringLiteral("ForceVersion")))) {
        case Decision::None:
            return Outcome::UpToDate;
        case Decision::Forced: {
            // The program ends whatever happens; when the updater does not
            // take over, the user is told why and what to do, or the
            // program would end at every login without a word.
            UpdaterStart started = UpdaterStart::Failed;
            try {
                const QString saved = saveManifest(manifest, folder);
                // An empty path means the manifest was not saved. started then keeps its initial
                // Failed, and the updater is not run without its input.
                if (!saved.isEmpty())
                    started = startUpdater(folder, saved);
            } catch (...) {
            }
            if (started != UpdaterStart::Started) {
                // The message has its own try block, so a failure to show it cannot keep the
                // process from ending.
                try {
                    platform::messageBox(nullptr, QStringLiteral("警告"), forcedUpdateFailureText(started, folder),
                        platform::MsgIcon::Warning);
                } catch (...) {
                }
            }
            endProcess();
            return outcomeOf(started);
        }
        case Decision::Offered:
            break;
        }
        // The manifest's VersionText is the whole text of the question. Any answer but OK leaves
        // the files on disk untouched.
        if (platform::messageBox(nullptr, QStringLiteral("升级提示"), versionText, platform::MsgIcon::Question,
                QMessageBox::Ok | QMessageBox::Cancel)
            != QMessageBox::Ok)
            return Outcome::Declined;
        UpdaterStart started = UpdaterStart::Failed;
        try {
            const QString saved = saveManifest(manifest, folder);
            // Disabled before the updater starts, so the login cannot be pressed again while the
            // hand-over runs.
            if (logbtn)
                logbtn->setEnabled(false);
            if (!saved.isEmpty())
                started = startUpdater(folder, saved);
            if (started != UpdaterStart::Started)
                platform::messageBox(nullptr, QStringLiteral("警告"), QStringLiteral("\r失败，请重新下载安装!!\r"),
                    platform::MsgIcon::Warning);
        } catch (...) {
        }
        // Once the user has accepted, the process ends even if the updater did not start; the
        // warning above has then been given first.
        endProcess();
        return outcomeOf(started);
    } catch (...) {
        return Outcome::Failed;
    }
}

} // namespace UpdateHandOver
