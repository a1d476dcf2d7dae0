#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <Qt>

class QTableView;

/// The column layout of a list grid in `gridfile.ini`: one key per field in
/// the grid's section, "position,width,marker" (marker 0 none, 1 ascending,
/// 2 descending). Columns are found by field, so a layout stays right
/// whatever the order the user left them in.
namespace GridLayout
{

struct Sort {
    int column = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
};

/// Writes the layout of `view`, whose column c shows `fields[c]`. A hidden
/// column is written with the width it had when shown (`hiddenWidths`, else
/// `defaultWidths[c]`).
void save(const QTableView* view, const QStringList& fields, const QList<int>& defaultWidths,
    const QHash<int, int>& hiddenWidths, const Sort& sort, const QString& iniFile, const QString& section);

/// Restores what save() wrote: order and widths (a hidden column's width
/// goes into `hiddenWidths`); broken entries are skipped. The sort marker
/// found, if any.
Sort restore(QTableView* view, const QStringList& fields, QHash<int, int>& hiddenWidths, const QString& iniFile,
    const QString& section);

} // namespace GridLayout
