// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_CustomerImportUnit.h"

#include "trading/customers/CustomerImportUnit.h"

#include "core/DataSet.h"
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

#include <exception>

TCustomerImportFrm* CustomerImportFrm = nullptr;

namespace
{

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
    setWindowTitle(customertype == 2 ? QStringLiteral("批量导入供应商资料") : QStringLiteral("批量导入客户资料"));
    TbaseDialog::FormShow();
}

void TCustomerImportFrm::BrowserBtnClick()
{
    const QString file = picker() ? picker()(this)
                                  : QFileDialog::getOpenFileName(this, QString(), QString(),
                                      QStringLiteral("Excel文件 (*.XLS *.xls *.CSV *.csv)"));
    if (!file.isEmpty())
        ui->FileEdit->setText(file);
}

void TCustomerImportFrm::ImportBtnClick()
{
    const QString file = ui->FileEdit->text();
    if (file.isEmpty())
        return;
    m_result = Result();
    MemDataSet rows;
    const QString ext = QFileInfo(file).suffix().toUpper();
    if (ext == QLatin1String("XLS"))
        DataModule1->ImportXls(file, rows);
    else if (ext == QLatin1String("CSV"))
        DataModule1->ImportCSV(file, rows);
    if (rows.IsEmpty()) {
        // A file that could not be read says why.
        QString text = QStringLiteral("导入的文件中无数据");
        if ((ext == QLatin1String("XLS") || ext == QLatin1String("CSV")) && !DataModule1->lastImportError().isEmpty())
            text += QLatin1Char('\n') + DataModule1->lastImportError();
        platform::messageBox(this, QStringLiteral("警告"), text, platform::MsgIcon::Error);
        return;
    }
    const QCheckBox* const optional[] = { ui->personBox, ui->Telbox, ui->FaxBox, ui->webbox, ui->addressBox,
        ui->PostCodeBox, ui->Bussinessbox, ui->Introbox, ui->membox, ui->BankBox, ui->BankCountBox };
    QList<int> fields;
    for (int f = 0; f < int(std::size(optional)); ++f) {
        if (optional[f]->isChecked())
            fields << f;
    }
    if (rows.fieldCount() < 2 + fields.size()) {
        platform::messageBox(
            this, QStringLiteral("警告"), QStringLiteral("导入文件的数据列小于选择的列"), platform::MsgIcon::Error);
        return;
    }
    m_result.rows = rows.RecordCount();
    m_cancelled = false;
    if (!store(rows, fields)) {
        m_result.added = 0;
        if (m_cancelled)
            return; // the user stopped it: nothing was stored
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("写入数据失败"), platform::MsgIcon::Error);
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

bool TCustomerImportFrm::store(const MemDataSet& rows, const QList<int>& fields)
{
    DbTransaction batch(*DataModule1->DBOperate->GetConn());
    if (!batch.active())
        return false;
    const int total = rows.RecordCount();
    QProgressDialog bar(QStringLiteral("正在导入..."), QStringLiteral("取消"), 0, total, this);
    bar.setObjectName(QStringLiteral("ImportProgress"));
    bar.setWindowModality(Qt::WindowModal);
    bar.setMinimumDuration(500);
    try {
        for (int r = 0; r < total; ++r) {
            if (r % 200 == 0) {
                bar.setValue(r);
                QApplication::processEvents();
                if (bar.wasCanceled()) {
                    m_cancelled = true;
                    return false; // the batch is rolled back: nothing stored
                }
            }
            TModelcustomer c;
            c.CompanyCode = MemDataSet::valueText(rows.value(r, 0)).trimmed();
            c.CompanyName = MemDataSet::valueText(rows.value(r, 1)).trimmed();
            if (c.CompanyCode.isEmpty() || c.CompanyName.isEmpty()) {
                ++m_result.blank;
                continue;
            }
            c.CustomerType = customertype;
            for (int i = 0; i < fields.size(); ++i) {
                const int column = 2 + i;
                if (column < rows.fieldCount())
                    CompanyFields::setOptional(c, fields[i], MemDataSet::valueText(rows.value(r, column)));
            }
            if (BllCustomer::ExistsByCode(customertype, c.CompanyCode)) {
                ++m_result.existing;
                continue;
            }
            // A row the database refuses is named by its line in the file
            // (the title line is the first).
            if (BllCustomer::AddCustomer(c))
                ++m_result.added;
            else
                m_result.refused << RowNotes::note(r + 2, c.CompanyCode + QLatin1Char(' ') + c.CompanyName);
        }
    } catch (const std::exception&) {
        return false;
    }
    bar.setValue(total);
    return batch.commit();
}
