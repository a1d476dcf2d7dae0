#include "core/PMyBaseDebug.h"

#include "core/Errors.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TDebugLogFile::TDebugLogFile(const QString& Iparth)
    : FFileParth(Iparth)
{
    const QString folder = QDir::cleanPath(FFileParth);
    // One level only, as the folder is made with mkdir, not mkpath.
    if (!QFileInfo(folder).isDir() && !QDir().mkdir(folder))
        throw AppError(QStringLiteral("错误的路径，日志类对象不能被创建"));
    FFileName = FFileParth + platform::now().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
    QFile file(FFileName);
    // Opening for append creates the day's file when missing and keeps what
    // an earlier run of the same day wrote.
    if (file.open(QIODevice::Append))
        file.close();
}

void TDebugLogFile::AddLog(const QString& Icon) noexcept
{
    try {
        QFile file(FFileName);
        if (!file.open(QIODevice::Append))
            return;
        file.write(Icon.toUtf8());
        file.write("\r\n");
    } catch (...) {
        // Logging must never take the program down.
    }
}
