// The desk's side of the workbook reader's stream: any bytes, cut anywhere,
// give a sheet no larger than an Excel 8.0 sheet or a message, never more.
#include "core/DataSet.h"
#include "core/XlsFile.h"
#include "core/XlsStream.h"
#include "fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses how the pipe cuts the stream.
    const qsizetype step = data[0] == 0 ? qsizetype(size) : data[0];
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const qsizetype length = qsizetype(size) - 1;

    XlsFile::StreamParser parser;
    bool fed = true;
    for (qsizetype at = 0; fed && at < length; at += step)
        fed = parser.feed(stream + at, qMin(step, length - at));
    if (!fed || !parser.finish()) {
        FUZZ_CHECK(!parser.error().isEmpty());
        return 0;
    }
    MemDataSet sheet;
    parser.moveInto(sheet);
    FUZZ_CHECK(sheet.Active());
    FUZZ_CHECK(sheet.fieldCount() <= int(XlsStream::kMaxColumns));
    FUZZ_CHECK(sheet.RecordCount() < int(XlsStream::kMaxRows));
    for (int r = 0; r < sheet.RecordCount(); ++r)
        FUZZ_CHECK(sheet.row(r).size() == sheet.fieldCount());
    return 0;
}
