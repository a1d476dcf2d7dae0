/*
 * Judges an update address by the text of its scheme and host alone, without resolving any name.
 */
#include "platform/UpdateAddress.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace platform
{

bool isLoopbackHost(const QString& host)
{
    const QString h = host.toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("::1"))
        return true;
    // A dotted IPv4 address in 127.0.0.0/8, written out in full.
    const QStringList parts = h.split(QLatin1Char('.'));
    // Short forms stop here: "127.1" splits into two parts and is refused.
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        // toInt accepts a sign, so the last part of "127.0.0.+1" passes the range test and only
        // the digit test rejects it.
        if (!ok || part.isEmpty() || part.size() > 3 || value < 0 || value > 255
            || !std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c.isDigit(); }))
            return false;
    }
    return parts.first() == QLatin1String("127");
}

bool isAllowedUpdateUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    // QUrl gives an IPv6 host without its brackets, so "[::1]" is compared as "::1".
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

} // namespace platform
