#pragma once

// Rows named in the summaries of imports and pastes: "第N行：…" one per line,
// so the user finds the rows that were not stored and why.

#include <QString>
#include <QStringList>

namespace RowNotes
{

/// The note of one row; `rowNumber` counts from 1 as the user sees rows.
[[nodiscard]] inline QString note(int rowNumber, const QString& why)
{
    return QStringLiteral("第%1行：%2").arg(rowNumber).arg(why);
}

/// The notes as lines of a summary: the first `named` of them, then how
/// many there are in all (`total` when the caller kept only the first
/// notes, else their number). Empty when there are none.
[[nodiscard]] inline QString list(const QStringList& notes, int named = 10, qint64 total = -1)
{
    if (total < 0)
        total = notes.size();
    QString text = notes.mid(0, named).join(QLatin1Char('\n'));
    if (total > named)
        text += QStringLiteral("\n……共%1行").arg(total);
    return text;
}

} // namespace RowNotes
