#pragma once

#include <QHash>
#include <QList>
#include <QStyledItemDelegate>
#include <QTableView>

class TPagedRowsModel;

/// Buttons drawn at the right end of every data cell of a column, always
/// visible; a click on one (released over it) is reported with the cell and
/// the button's number, 0 the leftmost. A row without display data (the
/// detail row under an expanded one) carries none.
class TCellButtonDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    /// What a button shows: "…" (open the company), a plus (add a follow-up
    /// record), a small sheet with lines (the follow-up records).
    enum class Look { Ellipsis, Plus, Sheet };
    static constexpr int kButtonWidth = 16;

    explicit TCellButtonDelegate(QList<Look> buttons, QObject* parent = nullptr);

    /// Where button `button` of `count` lies within the cell `cell`.
    [[nodiscard]] static QRect buttonRect(const QRect& cell, int button, int count);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

signals:
    void clicked(const QModelIndex& index, int button);

private:
    QList<Look> m_buttons;
};

/// The result grid of a list screen (stock query, order tabs, customer and
/// supplier tabs) over a TPagedRowsModel: read-only, several rows
/// selectable, columns movable and sized by the user, a title click sorts
/// in the database (the first click ascending, each further click on the
/// same title the other way), cell buttons, and the column layout kept in
/// `gridfile.ini` by field.
///
/// Rows are named by their data row (the model's numbering without a detail
/// row).
class TListGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TListGrid(QWidget* parent = nullptr);
    ~TListGrid() override;

    /// Shows `model`, each column at its designed width.
    void setPagedModel(TPagedRowsModel* model);
    [[nodiscard]] TPagedRowsModel* pagedModel() const { return m_paged; }

    /// The selected data rows in grid order (a detail row left out).
    [[nodiscard]] QList<int> selectedDataRows() const;
    /// The data row of the focused record, -1 when none.
    [[nodiscard]] int currentDataRow() const;

    /// Shows or hides the column of a field, wherever the user moved it.
    void setFieldVisible(const QString& field, bool visible);
    [[nodiscard]] bool isFieldVisible(const QString& field) const;
    /// The column showing `field` (letter case ignored); -1 when none.
    [[nodiscard]] int columnOfField(const QString& field) const;

    /// A title whose click leaves the order as it is (-1: none).
    void setUnsortedColumn(int column) { m_unsorted = column; }

    /// Puts buttons into the cells of a column (none: the plain cell again).
    void setCellButtons(int column, const QList<TCellButtonDelegate::Look>& buttons);

    /// The column layout (order, widths, sort marker) in a section of an INI
    /// file, one key per field: "position,width,marker" (marker 0 none, 1
    /// ascending, 2 descending).
    void saveLayout(const QString& iniFile, const QString& section) const;
    /// Restores what saveLayout wrote; broken entries are skipped. The sort
    /// marker found is shown and is the order of the next search.
    void restoreLayout(const QString& iniFile, const QString& section);

signals:
    /// Button `button` of the cell in `column` was clicked on a data row.
    void cellButtonClicked(int dataRow, int column, int button);
    /// A data row was double-clicked.
    void rowDoubleClicked(int dataRow);

private:
    void titleClicked(int logicalIndex);
    [[nodiscard]] int dataRowOf(int gridRow) const;

    TPagedRowsModel* m_paged = nullptr;
    QHash<int, int> m_hiddenWidths; // column -> width while hidden
    int m_unsorted = -1;
};
