// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_StockImportUnit.h"

#include "desk/stock/StockImportUnit.h"

#include "core/bll/OperateLogUnit.h"
#include "desk/kit/GridCsvExport.h"
#include "desk/kit/RowNotes.h"
#include "desk/stock/StockFiles.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>

// The first instance constructed takes this pointer and gives it up when destroyed; further
// instances leave it as it is. The factory in the screen registry reuses the instance found here.
TStockImportForm* StockImportForm = nullptr;

namespace
{
const QString kCaption = QStringLiteral("库存导入");
} // namespace

TStockImportForm::TStockImportForm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TStockImportForm>())
{
    ui->setupUi(this);
    connect(ui->SubmitBtn, &QPushButton::clicked, this, &TStockImportForm::SubmitBtnClick);
    connect(ui->BrowserBtn, &QPushButton::clicked, this, &TStockImportForm::BrowserBtnClick);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Label2, &QLabel::linkActivated, this, &TStockImportForm::Label2Click);
    if (!StockImportForm)
        StockImportForm = this;
}

TStockImportForm::~TStockImportForm()
{
    if (StockImportForm == this)
        StockImportForm = nullptr;
}

void TStockImportForm::FormShow()
{
    TbaseDialog::FormShow();
    ui->Filepathedit->clear();
    BllOperateLog().AddLog(QStringLiteral("进入库存导入"), QString(), QString(), 0, 0);
}

// QDialog's accept and reject both end in done, so the leaving entry is logged whichever of them
// closes the dialog. It is written before the base class finishes the closing.
void TStockImportForm::done(int result)
{
    BllOperateLog().AddLog(QStringLiteral("退出库存导入"), QString(), QString(), 0, 0);
    TbaseDialog::done(result);
}

void TStockImportForm::BrowserBtnClick()
{
    const QString name = QFileDialog::getOpenFileName(
        this, QString(), QString(), QStringLiteral("Excel文件 (*.Xls *.xls *.Csv *.csv)"));
    // An empty name means the chooser was cancelled; the path already in the box then stays.
    if (!name.isEmpty())
        ui->Filepathedit->setText(name);
}

bool TStockImportForm::saveTemplate(const QString& fileName, QString* written)
{
    const QString name = GridCsvExport::csvFileName(fileName);
    // The final name is handed back before the file is opened, so Label2Click can name the file in
    // its message even when saving fails.
    if (written)
        *written = name;
    // QSaveFile writes to a temporary file and replaces the target only in commit. A failed write
    // makes commit return false, so the result of write needs no test of its own and an existing
    // file survives a failure.
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(platform::encodeFileText(StockFiles::kTemplateLine + QStringLiteral("\r\n")));
    return file.commit();
}

void TStockImportForm::Label2Click()
{
    const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("CSV文件 (*.csv)"));
    if (name.isEmpty())
        return;
    QString written;
    if (!saveTemplate(name, &written))
        platform::messageBox(
            this, QStringLiteral("提示"), QStringLiteral("导入模板未能保存：") + written, platform::MsgIcon::Warning);
}

void TStockImportForm::SubmitBtnClick()
{
    const QString fileName = ui->Filepathedit->text().trimmed();
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile()) {
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("库存文件不存在"), platform::MsgIcon::Error);
        return;
    }
    // The progress callback runs the event loop, so without this a second click could start
    // another import inside the first, above all in the first 500 ms while the bar is not yet
    // shown.
    ui->SubmitBtn->setEnabled(false);
    setWindowTitle(QStringLiteral("正在导入库存..."));
    QProgressDialog bar(QStringLiteral("正在导入库存..."), QStringLiteral("取消"), 0, 1000, this);
    bar.setObjectName(QStringLiteral("ImportProgress"));
    bar.setWindowModality(Qt::WindowModal);
    bar.setMinimumDuration(500);
    const StockFiles::ImportSummary summary = StockFiles::importFile(fileName, [&bar](qint64 done, qint64 total) {
        // Progress is scaled to the bar's 0 to 1000 in 64 bits, since the amounts may exceed an
        // int: 2,500 of 10,000 gives 250. A total of zero gives 0 instead of a division by zero.
        bar.setValue(total > 0 ? int(done * 1000 / total) : 0);
        QApplication::processEvents();
        return !bar.wasCanceled();
    });
    bar.reset();
    setWindowTitle(kCaption);
    ui->SubmitBtn->setEnabled(true);
    // Each of the three outcomes below returns early, so the completion entry in the log and the
    // counts appear only for an import that went through.
    if (summary.tooFewColumns) {
        platform::messageBox(
            this, QStringLiteral("错误"), QStringLiteral("导入文件的数据列小于模板文件列"), platform::MsgIcon::Error);
        return;
    }
    if (summary.cancelled) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("已取消导入，本次未导入任何记录"));
        return;
    }
    if (!summary.error.isEmpty()) {
        platform::messageBox(this, QStringLiteral("错误"),
            QStringLiteral("导入失败，本次未导入任何记录：") + summary.error, platform::MsgIcon::Error);
        return;
    }
    // The lines stored are the correct ones; rows without a model or a
    // quantity and rows the stock did not take are abnormal.
    const QString text = QStringLiteral("记录总数：%1 正确的记录数：%2 异常记录数：%3")
                             .arg(summary.total)
                             .arg(summary.stored)
                             .arg(summary.total - summary.stored);
    BllOperateLog().AddLog(QStringLiteral("库存导入完成"), QString(), text, 0, 1);
    // The count noted goes along with the list because notes stops growing at kNotesKept while
    // noted goes on; ten is the number of rows to name.
    platform::messageBox(this, QStringLiteral("提示"),
        summary.notes.isEmpty() ? text : text + QLatin1Char('\n') + RowNotes::list(summary.notes, 10, summary.noted));
}
