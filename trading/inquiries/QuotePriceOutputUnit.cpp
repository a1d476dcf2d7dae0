// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_QuotePriceOutputUnit.h"

#include "trading/inquiries/QuotePriceOutputUnit.h"

#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/db/DBModal.h"
#include "core/db/PDataBaseMrg.h"
#include "desk/kit/GridCsvExport.h"
#include "platform/MessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QSignalBlocker>

// Points to the first instance built while it was null; only that instance clears it again.
TQuotePriceOutputForm* QuotePriceOutputForm = nullptr;

namespace
{

/// The 20 columns of the file: the inquiry, the quote of the line (empty
/// for an inquiry without quotes), who entered the inquiry, its times,
/// state and rating.
const char* const kSelect = "select q.PModel, q.PProductor, q.PProductDate, q.PPackage, q.PQuantity, q.PMemo, "
                            "q.CompanyCode, q.Linkman, q.Phone, q.ExpectPrice, b.BaoCmpCode, b.BaoLinkMan, "
                            "b.BaoPhone, b.QuotePrice as BaoPrice, b.Remark as BaoRemark, q.AddUserName, "
                            "q.CreateTime, q.UpdateTime, case when q.Finished = 1 then '已完成' else '未完成' end "
                            "as FinishedText, q.OrderLevel from QuotePrice q left join QuoteBao b on "
                            "b.QuotePriceGUID = q.QuotePriceGUID";

// Both shown in the operator list and compared in filter(), where it means no operator condition.
const QString kAll = QStringLiteral("全部");

} // namespace

// The names match the columns of kSelect by position, so both have to change together.
// btnoutputClick() splits this text at the commas, so a name can't contain one.
QString TQuotePriceOutputForm::header()
{
    return QStringLiteral("型号,品牌,年份,封装,数量,备注,询价编码,询价联系人,询价联系电话,期望价,报价编码,报价联系人,"
                          "报价联系电话,报价,备注,操作员,记录时间,修改时间,完成状态,级别");
}

TQuotePriceOutputForm::TQuotePriceOutputForm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::TQuotePriceOutputForm>())
{
    ui->setupUi(this);
    ui->datetime1->setDisplayFormat(QStringLiteral("yyyy/M/d H:mm"));
    ui->datetime2->setDisplayFormat(QStringLiteral("yyyy/M/d H:mm"));
    // A span runs from the start of its first day to the end of its last.
    connect(ui->datetime1, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& v) {
        // Setting the value inside its own change handler would emit the signal again; the blocker
        // prevents that. A pick of 14:20 becomes 0:00 of the same day.
        const QSignalBlocker hold(ui->datetime1);
        ui->datetime1->setDateTime(QDateTime(v.date(), QTime(0, 0)));
    });
    connect(ui->datetime2, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime& v) {
        const QSignalBlocker hold(ui->datetime2);
        // The end shows 23:59, but filter() uses just its day and covers that last minute in full.
        ui->datetime2->setDateTime(QDateTime(v.date(), QTime(23, 59)));
    });
    connect(ui->btnoutput, &QPushButton::clicked, this, &TQuotePriceOutputForm::btnoutputClick);
    connect(ui->btnclose, &QPushButton::clicked, this, &QDialog::reject);
    if (!QuotePriceOutputForm)
        QuotePriceOutputForm = this;
}

TQuotePriceOutputForm::~TQuotePriceOutputForm()
{
    if (QuotePriceOutputForm == this)
        QuotePriceOutputForm = nullptr;
}

// Runs at each showing, so the operator list is read afresh and both boxes return to their first
// entry, while the day span is left as it was.
void TQuotePriceOutputForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->Manbox->clear();
    ui->Manbox->addItem(kAll);
    try {
        ui->Manbox->addItems(BLLAccount().GetUserNameList());
    } catch (const std::exception&) {
        // The pool said why; the list keeps "全部".
    }
    ui->Manbox->setCurrentIndex(0);
    ui->StatusBox->setCurrentIndex(0);
    BllOperateLog().AddLog(QStringLiteral("进入询报价导出窗体"), QString(), QString(), 0, 0);
}

