// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Order_AddStockUnit.h"

#include "trading/orders/Order_AddStockUnit.h"

#include "controls/ExcelGrid.h"
#include "core/Decimal.h"
#include "core/Utils.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/OrderMoney.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "desk/kit/ExactChildren.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include <QCloseEvent>

// Moves a purchase order between the widgets and TModelInstockEx in both directions. Dispdata
// fills header and grid, recalcLines keeps the amounts and total in step, and BtnSubmitClick
// recalculates, reads header and lines back and hands them to storeOrder. opertype and
// OldInstockEx are the shared state: together they decide whether a save adds or changes, which
// prices may be typed and whether the payment state is open. Openers must have set them before the
// form is shown.
TOrder_addStockForm* Order_addStockForm = nullptr;

namespace
{

// Titles stand in the order of the Column enum, because cells are addressed by those numbers:
// index 3 is the quantity, as colQuantity is 3. A new column has to be added here, in the enum and
// in the row lists of Dispdata together. The asterisks mark the three cells rowIsLine demands.
const QStringList kTitles { QStringLiteral("型号*"), QStringLiteral("品牌*"), QStringLiteral("封装"),
    QStringLiteral("数量*"), QStringLiteral("年份"), QStringLiteral("包装"), QStringLiteral("进价"),
    QStringLiteral("定价"), QStringLiteral("金额"), QStringLiteral("含税金额"), QStringLiteral("位置"),
    QStringLiteral("Mark"), QStringLiteral("备注"), QStringLiteral("描述") };

} // namespace

TOrder_addStockForm::TOrder_addStockForm(QWidget* parent)
    : TOrderEntryBase(parent)
    , ui(std::make_unique<Ui::TOrder_addStockForm>())
{
    ui->setupUi(this);
    EntryParts parts = formParts(*ui);
    parts.paidCaption = QStringLiteral("已付货款");
    parts.companyWord = QStringLiteral("供应商");
    parts.kind = &OrderKind::purchase();
    setupEntry(parts, kTitles, { colAmount, colTaxAmount }, true);
    ui->ExcelGrid1->setAutoAddRow(true);

    connect(ui->EdtRate, &QLineEdit::textChanged, this, &TOrder_addStockForm::RecalcAmounts);
    connect(ui->BtnSubmit, &QPushButton::clicked, this, &TOrder_addStockForm::BtnSubmitClick);
    connect(ui->BtnClose, &QPushButton::clicked, this, &TOrder_addStockForm::BtnCloseClick);

    // applyPriceColumns reads opertype, so the mode is set first.
    opertype = OTAdd;
    applyPriceColumns();
    // Only the first instance becomes the global one; a later one leaves the pointer alone, and
    // the destructor clears it only for the instance it names.
    if (!Order_addStockForm)
        Order_addStockForm = this;
}

TOrder_addStockForm::~TOrder_addStockForm()
{
    if (Order_addStockForm == this)
        Order_addStockForm = nullptr;
}

// ------------------------------------------------------------ filling

void TOrder_addStockForm::ClearAllData()
{
    TOrderEntryBase::ClearAllData();
    ui->lblCountMoney->setText(QStringLiteral("金额："));
}

void TOrder_addStockForm::Dispdata(const TModelInstockEx& value)
{
    showHeader(value);
    ui->edtOrderDate->setDateTime(value.InStockDate);
    chooseName(ui->EdtBuyer, value.BuyerUserName);
    ui->EdtReceiver->setText(value.ReceiveMan);
    ui->EdtMemo->setText(value.Remark);
    QList<QStringList> rows;
    // Each row list follows the Column order. The stored amounts are put in as they are, and
    // FormShow runs RecalcAmounts over them afterwards.
    for (const TModelInstockOrderDetail& d : value.Stocks)
        rows << QStringList { d.PModel, d.PProductor, d.PPackage, numberText(d.PQuantity), d.PProductDate, d.Packaging,
            numberText(d.PCostPrice), numberText(d.PPrice), numberText(d.PayAmount), numberText(d.PayTaxAmount),
            d.StoreLocation, d.Marking, d.PMemo, d.Description };
    linesToScreen(rows);
}

// ------------------------------------------------------------ showing

void TOrder_addStockForm::FormShow()
{
    // A number that cannot be read leaves the edit as it was (the pool
    // showed why); the screen shows all the same.
    (void)showNumber<BllInStockOrder>();
    if (opertype == OTAdd) {
        ui->BoxPayStatus->setEnabled(true);
        ui->edtOrderDate->setDateTime(platform::now());
    } else {
        // A stored order whose PayStatus is 1 has its payment state locked; any other stored state
        // stays open to change.
        ui->BoxPayStatus->setEnabled(!OldInstockEx || OldInstockEx->PayStatus != 1);
    }
    // Openers change opertype after construction, so the column rights are worked out again at
    // each showing.
    applyPriceColumns();
    // The buyer list is read anew; the buyer shown stays chosen.
    const QString buyer = ui->EdtBuyer->currentText();
    fillUserNames({ ui->EdtBuyer });
    if (!buyer.isEmpty())
        chooseName(ui->EdtBuyer, buyer);
    RecalcAmounts();
    TOrderEntryBase::FormShow();
}

