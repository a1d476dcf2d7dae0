#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <memory>

namespace Ui
{
class TEmpManageFrm;
}

class QStandardItemModel;

/// The account list: every staff account, any status, with the commands to
/// modify, delete, disable and enable an account, to look at a user's stock
/// query history, to add an account, to change one's own password and to
/// edit the company information. Shown modally by the main window.
class TEmpManageFrm : public TbaseDialog
{
    Q_OBJECT
public:
    explicit TEmpManageFrm(QWidget* parent = nullptr);
    ~TEmpManageFrm() override;

    /// Reads the accounts, logs the entry, applies the privileges.
    void FormShow() override;

    /// Reads the accounts anew, keeping the current account current. False
    /// when the read failed (the pool's box was shown; the grid is empty).
    bool OpenQuery();
    /// Empties the grid.
    void CloseQuery();

    /// Columns of the grid's model.
    enum Column { ColUserType, ColUsername, ColRealName, ColTel, ColLastloginTime, ColLastLoginip, ColumnCount };
    /// Roles of the Username cell: the account's id and status.
    static constexpr int UserIDRole = Qt::UserRole + 1;
    static constexpr int StatusRole = Qt::UserRole + 2;

    /// Puts the account of that id current; false when it is not listed.
    bool selectAccount(int userId);

private slots:
    void BtnModiClick();
    void BtnDeleteClick();
    void BtnDisabledClick();
    void btnEnabledClick();
    void BtnHistoryClick();
    void AddBtnClick();
    void btnchangepwdClick();
    void Button1Click();
    /// "启用帐号" and "停用帐号" follow the current row's status, for users
    /// who hold their privilege.
    void UpdateStatusButtons();

protected:
    void hideEvent(QHideEvent* event) override;
    /// The new user's privileges are on the buttons: the status rule joins them.
    void OperatorChanged() override { UpdateStatusButtons(); }

private:
    struct Row {
        int userId = 0;
        QString name;
        int type = 0;
        int status = 0;
    };
    [[nodiscard]] bool currentRow(Row& row) const;
    /// Refusals shared by disabling and deleting; true when the account may go.
    bool mayRemove(const Row& row, const QString& what);
    void setStatus(int status);

    std::unique_ptr<Ui::TEmpManageFrm> ui;
    QStandardItemModel* m_model;
};

extern TEmpManageFrm* EmpManageFrm;
