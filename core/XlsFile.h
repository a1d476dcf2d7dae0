#pragma once

#include <QString>

class MemDataSet;

/// Excel 8.0 workbooks (.xls, BIFF8) read through FreeXL.
namespace XlsFile {

/// Reads the first worksheet (in workbook order) into `dataSet`: its first
/// row names the fields (a blank name becomes "F<column number>"), the other
/// rows are the records. Numbers stay numbers, texts texts, dates and times
/// become date-times. False with `error` set when the file is missing,
/// damaged, encrypted or has no worksheet.
bool readInto(const QString& fileName, MemDataSet& dataSet, QString* error = nullptr, QString* sheetName = nullptr);

} // namespace XlsFile
