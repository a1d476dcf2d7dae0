// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Order_AddSellUnit.h"

#include "trading/orders/Order_AddSellUnit.h"

#include "controls/ExcelGrid.h"
#include "core/Decimal.h"
#include "core/Errors.h"
#include "core/Guid.h"
#include "core/Utils.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/OrderMoney.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/ExactChildren.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QMenu>
#include <QStringDecoder>

// Enters, shows, changes and prints a sales order. The caller fills the screen through Dispdata or
// leaves it in add mode, and FormShow then prepares dates, staff lists and permissions for the
// mode in opertype. Edits to the grid or the charges run a recalculation that rewrites the line
// amounts, the amount due and the payment state. Saving and previewing read the controls back
// through the same two readers, with refusals on for a save and off for a preview. Printing goes
// through callbacks shared by all instances, which may be unset.
TOrder_AddSellForm* Order_AddSellForm = nullptr;

namespace
{

// The position of a title is its column number, so this list and the column constants must change
// together. Dispdata also fills its rows in this order.
const QStringList kTitles { QStringLiteral("型号*"), QStringLiteral("品牌"), QStringLiteral("封装"),
    QStringLiteral("年份"), QStringLiteral("单位"), QStringLiteral("进价"), QStringLiteral("售价*"),
    QStringLiteral("数量*"), QStringLiteral("金额"), QStringLiteral("含税金额"), QStringLiteral("位置"),
    QStringLiteral("备注"), QStringLiteral("编码"), QStringLiteral("替代型号"), QStringLiteral("含税售价") };

TOrder_AddSellForm::Printing& printing()
{
    // Built on first use and returned by reference, so setPrinting replaces the callbacks for
    // forms already open as well as later ones.
    static TOrder_AddSellForm::Printing p;
    return p;
}

QString printMemoFile()
{
    return platform::programFolder() + QStringLiteral("printtxt.txt");
}

QString today()
{
    // The same short date form that headerFromScreen parses when it reads the receipt date back.
    return FormatShortDate(platform::now().date());
}

void notYetPrinting(QWidget* parent)
{
    platform::messageBox(parent, QStringLiteral("提示"), QStringLiteral("该打印功能尚未提供"));
}

} // namespace

void TOrder_AddSellForm::setPrinting(Printing p)
{
    printing() = std::move(p);
}

