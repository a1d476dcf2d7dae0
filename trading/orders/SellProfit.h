#pragma once

#include "core/model/ChartItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

/// The sales-profit statistics of the sales tab: profit ((sale price − cost
/// price) × quantity) summed per seller, customer, day or model.
namespace SellProfit
{

/// The groupings, in the order the option picker offers them.
enum Grouping { BySeller = 0, ByCustomer = 1, ByDate = 2, ByModel = 3 };

/// The picker's texts ("按销售员统计", …), indexed by Grouping.
[[nodiscard]] const QStringList& choiceTexts();

/// One sales line as the statistics read it.
struct Line {
    QString seller;
    QString companyCode;
    QString companyName;
    QDateTime createTime;
    QString model;
    double price = 0;
    double cost = 0;
    double quantity = 0;
};

/// The sort column of the statistics' statement for a grouping.
[[nodiscard]] QString sortExpression(Grouping grouping);

/// One chart item per group, in the order the groups first appear in
/// `lines`. A group's key compares as the database compares texts (letter
/// case ignored). Lines without a seller are left out of the seller
/// grouping. Customers are grouped by their code and labelled by the name
/// their first line carries (the code when that is blank), so two
/// customers of one name stay two bars and one customer stays one bar.
/// Days are labelled in the desktops' short date form.
[[nodiscard]] QList<TchartItem> group(const QList<Line>& lines, Grouping grouping);

} // namespace SellProfit
