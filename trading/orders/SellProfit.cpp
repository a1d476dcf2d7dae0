#include "trading/orders/SellProfit.h"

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
    return QStringLiteral("h.CreateTime");
}

QList<TchartItem> group(const QList<Line>& lines, Grouping grouping)
{
    QList<TchartItem> items;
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
            items.append(TchartItem { label, 0 });
        }
        items[*it].DispValue += (line.price - line.cost) * line.quantity;
    }
    return items;
}

} // namespace SellProfit
