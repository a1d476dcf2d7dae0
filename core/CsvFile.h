#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class MemDataSet;

/// CSV text as Windows tools write and read it: fields separated by ',',
/// rows ended by CR LF; a field holding a comma, a quote or a line break is
/// enclosed in quotes with inner quotes doubled.
namespace CsvFile {

/// Splits CSV text into rows of fields (quoted fields may span lines).
std::vector<QStringList> parse(const QString& text);

/// One field as written: quoted only when it must be.
QString quoteField(const QString& field);

/// Reads a CSV file into `dataSet`: the first row names the fields (a blank
/// name becomes "F<column number>"), the other rows are the records, every
/// value text. The bytes are taken as UTF-8 when they are valid UTF-8 (or
/// carry its byte order mark), else as GBK. False with `error` set when the
/// file cannot be read.
bool readInto(const QString& fileName, MemDataSet& dataSet, QString* error = nullptr);

} // namespace CsvFile
