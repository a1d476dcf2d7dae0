// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_QuotePriceImportUnit.h"

#include "trading/inquiries/QuotePriceImportUnit.h"

#include "core/DataSet.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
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

/// The inquiry of data row `row`, or none when the row lacks its model or a
/// quantity that reads as a number.
std::optional<TModelQuotePrice> inquiryOfRow(const MemDataSet& data, int row)
{
    const auto text
        = [&](int col) { return col < data.fieldCount() ? MemDataSet::valueText(data.value(row, col)) : QString(); };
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
    MemDataSet sheet;
    const QString extension = QFileInfo(fileName).suffix().toUpper();
    bool read = false;
    if (extension == QLatin1String("XLS"))
        read = DataModule1->ImportXls(fileName, sheet);
    else if (extension == QLatin1String("CSV"))
        read = DataModule1->ImportCSV(fileName, sheet);
    if (read && sheet.fieldCount() <= kFewestColumns) {
        platform::messageBox(
            this, QStringLiteral("错误"), QStringLiteral("导入文件的数据列小于模板文件列"), platform::MsgIcon::Error);
        return;
    }
    if (!read) {
        // A file of another kind reads nothing: too few columns. A workbook
        // or CSV file that cannot be read says why.
        const QString why = extension == QLatin1String("XLS") || extension == QLatin1String("CSV")
            ? DataModule1->lastImportError()
            : QString();
        platform::messageBox(this, QStringLiteral("错误"),
            why.isEmpty() ? QStringLiteral("导入文件的数据列小于模板文件列") : QStringLiteral("导入失败：%1").arg(why),
            platform::MsgIcon::Error);
        return;
    }

    const int total = sheet.RecordCount();
    std::unique_ptr<QProgressDialog> bar;
    if (total >= kProgressRows) {
        bar = std::make_unique<QProgressDialog>(QStringLiteral("正在导入..."), QString(), 0, total, this);
        bar->setObjectName(QStringLiteral("ImportProgress"));
        bar->setCancelButton(nullptr);
        bar->setWindowModality(Qt::WindowModal);
        bar->setMinimumDuration(500);
    }
    // Each inquiry is stored with its quote in a batch of its own, in file
    // order; one the database refuses is an error row like a row without a
    // model.
    // Rows not stored are named by their line in the file (the title line
    // is the first).
    int stored = 0;
    QStringList notes;
    for (int r = 0; r < total; ++r) {
        std::optional<TModelQuotePrice> inquiry = inquiryOfRow(sheet, r);
        const QString tooLong = inquiry ? QuotePriceSaving::widthError(*inquiry, r + 2) : QString();
        if (!inquiry)
            notes << RowNotes::note(r + 2, QStringLiteral("没有型号或数量"));
        else if (!tooLong.isEmpty())
            notes << tooLong; // refused whole rather than cut
        else if (BllQuotePrice::AddQuotePrice(*inquiry))
            ++stored;
        else
            notes << RowNotes::note(r + 2, inquiry->PModel + QStringLiteral(" 数据库未能保存"));
        if (bar && (r % 50 == 0 || r + 1 == total))
            bar->setValue(r + 1);
    }
    bar.reset();
    const QString summary
        = QStringLiteral("记录总数：%1 正确的记录数：%2 异常记录数：%3").arg(total).arg(stored).arg(total - stored);
    BllOperateLog().AddLog(QStringLiteral("询报价文件方式导入完成"), QString(), summary, 0, 1);
    platform::messageBox(
        this, QStringLiteral("提示"), notes.isEmpty() ? summary : summary + QLatin1Char('\n') + RowNotes::list(notes));
}
