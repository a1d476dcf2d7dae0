#include "core/CsvFile.h"

#include "core/DataSet.h"
#include "core/InputFile.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

#include <optional>

namespace CsvFile
{

QString decode(const QByteArray& bytes, bool* readable)
{
    const std::optional<QString> text = platform::decodeFileText(bytes);
    if (readable)
        *readable = text.has_value();
    return text.value_or(QString());
}

namespace
{

/// Hands the row to `sink` and starts the next.
template <typename Sink> bool endCsvRow(LexState& s, Sink& sink)
{
    const bool go = sink.endRow(s.fields + 1, s.fields == 0 && s.fieldEmpty);
    s.fields = 0;
    s.fieldEmpty = true;
    s.fieldStarted = false;
    s.rowUnits = 0;
    return go;
}

/// Splits CSV text fed piece by piece, telling `sink` what it finds: runs
/// of a field's text (append), the end of a field (endField) and the end of
/// a row (endRow, with its number of fields and whether it is blank: one
/// empty field; false stops). Units are UTF-16 characters, or the bytes of
/// UTF-8 or GB18030 text, where ',', '"', CR and LF never occur inside
/// another character; a row's size counts every unit of it but its line
/// end, `unitBytes` each. False once the sink stopped or a row grew past
/// the limits (`tooLong`).
template <typename Unit, typename Sink> bool lexCsv(LexState& s, const Unit* p, qsizetype n, int unitBytes, Sink& sink)
{
    const auto grow = [&s, unitBytes](qint64 units) {
        if (s.rowUnits == 0)
            s.rowLine = s.line;
        s.rowUnits += units * unitBytes;
        if (s.rowUnits > kMaxRowBytes)
            s.tooLong = true;
        return !s.tooLong;
    };
    if (s.tooLong)
        return false;
    qsizetype i = 0;
    // What the last piece left undecided: a quote inside quotes (closing,
    // or the first of a doubled pair) and a CR (alone, or before an LF).
    if (s.quotePending && n > 0) {
        s.quotePending = false;
        if (p[0] == Unit('"')) {
            if (!grow(1))
                return false;
            s.fieldEmpty = false;
            sink.append(p, 1);
            i = 1;
        } else {
            s.inQuotes = false;
        }
    }
    if (s.crPending && n > 0) {
        s.crPending = false;
        if (p[0] == Unit('\n'))
            i = 1;
    }
    while (i < n) {
        const Unit c = p[i];
        if (s.inQuotes) {
            if (c == Unit('"')) {
                if (!grow(1))
                    return false;
                if (i + 1 == n) {
                    s.quotePending = true;
                    ++i;
                } else if (p[i + 1] == Unit('"')) {
                    if (!grow(1))
                        return false;
                    s.fieldEmpty = false;
                    sink.append(p + i, 1);
                    i += 2;
                } else {
                    s.inQuotes = false;
                    ++i;
                }
                continue;
            }
            // A run of quoted text; its lines are counted too, to name a
            // row by the line it begins on.
            const qsizetype from = i;
            for (; i < n && p[i] != Unit('"'); ++i) {
                if (p[i] == Unit('\n') || (p[i] == Unit('\r') && i + 1 < n && p[i + 1] != Unit('\n')))
                    ++s.line;
            }
            if (!grow(i - from))
                return false;
            s.fieldEmpty = false;
            sink.append(p + from, i - from);
            continue;
        }
        if (c == Unit('"') && !s.fieldStarted && s.fieldEmpty) {
            if (!grow(1))
                return false;
            s.inQuotes = true;
            s.fieldStarted = true;
            ++i;
        } else if (c == Unit(',')) {
            if (!grow(1))
                return false;
            if (++s.fields >= kMaxRowFields) {
                s.tooLong = true;
                return false;
            }
            sink.endField();
            s.fieldEmpty = true;
            s.fieldStarted = false;
            ++i;
        } else if (c == Unit('\r') || c == Unit('\n')) {
            if (c == Unit('\r')) {
                if (i + 1 == n)
                    s.crPending = true;
                else if (p[i + 1] == Unit('\n'))
                    ++i;
            }
            ++i;
            const bool go = endCsvRow(s, sink);
            ++s.line;
            if (!go)
                return false;
        } else {
            // A run of plain text (a quote inside a field included).
            const qsizetype from = i++;
            while (i < n && p[i] != Unit('"') && p[i] != Unit(',') && p[i] != Unit('\r') && p[i] != Unit('\n'))
                ++i;
            if (!grow(i - from))
                return false;
            s.fieldEmpty = false;
            s.fieldStarted = true;
            sink.append(p + from, i - from);
        }
    }
    return true;
}

/// The text has ended: the last row, when it had no line end.
template <typename Sink> bool finishCsv(LexState& s, Sink& sink)
{
    if (s.tooLong)
        return false;
    s.quotePending = false;
    s.inQuotes = false;
    s.crPending = false;
    if (s.fieldEmpty && s.fields == 0 && !s.fieldStarted)
        return true;
    return endCsvRow(s, sink);
}

} // namespace

/// Parser's sink: the fields' texts, each row handed over.
struct Parser::Build {
    Parser& parser;
    const RowHandler& onRow;

