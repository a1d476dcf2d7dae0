/*
 * Turns a table's column order, widths and sort mark into one ini entry per field, and back.
 * save() reads the header as it stands. restore() applies widths while it parses, but moves
 * columns only once all positions are known. It does not sort the view; the caller gets the column
 * and order to do so.
 */
#include "desk/GridLayout.h"

#include "platform/IniFile.h"

#include <QHeaderView>
#include <QList>
#include <QPair>
#include <QTableView>

#include <algorithm>

namespace GridLayout
{

void save(const QTableView* view, const QStringList& fields, const QList<int>& defaultWidths,
    const QHash<int, int>& hiddenWidths, const Sort& sort, const QString& iniFile, const QString& section)
{
    platform::IniFile ini(iniFile);
    const QHeaderView* header = view->horizontalHeader();
    for (int c = 0; c < fields.size(); ++c) {
        int width = header->sectionSize(c);
        // A hidden section has size 0, which would be useless when the column is shown again. The
        // last resort is 60.
        if (view->isColumnHidden(c) || width <= 0)
            width = hiddenWidths.value(c, c < defaultWidths.size() ? defaultWidths[c] : 60);
        const int marker = c == sort.column ? (sort.order == Qt::AscendingOrder ? 1 : 2) : 0;
        ini.writeString(
            section, fields[c], QStringLiteral("%1,%2,%3").arg(header->visualIndex(c)).arg(width).arg(marker));
    }
}

Sort restore(QTableView* view, const QStringList& fields, QHash<int, int>& hiddenWidths, const QString& iniFile,
    const QString& section)
{
    Sort sort;
    const platform::IniFile ini(iniFile);
    // Without a stored layout the view stays untouched and the returned column is -1.
    if (!ini.exists() || !ini.sectionExists(section))
        return sort;
    const int count = int(fields.size());
    QList<QPair<int, int>> order; // position, column
    for (int c = 0; c < count; ++c) {
        const QStringList parts = ini.readString(section, fields[c]).split(QLatin1Char(','));
        if (parts.size() != 3)
            continue;
        bool okPos = false;
        bool okWidth = false;
        bool okMarker = false;
        const int pos = parts[0].trimmed().toInt(&okPos);
        const int width = parts[1].trimmed().toInt(&okWidth);
        const int marker = parts[2].trimmed().toInt(&okMarker);
        if (!okPos || !okWidth || !okMarker)
            continue;
        // A width out of range is ignored, but the entry's position and marker still count.
        if (width > 0 && width < 4000) {
            if (view->isColumnHidden(c))
                hiddenWidths.insert(c, width);
            else
                view->setColumnWidth(c, width);
        }
        if (pos >= 0 && pos < count)
            order << qMakePair(pos, c);
        // If several entries carry a marker, the last field wins.
        if (marker == 1 || marker == 2) {
            sort.column = c;
            sort.order = marker == 1 ? Qt::AscendingOrder : Qt::DescendingOrder;
        }
    }
    // Placing columns from left to right keeps those already placed from shifting. With stored
    // positions 2, 0, 1 for columns 0, 1, 2, column 1 goes to 0, then column 2 to 1, which leaves
    // column 0 at 2.
    std::sort(order.begin(), order.end());
    QHeaderView* header = view->horizontalHeader();
    for (const auto& [pos, column] : order)
        header->moveSection(header->visualIndex(column), pos);
    return sort;
}

} // namespace GridLayout
