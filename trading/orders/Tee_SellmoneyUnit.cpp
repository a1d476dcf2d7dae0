// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Tee_SellmoneyUnit.h"

#include "trading/orders/Tee_SellmoneyUnit.h"

#include "core/Formats.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCloseEvent>
#include <QLinearGradient>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

TTee_SellMoneyForm* Tee_SellMoneyForm = nullptr;

namespace
{

/// A value axis over the bars: round ticks (1, 2, 2.5 or 5 times a power
/// of ten) from a multiple of the step at or below the lowest bar (0 when
/// there is no loss) to one above the highest with room for its value mark.
struct Scale {
    double low = 0;
    double high = 1;
    int ticks = 6;
};

Scale niceScale(double lowest, double highest)
{
    const double low = std::min(lowest, 0.0);
    const double high = std::max(highest, 0.0);
    if (high - low <= 0)
        return {};
    const double rough = (high - low) / 6;
    const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * magnitude;
    for (double m : { 1.0, 2.0, 2.5, 5.0 })
        if (m * magnitude >= rough) {
            step = m * magnitude;
            break;
        }
    Scale scale;
    scale.low = low < 0 ? std::floor(low * 1.05 / step) * step : 0;
    scale.high = high > 0 ? std::ceil(high * 1.05 / step) * step : 0;
    if (scale.high <= scale.low)
        scale.high = scale.low + step;
    scale.ticks = int(std::lround((scale.high - scale.low) / step)) + 1;
    return scale;
}

} // namespace

TTee_SellMoneyForm::TTee_SellMoneyForm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TTee_SellMoneyForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* chart = new QChart;
    chart->setObjectName(QStringLiteral("Chart1Chart"));
    chart->setTitleFont(QFont(QStringLiteral("宋体"), 12));
    chart->setTitle(QStringLiteral("销售利润统计图"));
    chart->legend()->setVisible(false); // the legend at the right lists every bar
    Series1 = new QBarSeries;
    Series1->setObjectName(QStringLiteral("Series1"));
    Series1->setLabelsVisible(true);
    Series1->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    // The value over a bar is a money figure, written whole as the legend
    // writes it (up to 15 significant digits), never cut to 6 digits or put
    // in exponent form.
    Series1->setLabelsPrecision(15);
    Series1->setBarWidth(0.6);
    m_set = new QBarSet(QString());
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, QColor(0xFF, 0x40, 0x40));
    gradient.setColorAt(1, QColor(0x80, 0x00, 0x00));
    m_set->setBrush(gradient);
    m_set->setLabelColor(Qt::black);
    Series1->append(m_set);
    chart->addSeries(Series1);
    m_bottom = new QBarCategoryAxis;
    m_bottom->setVisible(false);
    chart->addAxis(m_bottom, Qt::AlignBottom);
    Series1->attachAxis(m_bottom);
    m_left = new QValueAxis;
    QFont axisFont(QStringLiteral("宋体"), 9);
    axisFont.setBold(true);
    m_left->setTitleFont(axisFont);
    m_left->setTitleText(QStringLiteral("按月统计"));
    m_left->setLabelFormat(QStringLiteral("%.15g"));
    m_left->setRange(0, 1);
    chart->addAxis(m_left, Qt::AlignLeft);
    Series1->attachAxis(m_left);
    ui->Chart1->setChart(chart);
    ui->Chart1->setRenderHint(QPainter::Antialiasing);

    connect(ui->chk3dbox, &QCheckBox::clicked, this, &TTee_SellMoneyForm::chk3dboxClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TTee_SellMoneyForm::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &TTee_SellMoneyForm::Button2Click);
    if (!Tee_SellMoneyForm)
        Tee_SellMoneyForm = this;
}

TTee_SellMoneyForm::~TTee_SellMoneyForm()
{
    if (Tee_SellMoneyForm == this)
        Tee_SellMoneyForm = nullptr;
}

QChart* TTee_SellMoneyForm::chart() const
{
    return ui->Chart1->chart();
}

void TTee_SellMoneyForm::DispItems(const QList<TchartItem>& value)
{
    QStringList labels;
    QList<double> values;
    for (const TchartItem& item : value) {
        labels << item.DispTxt;
        values << item.DispValue;
    }
    showBars(labels, values);
}

