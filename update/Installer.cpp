#include "update/Installer.h"

#include "update/UpdateManifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <unistd.h>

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

QString outsideFolder(const QString& file)
{
    return QStringLiteral("文件“") + file + QStringLiteral("”不在目标文件夹中，程序没有更新。");
}

QString programOutside(const QString& program)
{
    return QStringLiteral("更新命令的程序“") + program + QStringLiteral("”不在程序文件夹中，没有运行。");
}

QString withSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

/// True when the canonical path `path` is `root` or lies below it.
bool isWithin(const QString& path, const QString& root)
{
    return !path.isEmpty() && !root.isEmpty() && (path == root || path.startsWith(withSlash(root)));
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo ia(a);
    const QFileInfo ib(b);
    if (!ia.exists() || !ib.exists())
        return false;
    return ia.canonicalFilePath() == ib.canonicalFilePath();
}

struct Placement {
    QString source;
    QString target;
    bool staged = false;
    bool hadOld = false;
    bool placed = false;
};

/// rename(2): replaces `to` in one step, as QFile::rename does not.
bool replaceFile(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

/// Keeps the old file under the backup name as a second link to it (a copy
/// where links are not possible). The old name itself stays until the new
/// file replaces it, so a program running from it is still seen under its
/// own name afterwards ("… (deleted)").
bool keepBackup(const QString& target)
{
    const QString backup = target + backupSuffix;
    QFile::remove(backup);
    return ::link(QFile::encodeName(target).constData(), QFile::encodeName(backup).constData()) == 0
        || QFile::copy(target, backup);
}

void undo(QList<Placement>& placements)
{
    for (Placement& p : placements) {
        if (p.placed) {
            if (p.hadOld)
                replaceFile(p.target + backupSuffix, p.target);
            else
                QFile::remove(p.target);
        } else if (p.hadOld) {
            QFile::remove(p.target + backupSuffix);
        }
        if (p.staged)
            QFile::remove(p.target + stagedSuffix);
    }
}

} // namespace

bool isSystemFolder(const QString& folder)
{
    // Folders of the system and of everyone: never a program's own folder.
    static const QStringList exact { QStringLiteral("/"), QStringLiteral("/bin"), QStringLiteral("/sbin"),
        QStringLiteral("/lib"), QStringLiteral("/lib32"), QStringLiteral("/lib64"), QStringLiteral("/libx32"),
        QStringLiteral("/usr"), QStringLiteral("/usr/lib"), QStringLiteral("/usr/lib32"), QStringLiteral("/usr/lib64"),
        QStringLiteral("/usr/libexec"), QStringLiteral("/usr/local"), QStringLiteral("/usr/local/bin"),
        QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/local/lib"), QStringLiteral("/usr/share"),
        QStringLiteral("/usr/games"), QStringLiteral("/usr/include"), QStringLiteral("/opt"), QStringLiteral("/home"),
        QStringLiteral("/root"), QStringLiteral("/tmp"), QStringLiteral("/var"), QStringLiteral("/var/lib"),
        QStringLiteral("/var/tmp"), QStringLiteral("/srv"), QStringLiteral("/mnt"), QStringLiteral("/media"),
        QStringLiteral("/run") };
    // Folders whose every subfolder belongs to the system.
    static const QStringList trees { QStringLiteral("/bin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
        QStringLiteral("/usr/sbin"), QStringLiteral("/etc"), QStringLiteral("/boot"), QStringLiteral("/dev"),
        QStringLiteral("/proc"), QStringLiteral("/sys") };
    const QString clean = QDir::cleanPath(folder);
    // Compared as given and with every link resolved (/bin is a link to
    // /usr/bin on Debian).
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    for (const QString& path : { clean, canonical }) {
        if (path.isEmpty())
            continue;
        if (exact.contains(path))
            return true;
        for (const QString& tree : trees) {
            if (isWithin(path, tree))
                return true;
        }
    }
    return false;
}

QString systemFolderMessage(const QString& folder)
{
    return QStringLiteral("程序文件夹“") + folder + QStringLiteral("”是系统文件夹，程序没有更新。");
}

QString callerFolder(const QString& caller)
{
    if (caller.trimmed().isEmpty() || QDir::isRelativePath(caller))
        return {};
    const QString folder = QFileInfo(caller).absolutePath();
    return isSystemFolder(folder) ? QString() : folder;
}

bool staysInside(const QString& folder, const QString& relativePath)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || !isSafeRelativePath(relativePath))
        return false;
    QString current = withSlash(QDir::cleanPath(folder));
    const QStringList steps = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& step : steps) {
        current += step;
        const QFileInfo info(current);
        if (!info.exists() && !info.isSymLink())
            return true; // from here on everything is made new
        // A link that leads nowhere resolves to nothing and is refused too.
        if (!isWithin(info.canonicalFilePath(), root))
            return false;
        current += QLatin1Char('/');
    }
    return true;
}

