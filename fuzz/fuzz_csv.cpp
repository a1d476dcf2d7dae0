// CSV files as the import reads them: any bytes decode and split into rows,
// and what the export writes of those rows reads back the same.
#include "core/CsvFile.h"
#include "fuzz/FuzzCheck.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<QStringList> rows = CsvFile::parse(CsvFile::decode(bytes));

    QString written;
    for (const QStringList& row : rows) {
        FUZZ_CHECK(!row.isEmpty());
        QStringList fields;
        for (const QString& field : row)
            fields << CsvFile::quoteField(field);
        written += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    FUZZ_CHECK(CsvFile::parse(written) == rows);
    return 0;
}
