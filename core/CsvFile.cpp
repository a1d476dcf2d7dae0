#include "core/CsvFile.h"

#include "core/DataSet.h"
#include "platform/TextCodec.h"

#include <QFile>

namespace CsvFile {

QString decode(const QByteArray& bytes)
{
    static const QByteArray utf8Bom("\xEF\xBB\xBF");
    if (bytes.startsWith(utf8Bom))
        return QString::fromUtf8(bytes.constData() + utf8Bom.size(), bytes.size() - utf8Bom.size());
    return platform::fromAnsi(bytes);
}

std::vector<QStringList> parse(const QString& text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool inQuotes = false;
    bool fieldStarted = false;
    const qsizetype n = text.size();
    auto endField = [&] {
        row << field;
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&] {
        endField();
        const bool blank = row.size() == 1 && row.first().isEmpty();
        if (!blank)
            rows.push_back(row);
        row.clear();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && !fieldStarted && field.isEmpty()) {
            inQuotes = true;
            fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            endField();
        } else if (c == QLatin1Char('\r')) {
            if (i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                ++i;
            endRow();
        } else if (c == QLatin1Char('\n')) {
            endRow();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (!field.isEmpty() || !row.isEmpty() || fieldStarted)
        endRow();
    return rows;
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
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const std::vector<QStringList> rows = parse(decode(file.readAll()));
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
