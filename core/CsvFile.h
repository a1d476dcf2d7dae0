#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include "platform/TextCodec.h"

#include <functional>
#include <vector>

class MemDataSet;

/// CSV text as Windows tools write and read it: fields separated by ',',
/// rows ended by CR LF; a field holding a comma, a quote or a line break is
/// enclosed in quotes with inner quotes doubled.
namespace CsvFile
{

/// The text of a CSV file, in the encoding chosen for the file as a whole
/// (platform/TextCodec.h): a byte order mark decides; else UTF-8 when the
/// file is valid UTF-8 and reads as more plausible Chinese text than in
/// GB18030, which the exports write; else GB18030 (GBK included). Empty
/// text with `readable` false when the file is neither.
QString decode(const QByteArray& bytes, bool* readable = nullptr);

/// Splits CSV text into rows of fields (quoted fields may span lines).
std::vector<QStringList> parse(const QString& text);

/// The most text one row of a CSV file may hold, in bytes of the file (a
/// quoted field running over several lines included), and the most fields.
/// No file a person or a spreadsheet program writes comes near; a longer
/// row is refused rather than read, so that reading a file takes memory
/// bounded whatever its size.
constexpr qint64 kMaxRowBytes = qint64(1) << 20;
constexpr int kMaxRowFields = 16384;

/// Where the splitting of CSV text stands between two pieces of it.
struct LexState {
    bool inQuotes = false;
    bool fieldStarted = false;
    bool fieldEmpty = true;
    bool quotePending = false; // a quote inside quotes ended the last piece
    bool crPending = false; // a CR ended the last piece
    bool tooLong = false; // a row grew past the limits
    int fields = 0; // fields of the row ended so far
    qint64 rowUnits = 0; // size of the row so far
    qint64 line = 1; // line of the text being read
    qint64 rowLine = 1; // line the row begins on
};

/// The splitting of parse() fed piece by piece: a file far larger than
/// memory goes through a row at a time. Blank lines give no row. A row of
/// more than kMaxRowBytes characters or kMaxRowFields fields stops it.
class Parser
{
public:
    using RowHandler = std::function<bool(const QStringList& row)>;
    /// Splits the next piece of text; `onRow` gets every row completed and
    /// returns false to stop (feed then returns false too).
    bool feed(QStringView text, const RowHandler& onRow);
    /// The text has ended: hands over the last row when it had no line end.
    bool finish(const RowHandler& onRow);
    /// True once a row grew past the limits (feed returned false for it).
    [[nodiscard]] bool tooLong() const { return m_state.tooLong; }
    /// The line of the text where the row handed over last, or the row
    /// found too long, begins (from 1).
    [[nodiscard]] qint64 rowLine() const { return m_state.rowLine; }

private:
    struct Build;

    LexState m_state;
    QStringList m_row;
    QString m_field;
};

/// What the first pass over a CSV file found.
struct Shape {
    qint64 rows = 0; // rows, the titles included
    int titleFields = 0; // fields of the first row
    int width = 0; // fields of the widest row
};

/// A CSV file read in two passes, a piece at a time, so it is never held
/// whole. open() chooses the encoding (see decode()) and checks every row
/// against kMaxRowBytes and kMaxRowFields; a file that fails is refused
/// with a message naming it (and the line where the row too long begins)
/// before a single row is handed over. forEachRow() then hands the rows over.
class Reader
{
public:
    /// False with `error` set when the file cannot be read or is refused.
    bool open(const QString& fileName, QString* error = nullptr);
    [[nodiscard]] const Shape& shape() const { return m_shape; }
    /// Every row, the first (the titles) included, until `onRow` returns
    /// false; `progress` (may be empty) is told the bytes read so far. False
    /// with `error` set when the file cannot be read (or has changed since
    /// open() so that a row is too long); a stop by `onRow` is no error.
    bool forEachRow(const Parser::RowHandler& onRow, QString* error = nullptr,
        const std::function<void(qint64 bytesRead)>& progress = {});
    /// The line of the file where the row handed over last begins (from 1).
    [[nodiscard]] qint64 rowLine() const { return m_rowLine; }

private:
    QString m_fileName;
    QFile m_file;
    platform::FileEncodingChoice m_choice;
    Shape m_shape;
    qint64 m_rowLine = 0;
};

/// The message for a row beyond the limits, at `line` of `fileName`.
QString tooLongMessage(const QString& fileName, qint64 line);

/// Reads a CSV file row by row through a Reader: `onRow` gets every row,
/// the first (the titles) included, and returns false to stop; `progress`
/// (may be empty) is told the bytes read so far. False with `error` set
/// when the file cannot be read or is refused (no row is handed over
/// then); a stop by `onRow` is no error.
bool forEachRow(const QString& fileName, const Parser::RowHandler& onRow, QString* error = nullptr,
    const std::function<void(qint64 bytesRead)>& progress = {});

/// One field as written: quoted only when it must be.
QString quoteField(const QString& field);

/// Reads a CSV file into `dataSet`: the first row names the fields (a blank
/// name becomes "F<column number>"), the other rows are the records, every
/// value text, the bytes decoded by decode(). False with `error` set when
/// the file cannot be read or is refused (see Reader). Besides the rows
/// kept, reading takes memory bounded whatever the file's size.
bool readInto(const QString& fileName, MemDataSet& dataSet, QString* error = nullptr);

} // namespace CsvFile
