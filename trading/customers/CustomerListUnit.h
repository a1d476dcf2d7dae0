#pragma once

#include "core/db/DbQuery.h"
#include "desk/kit/BaseFormUnit.h"

#include <QStringList>

#include <memory>

namespace Ui
{
class TCustomerListForm;
}
class TCustomerListGrid;
class TCustomerListModel;
class QComboBox;
class QLineEdit;

/// The shape the customer tab and the supplier tab share: a search bar over
/// the company list (one row per contact), the buttons under it, adding,
/// changing and showing companies through the company editor, deleting,
/// copying a company to the other list, import, paste entry and export.
/// The customer tab adds locking, the hand-over of customers between
/// salesmen, follow-up records and the inquiry panel of a row.
class TCustomerListForm : public Tbaseform
{
    Q_OBJECT
public:
    /// What tells the two tabs apart.
    struct Texts {
        QString caption; // shown once the tab is open
        QString info; // the bar above the list
        QString copyTo; // the copy button
        QString add; // the add button
        QStringList keys; // the key fields of the search
        QString enterLog;
        QString queryLog;
        QString deleteLog;
        QString exportLog;
        QString copyLog;
        QString layoutSection; // in gridfile.ini
        bool modalEditor = false; // "修改" and "查看" wait for the editor
    };

    ~TCustomerListForm() override;

    [[nodiscard]] int customerType() const { return CustomerType; }
    [[nodiscard]] TCustomerListGrid* grid() const;
    [[nodiscard]] TCustomerListModel* listModel() const { return ADOQuery1; }

    void FormShow() override;

public slots:
    void BtnFindClick();
    void AddbtnClick();
    void ModiBtnClick();
    void BrowserBtnClick();
    void DelBTNClick();
    void CopyTobtnClick();
    void ImportBtnClick();
    void pastbtnClick();
    void OutputBtnClick();

protected:
    TCustomerListForm(int customerType, Texts texts, QWidget* parent);

    void OperatorChanged() override;
    void hideEvent(QHideEvent* event) override;

    /// True when the list is open and holds rows.
    [[nodiscard]] bool hasRows() const;
    /// The data row of the current record; -1 when none.
    [[nodiscard]] int currentRow() const;
    /// The current record's field as text.
    [[nodiscard]] QString field(int row, const QString& name) const;
    /// Shows the company editor for the current row's company.
    void openEditor(int modiType);
    /// Enables the state-bound buttons for the current row (the customer
    /// tab's lock buttons); nothing by default.
    virtual void updateRowButtons() { }

    std::unique_ptr<Ui::TCustomerListForm> ui;
    TCustomerListModel* ADOQuery1 = nullptr;

private:
    void showStep();
    void saveLayout() const;

    int CustomerType;
    Texts m_texts;
    bool m_shownOnce = false;
};
