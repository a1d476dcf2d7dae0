#pragma once

#include <QString>

/// One bar of the sales-profit chart: its label and its value.
struct TchartItem {
    QString DispTxt;
    double DispValue = 0;
};
