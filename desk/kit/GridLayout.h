#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <Qt>

class QTableView;

/// The column layout of a list grid in `gridfile.ini`: one key per field in
/// the grid's section, "position,width,marker" (marker 0 none, 1 ascending,
/// 2 descending). Columns are found by field, so a layout stays right
/// whatever the order the user left them in.
namespace GridLayout
{

/// The common make of a result grid: read-only, whole rows selected and
/// several at once, rows of one height, columns the user moves and titles
/// that show the sort marker.
void setUpResultGrid(QTableView* view);

/// Shows or hides a column; a hidden column's width waits in `hiddenWidths`
/// until it is shown again (`defaultWidth` when it has none).
void setColumnShown(QTableView* view, int column, bool visible, QHash<int, int>& hiddenWidths, int defaultWidth = 0);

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

/// The footer row under a result grid: a text under each column, following
/// the grid's columns as they are moved, sized, hidden and scrolled. A
/// screen's footer says what stands under which column.
class GridFooter : public QWidget
{
    Q_OBJECT
public:
    explicit GridFooter(QWidget* parent = nullptr);
    /// Follows `grid`'s header and scrolling.
    void followGrid(QTableView* grid);
    /// The text shown under a (logical) column.
    [[nodiscard]] virtual QString text(int column) const = 0;
    QSize sizeHint() const override;

protected:
    /// How a column's text is aligned (left by default).
    [[nodiscard]] virtual Qt::Alignment textAlignment(int column) const;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QTableView> m_view;
};
