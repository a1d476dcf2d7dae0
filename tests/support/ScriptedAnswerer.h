#pragma once

#include "platform/MessageBox.h"

#include <QList>
#include <QMessageBox>

/// Replaces the program's message boxes while it lives: records every box
/// and answers with the queued buttons (then with `fallback`).
class ScriptedAnswerer {
public:
    explicit ScriptedAnswerer(QMessageBox::StandardButton fallback = QMessageBox::Ok);
    ~ScriptedAnswerer();
    ScriptedAnswerer(const ScriptedAnswerer&) = delete;
    ScriptedAnswerer& operator=(const ScriptedAnswerer&) = delete;

    void queue(QMessageBox::StandardButton answer) { m_answers.append(answer); }
    [[nodiscard]] const QList<platform::MessageBoxRequest>& shown() const { return m_shown; }
    [[nodiscard]] QStringList texts() const;
    void clear() { m_shown.clear(); }

private:
    QList<QMessageBox::StandardButton> m_answers;
    QList<platform::MessageBoxRequest> m_shown;
    QMessageBox::StandardButton m_fallback;
};
