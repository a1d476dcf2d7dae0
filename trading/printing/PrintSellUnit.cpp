/*
 * Turns a sales order into the printed sales sheet. FillSheet checks the tax rate and the total,
 * then stores the lines in the memory table and the other texts in the values. Report builds all
 * bands anew from these, for the preview and the PDF alike. Most positions are fixed numbers,
 * corrected step by step for a logo, an English name, a two-line address and long footnotes. The
 * squares beside the bands are placed last, because they start from the finished title's height.
 */
#include "trading/printing/PrintSellUnit.h"

#include "core/Errors.h"
#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/Utils.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/OrderMoney.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "trading/orders/Order_AddSellUnit.h"
#include "trading/printing/SellBands.h"

#include <QApplication>

TPrintSellForm* PrintSellForm = nullptr;

namespace
{

using namespace report;

/// The sheet always shows this many rows; the order screen allows no more.
constexpr int kRows = 6;
constexpr double kMemoPitch = 15;
constexpr double kFooterPitch = 13;
constexpr double kInner = kSellWidth - 8; // width of the summary's texts
constexpr double kTelFaxGap = 16;

// The squares are page items, not part of a band, so their tops count from the caller's value.
// With a title of 131 the caller passes 133, and the squares stand at 133, 187, 241, 295 and 349.
void addPaymentSquares(Report& r, double top)
{
    // Five squares beside the bands, in the right margin, for ticking how
    // the customer pays.
    const QString kinds[] = { QStringLiteral("现金 "), QStringLiteral("支票 "), QStringLiteral("挂欠 "),
        QStringLiteral("汇款 "), QStringLiteral("代收 ") };
    for (int i = 0; i < 5; ++i) {
        const double y = top + i * 54;
        Item square;
        square.kind = ItemKind::Box;
        square.name = QStringLiteral("paySquare%1").arg(i + 1);
        square.rect = QRectF(kSellWidth + 12, y, 10, 10);
        r.pageItems << square;
        // The label is 14 wide and 39 high because its text runs downwards; it starts 2 below the
        // square and ends 3 above the next one.
        Item text = label(QStringLiteral("payLabel%1").arg(i + 1), kinds[i], kSellWidth + 10, y + 12, 14, 39, 11);
        text.vertical = true;
        r.pageItems << text;
    }
}

// Sets the plain layout first and then applies the corrections in order: logo, English name, split
// address, fax. Later steps start from the positions the earlier ones left, so they can't be
// swapped freely.
Band titleBand(const SellSheetValues& v)
{
    Band t { QStringLiteral("TitleBand1"), 131, {}, 0 };
    t.items << label(QStringLiteral("lblCompanyname"), v.companyName, 72, 6, -1, 26, 20, true);
    t.items << label(QStringLiteral("qrlblengname"), QString(), 72, 34, 0, 16);
    t.items << label(QStringLiteral("lbladdress"), QStringLiteral("地址：") + v.address, 72, 40, -1, 14);
    t.items << label(QStringLiteral("lbltel"), QStringLiteral("Tel:") + v.tel, 72, 56, -1, 14);
    t.items << label(QStringLiteral("lblfax"), QStringLiteral("Fax:") + v.fax, 0, 56, -1, 14);
    t.items << label(QStringLiteral("lblweb"), QStringLiteral("网址:") + v.web, 0, 56, kSellWidth, 14, 12, false,
        Qt::AlignRight | Qt::AlignVCenter);
    t.items << label(QStringLiteral("lbltitle"), QStringLiteral("销售单(") + v.orderCode + QLatin1Char(')'), 0, 76,
        kSellWidth, 20, 16, true, Qt::AlignCenter);
    t.items << label(QStringLiteral("lbldate"), QStringLiteral("开单日期：") + v.date, 0, 80, kSellWidth, 14, 12, false,
        Qt::AlignRight | Qt::AlignVCenter);
    t.items << label(QStringLiteral("lblcustomer"),
        QStringLiteral("客户：") + v.customer + QStringLiteral("    联系人：") + v.linkman
            + QStringLiteral("    电话：") + v.phone,
        0, 98, kSellWidth, 14);
    t.items << label(
        QStringLiteral("lblcustomaddress"), QStringLiteral("地址：") + v.customerAddress, 0, 114, kSellWidth, 14);

    // The fax label is not in this list; it gets its left edge at the end, from the telephone
    // label moved here.
    placeLogo(t, v.logo, { QStringLiteral("lblCompanyname"), QStringLiteral("lbladdress"), QStringLiteral("lbltel") });

    const auto top = [&t](const char* name, double y) { t.find(QLatin1String(name))->rect.moveTop(y); };
    const auto shift = [&t](const char* name, double dy) { t.find(QLatin1String(name))->rect.translate(0, dy); };
    const bool english = placeEnglishName(t, v.engName);
    // The English name takes the place of the address line, so everything below moves down: the
    // address by 15, the telephone row and the title by 14, the customer lines by 12, and the band
    // grows by 10.
    if (english) {
        t.height = 141;
        top("lblcustomaddress", 126);
        top("lblcustomer", 110);
        top("lbltitle", 90);
        for (const char* name : { "lbltel", "lblfax", "lblweb" })
            top(name, 70);
        top("lbladdress", 55);
    }

    // An address with two spaces in a row prints on two lines there.
    if (const qsizetype p = v.address.indexOf(QStringLiteral("  ")); p >= 0) {
        // Moving the upper labels up by 6 and the telephone row down by 6 makes room for a 27 high
        // address. Without an English name it runs from 34 to 61 and the row starts at 62; with
        // one it runs from 49 to 76 and the row starts at 76.
        if (english)
            shift("qrlblengname", -6);
        shift("lblCompanyname", -6);
        shift("lbladdress", -6);
        for (const char* name : { "lbltel", "lblfax", "lblweb" })
            shift(name, 6);
        Item* address = t.find(QStringLiteral("lbladdress"));
        const QString first = (QStringLiteral("地址：") + v.address.left(p + 1)).trimmed();
        // Starts at the second of the two spaces, takes at most 256 characters and trims them. "A
        // B" thus gives "A" behind the caption and "B" behind five spaces of indent.
        const QString second = QStringLiteral("     ") + v.address.mid(p + 1, 256).trimmed();
        address->lines = QStringList { first, second };
        address->rect.setWidth(std::max(textWidth(first, 12), textWidth(second, 12)));
        address->rect.setHeight(27);
        address->lineHeight = 13.5;
    }

    // Fax follows the telephone with a clear gap, so that the two captions
    // never read as one ("Tel:Fax:") when the numbers are empty.
    Item* tel = t.find(QStringLiteral("lbltel"));
    t.find(QStringLiteral("lblfax"))->rect.moveLeft(tel->rect.left() + tel->rect.width() + kTelFaxGap);
    return t;
}

// Room for two footnote lines is built in; from the third on, each line pushes the signatures and
// the footer down by one pitch. Five lines put the signatures at 113 and the footer at 130, with a
// band height of 143.
Band summaryBand(const SellSheetValues& v)
{
    // Without ruling lines the top edge is left out here, and the rows above leave out their
    // bottom edge to match.
    Band s { QStringLiteral("SummaryBand1"), 112, {},
        v.lines ? int(FrameAll) : int(FrameLeft | FrameRight | FrameBottom) };
    addMoneyRow(s, MoneyToChinese(v.total), Formats::formatMoney(v.total), v.lines);

    // Joined before wrapping, so each footnote begins a new line and n counts printed lines, not
    // footnotes.
    const QStringList memo = v.memo.isEmpty() ? QStringList() : wrapLines(v.memo.join(QLatin1Char('\n')), kInner, 12);
    const auto n = double(memo.size());
    Item lblmemo;
    lblmemo.name = QStringLiteral("lblmemo");
    lblmemo.lines = memo;
    lblmemo.lineHeight = kMemoPitch;
    lblmemo.rect = QRectF(4, 30, kInner, n > 2 ? (n - 2) * kMemoPitch + 30 : 30);
    s.items << lblmemo;

    const double signTop = n > 2 ? (n - 2) * kMemoPitch + 68 : 68;
    const QString issuer = QStringLiteral("开单员签名：") + v.issuer;
    s.items << label(QStringLiteral("lblAddUsername"), issuer, 4, signTop, -1, 15);
    s.items << label(QStringLiteral("lblSender"), QStringLiteral("送货员签名："), 250, signTop, -1, 15);
    s.items << label(QStringLiteral("lblReceiver"), QStringLiteral("收货单位(签章)及收货人："), 470, signTop, -1, 15);

    Item other;
    other.name = QStringLiteral("lblother");
    other.lines = wrapLines(v.footer, kInner, 11);
    other.pixelSize = 11;
    other.lineHeight = kFooterPitch;
    other.rect = QRectF(4, n > 2 ? signTop + 15 + 2 : 85, kInner, double(other.lines.size()) * kFooterPitch);
    s.items << other;
    if (n > 2)
        s.height = (n - 3) * kMemoPitch + 113;
    // A footer of more lines than the band leaves room for makes it taller.
    s.height = std::max(s.height, other.rect.bottom());
    return s;
}

} // namespace