TOrder_AddSellForm::TOrder_AddSellForm(QWidget* parent)
    : TOrderEntryBase(parent)
    , ui(std::make_unique<Ui::TOrder_AddSellForm>())
{
    // The controls exist only after this call, and formParts reads their pointers, so it has to
    // come first.
    ui->setupUi(this);
    EntryParts parts = formParts(*ui);
    parts.paidCaption = QStringLiteral("已收货款");
    parts.companyWord = QStringLiteral("客户");
    parts.kind = &OrderKind::sales();
    parts.maxRows = kMaxLines;
    // The three columns listed last are the ones recalcLines writes; their contents follow from
    // price, quantity and rate.
    setupEntry(parts, kTitles, { colAmount, colTaxAmount, colTaxPrice });

    // textChanged also fires when code sets the text, so filling these boxes from a stored order
    // or from FormShow recalculates too.
    for (QLineEdit* e : { ui->EdtPayed, ui->EdtRate, ui->EdtFreight, ui->EdtOthermoney })
        connect(e, &QLineEdit::textChanged, this, &TOrder_AddSellForm::EdtRateChange);
    // activated fires only on a user's choice. recalcLines can therefore set the index itself
    // without BoxPayStatusChange overwriting the paid amount.
    connect(ui->BoxPayStatus, &QComboBox::activated, this, &TOrder_AddSellForm::BoxPayStatusChange);
    connect(ui->datetimepick, &QCalendarWidget::clicked, this, &TOrder_AddSellForm::datetimepickClick);
    connect(ui->Label17, &QLabel::linkActivated, this, &TOrder_AddSellForm::Label17Click);
    connect(ui->BtnSubmit, &QPushButton::clicked, this, &TOrder_AddSellForm::BtnSubmitClick);
    connect(ui->BtnClose, &QPushButton::clicked, this, &TOrder_AddSellForm::BtnCloseClick);
    connect(ui->btnpreview, &QPushButton::clicked, this, &TOrder_AddSellForm::btnpreviewClick);
    // Lets eventFilter show the calendar while the receipt date field has the focus.
    ui->lbledtGetMoneydate->installEventFilter(this);
    ui->datetimepick->setVisible(false);

    ui->lindelbutton1->setCaption(QStringLiteral("▲"));
    ui->lindelbutton1->setcolor(Qt::white);
    ui->lindelbutton1->setfontColor(Qt::black);
    ui->lindelbutton1->setbordercolor(bgrColor(0xA28D6D));
    ui->lindelbutton1->setlinecolor(bgrColor(0x53AAF2));
    ui->lindelbutton1->OnClick = [this](QObject*) { lindelbutton1Click(); };
    // The form is the menu's parent and deletes it, along with the actions the menu creates.
    pmPrintsellorder = new QMenu(this);
    pmPrintsellorder->setObjectName(QStringLiteral("pmPrintsellorder"));
    N1 = pmPrintsellorder->addAction(QStringLiteral("销售合同打印"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = pmPrintsellorder->addAction(QStringLiteral("销售合同设置"));
    N2->setObjectName(QStringLiteral("N2"));
    connect(N1, &QAction::triggered, this, &TOrder_AddSellForm::N1Click);
    connect(N2, &QAction::triggered, this, &TOrder_AddSellForm::N2Click);

    // The default mode. FormShow reads it, so a look or modify mode must be set before the form is
    // shown.
    opertype = OTAdd;
    if (!Order_AddSellForm)
        Order_AddSellForm = this;
}

TOrder_AddSellForm::~TOrder_AddSellForm()
{
    // Only the form that claimed the pointer clears it; closing a second form leaves the first one
    // reachable.
    if (Order_AddSellForm == this)
        Order_AddSellForm = nullptr;
}

// ------------------------------------------------------------ filling

void TOrder_AddSellForm::ClearAllData()
{
    TOrderEntryBase::ClearAllData();
    ui->Remark->clear();
}

void TOrder_AddSellForm::Dispdata(const TModelSellOrderEx& value)
{
    ui->edtSellDate->setDateTime(value.SalesDate);
    // The stored state counts from one and the box from zero: state 1 selects entry 0.
    // headerFromScreen adds the one back.
    ui->Edtstatus->setCurrentIndex(value.SalesStatus - 1);
    ui->edtreleaseType->setCurrentText(value.ReleaseMethod);
    ui->edtSendman->setCurrentText(value.Deliveryman);
    chooseName(ui->edtSeller, value.SalesUserName);
    ui->edtOrderdate->setDateTime(value.OrderDate);
    ui->EdtDeliverdate->setDateTime(value.Deliverdate);
    ui->edtDeposit->setText(numberText(value.DepositAmount));
    showHeader(value);
    ui->edtReceMoneyman->setCurrentText(value.ReceMoneyman);
    // Set after showHeader, because a change to the paid, rate or charge boxes runs EdtRateChange,
    // which rewrites the amount due and may put today into the receipt date. FormShow later works
    // the amount due out again from the lines.
    ui->edtneed->setText(numberText(value.NeedPay));
    ui->lbledtGetMoneydate->setText(FormatShortDate(value.Recvmoneydate));
    ui->Remark->setPlainText(value.Remark);
    Createdate = value.CreateTime;
    QList<QStringList> rows;
    // The values follow kTitles from 型号 to 编码; a column inserted between them needs its value
    // inserted here too.
    for (const TModelSellOrderDetail& d : value.Stocks)
        rows << QStringList { d.PModel, d.PProductor, d.PPackage, d.PProductDate, d.Punit, numberText(d.PCostPrice),
            numberText(d.PPrice), numberText(d.PQuantity), numberText(d.PaymentAmount), numberText(d.PaymentTaxAmount),
            d.StoreLocation, d.PRemark, d.CompanyCode };
    linesToScreen(rows);
}

void TOrder_AddSellForm::setCustomerCode(const QString& code)
{
    ui->EdtCode->setText(code);
}

// ------------------------------------------------------------ showing

void TOrder_AddSellForm::FormShow()
{
    if (!showNumber<BllSellOrder>())
        return;
    if (opertype == OTAdd) {
        // One reading of the clock serves all three pickers, so a new order's dates agree to the
        // moment.
        const QDateTime now = platform::now();
        ui->edtSellDate->setDateTime(now);
        ui->edtOrderdate->setDateTime(now);
        ui->EdtDeliverdate->setDateTime(now);
        ui->EdtRate->setText(QStringLiteral("0"));
        ui->lbledtGetMoneydate->setText(today());
    }
    // The staff lists are read anew. A new order is the signed-in person's
    // to deliver, sell and collect; a stored order keeps the names it has.
    const QList<QComboBox*> staff { ui->edtSendman, ui->edtSeller, ui->edtReceMoneyman };
    // The names are taken before fillUserNames refills the boxes, since refilling may drop what
    // they show. They are kept in the order of staff and matched by index below.
    QStringList names;
    for (QComboBox* box : staff)
        names << (opertype == OTAdd ? CurUserName : box->currentText());
    fillUserNames(staff);
    for (int i = 0; i < staff.size(); ++i) {
        QComboBox* box = staff.at(i);
        if (!names.at(i).isEmpty())
            chooseName(box, names.at(i));
        else if (opertype != OTAdd)
            box->setCurrentIndex(-1);
    }
    // Everything is enabled first, because the form may have been locked by an earlier look. Look
    // mode then locks it again, and the other modes go on to applyStatusRules, which must come
    // last or this call would undo its locks.
    setEditorsEnabled(true);
    if (opertype == OTLook) {
        ui->BtnSubmit->setText(QStringLiteral("修改"));
        setEditorsEnabled(false);
    } else {
        ui->BtnSubmit->setText(QStringLiteral("保存并打印"));
        applyStatusRules();
    }
    applyPriceColumns();
    // Called directly and not through EdtRateChange, so this recalculation does not replace a
    // fully paid order's receipt date with today.
    RecalcAmounts();
    ui->ExcelGrid1->setAutoAddRow(opertype == OTAdd);
    loadPrintMemo();
    TOrderEntryBase::FormShow();
}

void TOrder_AddSellForm::applyStatusRules()
{
    // A stored order's delivery state is final once delivered, its payment
    // once fully paid; a new order may take either.
    const bool stored = opertype != OTAdd && OldSellstockEx.has_value();
    // A stored state of 1, the first entry of the box, locks it, while 2 leaves it open. The test
    // uses the order as stored, so choosing the first entry on screen does not lock the box before
    // a save.
    ui->Edtstatus->setEnabled(!stored || OldSellstockEx->SalesStatus > 1);
    ui->BoxPayStatus->setEnabled(!stored || OldSellstockEx->PayStatus > 1);
}

void TOrder_AddSellForm::applyPriceColumns()
{
    // The sale price is typed only by who may set it; cost prices are shown
    // only to who may see them.
    TExcelGrid* g = ui->ExcelGrid1;
    g->Columns()[colPrice]->setReadOnly(!UserHasDataRule(DataCodes::EditSalePrice));
    const bool seeCost = UserHasDataRule(DataCodes::SeeCostPrice);
    // Hiding the column does not empty it. linesFromScreen still reads its cells, so a user who
    // may not see cost prices does not wipe them by saving.
    g->Columns()[colCostPrice]->setVisible(seeCost);
    g->Columns()[colCostPrice]->setReadOnly(!seeCost);
}

void TOrder_AddSellForm::OperatorChanged()
{
    // The rights belong to the signed-in user, so the columns are set again when that user
    // changes.
    applyPriceColumns();
}

void TOrder_AddSellForm::loadPrintMemo()
{
    QFile file(printMemoFile());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // Read as every text file the program writes (GB18030, GBK and UTF-8
    // included); a file in neither encoding still shows what it can.
    QString text = platform::decodeFileText(bytes).value_or(platform::fromAnsi(bytes));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Removes just the one line end that FormClose appends, so blank lines the user left at the
    // end survive: "a\nb" is written as "a\r\nb\r\n" and comes back as "a\nb".
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    ui->printmemo->setPlainText(text);
}

// ------------------------------------------------------------ amounts

void TOrder_AddSellForm::recalcLines(double rate)
{
    // Works in stages: the cells of each row, the total of the rows that count as lines, the
    // amount due with the charges, then the payment state. A text that is no number ends the work
    // at that point, so half-typed input leaves the later figures as they were.
    TExcelGrid* g = ui->ExcelGrid1;
    for (int r = 0; r < g->RowCount(); ++r) {
        const QString p = g->Cells(colPrice, r).trimmed();
        const QString q = g->Cells(colQuantity, r).trimmed();
        std::optional<double> price;
        if (!p.isEmpty()) {
            price = numberOf(p);
            if (!price)
                return; // a text that is no number stops the recalculation
            // Needs only a price, so the taxed price appears before the model or the quantity is
            // filled in.
            g->setCells(colTaxPrice, r, numberText(OrderMoney::taxPrice(*price, rate)));
        }
        // Only a row that a save stores as a line has an amount: what the
        // amount columns show adds up to the total and the amount due.
        if (rowIsLine(r)) {
            const std::optional<double> quantity = numberOf(q);
            if (!quantity)
                return;
            // price has a value here: rowIsLine requires a price text, and one that is no number
            // has already returned.
            g->setCells(colAmount, r, numberText(OrderMoney::lineAmount(*price, *quantity)));
            g->setCells(colTaxAmount, r, numberText(OrderMoney::lineTaxAmount(*price, *quantity, rate)));
        } else {
            // Clears amounts left from when the row was still complete, for example after its
            // model was deleted.
            g->setCells(colAmount, r, QStringLiteral("0"));
            g->setCells(colTaxAmount, r, QStringLiteral("0"));
        }
    }
    QList<double> amounts;
    for (int r = 0; r < g->RowCount(); ++r) {
        if (!rowIsLine(r))
            continue;
        // Adds up the cells just written, not freshly computed products, so the total matches what
        // the user sees. Cells of 12.5 and 7.5 give 20.
        const std::optional<double> v = numberOf(g->Cells(colTaxAmount, r));
        if (!v)
            return;
        amounts << *v;
    }
    const double total = Decimal::sum(4, amounts);
    totalmoney = total;
    QList<double> parts { total };
    for (QLineEdit* e : { ui->EdtFreight, ui->EdtOthermoney }) {
        // An empty charge counts as nothing. With a total of 20, a freight of 3 and no other
        // charge, the amount due becomes 23.
        if (e->text().trimmed().isEmpty())
            continue;
        const std::optional<double> v = numberOf(e->text());
        if (!v)
            return;
        parts << OrderMoney::stored(*v);
    }
    const double need = Decimal::sum(4, parts);
    ui->edtneed->setText(numberText(need));
    ui->lblCountMoney->setText(QStringLiteral("金额：") + numberText(total));
    const QString payedText = ui->EdtPayed->text().trimmed();
    const std::optional<double> payed = numberOf(payedText);
    // The amount due is read back from its box, so both sides of the comparison are numbers parsed
    // from displayed text.
    const std::optional<double> shownNeed = numberOf(ui->edtneed->text());
    int status = 1; // 未收
    // With 23 due, a paid text of 23 gives 0, 10 gives 2, and an empty text or 0 gives 1. Equality
    // is tested first, so a typed 0 against nothing due counts as fully received.
    if (!payedText.isEmpty() && payed && shownNeed && *payed == *shownNeed)
        status = 0; // 全收
    else if (!payedText.isEmpty() && payed && *payed > 0)
        status = 2; // 未全收
    ui->BoxPayStatus->setCurrentIndex(status);
}

void TOrder_AddSellForm::EdtRateChange()
{
    // Must run before the comparison, which needs the new amount due. The comparison is between
    // texts, so the date is stamped only when both boxes read exactly alike, whereas the payment
    // state compares numbers.
    RecalcAmounts();
    if (ui->EdtPayed->text() == ui->edtneed->text())
        ui->lbledtGetMoneydate->setText(today());
}

void TOrder_AddSellForm::BoxPayStatusChange(int index)
{
    // Only the fully received entry has an effect here. For the others the paid amount stays, and
    // the next recalculation derives the state from it again.
    if (index != 0)
        return;
    // If this changes the text, EdtRateChange runs and confirms the state. If the text was already
    // the same, no signal comes, so the date is set below in any case.
    ui->EdtPayed->setText(ui->edtneed->text());
    ui->lbledtGetMoneydate->setText(today());
}

void TOrder_AddSellForm::gridKeyPress(QChar& key)
{
    // A decimal point passes unchecked and without a recalculation, as the number is still
    // unfinished.
    if (key == QLatin1Char('.'))
        return;
    TExcelGrid* g = ui->ExcelGrid1;
    const int col = g->Col();
    const int row = g->Row();
    // The appended zero completes a number that is still being typed: "1." with the key 5 is
    // tested as "1.50". The key is tested as if added at the end of the cell, and a refused key is
    // replaced by the null character.
    if (col >= colCostPrice && col <= colTaxAmount && row >= 0
        && !IsFloatInput(g->Cells(col, row) + key + QLatin1Char('0')))
        key = QChar();
    RecalcAmounts();
}

// ------------------------------------------------------------ small commands

bool TOrder_AddSellForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->lbledtGetMoneydate) {
        if (event->type() == QEvent::FocusIn) {
            ui->datetimepick->setVisible(true);
        } else if (event->type() == QEvent::FocusOut) {
            // The calendar stays while the user picks a date in it.
            QWidget* next = QApplication::focusWidget();
            // No focus widget means the focus has left the program, and the calendar closes then
            // too.
            if (!next || !ui->datetimepick->isAncestorOf(next))
                ui->datetimepick->setVisible(false);
        }
    }
    // The filter only watches: the event goes on to the base, so the field still handles its own
    // focus changes.
    return TOrderEntryBase::eventFilter(watched, event);
}

