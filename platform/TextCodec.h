#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

/// The Windows "ANSI code page" of the company's desktops is GBK: the bytes
/// that MD5 digests and the encoding of CSV files made for Windows tools.
QByteArray toAnsi(const QString& text);

/// The first character of `text` (one Unicode character, so possibly two
/// UTF-16 units) that the ANSI code page cannot hold: toAnsi would write
/// "?" in its place. Empty when every character fits.
QString firstNonAnsiChar(const QString& text);

/// Decodes GBK text; GB18030 is its superset, so every GBK file decodes.
QString fromAnsi(const QByteArray& bytes);

/// Decodes a text file of unknown origin: UTF-8 when it has a UTF-8 byte
/// order mark or is valid UTF-8 throughout, GBK otherwise. Sets `isUtf8`.
QString decodeText(const QByteArray& bytes, bool* isUtf8 = nullptr);

} // namespace platform
