/*
 * Converts numbers and dates to text with fixed patterns, independent of the system locale;
 * invalid dates become empty text.
 */
#include "core/Formats.h"

#include "core/Utils.h"

#include <QLocale>

namespace Formats {

QString formatFloat(double value)
{
    QString text = QString::number(value, 'g', 15);
    if (text.contains(QLatin1Char('e'))) {
        text = text.toUpper();
        // 1e+20 becomes 1E20, while a negative exponent keeps its sign.
        text.replace(QStringLiteral("E+"), QStringLiteral("E"));
    }
    return text;
}

QString formatMoney(double value)
{
    // Rounding in decimal first matters: printing 8.775 directly would round its binary value,
    // which may lie below the half.
    return QString::number(RoundDecimal(2, value), 'f', 2);
}

QString formatDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("yyyy/M/d")) : QString();
}

QString formatDateTime(const QDateTime& value)
{
    if (!value.isValid())
        return {};
    if (value.time() == QTime(0, 0))
        return formatDate(value.date());
    return value.toString(QStringLiteral("yyyy/M/d H:mm:ss"));
}

const QLocale& locale()
{
    static const QLocale zh(QLocale::Chinese, QLocale::China);
    return zh;
}

} // namespace Formats
