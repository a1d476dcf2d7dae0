// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Order_AddStockUnit.h"

#include "trading/orders/Order_AddStockUnit.h"

#include "controls/ExcelGrid.h"
#include "core/Errors.h"
#include "core/Guid.h"
#include "core/Utils.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/OrderMoney.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "desk/kit/ExactChildren.h"
#include "trading/OrderSaving.h"

#include <QCloseEvent>

TOrder_addStockForm* Order_addStockForm = nullptr;

namespace
{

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
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    TExcelGrid* g = ui->ExcelGrid1;
    g->setColCount(kColumnCount);
    for (int i = 0; i < kColumnCount; ++i)
        g->Columns()[i]->setTitle(kTitles[i]);
    for (int c : { colAmount, colTaxAmount })
        g->Columns()[c]->setReadOnly(true);
    g->setGutterKind(gkNumber);
    g->setRowCount(3);
    g->setAutoAddRow(true);
    g->OnCellChange = [this](TExcelGrid*, int col, int row, QString& text) {
        ui->ExcelGrid1->setCells(col, row, text);
        RecalcAmounts();
    };
    g->OnKeyPress = [this](TExcelGrid*, QChar& key) { ExcelGrid1KeyPress(key); };
    g->OnKeyUp = [this](TExcelGrid*, int&, Qt::KeyboardModifiers) { RecalcAmounts(); };
    g->OnMouseMove = [this](TExcelGrid*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { RecalcAmounts(); };

    EntryParts parts;
    parts.grid = g;
    parts.code = ui->EdtCode;
    parts.name = ui->edtName;
    parts.man = ui->EdtMan;
    parts.tel = ui->EdtTel;
    parts.fax = ui->EdtFax;
    parts.address = ui->edtaddress;
    parts.moneyEdits = { ui->EdtPayed, ui->EdtRate, ui->EdtFreight, ui->EdtOthermoney };
    parts.companyType = 2;
    setupEntry(parts);

    connect(ui->EdtRate, &QLineEdit::textChanged, this, &TOrder_addStockForm::RecalcAmounts);
    connect(ui->BtnSubmit, &QPushButton::clicked, this, &TOrder_addStockForm::BtnSubmitClick);
    connect(ui->BtnClose, &QPushButton::clicked, this, &TOrder_addStockForm::BtnCloseClick);

    opertype = OTAdd;
    applyPriceColumns();
    if (!Order_addStockForm)
        Order_addStockForm = this;
}

TOrder_addStockForm::~TOrder_addStockForm()
{
    if (Order_addStockForm == this)
        Order_addStockForm = nullptr;
}

TExcelGrid* TOrder_addStockForm::grid() const
{
    return ui->ExcelGrid1;
}

// ------------------------------------------------------------ filling

void TOrder_addStockForm::ClearAllData()
{
    for (QLineEdit* e : exactChildren<QLineEdit>(this))
        e->clear();
    for (QComboBox* b : exactChildren<QComboBox>(this))
        b->setCurrentIndex(b->count() > 0 ? 0 : -1);
    ui->ExcelGrid1->Clear();
    ui->ExcelGrid1->setRowCount(3);
    ui->lblCountMoney->setText(QStringLiteral("金额："));
}

void TOrder_addStockForm::Dispdata(const TModelInstockEx& value)
{
    ui->edtordernum->setText(value.OrderCode);
    ui->edtOrderDate->setDateTime(value.InStockDate);
    if (ui->EdtBuyer->findText(value.BuyerUserName) < 0 && !value.BuyerUserName.isEmpty())
        ui->EdtBuyer->addItem(value.BuyerUserName);
    ui->EdtBuyer->setCurrentIndex(ui->EdtBuyer->findText(value.BuyerUserName));
    // The code first: its look-up runs, then the stored texts win.
    ui->EdtCode->setText(value.CompanyCode);
    ui->edtName->setText(value.CompanyName);
    ui->EdtMan->setText(value.Linkman);
    ui->EdtTel->setText(value.Phone);
    ui->EdtFax->setText(value.Fax);
    ui->edtaddress->setText(value.Address);
    ui->EdtReceiver->setText(value.ReceiveMan);
    ui->Boxpaytype->setCurrentIndex(value.PayMethod - 1);
    ui->BoxMoneyType->setCurrentIndex(value.PayCurrency - 1);
    ui->BoxPayStatus->setCurrentIndex(value.PayStatus - 1);
    ui->EdtPayed->setText(numberText(value.PayAmount));
    ui->EdtRate->setText(numberText(value.TaxRate));
    ui->EdtFreight->setText(numberText(value.CarriageAmount));
    ui->EdtOthermoney->setText(numberText(value.OthersAmount));
    ui->EdtMemo->setText(value.Remark);
    TExcelGrid* g = ui->ExcelGrid1;
    g->Clear();
    g->setRowCount(int(value.Stocks.size()));
    for (int r = 0; r < value.Stocks.size(); ++r) {
        const TModelInstockOrderDetail& d = value.Stocks[r];
        const QString cells[kColumnCount] = { d.PModel, d.PProductor, d.PPackage, numberText(d.PQuantity),
            d.PProductDate, d.Packaging, numberText(d.PCostPrice), numberText(d.PPrice), numberText(d.PayAmount),
            numberText(d.PayTaxAmount), d.StoreLocation, d.Marking, d.PMemo, d.Description };
        for (int c = 0; c < kColumnCount; ++c)
            g->setCells(c, r, cells[c]);
    }
}

// ------------------------------------------------------------ showing

void TOrder_addStockForm::FormShow()
{
    if (opertype == OTAdd) {
        BllOperateLog().AddLog(QStringLiteral("进入新增入库单"), QString(), QString(), 0, 0);
        try {
            ui->edtordernum->setText(BllInStockOrder().NextOrderCode());
        } catch (const AppError&) {
            // the pool showed why the number could not be read
        }
        ui->BoxPayStatus->setEnabled(true);
        ui->edtOrderDate->setDateTime(platform::now());
    } else {
        ui->BoxPayStatus->setEnabled(!OldInstockEx || OldInstockEx->PayStatus != 1);
        BllOperateLog().AddLog(QStringLiteral("进入修改入库单") + ui->edtordernum->text(), QString(), QString(), 0, 0);
    }
    applyPriceColumns();
    // The buyer list is read anew; the buyer shown stays chosen.
    const QString buyer = ui->EdtBuyer->currentText();
    fillUserNames({ ui->EdtBuyer });
    if (!buyer.isEmpty()) {
        if (ui->EdtBuyer->findText(buyer) < 0)
            ui->EdtBuyer->addItem(buyer);
        ui->EdtBuyer->setCurrentIndex(ui->EdtBuyer->findText(buyer));
    }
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
    g->Columns()[colCostPrice]->setVisible(seeCost);
    g->Columns()[colPrice]->setVisible(seeList);
    g->Columns()[colAmount]->setVisible(seeCost);
    g->Columns()[colTaxAmount]->setVisible(seeCost);
    g->Columns()[colCostPrice]->setReadOnly(!seeCost || (!adding && !UserHasDataRule(DataCodes::EditCostPrice)));
    g->Columns()[colPrice]->setReadOnly(!seeList || (!adding && !UserHasDataRule(DataCodes::EditListPrice)));
    ui->lblCountMoney->setVisible(seeCost);
}

void TOrder_addStockForm::OperatorChanged()
{
    applyPriceColumns();
}

// ------------------------------------------------------------ amounts

void TOrder_addStockForm::RecalcAmounts()
{
    if (m_recalculating)
        return;
    m_recalculating = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done { m_recalculating };

    if (ui->EdtRate->text().trimmed().isEmpty())
        ui->EdtRate->setText(QStringLiteral("0"));
    const std::optional<double> rate = numberOf(ui->EdtRate->text());
    if (!rate)
        return;
    TExcelGrid* g = ui->ExcelGrid1;
    for (int r = 0; r < g->RowCount(); ++r) {
        const QString q = g->Cells(colQuantity, r).trimmed();
        const QString c = g->Cells(colCostPrice, r).trimmed();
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
        if (!quantity || !cost)
            return; // a text that is no number stops the recalculation
        const double amount = *quantity * *cost;
        g->setCells(colAmount, r, numberText(amount));
        g->setCells(colTaxAmount, r, numberText(OrderMoney::taxAmount(amount, *rate)));
    }
    double total = 0;
    for (int r = 0; r < g->RowCount(); ++r)
        if (rowIsLine(r))
            total += numberOf(g->Cells(colTaxAmount, r)).value_or(0);
    ui->lblCountMoney->setText(QStringLiteral("金额：") + numberText(RoundDecimal(4, total)));
}

void TOrder_addStockForm::ExcelGrid1KeyPress(QChar& key)
{
    TExcelGrid* g = ui->ExcelGrid1;
    const int col = g->Col();
    const int row = g->Row();
    if (row < 0 || !(col == colQuantity || (col >= colCostPrice && col <= colTaxAmount)))
        return;
    const QString cell = g->Cells(col, row);
    if (key == QLatin1Char('.') && cell.isEmpty()) {
        key = QChar();
        return;
    }
    if (!IsFloatInput(cell + key + QLatin1Char('0')))
        key = QChar();
}

// ------------------------------------------------------------ closing

void TOrder_addStockForm::BtnCloseClick()
{
    close();
}

void TOrder_addStockForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    TOrderEntryBase::closeEvent(event);
}