void TOrder_addStockForm::applyPriceColumns()
{
    // Cost and list prices are shown only to who may see them, and the
    // amounts (quantity times cost) with the cost. A stored order's prices
    // are typed only by who may change them.
    TExcelGrid* g = ui->ExcelGrid1;
    const bool seeCost = UserHasDataRule(DataCodes::SeeCostPrice);
    const bool seeList = UserHasDataRule(DataCodes::SeeListPrice);
    const bool adding = opertype == OTAdd;
    // Hiding a column leaves its cells filled: recalcLines and linesFromScreen still read the
    // costs, so an order changed by a user who cannot see them keeps them.
    g->Columns()[colCostPrice]->setVisible(seeCost);
    g->Columns()[colPrice]->setVisible(seeList);
    g->Columns()[colAmount]->setVisible(seeCost);
    g->Columns()[colTaxAmount]->setVisible(seeCost);
    // With the right to see costs but not to edit them, a user can type the cost of a new order
    // but not of a stored one. Without the right to see them, the column is read-only in both
    // modes.
    g->Columns()[colCostPrice]->setReadOnly(!seeCost || (!adding && !UserHasDataRule(DataCodes::EditCostPrice)));
    g->Columns()[colPrice]->setReadOnly(!seeList || (!adding && !UserHasDataRule(DataCodes::EditListPrice)));
    ui->lblCountMoney->setVisible(seeCost);
}

void TOrder_addStockForm::OperatorChanged()
{
    applyPriceColumns();
}

// ------------------------------------------------------------ amounts

void TOrder_addStockForm::recalcLines(double rate)
{
    TExcelGrid* g = ui->ExcelGrid1;
    for (int r = 0; r < g->RowCount(); ++r) {
        const QString q = g->Cells(colQuantity, r).trimmed();
        const QString c = g->Cells(colCostPrice, r).trimmed();
        // Quantity 10 with no cost gives 0 in both amount cells, and so does a row with both
        // numbers but no brand. Only a row with neither number gets blank cells.
        if (q.isEmpty() || c.isEmpty() || !rowIsLine(r)) {
            // A row that lost its quantity or cost keeps no amount of
            // before, and a row a save does not store has none: the amounts
            // shown add up to the total.
            const QString none = (q.isEmpty() && c.isEmpty()) ? QString() : QStringLiteral("0");
            g->setCells(colAmount, r, none);
            g->setCells(colTaxAmount, r, none);
            continue;
        }
        const std::optional<double> quantity = numberOf(q);
        const std::optional<double> cost = numberOf(c);
        // Leaving here keeps the rows below and the total label as they were, while the rows above
        // already have their new amounts.
        if (!quantity || !cost)
            return; // a text that is no number stops the recalculation
        g->setCells(colAmount, r, numberText(OrderMoney::lineAmount(*cost, *quantity)));
        g->setCells(colTaxAmount, r, numberText(OrderMoney::lineTaxAmount(*cost, *quantity, rate)));
    }
    // The total is read back from the cells just written, so it agrees with what the user sees:
    // shown amounts of 10.5 and 4.5 give 15. It sums the tax-inclusive column.
    QList<double> amounts;
    for (int r = 0; r < g->RowCount(); ++r)
        if (rowIsLine(r))
            amounts << numberOf(g->Cells(colTaxAmount, r)).value_or(0);
    ui->lblCountMoney->setText(QStringLiteral("金额：") + numberText(Decimal::sum(4, amounts)));
}

void TOrder_addStockForm::gridKeyPress(QChar& key)
{
    TExcelGrid* g = ui->ExcelGrid1;
    const int col = g->Col();
    const int row = g->Row();
    // Columns 3 and 6 to 9 hold numbers; keys in the text columns pass unchecked.
    if (row < 0 || !(col == colQuantity || (col >= colCostPrice && col <= colTaxAmount)))
        return;
    const QString cell = g->Cells(col, row);
    if (key == QLatin1Char('.') && cell.isEmpty()) {
        key = QChar();
        return;
    }
    // The added zero completes a half-typed number: cell 12 with a dot is tested as 12.0, while
    // cell 1.2 with another dot becomes 1.2.0. A refused key is replaced by a null character.
    if (!IsFloatInput(cell + key + QLatin1Char('0')))
        key = QChar();
}

