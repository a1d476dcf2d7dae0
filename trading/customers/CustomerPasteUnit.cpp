// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_CustomerPasteUnit.h"

#include "trading/customers/CustomerPasteUnit.h"

#include "core/bll/CustomerUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/db/DBModal.h"
#include "core/db/DbConnection.h"
#include "desk/kit/RowNotes.h"
#include "platform/MessageBox.h"
#include "trading/customers/CompanyFields.h"

#include "controls/ExcelGrid.h"

#include <exception>

// Points to the first dialog built. A second one built while the first lives does not replace it,
// and the destructor clears the pointer only for the dialog it points to.
TCustomerPasteFrm* CustomerPasteFrm = nullptr;

namespace
{

// The order is a contract with store(): column 0 is the code, column 1 the name, and column 2 + f
// goes to optional field f of CompanyFields. A title added or moved here must be matched there, or
// values land in the wrong fields.
const QStringList kTitles { QStringLiteral("编码*"), QStringLiteral("公司名称*"), QStringLiteral("联系人"),
    QStringLiteral("电话"), QStringLiteral("传真"), QStringLiteral("网址"), QStringLiteral("地址"),
    QStringLiteral("邮编"), QStringLiteral("主营"), QStringLiteral("简介"), QStringLiteral("备注"),
    QStringLiteral("银行"), QStringLiteral("帐号") };
constexpr int kStartRows = 5;

} // namespace

TCustomerPasteFrm::TCustomerPasteFrm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TCustomerPasteFrm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    TExcelGrid* g = ui->ExcelGrid1;
    g->setColCount(int(kTitles.size()));
    // Titles can be set only after setColCount() has made one column for each of them.
    for (int i = 0; i < kTitles.size(); ++i)
        g->Columns()[i]->setTitle(kTitles[i]);
    g->Columns()[0]->setColor(bgrColor(0xBFD5FF));
    g->Columns()[7]->setColor(bgrColor(0xBFD5FF));
    g->setAutoAddRow(true);
    g->setGutterKind(gkNumber);
    g->setShowFooter(false);
    g->setRowCount(kStartRows);
    connect(ui->OkBtn, &QPushButton::clicked, this, &TCustomerPasteFrm::OkBtnClick);
    connect(ui->ResetBtn, &QPushButton::clicked, this, &TCustomerPasteFrm::ResetBtnClick);
    connect(ui->CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
    if (!CustomerPasteFrm)
        CustomerPasteFrm = this;
}

TCustomerPasteFrm::~TCustomerPasteFrm()
{
    if (CustomerPasteFrm == this)
        CustomerPasteFrm = nullptr;
}

TExcelGrid* TCustomerPasteFrm::grid() const
{
    return ui->ExcelGrid1;
}

// The opener sets CustomType before showing, since the title is chosen here. The grid is emptied
// on each showing, so rows of an earlier batch are not stored again.
void TCustomerPasteFrm::FormShow()
{
    setWindowTitle(CustomType == 1 ? QStringLiteral("粘贴录入客户资料") : QStringLiteral("粘贴录入供应商资料"));
    ResetBtnClick();
    TbaseDialog::FormShow();
}

void TCustomerPasteFrm::ResetBtnClick()
{
    ui->ExcelGrid1->Clear();
    ui->ExcelGrid1->setRowCount(kStartRows);
}

// Walks the grid from the top inside one transaction and commits once at the end, so a failed
// commit or an exception gives -1 instead of a count. A grid with no usable row is no error: it
// commits and returns 0.
int TCustomerPasteFrm::store()
{
    DbTransaction batch(*DataModule1->DBOperate->GetConn());
    if (!batch.active())
        return -1;
    const TExcelGrid* g = ui->ExcelGrid1;
    int count = 0;
    m_refused.clear();
    try {
        for (int r = 0; r < g->RowCount(); ++r) {
            QStringList cells;
            // Trimming comes before the test for empty, so a cell of blanks counts as missing and
            // " A01 " is stored as "A01".
            for (int c = 0; c < kTitles.size(); ++c)
                cells << g->Cells(c, r).trimmed();
            if (cells[0].isEmpty() || cells[1].isEmpty())
                continue;
            TModelcustomer v;
            v.CompanyCode = cells[0];
            v.CompanyName = cells[1];
            // With 13 titles, f may run from 0 to 10 at most, because cells[2 + f] has to stay
            // within the row.
            for (int f = 0; f < CompanyFields::kOptionalCount; ++f)
                CompanyFields::setOptional(v, f, cells[2 + f]);
            v.CustomerType = CustomType;
            // A known code is passed over silently: it is neither counted nor put among the
            // refused rows.
            if (BllCustomer::ExistsByCode(CustomType, v.CompanyCode))
                continue;
            if (BllCustomer::AddCustomer(v))
                ++count;
            else
                m_refused << RowNotes::note(r + 1, v.CompanyCode + QLatin1Char(' ') + v.CompanyName);
        }
    } catch (const std::exception&) {
        return -1;
    }
    return batch.commit() ? count : -1;
}

// After an error the dialog stays open with its grid, so the user can try again. Refused rows are
// only listed in the summary, and the dialog closes all the same.
void TCustomerPasteFrm::OkBtnClick()
{
    const int count = store();
    if (count < 0) {
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("保存失败"), platform::MsgIcon::Error);
        return;
    }
    QString summary = QStringLiteral("保存完成,共保存记录数：%1 条").arg(count);
    if (!m_refused.isEmpty())
        summary += QStringLiteral("\n数据库未能保存：%1 条\n").arg(m_refused.size()) + RowNotes::list(m_refused);
    platform::messageBox(this, QStringLiteral("提示"), summary);
    // Logged only once the batch is committed, even when the count is 0.
    BllOperateLog().AddLog(CustomType == 1 ? QStringLiteral("粘贴录入客户资料") : QStringLiteral("粘贴录入供应商资料"),
        QString(), QString(), 1, 1);
    accept();
}