void TTee_SellMoneyForm::showBars(const QStringList& labels, const QList<double>& values, bool fixedMaximum)
{
    m_set->remove(0, m_set->count());
    m_bottom->clear();
    ui->ChartLegend->clear();
    // Categories must differ: two groups of one caption stay two bars.
    QStringList categories;
    for (int i = 0; i < labels.size(); ++i)
        categories << QString(i, QChar(0x200B)) + labels[i];
    m_bottom->append(categories);
    double low = 0;
    double high = 0;
    for (int i = 0; i < values.size(); ++i) {
        m_set->append(values[i]);
        low = std::min(low, values[i]);
        high = std::max(high, values[i]);
        ui->ChartLegend->addItem(labels[i] + QStringLiteral("  ") + Formats::formatFloat(values[i]));
    }
    // The value axis starts at 0; a loss lies below it, so the axis goes
    // down as far as the lowest bar. Ticks fall on round values, so every
    // tick label is short and whole.
    const Scale scale = niceScale(low, high);
    if (fixedMaximum) {
        m_left->setRange(scale.low, std::max(scale.low + 1, 0.0));
        m_left->setTickCount(5);
    } else {
        m_left->setRange(scale.low, scale.high);
        m_left->setTickCount(scale.ticks);
    }
}

void TTee_SellMoneyForm::ClearItems()
{
    ditems.clear();
}

QStringList TTee_SellMoneyForm::barLabels() const
{
    QStringList labels;
    for (const QString& c : m_bottom->categories()) {
        QString t = c;
        t.remove(QChar(0x200B));
        labels << t;
    }
    return labels;
}

QList<double> TTee_SellMoneyForm::barValues() const
{
    QList<double> values;
    for (int i = 0; i < m_set->count(); ++i)
        values << m_set->at(i);
    return values;
}

QStringList TTee_SellMoneyForm::legendTexts() const
{
    QStringList texts;
    for (int i = 0; i < ui->ChartLegend->count(); ++i)
        texts << ui->ChartLegend->item(i)->text();
    return texts;
}

double TTee_SellMoneyForm::axisMinimum() const
{
    return m_left->min();
}

double TTee_SellMoneyForm::axisMaximum() const
{
    return m_left->max();
}

bool TTee_SellMoneyForm::is3D() const
{
    return ui->chk3dbox->isChecked();
}

void TTee_SellMoneyForm::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TTee_SellMoneyForm::FormShow()
{
    chart()->setTitle(title);
}

void TTee_SellMoneyForm::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TTee_SellMoneyForm::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TTee_SellMoneyForm::FormClose()
{
    ClearItems();
}

void TTee_SellMoneyForm::chk3dboxClick()
{
    // Qt Charts draws flat bars: the raised look is a shadow behind the
    // plot and a shaded edge on every bar.
    const bool on = ui->chk3dbox->isChecked();
    chart()->setDropShadowEnabled(on);
    m_set->setPen(on ? QPen(QColor(0x40, 0x00, 0x00), 3) : QPen(Qt::NoPen));
}

void TTee_SellMoneyForm::Button1Click()
{
    chart()->setTitle(QStringLiteral("按月统计"));
    const QStringList months { QStringLiteral("一月"), QStringLiteral("二月"), QStringLiteral("三月"),
        QStringLiteral("四月"), QStringLiteral("五月"), QStringLiteral("六月"), QStringLiteral("七月"),
        QStringLiteral("八月"), QStringLiteral("九月"), QStringLiteral("十月"), QStringLiteral("十一月"),
        QStringLiteral("十二月") };
    showBars(months, { 1200, 1500, 900, 1800, 2100, 1700, 1300, 1600, 2000, 2400, 1900, 2600 });
}

void TTee_SellMoneyForm::Button2Click()
{
    chart()->setTitle(QStringLiteral("按日统计"));
    const QStringList days { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
        QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("七"), QStringLiteral("八"), QStringLiteral("九"),
        QStringLiteral("十"), QStringLiteral("十一"), QStringLiteral("十二") };
    showBars(days, { 120, 80, 95, 130, 60, 75, 110, 90, 140, 100, 85, 70 }, true);
}
