#include "core/DesEx.h"

#include "core/Errors.h"

#include <gcrypt.h>

#include <QByteArray>

namespace {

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
    for (char b : bytes)
        text.append(QChar(uchar(b)));
    return text;
}

QByteArray keyBytes(const QString& key)
{
    QByteArray bytes = lowBytes(key.left(8));
    bytes.append(8 - bytes.size(), '\0');
    return bytes;
}

void ensureGcrypt()
{
    static const bool ready = [] {
        gcry_check_version(nullptr);
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    Q_UNUSED(ready);
}

/// ECB over whole blocks. DES keys of the form the program uses can be weak
/// in libgcrypt's eyes; the cipher is still computed (GPG_ERR_WEAK_KEY is
/// only a warning).
QByteArray desEcb(const QByteArray& data, const QString& key, bool encrypt)
{
    ensureGcrypt();
    gcry_cipher_hd_t handle = nullptr;
    if (gcry_cipher_open(&handle, GCRY_CIPHER_DES, GCRY_CIPHER_MODE_ECB, 0) != 0)
        throw AppError(QStringLiteral("DES cipher unavailable"));
    const QByteArray k = keyBytes(key);
    const gcry_error_t keyError = gcry_cipher_setkey(handle, k.constData(), 8);
    if (keyError != 0 && gcry_err_code(keyError) != GPG_ERR_WEAK_KEY) {
        gcry_cipher_close(handle);
        throw AppError(QStringLiteral("DES key rejected"));
    }
    QByteArray out(data.size(), '\0');
    const gcry_error_t err = encrypt
        ? gcry_cipher_encrypt(handle, out.data(), size_t(out.size()), data.constData(), size_t(data.size()))
        : gcry_cipher_decrypt(handle, out.data(), size_t(out.size()), data.constData(), size_t(data.size()));
    gcry_cipher_close(handle);
    if (err != 0)
        throw AppError(QStringLiteral("DES failed"));
    return out;
}

} // namespace

QString DesEncryptString(const QString& text, const QString& key)
{
    if (!text.isEmpty() && text.back() == QChar(0))
        throw AppError(QStringLiteral("Error: the last char is NULL char."));
    QByteArray bytes = lowBytes(text);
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
    return QString::fromLatin1(lowBytes(DesEncryptString(text, key)).toHex());
}

int HexPairToByte(const QString& text)
{
    int value = 0;
    for (QChar c : text) {
        const int digit = QStringView(&c, 1).toInt(nullptr, 16);
        const bool isHex = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!isHex)
            throw AppError(QStringLiteral("Error: not a Hex String"));
        value = value * 16 + digit;
    }
    return value;
}

QString DesDecryptHex(const QString& hex, const QString& key)
{
    QString cipher;
    cipher.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        cipher.append(QChar(HexPairToByte(hex.mid(i, 2))));
    return DesDecryptString(cipher, key);
}
