#pragma once

#include "desk/kit/BaseFormUnit.h"
#include "desk/kit/GridLayout.h"

#include <QHash>
#include <QList>

#include <memory>

namespace Ui
{
class TOrder_QryReturnForm;
}
class QTableView;
class TPagedListModel;
class TOrder_QryReturnForm;

/// The footer under the returns list: "合计：" under the unit price and the
/// sums of the amounts, as the database summed them over the whole list.
class TReturnListFooter : public GridFooter
{
    Q_OBJECT
public:
    explicit TReturnListFooter(TOrder_QryReturnForm* form, QWidget* parent = nullptr);
    [[nodiscard]] QString text(int column) const override;

protected:
    [[nodiscard]] Qt::Alignment textAlignment(int column) const override;

private:
    TOrder_QryReturnForm* m_form;
};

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
    TPagedListModel* ADOQuery1 = nullptr;
    [[nodiscard]] QTableView* grid() const;
    [[nodiscard]] TReturnListFooter* footer() const { return m_footer; }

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
    /// The selected rows in the order they were selected.
    [[nodiscard]] QList<int> selectedRows() const;

    std::unique_ptr<Ui::TOrder_QryReturnForm> ui;
    TReturnListFooter* m_footer = nullptr;
    QHash<int, int> m_hiddenWidths; // column -> width while hidden
    bool m_shownOnce = false;
};

extern TOrder_QryReturnForm* Order_QryReturnForm;
