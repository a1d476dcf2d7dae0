/*
 * Turns text into DES ciphertext and back, passing bytes through QString as characters 0 to 255.
 * The encrypting calls cut each character to its low byte, fill the last block with zeros and run
 * desEcb; the decrypting calls reverse this and strip the zeros. The hex functions wrap the plain
 * ones, so padding and key handling exist once. A libgcrypt failure surfaces as AppError.
 */
#include "core/DesEx.h"

#include "core/Errors.h"

#include <gcrypt.h>

#include <QByteArray>

#include <algorithm>

namespace
{

QByteArray lowBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(char(c.unicode() & 0xFF));
    return bytes;
}

QString fromLowBytes(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    // The cast yields 0 to 255 even where char is signed, so lowBytes recovers exactly the same
    // bytes.
    for (char b : bytes)
        text.append(QChar(uchar(b)));
    return text;
}

QByteArray keyBytes(const QString& key)
{
    // Cutting to eight first keeps the fill count from going negative. A five-character key gets
    // three zero bytes; characters after the eighth have no effect.
    QByteArray bytes = lowBytes(key.left(8));
    bytes.append(8 - bytes.size(), '\0');
    return bytes;
}

void ensureGcrypt()
{
    // A function-local static runs its initializer once, even with concurrent first calls. The
    // version check must come first, as it initializes the library, and the finished mark last.
    static const bool ready = [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    Q_UNUSED(ready);
}

/// ECB over whole blocks. Keys the program meets can be weak DES keys (an
/// empty key is eight zero bytes); libgcrypt refuses those unless told to
/// accept them, and the stored passwords must still decrypt.
QByteArray desEcb(const QByteArray& data, const QString& key, bool encrypt)
{
    ensureGcrypt();
    gcry_cipher_hd_t handle = nullptr;
    if (gcry_cipher_open(&handle, GCRY_CIPHER_DES, GCRY_CIPHER_MODE_ECB, 0) != 0)
        throw AppError(QStringLiteral("DES cipher unavailable"));
    gcry_cipher_ctl(handle, GCRYCTL_SET_ALLOW_WEAK_KEY, nullptr, 1);
    const QByteArray k = keyBytes(key);
    const gcry_error_t keyError = gcry_cipher_setkey(handle, k.constData(), 8);
    // With weak keys allowed, setkey can still report one although the key is set, so that code
    // alone is let through.
    if (keyError != 0 && gcry_err_code(keyError) != GPG_ERR_WEAK_KEY) {
        gcry_cipher_close(handle);
        throw AppError(QStringLiteral("DES key rejected"));
    }
    QByteArray out(data.size(), '\0');
    const gcry_error_t err = encrypt
        ? gcry_cipher_encrypt(handle, out.data(), size_t(out.size()), data.constData(), size_t(data.size()))
        : gcry_cipher_decrypt(handle, out.data(), size_t(out.size()), data.constData(), size_t(data.size()));
    // Closed before the result is tested, so the handle is released on failure too.
    gcry_cipher_close(handle);
    if (err != 0)
        throw AppError(QStringLiteral("DES failed"));
    return out;
}

} // namespace

QString DesEncryptString(const QString& text, const QString& key)
{
    // A final character 0 could not be told from padding and would be lost on decryption.
    if (!text.isEmpty() && text.back() == QChar(0))
        throw AppError(QStringLiteral("Error: the last char is NULL char."));
    QByteArray bytes = lowBytes(text);
    // Ten bytes gain six zeros to make 16; a length already divisible by eight gains none.
    if (bytes.size() % 8 != 0)
        bytes.append(8 - bytes.size() % 8, '\0');
    if (bytes.isEmpty())
        return {};
    return fromLowBytes(desEcb(bytes, key, true));
}

QString DesDecryptString(const QString& cipher, const QString& key)
{
    QByteArray bytes = lowBytes(cipher);
    bytes.truncate(bytes.size() - bytes.size() % 8);
    if (bytes.isEmpty())
        return {};
    QByteArray plain = desEcb(bytes, key, false);
    while (!plain.isEmpty() && plain.back() == '\0')
        plain.chop(1);
    return fromLowBytes(plain);
}

QString DesEncryptHex(const QString& text, const QString& key)
{
    // Ciphertext characters never exceed 255, so lowBytes loses nothing here; one 8-byte block
    // becomes 16 digits.
    return QString::fromLatin1(lowBytes(DesEncryptString(text, key)).toHex());
}

int HexPairToByte(const QString& text)
{
    unsigned value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = u - u'0';
        else if (u >= u'a' && u <= u'f')
            digit = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            digit = u - u'A' + 10;
        else
            throw AppError(QStringLiteral("Error: not a Hex String"));
        // "1F" gives 1, then 1 × 16 + 15 = 31. An empty text gives 0.
        value = value * 16 + unsigned(digit);
    }
    return int(value);
}

QString DesDecryptHex(const QString& hex, const QString& key)
{
    QString cipher;
    cipher.reserve(hex.size() / 2);
    // An unpaired last digit is skipped: with three digits the loop stops after the first pair.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        cipher.append(QChar(HexPairToByte(hex.mid(i, 2))));
    return DesDecryptString(cipher, key);
}

bool DesKeepsText(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
}
