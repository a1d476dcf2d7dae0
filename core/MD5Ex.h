#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <array>
#include <memory>

class QIODevice;

using MD5Digest = std::array<unsigned char, 16>;

/// A running MD5 digest (RFC 1321).
struct MD5Context {
    std::unique_ptr<QCryptographicHash> hash;
};

void MD5Init(MD5Context& context);
void MD5Update(MD5Context& context, const char* bytes, qsizetype count);
/// The digest; the context is reset afterwards.
MD5Digest MD5Final(MD5Context& context);

MD5Digest MD5OfBuffer(const char* bytes, qsizetype count);
MD5Digest MD5OfAnsiString(const QByteArray& text);
/// Digest of the whole stream; its position is restored afterwards.
MD5Digest MD5OfStream(QIODevice& stream);
/// Digest of a file's bytes; throws AppError when it cannot be read.
MD5Digest MD5OfFile(const QString& fileName);
/// 32 upper-case hexadecimal digits.
QString MD5DigestToHex(const MD5Digest& digest);

/// The text form of passwords: MD5 of the text's GBK bytes as 32 upper-case
/// hexadecimal digits.
QString MD5Hex(const QString& S);
