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

bool Parser::endRow(const RowHandler& onRow)
{
    m_row << m_field;
    m_field.clear();
    m_fieldStarted = false;
    const bool blank = m_row.size() == 1 && m_row.first().isEmpty();
    bool go = true;
    if (!blank)
        go = onRow(m_row);
    m_row.clear();
    m_rowUnits = 0;
    return go;
}

void Parser::grow(qsizetype units)
{
    if (m_rowUnits == 0)
        m_rowLine = m_line;
    m_rowUnits += units;
    if (m_rowUnits > kMaxRowBytes)
        m_tooLong = true;
}

bool Parser::feed(QStringView text, const RowHandler& onRow)
{
    if (m_tooLong)
        return false;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // What the last piece left undecided: a quote inside quotes (closing,
    // or the first of a doubled pair) and a CR (alone, or before an LF).
    if (m_quotePending && n > 0) {
        m_quotePending = false;
        if (text[0] == QLatin1Char('"')) {
            m_field += QLatin1Char('"');
            grow(1);
            i = 1;
        } else {
            m_inQuotes = false;
        }
    }
    if (m_crPending && n > 0) {
        m_crPending = false;
        if (text[0] == QLatin1Char('\n'))
            i = 1;
    }
    for (; i < n; ++i) {
        if (m_tooLong)
            return false;
        const QChar c = text[i];
        if (m_inQuotes) {
            grow(1);
            if (c == QLatin1Char('"')) {
                if (i + 1 == n) {
                    m_quotePending = true;
                } else if (text[i + 1] == QLatin1Char('"')) {
                    m_field += QLatin1Char('"');
                    ++i;
                } else {
                    m_inQuotes = false;
                }
            } else {
                // Lines are counted inside quotes too, to name a row by
                // the line it begins on.
                if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] != QLatin1Char('\n')))
                    ++m_line;
                m_field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && !m_fieldStarted && m_field.isEmpty()) {
            grow(1);
            m_inQuotes = true;
            m_fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            grow(1);
            if (m_row.size() + 1 >= kMaxRowFields) {
                m_tooLong = true;
                return false;
            }
            m_row << m_field;
            m_field.clear();
            m_fieldStarted = false;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r')) {
                if (i + 1 == n)
                    m_crPending = true;
                else if (text[i + 1] == QLatin1Char('\n'))
                    ++i;
            }
            if (!endRow(onRow)) {
                ++m_line;
                return false;
            }
            ++m_line;
        } else {
            grow(1);
            m_field += c;
            m_fieldStarted = true;
        }
    }
    return !m_tooLong;
}

