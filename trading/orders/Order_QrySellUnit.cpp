// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Order_QrySellUnit.h"

#include "trading/orders/Order_QrySellUnit.h"

#include "core/DataSet.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/OrderKind.h"
#include "core/bll/OrderSaving.h"
#include "core/bll/OrderUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/DBModal.h"
#include "core/db/OrderListIndexes.h"
#include "desk/kit/ChoseOptionUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "trading/orders/OrderListView.h"
#include "trading/orders/Order_AddSellUnit.h"
#include "trading/orders/SellProfit.h"
#include "trading/orders/Tee_SellmoneyUnit.h"

#include <QSet>

// Builds the sales order list, turns the search fields into SQL conditions and starts the work
// that begins from a row or from the filters. The constructor gathers the form's widgets and the
// sales rules in one QryParts and hands it, with listDesign(), to setupQry, which must come before
// the list model is used. search() and LoadOrder() are two ways to fill the list: one from the
// filters, the other from a single order's GUID. The profit statistics and the account statement
// do not read the list; they run queries of their own on DataModule1's pool and pass the result to
// another screen.
TOrder_QrySellForm* Order_QrySellForm = nullptr;

namespace
{

using C = OrderListColumn;

// Both texts are compared with what the list's PayStatus and SalesStatus columns show, so they
// must match the wording that the column expressions yield. With a different wording the delete
// check would let every order through and paid rows would be coloured as due.
const QString kPaid = QStringLiteral("全收");
const QString kDelivered = QStringLiteral("已出库");

// Shared by the two refusals of btnPairMoneyClick: no customer key, and a key that fits several
// customers.
QString statementRefusal()
{
    return QStringLiteral("一次只能对某一个客户对帐");
}

} // namespace

// The first string of a column is the name by which other code finds it: the constructor's delete
// check, price rules and row colour look up PayStatus, SalesStatus, recvmoneydate, pprice and
// PCostPrice. A rename here has to be made there too. In the SQL, h is the order and d its line.
OrderListDesign TOrder_QrySellForm::listDesign()
{
    // Orders without lines are listed too.
    OrderListDesign s = kindDesign(OrderKind::sales(), Unmatched::Headers);
    s.columns = {
        { QStringLiteral("CreateTime"), QStringLiteral("日期"), QStringLiteral("h.CreateTime"), C::DateTime, 120 },
        { QStringLiteral("OrderCode"), QStringLiteral("销售单号"), QStringLiteral("h.OrderCode"), C::Text, 110, false,
            true },
        { QStringLiteral("CompanyCode"), QStringLiteral("客户编码"), QStringLiteral("h.CompanyCode"), C::Text, 80,
            false, true, true, true },
        { QStringLiteral("CompanyName"), QStringLiteral("客户名称"), QStringLiteral("h.CompanyName"), C::Text, 140,
            false, true },
        { QStringLiteral("pmodel"), QStringLiteral("型号"), QStringLiteral("d.PModel"), C::Text, 100 },
        { QStringLiteral("pproductor"), QStringLiteral("品牌"), QStringLiteral("d.PProductor"), C::Text, 70 },
        { QStringLiteral("PPackage"), QStringLiteral("封装"), QStringLiteral("d.PPackage"), C::Text, 60 },
        { QStringLiteral("PProductDate"), QStringLiteral("年份"), QStringLiteral("d.PProductDate"), C::Text, 50 },
        { QStringLiteral("pquantity"), QStringLiteral("数量"), QStringLiteral("d.PQuantity"), C::Number, 60, true },
        { QStringLiteral("PCostPrice"), QStringLiteral("进价"), QStringLiteral("d.PCostPrice"), C::Number, 60 },
        { QStringLiteral("pprice"), QStringLiteral("单价"), QStringLiteral("d.PPrice"), C::Number, 60 },
        { QStringLiteral("paymentamount"), QStringLiteral("金额"), QStringLiteral("d.PaymentAmount"), C::Number, 70,
            true },
        { QStringLiteral("paymenttaxamount"), QStringLiteral("含税金额"), QStringLiteral("d.PaymentTaxAmount"),
            C::Number, 70, true },
        { QStringLiteral("SalesStatus"), QStringLiteral("状态"), OrderListColumns::salesStateText(QStringLiteral("h.")),
            C::Text, 60 },
        { QStringLiteral("PayStatus"), QStringLiteral("收款情况"), OrderListColumns::payStateText(QStringLiteral("h.")),
            C::Text, 60 },
        { QStringLiteral("recvmoneydate"), QStringLiteral("收款日期"), QStringLiteral("h.recvmoneydate"), C::Date, 80 },
        { QStringLiteral("SalesUserName"), QStringLiteral("销售员"), QStringLiteral("h.SalesUserName"), C::Text, 60 },
        { QStringLiteral("AddUserName"), QStringLiteral("操作员"), QStringLiteral("h.AddUserName"), C::Text, 60 },
    };
    s.footerCaptionField = QStringLiteral("CreateTime");
    // Takes the finished design, so the columns have to be filled in before this call.
    sortedByIndexes(s);
    return s;
}

