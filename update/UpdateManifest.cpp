/*
 * Turns manifest XML into an UpdateManifest and refuses the whole manifest at the first entry
 * whose path, size, checksum or address fails its check. readUpdateManifest() loads the bytes and
 * hands them to parseUpdateManifest(), which fills a local object and copies it out only on
 * success, so a refused manifest leaves the caller's object as it was.
 */
#include "update/UpdateManifest.h"

#include "platform/UpdateAddress.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

#include <QtNumeric>

namespace
{

QString childText(const QDomElement& parent, const QString& name)
{
    // An absent element reads as empty text.
    return parent.firstChildElement(name).text();
}

bool isMd5Hex(const QString& text)
{
    // "$" also matches before a final line break, so the text has to be trimmed before it comes
    // here.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return hex.match(text).hasMatch();
}

} // namespace

QString UpdateManifest::localFolder() const
{
    // The manifest gives the folder with its trailing separator; one is added
    // when it is missing so that the file always lands inside that folder.
    QString folder = localLocation;
    // "C:\app" becomes "C:/app/". Empty text stays empty, as a separator added to it would name
    // the root folder.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool isSafeRelativePath(const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    if (path.startsWith(QLatin1Char('/')))
        return false;
    // No slash is asked for after the colon, so "C:x" is refused as well as "C:/x".
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (drive.match(path).hasMatch())
        return false;
    const QStringList steps = path.split(QLatin1Char('/'));
    // Whole steps are compared: "a/../b" is refused, "a..b/c" is not. Backslashes are not split
    // on, so callers convert them first.
    for (const QString& step : steps) {
        if (step == QLatin1String(".."))
            return false;
    }
    // A path must name a file, not the folder itself.
    return !path.endsWith(QLatin1Char('/'));
}

ManifestReadResult parseUpdateManifest(const QByteArray& xml, UpdateManifest& out)
{
    QDomDocument doc;
    QString error;
    if (!doc.setContent(xml, &error))
        return { ManifestStatus::Unreadable, error };
    const QDomElement root = doc.documentElement();
    if (root.isNull())
        return { ManifestStatus::Unreadable, QStringLiteral("no root element") };

    UpdateManifest m;
    m.caller = childText(root, QStringLiteral("Caller"));
    m.title = childText(root, QStringLiteral("Title"));
    m.descText = childText(root, QStringLiteral("DescText"));
    m.finishText = childText(root, QStringLiteral("FinishText"));
    m.remoteLocation = childText(root, QStringLiteral("RemoteLocation"));
    m.localLocation = childText(root, QStringLiteral("LocalLocation"));
    m.runAfterDone = childText(root, QStringLiteral("RunAfterDone"));
    // Needs localLocation to be read already, and inserts it as written in the manifest, without
    // the separator changes of localFolder().
    m.runAfterDone.replace(QStringLiteral("%LocalLocation%"), m.localLocation, Qt::CaseInsensitive);

    const QDomElement files = root.firstChildElement(QStringLiteral("Files"));
    // Each child element is taken as a file whatever its tag name. Without a Files element the
    // loop does not run and the manifest is accepted with no files.
    for (QDomElement item = files.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
        UpdateFileEntry entry;
        entry.path = childText(item, QStringLiteral("Path"));
        entry.path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!isSafeRelativePath(entry.path))
            return { ManifestStatus::BadFormat, QStringLiteral("unsafe path: ") + entry.path };

        bool ok = false;
        entry.size = childText(item, QStringLiteral("Size")).trimmed().toLongLong(&ok, 10);
        // An absent or empty Size fails the conversion and is refused; zero is allowed, and so is
        // exactly 4 GiB.
        if (!ok || entry.size < 0 || entry.size > kMaxUpdateFileSize)
            return { ManifestStatus::BadFormat, QStringLiteral("bad size of ") + entry.path };
        qint64 total = 0;
        // The sum is tested before it is stored: four files of 4 GiB reach the 16 GiB limit and
        // pass, one more byte is refused.
        if (qAddOverflow(m.totalSize, entry.size, &total) || total > kMaxUpdateTotalSize)
            return { ManifestStatus::BadFormat, QStringLiteral("the files add up to too many bytes") };

        const QString md5 = childText(item, QStringLiteral("MD5")).trimmed();
        if (!isMd5Hex(md5))
            return { ManifestStatus::BadFormat, QStringLiteral("bad MD5 of ") + entry.path };
        entry.md5 = md5.toUpper().toLatin1();

        // Each file's own address counts: a path can change the host the
        // location names ("http://127.0.0.1" + ".example.com/x").
        const QUrl url(m.remoteUrl(entry));
        if (!platform::isAllowedUpdateUrl(url))
            return { ManifestStatus::InsecureAddress, m.remoteUrl(entry) };

        m.totalSize = total;
        m.files.append(entry);
    }
    out = m;
    return {};
}

ManifestReadResult readUpdateManifest(const QString& path, UpdateManifest& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { ManifestStatus::Unreadable, file.errorString() };
    return parseUpdateManifest(file.readAll(), out);
}
