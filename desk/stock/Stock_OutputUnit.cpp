// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Stock_OutputUnit.h"

#include "desk/stock/Stock_OutputUnit.h"

#include "core/Utils.h"
#include "core/bll/OperateLogUnit.h"
#include "desk/stock/StockFiles.h"
#include "desk/stock/SupplierCodeLists.h"
#include "platform/AppPaths.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QProgressDialog>

// Lets the operator export the whole stock or chosen suppliers' stock and opens the result.
// FormShow presets the layout and reloads the code lists. Button5Click turns the choices into a
// condition for StockFiles::exportStock, runs it under a progress box, then opens the last file
// and writes the operate log. The log text grows alongside the condition, so the entry tells what
// was asked for.
TStock_OutputForm* Stock_OutputForm = nullptr;

TStock_OutputForm::TStock_OutputForm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TStock_OutputForm>())
{
    ui->setupUi(this);
    // Owned through the parent passed as last argument, so the destructor has nothing to delete.
    m_codes = new SupplierCodeLists(
        ui->SourceBox, ui->TargetBox, ui->BtnSelect, ui->BtnSelectAll, ui->BtnRemove, ui->BtnClear, this);
    connect(ui->Button5, &QPushButton::clicked, this, &TStock_OutputForm::Button5Click);
    if (!Stock_OutputForm)
        Stock_OutputForm = this;
}

TStock_OutputForm::~TStock_OutputForm()
{
    if (Stock_OutputForm == this)
        Stock_OutputForm = nullptr;
}

void TStock_OutputForm::FormShow()
{
    TbaseDialog::FormShow();
    ui->FileTypebox->setCurrentIndex(0);
    m_codes->load();
}

void TStock_OutputForm::Button5Click()
{
    QString description = QStringLiteral("全部库存;");
    QStringList codes;
    // The whole-stock export passes an empty code list on, so an empty choice has to stop here;
    // further down the two could not be told apart.
    if (!ui->chkallstock->isChecked()) {
        codes = m_codes->chosen();
        if (codes.isEmpty()) {
            platform::messageBox(this, QStringLiteral("提醒"), QStringLiteral("请选择需要导出的库存供应商编码"));
            return;
        }
        description = QStringLiteral("要导出的供应商：");
        for (const QString& c : codes)
            description += c + QStringLiteral("\r\n");
        description += QLatin1Char(';');
    }
    if (ui->chkEmpty->isChecked())
        description += QStringLiteral("0库存不导出;");
    const int layout = ui->FileTypebox->currentIndex();
    // The combo index picks the layout directly, so the box's entries must keep the order of
    // exportLayouts().
    description += StockFiles::exportLayouts().at(layout).logText;
    SqlParams params;
    const QString where = StockFiles::exportCondition(codes, ui->chkEmpty->isChecked(), params);

    QProgressDialog bar(QStringLiteral("正在导出库存..."), QStringLiteral("取消"), 0, 1000, this);
    bar.setObjectName(QStringLiteral("ExportProgress"));
    bar.setWindowModality(Qt::WindowModal);
    bar.setMinimumDuration(500);
    const StockFiles::ExportResult result
        = StockFiles::exportStock(layout, where, params, platform::programFolder(), [&bar](qint64 done, qint64 total) {
              // Scaled to the bar's 1000 steps, multiplying before dividing so the fraction
              // survives: 250 of 2000 gives 125. A total of 0 shows 0 instead of dividing by it.
              bar.setValue(total > 0 ? int(done * 1000 / total) : 0);
              // Lets a click on the cancel button arrive before wasCanceled is asked.
              QApplication::processEvents();
              return !bar.wasCanceled();
          });
    bar.reset();
    if (result.cancelled) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("已取消导出，未写入任何文件"));
        return;
    }
    if (!result.error.isEmpty()) {
        platform::messageBox(
            this, QStringLiteral("错误"), QStringLiteral("导出失败：") + result.error, platform::MsgIcon::Error);
        return;
    }
    if (result.files == 0) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("没有合符条件的库存"));
        return;
    }
    OpenUrl(this, result.lastFile);
    BllOperateLog().AddLog(QStringLiteral("库存导出，执行导出完成"), QString(), description, 0, 1);
}
