#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <memory>

namespace Ui
{
class TCustomerTraceManageFrm;
}
class QLabel;
class QTableView;

/// "客户跟进记录管理": the follow-up records of one customer, with adding,
/// changing (through the record editor) and deleting.
class TCustomerTraceManageFrm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TCustomerTraceManageFrm(QWidget* parent = nullptr);
    ~TCustomerTraceManageFrm() override;

    /// The customer whose records are listed.
    int CustomerID = 0;
    [[nodiscard]] QLabel* lblcustomer() const;
    [[nodiscard]] QTableView* grid() const;

    void FormShow() override;
    void done(int result) override;

    /// Reads the customer's records again.
    void OpenList();

public slots:
    void AddBtnClick();
    void ModiBtnClick();
    void DelBtnClick();

private:
    /// The record id of the current row; 0 when none.
    [[nodiscard]] int currentTraceID() const;
    void editRecord(bool modify);

    std::unique_ptr<Ui::TCustomerTraceManageFrm> ui;
};

extern TCustomerTraceManageFrm* CustomerTraceManageFrm;
