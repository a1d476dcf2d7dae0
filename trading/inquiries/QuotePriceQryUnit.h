#pragma once

#include "core/DataSet.h"
#include "core/db/DbQuery.h"
#include "desk/kit/BaseFormUnit.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace Ui
{
class TQuotePriceQryForm;
}
#include <QTableView>
class TQuotePriceListModel;
class TStockQryDetailModel;

/// "询报价查询": the working list of inquiries, docked as a tab. It finds
/// inquiries by part, creator, date, state, kind and asking party (an
/// ordinary user only those they created or quoted last), shows the quotes
/// of a quoted inquiry in a panel under its row, and from there the user
/// quotes, records new inquiries, deletes inquiries or single quotes and
/// turns selected inquiries into a new sales order.
class TQuotePriceQryForm : public Tbaseform
{
    Q_OBJECT
public:
    explicit TQuotePriceQryForm(QWidget* parent = nullptr);
    ~TQuotePriceQryForm() override;

    void FormShow() override;

    [[nodiscard]] QTableView* grid() const;
    [[nodiscard]] TQuotePriceListModel* model() const { return ADOQuery1; }
    /// The quotes list of the open panel, null when none is open.
    [[nodiscard]] QTableView* detailgrid() const { return m_detailGrid.data(); }
    /// The quotes the open panel shows.
    [[nodiscard]] const MemDataSet& quotes() const { return m_quotes; }
    /// The selected data rows in the order they were selected.
    [[nodiscard]] QList<int> selectedDataRows() const;

    /// Lists exactly the inquiry with that key, whoever made it and
    /// whatever its state; with `disp` false the quote dialog opens for it
    /// (for a user who may quote).
    Q_INVOKABLE void loadonequote(const QString& quoteguid, bool disp);

public slots:
    void BtnFindClick();
    void btnmodifyClick();
    void btnaddClick();
    void btnresetClick();
    void BtnDelClick();
    void btnsellorderClick();
    /// The "删除" button of the quote in row `row` of the open panel.
    void detailgridColumns6EditButtons0Click(int row);
    /// Opens the quotes panel under a quoted inquiry (closes it when open
    /// there).
    void toggleDetails(int dataRow);

protected:
    void OperatorChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void datetime1Change();
    void datetime2Change();
    void quotegridDblClick();
    /// Runs the list on `condition`; a failure is shown. False then.
    bool openList(const QString& condition, const SqlParams& params);
    void showCount();
    /// Reads the quotes of the expanded row into the panel.
    void loadQuotes();
    void placeDetailPanel();
    [[nodiscard]] int currentDataRow() const;
    void saveLayout() const;
    void restoreLayout();

    std::unique_ptr<Ui::TQuotePriceQryForm> ui;
    TQuotePriceListModel* ADOQuery1 = nullptr;
    QPointer<QWidget> m_detailPanel;
    QPointer<QTableView> m_detailGrid;
    TStockQryDetailModel* m_detailModel = nullptr;
    MemDataSet m_quotes;
    bool m_shownOnce = false;
};

extern TQuotePriceQryForm* QuotePriceQryForm;
