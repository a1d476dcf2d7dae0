// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_QuotePriceImportUnit.h"

#include "trading/inquiries/QuotePriceImportUnit.h"

#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/ImportSheet.h"
#include "core/Utils.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/QuotePriceUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/GridCsvExport.h"
#include "desk/kit/RowNotes.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "trading/inquiries/QuotePriceSaving.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

TQuotePriceImportForm* QuotePriceImportForm = nullptr;

namespace
{

/// The columns of the import file, by position.
enum Column {
    colModel,
    colQuantity,
    colProductor,
    colPackage,
    colProductDate,
    colQuote,
    colCompanyCode,
    colLinkman,
    colPhone,
    colRemark,
};
/// A file must have more columns than this: up to the customer code.
constexpr int kFewestColumns = colCompanyCode;
/// Rows from which the import shows its progress.
constexpr int kProgressRows = 200;
/// Notes of rows not stored kept for the summary (it names ten and the
/// count), so that a file of millions of bad rows takes no memory for them.
constexpr qint64 kNotesKept = 1000;

/// The inquiry of a record (its cells' texts), or none when the record
/// lacks its model or a quantity that reads as a number.
std::optional<TModelQuotePrice> inquiryOfRow(const QStringList& texts)
{
    const auto text = [&](int col) { return col < texts.size() ? texts[col] : QString(); };
    const QString quantity = text(colQuantity).trimmed();
    if (text(colModel).trimmed().isEmpty() || !IsFloatStr(quantity))
        return std::nullopt;
    TModelQuotePrice q;
    q.QuotePriceGUID = NewGuidText();
    q.PModel = text(colModel);
    q.PQuantity = quantity.toDouble();
    q.PProductor = text(colProductor);
    q.PPackage = text(colPackage);
    q.PProductDate = text(colProductDate);
    q.QuotePrice = text(colQuote);
    q.CompanyCode = text(colCompanyCode);
    q.Linkman = text(colLinkman);
    q.Phone = text(colPhone);
    q.Remark = text(colRemark);
    q.AddUserID = CurUserID;
    q.UpdateUserID = CurUserID;
    q.AddUserName = CurUserName;
    q.CreateTime = platform::now();
    q.UpdateTime = q.CreateTime;
    q.Baocmpcode = MyCompanyCode;
    q.BaoLinkman = CurUserName;
    q.Baophone = MyCompanyTel;
    q.Quotetype = 1;
    q.Finished = 1;
    return q;
}

} // namespace

QString TQuotePriceImportForm::templateLine()
{
    return QStringLiteral("*型号,*数量,品牌,封装,年份,报价,客户编码,联系人,电话,备注");
}

TQuotePriceImportForm::TQuotePriceImportForm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TQuotePriceImportForm>())
{
    ui->setupUi(this);
    connect(ui->BrowserBtn, &QPushButton::clicked, this, &TQuotePriceImportForm::BrowserBtnClick);
    connect(ui->SubmitBtn, &QPushButton::clicked, this, &TQuotePriceImportForm::SubmitBtnClick);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->Label2, &QLabel::linkActivated, this, &TQuotePriceImportForm::Label2Click);
    if (!QuotePriceImportForm)
        QuotePriceImportForm = this;
}

TQuotePriceImportForm::~TQuotePriceImportForm()
{
    if (QuotePriceImportForm == this)
        QuotePriceImportForm = nullptr;
}

void TQuotePriceImportForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    BllOperateLog().AddLog(QStringLiteral("进入询报价文件方式导入窗体"), QString(), QString(), 0, 0);
    ui->Filepathedit->clear();
}

