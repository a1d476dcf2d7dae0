/*
 * Reads a workbook into a MemDataSet by running a separate reader program under resource limits
 * and parsing the frames it writes to its standard output. readInto starts the process and passes
 * each piece of output to StreamParser::feed, which cuts it into frames and collects titles and
 * records. After the process has ended, finish checks that the stream was complete, and only then
 * does moveInto fill the data set. A failure on the way leaves the data set empty and gives the
 * caller one message. The parser is a state machine that goes from Start through Cells to
 * Complete, or to Failed, which it does not leave.
 */
#include "core/XlsFile.h"

#include "core/DataSet.h"
#include "core/InputFile.h"
#include "core/XlsStream.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <new>
#include <sys/resource.h>

namespace XlsFile
{
namespace
{

// What `first` and `second` hold depends on the code: for TooLarge they are rows and columns, for
// CellUnreadable `first` is a row counted from 0, shown to the user from 1.
QString readerErrorText(std::int32_t code, std::uint32_t first, std::uint32_t second)
{
    switch (code) {
    case XlsStream::FileMissing:
        return QStringLiteral("文件不存在");
    case XlsStream::Damaged:
        return QStringLiteral("工作簿已损坏");
    case XlsStream::NotWorkbook:
        return QStringLiteral("不是有效的Excel工作簿 (%1)").arg(std::int32_t(first));
    case XlsStream::NoSheet:
        return QStringLiteral("工作簿中没有工作表");
    case XlsStream::SheetUnreadable:
        return QStringLiteral("无法读取第一个工作表");
    case XlsStream::NoDimensions:
        return QStringLiteral("无法读取工作表的大小");
    case XlsStream::TooLarge:
        return QStringLiteral("工作表太大 (%1行, %2列)：Excel工作表最多%3行、%4列，文件可能已损坏")
            .arg(first)
            .arg(second)
            .arg(XlsStream::kMaxRows)
            .arg(XlsStream::kMaxColumns);
    case XlsStream::CellUnreadable:
        return QStringLiteral("工作簿已损坏 (第%1行)").arg(qint64(first) + 1);
    case XlsStream::OutOfMemory:
        return QStringLiteral("读取工作簿所需的内存超出限制，文件可能已损坏");
    default:
        return QStringLiteral("读取工作簿时出错 (%1)").arg(code);
    }
}

QString cellText(const unsigned char* data, std::uint32_t size)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Decoding reserves a character per byte: three times what a Chinese
    // text needs, twice for Cyrillic or emoji. The sheet keeps only what
    // each text holds.
    // A copy of its own: shrinking the buffer in place may keep the whole
    // block.
    if (text.capacity() > text.size())
        return QString(text.constData(), text.size());
    return text;
}

/// The heap a block of `bytes` takes: the allocator rounds a block with its
/// own header up to 16 bytes, 32 at the least.
qint64 heapBlock(qint64 bytes)
{
    // Adding 8 for the header and 15 before clearing the low four bits rounds up: 100 bytes take
    // 112, and 10 bytes the minimum of 32.
    return std::max<qint64>(32, (bytes + 8 + 15) & ~qint64(15));
}

/// The heap a text takes: its array header and every character it has room
/// for, with the closing zero. None for the shared empty text.
qint64 heapBytes(const QString& text)
{
    if (text.capacity() == 0)
        return 0;
    // Characters are UTF-16 units of two bytes. A text with room for 3 needs 16 + 2 * 4 = 24 bytes
    // and so a block of 32.
    return heapBlock(16 + 2 * (qint64(text.capacity()) + 1));
}

QString invalidStream()
{
    return QStringLiteral("读取工作簿时收到无效的数据，文件可能已损坏");
}

// Caps the reader's resources; runs in the child between fork and exec, so
// it makes async-signal-safe calls only.
void limitChild(rlim_t cpuSeconds, rlim_t memoryBytes)
{
    // The soft limit sends SIGXCPU; a reader still running five CPU seconds later meets the hard
    // limit and is killed. readInto reports both signals as a limit exceeded.
    const rlimit cpu { cpuSeconds, cpuSeconds + 5 };
    const rlimit memory { memoryBytes, memoryBytes };
    const rlimit none { 0, 0 };
    setrlimit(RLIMIT_CPU, &cpu);
    setrlimit(RLIMIT_AS, &memory);
    setrlimit(RLIMIT_CORE, &none);
    // A file size of 0 keeps the reader from writing data to files; its output goes through a
    // pipe, which this limit does not cover.
    setrlimit(RLIMIT_FSIZE, &none);
}

} // namespace

