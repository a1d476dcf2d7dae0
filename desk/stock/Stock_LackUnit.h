#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <QHash>
#include <QList>

#include <memory>

namespace Ui
{
class TStock_lackForm;
}
class QTableView;
class TPagedListModel;

/// The shortage records tab: searches the records by part, brand, package
/// or date code, creation time and operator, deletes the selected records,
/// hands them to a new purchase order ("补货入库") and opens the entry of a
/// customer's demand. The main window docks it as a tab.
class TStock_lackForm : public Tbaseform
{
    Q_OBJECT
public:
    explicit TStock_lackForm(QWidget* parent = nullptr);
    ~TStock_lackForm() override;

    void FormShow() override;

    /// The records found (`LackQry`); empty until the first search.
    TPagedListModel* LackQry = nullptr;
    [[nodiscard]] QTableView* grid() const;
    /// The selected rows in the grid's order.
    [[nodiscard]] QList<int> selectedRows() const;

public slots:
    void BtnFindClick();
    void btndeleteClick();
    void btnmodifyClick();
    void btnaddClick();

protected:
    void OperatorChanged() override;
    void hideEvent(QHideEvent* event) override;

private:
    /// Fills the operator list: "全部" and the active accounts, "全部" chosen.
    void loadOperators();
    void datetime1Change();
    void datetime2Change();
    void applyPriceColumns();
    void updateFooter();
    void closeWork();
    [[nodiscard]] bool tabClosed() const;

    std::unique_ptr<Ui::TStock_lackForm> ui;
    QHash<int, int> m_hiddenWidths;
    bool m_open = false; // the show step ran and no close work since
    bool m_settingTime = false;
};

extern TStock_lackForm* Stock_lackForm;