void TOrder_addStockForm::FormClose()
{
    OldInstockEx.reset();
}

// ------------------------------------------------------------ saving

TModelInstockEx TOrder_addStockForm::headerFromScreen(bool& ok)
{
    TModelInstockEx o;
    const QDateTime now = platform::now();
    if (opertype == OTAdd || !OldInstockEx) {
        o.InStockGUID = NewGuidText();
        o.CreateTime = now;
        o.AddUserID = CurUserID;
        o.AddUserName = CurUserName;
        o.InStockDate = ui->edtOrderDate->dateTime();
    } else {
        o.InStockGUID = OldInstockEx->InStockGUID;
        o.CreateTime = OldInstockEx->CreateTime;
        o.AddUserID = OldInstockEx->AddUserID;
        o.AddUserName = OldInstockEx->AddUserName;
        o.InStockDate = OldInstockEx->InStockDate;
    }
    o.OrderCode = ui->edtordernum->text();
    o.CompanyCode = ui->EdtCode->text();
    o.CompanyName = ui->edtName->text();
    o.Linkman = ui->EdtMan->text();
    o.Phone = ui->EdtTel->text();
    o.Fax = ui->EdtFax->text();
    o.Address = ui->edtaddress->text();
    o.BuyerUserName = ui->EdtBuyer->currentText();
    o.ReceiveMan = ui->EdtReceiver->text();
    o.Remark = ui->EdtMemo->text();
    o.PayStatus = ui->BoxPayStatus->currentIndex() + 1;
    o.PayCurrency = ui->BoxMoneyType->currentIndex() + 1;
    o.PayMethod = ui->Boxpaytype->currentIndex() + 1;
    o.PayAmount = editNumber(ui->EdtPayed, QStringLiteral("已付货款"), ok);
    o.TaxRate = editNumber(ui->EdtRate, QStringLiteral("税率"), ok);
    o.CarriageAmount = editNumber(ui->EdtFreight, QStringLiteral("运费"), ok);
    o.OthersAmount = editNumber(ui->EdtOthermoney, QStringLiteral("其他费用"), ok);
    o.UpdateTime = now;
    o.UpdateUserID = CurUserID;
    return o;
}