QString readerProgram()
{
    QString folder;
    // applicationDirPath needs an application object. Without one the folder is found through the
    // link /proc/self/exe.
    if (QCoreApplication::instance())
        folder = QCoreApplication::applicationDirPath();
    else
        folder = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return folder + QStringLiteral("/sd_xlsread");
}

bool StreamParser::fail(const QString& message)
{
    // The first failure keeps its message; later ones do not replace it. Clearing the buffer
    // leaves payload pointers into it dangling, so callers must return at once after a failure.
    if (m_state != State::Failed) {
        m_state = State::Failed;
        m_error = message;
    }
    m_buffer.clear();
    m_offset = 0;
    return false;
}

bool StreamParser::hold(qint64 bytes)
{
    // The total only grows while parsing. The sheet's lists and each record row are counted before
    // they are allocated, so an oversized sheet is refused before its memory is taken.
    m_held += bytes;
    if (m_held <= m_maxHeld)
        return true;
    return fail(QStringLiteral("工作簿的内容太多，无法读取（超过%1 MB）").arg(m_maxHeld >> 20));
}

bool StreamParser::broken()
{
    return fail(invalidStream());
}

bool StreamParser::feed(const char* data, qsizetype size)
{
    if (m_state == State::Failed)
        return false;
    if (size <= 0)
        return true;
    m_total += size;
    if (m_total > kMaxStreamBytes)
        return fail(QStringLiteral("工作簿的内容太多，无法读取"));
    // Data arriving after the End frame makes the stream invalid; the test inside the loop covers
    // the case where both came in the same piece.
    if (m_state == State::Complete)
        return broken();
    m_buffer.append(data, size);
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_buffer.constData());
    // A frame is one tag byte, a 32-bit payload length and the payload. The length is checked as
    // soon as the header is there, so a wild value is not waited for. A frame that is still
    // incomplete stays in the buffer until the next call.
    while (m_buffer.size() - m_offset >= qsizetype(XlsStream::kFrameHeader)) {
        const unsigned char* head = bytes + m_offset;
        const std::uint32_t length = XlsStream::getU32(head + 1);
        if (length > XlsStream::kMaxPayload)
            return broken();
        if (m_buffer.size() - m_offset < qsizetype(XlsStream::kFrameHeader + length))
            break;
        if (m_state == State::Complete)
            return broken();
        if (!frame(head[0], head + XlsStream::kFrameHeader, length))
            return false;
        m_offset += XlsStream::kFrameHeader + length;
    }
    if (m_state == State::Failed)
        return false;
    // Taking used bytes off the front moves the rest of the buffer, so it is done when nothing is
    // left to move or when 64 KB have been used up, not after each frame.
    if (m_offset > 0 && (m_offset == m_buffer.size() || m_offset >= (qsizetype(1) << 16))) {
        m_buffer.remove(0, m_offset);
        m_offset = 0;
    }
    return true;
}

bool StreamParser::frame(unsigned char tag, const unsigned char* payload, std::uint32_t size)
{
    // An error frame is accepted before the sheet frame as well as among the cells, since the
    // reader can fail at either point.
    if (tag == XlsStream::Error) {
        if (size != 12)
            return broken();
        const QString message = readerErrorText(
            std::int32_t(XlsStream::getU32(payload)), XlsStream::getU32(payload + 4), XlsStream::getU32(payload + 8));
        m_readerError = true;
        return fail(message);
    }
    if (m_state == State::Start) {
        // The sheet frame must come first: the cells are checked against its row and column
        // counts. Its payload is 4 bytes of rows, 2 of columns and the sheet name, which may be
        // empty.
        if (tag != XlsStream::Sheet || size < 6 || size > 6 + XlsStream::kMaxSheetNameBytes)
            return broken();
        m_rows = XlsStream::getU32(payload);
        m_columns = XlsStream::getU16(payload + 4);
        if (m_rows > XlsStream::kMaxRows || m_columns > XlsStream::kMaxColumns)
            return fail(readerErrorText(XlsStream::TooLarge, m_rows, m_columns));
        m_sheetName = cellText(payload + 6, size - 6);
        // The blank row, the titles' row and the list of the records.
        if (!hold(2 * heapBlock(16 + qint64(m_columns) * qint64(sizeof(QVariant)))
                + heapBlock(16 + qint64(m_rows) * qint64(sizeof(QList<QVariant>)))))
            return false;
        m_records.reserve(qsizetype(m_rows));
        m_blank = QList<QVariant>(m_columns);
        m_header = m_blank;
        m_state = State::Cells;
        return true;
    }
    if (tag == XlsStream::End) {
        // The reader's own cell count must agree with the number taken in, so a lost cell does not
        // pass unnoticed.
        if (size != 4 || XlsStream::getU32(payload) != m_cells)
            return broken();
        m_state = State::Complete;
        return true;
    }
    return cell(tag, payload, size);
}

