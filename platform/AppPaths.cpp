/*
 * Resolves names against one base folder: an override kept in a function-local static when one is
 * set, else the executable's folder, asked from Qt at each call.
 */
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>

namespace platform {
namespace {
QString& overrideFolder()
{
    static QString folder;
    return folder;
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}
} // namespace

QString programFolder()
{
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    return withSlash(QCoreApplication::applicationDirPath());
}

void setProgramFolder(const QString& folder)
{
    // Empty must stay empty: withSlash() would make it "/", which programFolder() would take for
    // an override.
    overrideFolder() = folder.isEmpty() ? QString() : withSlash(folder);
}

QString inProgramFolder(const QString& name)
{
    if (QDir::isAbsolutePath(name))
        return name;
    return programFolder() + name;
}

} // namespace platform
