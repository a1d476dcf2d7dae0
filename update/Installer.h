#pragma once

#include <QString>

struct UpdateManifest;
struct UpdateFileEntry;

/// The last steps of an update: checking what was downloaded, putting it in
/// place and starting the program that follows. Each returns false with a
/// message for the user in `error` when it did not succeed.
namespace installer
{

/// Makes every file below `folder` writable by its owner, so that the copy
/// can replace files that were read-only. Hidden files and links are left as
/// they are.
void clearFileAttributes(const QString& folder);

/// True when `file` holds exactly the listed size and MD5.
bool matchesEntry(const QString& file, const UpdateFileEntry& entry);

/// Checks every downloaded file in the local folder against the manifest.
bool verifyDownloads(const UpdateManifest& manifest, QString* error);

/// Copy mode: puts every downloaded file into the caller's folder. Either all
/// files are replaced or, when one fails, the folder is put back as it was.
/// A file already in its place (local folder = caller's folder) is left alone;
/// a replaced file keeps its permissions.
bool installFiles(const UpdateManifest& manifest, QString* error);

/// Starts the caller in its own folder.
bool startCaller(const QString& caller, QString* error);

/// Runs a command line without a shell: its first word is the program, the
/// rest its arguments (double quotes group words). A program that is one of
/// the downloaded files is made runnable first.
bool runCommandLine(const UpdateManifest& manifest, QString* error);

} // namespace installer
