// The stored password's hexadecimal DES text: any text decrypts or is
// refused as not hexadecimal, and what is encrypted decrypts back.
#include "core/DesEx.h"
#include "core/Errors.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first line is the key, the rest the text.
    const QString input = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype newline = input.indexOf(QLatin1Char('\n'));
    const QString key = newline < 0 ? QString() : input.left(newline);
    const QString text = newline < 0 ? input : input.mid(newline + 1);
    try {
        DesDecryptHex(text, key);
    } catch (const AppError&) {
    }
    if (!text.isEmpty() && text.back() != QChar(0)) {
        QString plain = text;
        while (!plain.isEmpty() && plain.back() == QChar(0))
            plain.chop(1);
        const QString hex = DesEncryptHex(text, key);
        FUZZ_CHECK(hex.size() % 16 == 0);
        FUZZ_CHECK(DesDecryptHex(hex, key) == plain);
    }
    return 0;
}
