#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <QStringList>

#include <memory>

namespace Ui
{
class TCustomerPasteFrm;
}
class TExcelGrid;

/// "粘贴录入客户资料": companies pasted or typed into a spreadsheet grid, one
/// per row, stored in one batch. Rows without code or name are left out;
/// a code the list has already (or an earlier row had) is stored once.
class TCustomerPasteFrm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TCustomerPasteFrm(QWidget* parent = nullptr);
    ~TCustomerPasteFrm() override;

    /// 1 customers, 2 suppliers.
    int CustomType = 1;

    void FormShow() override;
    [[nodiscard]] TExcelGrid* grid() const;

public slots:
    void OkBtnClick();
    void ResetBtnClick();

private:
    /// Stores the grid's rows; the number stored, -1 after an error. The
    /// rows the database refused are named in `m_refused`.
    int store();

    std::unique_ptr<Ui::TCustomerPasteFrm> ui;
    QStringList m_refused;
};

extern TCustomerPasteFrm* CustomerPasteFrm;
