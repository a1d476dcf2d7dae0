/*
 * Turns up to 64 frames of the calling thread into text, innermost first.
 */
#include "platform/Backtrace.h"

#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace platform {

QString stackTraceText()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    // backtrace_symbols() returns one malloc'ed block holding both the array and its strings, so a
    // single free() releases everything.
    std::unique_ptr<char*, decltype(&std::free)> symbols(backtrace_symbols(frames, count), &std::free);
    if (!symbols)
        return {};
    QString text;
    for (int i = 1; i < count; ++i) { // frame 0 is this function
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QString::fromLocal8Bit(symbols.get()[i]);
    }
    return text;
}

} // namespace platform