report::Report buildSellSheet(const QList<QStringList>& records, const SellSheetValues& values)
{
    Report r;
    r.pageSize = QPageSize(QSizeF(210, 148), QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    r.orientation = QPageLayout::Portrait;
    r.marginsMm = QMarginsF(5, 15, 10, 5);
    r.title = titleBand(values);
    r.columnHeader = sellColumnHeader(FrameAll, values.lines);
    // Rows never draw their top edge; the band above supplies it, so no line is drawn twice.
    const int rowFrame = values.lines ? (FrameLeft | FrameRight | FrameBottom) : (FrameLeft | FrameRight);
    for (const QStringList& record : records)
        r.details << sellDetail(record, rowFrame, values.lines);
    r.summary = summaryBand(values);
    addPaymentSquares(r, r.title->height + 2);
    return r;
}

TPrintSellForm::TPrintSellForm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PrintSellForm"));
    setWindowTitle(QStringLiteral("销售单打印"));
    CreateFieldColumns(8);
    // The ruling-line setting is taken when the layout is made.
    values.lines = MySellDispLine;
    values.footer = MySellFoot;
    if (!PrintSellForm)
        PrintSellForm = this;
}

// The global pointer is cleared only if it means this object, which keeps another registered
// instance reachable.
TPrintSellForm::~TPrintSellForm()
{
    if (PrintSellForm == this)
        PrintSellForm = nullptr;
}

