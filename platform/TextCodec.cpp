#include "platform/TextCodec.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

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

QString fromUtf8Value(const char* text, qsizetype size)
{
    QString value = QString::fromUtf8(text, size);
    if (size >= 3 && text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF')
        value.prepend(QChar(0xFEFF));
    return value;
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

namespace
{

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr char kGbBom[] = "\x84\x31\x95\x33";

bool inRange(unsigned v, unsigned low, unsigned high)
{
    return v >= low && v <= high;
}

/// True for characters that make a UTF-8 reading of a Chinese file
/// plausible: ideographs, the punctuation and symbols written among them,
/// the kana, emoji. Letters of other scripts are not.
bool plausibleInChinese(char32_t c)
{
    return inRange(c, 0xA0, 0xBF) || c == 0xD7 || c == 0xF7 || inRange(c, 0x2000, 0x2BFF) || inRange(c, 0x2E80, 0x2FDF)
        || inRange(c, 0x3000, 0x312F) || inRange(c, 0x31C0, 0x4DBF) || inRange(c, 0x4E00, 0x9FFF)
        || inRange(c, 0xF900, 0xFAFF) || inRange(c, 0xFE00, 0xFE6F) || inRange(c, 0xFF00, 0xFFEF)
        || inRange(c, 0x1F000, 0x1FAFF) || inRange(c, 0x20000, 0x3FFFF);
}

int utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Points of a GB18030 reading, per character by its bytes (a plausible byte
// is worth 2 points, as in the UTF-8 reading): the GB2312 rows of symbols
// and common ideographs count fully, the GBK extension rows (rare and
// traditional characters) and four-byte characters half, the user-defined
// rows nothing.
int gbTwoBytePoints(unsigned lead, unsigned trail)
{
    if (trail >= 0xA1 && (inRange(lead, 0xA1, 0xA9) || inRange(lead, 0xB0, 0xF7)))
        return 4;
    if (trail >= 0xA1 && (inRange(lead, 0xAA, 0xAF) || lead >= 0xF8))
        return 0;
    if (trail < 0xA1 && inRange(lead, 0xA1, 0xA7))
        return 0;
    return 2;
}

/// Whether a four-byte GB18030 sequence maps to a Unicode character.
bool gbFourByteValid(const unsigned char* p)
{
    if (!inRange(p[1], 0x30, 0x39) || !inRange(p[2], 0x81, 0xFE) || !inRange(p[3], 0x30, 0x39))
        return false;
    const long linear = ((long(p[0] - 0x81) * 10 + (p[1] - 0x30)) * 126 + (p[2] - 0x81)) * 10 + (p[3] - 0x30);
    return linear <= 39419 || inRange(unsigned(linear), 189000, 189000 + 0xFFFFF);
}

/// True when valid UTF-8 ending in `tail` (its last bytes) stops inside a
/// character.
bool utf8CutShort(const QByteArray& tail)
{
    for (qsizetype back = 1; back <= tail.size(); ++back) {
        const auto b = static_cast<unsigned char>(tail[tail.size() - back]);
        if ((b & 0xC0) == 0x80)
            continue;
        const int length = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        return length > back;
    }
    return false;
}

enum class GbStep { Ascii, Euro, Two, Four, Invalid, Incomplete };

/// What the bytes at `p` (`n` of them) start with in GB18030; `size` gets
/// the bytes it takes.
GbStep gbStep(const unsigned char* p, qsizetype n, int& size)
{
    const unsigned b = p[0];
    size = 1;
    if (b < 0x80)
        return GbStep::Ascii;
    if (b == 0x80)
        return GbStep::Euro;
    if (b == 0xFF)
        return GbStep::Invalid;
    if (n < 2)
        return GbStep::Incomplete;
    const unsigned b2 = p[1];
    if (inRange(b2, 0x30, 0x39)) {
        if (n < 4)
            return GbStep::Incomplete;
        if (!gbFourByteValid(p))
            return GbStep::Invalid;
        size = 4;
        return GbStep::Four;
    }
    if (inRange(b2, 0x40, 0x7E) || inRange(b2, 0x80, 0xFE)) {
        size = 2;
        return GbStep::Two;
    }
    return GbStep::Invalid;
}

/// The bytes of a piece, after those of a character the last piece cut
/// short (`pending`, emptied); `joined` holds them when there were any.
QByteArrayView joinPending(QByteArray& pending, QByteArrayView bytes, QByteArray& joined)
{
    if (pending.isEmpty())
        return bytes;
    joined = std::exchange(pending, {}) + QByteArray(bytes.data(), bytes.size());
    return joined;
}

/// Calls `onChar(step, at)` for every character of `view` that is not ASCII
/// (at: its first byte), until it returns false or after a character cut
/// short.
template <typename OnChar> void forEachGbChar(QByteArrayView view, OnChar onChar)
{
    const auto* p = reinterpret_cast<const unsigned char*>(view.data());
    const qsizetype n = view.size();
    for (qsizetype i = 0; i < n;) {
        // Runs of plain ASCII are the bulk of a file: skipped quickly.
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        int size = 1;
        const GbStep step = gbStep(p + i, n - i, size);
        if (!onChar(step, i) || step == GbStep::Incomplete)
            return;
        i += size;
    }
}

} // namespace

void FileEncodingGuess::feed(QByteArrayView bytes)
{
    if (m_started) {
        scan(bytes);
        return;
    }
    m_head.append(bytes.data(), bytes.size());
    if (m_head.size() < 4)
        return;
    m_started = true;
    const QByteArray head = std::exchange(m_head, {});
    if (head.startsWith(kUtf8Bom))
        m_bom = FileEncodingChoice { true, FileEncoding::Utf8, 3 };
    else if (head.startsWith("\xFF\xFE"))
        m_bom = FileEncodingChoice { true, FileEncoding::Utf16LE, 2 };
    else if (head.startsWith("\xFE\xFF"))
        m_bom = FileEncodingChoice { true, FileEncoding::Utf16BE, 2 };
    else if (head.startsWith(kGbBom))
        m_bom = FileEncodingChoice { true, FileEncoding::Gb18030, 4 };
    scan(QByteArrayView(head).sliced(m_bom ? m_bom->bomLength : 0));
}

void FileEncodingGuess::scan(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    // Without a byte order mark both readings are weighed; with one, the
    // text must be valid in the encoding it names.
    const FileEncoding named = m_bom ? m_bom->encoding : FileEncoding::Gb18030;
    if (!m_bom || named == FileEncoding::Gb18030)
        scanGb(bytes);
    if (!m_bom || named == FileEncoding::Utf8)
        scanUtf8(bytes);
    if (m_bom && (named == FileEncoding::Utf16LE || named == FileEncoding::Utf16BE)) {
        if (!m_utf16)
            m_utf16.emplace(named == FileEncoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        // Qt decodes a lone surrogate without an error: each half must
        // be paired with the other, also across pieces.
        const QString text = m_utf16->decode(bytes);
        for (const QChar c : text) {
            if (c.isHighSurrogate()) {
                m_utf16Valid = m_utf16Valid && !m_utf16High;
                m_utf16High = true;
            } else {
                m_utf16Valid = m_utf16Valid && (m_utf16High == c.isLowSurrogate());
                m_utf16High = false;
            }
        }
        m_utf16Bytes += bytes.size();
    }
}

void FileEncodingGuess::scanGb(QByteArrayView bytes)
{
    if (!m_gbValid)
        return;
    QByteArray joined;
    const QByteArrayView view = joinPending(m_gbPending, bytes, joined);
    const auto* p = reinterpret_cast<const unsigned char*>(view.data());
    forEachGbChar(view, [&](GbStep step, qsizetype at) {
        switch (step) {
        case GbStep::Ascii:
            break;
        case GbStep::Euro:
            m_gbPoints += 2;
            break;
        case GbStep::Two:
            m_gbPoints += gbTwoBytePoints(p[at], p[at + 1]);
            break;
        case GbStep::Four:
            m_gbPoints += 4;
            break;
        case GbStep::Invalid:
            m_gbValid = false;
            return false;
        case GbStep::Incomplete:
            m_gbPending = view.sliced(at).toByteArray();
            return false;
        }
        return true;
    });
}

void FileEncodingGuess::scanUtf8(QByteArrayView bytes)
{
    if (!m_utf8Valid)
        return;
    const QString text = m_utf8.decode(bytes);
    m_utf8Tail += QByteArray(bytes.data(), bytes.size()).right(4);
    m_utf8Tail = m_utf8Tail.right(4);
    if (m_utf8.hasError()) {
        m_utf8Valid = false;
        return;
    }
    for (const QChar c : text) {
        char32_t code = c.unicode();
        if (code < 0x80)
            continue;
        if (c.isHighSurrogate()) {
            m_highSurrogate = code;
            continue;
        }
        if (c.isLowSurrogate() && m_highSurrogate) {
            code = QChar::surrogateToUcs4(char16_t(m_highSurrogate), c.unicode());
            m_highSurrogate = 0;
        }
        if (plausibleInChinese(code))
            m_utf8Points += 2 * utf8Length(code);
    }
}

FileEncodingChoice FileEncodingGuess::choice() const
{
    if (m_bom) {
        FileEncodingChoice named = *m_bom;
        switch (named.encoding) {
        case FileEncoding::Utf8:
            named.readable = m_utf8Valid && !utf8CutShort(m_utf8Tail);
            break;
        case FileEncoding::Gb18030:
            named.readable = m_gbValid && m_gbPending.isEmpty();
            break;
        case FileEncoding::Utf16LE:
        case FileEncoding::Utf16BE:
            named.readable = m_utf16Bytes % 2 == 0 && m_utf16Valid && !m_utf16High && !(m_utf16 && m_utf16->hasError());
            break;
        }
        return named;
    }
    FileEncodingGuess copy;
    const FileEncodingGuess* self = this;
    if (!m_started && !m_head.isEmpty()) {
        // A file shorter than any byte order mark but the UTF-8 one.
        if (m_head.startsWith(kUtf8Bom))
            return { true, FileEncoding::Utf8, 3 };
        copy.m_started = true;
        copy.scan(m_head);
        self = &copy;
    }
    // A character cut short at the end makes a reading invalid.
    const bool utf8 = self->m_utf8Valid && !utf8CutShort(self->m_utf8Tail);
    const bool gb = self->m_gbValid && self->m_gbPending.isEmpty();
    if (utf8 && (self->m_utf8Points > self->m_gbPoints || !gb))
        return { true, FileEncoding::Utf8, 0 };
    if (gb)
        return { true, FileEncoding::Gb18030, 0 };
    return { false, FileEncoding::Gb18030, 0 };
}

FileEncodingChoice chooseFileEncoding(QByteArrayView bytes)
{
    FileEncodingGuess guess;
    guess.feed(bytes);
    return guess.choice();
}

namespace
{
QStringDecoder decoderFor(FileEncoding encoding)
{
    // The byte order mark is skipped before decoding; a U+FEFF after it is
    // the text's own and stays.
    constexpr QStringConverter::Flags keep = QStringConverter::Flag::ConvertInitialBom;
    switch (encoding) {
    case FileEncoding::Utf8:
        return QStringDecoder(QStringDecoder::Utf8, keep);
    case FileEncoding::Utf16LE:
        return QStringDecoder(QStringDecoder::Utf16LE, keep);
    case FileEncoding::Utf16BE:
        return QStringDecoder(QStringDecoder::Utf16BE, keep);
    case FileEncoding::Gb18030:
        break;
    }
    // Fed whole characters only (decodeGb), so it keeps no state.
    return QStringDecoder("GB18030", keep | QStringConverter::Flag::Stateless);
}
} // namespace

FileTextDecoder::FileTextDecoder(const FileEncodingChoice& choice)
    : m_choice(choice)
    , m_skip(choice.bomLength)
    , m_decoder(decoderFor(choice.encoding))
{
}

QString FileTextDecoder::decode(QByteArrayView bytes)
{
    if (m_skip > 0) {
        const qsizetype skipped = std::min<qsizetype>(m_skip, bytes.size());
        bytes = bytes.sliced(skipped);
        m_skip -= skipped;
    }
    if (m_choice.encoding == FileEncoding::Gb18030)
        return decodeGb(bytes, false);
    return m_decoder.decode(bytes);
}

QString FileTextDecoder::finish()
{
    if (m_choice.encoding == FileEncoding::Gb18030)
        return decodeGb({}, true);
    // A stateful decoder turns a character cut short into U+FFFD at its end.
    return m_decoder.decode(QByteArrayView());
}

QString FileTextDecoder::decodeGb(QByteArrayView bytes, bool last)
{
    QByteArray joined;
    const QByteArrayView view = joinPending(m_pending, bytes, joined);
    QString text;
    qsizetype start = 0;
    qsizetype end = view.size();
    forEachGbChar(view, [&](GbStep step, qsizetype at) {
        if (step == GbStep::Incomplete) {
            // Kept for the next piece; at the end it reads as U+FFFD.
            if (!last) {
                m_pending = view.sliced(at).toByteArray();
                end = at;
            }
            return false;
        }
        if (step == GbStep::Euro) {
            // The Windows code page's "€", which GB18030 does not have.
            text += m_decoder.decode(view.sliced(start, at - start));
            text += QChar(0x20AC);
            start = at + 1;
        }
        return true;
    });
    text += m_decoder.decode(view.sliced(start, end - start));
    return text;
}

std::optional<QString> decodeFileText(const QByteArray& bytes)
{
    const FileEncodingChoice choice = chooseFileEncoding(bytes);
    if (!choice.readable)
        return std::nullopt;
    FileTextDecoder decoder(choice);
    return decoder.decode(bytes) + decoder.finish();
}

FileTextEncoder::FileTextEncoder(bool utf8)
    : m_utf8(utf8)
    , m_encoder(utf8 ? QStringEncoder(QStringEncoder::Utf8, QStringConverter::Flag::ConvertInitialBom)
                     : QStringEncoder("GB18030", QStringConverter::Flag::ConvertInitialBom))
{
}

QByteArray FileTextEncoder::encode(QStringView text)
{
    QByteArray bytes;
    if (m_utf8 && !m_started)
        bytes = kUtf8Bom;
    m_started = true;
    bytes += QByteArray(m_encoder.encode(text));
    if (!m_utf8)
        m_guess.feed(bytes);
    return bytes;
}

bool FileTextEncoder::readsBack() const
{
    if (m_utf8)
        return true;
    const FileEncodingChoice choice = m_guess.choice();
    return choice.readable && choice.encoding == FileEncoding::Gb18030 && choice.bomLength == 0;
}

QByteArray encodeFileText(const QString& text)
{
    FileTextEncoder gb;
    QByteArray bytes = gb.encode(text);
    if (gb.readsBack())
        return bytes;
    FileTextEncoder utf8(true);
    return utf8.encode(text);
}

QString unreadableTextMessage(const QString& fileName, const FileEncodingChoice& choice)
{
    if (choice.bomLength > 0) {
        const char* named = choice.encoding == FileEncoding::Utf8 ? "UTF-8"
            : choice.encoding == FileEncoding::Gb18030            ? "GB18030"
                                                                  : "UTF-16";
        return QStringLiteral(
            "文件“%1”开头的字节顺序标记表明是%2编码，但其后的内容不是有效的%2文本，无法读取，没有导入任何数据")
            .arg(QFileInfo(fileName).fileName(), QLatin1String(named));
    }
    return unreadableTextMessage(fileName);
}

QString unreadableTextMessage(const QString& fileName)
{
    return QStringLiteral("文件“%1”既不是UTF-8也不是GB18030(GBK)编码的文本，无法读取，没有导入任何数据")
        .arg(QFileInfo(fileName).fileName());
}

} // namespace platform
