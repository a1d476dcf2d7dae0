#pragma once

#include "trading/customers/CustomerListUnit.h"

class QTableView;

/// The customer tab ("客户管理"): the company list of customers with the
/// lock buttons, the hand-over of customers between salesmen, follow-up
/// records through the code cell's buttons, the inquiry panel of a row and
/// the inquiry entry for the current customer.
class TCustomerManageFrm : public TCustomerListForm
{
    Q_OBJECT
public:
    explicit TCustomerManageFrm(QWidget* parent = nullptr);
    ~TCustomerManageFrm() override;

    /// The inquiry panel of a data row: its customer's inquiries with their
    /// quotes; null when the row has none.
    QWidget* makeDetailPanel(int dataRow);
    /// The panel's height for a number of inquiries; `current` for few.
    [[nodiscard]] static int detailHeight(int rows, int current);

public slots:
    void LockBtnClick();
    void UnlockBtnClick();
    void pnlmoveClick();
    void pnlTraceClick();
    void PnlQuotePriceClick();
    /// The plus button of a row's code cell: a new follow-up record.
    void traceAdd(int dataRow);
    /// The other button of the code cell: the customer's follow-up records.
    void traceManage(int dataRow);

protected:
    void updateRowButtons() override;

private:
    void setLock(bool locked);

    bool m_rowClicked = false;
    int m_detailHeight = 120;
};

extern TCustomerManageFrm* CustomerManageFrm;
