/*
 * Sorts a path into regular file, missing, folder or other by querying file information only, so
 * nothing is opened or blocks.
 */
#include "core/InputFile.h"

#include <QFileInfo>

namespace InputFile
{

QString problem(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (info.isFile())
        return {};
    if (!info.exists())
        return QStringLiteral("文件不存在");
    if (info.isDir())
        return QStringLiteral("“%1”是文件夹，不是文件").arg(info.fileName());
    return QStringLiteral("“%1”不是普通文件（管道、设备或套接字），无法读取").arg(info.fileName());
}

} // namespace InputFile