bool StreamParser::cell(unsigned char tag, const unsigned char* payload, std::uint32_t size)
{
    if (size < XlsStream::kCellHeader)
        return broken();
    const std::uint32_t row = XlsStream::getU32(payload);
    const std::uint16_t column = XlsStream::getU16(payload + 4);
    if (row >= m_rows || column >= m_columns)
        return broken();
    // Cells must arrive row by row and from left to right. As a column is always below
    // kMaxColumns, this number grows strictly in that order, and a repeated or earlier cell is
    // refused.
    const qint64 position = qint64(row) * XlsStream::kMaxColumns + column;
    if (position <= m_lastCell)
        return broken();
    const unsigned char* data = payload + XlsStream::kCellHeader;
    const std::uint32_t dataSize = size - XlsStream::kCellHeader;
    QVariant value;
    switch (tag) {
    case XlsStream::Int:
        if (dataSize != 8)
            return broken();
        value = qlonglong(XlsStream::getU64(data));
        break;
    case XlsStream::Double:
        if (dataSize != 8)
            return broken();
        value = XlsStream::bitsDouble(XlsStream::getU64(data));
        break;
    case XlsStream::Text:
    case XlsStream::Time:
        value = cellText(data, dataSize);
        break;
    case XlsStream::Date:
        value = QDateTime::fromString(cellText(data, dataSize), QStringLiteral("yyyy-MM-dd"));
        break;
    case XlsStream::DateTime:
        value = QDateTime::fromString(cellText(data, dataSize), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        break;
    default:
        return broken();
    }
    m_lastCell = position;
    ++m_cells;
    // What the value takes here besides its place in its row: a text's
    // buffer as it is held (a value of any other kind lies in its place).
    if (value.typeId() == QMetaType::QString && !hold(heapBytes(*static_cast<const QString*>(value.constData()))))
        return false;
    // Sheet row 0 holds the titles, so sheet row n becomes record n - 1.
    if (row == 0) {
        m_header[column] = std::move(value);
        return true;
    }
    // Rows without values share one blank row until a value arrives; the
    // row the value goes to becomes a row of its own.
    if (qint64(row) != m_heldRow) {
        // Rows arrive in order, so remembering the last one is enough to count each row's memory
        // once.
        m_heldRow = row;
        if (!hold(heapBlock(16 + qint64(m_columns) * qint64(sizeof(QVariant)))))
            return false;
    }
    // If the first value below the titles is in sheet row 5, the list grows to five records; the
    // first four stay shared blanks and the value goes into index 4. Blank rows after the last
    // value are not added.
    while (m_records.size() < qsizetype(row))
        m_records.append(m_blank);
    m_records[row - 1][column] = std::move(value);
    return true;
}

bool StreamParser::finish()
{
    if (m_state == State::Failed)
        return false;
    // Called once the reader has ended. Without the End frame the rows may be just the first part
    // of the sheet, so they are not used.
    if (m_state != State::Complete)
        return fail(QStringLiteral("读取工作簿的程序提前结束，文件可能已损坏"));
    if (m_offset != m_buffer.size())
        return broken();
    return true;
}

void StreamParser::moveInto(MemDataSet& dataSet)
{
    dataSet.clearAll();
    QStringList fields;
    // A column without a title is named by its position counted from 1, so a blank third title
    // becomes "F3".
    for (int c = 0; c < m_header.size(); ++c) {
        const QString name = MemDataSet::valueText(m_header[c]).trimmed();
        fields << (name.isEmpty() ? QStringLiteral("F%1").arg(c + 1) : name);
    }
    dataSet.setFields(fields);
    // The rows are moved, not copied, which avoids holding a large sheet twice. The parser has no
    // records left afterwards.
    for (QList<QVariant>& values : m_records)
        dataSet.appendRow(std::move(values));
    m_records.clear();
    dataSet.setActive(true);
}

bool readInto(const QString& fileName, MemDataSet& dataSet, QString* error, QString* sheetName)
{
    return readInto(fileName, dataSet, ReaderLimits {}, error, sheetName);
}

bool readInto(
    const QString& fileName, MemDataSet& dataSet, const ReaderLimits& limits, QString* error, QString* sheetName)
{
    dataSet.clearAll();
    // Rows a failed read may have added are removed again, so the caller finds either the whole
    // sheet or an empty data set.
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        dataSet.clearAll();
        return false;
    };
    if (const QString problem = InputFile::problem(fileName); !problem.isEmpty())
        return fail(problem);
    // One clock for the whole read (see ReaderLimits).
    const int wallMilliseconds = qMax(1, limits.wallMilliseconds);
    QDeadlineTimer deadline(wallMilliseconds);
    const QString program = limits.program.isEmpty() ? readerProgram() : limits.program;
    if (!QFileInfo(program).isExecutable())
        return fail(QStringLiteral("找不到读取工作簿的程序 %1").arg(program));

    QProcess reader;
    reader.setProgram(program);
    reader.setArguments({ QFileInfo(fileName).absoluteFilePath() });
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    // The CPU limit is at least one second and at most the wall time rounded up to seconds: with
    // 1500 ms on the clock and 30 CPU seconds asked for, it is 2.
    const auto cpu = rlim_t(std::clamp(limits.cpuSeconds, 1, qMax(1, (wallMilliseconds + 999) / 1000)));
    const auto memory = rlim_t(qMax<qint64>(16 << 20, limits.memoryBytes));
    // Values are captured by copy, so the child works with plain numbers between fork and exec.
    reader.setChildProcessModifier([cpu, memory] { limitChild(cpu, memory); });
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted(int(std::clamp<qint64>(deadline.remainingTime(), 1, 30000)))) {
        reader.kill();
        reader.waitForFinished(5000);
        return fail(QStringLiteral("无法启动读取工作簿的程序 %1：%2").arg(program, reader.errorString()));
    }

    StreamParser parser;
    bool timedOut = false;
    try {
        for (;;) {
            // Checked before every piece: a reader that keeps the pipe full
            // is stopped on time as well.
            if (deadline.hasExpired()) {
                timedOut = true;
                break;
            }
            // Waiting output is taken before the process state is looked at, so what an already
            // finished reader left in the pipe is still parsed.
            if (reader.bytesAvailable() > 0) {
                const QByteArray chunk = reader.read(1 << 20);
                if (!parser.feed(chunk.constData(), chunk.size()))
                    break;
                continue;
            }
            if (reader.state() == QProcess::NotRunning)
                break;
            // Waits one second at the most, then the deadline and the process state are looked at
            // again.
            reader.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 1000)));
        }
    } catch (const std::bad_alloc&) {
        reader.kill();
        reader.waitForFinished(5000);
        return fail(QStringLiteral("内存不足，无法读取工作簿"));
    }
    // The reader is still running here after a timeout or when the parser refused its data early.
    if (reader.state() != QProcess::NotRunning) {
        reader.kill();
        reader.waitForFinished(5000);
    }

    // These two causes are tested before the exit status: the kill above makes the reader look
    // crashed, and the message would otherwise name the signal and not the reason.
    if (timedOut)
        return fail(QStringLiteral("读取工作簿超时，文件可能已损坏"));
    if (parser.failed())
        return fail(parser.error());
    if (reader.exitStatus() == QProcess::CrashExit) {
        // For a crashed process QProcess gives the signal number as the exit code on Unix.
        const int signal = reader.exitCode();
        if (signal == SIGXCPU || signal == SIGKILL)
            return fail(QStringLiteral("读取工作簿超出了时间或内存限制，文件可能已损坏"));
        return fail(QStringLiteral("读取工作簿时出错，文件可能已损坏 (信号 %1)").arg(signal));
    }
    // A clean exit alone does not prove a full sheet, so the stream must have reached its End
    // frame too.
    if (!parser.finish())
        return fail(parser.error());
    if (reader.exitCode() != 0)
        return fail(QStringLiteral("读取工作簿时出错 (退出码 %1)").arg(reader.exitCode()));
    try {
        parser.moveInto(dataSet);
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("内存不足，无法读取工作簿"));
    }
    if (sheetName)
        *sheetName = parser.sheetName();
    return true;
}

} // namespace XlsFile