// The current time comes in as an argument, so the result depends on nothing but the three values
// passed.
QColor TOrder_QrySellForm::dueColour(
    const QString& payStatusText, const QDateTime& collectionDate, const QDateTime& now)
{
    // With now at 10 May 09:00 the limit is 13 May 09:00: a collection date of 13 May 00:00 is
    // coloured, 14 May is not. Dates already past are coloured as well, and a missing date counts
    // as due. Full payment overrides them all.
    const bool due = payStatusText != kPaid && (!collectionDate.isValid() || collectionDate < now.addDays(3));
    return due ? QColor(0xFF, 0x97, 0x97) : QColor(Qt::white);
}

TOrder_QrySellForm::TOrder_QrySellForm(QWidget* parent)
    : TOrderQryBase(parent)
    , ui(std::make_unique<Ui::TOrder_QrySellForm>())
{
    ui->setupUi(this);
    // formParts reads the widgets, so setupUi has to run first. The assignments below add what is
    // particular to sales, and all of them must be made before setupQry receives p.
    QryParts p = formParts(*ui);
    p.companyKey = ui->edtbuyer;
    p.companyKind = ui->BuyerType;
    p.person = ui->EdtSeller;
    p.add = ui->btnAdd;
    p.layoutSection = QStringLiteral("OrderSellqry");
    p.kind = &OrderKind::sales();
    p.entryScreen = QStringLiteral("Order_AddSellForm");
    p.entryCaption = QStringLiteral("销售单");
    p.pasteScreen = QStringLiteral("OrderSellPasteForm");
    // A double-click looks at the order; the entry's button turns to change.
    p.lookMode = OTLook;
    // An order delivered and paid in full stays, also within a selection.
    p.mayDelete = [this](int row) {
        // One missing condition is enough to allow deletion: an order paid but not delivered, or
        // delivered but not fully paid, returns true without a message.
        if (rowText(row, QStringLiteral("PayStatus")) != kPaid
            || rowText(row, QStringLiteral("SalesStatus")) != kDelivered)
            return true;
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("已完成并且已收款的销售单不允许删除"),
            platform::MsgIcon::Error);
        return false;
    };
    p.deleteOrder = &OrderSaving::deleteSellOrder;
    // Ties each price column to the data code that governs seeing it. The names must be those used
    // in listDesign().
    p.priceFields = { { QStringLiteral("pprice"), DataCodes::SeeSalePrice },
        { QStringLiteral("PCostPrice"), DataCodes::SeeCostPrice } };
    p.personColumn = QStringLiteral("h.SalesUserName");
    p.companyContains = { 1, 2, 4, 5 }; // all but the code and the contact
    p.payCaption = QStringLiteral("收款状态：");
    p.personCaption = QStringLiteral("销售员：");
    p.companyCaption = QStringLiteral("客户关键字：");
    setupQry(p, listDesign());
    // The clock is read on each call, so a row can become due while the list stays open, without a
    // new search. The date is taken from the field's value and not from its displayed text.
    listModel()->setRowColour([](const OrderListModel& m, int row) {
        return dueColour(m.fieldText(row, QStringLiteral("PayStatus")),
            MemDataSet::toDateTime(m.fieldValue(row, QStringLiteral("recvmoneydate"))), platform::now());
    });

    connect(ui->BtnCount, &QPushButton::clicked, this, &TOrder_QrySellForm::BtnCountClick);
    connect(ui->btnReturn, &QPushButton::clicked, this, &TOrder_QrySellForm::btnReturnClick);
    connect(ui->btnPairMoney, &QPushButton::clicked, this, &TOrder_QrySellForm::btnPairMoneyClick);
    // Only the first instance becomes the global one; a further instance leaves the pointer alone.
    if (!Order_QrySellForm)
        Order_QrySellForm = this;
}