bool TOrder_addStockForm::rowIsLine(int row) const
{
    const TExcelGrid* g = ui->ExcelGrid1;
    return !g->Cells(colModel, row).trimmed().isEmpty() && !g->Cells(colProductor, row).trimmed().isEmpty()
        && !g->Cells(colQuantity, row).trimmed().isEmpty();
}

QList<TModelInstockOrderDetail> TOrder_addStockForm::linesFromScreen(
    const QString& orderGuid, const QString& supplier, int& skipped, bool& ok)
{
    QList<TModelInstockOrderDetail> lines;
    skipped = 0;
    const TExcelGrid* g = ui->ExcelGrid1;
    for (int r = 0; r < g->RowCount(); ++r) {
        if (!rowIsLine(r)) {
            ++skipped;
            continue;
        }
        TModelInstockOrderDetail d;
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
        d.PQuantity = cellNumber(colQuantity, r, QStringLiteral("数量"), rowOk);
        d.PCostPrice = cellNumber(colCostPrice, r, QStringLiteral("进价"), rowOk);
        d.PPrice = cellNumber(colPrice, r, QStringLiteral("定价"), rowOk);
        if (!rowOk) {
            ok = false;
            return {};
        }
        d.PayAmount = numberOf(g->Cells(colAmount, r)).value_or(0);
        d.PayTaxAmount = numberOf(g->Cells(colTaxAmount, r)).value_or(0);
        lines << d;
    }
    return lines;
}