// ------------------------------------------------------------ closing

void TOrder_addStockForm::BtnCloseClick()
{
    close();
}

void TOrder_addStockForm::FormClose()
{
    // headerFromScreen goes by whether a stored order is present, not by opertype, so one left
    // behind would be passed along with the next new order.
    OldInstockEx.reset();
}

// ------------------------------------------------------------ saving

TModelInstockEx TOrder_addStockForm::headerFromScreen(bool& ok)
{
    TModelInstockEx o;
    readHeader<TModelInstockOrder>(
        o, OldInstockEx ? &*OldInstockEx : nullptr, ui->edtOrderDate->dateTime(), platform::now(), ok);
    o.BuyerUserName = ui->EdtBuyer->currentText();
    o.ReceiveMan = ui->EdtReceiver->text();
    o.Remark = ui->EdtMemo->text();
    return o;
}

bool TOrder_addStockForm::rowIsLine(int row) const
{
    const TExcelGrid* g = ui->ExcelGrid1;
    // Cells with only spaces count as empty. The cost is not required: a row without it is still a
    // line, with amounts of 0.
    return !g->Cells(colModel, row).trimmed().isEmpty() && !g->Cells(colProductor, row).trimmed().isEmpty()
        && !g->Cells(colQuantity, row).trimmed().isEmpty();
}

QList<TModelInstockOrderDetail> TOrder_addStockForm::linesFromScreen(
    const QString& orderGuid, const QString& supplier, int& skipped, bool& ok)
{
    const TExcelGrid* g = ui->ExcelGrid1;
    return linesOf<TModelInstockOrderDetail>(skipped, ok, [&](int r, TModelInstockOrderDetail& d) {
        // Every save gives each line a new key, also when an order is changed, so stored lines
        // cannot be matched to their former selves by it.
        d.InStockDetailGUID = NewGuidText();
        d.InstockGuid = orderGuid;
        d.CompanyCode = supplier;
        d.PModel = g->Cells(colModel, r);
        d.PProductor = g->Cells(colProductor, r);
        d.PPackage = g->Cells(colPackage, r);
        d.PProductDate = g->Cells(colProductDate, r);
        d.Packaging = g->Cells(colPackaging, r);
        d.StoreLocation = g->Cells(colLocation, r);
        d.Marking = g->Cells(colMarking, r);
        d.PMemo = g->Cells(colMemo, r);
        d.Description = g->Cells(colDescription, r);
        bool rowOk = true;
        // The numbers as the line stores them, which the amounts the
        // recalculation shows were worked out from.
        d.PQuantity = OrderMoney::storedQuantity(cellNumber(colQuantity, r, QStringLiteral("数量"), rowOk));
        d.PCostPrice = OrderMoney::stored(cellNumber(colCostPrice, r, QStringLiteral("进价"), rowOk));
        d.PPrice = OrderMoney::stored(cellNumber(colPrice, r, QStringLiteral("定价"), rowOk));
        // Amounts come from the cells, not from the numbers above, so they are right only after a
        // recalculation. Blank or unreadable text counts as 0 and does not refuse the row.
        d.PayAmount = numberOf(g->Cells(colAmount, r)).value_or(0);
        d.PayTaxAmount = numberOf(g->Cells(colTaxAmount, r)).value_or(0);
        return rowOk;
    });
}

void TOrder_addStockForm::BtnSubmitClick()
{
    if (!readyToSave<BllInStockOrder>(OldInstockEx ? &OldInstockEx->InStockGUID : nullptr))
        return;
    const bool adding = opertype == OTAdd;
    if (adding)
        ui->BoxPayStatus->setEnabled(true);
    // Must run before linesFromScreen, which takes the amounts from the grid.
    RecalcAmounts();
    bool ok = true;
    TModelInstockEx order = headerFromScreen(ok);
    if (!ok)
        return;
    int skipped = 0;
    // The header is read first because each line carries its order key and supplier code.
    order.Stocks = linesFromScreen(order.InStockGUID, order.CompanyCode, skipped, ok);
    if (!ok)
        return;
    const auto save = [&](TModelInstockEx& o) {
        // A change dereferences OldInstockEx, so whoever opens the form in modify mode must have
        // set it.
        return adding ? OrderSaving::addInStockOrder(o) : OrderSaving::changeInStockOrder(o, *OldInstockEx);
    };
    // After a failed save the form stays open with opertype and OldInstockEx untouched, so the
    // same save can be tried again.
    if (!storeOrder<TModelInstockEx>(order, skipped, save, &OrderSaving::failureText))
        return;
    // The stored order is the screen's order now: should the save be asked
    // for once more, it changes that order instead of storing a second one.
    opertype = OTmodi;
    OldInstockEx = order;
    platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("保存完毕"));
    accept();
}