TOrder_QrySellForm::~TOrder_QrySellForm()
{
    // Clears the pointer only if it is this form's own, so destroying another instance does not
    // cut off the registered one.
    if (Order_QrySellForm == this)
        Order_QrySellForm = nullptr;
}

// An order number takes precedence: when one is entered, the product and the other area filters
// are not consulted at all.
void TOrder_QrySellForm::search()
{
    QryFilter f;
    // Applies to searches by number and by filters alike. LoadOrder() does not add it, and so can
    // show lines that a search leaves out.
    f.where << QStringLiteral("d.PQuantity > 0");
    // The condition builders below take the connection by reference, so both pointers on the way
    // to it are checked before it is used.
    DbConnection* conn = DataModule1 && DataModule1->DBOperate ? DataModule1->DBOperate->GetConn() : nullptr;
    if (const QString code = orderCode(); !code.isEmpty()) {
        if (conn) {
            const OrderLineSearch::Contains c
                = OrderLineSearch::salesNumberCondition(*conn, code, QStringLiteral("sd_code"));
            codeFilter(f, c.sql, c.params);
        }
    } else {
        QryFilter product;
        const QString key = ui->edtProductor->text();
        // Trimming only decides whether the key is blank; the key itself is passed on as typed.
        if (!key.trimmed().isEmpty() && conn) {
            // A rare fragment is looked up through the lines' trigram index.
            const OrderLineSearch::Contains c
                = OrderLineSearch::containsCondition(*conn, productColumn().mid(2), key, QStringLiteral("sd_product"));
            product.add(c.sql, c.params);
            // add() receives just the SQL and its parameters, so the hint that few lines will
            // match has to be copied over separately.
            product.fewLines = c.fewLines;
        }
        areaFilters(f, product);
    }
    // Stands after both branches so that a search by number is narrowed as well, and before
    // runSearch, which uses the finished filter.
    ownOrdersOnly(f);
    // Orders created at the same moment are kept apart by their ID, so their lines do not mix, and
    // the detail ID gives the lines within an order a fixed sequence.
    runSearch(f, false, QStringLiteral("h.CreateTime, h.SalesOrderID, d.SalesOrderDetailID"));
}

// Ignores whatever the search fields hold. The GUID is bound as a parameter, and since there is
// one order, its lines are sorted by ID without the creation time.
void TOrder_QrySellForm::LoadOrder(const QString& orderguid)
{
    openList(QStringLiteral("h.SalesOrderGUID = :sd_guid"), { { QStringLiteral("sd_guid"), orderguid } }, true,
        QStringLiteral("h.SalesOrderID, d.SalesOrderDetailID"));
}

// Does nothing if the screen passed in is not a sales order entry.
void TOrder_QrySellForm::showOrder(QWidget* screen, const QString& key, TOperType mode)
{
    auto* entry = qobject_cast<TOrder_AddSellForm*>(screen);
    if (!entry)
        return;
    // The order is read anew by its key instead of being put together from the list's row, which
    // holds just one line of it.
    const TModelSellOrderEx order = BllSellOrder().GetOrder(key);
    // The mode and the stored order are set before Dispdata fills the fields, and the entry opens
    // last, when it is complete.
    entry->opertype = mode;
    entry->OldSellstockEx = order;
    entry->Dispdata(order);
    platform::showModal(entry);
}

