// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_CustomerImportUnit.h"

#include "trading/customers/CustomerImportUnit.h"

#include "core/ImportSheet.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/db/DBModal.h"
#include "core/db/DbConnection.h"
#include "desk/kit/RowNotes.h"
#include "platform/MessageBox.h"
#include "trading/customers/CompanyFields.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include <algorithm>
#include <exception>

TCustomerImportFrm* CustomerImportFrm = nullptr;

namespace
{

// One picker for all import dialogs, made at first use and empty until setFilePicker fills it;
// BrowserBtnClick takes an empty one as the sign to open the file dialog.
std::function<QString(QWidget*)>& picker()
{
    static std::function<QString(QWidget*)> p;
    return p;
}

} // namespace

TCustomerImportFrm::TCustomerImportFrm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TCustomerImportFrm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    connect(ui->BrowserBtn, &QPushButton::clicked, this, &TCustomerImportFrm::BrowserBtnClick);
    connect(ui->ImportBtn, &QPushButton::clicked, this, &TCustomerImportFrm::ImportBtnClick);
    if (!CustomerImportFrm)
        CustomerImportFrm = this;
}

TCustomerImportFrm::~TCustomerImportFrm()
{
    if (CustomerImportFrm == this)
        CustomerImportFrm = nullptr;
}

void TCustomerImportFrm::setFilePicker(std::function<QString(QWidget*)> p)
{
    picker() = std::move(p);
}

void TCustomerImportFrm::FormShow()
{
    // `customertype` has to be set before the form is shown, or the title names the wrong list.
    setWindowTitle(customertype == 2 ? QStringLiteral("批量导入供应商资料") : QStringLiteral("批量导入客户资料"));
    TbaseDialog::FormShow();
}

void TCustomerImportFrm::BrowserBtnClick()
{
    const QString file = picker() ? picker()(this)
                                  : QFileDialog::getOpenFileName(this, QString(), QString(),
                                      QStringLiteral("Excel文件 (*.XLS *.xls *.CSV *.csv)"));
    // A cancelled dialog returns an empty name, and the path chosen earlier stays.
    if (!file.isEmpty())
        ui->FileEdit->setText(file);
}

// Opens the file, checks it against the ticked boxes, then lets store do the writing. The log
// entry and the summary come only after a committed batch, and only then does the dialog close.
void TCustomerImportFrm::ImportBtnClick()
{
    const QString file = ui->FileEdit->text();
    if (file.isEmpty())
        return;
    // Reset before the first check that can fail, so lastResult never shows counts of an earlier
    // file for this one.
    m_result = Result();
    // A CSV file is read a piece at a time (and checked whole before any
    // row is used); a workbook is held whole, being small.
    ImportSheet rows;
    QString error;
    rows.open(file, &error);
    if (rows.RecordCount() == 0) {
        // A file that could not be read says why.
        QString text = QStringLiteral("导入的文件中无数据");
        if (!error.isEmpty())
            text += QLatin1Char('\n') + error;
        platform::messageBox(this, QStringLiteral("警告"), text, platform::MsgIcon::Error);
        return;
    }
    // The position in this array is the index CompanyFields::setOptional takes, 0 the contact
    // person to 10 the bank account. Both orders must change together.
    const QCheckBox* const optional[] = { ui->personBox, ui->Telbox, ui->FaxBox, ui->webbox, ui->addressBox,
        ui->PostCodeBox, ui->Bussinessbox, ui->Introbox, ui->membox, ui->BankBox, ui->BankCountBox };
    QList<int> fields;
    for (int f = 0; f < int(std::size(optional)); ++f) {
        if (optional[f]->isChecked())
            fields << f;
    }
    // Code and name take two columns, so three ticked boxes need at least 5. Further columns are
    // ignored.
    if (rows.fieldCount() < 2 + fields.size()) {
        platform::messageBox(
            this, QStringLiteral("警告"), QStringLiteral("导入文件的数据列小于选择的列"), platform::MsgIcon::Error);
        return;
    }
    m_result.rows = int(rows.RecordCount());
    m_cancelled = false;
    // Drops whatever opening the file reported, so the message below carries only an error from
    // store.
    error.clear();
    if (!store(rows, fields, &error)) {
        // Rows counted as added before the failure went with the batch; the other counts stay as
        // they were reached.
        m_result.added = 0;
        if (m_cancelled)
            return; // the user stopped it: nothing was stored
        platform::messageBox(this, QStringLiteral("警告"),
            error.isEmpty() ? QStringLiteral("写入数据失败") : QStringLiteral("写入数据失败：") + error,
            platform::MsgIcon::Error);
        return;
    }
    BllOperateLog().AddLog(customertype == 2 ? QStringLiteral("导入供应商资料") : QStringLiteral("导入客户资料"),
        QString(),
        QStringLiteral("文件:%1；记录总数:%2；导入成功:%3；编码或名称为空:%4；编码已存在:%5；数据库未能保存:%6")
            .arg(QFileInfo(file).fileName())
            .arg(m_result.rows)
            .arg(m_result.added)
            .arg(m_result.blank)
            .arg(m_result.existing)
            .arg(m_result.refused.size()),
        1, 1);
    QString summary = QStringLiteral("文件导入完成，记录总数：%1\n符合规则导入成功：%2\n编码或名称为空未导入：%3")
                          .arg(m_result.rows)
                          .arg(m_result.added)
                          .arg(m_result.blank);
    if (!m_result.refused.isEmpty())
        summary
            += QStringLiteral("\n数据库未能保存：%1\n").arg(m_result.refused.size()) + RowNotes::list(m_result.refused);
    platform::messageBox(this, QStringLiteral("提示"), summary);
    accept();
}