// Lines and order code come from the order passed in, the customer texts and tax rate from the
// screen. Both refusals happen before anything is stored, so the earlier fill survives them.
bool TPrintSellForm::FillSheet(const TOrder_AddSellForm& form, const TModelSellOrderEx& order)
{
    const double totalmoney = OrderMoney::linesTotal(order.Stocks);
    const TOrder_AddSellForm::PrintTexts texts = form.printTexts();
    // An empty rate counts as 0, and only text that is present but not numeric is refused.
    const std::optional<double> rate
        = texts.rate.trimmed().isEmpty() ? std::optional<double>(0) : TOrder_AddSellForm::numberOf(texts.rate);
    if (!rate) {
        platform::messageBox(QApplication::activeWindow(), QStringLiteral("提示"), QStringLiteral("税率不是数字"));
        return false;
    }
    // Tried here only for its error: the summary band converts the total again during the build,
    // where no handler stands.
    try {
        (void)MoneyToChinese(totalmoney);
    } catch (const AppError& e) {
        platform::messageBox(QApplication::activeWindow(), QStringLiteral("提示"), e.message());
        return false;
    }
    ClearData();
    for (const TModelSellOrderDetail& d : order.Stocks) {
        // The unit price is worked out with the screen's tax rate, whereas the amount is the one
        // held in the order line.
        ds.append({ d.ReplaceModel.isEmpty() ? d.PModel : d.ReplaceModel, d.PProductor, d.PPackage, d.PProductDate,
            TOrder_AddSellForm::numberText(OrderMoney::taxPrice(d.PPrice, *rate)),
            TOrder_AddSellForm::numberText(d.PQuantity), TOrder_AddSellForm::numberText(d.PaymentTaxAmount),
            d.PRemark });
    }
    // Blank records hold spaces in all eight fields. Three order lines get three of them; six or
    // more get none.
    while (ds.RecordCount() < kRows) {
        QStringList blank(7, QStringLiteral(" "));
        blank << QStringLiteral("  ");
        ds.append(blank);
    }

    values.companyName = MyCompanyName;
    values.engName = MyCompanyEngName;
    values.address = MyCompanyAddress;
    values.tel = MyCompanyTel;
    values.fax = MyCompanyFax;
    values.web = MyCompanyWeb;
    values.orderCode = order.OrderCode;
    values.date = FormatShortDate(platform::now().date());
    // Cleared first, because the values outlive a fill: an unknown account or a failed lookup
    // would otherwise print the previous issuer.
    values.issuer.clear();
    try {
        if (const std::optional<TmodelAccount> account = BLLAccount().GetAccount(CurUserName))
            values.issuer = account->RealName;
    } catch (const AppError&) {
        // the caption alone: the sheet still prints
    }
    values.customer = texts.name;
    values.linkman = texts.man;
    values.phone = texts.tel;
    values.customerAddress = texts.address;
    values.memo = texts.memo;
    // Taken again on each fill, so a changed footer shows without making the layout anew, unlike
    // the ruling lines.
    values.footer = MySellFoot;
    values.logo = loadLogo();
    values.total = totalmoney;
    return true;
}

report::Report TPrintSellForm::Report() const
{
    return buildSellSheet(ds.records(), values);
}

void TPrintSellForm::Preview()
{
    report::preview(Report(), windowTitle(), QApplication::activeWindow());
}

bool TPrintSellForm::SaveAsPdf(const QString& fileName) const
{
    return report::writePdf(Report(), fileName);
}
