#pragma once

#include <QString>

// DES (FIPS 46, ECB) over texts taken one byte per character (the low 8 bits
// of each character), the last block filled with character 0. It keeps the
// database password in setting.ini unreadable at a glance; the key is an
// installation setting.

/// Throws AppError "Error: the last char is NULL char." for a text ending in
/// character 0.
QString DesEncryptString(const QString& text, const QString& key);
/// Trailing character-0 padding removed; a tail shorter than a block is ignored.
QString DesDecryptString(const QString& cipher, const QString& key);
/// Cipher bytes as two lower-case hexadecimal digits each.
QString DesEncryptHex(const QString& text, const QString& key);
/// Throws AppError "Error: not a Hex String" for a non-hexadecimal digit.
QString DesDecryptHex(const QString& hex, const QString& key);
/// Value of a text of hexadecimal digits; throws AppError "Error: not a Hex String".
int HexPairToByte(const QString& text);
/// True when every character of `text` fits in one byte (Latin-1), so that
/// the cipher gives it back unchanged. A password with other characters
/// ("密码") must be refused where it is typed.
bool DesKeepsText(const QString& text);
