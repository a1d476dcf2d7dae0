#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

#include <functional>

class QTableView;
class QWidget;

/// The "导出" command of the query screens: the rows of a result grid into a
/// comma-separated file that Windows tools read.
///
/// A grid takes part through its model's roles:
/// - horizontal headerData(FieldNameRole): the field a column shows; a
///   column without one (empty or invalid) is not exported. A model that
///   answers no column with a field exports every visible column.
/// - data(PlainTextRole): the plain text of the cell's field (no display
///   format); without it the displayed text is taken.
/// - vertical headerData(RecordRowRole): false for a row that holds no
///   record (an opened detail row); such rows are left out.
namespace GridCsvExport
{

constexpr int FieldNameRole = Qt::UserRole + 1200;
constexpr int PlainTextRole = Qt::UserRole + 1201;
constexpr int RecordRowRole = Qt::UserRole + 1202;

/// Rows at least this many show a progress dialog while they are written.
constexpr int kProgressRows = 2000;

/// The file name written for the name chosen: ".CSV" appended when the
/// extension with its dot has fewer than 3 characters (none, or a dot and
/// one character).
[[nodiscard]] QString csvFileName(const QString& chosen);

/// One line of fields: joined with ",", a field holding a comma, quote or
/// line break quoted (RFC 4180), the others as they are.
[[nodiscard]] QString csvLine(const QStringList& fields);

/// The header and rows of a grid as its user sees them: the visible
/// field-bound columns in the order the user arranged them, the record rows
/// in the view's order.
struct GridTable {
    QStringList header;
    int rowCount = 0;
    std::function<QStringList(int)> row;
};
[[nodiscard]] GridTable tableOf(const QTableView* view);

/// Writes the table to `fileName` in GB18030 (UTF-8 after a byte order mark
/// only when the GB18030 bytes would read back otherwise, see
/// platform/TextCodec.h), every line ended by CR LF; an existing file is replaced only once the whole file
/// is written. `progress` (may be empty) is told the rows written and
/// returns false to cancel. False with `error` set when the file could not
/// be written or the user cancelled (then `error` is empty).
bool writeCsv(
    const QString& fileName, const GridTable& table, QString* error, const std::function<bool(int)>& progress = {});

/// The whole command on a grid: nothing unless the grid holds rows; asks for
/// the file (save dialog with `filter`), writes it with a progress dialog for
/// large grids, then writes the log row `logText` (operation type 0, status
/// 0) and says "导出完毕". A file that cannot be written says "导出失败" and
/// why, without a log row. True when a file was written.
bool exportGrid(QWidget* parent, QTableView* view, const QString& filter, const QString& logText);

/// The command without its last steps, for screens whose log row carries
/// details: asks, writes, and reports a failure as exportGrid does; the
/// caller writes its log row and says "导出完毕". True when a file was
/// written.
bool exportGridFile(QWidget* parent, QTableView* view, const QString& filter);

/// exportGridFile with a table the caller built from the grid (a column of
/// its own added, say); `view` is the grid it came from.
bool exportTableFile(QWidget* parent, QTableView* view, const GridTable& table, const QString& filter);

} // namespace GridCsvExport
