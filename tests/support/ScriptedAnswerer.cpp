/*
 * Answers message boxes from a queue and records each request. The handler captures this, so the
 * destructor must remove it; it installs an empty handler, not an earlier one.
 */
#include "tests/support/ScriptedAnswerer.h"

ScriptedAnswerer::ScriptedAnswerer(QMessageBox::StandardButton fallback)
    : m_fallback(fallback)
{
    platform::setMessageBoxHandler([this](const platform::MessageBoxRequest& request) {
        m_shown.append(request);
        return m_answers.isEmpty() ? m_fallback : m_answers.takeFirst();
    });
}

ScriptedAnswerer::~ScriptedAnswerer()
{
    platform::setMessageBoxHandler({});
}

QStringList ScriptedAnswerer::texts() const
{
    QStringList list;
    for (const auto& r : m_shown)
        list << r.text;
    return list;
}
