#pragma once

#include "core/model/CustomerUnit.h"
#include "desk/kit/BaseFormUnit.h"

#include <QList>

#include <memory>

namespace Ui
{
class TCustomerEditFrm;
}
class TExcelGrid;

/// The company editor: adds, changes or shows one customer or supplier with
/// its contact persons (one per row of the contact grid). One instance lives
/// for the run; openers set `ModiType` and `CustomType`, empty it
/// (`ClearallText`), load a company when they change or show one, and show
/// it, modal or not.
///
/// A company the user neither owns nor may change as administrator opens in
/// view mode even when modify mode was asked for. Saving keeps a changed
/// company's owner and creation time, stores the company and its contacts
/// in one batch, and refuses a code another company of the same list has.
class TCustomerEditFrm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TCustomerEditFrm(QWidget* parent = nullptr);
    ~TCustomerEditFrm() override;

    /// 1 add, 2 modify, 3 view.
    int ModiType = 1;
    /// 1 customer, 2 supplier, 3 both: captions and the type of look-ups.
    int CustomType = 1;
    /// The company shown or edited; a new one is made at save in add mode.
    TModelcustomer customer;

    /// Empties the editors and the contact grid (2 rows). In add mode the
    /// rating and the check box go back to their first state too.
    Q_INVOKABLE void ClearallText();
    /// Shows the company with this GUID.
    Q_INVOKABLE void LoadCustomer(const QString& guid);
    /// Shows the company with this code of the editor's type; an unknown code
    /// turns the editor to add mode.
    Q_INVOKABLE void LoadCustomerByCode(const QString& code);
    void ShowCustomer(const TModelcustomer& value);
    void LoadLinkMans(const QString& guid);
    /// Edits, memos and the grid read-only, the drop-down and check box
    /// disabled (true), or the reverse.
    void SetEditorsReadOnly(bool flag);

    void FormShow() override;

    [[nodiscard]] TExcelGrid* contactGrid() const;

private slots:
    void BtnSubmitClick();
    void Button2Click();

private:
    /// Opens a company the user may not change in view mode.
    void limitToOwner();
    /// The contacts of the grid's rows with a name, for the company `guid`.
    [[nodiscard]] QList<TModelCustomerMan> contactsOf(const QString& guid) const;
    /// True when another company of the lists `type` belongs to has `code`.
    [[nodiscard]] static bool codeTaken(const QString& code, int type, const QString& ownGuid);
    /// Stores the company and its contacts in one batch.
    [[nodiscard]] bool store(TModelcustomer& value, QList<TModelCustomerMan>& contacts, bool adding);
    /// Set by store when the company was changed by another user since the
    /// editor read it.
    bool m_changedMeanwhile = false;

    std::unique_ptr<Ui::TCustomerEditFrm> ui;
};

extern TCustomerEditFrm* CustomerEditFrm;
