/*
 * Turns rows of receivables for a single customer into a printable statement, shown in a preview
 * window or written as a PDF. FillStatement converts the rows to text records in ds and gathers
 * totals and letterhead data in values; it has to run before Report, which passes both to
 * buildStatement. Report builds a fresh band layout on each call, so Preview and SaveAsPdf print
 * whatever the last fill left behind. A fill that mixes customers is refused, and m_refused
 * carries that refusal to the next Preview.
 */
#include "trading/printing/PrintDuiMoneyUnit.h"

#include "core/Decimal.h"
#include "core/GlobalUnit.h"
#include "core/Utils.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "trading/orders/OrderEntryBase.h"

#include <QApplication>
#include <QDateTime>
#include <QSet>
#include <QVariantMap>

// Holds the first form constructed while the pointer is null; later forms leave it alone, and only
// the registered form clears it on destruction.
TPrintDuiMoneyform* PrintDuiMoneyform = nullptr;

namespace
{

using namespace report;

// Left edges of the seven columns and the right edge of the last (190 mm).
const double kColumns[] = { 0, 90, 220, 310, 400, 490, 580, 718 };
constexpr double kWidth = 718;

QString number(double value)
{
    return TOrderEntryBase::numberText(value);
}

// Accepts a date or anything convertible to a date-time; a null or unparsable value prints as an
// empty cell.
QString dayText(const QVariant& value)
{
    const QDate day = value.typeId() == QMetaType::QDate ? value.toDate() : value.toDateTime().date();
    return day.isValid() ? day.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Builds one seven-column row, used for both the header and the records so that their cells line
// up. The bold flag also picks the item names. Each text is inset 3 units per side: the second
// column spans 90 to 220, so its text starts at 93 and is 124 wide. A list shorter than seven
// leaves the remaining cells empty.
Band columns(const QString& name, double height, const QStringList& texts, bool bold, int frame)
{
    Band band { name, height, {}, frame };
    for (int i = 0; i < 7; ++i)
        band.items << label(bold ? QStringLiteral("QRLabel%1").arg(i + 1) : QStringLiteral("QRDBText%1").arg(i + 1),
            texts.value(i), kColumns[i] + 3, 0, kColumns[i + 1] - kColumns[i] - 6, height, 12, bold);
    // Only the six inner separators are drawn here, since the outer edges come from the band's
    // frame. They run the full band height, so they stretch with the row when a long remark wraps.
    for (int i = 1; i < 7; ++i)
        band.items << vline(QStringLiteral("%1.line%2").arg(name).arg(i), kColumns[i], 0, height);
    return band;
}

} // namespace

report::Report buildStatement(const QList<QStringList>& records, const StatementValues& v)
{
    Report r;
    r.pageSize = QPageSize(QPageSize::A5);
    r.orientation = QPageLayout::Landscape;
    r.marginsMm = QMarginsF(10, 10, 10, 10);

    // The offsets below are starting positions: an address or customer line wider than the sheet
    // wraps when the band is settled and pushes the lower items down.
    Band t { QStringLiteral("TitleBand1"), 112, {}, 0 };
    t.items << label(QStringLiteral("lblCompanyname"), v.companyName, 0, 2, kWidth, 24, 18, true, Qt::AlignCenter);
    t.items << label(QStringLiteral("lbladdress"),
        QStringLiteral("地址：") + v.address + QStringLiteral("   传真：") + v.fax + QStringLiteral("   电话：")
            + v.tel,
        0, 28, kWidth, 14, 12, false, Qt::AlignCenter);
    Item bar;
    bar.kind = ItemKind::Box;
    bar.name = QStringLiteral("QRShape17");
    bar.fill = true;
    bar.color = QColor(0x80, 0x80, 0x80);
    bar.rect = QRectF(0, 46, kWidth, 3);
    t.items << bar;
    t.items << label(
        QStringLiteral("lbltitle"), QStringLiteral("对帐单"), 0, 52, kWidth, 22, 18, true, Qt::AlignCenter);
    t.items << label(QStringLiteral("lblcustomer"),
        QStringLiteral("客户：") + v.customer + QStringLiteral("   电话：") + v.phone + QStringLiteral("   传真：")
            + v.customerFax,
        0, 78, kWidth, 14);
    t.items << label(QStringLiteral("lblcustomman"), QStringLiteral("联系人：") + v.linkman, 0, 94, 400, 14);
    t.items << label(QStringLiteral("lbldate"), QStringLiteral("日期：") + v.date, 400, 94, kWidth - 400, 14, 12, false,
        Qt::AlignRight | Qt::AlignVCenter);
    r.title = t;

    // The frame has no bottom edge because the band that follows, a record or the summary, draws
    // its own top edge there.
    r.columnHeader = columns(QStringLiteral("ColumnHeaderBand1"), 24,
        { QStringLiteral("日期"), QStringLiteral("单号"), QStringLiteral("总货款"), QStringLiteral("应收货款"),
            QStringLiteral("已收货款"), QStringLiteral("未收货款"), QStringLiteral("备注") },
        true, FrameTop | FrameLeft | FrameRight);
    for (const QStringList& record : records)
        r.details << columns(QStringLiteral("DetailBand1"), 22, record, false, FrameAll);

    Band s { QStringLiteral("SummaryBand1"), 84, {}, FrameAll };
    // Three blocks start 240 units apart. Each value begins 4 units after its measured caption and
    // ends 226 units from the block's left, so the last one stops at 710, inside the 718 width.
    const struct {
        const char* caption;
        const char* name;
        double value;
        double left;
    } sums[] = {
        { "应收款共计:", "lblneedpaycount", v.needPay, 4 },
        { "已收款共计:", "lblpaycount", v.payed, 244 },
        { "未收款共计:", "lblnotpaycount", Decimal::sum(4, { v.needPay, -v.payed }), 484 },
    };
    for (const auto& sum : sums) {
        const QString caption = QString::fromUtf8(sum.caption);
        const double w = textWidth(caption, 12);
        s.items << label(QStringLiteral("%1Caption").arg(QLatin1String(sum.name)), caption, sum.left, 6, w, 16);
        s.items << label(QLatin1String(sum.name), number(sum.value), sum.left + w + 4, 6, 230 - w - 8, 16);
    }
    // A width of -1 sizes each caption to its text. The customer signs on the left and the company
    // on the right, with blank space after the captions.
    s.items << label(QStringLiteral("QRLabel21"), QStringLiteral("客户确认签名:"), 4, 36, -1, 16);
    s.items << label(QStringLiteral("QRLabel22"), QStringLiteral("盖章"), 4, 58, -1, 16);
    s.items << label(QStringLiteral("QRLabel23"), QStringLiteral("本公司财务签名:"), 400, 36, -1, 16);
    s.items << label(QStringLiteral("QRLabel24"), QStringLiteral("盖章"), 400, 58, -1, 16);
    r.summary = s;
    return r;
}

TPrintDuiMoneyform::TPrintDuiMoneyform(QWidget* parent)
    : Tbaseform(parent)
{
    setObjectName(QStringLiteral("PrintDuiMoneyform"));
    setWindowTitle(QStringLiteral("对帐单打印"));
    CreateFieldColumns(7);
    if (!PrintDuiMoneyform)
        PrintDuiMoneyform = this;
}

TPrintDuiMoneyform::~TPrintDuiMoneyform()
{
    if (PrintDuiMoneyform == this)
        PrintDuiMoneyform = nullptr;
}

// Returns false, after telling the user, when the rows hold more than one distinct trimmed
// CompanyCode. A blank code counts as a customer of its own, while an empty row list is accepted
// and gives a statement without records.
bool TPrintDuiMoneyform::FillStatement(const QVariantList& rows)
{
    QSet<QString> customers;
    for (const QVariant& row : rows)
        customers << row.toMap().value(QStringLiteral("CompanyCode")).toString().trimmed();
    ClearData();
    m_refused = customers.size() > 1;
    if (m_refused) {
        platform::messageBox(
            QApplication::activeWindow(), QStringLiteral("提示"), QStringLiteral("一次只能对某一个客户对帐"));
        return false;
    }
    // The totals below accumulate, so they must restart from default values on every fill.
    values = {};
    for (const QVariant& row : rows) {
        const QVariantMap m = row.toMap();
        const double need = m.value(QStringLiteral("NeedPay")).toDouble();
        const double payed = m.value(QStringLiteral("PayAmount")).toDouble();
        // The order must match the header captions in buildStatement. NeedPay fills both the total
        // and the receivable column; with 100 needed and 30 paid the row reads 100, 100, 30 and 70
        // outstanding.
        ds.append({ dayText(m.value(QStringLiteral("OrderDate"))), m.value(QStringLiteral("OrderCode")).toString(),
            number(need), number(need), number(payed), number(Decimal::sum(4, { need, -payed })),
            m.value(QStringLiteral("Remark")).toString() });
        values.needPay = Decimal::sum(4, { values.needPay, need });
        values.payed = Decimal::sum(4, { values.payed, payed });
    }
    // All rows share one customer code by now, so the first row supplies the contact details.
    if (!rows.isEmpty()) {
        const QVariantMap first = rows.first().toMap();
        values.customer = first.value(QStringLiteral("CompanyName")).toString();
        values.phone = first.value(QStringLiteral("Phone")).toString();
        values.customerFax = first.value(QStringLiteral("fax")).toString();
        values.linkman = first.value(QStringLiteral("Linkman")).toString();
    }
    values.companyName = MyCompanyName;
    values.address = MyCompanyAddress;
    values.fax = MyCompanyFax;
    values.tel = MyCompanyTel;
    values.date = FormatShortDate(platform::now().date());
    return true;
}

report::Report TPrintDuiMoneyform::Report() const
{
    return buildStatement(ds.records(), values);
}

bool TPrintDuiMoneyform::SaveAsPdf(const QString& fileName) const
{
    return report::writePdf(Report(), fileName);
}

void TPrintDuiMoneyform::Preview()
{
    // Swallows one preview after a refused fill, so a caller may ignore FillStatement's result.
    // The flag is cleared here, so only that one call is skipped.
    if (m_refused) {
        m_refused = false;
        return;
    }
    report::preview(Report(), windowTitle(), QApplication::activeWindow());
    // The preview is modal, so this runs once its window has closed.
    QuickRep1AfterPreview();
}