// Writes all records in one transaction that is committed only at the end. Skipped and refused
// rows don't stop it; a cancel, a read error or an exception does, and then no row is kept.
bool TCustomerImportFrm::store(ImportSheet& rows, const QList<int>& fields, QString* error)
{
    DbTransaction batch(*DataModule1->DBOperate->GetConn());
    if (!batch.active())
        return false;
    const qint64 total = rows.RecordCount();
    // The bar counts in thousands of rows, so that any count fits.
    const auto step = [total](qint64 r) { return int(r * 1000 / std::max<qint64>(total, 1)); };
    QProgressDialog bar(QStringLiteral("正在导入..."), QStringLiteral("取消"), 0, 1000, this);
    bar.setObjectName(QStringLiteral("ImportProgress"));
    bar.setWindowModality(Qt::WindowModal);
    // Imports that finish within about half a second show no bar.
    bar.setMinimumDuration(500);
    qint64 r = 0;
    try {
        const bool read = rows.forEachRecord(
            [&](const QStringList& texts, qint64 line) {
                // Every 200th row moves the bar and handles waiting events, without which a click
                // on cancel would not be noticed. With 5000 rows, the row after the first 2000
                // makes `r` 2001 and the bar 400.
                if (r++ % 200 == 0) {
                    bar.setValue(step(r));
                    QApplication::processEvents();
                    if (bar.wasCanceled()) {
                        m_cancelled = true;
                        return false; // the batch is rolled back: nothing stored
                    }
                }
                // A record may have fewer cells than the title line; missing ones read as empty
                // text.
                const auto text = [&texts](int column) { return column < texts.size() ? texts[column] : QString(); };
                TModelcustomer c;
                c.CompanyCode = text(0).trimmed();
                c.CompanyName = text(1).trimmed();
                if (c.CompanyCode.isEmpty() || c.CompanyName.isEmpty()) {
                    ++m_result.blank;
                    // True goes on to the next record; only false ends the reading.
                    return true;
                }
                c.CustomerType = customertype;
                // Columns follow the ticked boxes and not the field numbers: with phone (1) and
                // address (4) ticked, column 2 goes to field 1 and column 3 to field 4.
                for (int i = 0; i < fields.size(); ++i)
                    CompanyFields::setOptional(c, fields[i], text(2 + i));
                if (BllCustomer::ExistsByCode(customertype, c.CompanyCode)) {
                    ++m_result.existing;
                    return true;
                }
                // A row the database refuses is named by its line in the
                // file (the title line is the first).
                if (BllCustomer::AddCustomer(c))
                    ++m_result.added;
                else
                    m_result.refused << RowNotes::note(int(line), c.CompanyCode + QLatin1Char(' ') + c.CompanyName);
                return true;
            },
            error);
        // The flag is tested as well, so a cancelled import is not committed whatever the reader
        // returns.
        if (!read || m_cancelled)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    bar.setValue(1000);
    // The import counts as done only if the commit succeeds.
    return batch.commit();
}
