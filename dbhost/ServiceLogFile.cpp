/*
 * Sends each log line to the day file and to standard error, where a null m_file means there is no
 * file and AddLog() only echoes.
 */
#include "dbhost/ServiceLogFile.h"

#include <cstdio>

ServiceLogFile::ServiceLogFile(const QString& Iparth, bool echoToStderr)
    : m_echo(echoToStderr)
{
    try {
        m_file = std::make_unique<TDebugLogFile>(Iparth);
    } catch (...) {
        m_file.reset();
    }
}

void ServiceLogFile::AddLog(const QString& Icon) noexcept
{
    if (m_file)
        m_file->AddLog(Icon);
    if (m_echo) {
        // The bytes are kept in a local so that the pointer stays valid for fprintf.
        const QByteArray line = Icon.toUtf8();
        std::fprintf(stderr, "%s\n", line.constData());
        std::fflush(stderr);
    }
}

QString ServiceLogFile::fileName() const
{
    return m_file ? m_file->fileName() : QString();
}
