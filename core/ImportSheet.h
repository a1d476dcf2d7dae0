#pragma once

#include "core/CsvFile.h"
#include "core/DataSet.h"

#include <QString>
#include <QStringList>

#include <functional>

/// The file of an import: the first sheet of an Excel 8.0 workbook (.xls,
/// at most 65,536 rows, held whole) or a CSV file (.csv, read a piece at a
/// time, so that a file of any size takes memory bounded by its longest
/// row). The first row holds the titles; the records follow.
class ImportSheet
{
public:
    /// Opens `fileName` by its extension, in any letter case: .XLS as a
    /// workbook, .CSV as CSV text; another extension reads nothing (false,
    /// `error` empty). False with `error` set when the file cannot be read
    /// or is refused; nothing has been handed over then.
    bool open(const QString& fileName, QString* error = nullptr);

    /// Columns: those of the widest row (a workbook's, as its reader gives
    /// them).
    [[nodiscard]] int fieldCount() const { return m_fieldCount; }
    /// Records: the rows after the titles.
    [[nodiscard]] qint64 RecordCount() const { return m_records; }

    /// Every record in file order, each as the texts of its cells (a
    /// number as the program writes it) with the line of the file it
    /// begins on, until `onRecord` returns false. False with `error` set
    /// when the file cannot be read to its end; a stop is no error.
    bool forEachRecord(
        const std::function<bool(const QStringList& texts, qint64 line)>& onRecord, QString* error = nullptr);

private:
    bool m_csv = false;
    MemDataSet m_sheet;
    CsvFile::Reader m_reader;
    int m_fieldCount = 0;
    qint64 m_records = 0;
};
