/*
 * Turns each event into a one-letter-tagged record and hands it to line(), which alone writes to
 * the file.
 */
#include "StressLog.h"

#include <QFile>
#include <QJsonDocument>

#include <unistd.h>

// Append mode keeps records from an earlier run; a failed open leaves m_file null.
StressLog::StressLog(const QString& path)
    : m_file(std::fopen(QFile::encodeName(path).constData(), "ab"))
{
}

StressLog::~StressLog()
{
    if (m_file)
        std::fclose(m_file);
}

void StressLog::line(const QByteArray& text)
{
    if (!m_file)
        return;
    std::fwrite(text.constData(), 1, std::size_t(text.size()), m_file);
    std::fputc('\n', m_file);
    // Flush first: fsync cannot see bytes still in the stdio buffer.
    std::fflush(m_file);
    ::fsync(::fileno(m_file));
}

void StressLog::intent(const QJsonObject& op)
{
    // Compact, because indented JSON would split the record over several lines.
    line("I " + QJsonDocument(op).toJson(QJsonDocument::Compact));
}

void StressLog::committed(const QString& id, const QJsonObject& told)
{
    QByteArray text = "C " + id.toUtf8();
    if (!told.isEmpty())
        text += ' ' + QJsonDocument(told).toJson(QJsonDocument::Compact);
    line(text);
}

void StressLog::failed(const QString& id)
{
    line("F " + id.toUtf8());
}

void StressLog::stale(const QString& id)
{
    line("R " + id.toUtf8());
}
