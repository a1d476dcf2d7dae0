#pragma once

#include <QString>

namespace platform {

/// The calling thread's stack as text, one frame per line (glibc backtrace).
QString stackTraceText();

} // namespace platform
