#include "core/CsvFile.h"

#include "core/DataSet.h"
#include "core/InputFile.h"
#include "platform/TextCodec.h"

#include <QFile>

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
    return go;
}

bool Parser::feed(QStringView text, const RowHandler& onRow)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    // What the last piece left undecided: a quote inside quotes (closing,
    // or the first of a doubled pair) and a CR (alone, or before an LF).
    if (m_quotePending && n > 0) {
        m_quotePending = false;
        if (text[0] == QLatin1Char('"')) {
            m_field += QLatin1Char('"');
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
        const QChar c = text[i];
        if (m_inQuotes) {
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
                m_field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && !m_fieldStarted && m_field.isEmpty()) {
            m_inQuotes = true;
            m_fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            m_row << m_field;
            m_field.clear();
            m_fieldStarted = false;
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 == n)
                m_crPending = true;
            else if (text[i + 1] == QLatin1Char('\n'))
                ++i;
            if (!endRow(onRow))
                return false;
        } else if (c == QLatin1Char('\n')) {
            if (!endRow(onRow))
                return false;
        } else {
            m_field += c;
            m_fieldStarted = true;
        }
    }
    return true;
}

bool Parser::finish(const RowHandler& onRow)
{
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

bool forEachRow(const QString& fileName, const Parser::RowHandler& onRow, QString* error,
    const std::function<void(qint64 bytesRead)>& progress)
{
    if (const QString problem = InputFile::problem(fileName); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // The encoding is chosen for the file as a whole (see decode()): a first
    // pass over every byte, then the rows in a second one.
    constexpr qint64 kPiece = qint64(1) << 20;
    platform::FileEncodingGuess guess;
    for (QByteArray piece = file.read(kPiece); !piece.isEmpty(); piece = file.read(kPiece))
        guess.feed(piece);
    if (file.error() != QFileDevice::NoError || !file.seek(0)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const platform::FileEncodingChoice choice = guess.choice();
    if (!choice.readable) {
        if (error)
            *error = platform::unreadableTextMessage(fileName);
        return false;
    }
    platform::FileTextDecoder decoder(choice);
    QByteArray bytes = file.read(kPiece);
    qint64 done = bytes.size();
    Parser parser;
    while (!bytes.isEmpty()) {
        const QString text = decoder.decode(bytes);
        if (!parser.feed(text, onRow))
            return true;
        if (progress)
            progress(done);
        bytes = file.read(kPiece);
        done += bytes.size();
    }
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (const QString rest = decoder.finish(); !rest.isEmpty() && !parser.feed(rest, onRow))
        return true;
    parser.finish(onRow);
    return true;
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
    if (const QString problem = InputFile::problem(fileName); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    bool readable = true;
    const QString text = decode(file.readAll(), &readable);
    if (!readable) {
        if (error)
            *error = platform::unreadableTextMessage(fileName);
        return false;
    }
    const std::vector<QStringList> rows = parse(text);
    QStringList fields;
    if (!rows.empty()) {
        fields = rows.front();
        for (int i = 0; i < fields.size(); ++i) {
            fields[i] = fields[i].trimmed();
            if (fields[i].isEmpty())
                fields[i] = QStringLiteral("F%1").arg(i + 1);
        }
    }
    int width = int(fields.size());
    for (size_t r = 1; r < rows.size(); ++r)
        width = std::max(width, int(rows[r].size()));
    for (int i = int(fields.size()); i < width; ++i)
        fields << QStringLiteral("F%1").arg(i + 1);
    dataSet.setFields(fields);
    for (size_t r = 1; r < rows.size(); ++r) {
        QList<QVariant> values;
        values.reserve(width);
        for (const QString& v : rows[r])
            values.append(v);
        dataSet.appendRow(std::move(values));
    }
    dataSet.setActive(true);
    return true;
}

} // namespace CsvFile