void TOrder_addStockForm::BtnSubmitClick()
{
    if (!requireFilled({ { ui->EdtCode, QStringLiteral("供应商编码必须输入") },
            { ui->edtName, QStringLiteral("供应商名称必须输入") },
            { ui->edtordernum, QStringLiteral("入库单号必须输入") } }))
        return;
    const bool adding = opertype == OTAdd;
    if (!adding && !OldInstockEx) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("保存失败"));
        return;
    }
    if (adding) {
        try {
            ui->edtordernum->setText(BllInStockOrder().NextOrderCode());
        } catch (const AppError&) {
            return; // the pool showed why the number could not be read
        }
        ui->BoxPayStatus->setEnabled(true);
    } else {
        // A number typed over the stored one must not be another order's.
        const bool taken = !BllInStockOrder()
                                .GetOrderList(QStringLiteral("OrderCode = :sd_code and InStockGUID <> :sd_guid"),
                                    { { QStringLiteral("sd_code"), ui->edtordernum->text() },
                                        { QStringLiteral("sd_guid"), OldInstockEx->InStockGUID } })
                                .isEmpty();
        if (!numberFree(ui->edtordernum, taken, QStringLiteral("入库")))
            return;
    }
    RecalcAmounts();
    bool ok = true;
    TModelInstockEx order = headerFromScreen(ok);
    if (!ok)
        return;
    int skipped = 0;
    order.Stocks = linesFromScreen(order.InStockGUID, order.CompanyCode, skipped, ok);
    if (!ok)
        return;
    if (!confirmLines(int(order.Stocks.size()), skipped))
        return;

    const bool saved
        = adding ? OrderSaving::addInStockOrder(order) : OrderSaving::changeInStockOrder(order, OldInstockEx->Stocks);
    if (!saved) {
        platform::messageBox(this, QStringLiteral("提示"), OrderSaving::failureText());
        return;
    }
    ui->edtordernum->setText(order.OrderCode);
    BllOperateLog().AddLog(
        (adding ? QStringLiteral("新增入库单完成") : QStringLiteral("修改入库单完成")) + order.OrderCode, QString(),
        QString(), 0, 0);
    // The stored order is the screen's order now: should the save be asked
    // for once more, it changes that order instead of storing a second one.
    opertype = OTmodi;
    OldInstockEx = order;
    platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("保存完毕"));
    accept();
}
