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

/// `path` made absolute (against the working folder) with every "." and
/// ".." step and every symbolic link resolved as far as the path exists;
/// the parts that do not exist yet follow as written. Empty for an empty
/// path and for a link that leads nowhere.
QString resolvedPath(const QString& path);

/// The folder the updater works in: its own program folder (the desk starts
/// its copy there), resolved. Every file it writes and every program it
/// stops or starts lies in this folder.
QString ownFolder();

/// The allow rule, checked before anything is downloaded, stopped, copied
/// or run: `LocalLocation` lies in `folder` (or is it), `Caller` is a
/// program directly in `folder`, and the program of a `RunAfterDone` command
/// line lies in `folder` (links and ".." resolved). False with a message for
/// the user otherwise.
bool checkPlaces(const UpdateManifest& manifest, const QString& folder, QString* error);

/// True when `relativePath` (with '/' separators) below `folder` stays
/// inside that folder: every part of it that already exists resolves,
/// symbolic links followed, to a place inside the folder. Parts that do not
/// exist yet are made later as plain folders and files.
bool staysInside(const QString& folder, const QString& relativePath);

/// True when `file` holds exactly the listed size and MD5.
bool matchesEntry(const QString& file, const UpdateFileEntry& entry);

/// Checks every downloaded file in the local folder against the manifest.
bool verifyDownloads(const UpdateManifest& manifest, QString* error);

/// Puts each listed file of `sourceFolder` into `targetFolder` (both ending
/// with '/'): either all files are replaced or, when one fails, the target
/// folder is put back as it was. A file already in its place is left alone;
/// a replaced file keeps its permissions (and becomes writable by its owner),
/// and a failure puts back every old file as it was, its mode included, and
/// removes the folders it made. A path that leads out of the target folder
/// through a symbolic link is refused before anything changes.
bool placeFiles(
    const QList<UpdateFileEntry>& files, const QString& sourceFolder, const QString& targetFolder, QString* error);

/// Copy mode: checks the places and the downloaded files and puts them into
/// `folder`, the caller's (see placeFiles).
bool installFiles(const UpdateManifest& manifest, const QString& folder, QString* error);

/// Starts the caller in `folder`, when it is a program of that folder.
bool startCaller(const QString& caller, const QString& folder, QString* error);

/// Runs a command line without a shell: its first word is the program, the
/// rest its arguments (double quotes group words). Only a program inside
/// `folder` runs (a relative name is taken from that folder; no ".." step,
/// no symbolic link that leads out). A program that is one of the
/// downloaded files is made runnable first.
bool runCommandLine(const UpdateManifest& manifest, const QString& folder, QString* error);

} // namespace installer
