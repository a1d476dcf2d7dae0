// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Order_ReturnUnit.h"

#include "trading/orders/Order_ReturnUnit.h"

#include "controls/ExcelGrid.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/Utils.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/bll/SaleReturnUnit.h"
#include "desk/kit/TextLimit.h"
#include "platform/MessageBox.h"
#include "trading/orders/OrderEntryBase.h"

#include <QHash>

TOrder_ReturnForm* Order_ReturnForm = nullptr;

namespace
{

const QStringList kTitles { QStringLiteral("型号"), QStringLiteral("品牌"), QStringLiteral("封装"),
    QStringLiteral("年份"), QStringLiteral("进价"), QStringLiteral("定价"), QStringLiteral("单位"),
    QStringLiteral("数量"), QStringLiteral("退货量") };

/// A typed quantity may exceed its line by no more than the rounding of
/// the texts shown.
constexpr double kTolerance = 1e-9;

} // namespace

TOrder_ReturnForm::TOrder_ReturnForm(QWidget* parent)
    : Tbaseform(parent)
    , ui(std::make_unique<Ui::TOrder_ReturnForm>())
{
    ui->setupUi(this);
    // A window of its own beside the main window, not maximised.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint);

    TExcelGrid* g = ui->ExcelGrid1;
    g->setColCount(kColumnCount);
    for (int i = 0; i < kColumnCount; ++i) {
        g->Columns()[i]->setTitle(kTitles[i]);
        g->Columns()[i]->setReadOnly(i != colReturn);
    }
    g->setGutterKind(gkNumber);
    g->setRowCount(0);
    g->OnKeyPress = [this](TExcelGrid*, QChar& key) { ExcelGrid1KeyPress(key); };
    g->OnKeyUp = [this](TExcelGrid*, int&, Qt::KeyboardModifiers) { ExcelGrid1KeyUp(); };

    connect(ui->btnSumit, &QPushButton::clicked, this, &TOrder_ReturnForm::btnSumitClick);
    TextLimit::limit(ui->Resultmemo, kMaxReason, QStringLiteral("退货原因"));

    applyPriceColumns();
    if (!Order_ReturnForm)
        Order_ReturnForm = this;
}

TOrder_ReturnForm::~TOrder_ReturnForm()
{
    if (Order_ReturnForm == this)
        Order_ReturnForm = nullptr;
}

TExcelGrid* TOrder_ReturnForm::grid() const
{
    return ui->ExcelGrid1;
}

void TOrder_ReturnForm::DispData(const TModelSellOrderEx& order)
{
    TExcelGrid* g = ui->ExcelGrid1;
    g->Clear();
    g->setRowCount(int(order.Stocks.size()));
    int r = 0;
    for (const TModelSellOrderDetail& line : order.Stocks) {
        g->setCells(colModel, r, line.PModel);
        g->setCells(colProductor, r, line.PProductor);
        g->setCells(colPackage, r, line.PPackage);
        g->setCells(colProductDate, r, line.PProductDate);
        g->setCells(colCostPrice, r, Formats::formatFloat(line.PCostPrice));
        g->setCells(colPrice, r, Formats::formatFloat(line.PPrice));
        g->setCells(colUnit, r, line.Punit);
        g->setCells(colQuantity, r, Formats::formatFloat(line.PQuantity));
        g->setCells(colReturn, r, QString());
        ++r;
    }
    if (g->RowCount() > 0) {
        g->setCol(colReturn);
        g->setRow(0);
    }
    ui->Resultmemo->clear();
}

bool TOrder_ReturnForm::LoadOrder(const QString& salesOrderGuid)
{
    try {
        sellmodel = BllSellOrder().GetOrder(salesOrderGuid);
        DispData(*sellmodel);
        return true;
    } catch (const std::exception&) {
        // The reader showed the pool's box; no order of before stays on the
        // screen to be returned against.
        sellmodel.reset();
        DispData(TModelSellOrderEx());
        return false;
    }
}

void TOrder_ReturnForm::applyPriceColumns()
{
    // Cost prices are shown only to who may see them.
    ui->ExcelGrid1->Columns()[colCostPrice]->setVisible(UserHasDataRule(DataCodes::SeeCostPrice));
}

void TOrder_ReturnForm::OperatorChanged()
{
    applyPriceColumns();
}

