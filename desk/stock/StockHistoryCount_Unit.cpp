// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_StockHistoryCount_Unit.h"

#include "desk/stock/StockHistoryCount_Unit.h"

#include "controls/ExcelGrid.h"
#include "desk/kit/StockEntryGrid.h"

TStockHistoryCount_Form* StockHistoryCount_Form = nullptr;

TStockHistoryCount_Form::TStockHistoryCount_Form(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TStockHistoryCount_Form>())
{
    ui->setupUi(this);
    StockEntryGrid::setColumns(ui->ExcelGrid1, { QStringLiteral("查询关键字"), QStringLiteral("查询次数") }, 150);
    connect(ui->btnclose, &QPushButton::clicked, this, &QDialog::reject);
    if (!StockHistoryCount_Form)
        StockHistoryCount_Form = this;
}

TStockHistoryCount_Form::~TStockHistoryCount_Form()
{
    if (StockHistoryCount_Form == this)
        StockHistoryCount_Form = nullptr;
}

TExcelGrid* TStockHistoryCount_Form::ExcelGrid1() const
{
    return ui->ExcelGrid1;
}
