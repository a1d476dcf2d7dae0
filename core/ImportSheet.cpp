/*
 * Gives workbooks and CSV files one record interface. A successful open must come first: it picks
 * the source, which forEachRecord then follows, walking the loaded sheet or streaming from the
 * reader. Both paths leave out the title row and report file lines.
 */
#include "core/ImportSheet.h"

#include "core/XlsFile.h"

#include <QFileInfo>

#include <algorithm>

bool ImportSheet::open(const QString& fileName, QString* error)
{
    // Cleared before anything can fail, so a failed open does not leave the previous file's counts
    // behind.
    m_sheet.clearAll();
    m_fieldCount = 0;
    m_records = 0;
    if (error)
        error->clear();
    const QString extension = QFileInfo(fileName).suffix().toUpper();
    m_csv = extension == QLatin1String("CSV");
    if (extension == QLatin1String("XLS")) {
        if (!XlsFile::readInto(fileName, m_sheet, error))
            return false;
        m_fieldCount = m_sheet.fieldCount();
        m_records = m_sheet.RecordCount();
        return true;
    }
    if (!m_csv)
        return false;
    if (!m_reader.open(fileName, error))
        return false;
    m_fieldCount = m_reader.shape().width;
    // One row is the titles: ten rows give nine records, and an empty file gives 0 instead of -1.
    m_records = std::max<qint64>(0, m_reader.shape().rows - 1);
    return true;
}

bool ImportSheet::forEachRecord(
    const std::function<bool(const QStringList& texts, qint64 line)>& onRecord, QString* error)
{
    if (!m_csv) {
        QStringList texts;
        for (int r = 0; r < m_sheet.RecordCount(); ++r) {
            texts.clear();
            for (const QVariant& value : m_sheet.row(r))
                texts << MemDataSet::valueText(value);
            // The titles are the sheet's first line.
            if (!onRecord(texts, r + 2))
                return true;
        }
        return true;
    }
    bool titles = true;
    return m_reader.forEachRow(
        [&](const QStringList& row) {
            // Returning true here moves the reader past the titles without calling onRecord.
            if (titles) {
                titles = false;
                return true;
            }
            return onRecord(row, m_reader.rowLine());
        },
        error);
}
