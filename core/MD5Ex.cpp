/*
 * Computes MD5 digests with QCryptographicHash through an init, update, final sequence on an
 * MD5Context. The buffer and stream helpers run that sequence themselves; the text and file
 * helpers hand their bytes to one of these two. Update and final start a digest on their own when
 * the context holds none, so a final without data gives the digest of empty input.
 */
#include "core/MD5Ex.h"

#include "core/Errors.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QIODevice>

#include <cstring>

void MD5Init(MD5Context& context)
{
    context.hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Md5);
}

void MD5Update(MD5Context& context, const char* bytes, qsizetype count)
{
    if (!context.hash)
        MD5Init(context);
    context.hash->addData(QByteArrayView(bytes, count));
}

MD5Digest MD5Final(MD5Context& context)
{
    if (!context.hash)
        MD5Init(context);
    const QByteArray result = context.hash->result();
    MD5Digest digest{};
    std::memcpy(digest.data(), result.constData(), digest.size());
    // Dropping the hash object makes the next update start a new digest instead of extending this
    // one.
    context.hash.reset();
    return digest;
}

MD5Digest MD5OfBuffer(const char* bytes, qsizetype count)
{
    MD5Context context;
    MD5Init(context);
    MD5Update(context, bytes, count);
    return MD5Final(context);
}

MD5Digest MD5OfAnsiString(const QByteArray& text)
{
    return MD5OfBuffer(text.constData(), text.size());
}

MD5Digest MD5OfStream(QIODevice& stream)
{
    const qint64 position = stream.pos();
    MD5Context context;
    MD5Init(context);
    // A random-access device is read from its start wherever it stood; a sequential one cannot
    // seek, so its digest covers what is still to be read.
    if (!stream.isSequential())
        stream.seek(0);
    char buffer[4096];
    for (;;) {
        const qint64 read = stream.read(buffer, sizeof buffer);
        if (read <= 0)
            break;
        MD5Update(context, buffer, read);
    }
    if (!stream.isSequential())
        stream.seek(position);
    return MD5Final(context);
}

MD5Digest MD5OfFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("无法打开文件 %1: %2").arg(fileName, file.errorString()));
    return MD5OfStream(file);
}

QString MD5DigestToHex(const MD5Digest& digest)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size())).toHex().toUpper());
}

QString MD5Hex(const QString& S)
{
    return MD5DigestToHex(MD5OfAnsiString(platform::toAnsi(S)));
}
