#pragma once

#include "core/model/CustomerUnit.h"
#include "desk/kit/BaseFormUnit.h"

#include <QList>

#include <memory>

namespace Ui
{
class TChoseCustomerForm;
}

/// The company picker: the order, inquiry and shortage entries choose a
/// customer or supplier here by a search on every keystroke (by code, name,
/// contact or telephone), or create one on the spot when the search found
/// none. The caller sets `CustomType`, shows the picker modally and on OK
/// takes `currentcode`; screens of other rooms ask it through the
/// registry: screens::answerOf(parent, "ChoseCustomerForm", …, "currentcode").
class TChoseCustomerForm : public TbaseDialog
{
    Q_OBJECT
    /// What the picker answers a screen of another room (screens::answerOf).
    Q_PROPERTY(QString currentcode MEMBER currentcode)
public:
    explicit TChoseCustomerForm(QWidget* parent = nullptr);
    ~TChoseCustomerForm() override;

    /// 1 customer, 2 supplier.
    int CustomType = 1;
    /// The code chosen or created; blank until then.
    QString currentcode;

    void FormShow() override;
    /// The companies the list shows, one per line.
    [[nodiscard]] const QList<TModelcustomer>& found() const { return m_found; }

public slots:
    void FindBtnClick();

private slots:
    void SaveBtnClick();
    void CloseBtnClick();
    void CompanyListClick();
    void CompanyListDblClick();

private:
    void showDetails(const TModelcustomer& c);

    std::unique_ptr<Ui::TChoseCustomerForm> ui;
    QList<TModelcustomer> m_found;
};

extern TChoseCustomerForm* ChoseCustomerForm;
