#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

/// The permission bits of `path` (for example 0600), or -1 when it cannot be
/// read.
inline int fileModeBits(const QString& path)
{
    struct stat st {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
