#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <memory>

namespace Ui
{
class TCompanyInfoForm;
}

/// The company information dialog: shows the own company's identity (an
/// installation setting, read-only here) and keeps the English name, the
/// contact, the postal code and the sales-sheet settings in the one row of
/// table Companys, mirrored into the login globals.
class TCompanyInfoForm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TCompanyInfoForm(QWidget* parent = nullptr);
    ~TCompanyInfoForm() override;

    /// Loads the row into the dialog and the globals. A failed read shows the
    /// pool's box and throws DbError.
    void Loadcompanyinfo();
    /// Saves the dialog into the row and the globals; false when the row
    /// could not be written.
    bool SaveCompanyInfo();

    int Moditype = 1;

private slots:
    void SaveBtnClick();
    void Button3Click();

private:
    std::unique_ptr<Ui::TCompanyInfoForm> ui;
};

extern TCompanyInfoForm* CompanyInfoForm;
