#pragma once

#include <QLocale>
#include <QString>

#include <cmath>

namespace bll_detail
{

/// `x` rounded to `n` decimals, half away from zero on the decimal digits of
/// the shortest text that reads back as `x` (2.345 gives 2.35 with n = 2),
/// as stored quantities, prices and amounts are rounded.
inline double roundDecimal(int n, double x)
{
    if (!std::isfinite(x) || x == 0.0 || n < 0)
        return x;
    const QString text = QString::number(std::fabs(x), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0 || text.size() - point - 1 <= n)
        return x;
    QString kept = text.left(point) + text.mid(point + 1, n);
    if (text.at(point + 1 + n) >= QLatin1Char('5')) {
        qsizetype i = kept.size() - 1;
        while (i >= 0 && kept.at(i) == QLatin1Char('9'))
            kept[i--] = QLatin1Char('0');
        if (i < 0)
            kept.prepend(QLatin1Char('1'));
        else
            kept[i] = QChar(kept.at(i).unicode() + 1);
    }
    const qsizetype intDigits = kept.size() - n;
    const QString rounded = kept.left(intDigits) + QLatin1Char('.') + kept.mid(intDigits);
    const double value = rounded.toDouble();
    return x < 0 ? -value : value;
}

} // namespace bll_detail
