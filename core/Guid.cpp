#include "core/Guid.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUuid>

QString NewGuidText()
{
    // Time-ordered (the layout of UUID version 7): 48 bits of Unix time in
    // milliseconds, then 74 random bits. A table's GUID index then takes
    // new rows at its end, as its key index does; random GUIDs put every
    // new row on a page of its own, which made the index the costliest
    // part of storing many rows at once.
    const quint64 ms = quint64(QDateTime::currentMSecsSinceEpoch());
    quint64 random[2];
    QRandomGenerator::global()->fillRange(random, 2);
    char bytes[16];
    for (int i = 0; i < 6; ++i)
        bytes[i] = char(ms >> (40 - 8 * i));
    for (int i = 6; i < 16; ++i)
        bytes[i] = char(random[i / 8] >> (8 * (i % 8)));
    bytes[6] = char((bytes[6] & 0x0F) | 0x70); // version 7
    bytes[8] = char((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    QString text = QUuid::fromRfc4122(QByteArrayView(bytes, 16)).toString(QUuid::WithBraces);
    // Hex digits and punctuation only: upper-cased without the Unicode
    // case tables.
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            c = QChar(c.unicode() - 32);
    return text;
}
