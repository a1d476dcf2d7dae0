/*
 * Turns clicks on the row header and on the code cell's buttons into actions on data rows. An open
 * detail panel takes up a grid row of its own, so grid rows and data rows differ below it, and the
 * model translates between them. The model knows which row is expanded, while the grid holds the
 * panel, its span and its height; toggleDetails keeps the two in step.
 */
#include "trading/customers/CustomerListGrid.h"

#include "desk/kit/GridLayout.h"
#include "trading/customers/CustomerListModel.h"

#include <QHeaderView>

#include <algorithm>

namespace
{

constexpr int kDetailHeight = 120;
// Positions in the button list that setCodeButtons passes; the order there must match.
constexpr int kPlusButton = 0;
constexpr int kTraceButton = 1;

int codeColumn()
{
    return TCustomerListModel::columnOfField(QStringLiteral("CompanyCode"));
}

} // namespace

QRect TCustomerListGrid::plusButtonRect(const QRect& cell)
{
    return TCellButtonDelegate::buttonRect(cell, kPlusButton, 2);
}

QRect TCustomerListGrid::traceButtonRect(const QRect& cell)
{
    return TCellButtonDelegate::buttonRect(cell, kTraceButton, 2);
}

TCustomerListGrid::TCustomerListGrid(QWidget* parent)
    : TListGrid(parent)
{
    connect(verticalHeader(), &QHeaderView::sectionClicked, this, [this](int row) {
        if (!m_model)
            return;
        // The panel's own row has no data row, so a click on its header does nothing.
        const int dataRowAt = m_model->dataRow(row);
        if (dataRowAt >= 0 && m_model->hasDetails(dataRowAt))
            toggleDetails(dataRowAt);
    });
    connect(this, &TListGrid::cellButtonClicked, this, [this](int dataRow, int column, int button) {
        if (!m_codeButtons || column != codeColumn())
            return;
        if (button == kPlusButton)
            emit traceAddClicked(dataRow);
        else
            emit traceManageClicked(dataRow);
    });
}

void TCustomerListGrid::setListModel(TCustomerListModel* model)
{
    m_model = model;
    setPagedModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, &TCustomerListGrid::modelReset);
    // Connected after the model is set, because a Qt view gets a new selection model along with
    // its model.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        emit currentRowChanged(current.isValid() && m_model ? m_model->dataRow(current.row()) : -1);
    });
}

void TCustomerListGrid::setCodeButtons(bool on)
{
    m_codeButtons = on;
    setCellButtons(codeColumn(),
        on ? QList<TCellButtonDelegate::Look> { TCellButtonDelegate::Look::Plus, TCellButtonDelegate::Look::Sheet }
           : QList<TCellButtonDelegate::Look> {});
}

// Spans belong to row positions and would otherwise stay on rows that now show other data.
void TCustomerListGrid::modelReset()
{
    clearSpans();
    if (m_detail)
        m_detail->deleteLater();
}

void TCustomerListGrid::toggleDetails(int dataRow)
{
    if (!m_model)
        return;
    // Remembered before the old panel is closed, since closing changes expandedRow. With row 2
    // open, a click on 2 only closes it, and a click on 4 closes 2 and opens 4.
    const bool closing = m_model->expandedRow() == dataRow;
    if (m_model->expandedRow() >= 0) {
        setSpan(m_model->gridRow(m_model->expandedRow()) + 1, 0, 1, 1);
        if (m_detail)
            m_detail->deleteLater();
        m_model->setExpandedRow(m_model->expandedRow()); // closes it
    }
    if (closing || !m_detailMaker || dataRow < 0 || dataRow >= m_model->dataRowCount())
        return;
    QWidget* panel = m_detailMaker(dataRow);
    if (!panel)
        return;
    const int height = panel->height() > 0 ? panel->height() : kDetailHeight;
    // The model has to add the panel's row first; the span, the height and the widget below all
    // refer to it.
    m_model->setExpandedRow(dataRow);
    const int row = m_model->gridRow(dataRow) + 1;
    setSpan(row, 0, 1, m_model->columnCount());
    verticalHeader()->resizeSection(row, height);
    m_detail = panel;
    setIndexWidget(m_model->index(row, 0), panel);
}
