#pragma once

#include <QDateTime>

#include <functional>

namespace platform {

/// The desktop's clock. Everything that stamps "now" on this computer asks
/// here, so tests can fix the time.
QDateTime now();

/// Replaces the clock; an empty function restores the system clock.
void setClock(std::function<QDateTime()> clock);

} // namespace platform
