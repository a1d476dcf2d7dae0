#pragma once

#include "core/db/DbQuery.h"

#include <QString>
#include <QStringList>

#include <functional>

/// The work of the stock import, export and clearing dialogs, apart from
/// their widgets (the dialogs and the benchmarks call it).
namespace StockFiles
{

/// The template of the import file: its one line of titles.
extern const QString kTemplateLine;
/// Columns an import file must have more than.
constexpr int kTemplateColumns = 12;
/// Stock lines handed to the business layer at a time.
constexpr int kImportChunk = 10000;
/// Notes of rows not stored that an import keeps (a summary names ten and
/// the count), so that a file of millions of bad rows takes no memory for
/// them.
constexpr int kNotesKept = 1000;

/// Progress of long work: the amount done of `total`; false cancels.
using Progress = std::function<bool(qint64 done, qint64 total)>;

struct ImportSummary {
    int total = 0; // rows read (the titles not counted)
    int valid = 0; // rows with a model and a quantity
    int stored = 0; // rows whose quantity reached a stock line
    QStringList notes; // the first kNotesKept rows not stored, "第N行：…" by their line in the file
    qint64 noted = 0; // rows not stored, in all
    bool tooFewColumns = false;
    bool cancelled = false;
    QString error; // the file could not be read or the stock not written
};

/// Reads a workbook (.xls, first sheet) or CSV file laid out like the
/// template and adds its rows to the stock (each merged into a line of the
/// same identity or added). Quantity and prices are numbers when their
/// text reads as one, else 0. All rows or none: a failure of the whole or a
/// cancel stores nothing. Any other extension reads no columns.
ImportSummary importFile(const QString& fileName, const Progress& progress = {});

/// One export layout: the columns read from `ic`, the header line, the
/// log text.
struct ExportLayout {
    QString title;
    QStringList columns;
    QString header;
    QString logText;
};
/// The four layouts of "设置导出格式：", in the combo's order.
const QList<ExportLayout>& exportLayouts();

/// Lines per export file at most, besides the header.
constexpr int kFileLines = 40001;

struct ExportResult {
    qint64 lines = 0; // stock lines written
    int files = 0; // files written: 1.CSV to files.CSV
    QString lastFile;
    bool cancelled = false;
    QString error; // empty when every file was written
};

/// Writes the lines of `ic` meeting `where` (over `ic`'s columns, with its
/// values; empty for all) in layout `layout` into `folder` + "1.CSV",
/// "2.CSV", …, each with the header and at most kFileLines lines, in
/// GB18030 (see platform/TextCodec.h) with CR LF, fields holding a comma,
/// quote or line break quoted. Prices the user may not see stay empty.
/// All files or none: they are written under other names first and take
/// their places, together with the removal of the files of higher numbers an
/// earlier export left, only once every one is written; when a file cannot
/// be written or put in place, the folder stays as it was and `error` names
/// the file and the reason. Nothing is written when no line matches (files 0).
ExportResult exportStock(
    int layout, const QString& where, const SqlParams& params, const QString& folder, const Progress& progress = {});

/// The reason of a failed write or rename in plain words, from the
/// system's error number (disk full, no permission, read-only…).
QString failureReason(int error);

/// The condition over `ic` for the chosen supplier codes (none: no
/// condition) and, with `positiveOnly`, quantities above zero.
QString exportCondition(const QStringList& codes, bool positiveOnly, SqlParams& params);

} // namespace StockFiles
