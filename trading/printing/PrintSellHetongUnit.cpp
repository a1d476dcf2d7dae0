/*
 * Turns the order on the sales order screen into a printable sales contract. A fill first checks
 * what can fail, then copies the grid lines into the memory table and the remaining texts into the
 * values. Report builds fresh bands from those two on each call, and both the preview and the PDF
 * go through it, so they show the same last fill. The title is laid out at fixed positions and
 * restacked only when an English company name is shown; the foot grows with the contract text.
 */
#include "trading/printing/PrintSellHetongUnit.h"

#include "controls/ExcelGrid.h"
#include "core/Errors.h"
#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/Utils.h"
#include "core/bll/OrderMoney.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "trading/orders/Order_AddSellUnit.h"
#include "trading/printing/SellBands.h"
#include "trading/printing/SetSellHetongUnit.h"

#include <QApplication>

Tprintsellhetongform* printsellhetongform = nullptr;

namespace
{

using namespace report;

// Fewest rows a contract shows. An order of two lines gets four blank rows, while one of more than
// six keeps all its lines.
constexpr int kRows = 6;
constexpr double kContentWidth = 678;
constexpr double kContentPitch = 14;

// Positions here are those without an English name: the last buyer line starts at 174 and is 14
// high, which ends exactly at the band height of 188.
Band titleBand(const SellContractValues& v)
{
    Band t { QStringLiteral("TitleBand1"), 188, {}, 0 };
    t.items << label(QStringLiteral("lblCompanyname"), v.companyName, 72, 6, -1, 26, 20, true);
    // Starts empty and without width; placeEnglishName gives it text and place. It must exist even
    // when unused, because that function looks it up and writes to it unchecked.
    t.items << label(QStringLiteral("qrlblengname"), QString(), 72, 34, 0, 16);
    t.items << label(QStringLiteral("lbladdress"), QStringLiteral("地址：") + v.address, 72, 40, -1, 14);
    t.items << label(
        QStringLiteral("lbltel"), QStringLiteral("Tel:") + v.tel + QStringLiteral("    Fax:") + v.fax, 72, 58, -1, 14);
    t.items << label(
        QStringLiteral("lbltitle"), QStringLiteral("销售合同"), 0, 80, kSellWidth, 22, 18, true, Qt::AlignCenter);
    const struct {
        const char* name;
        QString text;
        double top;
    } buyer[] = {
        { "lblcustomer", QStringLiteral("TO：") + v.customer, 110 },
        { "lblcustomaddress", QStringLiteral("地址：") + v.customerAddress, 126 },
        { "lblcustomLinkMan", QStringLiteral("联系人：") + v.linkman, 142 },
        { "lblcustomtel", QStringLiteral("电话：") + v.phone, 158 },
        { "lblcustomfax", QStringLiteral("传真：") + v.customerFax, 174 },
    };
    for (const auto& b : buyer)
        t.items << label(QLatin1String(b.name), b.text, 0, b.top, 470, 14);
    t.items << label(QStringLiteral("lblsellordernum"), QStringLiteral("销售单号：") + v.orderCode, 480, 110, 257, 14);
    t.items << label(QStringLiteral("lblorderdate"), QStringLiteral("订购日期：") + v.orderDate, 480, 126, 257, 14);

    // The logo comes first: it moves the company name sideways, and the English name is then
    // centred under the name's final position.
    placeLogo(t, v.logo, { QStringLiteral("lblCompanyname"), QStringLiteral("lbladdress"), QStringLiteral("lbltel") });
    if (placeEnglishName(t, v.engName))
        Tprintsellhetongform::AdjustPosition(t);
    return t;
}

// Gives five entries: party, empty line, person, empty line from the caller's view of spacing, and
// the dated line last.
QStringList signature(const QString& party, const QString& person, const QString& date)
{
    QString last = QStringLiteral("签订日期：%date%");
    // The placeholder is six characters long, which is the count replaced below. The position is
    // not tested, so the text above must keep the placeholder.
    const qsizetype at = last.indexOf(QStringLiteral("%date%"), 0, Qt::CaseInsensitive);
    last.replace(at, 6, date);
    return { party, QString(), person, QString(), last };
}

// Builds the foot from the top down, each block placed from the bottom of the one above. The
// height of 424 is only a start value and is replaced once the text has been wrapped.
Band footBand(const SellContractValues& v)
{
    Band f { QStringLiteral("Footband"), 424, {}, FrameAll };
    addMoneyRow(f, MoneyToChinese(v.total), Formats::formatMoney(v.total), false);

    Item content;
    content.name = QStringLiteral("qrmHetongContent");
    // Wrapped here rather than when drawn, because the line count decides where the signatures go
    // and how tall the band is.
    content.lines = v.contract.isEmpty() ? QStringList() : wrapLines(v.contract, kContentWidth, 12);
    content.lineHeight = kContentPitch;
    content.rect = QRectF(4, 34, kContentWidth, double(content.lines.size()) * kContentPitch);
    f.items << content;

    // With ten lines of text the content runs from 34 to 174, so the signatures start at 176.
    const double footTop = content.rect.bottom() + 2;
    Item foot;
    foot.name = QStringLiteral("qrmFoot");
    foot.lines = signature(QStringLiteral("买方签字（盖章）"), QStringLiteral("订购人： "), v.signDate);
    foot.lineHeight = kContentPitch;
    foot.rect = QRectF(4, footTop, 330, 5 * kContentPitch);
    f.items << foot;
    // The seller's block is a copy, so it keeps the top, size and pitch of the buyer's; only name,
    // lines and left edge change.
    Item foot2 = foot;
    foot2.name = QStringLiteral("qrmFoot2");
    foot2.lines = signature(QStringLiteral("供方签字（盖章）"), QStringLiteral("负责人： "), v.signDate);
    foot2.rect.moveLeft(380);
    f.items << foot2;
    // Ten lines give 140 + 70 + 40 = 250. The signatures end at 246, which leaves 4 below them. A
    // change to the offsets above has to be carried into the 40.
    f.height = content.rect.height() + foot.rect.height() + 40;
    return f;
}

} // namespace

