#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

QByteArray toAnsi(const QString& text)
{
    QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        encoder = QStringEncoder("GB18030");
    return encoder.encode(text);
}

QString fromAnsi(const QByteArray& bytes)
{
    QStringDecoder decoder("GB18030");
    return decoder.decode(bytes);
}

QString decodeText(const QByteArray& bytes, bool* isUtf8)
{
    QByteArray data = bytes;
    bool utf8 = false;
    if (data.startsWith("\xEF\xBB\xBF")) {
        data.remove(0, 3);
        utf8 = true;
    }
    QString text;
    if (!utf8) {
        QStringDecoder decoder(QStringDecoder::Utf8);
        text = decoder.decode(data);
        utf8 = !decoder.hasError();
    }
    if (utf8 && text.isNull())
        text = QString::fromUtf8(data);
    if (!utf8)
        text = fromAnsi(data);
    if (isUtf8)
        *isUtf8 = utf8;
    return text;
}

} // namespace platform
