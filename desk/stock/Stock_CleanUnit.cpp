// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Stock_CleanUnit.h"

#include "desk/stock/Stock_CleanUnit.h"

#include "core/bll/OperateLogUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/BulkRows.h"
#include "core/db/DBModal.h"
#include "desk/stock/SupplierCodeLists.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

// Deletes stock in bulk: all of it when chkallstock is ticked, otherwise the lines cleanCondition
// picks by day of last writing and chosen supplier. Button5Click asks first, reads the choices,
// has BllSimpleIC::CleanStock delete and count, then logs and shows the count; a failure ends it
// before the log entry. SupplierCodeLists is loaded at each showing and gives the chosen codes.
TStock_CleanForm* Stock_CleanForm = nullptr;

TStock_CleanForm::TStock_CleanForm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TStock_CleanForm>())
{
    ui->setupUi(this);
    m_codes = new SupplierCodeLists(
        ui->SourceBox, ui->TargetBox, ui->BtnSelect, ui->BtnSelectAll, ui->BtnRemove, ui->BtnClear, this);
    // The days stay as last chosen from one showing to the next.
    const QDate today = platform::now().date();
    ui->DateTimePicker1->setDate(today);
    ui->DateTimePicker2->setDate(today);
    connect(ui->Button5, &QPushButton::clicked, this, &TStock_CleanForm::Button5Click);
    if (!Stock_CleanForm)
        Stock_CleanForm = this;
}

TStock_CleanForm::~TStock_CleanForm()
{
    if (Stock_CleanForm == this)
        Stock_CleanForm = nullptr;
}

void TStock_CleanForm::FormShow()
{
    TbaseDialog::FormShow();
    m_codes->load();
}

// Returns the text with named parameters and puts their values in params; both must go to the same
// query.
QString TStock_CleanForm::cleanCondition(
    const QDate& from, const QDate& to, const QStringList& codes, SqlParams& params)
{
    // Both days whole: from the first day's start to before the start of
    // the day after the second.
    QString where = QStringLiteral("UpdateTime >= :sd_from and UpdateTime < :sd_to");
    // Days 1 to 3 March give from 1 March 0:00 to before 4 March 0:00, so a line written at
    // 23:59:59 on the 3rd is in. A first day after the second matches nothing.
    params.insert(QStringLiteral("sd_from"), QDateTime(from, QTime(0, 0)));
    params.insert(QStringLiteral("sd_to"), QDateTime(to.addDays(1), QTime(0, 0)));
    // No chosen code means no limit by supplier, not an empty result.
    if (!codes.isEmpty()) {
        where += QStringLiteral(" and CompanyCode in ")
            + BulkRows::textList(DataModule1->DBOperate->GetConn()->backend(), QStringLiteral("sd_codes"));
        // The codes travel as one JSON value whatever their number, so none becomes part of the
        // SQL text.
        params.insert(QStringLiteral("sd_codes"), BulkRows::json(codes));
    }
    return where;
}

void TStock_CleanForm::Button5Click()
{
    if (platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("请问您确定要清除吗？"),
            platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    const QStringList codes = m_codes->chosen();
    int deleted = 0;
    bool ok = false;
    if (ui->chkallstock->isChecked()) {
        ok = BllSimpleIC::CleanStock(QString(), {}, &deleted);
    } else {
        SqlParams params;
        const QString where = cleanCondition(ui->DateTimePicker1->date(), ui->DateTimePicker2->date(), codes, params);
        ok = BllSimpleIC::CleanStock(where, params, &deleted);
    }
    if (!ok) {
        platform::messageBox(
            this, QStringLiteral("提示"), QStringLiteral("清除失败，库存未做任何改动"), platform::MsgIcon::Error);
        return;
    }
    QString suppliers = QStringLiteral("供应商：");
    // Each code ends its own line: A1 and B2 give 供应商：A1, then B2, then the count.
    for (const QString& c : codes)
        suppliers += c + QStringLiteral("\r\n");
    BllOperateLog().AddLog(
        QStringLiteral("执行清除完成"), QString(), suppliers + QStringLiteral("删除%1条库存").arg(deleted), 0, 1);
    platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("清除完成，共删除%1条库存").arg(deleted));
}
