#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace platform {

/// The Windows "ANSI code page" of the company's desktops is GBK: the bytes
/// that MD5 digests (stored password hashes depend on them). Files are not
/// written in it: see FileTextEncoder.
QByteArray toAnsi(const QString& text);

/// The first character of `text` (one Unicode character, so possibly two
/// UTF-16 units) that the ANSI code page cannot hold: toAnsi would write
/// "?" in its place. Empty when every character fits.
QString firstNonAnsiChar(const QString& text);

/// UTF-8 text as it is, a U+FEFF at its start included (QString::fromUtf8
/// takes that for a byte order mark and drops it): for values read from a
/// database, where every character is the value's own.
QString fromUtf8Value(const char* text, qsizetype size);

/// Decodes GBK text; GB18030 is its superset, so every GBK file decodes.
QString fromAnsi(const QByteArray& bytes);

/// Decodes a settings file of unknown origin: UTF-8 when it has a UTF-8
/// byte order mark or is valid UTF-8 throughout, GBK otherwise. Sets
/// `isUtf8`. (Settings files are written as UTF-8 and edited by hand on the
/// server; the data files follow the rules below.)
QString decodeText(const QByteArray& bytes, bool* isUtf8 = nullptr);

// Text files the system writes and reads back (CSV exports and imports,
// templates, the sales sheet's footnote memo) follow one rule:
//
// - They are written in GB18030: it is what Chinese spreadsheet programs
//   read as the "ANSI" text of a CSV file, it equals GBK for every GBK
//   character, and unlike GBK it holds every Unicode character ("€", emoji).
//   Only when the GB18030 bytes of a text would be read back as something
//   else (they happen to be plausible UTF-8, or start like a byte order
//   mark) is the file written as UTF-8 with a byte order mark instead, so a
//   written file always reads back as it was written.
// - A file read is decoded in the encoding chosen for it as a whole: a byte
//   order mark (UTF-8, UTF-16, GB18030) decides (the rest of the file must be
//   valid in that encoding); otherwise UTF-8 only when
//   the file is valid UTF-8 and reads as more plausible text in UTF-8 than in
//   GB18030 (Chinese ideographs, the punctuation and symbols around them,
//   emoji count for a reading; letters of unrelated scripts, characters of
//   the private use area and rare extension characters count against it);
//   otherwise GB18030. GBK text whose bytes are also valid UTF-8 ("原装")
//   therefore keeps reading as GBK. A single byte 0x80, which the Windows
//   code page wrote for "€", reads as "€". A file that is neither valid
//   UTF-8 nor valid GB18030 (nor valid in the encoding its byte order mark
//   names) is refused.

enum class FileEncoding { Gb18030, Utf8, Utf16LE, Utf16BE };

/// The encoding chosen for a file.
struct FileEncodingChoice {
    bool readable = true; // false: neither UTF-8 nor GB18030
    FileEncoding encoding = FileEncoding::Gb18030;
    int bomLength = 0; // bytes of the byte order mark to skip
};

/// Makes the choice for a file fed in pieces of any size.
class FileEncodingGuess
{
public:
    void feed(QByteArrayView bytes);
    /// The choice for the bytes fed so far, taken as the whole file.
    [[nodiscard]] FileEncodingChoice choice() const;

private:
    void scan(QByteArrayView bytes);
    void scanGb(QByteArrayView bytes);
    void scanUtf8(QByteArrayView bytes);

    QByteArray m_head; // the first bytes, until a byte order mark can be told
    bool m_started = false;
    std::optional<FileEncodingChoice> m_bom;
    QByteArray m_gbPending; // a character cut at the end of the last piece
    bool m_gbValid = true;
    qint64 m_gbPoints = 0;
    QStringDecoder m_utf8 { QStringDecoder::Utf8 };
    QByteArray m_utf8Tail; // the last bytes, to tell a character cut short
    bool m_utf8Valid = true;
    qint64 m_utf8Points = 0;
    char32_t m_highSurrogate = 0;
    std::optional<QStringDecoder> m_utf16; // a file with a UTF-16 byte order mark
    qint64 m_utf16Bytes = 0;
    bool m_utf16Valid = true; // no lone surrogate so far
    bool m_utf16High = false; // a high surrogate ended the last piece
};

/// The choice for a whole file held in memory.
FileEncodingChoice chooseFileEncoding(QByteArrayView bytes);

/// Decodes a file in pieces in its chosen encoding, the byte order mark
/// left out. A readable choice only.
class FileTextDecoder
{
public:
    explicit FileTextDecoder(const FileEncodingChoice& choice);
    QString decode(QByteArrayView bytes);
    /// The end of the file: a character cut short reads as U+FFFD.
    QString finish();

private:
    QString decodeGb(QByteArrayView bytes, bool last);

    FileEncodingChoice m_choice;
    qint64 m_skip = 0;
    QStringDecoder m_decoder;
    QByteArray m_pending;
};

/// The text of a whole file, or nothing when it is neither UTF-8 nor GB18030.
std::optional<QString> decodeFileText(const QByteArray& bytes);

/// Encodes a file's text in pieces: GB18030, or UTF-8 after a byte order
/// mark when `utf8` is set.
class FileTextEncoder
{
public:
    explicit FileTextEncoder(bool utf8 = false);
    QByteArray encode(QStringView text);
    /// True when the bytes encoded so far, taken as a whole file, read back
    /// as the text given. When false, the writer writes the file again with
    /// FileTextEncoder(true).
    [[nodiscard]] bool readsBack() const;

private:
    bool m_utf8;
    bool m_started = false;
    QStringEncoder m_encoder;
    FileEncodingGuess m_guess;
};

/// The bytes of a whole file holding `text` (see FileTextEncoder).
QByteArray encodeFileText(const QString& text);

/// The message for a file that is neither UTF-8 nor GB18030 text.
QString unreadableTextMessage(const QString& fileName);
/// The message for a file found unreadable in `choice`: one whose byte
/// order mark names an encoding the rest of it is not valid in says so.
QString unreadableTextMessage(const QString& fileName, const FileEncodingChoice& choice);

} // namespace platform
