// The encoding of the text files the system writes and reads back: any text
// written reads back as it was, and any bytes are read the same whether the
// file arrives whole or in pieces.
#include "fuzz/FuzzCheck.h"
#include "platform/TextCodec.h"

#include <QByteArray>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = data[0] == 0 ? qsizetype(size) : qsizetype(data[0]);
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);

    // Any text (valid Unicode: a malformed byte reads as U+FFFD).
    const QString text = QString::fromUtf8(bytes);
    const std::optional<QString> back = platform::decodeFileText(platform::encodeFileText(text));
    FUZZ_CHECK(back.has_value());
    FUZZ_CHECK(*back == text);

    // Any bytes: the choice and the text do not depend on the pieces.
    const std::optional<QString> whole = platform::decodeFileText(bytes);
    platform::FileEncodingGuess guess;
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        guess.feed(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
    const platform::FileEncodingChoice choice = guess.choice();
    FUZZ_CHECK(choice.readable == whole.has_value());
    if (choice.readable) {
        platform::FileTextDecoder decoder(choice);
        QString read;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            read += decoder.decode(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        read += decoder.finish();
        FUZZ_CHECK(read == *whole);
        // UTF-16 is taken only with every surrogate paired.
        if (choice.encoding == platform::FileEncoding::Utf16LE || choice.encoding == platform::FileEncoding::Utf16BE) {
            for (qsizetype i = 0; i < read.size(); ++i) {
                if (read[i].isHighSurrogate()) {
                    FUZZ_CHECK(i + 1 < read.size() && read[i + 1].isLowSurrogate());
                    ++i;
                } else {
                    FUZZ_CHECK(!read[i].isLowSurrogate());
                }
            }
        }
    }
    return 0;
}
