#pragma once

#include <QDateTime>

#include <functional>

namespace platform {

/// The desktop's clock. Everything that stamps "now" on this computer asks
/// here, so tests can fix the time.
QDateTime now();

/// Replaces the clock and gives back the one it replaced (empty: the
/// system clock); an empty function restores the system clock.
std::function<QDateTime()> setClock(std::function<QDateTime()> clock);

/// Call first thing in main(). With TZ unset, the C library checks the
/// system's zone file (/etc/localtime) again at every local-time
/// conversion, and Qt makes one for every local date-time it builds: a
/// quarter of the time of reading a page of stock lines went there. TZ set
/// to ":/etc/localtime" names the same zone for the C library and for Qt
/// (both read it as "the system's zone") and lets the library keep what it
/// read. A TZ already set is left alone; a change of the system's zone is
/// seen at the program's next start.
void keepLocalTimeZone();

} // namespace platform