report::Report buildSellContract(const QList<QStringList>& records, const SellContractValues& values)
{
    Report r;
    r.pageSize = QPageSize(QPageSize::A4);
    r.orientation = QPageLayout::Portrait;
    r.marginsMm = QMarginsF(5, 15, 10, 5);
    r.title = titleBand(values);
    // Without a bottom edge, as the rows that follow are framed on all four sides and bring the
    // dividing line themselves.
    r.columnHeader = sellColumnHeader(FrameTop | FrameLeft | FrameRight, true);
    for (const QStringList& record : records)
        r.details << sellDetail(record, FrameAll, true);
    r.summary = footBand(values);
    return r;
}

// Each label takes its top from one already moved, so the order of the calls matters. From an
// English name at 34 with height 16, the address goes to 51, the telephone to 66, the title to 82
// and the customer to 105; the fax ends up at 165 and the band is 184 high. All labels named here
// must be in the band, since the lookups are used without a null test.
void Tprintsellhetongform::AdjustPosition(report::Band& t)
{
    const auto item = [&t](const char* name) { return t.find(QLatin1String(name)); };
    const auto under = [&](const char* name, const char* above, double gap = 1) {
        const Item* a = item(above);
        item(name)->rect.moveTop(a->rect.top() + a->rect.height() + gap);
    };
    const auto level = [&](const char* name, const char* with) { item(name)->rect.moveTop(item(with)->rect.top()); };
    under("lbladdress", "qrlblengname");
    under("lbltel", "lbladdress");
    under("lbltitle", "lbltel", 2);
    under("lblcustomer", "lbltitle");
    level("lblsellordernum", "lblcustomer");
    under("lblcustomaddress", "lblcustomer");
    level("lblorderdate", "lblcustomaddress");
    under("lblcustomLinkMan", "lblcustomaddress");
    under("lblcustomtel", "lblcustomLinkMan");
    under("lblcustomfax", "lblcustomtel");
    const Item* last = item("lblcustomfax");
    t.height = last->rect.top() + last->rect.height() + 5;
}

