#include "update/Installer.h"

#include "platform/AppPaths.h"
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

QString callerOutside(const QString& caller, const QString& folder)
{
    return QStringLiteral("要更新的程序“") + caller + QStringLiteral("”不在更新程序所在的文件夹“") + folder
        + QStringLiteral("”中，程序没有更新。");
}

QString localOutside(const QString& local, const QString& folder)
{
    return QStringLiteral("下载文件夹“") + local + QStringLiteral("”不在更新程序所在的文件夹“") + folder
        + QStringLiteral("”中，程序没有更新。");
}

QString noOwnFolder(const QString& folder)
{
    return QStringLiteral("更新程序所在的文件夹“") + folder + QStringLiteral("”不是程序自己的文件夹，程序没有更新。");
}

QString noCommand()
{
    return QStringLiteral("更新命令是空的，程序没有更新。");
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

/// Makes the folder `path` with its missing parents, noting each one made
/// in `made` (parents first).
bool makeFolders(const QString& path, QStringList& made)
{
    QStringList missing;
    for (QString folder = QDir::cleanPath(path); !QFileInfo::exists(folder);) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    for (const QString& folder : std::as_const(missing)) {
        if (!QDir().mkdir(folder))
            return false;
        made.append(folder);
    }
    return QFileInfo(path).isDir();
}

/// Removes the folders makeFolders made, the deepest first, as far as they
/// are empty.
void removeFolders(const QStringList& made)
{
    for (auto it = made.crbegin(); it != made.crend(); ++it)
        QDir().rmdir(*it);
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

QString resolvedPath(const QString& path)
{
    if (path.trimmed().isEmpty())
        return {};
    const QString absolute = QDir::isRelativePath(path) ? withSlash(QDir::currentPath()) + path : path;
    QString current = QStringLiteral("/");
    for (const QString& step : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("."))
            continue;
        if (step == QLatin1String("..")) {
            // `current` has no link left in it, so its parent is the real one.
            current = QFileInfo(current).path();
            continue;
        }
        const QString next = withSlash(current) + step;
        const QFileInfo info(next);
        if (info.isSymLink() || info.exists()) {
            current = info.canonicalFilePath();
            if (current.isEmpty())
                return {}; // a link that leads nowhere
        } else {
            current = next;
        }
    }
    return current;
}

QString ownFolder()
{
    return resolvedPath(platform::programFolder());
}

namespace
{

/// The program of a command line, resolved (a relative name is taken from
/// `root`), and its arguments; false with a message when it names nothing
/// or a program outside `root`.
bool commandProgram(
    const QString& commandLine, const QString& root, QString* program, QStringList* arguments, QString* error)
{
    QStringList words = QProcess::splitCommand(commandLine);
    if (words.isEmpty()) {
        *error = noCommand();
        return false;
    }
    // Whoever wrote the manifest names the program: only one inside the
    // updater's folder is run, found there without a search path.
    const QString named = words.takeFirst();
    QString path = QDir::fromNativeSeparators(named);
    const bool climbs = path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
    if (QDir::isRelativePath(path))
        path = withSlash(root) + path;
    *program = resolvedPath(path);
    if (climbs || *program == root || !isWithin(*program, root)) {
        *error = programOutside(named);
        return false;
    }
    *arguments = words;
    return true;
}

} // namespace

bool checkPlaces(const UpdateManifest& manifest, const QString& folder, QString* error)
{
    // Resolved first: a link or a ".." must not lead a path out of the
    // folder after it was compared.
    const QString root = resolvedPath(folder);
    if (root.isEmpty() || root == QLatin1String("/") || !QFileInfo(root).isDir()) {
        *error = noOwnFolder(folder);
        return false;
    }
    const QString local = resolvedPath(manifest.localLocation.isEmpty() ? QDir::currentPath() : manifest.localFolder());
    if (!isWithin(local, root)) {
        *error = localOutside(manifest.localLocation, root);
        return false;
    }
    const QString caller = resolvedPath(manifest.caller);
    if (caller.isEmpty() || QFileInfo(caller).path() != root || QFileInfo(caller).isDir()) {
        *error = callerOutside(manifest.caller, root);
        return false;
    }
    if (manifest.copyMode())
        return true;
    QString program;
    QStringList arguments;
    if (!commandProgram(manifest.runAfterDone, root, &program, &arguments, error))
        return false;
    // A program not there yet must be one of the files the update brings.
    if (QFileInfo::exists(program))
        return true;
    for (const UpdateFileEntry& entry : manifest.files) {
        if (resolvedPath(manifest.localFile(entry)) == program)
            return true;
    }
    *error = programOutside(QProcess::splitCommand(manifest.runAfterDone).value(0));
    return false;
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
    QStringList made;
    const auto fail = [&](const QString& target) {
        undo(placements);
        removeFolders(made);
        *error = copyFailed(target);
        return false;
    };
    for (Placement& p : placements) {
        const QString staged = p.target + stagedSuffix;
        QFile::remove(staged);
        const QFileInfo target(p.target);
        if (!makeFolders(target.absolutePath(), made) || !QFile::copy(p.source, staged)) {
            QFile::remove(staged);
            return fail(p.target);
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
            return fail(p.target);
        }
        if (!replaceFile(p.target + stagedSuffix, p.target))
            return fail(p.target);
        p.staged = false;
        p.placed = true;
    }
    for (const Placement& p : std::as_const(placements)) {
        if (p.hadOld)
            QFile::remove(p.target + backupSuffix);
    }
    return true;
}

bool installFiles(const UpdateManifest& manifest, const QString& folder, QString* error)
{
    if (!checkPlaces(manifest, folder, error) || !verifyDownloads(manifest, error))
        return false;
    return placeFiles(manifest.files, manifest.localFolder(), withSlash(resolvedPath(folder)), error);
}

bool startCaller(const QString& caller, const QString& folder, QString* error)
{
    const QString root = resolvedPath(folder);
    const QString program = resolvedPath(caller);
    if (root.isEmpty() || program.isEmpty() || QFileInfo(program).path() != root
        || !QProcess::startDetached(caller, {}, root)) {
        *error = startFailed(caller);
        return false;
    }
    return true;
}

bool runCommandLine(const UpdateManifest& manifest, const QString& folder, QString* error)
{
    if (!checkPlaces(manifest, folder, error) || !verifyDownloads(manifest, error))
        return false;
    QString program;
    QStringList arguments;
    if (!commandProgram(manifest.runAfterDone, resolvedPath(folder), &program, &arguments, error))
        return false;
    if (!QFileInfo(program).isFile()) {
        *error = startFailed(manifest.runAfterDone);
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
    if (!QProcess::startDetached(program, arguments, QFileInfo(program).absolutePath())) {
        *error = startFailed(manifest.runAfterDone);
        return false;
    }
    return true;
}

} // namespace installer