    void append(const char16_t* units, qsizetype n) { parser.m_field.append(reinterpret_cast<const QChar*>(units), n); }
    void endField()
    {
        parser.m_row << parser.m_field;
        parser.m_field.clear();
    }
    bool endRow(int, bool blank)
    {
        endField();
        const bool go = blank || onRow(parser.m_row);
        parser.m_row.clear();
        return go;
    }
};

bool Parser::feed(QStringView text, const RowHandler& onRow)
{
    Build build { *this, onRow };
    return lexCsv(m_state, text.utf16(), text.size(), 1, build);
}

bool Parser::finish(const RowHandler& onRow)
{
    Build build { *this, onRow };
    return finishCsv(m_state, build);
}

std::vector<QStringList> parse(const QString& text)
{
    std::vector<QStringList> rows;
    const Parser::RowHandler keep = [&rows](const QStringList& row) {
        rows.push_back(row);
        return true;
    };
    Parser parser;
    parser.feed(text, keep);
    parser.finish(keep);
    return rows;
}

namespace
{

/// The first pass over a file: the rows told apart exactly as Parser does,
/// without keeping their text; how many, how wide, and the first beyond the
/// limits. A row's size is counted in bytes of the file, never less than
/// the characters Parser counts for it.
class Survey
{
public:
    explicit Survey(int unitBytes)
        : m_unitBytes(unitBytes)
    {
    }
    template <typename Unit> void feed(const Unit* p, qsizetype n) { lexCsv(m_state, p, n, m_unitBytes, *this); }
    void finish() { finishCsv(m_state, *this); }
    [[nodiscard]] bool isTooLong() const { return m_state.tooLong; }
    [[nodiscard]] qint64 badLine() const { return m_state.rowLine; }
    [[nodiscard]] const Shape& shape() const { return m_shape; }

    // The sink of lexCsv.
    template <typename Unit> void append(const Unit*, qsizetype) { }
    void endField() { }
    bool endRow(int fields, bool blank)
    {
        if (!blank) {
            if (++m_shape.rows == 1)
                m_shape.titleFields = fields;
            m_shape.width = std::max(m_shape.width, fields);
        }
        return true;
    }

private:
    int m_unitBytes;
    LexState m_state;
    Shape m_shape;
};

/// The byte order mark a file starts with, as FileEncodingGuess tells it
/// (a file shorter than four bytes has at most a UTF-8 one).
platform::FileEncodingChoice bomOf(const QByteArray& head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return { true, platform::FileEncoding::Utf8, 3 };
    if (head.size() >= 4) {
        if (head.startsWith("\xFF\xFE"))
            return { true, platform::FileEncoding::Utf16LE, 2 };
        if (head.startsWith("\xFE\xFF"))
            return { true, platform::FileEncoding::Utf16BE, 2 };
        if (head.startsWith("\x84\x31\x95\x33"))
            return { true, platform::FileEncoding::Gb18030, 4 };
    }
    return { true, platform::FileEncoding::Gb18030, 0 };
}

constexpr qint64 kPiece = qint64(1) << 20;

} // namespace

QString tooLongMessage(const QString& fileName, qint64 line)
{
    return QStringLiteral("文件“%1”第%2行过长（一行最多1 MB、%3列），不是可以导入的CSV文件，没有导入任何数据")
        .arg(QFileInfo(fileName).fileName())
        .arg(line)
        .arg(kMaxRowFields);
}

bool Reader::open(const QString& fileName, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    m_fileName = fileName;
    m_shape = Shape();
    m_file.close();
    if (const QString problem = InputFile::problem(fileName); !problem.isEmpty())
        return fail(problem);
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::ReadOnly))
        return fail(m_file.errorString());
    // One pass over every byte: the encoding is chosen for the file as a
    // whole (see decode()), and every row is measured, before any is used.
    platform::FileEncodingGuess guess;
    QByteArray piece = m_file.read(kPiece);
    const platform::FileEncodingChoice bom = bomOf(piece.left(4));
    const bool utf16
        = bom.encoding == platform::FileEncoding::Utf16LE || bom.encoding == platform::FileEncoding::Utf16BE;
    // A U+FEFF after the byte order mark is the text's own, as in the
    // second pass.
    QStringDecoder units(
        bom.encoding == platform::FileEncoding::Utf16BE ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE,
        QStringConverter::Flag::ConvertInitialBom);
    Survey survey(utf16 ? 2 : 1);
    qint64 skip = bom.bomLength;
    for (; !piece.isEmpty(); piece = m_file.read(kPiece)) {
        guess.feed(piece);
        QByteArrayView rest(piece);
        const qint64 skipped = std::min<qint64>(skip, rest.size());
        rest = rest.sliced(skipped);
        skip -= skipped;
        if (utf16) {
            const QString text = units.decode(rest);
            survey.feed(text.utf16(), text.size());
        } else {
            survey.feed(rest.data(), rest.size());
        }
        if (survey.isTooLong())
            return fail(tooLongMessage(fileName, survey.badLine()));
    }
    if (m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    survey.finish();
    m_choice = guess.choice();
    if (!m_choice.readable)
        return fail(platform::unreadableTextMessage(fileName, m_choice));
    m_shape = survey.shape();
    return true;
}

