#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// How numbers and dates are written as text everywhere in the program.
namespace Formats {

/// General format with up to 15 significant digits ("12.5", "0.1", "1E20").
QString formatFloat(double value);

/// The short date form of the company's desktops: "yyyy/M/d".
QString formatDate(const QDate& date);

/// Date and time as the desktops show them: "yyyy/M/d H:mm:ss", the time left
/// out at midnight.
QString formatDateTime(const QDateTime& value);

/// The pinned locale for dates and numbers typed by users (zh_CN).
const QLocale& locale();

} // namespace Formats
