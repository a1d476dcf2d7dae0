#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class TCustomerListModel;

/// The list of the customer and supplier tabs: read-only, several rows
/// selectable, columns movable and sized by the user, a title click sorts,
/// and on the customer tab two buttons in the code cell and a detail panel
/// that opens under a row whose company has inquiries.
class TCustomerListGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TCustomerListGrid(QWidget* parent = nullptr);

    void setListModel(TCustomerListModel* model);
    [[nodiscard]] TCustomerListModel* listModel() const { return m_model; }

    /// The two buttons of the code cell (customer tab).
    void setCodeButtons(bool on);
    [[nodiscard]] bool codeButtons() const { return m_codeButtons; }
    /// Makes the panel shown under an expanded row (null: no panels); the
    /// maker returns the panel for a data row, null when it has nothing.
    void setDetailMaker(std::function<QWidget*(int dataRow)> maker) { m_detailMaker = std::move(maker); }

    /// The selected data rows in grid order (the detail row left out).
    [[nodiscard]] QList<int> selectedDataRows() const;
    /// The data row of the focused record, -1 when none.
    [[nodiscard]] int currentDataRow() const;

    /// Opens the detail panel of a data row, or closes it when open there.
    void toggleDetails(int dataRow);
    [[nodiscard]] QWidget* detailPanel() const { return m_detail.data(); }

    /// Column order, widths and sort marker in a section of an INI file, one
    /// key per field: "position,width,marker" (marker 0 none, 1 ascending,
    /// 2 descending).
    void saveLayout(const QString& iniFile, const QString& section) const;
    /// Restores what saveLayout wrote; broken entries are skipped.
    void restoreLayout(const QString& iniFile, const QString& section);

    /// Where the buttons of the code cell lie within the cell `cell`.
    [[nodiscard]] static QRect plusButtonRect(const QRect& cell);
    [[nodiscard]] static QRect traceButtonRect(const QRect& cell);

signals:
    void traceAddClicked(int dataRow);
    void traceManageClicked(int dataRow);
    void rowDoubleClicked(int dataRow);
    /// The current row changed, by mouse or key.
    void currentRowChanged(int dataRow);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void titleClicked(int logicalIndex);
    void modelReset();

    TCustomerListModel* m_model = nullptr;
    bool m_codeButtons = false;
    std::function<QWidget*(int)> m_detailMaker;
    QPointer<QWidget> m_detail;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

/// Paints the code cell with its two buttons.
class TCustomerCodeDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
