#pragma once

#include <QList>
#include <QString>

struct UpdateManifest;
struct UpdateFileEntry;

/// The last steps of an update: checking what was downloaded, putting it in
/// place and starting the program that follows. Each returns false with a
/// message for the user in `error` when it did not succeed.
namespace installer
{

/// True for the root folder and the system's folders (/usr/bin, /etc, /tmp,
/// …): a caller directly in one of them has no program folder of its own.
bool isSystemFolder(const QString& folder);
/// What the user is told when the caller is in such a folder.
QString systemFolderMessage(const QString& folder);

/// The folder of `caller` (an absolute path), or empty text; empty also
/// when that folder is a system folder (isSystemFolder): nothing is copied
/// there and no program of it is run.
QString callerFolder(const QString& caller);

/// True when `relativePath` (with '/' separators) below `folder` stays
/// inside that folder: every part of it that already exists resolves,
/// symbolic links followed, to a place inside the folder. Parts that do not
/// exist yet are made later as plain folders and files.
bool staysInside(const QString& folder, const QString& relativePath);

/// Makes each listed file in the caller's folder writable by its owner, so
/// that the copy can replace files that were read-only. Only the listed
/// files are touched; hidden files and links are left as they are.
void clearFileAttributes(const UpdateManifest& manifest);

/// True when `file` holds exactly the listed size and MD5.
bool matchesEntry(const QString& file, const UpdateFileEntry& entry);

/// Checks every downloaded file in the local folder against the manifest.
bool verifyDownloads(const UpdateManifest& manifest, QString* error);

/// Puts each listed file of `sourceFolder` into `targetFolder` (both ending
/// with '/'): either all files are replaced or, when one fails, the target
/// folder is put back as it was. A file already in its place is left alone;
/// a replaced file keeps its permissions. A path that leads out of the
/// target folder through a symbolic link is refused before anything changes.
bool placeFiles(
    const QList<UpdateFileEntry>& files, const QString& sourceFolder, const QString& targetFolder, QString* error);

/// Copy mode: checks the downloaded files and puts them into the caller's
/// folder (see placeFiles).
bool installFiles(const UpdateManifest& manifest, QString* error);

/// Starts the caller in its own folder.
bool startCaller(const QString& caller, QString* error);

/// Runs a command line without a shell: its first word is the program, the
/// rest its arguments (double quotes group words). Only a program inside
/// the caller's folder runs (a relative name is taken from that folder; no
/// ".." step, no symbolic link that leads out). A program that is one of
/// the downloaded files is made runnable first.
bool runCommandLine(const UpdateManifest& manifest, QString* error);

} // namespace installer
