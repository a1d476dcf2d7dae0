// CSV export and the workbook and CSV import of the data module.
#include "core/CsvFile.h"
#include "core/Errors.h"
#include "core/ImportSheet.h"
#include "core/XlsFile.h"
#include "core/XlsStream.h"
#include "core/db/DBModal.h"
#include "platform/TextCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>
#include <sys/stat.h>

namespace {
// Path of a file in the test data folder. SD_SOURCE_DIR must name the source tree when the tests
// run; unset, it counts as empty and the path starts at /tests.
QString fixture(const QString& name)
{
    return qEnvironmentVariable("SD_SOURCE_DIR") + QStringLiteral("/tests/core/data/") + name;
}

// Writes the bytes and closes the file on return, so the code under test sees all of them. QVERIFY
// returns from the function it stands in, so a failure here is recorded but does not stop the
// calling test.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Frames of the workbook reader's stream, for parser tests and stand-in readers.
QByteArray frame(unsigned char tag, const QByteArray& payload)
{
    // A frame is a tag byte, the payload's length in four bytes, then the payload. The length
    // leaves out the header itself.
    unsigned char head[XlsStream::kFrameHeader];
    head[0] = tag;
    XlsStream::putU32(head + 1, std::uint32_t(payload.size()));
    return QByteArray(reinterpret_cast<const char*>(head), sizeof head) + payload;
}

// Starts a stream: the row count in four bytes, the column count in two, and the sheet's name in
// whatever is left of the payload. The rows include the title row, so a sheet with one record has
// 2.
QByteArray sheetFrame(std::uint32_t rows, std::uint16_t columns, const QByteArray& name = "Sheet1")
{
    unsigned char p[6];
    XlsStream::putU32(p, rows);
    XlsStream::putU16(p + 4, columns);
    return frame(XlsStream::Sheet, QByteArray(reinterpret_cast<const char*>(p), 6) + name);
}

// The six bytes that begin each cell's payload: row, then column, both counted from 0. Row 0 holds
// the titles.
QByteArray cellHead(std::uint32_t row, std::uint16_t column)
{
    unsigned char p[6];
    XlsStream::putU32(p, row);
    XlsStream::putU16(p + 4, column);
    return QByteArray(reinterpret_cast<const char*>(p), 6);
}

// A cell whose value travels as UTF-8. Dates and times are sent the same way and differ just in
// the tag. The text has no length of its own: it is the rest of the frame after the cell head.
QByteArray textFrame(std::uint32_t row, std::uint16_t column, const QString& text, unsigned char tag = XlsStream::Text)
{
    return frame(tag, cellHead(row, column) + text.toUtf8());
}

// The double goes as its 64 bits, so no digits are lost on the way. With the cell head the payload
// is 14 bytes.
QByteArray numberFrame(std::uint32_t row, std::uint16_t column, double value)
{
    unsigned char p[8];
    XlsStream::putU64(p, XlsStream::doubleBits(value));
    return frame(XlsStream::Double, cellHead(row, column) + QByteArray(reinterpret_cast<const char*>(p), 8));
}

// A negative value is sent as its two's complement, so -12 travels as 2^64 - 12 and the parser has
// to turn it back into a signed number.
QByteArray intFrame(std::uint32_t row, std::uint16_t column, qint64 value)
{
    unsigned char p[8];
    XlsStream::putU64(p, std::uint64_t(value));
    return frame(XlsStream::Int, cellHead(row, column) + QByteArray(reinterpret_cast<const char*>(p), 8));
}

// Closes a good stream. It repeats the number of cells sent, which lets the parser notice a lost
// one.
QByteArray endFrame(std::uint32_t cells)
{
    unsigned char p[4];
    XlsStream::putU32(p, cells);
    return frame(XlsStream::End, QByteArray(reinterpret_cast<const char*>(p), 4));
}

// Reports a failure in place of an end frame. What the two numbers mean depends on the code:
// CellUnreadable has a row counted from 0 in the first, TooLarge the row and column counts.
QByteArray errorFrame(std::int32_t code, std::uint32_t first = 0, std::uint32_t second = 0)
{
    unsigned char p[12];
    XlsStream::putU32(p, std::uint32_t(code));
    XlsStream::putU32(p + 4, first);
    XlsStream::putU32(p + 8, second);
    return frame(XlsStream::Error, QByteArray(reinterpret_cast<const char*>(p), 12));
}

// Every record of an import's sheet, with the line each begins on.
std::pair<QList<QStringList>, QList<qint64>> records(ImportSheet& sheet)
{
    // The callback returns true to ask for the next record. If the walk still ends early, a marker
    // record is added, so a comparison with the expected records fails instead of passing on a
    // part of them.
    std::pair<QList<QStringList>, QList<qint64>> all;
    if (!sheet.forEachRecord([&all](const QStringList& texts, qint64 line) {
            all.first << texts;
            all.second << line;
            return true;
        }))
        all.first << QStringList { QStringLiteral("<not read to its end>") };
    return all;
}

// A small stream: header row "PModel", "PQuantity"; one record.
QByteArray smallSheet()
{
    // The end frame counts 4 cells, the two titles included.
    return sheetFrame(2, 2) + textFrame(0, 0, QStringLiteral("PModel")) + textFrame(0, 1, QStringLiteral("PQuantity"))
        + textFrame(1, 0, QStringLiteral("原装")) + numberFrame(1, 1, 2.5) + endFrame(4);
}
} // namespace

