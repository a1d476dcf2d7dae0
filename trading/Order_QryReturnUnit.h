#pragma once

#include "desk/BaseFormUnit.h"

#include <memory>

namespace Ui
{
class TOrder_QryReturnForm;
}
class QueryListGrid;
class QueryListModel;

/// The returns tab: lists the return rows by order number, or by product,
/// customer and return date; shows the returns of a row's order in the
/// details dialog; deletes return rows (only the rows: what the return did
/// to the order and the stock stays); exports the list. The main window
/// docks it as a tab.
class TOrder_QryReturnForm : public Tbaseform
{
    Q_OBJECT
public:
    /// The grid's columns in their designed order.
    enum Column {
        ColCreateTime,
        ColOrderCode,
        ColCompanyCode,
        ColCompanyName,
        ColPModel,
        ColPProductor,
        ColPPackage,
        ColPProductDate,
        ColPQuantity,
        ColPunit,
        ColPprice,
        ColAmount,
        ColTaxAmount,
        ColAddUserName,
        ColumnCount
    };

    explicit TOrder_QryReturnForm(QWidget* parent = nullptr);
    ~TOrder_QryReturnForm() override;

    void FormShow() override;

    /// The list.
    QueryListModel* ADOQuery1 = nullptr;
    [[nodiscard]] QueryListGrid* grid() const;

public slots:
    /// "查询".
    void BtnFindClick();
    /// "历史退货详情" and a double click on a row.
    void btnimportClick();
    /// "删除".
    void btndeleteClick();
    /// "导出".
    void btnoutputClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void OperatorChanged() override;

private:
    void ADOQuery1AfterOpen();
    void showStep();
    void saveLayout() const;

    std::unique_ptr<Ui::TOrder_QryReturnForm> ui;
    bool m_shownOnce = false;
};

extern TOrder_QryReturnForm* Order_QryReturnForm;
