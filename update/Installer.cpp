#include "update/Installer.h"

#include "update/UpdateManifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace installer
{
namespace
{

const QString stagedSuffix = QStringLiteral(".mtupdate-new");
const QString backupSuffix = QStringLiteral(".mtupdate-old");

QString copyFailed(const QString& file)
{
    return QStringLiteral("不能复制文件：“") + file + QStringLiteral("”，程序没有更新。");
}

QString checkFailed(const QString& file)
{
    return QStringLiteral("文件校验失败：“") + file + QStringLiteral("”，程序没有更新。");
}

QString startFailed(const QString& program)
{
    return QStringLiteral("不能启动程序：“") + program + QStringLiteral("”");
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo ia(a);
    const QFileInfo ib(b);
    if (!ia.exists() || !ib.exists())
        return false;
    return ia.canonicalFilePath() == ib.canonicalFilePath();
}

QString callerFolder(const QString& caller)
{
    if (caller.trimmed().isEmpty() || QDir::isRelativePath(caller))
        return {};
    return QFileInfo(caller).absolutePath();
}

struct Placement {
    QString source;
    QString target;
    bool staged = false;
    bool hadOld = false;
    bool placed = false;
};

void undo(QList<Placement>& placements)
{
    for (Placement& p : placements) {
        if (p.placed) {
            QFile::remove(p.target);
            if (p.hadOld)
                QFile::rename(p.target + backupSuffix, p.target);
        }
        if (p.staged)
            QFile::remove(p.target + stagedSuffix);
    }
}

} // namespace

void clearFileAttributes(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.isSymLink() || info.isHidden())
            continue;
        const QFileDevice::Permissions permissions = info.permissions();
        if (!(permissions & QFileDevice::WriteOwner))
            QFile::setPermissions(info.filePath(), permissions | QFileDevice::WriteOwner);
    }
}

bool matchesEntry(const QString& file, const UpdateFileEntry& entry)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() != entry.size)
        return false;
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&f))
        return false;
    return hash.result().toHex().toUpper() == entry.md5;
}

bool verifyDownloads(const UpdateManifest& manifest, QString* error)
{
    for (const UpdateFileEntry& entry : manifest.files) {
        const QString file = manifest.localFile(entry);
        if (!matchesEntry(file, entry)) {
            *error = checkFailed(file);
            return false;
        }
    }
    return true;
}

bool installFiles(const UpdateManifest& manifest, QString* error)
{
    if (!verifyDownloads(manifest, error))
        return false;
    const QString folder = callerFolder(manifest.caller);
    if (folder.isEmpty()) {
        *error = copyFailed(manifest.caller);
        return false;
    }

    QList<Placement> placements;
    for (const UpdateFileEntry& entry : manifest.files) {
        Placement p;
        p.source = manifest.localFile(entry);
        p.target = QDir::cleanPath(folder + QLatin1Char('/') + entry.path);
        // Downloaded straight into place: nothing to copy.
        if (sameFile(p.source, p.target))
            continue;
        placements.append(p);
    }

    // First a full copy of every file beside its target, so that a failure
    // (a full disk, a folder that cannot be made) changes nothing.
    for (Placement& p : placements) {
        const QString staged = p.target + stagedSuffix;
        QFile::remove(staged);
        const QFileInfo target(p.target);
        if (!QDir().mkpath(target.absolutePath()) || !QFile::copy(p.source, staged)) {
            QFile::remove(staged);
            undo(placements);
            *error = copyFailed(p.target);
            return false;
        }
        p.staged = true;
        const QFileDevice::Permissions permissions
            = target.exists() ? target.permissions() : QFileInfo(p.source).permissions();
        QFile::setPermissions(staged, permissions | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    }

    // Then every target is swapped for its copy; the old files are kept
    // until all are in place.
    for (Placement& p : placements) {
        p.hadOld = QFileInfo::exists(p.target);
        if (p.hadOld) {
            QFile::remove(p.target + backupSuffix);
            if (!QFile::rename(p.target, p.target + backupSuffix)) {
                p.hadOld = false;
                undo(placements);
                *error = copyFailed(p.target);
                return false;
            }
        }
        if (!QFile::rename(p.target + stagedSuffix, p.target)) {
            if (p.hadOld)
                QFile::rename(p.target + backupSuffix, p.target);
            p.hadOld = false;
            undo(placements);
            *error = copyFailed(p.target);
            return false;
        }
        p.staged = false;
        p.placed = true;
    }
    for (const Placement& p : std::as_const(placements)) {
        if (p.hadOld)
            QFile::remove(p.target + backupSuffix);
    }
    return true;
}

bool startCaller(const QString& caller, QString* error)
{
    const QString folder = callerFolder(caller);
    if (folder.isEmpty() || !QProcess::startDetached(caller, {}, folder)) {
        *error = startFailed(caller);
        return false;
    }
    return true;
}

bool runCommandLine(const UpdateManifest& manifest, QString* error)
{
    QStringList words = QProcess::splitCommand(manifest.runAfterDone);
    if (words.isEmpty()) {
        *error = startFailed(manifest.runAfterDone);
        return false;
    }
    if (!verifyDownloads(manifest, error))
        return false;
    const QString program = words.takeFirst();
    const QFileInfo info(program);

    // A downloaded installer arrives without a run bit; it was checked above.
    for (const UpdateFileEntry& entry : manifest.files) {
        if (sameFile(program, manifest.localFile(entry))) {
            QFile::setPermissions(program, info.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
            break;
        }
    }
    const QString workingFolder = info.isAbsolute() ? info.absolutePath() : QDir::currentPath();
    if (!QProcess::startDetached(program, words, workingFolder)) {
        *error = startFailed(manifest.runAfterDone);
        return false;
    }
    return true;
}

} // namespace installer