// Follows table data from files into data sets and back. CSV is tested as bare text, as files and
// as exports read in again. Workbooks are read by a separate program that sends frames through a
// pipe, so the tests feed the frame parser directly, swap in shell scripts for the reader, and
// import real fixtures through the whole chain.
class TestDataFiles : public QObject {
    Q_OBJECT

private slots:
    void parseCsv_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("crlf") << "a,b\r\n1,2\r\n" << QList<QStringList>{{"a", "b"}, {"1", "2"}};
        QTest::newRow("lf, no last eol") << "a,b\n1,2" << QList<QStringList>{{"a", "b"}, {"1", "2"}};
        // A line of commas alone is a row of empty fields, unlike a line with nothing on it, which
        // is skipped.
        QTest::newRow("empty fields") << "a,,c\n,," << QList<QStringList>{{"a", "", "c"}, {"", "", ""}};
        QTest::newRow("quoted comma") << "\"x,y\",z" << QList<QStringList>{{"x,y", "z"}};
        QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\",1" << QList<QStringList>{{"say \"hi\"", "1"}};
        // A line break inside quotes belongs to the field and keeps its CR and LF as they were.
        QTest::newRow("line break in quotes") << "\"a\r\nb\",c\r\n" << QList<QStringList>{{"a\r\nb", "c"}};
        QTest::newRow("blank lines skipped") << "a\r\n\r\nb\r\n" << QList<QStringList>{{"a"}, {"b"}};
        // A quote opens a quoted field just at the field's start. Here it comes third, so it is
        // plain text and the comma after it still separates.
        QTest::newRow("quote inside") << "ab\"c,d" << QList<QStringList>{{"ab\"c", "d"}};
    }
    void parseCsv()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, rows);
        const auto parsed = CsvFile::parse(text);
        // The parser returns a vector, copied into a QList so that both sides of the comparison
        // have one type.
        QCOMPARE(QList<QStringList>(parsed.begin(), parsed.end()), rows);
    }

    void importCsv_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("gbk") << platform::toAnsi(QStringLiteral("型号,数量,备注\r\nLM358,100,现货\r\n"));
        QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBF") + QStringLiteral("型号,数量,备注\nLM358,100,现货\n").toUtf8();
        // Nothing marks this one as UTF-8, so the encoding has to be told from the bytes.
        QTest::newRow("utf8 without bom") << QStringLiteral("型号,数量,备注\r\nLM358,100,现货\r\n").toUtf8();
        QTest::newRow("gb18030") << QByteArray(
            QStringEncoder("GB18030").encode(QStringLiteral("型号,数量,备注\r\nLM358,100,现货\r\n")));
    }
    void importCsv()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("stock.csv")), bytes);
        // A second CSV file in the same folder, whose rows must not turn up in the import.
        writeFile(dir.filePath(QStringLiteral("other.csv")), "x,y\n1,2\n");
        TDataModule1 module;
        MemDataSet ds;
        QVERIFY(module.ImportCSV(dir.filePath(QStringLiteral("stock.csv")), ds));
        QCOMPARE(ds.fieldNames(), (QStringList{QStringLiteral("型号"), QStringLiteral("数量"), QStringLiteral("备注")}));
        QCOMPARE(ds.RecordCount(), 1);
        QCOMPARE(ds.AsString(QStringLiteral("型号")), QStringLiteral("LM358"));
        QCOMPARE(ds.AsInteger(QStringLiteral("数量")), 100);
        QCOMPARE(ds.AsString(QStringLiteral("备注")), QStringLiteral("现货"));

        // A missing file gives false and a message, not an exception.
        QVERIFY(!module.ImportCSV(dir.filePath(QStringLiteral("missing.csv")), ds));
        QVERIFY(!module.lastImportError().isEmpty());
    }

    void importCsvRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: not a file but what `kind` names
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // a part of the message
        QTest::newRow("neither utf-8 nor gb18030") << QByteArray("型号,数量\r\nLM358,\xFF\xFE\r\n") << QString()
                                                   << QStringLiteral("“stock.csv”既不是UTF-8也不是GB18030");
        QTest::newRow("folder") << QByteArray() << QStringLiteral("folder") << QStringLiteral("“stock.csv”是文件夹");
        // Opening a pipe that nobody writes to would block, so it has to be refused by its type
        // before it is opened for reading.
        QTest::newRow("pipe") << QByteArray() << QStringLiteral("fifo") << QStringLiteral("“stock.csv”不是普通文件");
        QTest::newRow("device") << QByteArray() << QStringLiteral("device") << QStringLiteral("“null”不是普通文件");
        // A byte order mark names the encoding the rest must be valid in.
        QTest::newRow("utf-16 with a lone surrogate") << QByteArray("\xFF\xFE\x00\xD8S\x00U\x00R\x00R\x00\r\x00\n\x00",
            16) << QString() << QStringLiteral("“stock.csv”开头的字节顺序标记表明是UTF-16编码");
        QTest::newRow("utf-8 bom, invalid after it") << QByteArray(
            "\xEF\xBB\xBF"
            "a,b\r\n\xC0\xAF,1\r\n") << QString() << QStringLiteral("“stock.csv”开头的字节顺序标记表明是UTF-8编码");
        // Rows no real file holds: refused before any is used, by the line
        // they begin on.
        const QByteArray titles = "a,b\r\n1,2\r\n";
        // As long as a row's byte limit, so that whatever is added to it on the same line takes
        // the row past the limit.
        const QByteArray mb(CsvFile::kMaxRowBytes, 'x');
        QTest::newRow("a field without line end")
            << titles + "3," + mb << QString() << QStringLiteral("“stock.csv”第3行过长");
        QTest::newRow("the titles") << mb + "x\r\n1\r\n" << QString() << QStringLiteral("“stock.csv”第1行过长");
        // No field is long by itself: 1,050 fields of 999 characters and a comma add up to
        // 1,050,000 bytes.
        QTest::newRow("many short fields")
            << titles + (QByteArray(999, 'x') + ',').repeated(1050) << QString() << QStringLiteral("第3行过长");
        // As many commas as fields are allowed make one field too many.
        QTest::newRow("too many fields") << titles + QByteArray(CsvFile::kMaxRowFields, ',') << QString()
                                         << QStringLiteral("第3行过长");
        QTest::newRow("a quoted field over lines")
            << titles + "\"" + QByteArray("line\r\n").repeated(CsvFile::kMaxRowBytes / 6 + 1) + "\",1\r\n"
            << QString() << QStringLiteral("第3行过长");
        QTest::newRow("after quoted lines")
            << titles + "\"a\nb\nc\",1\r\n" + mb + "x" << QString() << QStringLiteral("第6行过长");
        // The limit counts bytes of the file, not characters. At two bytes each, half the limit
        // plus one character is already too much.
        QTest::newRow("utf-16") << QByteArray("\xFF\xFE") + QByteArray("x\0", 2).repeated(CsvFile::kMaxRowBytes / 2 + 1)
                                << QString() << QStringLiteral("第1行过长");
    }
    void importCsvRefused()
    {
        // A file that cannot be read as text, or that is no file, gives no
        // rows and a message that names it, with either reader; the stock
        // import reads row by row.
        QFETCH(QByteArray, bytes);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("stock.csv"));
        // The plain case writes the bytes; the others put something that is no regular file at the
        // path. The device exists already, so there the path itself changes and the message names
        // null.
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("device"))
            path = QStringLiteral("/dev/null");
        else
            writeFile(path, bytes);
        TDataModule1 module;
        MemDataSet ds;
        QVERIFY(!module.ImportCSV(path, ds));
        QVERIFY2(module.lastImportError().contains(message), qPrintable(module.lastImportError()));
        // The data set must stay empty even where good rows stand before the bad one.
        QVERIFY(ds.IsEmpty());
        int rows = 0;
        QString error;
        // The callback always returns true, so the false result comes from the reader and not from
        // a caller that wanted to stop.
        QVERIFY(!CsvFile::forEachRow(
            path, [&rows](const QStringList&) { return ++rows > 0; }, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QCOMPARE(rows, 0);
        // Given as a workbook, the same.
        if (!kind.isEmpty()) {
            // The type of the path is checked ahead of its content, so the workbook import gives
            // the same message.
            QVERIFY(!module.ImportXls(path, ds));
            QVERIFY2(module.lastImportError().contains(message), qPrintable(module.lastImportError()));
        }
    }

    // Files whose rows are hard to count without parsing them: uneven widths, blank lines, line
    // breaks in quotes and byte order marks. A short cut in the first pass would show up here as a
    // wrong count.
    void csvShape_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("crlf") << QByteArray("a,b,c\r\n1,2\r\n");
        QTest::newRow("cr alone and blank lines") << QByteArray("a\r\r\n\r1,2,3,4\r\n,\n");
        QTest::newRow("quotes") << QByteArray("\"a\"\"\",\"\"\n\"x\ny\",\"\"z\"\n\"\"\n\"\"\"\",1");
        QTest::newRow("only quotes") << QByteArray("\"\"\r\n\"\r\n");
        QTest::newRow("quote inside a field") << QByteArray("ab\"c,d\"\ne,f");
        // Without the mark the first line is blank and is skipped, so the titles are a and b.
        QTest::newRow("utf-8 bom alone") << QByteArray("\xEF\xBB\xBF\r\na,b\r\n");
        QTest::newRow("text's own byte order mark") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\r\na\r\n");
        // The length is given because the bytes hold zeros, at the first of which a plain C string
        // would end.
        QTest::newRow("utf-16") << QByteArray("\xFF\xFE"
                                              "a\0,\0b\0\n\0\xFF\xFE\n\0",
            14);
        QTest::newRow("gbk") << platform::toAnsi(QStringLiteral("型号,\"数\r\n量\"\r\nLM358,现货,1\r\n"));
    }
    void csvShape()
    {
        // The first pass over a file tells its rows and width as the rows
        // then come.
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shape.csv"));
        writeFile(path, bytes);
        CsvFile::Reader reader;
        QString error;
        // Opening makes the first pass; the rows are handed out by forEachRow below.
        QVERIFY2(reader.open(path, &error), qPrintable(error));
        qint64 rows = 0;
        int width = 0;
        int titles = 0;
        // Collects from the rows themselves what the shape claims: their number, the fields of the
        // first one as titles, and the widest row, titles included.
        QVERIFY(reader.forEachRow([&](const QStringList& row) {
            if (rows++ == 0)
                titles = int(row.size());
            width = std::max(width, int(row.size()));
            return true;
        }));
        // Decoding and parsing the bytes in one go gives a row count that depends on neither pass
        // of the reader.
        const std::vector<QStringList> whole = CsvFile::parse(CsvFile::decode(bytes));
        QCOMPARE(rows, qint64(whole.size()));
        QCOMPARE(reader.shape().rows, rows);
        QCOMPARE(reader.shape().width, width);
        QCOMPARE(reader.shape().titleFields, titles);
    }

    // GB18030 (GBK's superset) is what the export writes; text such as
    // "原装" or "芯片" in it is also valid UTF-8 and must still come back as
    // written.
    void csvRoundTrip_data()
    {
        // Most of these texts are Chinese on purpose, with commas, quotes and line breaks among
        // them that the export has to quote.
        QTest::addColumn<QList<QStringList>>("table"); // the first row names the fields
        QTest::newRow("原装") << QList<QStringList> { { "Memo" }, { "原装" } };
        QTest::newRow("芯片, 散装") << QList<QStringList> { { "Part", "Memo" }, { "芯片", "散装" },
            { "原装芯片", "散装 原装" } };
        QTest::newRow("Chinese field names") << QList<QStringList> { { "原装" }, { "芯片" } };
        QTest::newRow("table of Chinese texts")
            << QList<QStringList> { { "型号", "品牌", "封装", "备注" }, { "LM358DR", "原装", "SOP8", "现货" },
                   { "NE555P", "国产", "DIP8", "散装, 盘装" }, { "STM32F103", "进口", "LQFP48", "含税 \"原装\" 芯片" },
                   { "AMS1117", "深圳华强", "SOT223", "样品\r\n月结" } };
        // Beyond GBK: written as GB18030, never as "?".
        QTest::newRow("beyond gbk") << QList<QStringList> { { "单价", "备注" }, { "€12.5", "好评👍" },
            { "¥100", "1〜5" }, { "Müller", "𠀀" } };
    }
    void csvRoundTrip()
    {
        QFETCH(QList<QStringList>, table);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("roundtrip.csv"));
        TDataModule1 module;
        MemDataSet out;
        out.setFields(table.first());
        for (qsizetype r = 1; r < table.size(); ++r) {
            QList<QVariant> values;
            // The values are all strings, so what is compared at the end is text, without any
            // formatting of numbers in between.
            for (const QString& v : table[r])
                values << v;
            out.appendRow(values);
        }
        out.setActive(true);
        // With no title line given, the export writes the field names, which the import then reads
        // back as its own.
        QVERIFY(module.ExportToCsv(QString(), out, path));

        MemDataSet back;
        QVERIFY2(module.ImportCSV(path, back), qPrintable(module.lastImportError()));
        QCOMPARE(back.fieldNames(), table.first());
        // The table's first row went into the field names, so record r is compared with table row
        // r + 1.
        QCOMPARE(back.RecordCount(), table.size() - 1);
        for (int r = 0; r < back.RecordCount(); ++r)
            for (int c = 0; c < back.fieldCount(); ++c)
                QCOMPARE(back.value(r, c).toString(), table[r + 1][c]);
    }

    void decodeCsv_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Each pair is also a well-formed two-byte UTF-8 sequence: D4 and D7 can start one, AD and
        // B0 can follow. Testing for valid UTF-8 alone would give two unrelated letters, so the
        // decoder must choose between two valid readings.
        QTest::newRow("gbk that is valid utf-8") << QByteArray("\xD4\xAD\xD7\xB0") << QStringLiteral("原装");
        QTest::newRow("gbk") << platform::toAnsi(QStringLiteral("现货")) << QStringLiteral("现货");
        QTest::newRow("utf-8 with byte order mark")
            << QByteArray("\xEF\xBB\xBF") + QStringLiteral("原装").toUtf8() << QStringLiteral("原装");
        QTest::newRow("byte order mark alone") << QByteArray("\xEF\xBB\xBF") << QString();
        QTest::newRow("ascii") << QByteArray("a,b\r\n") << QStringLiteral("a,b\r\n");
        // The counterpart of the first row: the same word in real UTF-8. Always preferring GB18030
        // would break this one.
        QTest::newRow("utf-8 without byte order mark")
            << QStringLiteral("型号,原装").toUtf8() << QStringLiteral("型号,原装");
    }
    void decodeCsv()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(CsvFile::decode(bytes), text);
    }

    void importXls()
    {
        TDataModule1 module;
        MemDataSet ds;
        // Goes the whole way through the separate reader program, so that program has to be built
        // before this test can pass.
        QVERIFY2(module.ImportXls(fixture(QStringLiteral("stock.xls")), ds), qPrintable(module.lastImportError()));
        // The first sheet in the workbook, whatever its name; blank titles get F<n>.
        QCOMPARE(ds.fieldNames(), (QStringList{QStringLiteral("PModel"), QStringLiteral("PQuantity"),
                                               QStringLiteral("备注"), QStringLiteral("F4"), QStringLiteral("F5")}));
        QCOMPARE(ds.RecordCount(), 2);
        QCOMPARE(ds.AsString(QStringLiteral("PModel")), QStringLiteral("LM358DR"));
        QCOMPARE(ds.AsFloat(QStringLiteral("PQuantity")), 1200.0);
        QCOMPARE(ds.AsString(QStringLiteral("备注")), QStringLiteral("现货 原装"));
        // After an import the data set stands on its first record; the checks below need the
        // second.
        ds.Next();
        QCOMPARE(ds.AsString(QStringLiteral("PModel")), QStringLiteral("NE555_P"));
        QCOMPARE(ds.AsFloat(QStringLiteral("PQuantity")), 2.5);
        QCOMPARE(ds.AsDateTime(QStringLiteral("F4")).date(), QDate(2026, 12, 17));
    }

    // The same fixture is read twice, through the data module into a data set and through
    // ImportSheet record by record. Both ways must give the same texts.
    void importXlsScripts()
    {
        // Texts of several scripts, emoji and a long Chinese text among them,
        // come through the reader and the import's sheet as written.
        const QList<QStringList> expected { { QStringLiteral("LM358"), QStringLiteral("现货 原装") },
            { QStringLiteral("Склад"), QStringLiteral("Привет") }, { QStringLiteral("😀"), QStringLiteral("好评👍 €") },
            { QStringLiteral("长"), QStringLiteral("原装现货").repeated(500) } };
        TDataModule1 module;
        MemDataSet ds;
        QVERIFY2(module.ImportXls(fixture(QStringLiteral("scripts.xls")), ds), qPrintable(module.lastImportError()));
        QCOMPARE(ds.fieldNames(), (QStringList { QStringLiteral("型号"), QStringLiteral("备注") }));
        QCOMPARE(ds.RecordCount(), int(expected.size()));
        for (int r = 0; r < ds.RecordCount(); ++r)
            QCOMPARE((QStringList { ds.value(r, 0).toString(), ds.value(r, 1).toString() }), expected[r]);
        ImportSheet sheet;
        QString error;
        QVERIFY2(sheet.open(fixture(QStringLiteral("scripts.xls")), &error), qPrintable(error));
        QCOMPARE(sheet.fieldCount(), 2);
        QCOMPARE(sheet.RecordCount(), qint64(expected.size()));
        const auto [read, lines] = records(sheet);
        QCOMPARE(read, expected);
        QCOMPARE(lines, (QList<qint64> { 2, 3, 4, 5 }));
    }

    void importSheetCsv()
    {
        // Records with the line of the file each begins on; another
        // extension reads nothing and says nothing.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rows.csv"));
        writeFile(path, "a,b\r\n1,\"x\r\ny\"\r\n\r\n2,z,extra\r\n");
        ImportSheet sheet;
        QString error;
        QVERIFY2(sheet.open(path, &error), qPrintable(error));
        // The width is that of the widest row, here the last with three fields, though there are
        // just two titles.
        QCOMPARE(sheet.fieldCount(), 3);
        QCOMPARE(sheet.RecordCount(), qint64(2));
        const auto [read, lines] = records(sheet);
        // A short record keeps its own length and is not filled up to the sheet's width.
        QCOMPARE(read, (QList<QStringList> { { "1", "x\r\ny" }, { "2", "z", "extra" } }));
        QCOMPARE(lines, (QList<qint64> { 2, 5 }));
        const QString text = dir.filePath(QStringLiteral("rows.txt"));
        writeFile(text, "a,b\r\n1,2\r\n");
        // The sheet was open on a good file before. A refused open must drop those rows as well,
        // which the count of 0 shows. Callers can tell a foreign extension from a failed read by
        // the empty error.
        QVERIFY(!sheet.open(text, &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(sheet.RecordCount(), qint64(0));
    }

    void importXlsFailures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message"); // a part of the message
        QTest::newRow("damaged") << fixture(QStringLiteral("damaged.xls")) << QString();
        QTest::newRow("missing") << fixture(QStringLiteral("missing.xls")) << QStringLiteral("文件不存在");
        // A script handed over as a workbook: the content decides, and the import has to fail with
        // some message.
        QTest::newRow("not a workbook") << fixture(QStringLiteral("make_fixtures.py")) << QString();
        // Sizes no Excel 8.0 sheet has, claimed by a broken size record.
        QTest::newRow("1,000,000 rows") << fixture(QStringLiteral("tall.xls"))
                                        << QStringLiteral("工作表太大 (1000000行, 5列)");
        QTest::newRow("300 columns") << fixture(QStringLiteral("wide.xls"))
                                     << QStringLiteral("工作表太大 (3行, 300列)");
        // FreeXL crashes on the first file and allocates about 20 GB on the
        // second: the reader ends, its memory limit stops it.
        QTest::newRow("library crashes") << fixture(QStringLiteral("crash.xls")) << QStringLiteral("信号 11");
        QTest::newRow("runaway allocation") << fixture(QStringLiteral("hungry.xls")) << QStringLiteral("内存超出限制");
    }
    void importXlsFailures()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        TDataModule1 module;
        MemDataSet ds;
        QVERIFY(!module.ImportXls(file, ds));
        // Some rows expect an empty part, which any message contains, so the next check asks for a
        // message that is not empty.
        QVERIFY2(module.lastImportError().contains(message), qPrintable(module.lastImportError()));
        QVERIFY(!module.lastImportError().isEmpty());
        QVERIFY(ds.IsEmpty());
    }

    void readerNextToProgram()
    {
        // The reader is looked for in the folder of the running program. The test program and
        // sd_xlsread therefore have to end up in the same folder.
        QCOMPARE(XlsFile::readerProgram(), QCoreApplication::applicationDirPath() + QStringLiteral("/sd_xlsread"));
        QVERIFY(QFileInfo(XlsFile::readerProgram()).isExecutable());
    }

    // Whatever the reader does — crash, hang, spin, send nonsense or stop
    // half-way — the caller gets a message and keeps running.
    void readerMisbehaves_data()
    {
        QTest::addColumn<QByteArray>("output"); // what the stand-in reader writes
        QTest::addColumn<QByteArray>("then"); // shell commands it runs afterwards
        QTest::addColumn<int>("cpuSeconds");
        QTest::addColumn<int>("wallMilliseconds");
        QTest::addColumn<QString>("message");
        // In the shell $$ is the script's own process number, so the script dies by the signal, as
        // a crashing reader would.
        QTest::newRow("crash") << QByteArray() << QByteArray("kill -SEGV $$") << 30 << 60000
                               << QStringLiteral("信号 11");
        QTest::newRow("crash half-way") << sheetFrame(2, 2) + textFrame(0, 0, QStringLiteral("PModel"))
                                        << QByteArray("kill -ABRT $$") << 30 << 60000 << QStringLiteral("信号 6");
        QTest::newRow("nonsense") << QByteArray("Segmentation fault (core dumped)\n") << QByteArray() << 30 << 60000
                                  << QStringLiteral("无效的数据");
        // The script exits normally with code 0. Just the absence of an end frame tells that cells
        // are lacking.
        QTest::newRow("stops half-way") << sheetFrame(2, 2) + textFrame(0, 0, QStringLiteral("PModel")) << QByteArray()
                                        << 30 << 60000 << QStringLiteral("提前结束");
        // exec puts sleep in the place of the shell, so stopping the reader's process stops the
        // sleep too. The limit of 300 milliseconds keeps the test short.
        QTest::newRow("hangs") << sheetFrame(2, 2) << QByteArray("exec sleep 60") << 30 << 300
                               << QStringLiteral("超时");
        // One second of processor time against a minute of waiting: the processor limit has to be
        // the one that ends it.
        QTest::newRow("spins") << QByteArray() << QByteArray("while :; do :; done") << 1 << 60000
                               << QStringLiteral("时间或内存限制");
        // The stream is complete and valid, but a reader that exits with an error is not believed,
        // so the sheet is thrown away.
        QTest::newRow("fails after a whole sheet")
            << smallSheet() << QByteArray("exit 3") << 30 << 60000 << QStringLiteral("退出码 3");
        QTest::newRow("reports an error")
            << errorFrame(XlsStream::Damaged) << QByteArray() << 30 << 60000 << QStringLiteral("工作簿已损坏");
    }
    void readerMisbehaves()
    {
        QFETCH(QByteArray, output);
        QFETCH(QByteArray, then);
        QFETCH(int, cpuSeconds);
        QFETCH(int, wallMilliseconds);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString data = dir.filePath(QStringLiteral("output"));
        writeFile(data, output);
        const QString reader = dir.filePath(QStringLiteral("reader"));
        writeFile(reader, "#!/bin/sh\ncat '" + QFile::encodeName(data) + "'\n" + then + "\n");
        // It is started as a program, so it needs the right to execute for its owner.
        QVERIFY(QFile::setPermissions(reader, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // Just the program and the two time limits are replaced; whatever else the limits hold
        // stays at its default.
        XlsFile::ReaderLimits limits;
        limits.program = reader;
        limits.cpuSeconds = cpuSeconds;
        limits.wallMilliseconds = wallMilliseconds;
        MemDataSet ds;
        // A field from earlier use. After a failed read it must be gone, so that old columns are
        // not taken for the result.
        ds.setFields({ QStringLiteral("old") });
        QString error;
        QVERIFY(!XlsFile::readInto(fixture(QStringLiteral("stock.xls")), ds, limits, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(ds.IsEmpty());
        QCOMPARE(ds.fieldCount(), 0);

        // With the stand-in gone the message names what is missing.
        limits.program = dir.filePath(QStringLiteral("none"));
        QVERIFY(!XlsFile::readInto(fixture(QStringLiteral("stock.xls")), ds, limits, &error));
        QVERIFY2(error.contains(QStringLiteral("找不到读取工作簿的程序")), qPrintable(error));
    }

    void parseStream_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QString>("error"); // empty: the stream is good
        // Three rows of two columns: rows 0 to 2 and columns 0 to 1 are valid in the streams built
        // on it.
        const QByteArray sheet = sheetFrame(3, 2);
        QTest::newRow("good") << smallSheet() << QString();
        QTest::newRow("nothing") << QByteArray() << QStringLiteral("提前结束");
        QTest::newRow("no end") << sheet << QStringLiteral("提前结束");
        // The last byte of the end frame is cut off, so all cells have arrived but the stream is
        // not finished.
        QTest::newRow("half a frame") << smallSheet().chopped(1) << QStringLiteral("提前结束");
        QTest::newRow("bytes after the end") << smallSheet() + "x" << QStringLiteral("无效的数据");
        QTest::newRow("frame after the end") << smallSheet() + endFrame(4) << QStringLiteral("无效的数据");
        QTest::newRow("cell before the sheet")
            << textFrame(0, 0, QStringLiteral("a")) + endFrame(1) << QStringLiteral("无效的数据");
        QTest::newRow("unknown frame") << sheet + frame('?', cellHead(0, 0)) + endFrame(1)
                                       << QStringLiteral("无效的数据");
        // The header claims a payload of at least 2 GB. It is refused on the header alone; waiting
        // for the rest would end as a stream that stops early, which is another message.
        QTest::newRow("frame longer than any")
            << sheet + QByteArray("T\xff\xff\xff\x7f") << QStringLiteral("无效的数据");
        QTest::newRow("row past the sheet")
            << sheet + textFrame(3, 0, QStringLiteral("a")) + endFrame(1) << QStringLiteral("无效的数据");
        QTest::newRow("column past the sheet")
            << sheet + textFrame(0, 2, QStringLiteral("a")) + endFrame(1) << QStringLiteral("无效的数据");
        // Cells have to come row by row. After a cell in row 1, one in row 0 is an error even
        // though its place lies inside the sheet.
        QTest::newRow("cells out of order")
            << sheet + textFrame(1, 0, QStringLiteral("a")) + textFrame(0, 1, QStringLiteral("b")) + endFrame(2)
            << QStringLiteral("无效的数据");
        // Each cell must lie after the one before it, so an equal place is refused as well.
        QTest::newRow("same cell twice") << sheet + textFrame(0, 0, QStringLiteral("a"))
                + textFrame(0, 0, QStringLiteral("b"))
                + endFrame(2) << QStringLiteral("无效的数据");
        // The number has 4 bytes in place of 8, so the payload is 10 bytes and not 14.
        QTest::newRow("short number") << sheet + frame(XlsStream::Double, cellHead(0, 0) + "1234") + endFrame(1)
                                      << QStringLiteral("无效的数据");
        QTest::newRow("short cell") << sheet + frame(XlsStream::Text, "\0\0") + endFrame(1)
                                    << QStringLiteral("无效的数据");
        // One cell was sent, but the end frame claims 7.
        QTest::newRow("wrong cell count")
            << sheet + textFrame(0, 0, QStringLiteral("a")) + endFrame(7) << QStringLiteral("无效的数据");
        // One row past the largest size allowed. The size in the sheet frame is enough to refuse
        // it; no cell is needed.
        QTest::newRow("too many rows") << sheetFrame(65537, 2) + endFrame(0)
                                       << QStringLiteral("工作表太大 (65537行, 2列)");
        QTest::newRow("too many columns")
            << sheetFrame(2, 257) + endFrame(0) << QStringLiteral("工作表太大 (2行, 257列)");
        // Fills the last place of the largest sheet, row 65535 and column 255 counted from 0, to
        // show that both limits are inclusive.
        QTest::newRow("the largest sheet")
            << sheetFrame(65536, 256) + intFrame(65535, 255, 7) + endFrame(1) << QString();
        QTest::newRow("reader's error") << errorFrame(XlsStream::CellUnreadable, 41, 0) << QStringLiteral("第42行");
        // An error frame may come after cells already taken; the stream fails all the same, with
        // the reader's own reason.
        QTest::newRow("reader's error after cells")
            << sheet + textFrame(0, 0, QStringLiteral("a")) + errorFrame(XlsStream::TooLarge, 70000, 3)
            << QStringLiteral("工作表太大 (70000行, 3列)");
        // One byte short of the 12 an error frame has.
        QTest::newRow("short error") << frame(XlsStream::Error, QByteArray(11, '\0')) << QStringLiteral("无效的数据");
    }
    void parseStream()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QString, error);
        // Whole, and a byte at a time: how the pipe cuts the stream does not matter.
        for (const qsizetype step : { stream.size(), qsizetype(1) }) {
            // A parser keeps its state between calls, so each pass needs a new one.
            XlsFile::StreamParser parser;
            bool fed = true;
            // Stops at the first piece refused. For the empty stream the first step is 0, but the
            // loop is not entered then, so it cannot run forever.
            for (qsizetype i = 0; fed && i < stream.size(); i += step)
                fed = parser.feed(stream.constData() + i, qMin(step, stream.size() - i));
            // feed can accept a stream that is cut short, as more might follow. Just finish knows
            // that nothing does.
            const bool good = fed && parser.finish();
            QCOMPARE(good, error.isEmpty());
            QVERIFY2(parser.error().contains(error), qPrintable(parser.error()));
            if (good)
                QVERIFY(parser.error().isEmpty());
        }
    }

    void streamHeldBytesBounded_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<bool>("good");
        // Limited to 64 KiB below: texts count as UTF-16, rows with a value
        // as rows of their own; blank rows share one.
        const QString text(10000, QLatin1Char('x')); // 20,000 bytes held
        // Three texts hold 60,000 bytes, under the limit of 65,536; the fourth in the next row
        // would make 80,000.
        QTest::newRow("three texts fit") << sheetFrame(4, 1) + textFrame(1, 0, text) + textFrame(2, 0, text)
                + textFrame(3, 0, text)
                + endFrame(3) << true;
        QTest::newRow("four texts do not") << sheetFrame(5, 1) + textFrame(1, 0, text) + textFrame(2, 0, text)
                + textFrame(3, 0, text) + textFrame(4, 0, text)
                + endFrame(4) << false;
        // 1,000 rows of 256 blank values would take 8 MB each their own.
        QTest::newRow("blank rows are shared")
            << sheetFrame(1000, 256) + numberFrame(999, 255, 1) + endFrame(1) << true;
        // Two values at the ends of one row cost that whole row of 256 places, which still fits,
        // as it takes about 8 KB.
        QTest::newRow("a wide row of numbers")
            << sheetFrame(2, 256) + numberFrame(1, 0, 1) + numberFrame(1, 255, 2) + endFrame(2) << true;
    }
    void streamHeldBytesBounded()
    {
        QFETCH(QByteArray, stream);
        QFETCH(bool, good);
        // The argument is the limit for what the sheet may hold, 65,536 bytes here.
        XlsFile::StreamParser parser(qint64(64) << 10);
        const bool fed = parser.feed(stream.constData(), stream.size());
        QCOMPARE(fed && parser.finish(), good);
        if (!good)
            QVERIFY2(parser.error().contains(QStringLiteral("工作簿的内容太多")), qPrintable(parser.error()));
        // Just an accepted stream has to be within the limit; the count of a refused one is left
        // open.
        QVERIFY(parser.heldBytes() <= (qint64(64) << 10) || !good);
    }

    void streamHeldBytesCounted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        // Decoding reserves a character per byte of UTF-8: a Chinese text
        // would take three times what it holds, Cyrillic or emoji twice.
        const QString chinese = QStringLiteral("原装现货");
        // Example: five letters are 10 bytes of UTF-8, so 10 characters would be reserved for the
        // 5 in use. An emoji is 4 bytes for the 2 units it takes in UTF-16.
        const QString cyrillic = QStringLiteral("Склад");
        const QString emoji = QStringLiteral("😀👍");
        QTest::newRow("ascii, short") << QStringLiteral("LM358") << 3000 << 8;
        QTest::newRow("chinese, short") << chinese << 3000 << 8;
        QTest::newRow("cyrillic, short") << cyrillic << 3000 << 8;
        QTest::newRow("emoji, short") << emoji << 3000 << 8;
        QTest::newRow("one chinese character") << QStringLiteral("中") << 3000 << 8;
        // One text has 4 * 8191 = 32,764 characters, or 65,528 bytes once decoded.
        QTest::newRow("chinese, long") << chinese.repeated(8191) << 40 << 2;
        QTest::newRow("emoji, long") << emoji.repeated(8191) << 40 << 2;
        QTest::newRow("mixed, long") << (QStringLiteral("LM358") + chinese + cyrillic + emoji).repeated(2000) << 40
                                     << 2;
    }
    void streamHeldBytesCounted()
    {
        // What the sheet is counted to take is at least what the heap gives
        // it, whatever the script of its texts.
        QFETCH(QString, text);
        QFETCH(int, rows);
        QFETCH(int, columns);
        // One row more than the records asked for, as row 0 is the title row; the loop below
        // therefore runs up to and including rows.
        QByteArray stream = sheetFrame(std::uint32_t(rows + 1), std::uint16_t(columns));
        std::uint32_t cells = 0;
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c < columns; ++c, ++cells)
                stream += textFrame(std::uint32_t(r), std::uint16_t(c), text);
        stream += endFrame(cells);
        const qsizetype piece = 64 << 10;
        // The heap's bytes in use, read when the stream is already built, so that just what the
        // parser allocates counts as growth. mallinfo2 belongs to glibc.
        const auto before = mallinfo2().uordblks;
        qint64 grown = 0;
        qint64 held = 0;
        {
            XlsFile::StreamParser parser;
            for (qsizetype at = 0; at < stream.size(); at += piece)
                QVERIFY(parser.feed(stream.constData() + at, qMin(piece, stream.size() - at)));
            QVERIFY(parser.finish());
            // Has to be read while the parser is alive: at the closing brace it frees the sheet
            // and the growth would vanish.
            grown = qint64(mallinfo2().uordblks) - qint64(before);
            held = parser.heldBytes();
        }
        // The pipe's pieces are the parser's own, apart from the sheet.
        const qint64 pieces = 2 * (piece + XlsStream::kMaxPayload) + 4096;
        QVERIFY2(grown <= held + pieces, qPrintable(QStringLiteral("held %1, counted %2").arg(grown).arg(held)));
    }

    void streamIntoDataSet()
    {
        // Six rows with gaps: row 2 and row 5 hold nothing, column 1 has no title, and the first
        // title has blanks around it. The end frame counts 8 cells, titles included.
        const QByteArray stream = sheetFrame(6, 3, "库存") + textFrame(0, 0, QStringLiteral(" 型号 "))
            + textFrame(0, 2, QStringLiteral("日期")) + textFrame(1, 0, QStringLiteral("LM358")) + intFrame(1, 1, -12)
            + textFrame(1, 2, QStringLiteral("2026-12-17"), XlsStream::Date) + numberFrame(3, 1, 0.5)
            + textFrame(3, 2, QStringLiteral("2026-12-17 08:30:00"), XlsStream::DateTime)
            + textFrame(4, 0, QStringLiteral("08:30:00"), XlsStream::Time) + endFrame(8);
        XlsFile::StreamParser parser;
        QVERIFY(parser.feed(stream.constData(), stream.size()));
        QVERIFY(parser.finish());
        QCOMPARE(parser.sheetName(), QStringLiteral("库存"));
        MemDataSet ds;
        // Called after finish has accepted the stream. It names the fields from row 0, trims the
        // titles, puts F and the column's number where there is none, and leaves the data set
        // open.
        parser.moveInto(ds);
        QVERIFY(ds.Active());
        QCOMPARE(
            ds.fieldNames(), (QStringList { QStringLiteral("型号"), QStringLiteral("F2"), QStringLiteral("日期") }));
        // Records run to the last row holding a value; a row without any is empty.
        QCOMPARE(ds.RecordCount(), 4);
        // Record 0 is the sheet's row 1, as the titles are no record.
        QCOMPARE(ds.value(0, 0), QVariant(QStringLiteral("LM358")));
        QCOMPARE(ds.value(0, 1), QVariant(qlonglong(-12)));
        // A date without a time becomes midnight of that day.
        QCOMPARE(ds.value(0, 2).toDateTime(), QDateTime(QDate(2026, 12, 17), QTime(0, 0)));
        // The sheet's empty row 2 stays in its place as a record of null values, so later records
        // keep their position. The empty row 5 at the end is dropped, which leaves 4.
        QCOMPARE(ds.row(1), (QList<QVariant> { QVariant(), QVariant(), QVariant() }));
        QCOMPARE(ds.value(2, 1), QVariant(0.5));
        QCOMPARE(ds.value(2, 2).toDateTime(), QDateTime(QDate(2026, 12, 17), QTime(8, 30)));
        // A time alone has no day to make a date from and stays text, unlike the two date kinds.
        QCOMPARE(ds.value(3, 0), QVariant(QStringLiteral("08:30:00")));
    }

    void exportCsv()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.csv"));
        TDataModule1 module;
        MemDataSet ds;
        ds.setFields({QStringLiteral("型号"), QStringLiteral("数量"), QStringLiteral("备注")});
        // The comma inside the last text forces quotes around it in the file; the other fields are
        // written bare.
        ds.appendRow({QStringLiteral("LM358"), 12.5, QStringLiteral("现货, 原装")});
        // The null value is written as an empty field, so the line ends with its comma.
        ds.appendRow({QStringLiteral("NE555"), 3, QVariant()});
        ds.setActive(true);

        QVERIFY(module.ExportToCsv(QString(), ds, path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(platform::fromAnsi(f.readAll()),
                 QStringLiteral("型号,数量,备注\r\nLM358,12.5,\"现货, 原装\"\r\nNE555,3,\r\n"));
        f.close();

        // A title line of the caller's own replaces the field names and leaves the rows as they
        // are. The file from the first export is overwritten.
        QVERIFY(module.ExportToCsv(QStringLiteral("Part,Qty,Memo"), ds, path));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readLine().startsWith("Part,Qty,Memo"));
        f.close();

        // A round trip through the importer gives the same values.
        MemDataSet back;
        QVERIFY(module.ImportCSV(path, back));
        // The field is found under Memo because the import takes its names from the line given to
        // the second export.
        QCOMPARE(back.AsString(QStringLiteral("Memo")), QStringLiteral("现货, 原装"));

        // A file name of blanks is refused with an exception, while a path that cannot be written,
        // at the end of this test, gives false. Callers have to handle both.
        QVERIFY_THROWS_EXCEPTION(AppError, module.ExportToCsv(QString(), ds, QStringLiteral("  ")));
        MemDataSet empty;
        empty.setFields({QStringLiteral("a")});
        const QString none = dir.filePath(QStringLiteral("none.csv"));
        // Written out by hand because the message matters here as well as the type of the
        // exception.
        try {
            module.ExportToCsv(QString(), empty, none);
            QFAIL("an empty data set must not be exported");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QStringLiteral("没有符合条件的数据"));
        }
        // The data set is checked before the file is created, so a refused export leaves no empty
        // file behind.
        QVERIFY(!QFile::exists(none));
        QVERIFY(!module.ExportToCsv(QString(), ds, dir.filePath(QStringLiteral("no/such/folder/x.csv"))));
    }
};

// Creates the application object before the tests run; applicationDirPath, which the reader test
// relies on, needs one.
QTEST_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
