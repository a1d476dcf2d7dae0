/*
 * Supplies the bands and title helpers shared by the sales sheet and the sales contract. One table
 * of column edges drives the header, the rows and the money row, so their texts and ruling lines
 * stay aligned. The title helpers change labels the caller has already put into the band, found by
 * name; the logo has to be placed before the English name.
 */
#include "trading/printing/SellBands.h"

#include "platform/AppPaths.h"

#include <QFile>

namespace report
{
namespace
{

// Left edges of the seven columns and the right edge of the last.
const double kColumns[] = { 0, 160, 260, 340, 430, 510, 610, kSellWidth };

} // namespace

Band sellColumnHeader(int frame, bool lines)
{
    Band band { QStringLiteral("ColumnHeaderBand1"), 30, {}, frame };
    const QString captions[] = { QStringLiteral("型号Part# "), QStringLiteral("品牌Brand"), QStringLiteral("年份D/C"),
        QStringLiteral("单价Price"), QStringLiteral("数量QTY"), QStringLiteral("金额Amount"),
        QStringLiteral("备注Remarks") };
    // Texts keep 3 free on either side of the column: the first, from 0 to 160, gets a label at 3
    // that is 154 wide.
    for (int i = 0; i < 7; ++i)
        band.items << label(QStringLiteral("QRLabel%1").arg(i + 1), captions[i], kColumns[i] + 3, 0,
            kColumns[i + 1] - kColumns[i] - 6, 30, 12, true);
    if (lines) {
        const QString names[] = { QStringLiteral("QRShape8"), QStringLiteral("QRShape10"), QStringLiteral("QRShape11"),
            QStringLiteral("QRShape12"), QStringLiteral("QRShape13"), QStringLiteral("QRShape14") };
        // Six lines for seven columns, each on a column's right edge; the outer edges belong to
        // the band's frame.
        for (int i = 0; i < 6; ++i)
            band.items << vline(names[i], kColumns[i + 1], 0, 30);
    }
    return band;
}

Band sellDetail(const QStringList& record, int frame, bool lines)
{
    Band band { QStringLiteral("DetailBand1"), 28, {}, frame };
    // Controls QRDBText1 .. QRDBText8 show field0 .. field7; there is no
    // QRDBText3, so the package is not printed.
    const int fields[] = { 0, 1, 3, 4, 5, 6, 7 };
    // Names and alignment follow the field number, not the column: the third column shows field3
    // and is called QRDBText4. A record that is too short gives empty cells.
    for (int c = 0; c < 7; ++c) {
        const int f = fields[c];
        const Qt::Alignment align
            = (f == 3 || f == 7) ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter);
        band.items << label(QStringLiteral("QRDBText%1").arg(f + 1), record.value(f), kColumns[c] + 3, 0,
            kColumns[c + 1] - kColumns[c] - 6, 28, 12, false, align);
    }
    if (lines) {
        const QString names[] = { QStringLiteral("QRShape1"), QStringLiteral("QRShape3"), QStringLiteral("QRShape4"),
            QStringLiteral("QRShape5"), QStringLiteral("QRShape6"), QStringLiteral("QRShape7") };
        for (int i = 0; i < 6; ++i)
            band.items << vline(names[i], kColumns[i + 1], 0, 28);
    }
    return band;
}

// The capitals fill the space between the caption and the column edge at 430, ending 6 before it.
// The currency sign starts at 436 and the figures run from 454 to 606, just short of the edge at
// 610.
void addMoneyRow(Band& band, const QString& capitals, const QString& amount, bool separators)
{
    const QString caption = QStringLiteral("合计金额(人民币)：");
    const double captionWidth = textWidth(caption, 12, true);
    band.items << label(QStringLiteral("QRLabel11"), caption, 4, 0, captionWidth, 28, 12, true);
    band.items << label(QStringLiteral("lblcountmoneybig"), capitals, 4 + captionWidth + 2, 0,
        kColumns[4] - captionWidth - 12, 28, 12, true);
    band.items << label(QStringLiteral("QRLabel12"), QStringLiteral("￥"), kColumns[4] + 6, 0, 16, 28, 12, true);
    band.items << label(
        QStringLiteral("lblcountmoneynum"), amount, kColumns[4] + 24, 0, kColumns[6] - kColumns[4] - 28, 28, 12, true);
    if (separators) {
        band.items << vline(QStringLiteral("QRShape15"), kColumns[4], 0, 28);
        band.items << vline(QStringLiteral("QRShape16"), kColumns[6], 0, 28);
    }
    band.items << hline(QStringLiteral("QRShape9"), 0, 28, kSellWidth);
}

// A missing or unreadable file gives a null image, which placeLogo takes as no logo.
QImage loadLogo()
{
    const QString path = platform::programFolder() + QStringLiteral("Logo.bmp");
    if (!QFile::exists(path))
        return {};
    return QImage(path, "BMP");
}

void placeLogo(Band& title, const QImage& logo, const QStringList& beside)
{
    if (logo.isNull())
        return;
    Item picture;
    picture.kind = ItemKind::Image;
    picture.name = QStringLiteral("imglog");
    picture.image = logo;
    // Drawn at its own pixel size without scaling, so a wider logo pushes the labels further
    // right.
    picture.rect = QRectF(0, 0, logo.width(), logo.height());
    title.items << picture;
    for (const QString& name : beside) {
        if (Item* item = title.find(name))
            item->rect.moveLeft(logo.width() + 1);
    }
}

// Returns whether a name is shown, which tells the caller to move the labels below.
bool placeEnglishName(Band& title, const QString& name)
{
    Item* eng = title.find(QStringLiteral("qrlblengname"));
    const Item* company = title.find(QStringLiteral("lblCompanyname"));
    if (name.trimmed().isEmpty()) {
        eng->lines = QStringList { QString() };
        eng->rect.setWidth(0);
        return false;
    }
    eng->lines = QStringList { name };
    eng->rect.setWidth(textWidth(name, eng->pixelSize, eng->bold));
    // Centres the name under the company name: 200 wide at 72 with a name of 120 gives an offset
    // of 40 and a left edge of 112. A wider name gets a negative offset and sticks out on both
    // sides.
    const int offset = int((int(company->rect.width()) - int(eng->rect.width())) / 2);
    eng->rect.moveLeft(int(company->rect.left()) + offset);
    return true;
}

} // namespace report
