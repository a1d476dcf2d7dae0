#include "platform/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace platform {

namespace
{
QStringEncoder ansiEncoder()
{
    QStringEncoder encoder("GBK");
    if (!encoder.isValid())
        encoder = QStringEncoder("GB18030");
    return encoder;
}
} // namespace

QByteArray toAnsi(const QString& text)
{
    QStringEncoder encoder = ansiEncoder();
    return encoder.encode(text);
}

QString firstNonAnsiChar(const QString& text)
{
    QStringEncoder whole = ansiEncoder();
    (void)QByteArray(whole.encode(text));
    if (!whole.hasError())
        return {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype units
            = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString one = text.mid(i, units);
        QStringEncoder encoder = ansiEncoder();
        (void)QByteArray(encoder.encode(one));
        if (encoder.hasError())
            return one;
        i += units - 1;
    }
    return {};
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
