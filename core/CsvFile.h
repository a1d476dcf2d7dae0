#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class MemDataSet;

/// CSV text as Windows tools write and read it: fields separated by ',',
/// rows ended by CR LF; a field holding a comma, a quote or a line break is
/// enclosed in quotes with inner quotes doubled.
namespace CsvFile {

/// The text of a CSV file: UTF-8 when it starts with the UTF-8 byte order
/// mark (as spreadsheet programs write it), else GBK, which the export
/// writes. GBK text often happens to be valid UTF-8 too ("原装" is), so the
/// bytes alone cannot tell the two apart.
QString decode(const QByteArray& bytes);

/// Splits CSV text into rows of fields (quoted fields may span lines).
std::vector<QStringList> parse(const QString& text);

/// One field as written: quoted only when it must be.
QString quoteField(const QString& field);

/// Reads a CSV file into `dataSet`: the first row names the fields (a blank
/// name becomes "F<column number>"), the other rows are the records, every
/// value text, the bytes decoded by decode(). False with `error` set when
/// the file cannot be read.
bool readInto(const QString& fileName, MemDataSet& dataSet, QString* error = nullptr);

} // namespace CsvFile
