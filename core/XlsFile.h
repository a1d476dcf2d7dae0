#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>

class MemDataSet;

/// Excel 8.0 workbooks (.xls, BIFF8).
///
/// Workbooks are read by the small program sd_xlsread (FreeXL underneath),
/// run as a child process with limits on its memory and processor time; it
/// sends the first worksheet back through a pipe (core/XlsStream.h). FreeXL
/// crashes and allocates without bound on some damaged files: that way such
/// a file ends in a message and the program that asked keeps running.
namespace XlsFile
{

/// How the reader program runs and the limits it must finish within.
///
/// One rule for the time: the whole read, from starting the reader to the
/// sheet built in this program, ends within `wallMilliseconds`; when that
/// time is up the reader is stopped and the read fails, however busy the
/// reader and the pipe still are. `cpuSeconds` caps the reader's processor
/// time within that (never above the whole time), so a reader that spins
/// ends early.
struct ReaderLimits {
    QString program; // empty: readerProgram()
    int cpuSeconds = 30; // the reader's processor time
    int wallMilliseconds = 60000; // the whole read
    qint64 memoryBytes = qint64(1024) << 20; // the reader's address space
};

/// sd_xlsread in the folder of the running executable: the build tree's
/// bin/ folder for tests, the installation folder otherwise.
QString readerProgram();

/// Reads the first worksheet (in workbook order) into `dataSet`: its first
/// row names the fields (a blank name becomes "F<column number>"), the other
/// rows up to the last one holding a value are the records. Numbers stay
/// numbers, texts texts, dates and times become date-times. False with
/// `error` set when the file is missing or not a regular file (a folder, a
/// pipe, a device), damaged, encrypted, larger than an Excel 8.0 sheet can
/// be, holds more than this program keeps of a sheet
/// (StreamParser::kMaxHeldBytes), has no worksheet, or the reader failed.
bool readInto(const QString& fileName, MemDataSet& dataSet, QString* error = nullptr, QString* sheetName = nullptr);
bool readInto(const QString& fileName, MemDataSet& dataSet, const ReaderLimits& limits, QString* error = nullptr,
    QString* sheetName = nullptr);

/// Takes the reader's output as it arrives and builds the sheet from it.
/// Nothing in the stream is trusted: every length, size and cell position is
/// checked against the limits of an Excel 8.0 sheet before anything is kept,
/// and the cells must come in order.
class StreamParser
{
public:
    /// `maxHeldBytes`: the most memory the sheet may take here (tests make
    /// it small).
    explicit StreamParser(qint64 maxHeldBytes = kMaxHeldBytes)
        : m_maxHeld(maxHeldBytes)
    {
    }
    /// Adds the next bytes of the stream. False once the stream has turned
    /// out broken or has ended with the reader's error; error() says why.
    bool feed(const char* data, qsizetype size);
    /// The stream has ended: true when it was complete and carried a sheet.
    [[nodiscard]] bool finish();

    [[nodiscard]] bool failed() const { return m_state == State::Failed; }
    /// True when the reader itself reported the error (as opposed to a
    /// stream that makes no sense).
    [[nodiscard]] bool readerError() const { return m_readerError; }
    [[nodiscard]] const QString& error() const { return m_error; }
    [[nodiscard]] const QString& sheetName() const { return m_sheetName; }
    /// Puts the sheet into `dataSet` (after a successful finish()).
    void moveInto(MemDataSet& dataSet);

    /// The most bytes one stream may carry: a full Excel 8.0 sheet of
    /// numbers (65,536 x 256 cells) takes about 320 MB.
    static constexpr qint64 kMaxStreamBytes = qint64(512) << 20;
    /// The most memory the sheet may take in this program, counted as it is
    /// built and as the heap holds it (each row's values, each text's UTF-16
    /// buffer with its header, the allocator's rounding), whatever the
    /// script of the texts. The stream's own limit does not bound this, as a
    /// text takes up to twice its bytes here.
    static constexpr qint64 kMaxHeldBytes = qint64(320) << 20;
    /// The memory the sheet takes so far (an estimate from above).
    [[nodiscard]] qint64 heldBytes() const { return m_held; }

private:
    enum class State { Start, Cells, Complete, Failed };

    bool frame(unsigned char tag, const unsigned char* payload, std::uint32_t size);
    bool cell(unsigned char tag, const unsigned char* payload, std::uint32_t size);
    bool broken();
    bool fail(const QString& message);

    bool hold(qint64 bytes);

    qint64 m_maxHeld;
    qint64 m_held = 0;
    qint64 m_heldRow = -1; // the last record row counted in m_held
    State m_state = State::Start;
    QByteArray m_buffer;
    qsizetype m_offset = 0;
    qint64 m_total = 0;
    QString m_error;
    bool m_readerError = false;

    QString m_sheetName;
    std::uint32_t m_rows = 0;
    std::uint16_t m_columns = 0;
    std::uint32_t m_cells = 0;
    qint64 m_lastCell = -1;
    QList<QVariant> m_blank;
    QList<QVariant> m_header;
    QList<QList<QVariant>> m_records;
};

} // namespace XlsFile