void TOrder_AddSellForm::datetimepickClick(const QDate& date)
{
    ui->lbledtGetMoneydate->setText(FormatShortDate(date));
    // The date field lost its focus when the calendar was clicked, so no further focus event from
    // it would hide the calendar.
    ui->datetimepick->setVisible(false);
}

void TOrder_AddSellForm::Label17Click()
{
    platform::messageBox(this, QStringLiteral("替代型号说明"),
        QStringLiteral("当客户需要的产品型号是BU406，\r而库存中只有型号BU406_1，那么在出销售单时\rBU406就是BU406_"
                       "1的替代型号"),
        platform::MsgIcon::Information);
}

void TOrder_AddSellForm::lindelbutton1Click()
{
    pmPrintsellorder->popup(QCursor::pos());
}

void TOrder_AddSellForm::btnpreviewClick()
{
    // Tested before anything else, so no order number is drawn when there is nothing to print
    // with.
    if (!printing().sheet) {
        notYetPrinting(this);
        return;
    }
    if (!requireFilled({ { ui->EdtCode, QStringLiteral("客户编码必须输入") },
            { ui->edtName, QStringLiteral("客户名称必须输入") } }))
        return;
    // A new order is printed under the number and the dates a save would
    // give it now.
    if (opertype == OTAdd) {
        // The number and the dates must be on screen before orderOnScreen reads them, or the sheet
        // would carry the old ones.
        if (!drawNumber<BllSellOrder>())
            return; // the pool showed why the number could not be read
        ui->Edtstatus->setEnabled(true);
        ui->BoxPayStatus->setEnabled(true);
        const QDateTime now = platform::now();
        for (QDateTimeEdit* picker : { ui->edtSellDate, ui->edtOrderdate, ui->EdtDeliverdate })
            picker->setDateTime(now);
    }
    const TModelSellOrderEx order = orderOnScreen();
    if (order.Stocks.isEmpty()) {
        platform::messageBox(
            this, QStringLiteral("提示"), QStringLiteral("没有一条合规则的库存"), platform::MsgIcon::Error);
        return;
    }
    // Receives a copy read from the screen; previewing stores no order.
    printing().sheet(*this, order);
}

