// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_ReturnDetailUnit.h"

#include "trading/orders/ReturnDetailUnit.h"

#include "controls/ExcelGrid.h"
#include "core/Formats.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/SaleReturnUnit.h"

#include <QShowEvent>

TReturnDetailForm* ReturnDetailForm = nullptr;

// Builds an empty grid of six read-only columns; the rows come later, from FormShow. The order of
// the titles fixes the column numbers FormShow writes to, so both must change together.
TReturnDetailForm::TReturnDetailForm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TReturnDetailForm>())
{
    ui->setupUi(this);
    // Closing deletes the object, so it has to be created with new, and its creator must not touch
    // it after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    TExcelGrid* g = ui->ExcelGrid1;
    const QStringList titles { QStringLiteral("退货日期"), QStringLiteral("退货型号"), QStringLiteral("品牌"),
        QStringLiteral("退货量"), QStringLiteral("操作人"), QStringLiteral("退货原因") };
    g->setColCount(int(titles.size()));
    for (int i = 0; i < titles.size(); ++i)
        g->Columns()[i]->setTitle(titles[i]);
    g->Columns()[0]->setWidth(130);
    g->Columns()[5]->setWidth(200);
    g->setReadOnly(true);
    g->setGutterKind(gkNumber);
    g->Clear();
    g->setRowCount(0);
    connect(ui->BtnClose, &QPushButton::clicked, this, &QWidget::close);
    // The newest dialog takes over the global pointer, even while an older one still exists.
    ReturnDetailForm = this;
}

TReturnDetailForm::~TReturnDetailForm()
{
    // An older dialog that goes away must not clear the pointer to a newer one.
    if (ReturnDetailForm == this)
        ReturnDetailForm = nullptr;
}

TExcelGrid* TReturnDetailForm::grid() const
{
    return ui->ExcelGrid1;
}

void TReturnDetailForm::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, such as on restoring a minimised
    // window; they do not query or log again.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

// Reads `ordercode` at the moment of showing, so it must be set before the dialog is shown.
void TReturnDetailForm::FormShow()
{
    ui->lblNumber->setText(QStringLiteral("(销售单号：") + ordercode + QLatin1Char(')'));
    TExcelGrid* g = ui->ExcelGrid1;
    // Emptied before the query, so a failed read cannot leave rows of an earlier order under the
    // new number.
    g->Clear();
    g->setRowCount(0);
    QList<TModelSellReturn> returns;
    try {
        returns
            = BLLsaleReturn().Getlist(QStringLiteral("OrderCode = :code"), { { QStringLiteral("code"), ordercode } });
    } catch (const std::exception&) {
        // The pool's box told why; the dialog shows an empty list.
        return;
    }
    g->setRowCount(int(returns.size()));
    int r = 0;
    for (const TModelSellReturn& back : returns) {
        g->setCells(0, r, Formats::formatDateTime(back.CreateTime));
        g->setCells(1, r, back.PModel);
        g->setCells(2, r, back.PProductor);
        g->setCells(3, r, Formats::formatFloat(back.PQuantity));
        g->setCells(4, r, back.AddUsername);
        g->setCells(5, r, back.Remark);
        ++r;
    }
    // Reached only after a successful read, even one without rows; a failed one returns above and
    // logs nothing.
    BllOperateLog().AddLog(
        QStringLiteral("进入查看销售退货详情"), QString(), QStringLiteral("销售单号:") + ordercode, 0, 1);
}
