/*
 * Keeps a replaceable clock in a function-local static: now() falls back to the system's time
 * while it is empty, and setClock() swaps it so the caller can put the old one back.
 */
#include "platform/Clock.h"

#include <QFileInfo>

#include <ctime>
#include <utility>

namespace platform {
namespace {
std::function<QDateTime()>& clockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

QDateTime now()
{
    const auto& clock = clockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

std::function<QDateTime()> setClock(std::function<QDateTime()> clock)
{
    return std::exchange(clockFunction(), std::move(clock));
}

void keepLocalTimeZone()
{
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QStringLiteral("/etc/localtime")))
        return;
    // Must come before tzset(), which reads TZ from the environment.
    qputenv("TZ", ":/etc/localtime");
    tzset();
}

} // namespace platform
