/*
 * Turns sales lines into chart items, one per seller, customer, day or model, with the profit
 * summed in decimal steps. The grouping value ties the parts together: it picks the option text,
 * the column to sort the statement by, and the key and label used when grouping. Since items come
 * out in the order their keys first appear, the sort of the incoming lines decides the order of
 * the bars.
 */
#include "trading/orders/SellProfit.h"

#include "core/Decimal.h"
#include "core/Utils.h"

#include <QHash>

namespace SellProfit
{

const QStringList& choiceTexts()
{
    static const QStringList texts { QStringLiteral("按销售员统计"), QStringLiteral("按客户统计"),
        QStringLiteral("按日期统计"), QStringLiteral("按产品型号统计") };
    return texts;
}

// The prefixes `h` and `d` are table aliases that the statement using this text has to define.
QString sortExpression(Grouping grouping)
{
    switch (grouping) {
    case BySeller:
        return QStringLiteral("h.SalesUserName");
    case ByCustomer:
        return QStringLiteral("h.CompanyCode");
    case ByDate:
        return QStringLiteral("h.CreateTime");
    case ByModel:
        return QStringLiteral("d.PModel");
    }
    // Reached only by a value outside the enumeration, which then sorts by date.
    return QStringLiteral("h.CreateTime");
}

// A line sold at 12.5 with cost 10.25 and quantity 3 adds (12.5 − 10.25) × 3 = 6.75 to its group;
// a sale below cost adds a negative amount.
QList<TchartItem> group(const QList<Line>& lines, Grouping grouping)
{
    QList<TchartItem> items;
    // Runs parallel to `items`, so both must be appended together.
    QList<QList<double>> profits; // per item, the profit of each of its lines
    QHash<QString, int> itemOf; // key folded to lower case -> item
    for (const Line& line : lines) {
        QString key;
        QString label;
        switch (grouping) {
        case BySeller:
            if (line.seller.trimmed().isEmpty())
                continue;
            key = label = line.seller;
            break;
        case ByCustomer:
            // Lines with a blank code are not skipped: they share the empty key and form one
            // group.
            key = line.companyCode.trimmed();
            label = line.companyName.trimmed().isEmpty() ? line.companyCode : line.companyName;
            break;
        case ByDate:
            key = label = FormatShortDate(line.createTime.date());
            break;
        case ByModel:
            key = label = line.model;
            break;
        }
        const QString folded = key.toLower();
        auto it = itemOf.find(folded);
        if (it == itemOf.end()) {
            it = itemOf.insert(folded, int(items.size()));
            // The label is fixed here by the group's first line; later lines add only profit.
            items.append(TchartItem { label, 0 });
            profits.append(QList<double>());
        }
        // Exact in decimal: prices to 4 decimals, quantities to 2.
        profits[*it] << Decimal::product(
            6, { Decimal::sum(4, { RoundDecimal(4, line.price), -RoundDecimal(4, line.cost) }),
                   RoundDecimal(2, line.quantity) });
    }
    // A group's profit is money: its lines' sum to the cent.
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i].DispValue = Decimal::sum(2, profits.at(i));
    return items;
}

} // namespace SellProfit