bool Reader::forEachRow(
    const Parser::RowHandler& onRow, QString* error, const std::function<void(qint64 bytesRead)>& progress)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!m_file.isOpen() || !m_file.seek(0))
        return fail(m_file.errorString());
    platform::FileTextDecoder decoder(m_choice);
    Parser parser;
    const Parser::RowHandler handOver = [&](const QStringList& row) {
        m_rowLine = parser.rowLine();
        return onRow(row);
    };
    QByteArray bytes = m_file.read(kPiece);
    qint64 done = bytes.size();
    while (!bytes.isEmpty()) {
        if (!parser.feed(decoder.decode(bytes), handOver))
            return parser.tooLong() ? fail(tooLongMessage(m_fileName, parser.rowLine())) : true;
        if (progress)
            progress(done);
        bytes = m_file.read(kPiece);
        done += bytes.size();
    }
    if (m_file.error() != QFileDevice::NoError)
        return fail(m_file.errorString());
    if (const QString rest = decoder.finish(); !rest.isEmpty() && !parser.feed(rest, handOver))
        return parser.tooLong() ? fail(tooLongMessage(m_fileName, parser.rowLine())) : true;
    if (!parser.finish(handOver) && parser.tooLong())
        return fail(tooLongMessage(m_fileName, parser.rowLine()));
    return true;
}

bool forEachRow(const QString& fileName, const Parser::RowHandler& onRow, QString* error,
    const std::function<void(qint64 bytesRead)>& progress)
{
    Reader reader;
    return reader.open(fileName, error) && reader.forEachRow(onRow, error, progress);
}

QString quoteField(const QString& field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) && !field.contains(QLatin1Char('\n'))
        && !field.contains(QLatin1Char('\r')))
        return field;
    QString quoted = field;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool readInto(const QString& fileName, MemDataSet& dataSet, QString* error)
{
    dataSet.clearAll();
    Reader reader;
    if (!reader.open(fileName, error))
        return false;
    // The widest row is known before the first: the fields are named once
    // and the records added as they are read.
    const int width = reader.shape().width;
    bool titles = true;
    const bool read = reader.forEachRow(
        [&](const QStringList& row) {
            if (titles) {
                titles = false;
                QStringList fields = row;
                for (int i = 0; i < fields.size(); ++i) {
                    fields[i] = fields[i].trimmed();
                    if (fields[i].isEmpty())
                        fields[i] = QStringLiteral("F%1").arg(i + 1);
                }
                for (int i = int(fields.size()); i < width; ++i)
                    fields << QStringLiteral("F%1").arg(i + 1);
                dataSet.setFields(fields);
                return true;
            }
            QList<QVariant> values;
            values.reserve(row.size());
            for (const QString& v : row)
                values.append(v);
            dataSet.appendRow(std::move(values));
            return true;
        },
        error);
    if (!read) {
        dataSet.clearAll();
        return false;
    }
    dataSet.setActive(true);
    return true;
}

} // namespace CsvFile
