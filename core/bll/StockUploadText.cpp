/*
 * Turns stock rows into the field lists and text that three outside sites take, applying mark-ups
 * to the numbers on the way. The mark-ups and price rights are read from the globals once and
 * passed along as one value, so they stay the same for every row of a call. uploadFields alone
 * decides the column order per site, and uploadText only joins its lists with that site's
 * separators. pasteText knows no site: it takes finished lists and replaces separators inside the
 * values.
 */
#include "core/bll/StockUploadText.h"

#include "core/Decimal.h"
#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/bll/PrivilegeUnit.h"

#include <cmath>

namespace StockUpload
{

Markups Markups::fromGlobals()
{
    Markups m;
    m.quantity = { VirtualQuantityType, VirtualQuantityAdd };
    m.costPrice = { VirtualCostPriceType, VirtualCostPriceAdd };
    m.listPrice = { VirtualPPriceType, VirtualPPriceAdd };
    m.showCost = UserHasDataRule(DataCodes::SeeCostPrice);
    m.showList = UserHasDataRule(DataCodes::SeeListPrice);
    return m;
}

double markedQuantity(double quantity, const Markup& markup)
{
    if (markup.type != 0)
        return quantity + markup.add;
    // quantity × (1 + add / 100), worked out in decimal, so that an exact
    // half is seen as a half.
    const double raised = Decimal::product(9, { quantity, 100.0 + markup.add, 0.01 });
    const double floor = std::floor(raised);
    const double rest = raised - floor;
    // Ties go to the even neighbour: 3 raised by 50 percent is 4.5, and its floor 4 is even, so 4
    // is returned; 5 gives 7.5, whose floor 7 is odd, so 8.
    if (std::abs(rest - 0.5) < 1e-9)
        return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
    return std::round(raised);
}

double markedPrice(double price, const Markup& markup)
{
    // The amount is added as it stands, without the rounding to cents of the percentage mode.
    if (markup.type != 0)
        return price + markup.add;
    // The exact decimal product, to the cent half away from zero.
    return Decimal::product(2, { price, 100.0 + markup.add, 0.01 });
}

namespace
{

QString number(double value)
{
    return Formats::formatFloat(value);
}

QString priceText(bool shown, double price, const Markup& markup)
{
    // A hidden price gives an empty field, not a missing one, so the columns after it keep their
    // places.
    return shown ? number(markedPrice(price, markup)) : QString();
}

} // namespace

QList<QStringList> uploadFields(Site site, const QList<TModelsimpleIC>& rows, const Markups& markups)
{
    QList<QStringList> fields;
    fields.reserve(rows.size());
    for (const TModelsimpleIC& r : rows) {
        const QString quantity = number(markedQuantity(r.PQuantity, markups.quantity));
        const QString list = priceText(markups.showList, r.PPrice, markups.listPrice);
        switch (site) {
        case Site::ICnet:
            fields.append({ r.PModel, r.PProductor, quantity, list, r.PProductDate, r.PPackage, r.Description });
            break;
        case Site::Hqew:
            // This is the only layout with a cost column, so showCost matters here alone.
            fields.append(
                { r.PModel, r.PProductor, r.PProductDate, r.PPackage, quantity, list, r.Description, r.StoreLocation,
                    r.CompanyCode, priceText(markups.showCost, r.PCostPrice, markups.costPrice), r.PMemo });
            break;
        case Site::WeiKu:
            fields.append({ r.PModel, r.PProductor, r.PPackage, r.PProductDate, quantity, r.PMemo });
            break;
        }
    }
    return fields;
}

QString uploadText(Site site, const QList<TModelsimpleIC>& rows, const Markups& markups)
{
    QString text;
    for (const QStringList& fields : uploadFields(site, rows, markups)) {
        if (site == Site::ICnet) {
            // The first site's page is filled from marker texts, not from
            // control characters.
            text += fields.join(QStringLiteral("#9")) + QStringLiteral("#13#10");
            continue;
        }
        for (const QString& f : fields)
            text += f + QLatin1Char('\t');
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString pasteText(const QList<QStringList>& rows)
{
    QString text;
    for (const QStringList& fields : rows) {
        // Each field is taken by value, so the replacements leave the caller's rows as they were.
        // A CR LF inside a value becomes two spaces.
        for (QString f : fields) {
            f.replace(QLatin1Char('\t'), QLatin1Char(' '));
            f.replace(QLatin1Char('\r'), QLatin1Char(' '));
            f.replace(QLatin1Char('\n'), QLatin1Char(' '));
            text += f + QLatin1Char('\t');
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

} // namespace StockUpload
