// Workbooks end to end: each input is written to a file and read as the desk
// reads a workbook, through the reader program sd_xlsread next to this one.
// Whatever FreeXL does with the file inside the reader, the answer is a
// sheet no larger than an Excel 8.0 sheet or a message.
#include "core/DataSet.h"
#include "core/XlsFile.h"
#include "core/XlsStream.h"
#include "fuzz/FuzzCheck.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.xls"));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    XlsFile::ReaderLimits limits;
    // Tighter than the desk's limits: inputs are small, and FreeXL fills
    // whatever memory it may use on some of them before it gives up.
    limits.cpuSeconds = 2;
    limits.wallMilliseconds = 10000;
    limits.memoryBytes = qint64(256) << 20;
    MemDataSet sheet;
    QString error;
    if (!XlsFile::readInto(path, sheet, limits, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        FUZZ_CHECK(sheet.fieldCount() == 0 && sheet.IsEmpty());
        return 0;
    }
    FUZZ_CHECK(sheet.fieldCount() <= int(XlsStream::kMaxColumns));
    FUZZ_CHECK(sheet.RecordCount() < int(XlsStream::kMaxRows));
    return 0;
}