void TQuotePriceImportForm::BrowserBtnClick()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Excel文件 (*.Xls *.Csv *.xls *.csv)"));
    dialog.setDefaultSuffix(QStringLiteral("xls"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (platform::showModal(&dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        ui->Filepathedit->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

void TQuotePriceImportForm::Label2Click()
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("CSV文件 (*.csv)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (platform::showModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = GridCsvExport::csvFileName(dialog.selectedFiles().constFirst());
    GridCsvExport::GridTable table;
    table.header = templateLine().split(QLatin1Char(','));
    QString error;
    if (!GridCsvExport::writeCsv(fileName, table, &error))
        platform::messageBox(this, QStringLiteral("提示"),
            QStringLiteral("导出失败：%1\n%2").arg(QDir::toNativeSeparators(fileName), error),
            platform::MsgIcon::Error);
}

void TQuotePriceImportForm::SubmitBtnClick()
{
    const QString fileName = ui->Filepathedit->text().trimmed();
    if (fileName.isEmpty())
        return;
    if (!QFileInfo(fileName).isFile()) {
        platform::messageBox(this, QStringLiteral("错误"),
            QStringLiteral("询报价文件不存在：%1").arg(QDir::toNativeSeparators(fileName)), platform::MsgIcon::Error);
        return;
    }
    ui->SubmitBtn->setEnabled(false);
    try {
        importFile(fileName);
    } catch (const std::exception& e) {
        platform::messageBox(this, QStringLiteral("错误"),
            QStringLiteral("导入失败：%1").arg(PlainDbError(DbErrorText(e))), platform::MsgIcon::Error);
    }
    ui->SubmitBtn->setEnabled(true);
}

void TQuotePriceImportForm::importFile(const QString& fileName)
{
    // A CSV file is read a piece at a time (and checked whole before any
    // row is used); a workbook is held whole, being small.
    ImportSheet sheet;
    QString why;
    const bool read = sheet.open(fileName, &why);
    if (read && sheet.fieldCount() <= kFewestColumns) {
        platform::messageBox(
            this, QStringLiteral("错误"), QStringLiteral("导入文件的数据列小于模板文件列"), platform::MsgIcon::Error);
        return;
    }
    if (!read) {
        // A file of another kind reads nothing: too few columns. A workbook
        // or CSV file that cannot be read says why.
        platform::messageBox(this, QStringLiteral("错误"),
            why.isEmpty() ? QStringLiteral("导入文件的数据列小于模板文件列") : QStringLiteral("导入失败：%1").arg(why),
            platform::MsgIcon::Error);
        return;
    }

    const qint64 total = sheet.RecordCount();
    std::unique_ptr<QProgressDialog> bar;
    if (total >= kProgressRows) {
        // In thousandths, so that any count fits.
        bar = std::make_unique<QProgressDialog>(QStringLiteral("正在导入..."), QString(), 0, 1000, this);
        bar->setObjectName(QStringLiteral("ImportProgress"));
        bar->setCancelButton(nullptr);
        bar->setWindowModality(Qt::WindowModal);
        bar->setMinimumDuration(500);
    }
    // Each inquiry is stored with its quote in a batch of its own, in file
    // order; one the database refuses is an error row like a row without a
    // model.
    // Rows not stored are named by their line in the file (the title line
    // is the first); the first of them are kept for the summary.
    qint64 done = 0;
    qint64 stored = 0;
    qint64 failed = 0;
    QStringList notes;
    const auto note = [&](const QString& text) {
        if (++failed <= kNotesKept)
            notes << text;
    };
    const bool whole = sheet.forEachRecord(
        [&](const QStringList& texts, qint64 line) {
            std::optional<TModelQuotePrice> inquiry = inquiryOfRow(texts);
            const QString tooLong = inquiry ? QuotePriceSaving::widthError(*inquiry, int(line)) : QString();
            if (!inquiry)
                note(RowNotes::note(int(line), QStringLiteral("没有型号或数量")));
            else if (!tooLong.isEmpty())
                note(tooLong); // refused whole rather than cut
            else if (BllQuotePrice::AddQuotePrice(*inquiry))
                ++stored;
            else
                note(RowNotes::note(int(line), inquiry->PModel + QStringLiteral(" 数据库未能保存")));
            ++done;
            if (bar && (done % 50 == 0 || done == total))
                bar->setValue(int(done * 1000 / total));
            return true;
        },
        &why);
    bar.reset();
    const QString summary
        = QStringLiteral("记录总数：%1 正确的记录数：%2 异常记录数：%3").arg(done).arg(stored).arg(done - stored);
    BllOperateLog().AddLog(QStringLiteral("询报价文件方式导入完成"), QString(), summary, 0, 1);
    QString text = summary;
    if (!notes.isEmpty())
        text += QLatin1Char('\n') + RowNotes::list(notes, 10, failed);
    if (!whole)
        text += QStringLiteral("\n文件没有读完：%1").arg(why);
    platform::messageBox(this, QStringLiteral("提示"), text);
}
