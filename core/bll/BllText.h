#pragma once

// Small helpers the business classes of stock lines, shortages, customers
// and inquiries share: cutting texts to their column widths and rounding
// amounts before they are written.

#include "core/Utils.h"

#include <QString>

namespace BllText
{

/// The characters of `text` as the databases count them (a character
/// outside the basic plane is one).
inline int length(const QString& text)
{
    int chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++chars;
    }
    return chars;
}

/// The first `width` characters of `text`, counted as the databases count
/// them (whole Unicode characters, never half of a surrogate pair).
inline QString cut(const QString& text, int width)
{
    qsizetype chars = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (chars == width)
            return text.left(i);
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++chars;
    }
    return text;
}

/// What a save that finds its data changed since the screen read it tells
/// the user: nothing was stored, another user changed the data meanwhile,
/// and the screen must be opened again to see what is stored now.
inline QString staleCopyText()
{
    return QStringLiteral("其他用户在您打开本窗口后修改了这些数据，本次操作没有保存任何内容。请关闭并重新打开本窗口后再操作");
}

/// `value` rounded to `digits` decimals, halves away from zero.
inline double round(double value, int digits)
{
    return RoundDecimal(digits, value);
}

} // namespace BllText
