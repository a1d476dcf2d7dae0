#pragma once

#include "platform/Clock.h"

#include <QDateTime>

#include <functional>
#include <utility>

/// Sets the program's clock to one moment for as long as it lives, then
/// gives back the clock it found: a test that fixes "today" for all its
/// cases may fix another moment inside one of them without losing its own.
class FixedClock
{
public:
    explicit FixedClock(const QDateTime& at)
        : m_previous(platform::setClock([at] { return at; }))
    {
    }
    ~FixedClock() { platform::setClock(std::move(m_previous)); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;

    /// Moves the fixed moment; the clock given back at the end stays the same.
    static void set(const QDateTime& at)
    {
        platform::setClock([at] { return at; });
    }

private:
    std::function<QDateTime()> m_previous;
};