// Collects the conditions as separate parts joined with "and", so any of them can be absent. The
// typed or chosen values travel as bound parameters, not as SQL text.
TQuotePriceOutputForm::Filter TQuotePriceOutputForm::filter() const
{
    Filter f;
    QStringList where;
    // Index 1 selects finished inquiries and index 2 the others; any other index adds no
    // condition. The null test is needed because in SQL "null <> 1" is not true, which would drop
    // inquiries without a state.
    if (ui->StatusBox->currentIndex() == 1)
        where << QStringLiteral("q.Finished = 1");
    else if (ui->StatusBox->currentIndex() == 2)
        where << QStringLiteral("(q.Finished is null or q.Finished <> 1)");
    const QString man = ui->Manbox->currentText().trimmed();
    if (!man.isEmpty() && man != kAll) {
        where << QStringLiteral("q.AddUserName = :man");
        f.params.insert(QStringLiteral("man"), man);
    }
    f.description = QStringLiteral("状态=") + ui->StatusBox->currentText() + QStringLiteral("  操作员=")
        + ui->Manbox->currentText();
    const QDateTime from = ui->datetime1->dateTime();
    const QDateTime to = ui->datetime2->dateTime();
    // Equal values mean no limit on the days. After the change handlers have run, the editors hold
    // 0:00 and 23:59, so choosing the same day in both still gives a span of that one day.
    if (from != to) {
        where << QStringLiteral("q.CreateTime >= :from and q.CreateTime < :to");
        f.params.insert(QStringLiteral("from"), from);
        // The upper bound is midnight after the last day and is excluded, so an inquiry created at
        // 23:59:30 on that day is still exported.
        f.params.insert(QStringLiteral("to"), QDateTime(to.date().addDays(1), QTime(0, 0)));
        f.description += QStringLiteral("  日期范围：") + Formats::formatDate(from.date()) + QLatin1Char(',')
            + Formats::formatDate(to.date());
    }
    // An ordinary user exports only his own inquiries.
    if (CurUserType != 1) {
        where << QStringLiteral("(q.AddUserID = :me or q.UpdateUserID = :me)");
        f.params.insert(QStringLiteral("me"), CurUserID);
    }
    f.where = where.join(QStringLiteral(" and "));
    return f;
}

// Queries first and asks for a file name afterwards, so an empty result ends with a notice before
// any dialog opens. The log entry and the closing message come only after a successful write.
void TQuotePriceOutputForm::btnoutputClick()
{
    const Filter f = filter();
    QString sql = QString::fromUtf8(kSelect);
    if (!f.where.isEmpty())
        sql += QStringLiteral(" where ") + f.where;
    // Keeps the quotes of one inquiry on neighbouring lines, in order of their identity: an
    // inquiry with three quotes gives three lines with the same inquiry columns.
    sql += QStringLiteral(" order by q.QuotePriceID, b.BaoID");
    DbQueryPtr rows;
    try {
        rows = DataModule1->DBOperate->OpenDatasetOrRaise(sql, f.params);
    } catch (const std::exception&) {
        return; // the pool showed why
    }
    // Closes the result on every way out below, including a cancelled dialog and a failed write.
    const auto closeRows = qScopeGuard([&rows] { rows->Close(); });
    if (rows->IsEmpty()) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("没有符合条件的数据"));
        return;
    }

    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("CSV文件 (*.csv)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (platform::showModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = GridCsvExport::csvFileName(dialog.selectedFiles().constFirst());

    GridCsvExport::GridTable table;
    table.header = header().split(QLatin1Char(','));
    table.rowCount = rows->RecordCount();
    const MemDataSet& result = *rows;
    // Builds a line's values when asked, in the order of the select. The lambda refers to the open
    // result, so the table must not be used after this method has closed it.
    table.row = [&result](int r) {
        QStringList values;
        for (int c = 0; c < result.fieldCount(); ++c)
            values << MemDataSet::valueText(result.value(r, c));
        return values;
    };
    QString error;
    if (!GridCsvExport::writeCsv(fileName, table, &error)) {
        platform::messageBox(this, QStringLiteral("提示"),
            QStringLiteral("导出失败：%1\n%2").arg(QDir::toNativeSeparators(fileName), error),
            platform::MsgIcon::Error);
        return;
    }
    BllOperateLog().AddLog(QStringLiteral("询报价导出完毕"), QString(), f.description, 0, 1);
    platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("导出完毕"));
}