void TOrder_QrySellForm::btnReturnClick()
{
    const QString guid = currentOrder();
    if (guid.isEmpty())
        return;
    // The return screen learns its order through the SalesOrderGUID property given here. It is
    // then shown without blocking, so the list stays usable beside it.
    QWidget* screen = screens::openable(this, QStringLiteral("Order_ReturnForm"), QStringLiteral("退货"),
        { { QStringLiteral("SalesOrderGUID"), guid } });
    if (!screen)
        return;
    screen->show();
    screen->raise();
}

void TOrder_QrySellForm::BtnCountClick()
{
    // The range includes its start and excludes its end: an order created exactly at the end time
    // belongs to the next range. Both ends are needed, so the statistics stop if dateRange fails.
    QDateTime from;
    QDateTime before;
    if (!dateRange(from, before)) {
        platform::messageBox(
            this, QStringLiteral("提示"), QStringLiteral("请选择统计的时间段"), platform::MsgIcon::Information);
        return;
    }
    const int choice = TChoseOptionForm::choose(SellProfit::choiceTexts());
    // Drops any answer outside the list of texts, since the number is next cast to an enumerator
    // and later used as an index.
    if (choice < 0 || choice >= SellProfit::choiceTexts().size())
        return;
    // Relies on choiceTexts() listing the groupings in the order of the enumerators' values: the
    // first text stands for value 0, the second for 1. A new grouping has to be added to both in
    // the same place.
    const auto grouping = SellProfit::Grouping(choice);
    TBaseDbMrg* pool = DataModule1 ? DataModule1->DBOperate.get() : nullptr;
    if (!pool)
        return;
    // Every user's lines of the range, whatever the list's other filters.
    const DbQueryPtr q = pool->OpenDataset(
        QStringLiteral("select h.SalesUserName, h.CompanyCode, h.CompanyName, h.CreateTime, d.PModel, d.PQuantity, "
                       "d.PCostPrice, d.PPrice from SalesOrder h join SalesOrderDetail d on d.SalesOrderGUID = "
                       "h.SalesOrderGUID where d.PQuantity > 0 and h.CreateTime >= :sd_from and h.CreateTime < "
                       ":sd_before order by %1, h.CreateTime, d.SalesOrderDetailID")
            .arg(SellProfit::sortExpression(grouping)),
        { { QStringLiteral("sd_from"), from }, { QStringLiteral("sd_before"), before } });
    // A query that ran but found nothing is still active, so an empty range goes on to a chart
    // without lines.
    if (!q || !q->Active())
        return; // the pool showed why
    // The lines keep the query's order, which starts with the grouping's own sort expression,
    // followed by time and detail ID. SellProfit::group therefore receives them already sorted for
    // the chosen grouping.
    QList<SellProfit::Line> lines;
    for (q->First(); !q->Eof(); q->Next()) {
        SellProfit::Line l;
        l.seller = q->AsString(QStringLiteral("SalesUserName"));
        l.companyCode = q->AsString(QStringLiteral("CompanyCode"));
        l.companyName = q->AsString(QStringLiteral("CompanyName"));
        l.createTime = q->AsDateTime(QStringLiteral("CreateTime"));
        l.model = q->AsString(QStringLiteral("PModel"));
        l.quantity = q->AsFloat(QStringLiteral("PQuantity"));
        l.cost = q->AsFloat(QStringLiteral("PCostPrice"));
        l.price = q->AsFloat(QStringLiteral("PPrice"));
        lines << l;
    }
    // The rows are copied by now, so the query is released before the modal chart opens and is not
    // held while the user looks at it.
    q->Close();
    auto* chart = qobject_cast<TTee_SellMoneyForm*>(
        screens::openable(this, QStringLiteral("Tee_SellMoneyForm"), QStringLiteral("销售利润统计")));
    if (!chart)
        return;
    const QString text = SellProfit::choiceTexts()[choice];
    chart->title = text;
    chart->ditems = SellProfit::group(lines, grouping);
    chart->DispItems(chart->ditems);
    platform::showModal(chart);
    // Reached only once the chart has been shown; a cancelled choice or a failed query leaves no
    // log entry.
    BllOperateLog().AddLog(QStringLiteral("统计利润，方式：") + text, QString(), QString(), 0, 0);
}