void TOrder_AddSellForm::N1Click()
{
    if (!printing().contract) {
        notYetPrinting(this);
        return;
    }
    // Gets the form itself and no order, so neither the required fields nor the lines are checked
    // here first.
    printing().contract(*this);
}

void TOrder_AddSellForm::N2Click()
{
    if (!printing().contractSettings) {
        notYetPrinting(this);
        return;
    }
    printing().contractSettings(*this);
}

void TOrder_AddSellForm::BtnCloseClick()
{
    if (platform::messageBox(this, QStringLiteral("请问"), QStringLiteral("确定要关闭吗？"), platform::MsgIcon::None,
            QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok)
        close();
}

void TOrder_AddSellForm::FormClose()
{
    // The footnote lines are kept for the next opening, written as every
    // text file (GB18030, which keeps "€" and emoji); a file that cannot be
    // written is left as it was.
    if (ui->printmemo->toPlainText().trimmed().isEmpty())
        return;
    QFile file(printMemoFile());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QString text = ui->printmemo->toPlainText();
    // The file is opened without text mode, so line ends are converted by hand; loadPrintMemo
    // turns them back.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    file.write(platform::encodeFileText(text + QStringLiteral("\r\n")));
}

// ------------------------------------------------------------ saving

TModelSellOrderEx TOrder_AddSellForm::headerFromScreen(bool& ok)
{
    TModelSellOrderEx o;
    o.DepositAmount = editNumber(ui->edtDeposit, QStringLiteral("客户定金"), ok);
    // A stored order is passed along when there is one, and null for a new order. Refusals of the
    // header's numbers gather in ok, which the caller checks before using the result.
    readHeader<TModelSellOrder>(
        o, OldSellstockEx ? &*OldSellstockEx : nullptr, ui->edtOrderdate->dateTime(), platform::now(), ok);
    o.SalesDate = ui->edtSellDate->dateTime();
    o.SalesStatus = ui->Edtstatus->currentIndex() + 1;
    o.ReleaseMethod = ui->edtreleaseType->currentText();
    o.Deliveryman = ui->edtSendman->currentText();
    o.SalesUserName = ui->edtSeller->currentText();
    o.Deliverdate = ui->EdtDeliverdate->dateTime();
    o.ReceMoneyman = ui->edtReceMoneyman->currentText();
    // A text that is no date leaves the field at its default and does not refuse the save.
    if (IsDateStr(ui->lbledtGetMoneydate->text().trimmed()))
        o.Recvmoneydate = ParseShortDate(ui->lbledtGetMoneydate->text());
    o.Remark = ui->Remark->toPlainText();
    o.DataFrom = 1;
    return o;
}

bool TOrder_AddSellForm::rowIsLine(int row) const
{
    // Only emptiness is tested, so a price or quantity of 0 still makes a line, and a text that is
    // no number passes here and is dealt with by the code that reads it.
    const TExcelGrid* g = ui->ExcelGrid1;
    return !g->Cells(colModel, row).trimmed().isEmpty() && !g->Cells(colPrice, row).trimmed().isEmpty()
        && !g->Cells(colQuantity, row).trimmed().isEmpty();
}

QList<TModelSellOrderDetail> TOrder_AddSellForm::linesFromScreen(
    const QString& orderGuid, int& skipped, bool& ok, bool check)
{
    // An empty or unreadable rate counts as 0 here, even when check is on.
    const double rate = numberOf(ui->EdtRate->text()).value_or(0);
    const TExcelGrid* g = ui->ExcelGrid1;
    return linesOf<TModelSellOrderDetail>(skipped, ok, [&](int r, TModelSellOrderDetail& d) {
        d.PModel = g->Cells(colModel, r);
        d.PProductor = g->Cells(colProductor, r);
        d.PPackage = g->Cells(colPackage, r);
        d.PProductDate = g->Cells(colProductDate, r);
        d.Punit = g->Cells(colUnit, r);
        bool rowOk = true;
        // With check on, the reader gets the column's caption and can refuse the row through
        // rowOk; with it off, an unreadable cell becomes 0. The same choice applies to the price
        // and the quantity.
        d.PCostPrice = OrderMoney::stored(check ? cellNumber(colCostPrice, r, QStringLiteral("进价"), rowOk)
                                                : numberOf(g->Cells(colCostPrice, r)).value_or(0));
        d.PPrice = OrderMoney::stored(check ? cellNumber(colPrice, r, QStringLiteral("售价"), rowOk)
                                            : numberOf(g->Cells(colPrice, r)).value_or(0));
        d.PQuantity = OrderMoney::storedQuantity(check ? cellNumber(colQuantity, r, QStringLiteral("数量"), rowOk)
                                                       : numberOf(g->Cells(colQuantity, r)).value_or(0));
        // The amounts as the recalculation shows them, worked out from the
        // numbers the line stores.
        d.PaymentAmount = OrderMoney::lineAmount(d.PPrice, d.PQuantity);
        d.PaymentTaxAmount = OrderMoney::lineTaxAmount(d.PPrice, d.PQuantity, rate);
        d.StoreLocation = g->Cells(colLocation, r);
        d.PRemark = g->Cells(colRemark, r);
        d.CompanyCode = g->Cells(colCompanyCode, r);
        d.ReplaceModel = g->Cells(colReplaceModel, r);
        d.SalesOrderGuid = orderGuid;
        // A fresh key at every reading, also for a changed order, so its former lines cannot be
        // found again by these keys.
        d.SalesOrderDetailGUID = NewGuidText();
        return rowOk;
    });
}

TModelSellOrderEx TOrder_AddSellForm::orderOnScreen() const
{
    // The two readers are not const because a save uses them to report refusals. With ok starting
    // false and check off, they serve here as plain reads.
    auto* self = const_cast<TOrder_AddSellForm*>(this);
    bool ok = false; // no refusals shown: nothing is stored from here
    TModelSellOrderEx order = self->headerFromScreen(ok);
    int skipped = 0;
    ok = false;
    order.Stocks = self->linesFromScreen(order.SalesOrderGUID, skipped, ok, false);
    // Worked out after the lines are in place, the same way as in a save, so a preview shows the
    // amount due that would be stored.
    order.NeedPay = OrderMoney::due(order);
    return order;
}

TOrder_AddSellForm::PrintTexts TOrder_AddSellForm::printTexts() const
{
    PrintTexts t;
    t.orderCode = ui->edtordernum->text();
    t.orderDate = ui->edtOrderdate->date();
    t.name = ui->edtName->text();
    t.man = ui->EdtMan->text();
    t.tel = ui->EdtTel->text();
    t.fax = ui->EdtFax->text();
    t.address = ui->edtaddress->text();
    t.rate = ui->EdtRate->text();
    const QString memo = ui->printmemo->toPlainText();
    // Splitting an empty text would give a list with one empty line; the test keeps the memo list
    // empty instead.
    if (!memo.isEmpty())
        t.memo = memo.split(QLatin1Char('\n'));
    return t;
}

void TOrder_AddSellForm::BtnSubmitClick()
{
    // Looking at an order: the button turns the screen to modify mode.
    if (opertype == OTLook) {
        // Nothing is saved by this click. The editors are unlocked before applyStatusRules, which
        // then locks the final states again; the next click saves.
        ui->BtnSubmit->setText(QStringLiteral("保存并打印"));
        opertype = OTmodi;
        setEditorsEnabled(true);
        applyStatusRules();
        return;
    }
    // Passes the stored order's key when there is one, and null for a new order.
    if (!readyToSave<BllSellOrder>(OldSellstockEx ? &OldSellstockEx->SalesOrderGUID : nullptr))
        return;
    const bool adding = opertype == OTAdd;
    bool ok = true;
    TModelSellOrderEx order = headerFromScreen(ok);
    if (!ok)
        return;
    int skipped = 0;
    // Comes after the header because each line needs the order's key from it. Rows left out are
    // counted in skipped, which storeOrder receives.
    order.Stocks = linesFromScreen(order.SalesOrderGUID, skipped, ok, true);
    if (!ok)
        return;
    // The amount due is what the stored lines and the charges make.
    order.NeedPay = OrderMoney::due(order);
    const auto save = [&](TModelSellOrderEx& o) {
        // A change needs the order as it was stored as well as the new one, so OldSellstockEx must
        // stay filled until the save has succeeded.
        return adding ? OrderSaving::addSellOrder(o) : OrderSaving::changeSellOrder(o, *OldSellstockEx);
    };
    // On failure the form stays open with the input and the old order intact, so the user can
    // correct it and save again.
    if (!storeOrder<TModelSellOrderEx>(order, skipped, save, &OrderSaving::failureText))
        return;
    if (!adding)
        OldSellstockEx.reset();
    platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("保存完毕"));
    // Printing follows a successful save, so the sheet shows a stored order. Without a callback
    // this step is passed over silently, unlike in the preview.
    if (printing().sheet)
        printing().sheet(*this, order);
    accept();
}
