#pragma once

#include "core/model/ChartItem.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

namespace Ui
{
class TTee_SellMoneyForm;
}
class QBarSeries;
class QBarSet;
class QBarCategoryAxis;
class QValueAxis;
class QChart;

/// The sales-profit chart: one bar per group of the sales tab's profit
/// statistics, marked with its value, listed with its label and value in
/// the legend at the right, the value axis starting at 0 (or lower, so a
/// loss shows below it).
///
/// One instance lives for the run; the sales tab sets `title` and `ditems`,
/// draws the items with DispItems and shows it modally. Closing it empties
/// the items.
class TTee_SellMoneyForm : public QDialog
{
    Q_OBJECT
public:
    explicit TTee_SellMoneyForm(QWidget* parent = nullptr);
    ~TTee_SellMoneyForm() override;

    /// The chart title, shown at the next showing.
    QString title;
    /// The items shown; emptied when the window closes.
    QList<TchartItem> ditems;

    /// Empties the series, then one bar per item in list order.
    void DispItems(const QList<TchartItem>& value);
    /// Empties `ditems`.
    void ClearItems();

    // What the chart shows, for the tests.
    [[nodiscard]] QChart* chart() const;
    [[nodiscard]] QStringList barLabels() const;
    [[nodiscard]] QList<double> barValues() const;
    [[nodiscard]] QStringList legendTexts() const;
    [[nodiscard]] double axisMinimum() const;
    [[nodiscard]] double axisMaximum() const;
    [[nodiscard]] bool is3D() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void FormShow();
    void FormClose();
    void chk3dboxClick();
    void Button1Click();
    void Button2Click();
    /// Shows `labels` with `values` as the bars and the legend.
    void showBars(const QStringList& labels, const QList<double>& values, bool fixedMaximum = false);

    std::unique_ptr<Ui::TTee_SellMoneyForm> ui;
    QBarSeries* Series1 = nullptr;
    QBarSet* m_set = nullptr;
    QBarCategoryAxis* m_bottom = nullptr;
    QValueAxis* m_left = nullptr;
};

extern TTee_SellMoneyForm* Tee_SellMoneyForm;