Tprintsellhetongform::Tprintsellhetongform(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("printsellhetongform"));
    setWindowTitle(QStringLiteral("销售合同打印"));
    CreateFieldColumns(8);
    if (!printsellhetongform)
        printsellhetongform = this;
}

// Clears the global pointer only when it refers to this object, so destroying a second instance
// leaves the first one reachable.
Tprintsellhetongform::~Tprintsellhetongform()
{
    if (printsellhetongform == this)
        printsellhetongform = nullptr;
}

// All checks come before ClearData, so a refused fill leaves the earlier records and values as
// they were.
bool Tprintsellhetongform::FillContract(const TOrder_AddSellForm& form)
{
    {
        // The contract text as stored now, not as it was at start-up.
        TfrmSellHetongSet settings;
        if (!settings.LoadSellHetong())
            return false;
    }
    // The contract lists the order's lines (the rows a save stores) and
    // adds up to them.
    const double total = OrderMoney::linesTotal(form.orderOnScreen().Stocks);
    // A trial run whose result is dropped. The foot converts the same total again while the report
    // is built, where nothing catches the error, so an unwritable total has to be stopped here.
    try {
        (void)MoneyToChinese(total);
    } catch (const AppError& e) {
        platform::messageBox(QApplication::activeWindow(), QStringLiteral("提示"), e.message());
        return false;
    }
    ClearData();
    const TExcelGrid* g = form.grid();
    for (int r = 0; r < g->RowCount(); ++r) {
        // Skips grid rows that are not order lines, so the printed rows match the lines behind the
        // total.
        if (!form.rowIsLine(r))
            continue;
        const auto cell = [&](int c) { return g->Cells(c, r).trimmed(); };
        const QString replaced = cell(TOrder_AddSellForm::colReplaceModel);
        // Eight values in the order of field0 to field7, which the detail band reads by index. A
        // replacement model, when given, is printed instead of the model.
        ds.append({ replaced.isEmpty() ? cell(TOrder_AddSellForm::colModel) : replaced,
            cell(TOrder_AddSellForm::colProductor), cell(TOrder_AddSellForm::colPackage),
            cell(TOrder_AddSellForm::colProductDate), cell(TOrder_AddSellForm::colTaxPrice),
            cell(TOrder_AddSellForm::colQuantity), cell(TOrder_AddSellForm::colTaxAmount),
            cell(TOrder_AddSellForm::colRemark) });
    }
    while (ds.RecordCount() < kRows)
        ds.append(QStringList(8, QStringLiteral(" ")));

    const TOrder_AddSellForm::PrintTexts texts = form.printTexts();
    values.companyName = MyCompanyName;
    values.engName = MyCompanyEngName;
    values.address = MyCompanyAddress;
    values.tel = MyCompanyTel;
    values.fax = MyCompanyFax;
    values.orderCode = texts.orderCode;
    values.orderDate = FormatShortDate(texts.orderDate);
    values.customer = texts.name;
    values.customerAddress = texts.address;
    values.linkman = texts.man;
    values.phone = texts.tel;
    values.customerFax = texts.fax;
    values.contract = MySellHetong;
    values.signDate = FormatShortDate(platform::now().date());
    values.logo = loadLogo();
    values.total = total;
    return true;
}

report::Report Tprintsellhetongform::Report() const
{
    return buildSellContract(ds.records(), values);
}

void Tprintsellhetongform::Preview()
{
    report::preview(Report(), windowTitle(), QApplication::activeWindow());
}

bool Tprintsellhetongform::SaveAsPdf(const QString& fileName) const
{
    return report::writePdf(Report(), fileName);
}
