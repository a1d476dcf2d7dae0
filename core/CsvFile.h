#pragma once

#include <QString>
#include <QStringList>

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

/// The splitting of parse() fed piece by piece: a file far larger than
/// memory goes through a row at a time. Blank lines give no row.
class Parser
{
public:
    using RowHandler = std::function<bool(const QStringList& row)>;
    /// Splits the next piece of text; `onRow` gets every row completed and
    /// returns false to stop (feed then returns false too).
    bool feed(QStringView text, const RowHandler& onRow);
    /// The text has ended: hands over the last row when it had no line end.
    bool finish(const RowHandler& onRow);

private:
    bool endRow(const RowHandler& onRow);

    QStringList m_row;
    QString m_field;
    bool m_inQuotes = false;
    bool m_fieldStarted = false;
    bool m_quotePending = false; // a quote inside quotes ended the last piece
    bool m_crPending = false; // a CR ended the last piece
};

/// Reads a CSV file row by row (the bytes decoded as decode() does, in
/// pieces, so the file is never held whole; a file in neither encoding gives
/// no row and an error naming it): `onRow` gets every row, the
/// first (the titles) included, and returns false to stop; `progress`
/// (may be empty) is told the bytes read so far. False with `error` set
/// when the file cannot be read; a stop by `onRow` is no error.
bool forEachRow(const QString& fileName, const Parser::RowHandler& onRow, QString* error = nullptr,
    const std::function<void(qint64 bytesRead)>& progress = {});

/// One field as written: quoted only when it must be.
QString quoteField(const QString& field);

/// Reads a CSV file into `dataSet`: the first row names the fields (a blank
/// name becomes "F<column number>"), the other rows are the records, every
/// value text, the bytes decoded by decode(). False with `error` set when
/// the file cannot be read or is in neither encoding.
bool readInto(const QString& fileName, MemDataSet& dataSet, QString* error = nullptr);

} // namespace CsvFile
