#pragma once

#include "core/db/PMyBaseDebug.h"

#include <QString>

#include <memory>

/// The service's day log: the desktop's `TDebugLogFile` with one difference.
/// A folder that neither exists nor can be made raises nothing here: the log
/// is made without a file and every line is dropped, so a log problem never
/// keeps the database server from being served.
///
/// Each line also goes to standard error, where the system journal stamps it
/// with the time when the service runs under systemd.
class ServiceLogFile
{
public:
    explicit ServiceLogFile(const QString& Iparth, bool echoToStderr = true);

    void AddLog(const QString& Icon) noexcept;

    /// The day's file; empty when the log has no file.
    [[nodiscard]] QString fileName() const;

private:
    std::unique_ptr<TDebugLogFile> m_file;
    bool m_echo = true;
};
