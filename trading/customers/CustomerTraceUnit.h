#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <memory>

namespace Ui
{
class TCustomerTraceFrm;
}

/// "客户跟进记录": edits one follow-up record of a customer (table
/// `CustomTrace`). A new record belongs to `CustomerID` and to the user who
/// writes it; changing a record keeps its author and creation time. Texts
/// longer than their columns are refused before anything is stored.
class TCustomerTraceFrm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TCustomerTraceFrm(QWidget* parent = nullptr);
    ~TCustomerTraceFrm() override;

    /// The record to change; 0 for a new one.
    int TraceID = 0;
    /// The customer a new record belongs to.
    int CustomerID = 0;
    /// True: the save changes `TraceID`; false: it adds a record.
    bool ismodified = false;

    void FormShow() override;
    void done(int result) override;

public slots:
    void SaveBtnClick();

private:
    void reset();
    /// The message for a text longer than its column; empty when all fit.
    [[nodiscard]] QString tooLong() const;
    bool save();

    std::unique_ptr<Ui::TCustomerTraceFrm> ui;
};

extern TCustomerTraceFrm* CustomerTraceFrm;
