#pragma once

#include "core/DataSet.h"

#include <QColor>
#include <QWidget>

#include <memory>

namespace Ui
{
class TQuotePriceHistoryForm;
}
class TStockQryDetailModel;

/// A history screen kept with the program but shown by none of its parts:
/// three read-only lists over fixed queries of the main connection — the
/// inquiries followed by their pairs (a list no grid shows), every sales
/// order with its lines, and every purchase order with its lines.
class TQuotePriceHistoryForm : public QWidget
{
    Q_OBJECT
public:
    explicit TQuotePriceHistoryForm(QWidget* parent = nullptr);
    ~TQuotePriceHistoryForm() override;

    /// Runs the three queries; false when one failed (its list stays empty).
    bool loadAll();
    [[nodiscard]] const MemDataSet& inquiries() const { return m_inquiries; }
    [[nodiscard]] const MemDataSet& sales() const { return m_sales; }
    [[nodiscard]] const MemDataSet& purchases() const { return m_purchases; }

    /// How a cell of a row is filled: red for a row without a state (a
    /// pair), white otherwise; selected cells are left to the grid.
    [[nodiscard]] static QColor cellColor(const QString& state, bool selected);

private:
    std::unique_ptr<Ui::TQuotePriceHistoryForm> ui;
    MemDataSet m_inquiries;
    MemDataSet m_sales;
    MemDataSet m_purchases;
};

extern TQuotePriceHistoryForm* QuotePriceHistoryForm;