void TOrder_QrySellForm::btnPairMoneyClick()
{
    const QString key = ui->edtbuyer->text().trimmed();
    if (key.isEmpty()) {
        platform::messageBox(this, QStringLiteral("提示"), statementRefusal());
        return;
    }
    // Delivered orders of the customer the key names, by the chosen column.
    QryFilter f;
    f.where << QStringLiteral("SalesStatus = 1");
    // This query reads SalesOrder without an alias, so the filters are built without the h prefix
    // that the list's conditions carry. No date range is demanded here, unlike in the profit
    // statistics.
    companyFilter(f, QString());
    dateFilter(f, QString());
    TBaseDbMrg* pool = DataModule1 ? DataModule1->DBOperate.get() : nullptr;
    if (!pool)
        return;
    const DbQueryPtr q = pool->OpenDataset(
        QStringLiteral("select OrderCode, OrderDate, NeedPay, PayAmount, Remark, CompanyCode, CompanyName, Linkman, "
                       "Phone, Fax from SalesOrder where %1 order by OrderDate, OrderCode")
            .arg(f.where.join(QStringLiteral(" and "))),
        f.params);
    if (!q || !q->Active())
        return; // the pool showed why
    QVariantList rows;
    QSet<QString> customers;
    for (q->First(); !q->Eof(); q->Next()) {
        // Codes are compared without outer spaces and without regard to case, so "A01 " and "a01"
        // count as one customer.
        customers.insert(q->AsString(QStringLiteral("CompanyCode")).trimmed().toLower());
        // The map keys are what the print layout receives in its rows property, so they have to
        // stay in step with it; note that fax is written in lower case although the column is Fax.
        // OrderDate is passed as the field's value, not as text.
        rows << QVariantMap { { QStringLiteral("OrderDate"), q->FieldValue(QStringLiteral("OrderDate")) },
            { QStringLiteral("OrderCode"), q->AsString(QStringLiteral("OrderCode")) },
            { QStringLiteral("NeedPay"), q->AsFloat(QStringLiteral("NeedPay")) },
            { QStringLiteral("PayAmount"), q->AsFloat(QStringLiteral("PayAmount")) },
            { QStringLiteral("Remark"), q->AsString(QStringLiteral("Remark")) },
            { QStringLiteral("CompanyCode"), q->AsString(QStringLiteral("CompanyCode")) },
            { QStringLiteral("CompanyName"), q->AsString(QStringLiteral("CompanyName")) },
            { QStringLiteral("Linkman"), q->AsString(QStringLiteral("Linkman")) },
            { QStringLiteral("Phone"), q->AsString(QStringLiteral("Phone")) },
            { QStringLiteral("fax"), q->AsString(QStringLiteral("Fax")) } };
    }
    q->Close();
    // A statement is one customer's: a key that several customers match
    // is refused.
    if (customers.size() > 1) {
        platform::messageBox(this, QStringLiteral("提示"), statementRefusal());
        return;
    }
    // The check above refuses only two or more customers. When no order matches, the layout still
    // opens, with an empty rows list.
    QWidget* layout = screens::openable(
        this, QStringLiteral("PrintDuiMoneyform"), QStringLiteral("对帐单"), { { QStringLiteral("rows"), rows } });
    if (!layout)
        return;
    // The layout is known here only as a QWidget, so Preview is called by name and must be a slot
    // or marked Q_INVOKABLE. The compiler will not notice if it is renamed.
    QMetaObject::invokeMethod(layout, "Preview");
}
