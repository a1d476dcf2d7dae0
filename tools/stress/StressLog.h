#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdio>

/// The log of one desk process: what it set out to do and what it was told.
/// Each record is one line written and synced to disk before the desk goes
/// on, so a desk killed at any moment leaves every answer it had heard.
///
///   I <json>   an operation about to start: {"id", "kind", "deltas": {part: change}, ...}
///   C <id> [<json>]   the business layer said it was stored (and what it reported)
///   F <id>     the business layer said it was not stored
///   R <id>     not stored: what the desk read had been changed by another
///              desk since (a plain refusal, asking to open the screen again)
///
/// An I without C or F is an operation whose outcome the desk never heard
/// (it was killed meanwhile): either outcome is right for it.
class StressLog
{
public:
    explicit StressLog(const QString& path);
    ~StressLog();
    StressLog(const StressLog&) = delete;
    StressLog& operator=(const StressLog&) = delete;

    [[nodiscard]] bool ok() const { return m_file != nullptr; }
    void intent(const QJsonObject& op);
    void committed(const QString& id, const QJsonObject& told = {});
    void failed(const QString& id);
    void stale(const QString& id);

private:
    void line(const QByteArray& text);

    std::FILE* m_file = nullptr;
};