void clearFileAttributes(const UpdateManifest& manifest)
{
    const QString folder = callerFolder(manifest.caller);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    for (const UpdateFileEntry& entry : manifest.files) {
        if (!staysInside(folder, entry.path))
            continue;
        const QFileInfo info(withSlash(folder) + entry.path);
        if (info.isSymLink() || !info.isFile() || info.isHidden())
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

bool placeFiles(
    const QList<UpdateFileEntry>& files, const QString& sourceFolder, const QString& targetFolder, QString* error)
{
    const QString folder = QDir::cleanPath(targetFolder);
    if (targetFolder.isEmpty() || !QDir().mkpath(folder)) {
        *error = copyFailed(targetFolder);
        return false;
    }

    QList<Placement> placements;
    for (const UpdateFileEntry& entry : files) {
        Placement p;
        p.source = sourceFolder.isEmpty() ? entry.path : withSlash(sourceFolder) + entry.path;
        p.target = QDir::cleanPath(folder + QLatin1Char('/') + entry.path);
        // Checked for every file before the first one changes anything.
        if (!staysInside(folder, entry.path)) {
            *error = outsideFolder(p.target);
            return false;
        }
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
        if (p.hadOld && !keepBackup(p.target)) {
            p.hadOld = false;
            undo(placements);
            *error = copyFailed(p.target);
            return false;
        }
        if (!replaceFile(p.target + stagedSuffix, p.target)) {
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

bool installFiles(const UpdateManifest& manifest, QString* error)
{
    if (!verifyDownloads(manifest, error))
        return false;
    const QString folder = callerFolder(manifest.caller);
    if (folder.isEmpty()) {
        const QString given = QFileInfo(manifest.caller).absolutePath();
        *error = !QDir::isRelativePath(manifest.caller) && isSystemFolder(given) ? systemFolderMessage(given)
                                                                                 : copyFailed(manifest.caller);
        return false;
    }
    return placeFiles(manifest.files, manifest.localFolder(), folder, error);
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

    // Whoever wrote the manifest names the program: only one inside the
    // caller's folder is run, found there without a search path.
    const QString named = words.takeFirst();
    const QString folder = callerFolder(manifest.caller);
    if (folder.isEmpty() && !QDir::isRelativePath(manifest.caller)
        && isSystemFolder(QFileInfo(manifest.caller).absolutePath())) {
        *error = systemFolderMessage(QFileInfo(manifest.caller).absolutePath());
        return false;
    }
    const QString root = QFileInfo(folder).canonicalFilePath();
    QString path = QDir::fromNativeSeparators(named);
    const bool climbs = path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
    if (!folder.isEmpty() && QDir::isRelativePath(path))
        path = withSlash(folder) + path;
    const QString program = QFileInfo(path).canonicalFilePath();
    if (folder.isEmpty() || climbs || !isWithin(program, root) || !QFileInfo(program).isFile()) {
        *error = programOutside(named);
        return false;
    }

    // A downloaded installer arrives without a run bit; it was checked above.
    for (const UpdateFileEntry& entry : manifest.files) {
        if (sameFile(program, manifest.localFile(entry))) {
            QFile::setPermissions(
                program, QFileInfo(program).permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
            break;
        }
    }
    if (!QProcess::startDetached(program, words, QFileInfo(program).absolutePath())) {
        *error = startFailed(manifest.runAfterDone);
        return false;
    }
    return true;
}

} // namespace installer
