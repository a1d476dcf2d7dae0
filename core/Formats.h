#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// How numbers and dates are written as text everywhere in the program.
namespace Formats {

/// General format with up to 15 significant digits ("12.5", "0.1", "1E20"):
/// every number shown, written or printed goes through here (or through
/// formatMoney), never through a form that cuts it to 6 digits or writes an
/// exponent where the number has none.
QString formatFloat(double value);

/// A printed money total: the amount to the cent, half away from zero, with
/// two decimals ("0.00": 8.775 prints "8.78", 1234567.89 "1234567.89").
QString formatMoney(double value);

/// The short date form of the company's desktops: "yyyy/M/d".
QString formatDate(const QDate& date);

/// Date and time as the desktops show them: "yyyy/M/d H:mm:ss", the time left
/// out at midnight.
QString formatDateTime(const QDateTime& value);

/// The pinned locale for dates and numbers typed by users (zh_CN).
const QLocale& locale();

} // namespace Formats
