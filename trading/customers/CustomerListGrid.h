#pragma once

#include "desk/kit/ListGrid.h"

#include <QPointer>

#include <functional>

class TCustomerListModel;

/// The list of the customer and supplier tabs: a list grid with, on the
/// customer tab, two buttons in the code cell and a detail panel that opens
/// under a row whose company has inquiries.
class TCustomerListGrid : public TListGrid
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

    /// Opens the detail panel of a data row, or closes it when open there.
    void toggleDetails(int dataRow);
    [[nodiscard]] QWidget* detailPanel() const { return m_detail.data(); }

    /// Where the buttons of the code cell lie within the cell `cell`.
    [[nodiscard]] static QRect plusButtonRect(const QRect& cell);
    [[nodiscard]] static QRect traceButtonRect(const QRect& cell);

signals:
    void traceAddClicked(int dataRow);
    void traceManageClicked(int dataRow);
    /// The current row changed, by mouse or key.
    void currentRowChanged(int dataRow);

private:
    void modelReset();

    TCustomerListModel* m_model = nullptr;
    bool m_codeButtons = false;
    std::function<QWidget*(int)> m_detailMaker;
    QPointer<QWidget> m_detail;
};