void TOrder_ReturnForm::ExcelGrid1KeyPress(QChar& key)
{
    TExcelGrid* g = ui->ExcelGrid1;
    if (g->Col() != colReturn || g->Row() < 0 || g->Row() >= g->RowCount() || key.isNull())
        return;
    const QString text = g->Cells(colReturn, g->Row());
    // Only keys that keep the cell a number being typed are taken; a point
    // cannot start it.
    if (key == QLatin1Char('.') && text.isEmpty())
        key = QChar();
    else if (!IsFloatInput(text + key))
        key = QChar();
}

void TOrder_ReturnForm::ExcelGrid1KeyUp()
{
    TExcelGrid* g = ui->ExcelGrid1;
    const int row = g->Row();
    if (g->Col() != colReturn || row < 0 || row >= g->RowCount())
        return;
    // More than the line holds is cut to the line's quantity.
    const std::optional<double> returned = TOrderEntryBase::numberOf(g->Cells(colReturn, row));
    const std::optional<double> quantity = TOrderEntryBase::numberOf(g->Cells(colQuantity, row));
    if (returned && quantity && *returned > *quantity)
        g->setCells(colReturn, row, g->Cells(colQuantity, row));
}

std::optional<QList<double>> TOrder_ReturnForm::returnQuantities()
{
    TExcelGrid* g = ui->ExcelGrid1;
    QList<double> quantities;
    bool any = false;
    const auto refuse = [&](int row, const QString& text) {
        g->setCol(colReturn);
        g->setRow(row);
        g->setFocus();
        platform::messageBox(this, QStringLiteral("提示"), text);
        return std::nullopt;
    };
    const qsizetype lines = sellmodel ? sellmodel->Stocks.size() : 0;
    // Typed, pasted or filled alike: every quantity is checked before
    // anything is stored.
    for (int r = 0; r < g->RowCount() && r < lines; ++r) {
        const QString text = g->Cells(colReturn, r).trimmed();
        if (text.isEmpty()) {
            quantities << 0;
            continue;
        }
        const std::optional<double> value = TOrderEntryBase::numberOf(text);
        if (!value)
            return refuse(r, QStringLiteral("第%1行的退货量必须是数字").arg(r + 1));
        if (!(*value > 0))
            return refuse(r, QStringLiteral("第%1行的退货量必须大于0").arg(r + 1));
        if (*value > sellmodel->Stocks.at(r).PQuantity + kTolerance)
            return refuse(r, QStringLiteral("第%1行的退货量不能大于数量").arg(r + 1));
        quantities << *value;
        any = true;
    }
    if (!any) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("请输入退货量"));
        return std::nullopt;
    }
    return quantities;
}

void TOrder_ReturnForm::btnSumitClick()
{
    if (!sellmodel)
        return;
    const std::optional<QList<double>> quantities = returnQuantities();
    if (!quantities)
        return;
    // The return starts from the order as stored, locked for the batch, and
    // either all of it is stored or nothing.
    TModelSellOrderEx order = *sellmodel;
    if (!BLLsaleReturn().submitReturn(order, *quantities, ui->Resultmemo->toPlainText())) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("提交失败"));
        reloadOrder();
        return;
    }
    sellmodel = std::move(order);
    BllOperateLog().AddLog(QStringLiteral("销售退货,销售单号：") + sellmodel->OrderCode, QString(), QString(), 0, 0);
    platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("提交完成"));
    close();
}

void TOrder_ReturnForm::reloadOrder()
{
    if (!sellmodel)
        return;
    // Another desk may have changed the order meanwhile: what the grid
    // shows, and the next submit checks against, is what is stored now.
    TExcelGrid* g = ui->ExcelGrid1;
    QHash<QString, QString> typed;
    for (int r = 0; r < g->RowCount() && r < sellmodel->Stocks.size(); ++r)
        typed.insert(sellmodel->Stocks.at(r).SalesOrderDetailGUID, g->Cells(colReturn, r));
    const QString reason = ui->Resultmemo->toPlainText();
    const int col = g->Col();
    const int row = g->Row();
    if (!LoadOrder(sellmodel->SalesOrderGUID))
        return;
    for (int r = 0; r < g->RowCount(); ++r)
        g->setCells(colReturn, r, typed.value(sellmodel->Stocks.at(r).SalesOrderDetailGUID));
    ui->Resultmemo->setPlainText(reason);
    if (row >= 0 && row < g->RowCount()) {
        g->setCol(col);
        g->setRow(row);
    }
}
