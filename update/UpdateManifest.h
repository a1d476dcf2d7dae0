#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

/// One file the manifest lists: where it lives below both locations and what
/// must arrive for it to be accepted.
struct UpdateFileEntry {
    QString path; // relative, always with '/' separators
    qint64 size = 0; // bytes
    QByteArray md5; // 32 hexadecimal digits, upper case
};

/// The update manifest as the updater reads it. Every text element that is
/// absent reads as empty text.
struct UpdateManifest {
    QString caller;
    QString title;
    QString descText;
    QString finishText;
    QString remoteLocation;
    QString localLocation;
    QString runAfterDone; // with every "%LocalLocation%" already replaced
    QList<UpdateFileEntry> files;
    qint64 totalSize = 0;

    /// The marker of `RunAfterDone` that asks for copy mode (letter case counts).
    static QString copyMarker() { return QStringLiteral("%Copy%"); }
    [[nodiscard]] bool copyMode() const { return runAfterDone == copyMarker(); }

    /// The folder of the downloaded files with its trailing '/' (empty text
    /// when the manifest names none).
    [[nodiscard]] QString localFolder() const;
    /// Where a listed file is stored after download.
    [[nodiscard]] QString localFile(const UpdateFileEntry& entry) const { return localFolder() + entry.path; }
    /// Where a listed file is fetched from.
    [[nodiscard]] QString remoteUrl(const UpdateFileEntry& entry) const { return remoteLocation + entry.path; }
};

/// Unreadable: not XML; BadFormat: a file entry that cannot be right;
/// InsecureAddress: a file to be fetched from an address other than https or
/// a loopback http address.
enum class ManifestStatus { Ok, Unreadable, BadFormat, InsecureAddress };

/// Sizes no file of an update has; a manifest listing more is refused.
inline constexpr qint64 kMaxUpdateFileSize = qint64(4) << 30; // 4 GiB
inline constexpr qint64 kMaxUpdateTotalSize = qint64(16) << 30;

struct ManifestReadResult {
    ManifestStatus status = ManifestStatus::Ok;
    QString detail; // what was wrong, for the tests and the log
};

/// Reads a manifest from its XML text.
ManifestReadResult parseUpdateManifest(const QByteArray& xml, UpdateManifest& out);
/// Reads the manifest file at `path`.
ManifestReadResult readUpdateManifest(const QString& path, UpdateManifest& out);

/// True when `path` (with '/' separators) names a file inside the folder it is
/// joined to: not empty, not absolute, no drive letter and no ".." step.
bool isSafeRelativePath(const QString& path);