bool Parser::finish(const RowHandler& onRow)
{
    if (m_tooLong)
        return false;
    if (m_quotePending) {
        m_quotePending = false;
        m_inQuotes = false;
    }
    m_crPending = false;
    if (!m_field.isEmpty() || !m_row.isEmpty() || m_fieldStarted)
        return endRow(onRow);
    return true;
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

/// The rows of CSV text told apart exactly as Parser does, without keeping
/// their text: how many, how wide, and the first beyond the limits. Fed the
/// bytes of a file in UTF-8 or GB18030 (where ',', '"', CR and LF never
/// occur inside another character) or the units of UTF-16 text; a row's
/// size is counted in bytes of the file, which is never less than the
/// characters Parser counts for it.
class Survey
{
public:
    explicit Survey(int unitBytes)
        : m_unitBytes(unitBytes)
    {
    }

    template <typename Unit> void feed(const Unit* p, qsizetype n)
    {
        qsizetype i = 0;
        if (m_quotePending && n > 0) {
            m_quotePending = false;
            if (p[0] == Unit('"')) {
                m_fieldEmpty = false;
                grow(1);
                i = 1;
            } else {
                m_inQuotes = false;
            }
        }
        if (m_crPending && n > 0) {
            m_crPending = false;
            if (p[0] == Unit('\n'))
                i = 1;
        }
        while (i < n && !m_tooLong) {
            const Unit c = p[i];
            if (m_inQuotes) {
                if (c == Unit('"')) {
                    grow(1);
                    if (i + 1 == n) {
                        m_quotePending = true;
                    } else if (p[i + 1] == Unit('"')) {
                        m_fieldEmpty = false;
                        ++i;
                    } else {
                        m_inQuotes = false;
                    }
                    ++i;
                    continue;
                }
                // A run of quoted text.
                const qsizetype from = i;
                for (; i < n && p[i] != Unit('"'); ++i) {
                    if (p[i] == Unit('\n') || (p[i] == Unit('\r') && i + 1 < n && p[i + 1] != Unit('\n')))
                        ++m_line;
                }
                m_fieldEmpty = false;
                grow(i - from);
                continue;
            }
            if (c == Unit('"') && !m_fieldStarted && m_fieldEmpty) {
                grow(1);
                m_inQuotes = true;
                m_fieldStarted = true;
            } else if (c == Unit(',')) {
                grow(1);
                if (m_fields + 1 >= kMaxRowFields) {
                    tooLong();
                    return;
                }
                ++m_fields;
                m_fieldEmpty = true;
                m_fieldStarted = false;
            } else if (c == Unit('\r') || c == Unit('\n')) {
                if (c == Unit('\r')) {
                    if (i + 1 == n)
                        m_crPending = true;
                    else if (p[i + 1] == Unit('\n'))
                        ++i;
                }
                endRow();
                ++m_line;
            } else {
                // A run of plain text (a quote inside a field included).
                const qsizetype from = i++;
                while (i < n && p[i] != Unit('"') && p[i] != Unit(',') && p[i] != Unit('\r') && p[i] != Unit('\n'))
                    ++i;
                m_fieldEmpty = false;
                m_fieldStarted = true;
                grow(i - from);
                continue;
            }
            ++i;
        }
    }

    void finish()
    {
        if (m_tooLong)
            return;
        m_quotePending = false;
        m_inQuotes = false;
        m_crPending = false;
        if (!m_fieldEmpty || m_fields > 0 || m_fieldStarted)
            endRow();
    }

    [[nodiscard]] bool isTooLong() const { return m_tooLong; }
    [[nodiscard]] qint64 badLine() const { return m_rowLine; }
    [[nodiscard]] const Shape& shape() const { return m_shape; }

private:
    void grow(qint64 units)
    {
        if (m_rowUnits == 0)
            m_rowLine = m_line;
        m_rowUnits += units * m_unitBytes;
        if (m_rowUnits > kMaxRowBytes)
            tooLong();
    }
    void tooLong() { m_tooLong = true; }
    void endRow()
    {
        const int fields = m_fields + 1;
        if (!(fields == 1 && m_fieldEmpty)) {
            if (++m_shape.rows == 1)
                m_shape.titleFields = fields;
            m_shape.width = std::max(m_shape.width, fields);
        }
        m_fields = 0;
        m_fieldEmpty = true;
        m_fieldStarted = false;
        m_rowUnits = 0;
    }

    int m_unitBytes;
    Shape m_shape;
    bool m_inQuotes = false;
    bool m_fieldStarted = false;
    bool m_fieldEmpty = true;
    bool m_quotePending = false;
    bool m_crPending = false;
    bool m_tooLong = false;
    int m_fields = 0; // fields of the row ended so far
    qint64 m_rowUnits = 0;
    qint64 m_line = 1;
    qint64 m_rowLine = 1;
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
    QStringDecoder units(bom.encoding == platform::FileEncoding::Utf16BE ? QStringDecoder::Utf16BE
                                                                         : QStringDecoder::Utf16LE,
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

bool Reader::forEachRow(const Parser::RowHandler& onRow, QString* error,
    const std::function<void(qint64 bytesRead)>& progress)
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
