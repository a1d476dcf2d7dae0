// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Stock_WarnUnit.h"

#include "desk/stock/Stock_WarnUnit.h"

#include "controls/ExcelGrid.h"
#include "core/Utils.h"
#include "core/bll/BllText.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "desk/kit/StockEntryGrid.h"
#include "platform/MessageBox.h"

// Edits the warning quantities of a set of stock lines and stores them together. Grid rows and
// Oldlist entries belong together by index alone, so the opener must fill both in the same order
// and nothing may reorder one without the other. SaveBtnClick reads all levels, locks the part
// numbers, writes the levels in one batch, logs the change and closes the dialog.
TStock_WarnForm* Stock_WarnForm = nullptr;

TStock_WarnForm::TStock_WarnForm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TStock_WarnForm>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // The titles follow the Column enum: 预警数量 is the fifth, index 4, which is ColWarn. A title
    // inserted before it needs the enum changed as well.
    StockEntryGrid::setColumns(ui->ExcelGrid1,
        { QStringLiteral("型号*"), QStringLiteral("品牌"), QStringLiteral("封装"), QStringLiteral("数量"),
            QStringLiteral("预警数量"), QStringLiteral("年份"), QStringLiteral("包装"), QStringLiteral("进价"),
            QStringLiteral("定价"), QStringLiteral("单位"), QStringLiteral("位置"), QStringLiteral("Mark"),
            QStringLiteral("供应商编码") });
    for (int c = 0; c < ui->ExcelGrid1->ColCount(); ++c) {
        if (c == ColWarn)
            continue;
        ui->ExcelGrid1->Columns()[c]->setReadOnly(true);
        ui->ExcelGrid1->Columns()[c]->setColor(QColor(0xF0, 0xF0, 0xF0));
    }
    StockEntryGrid::filterNumbers(ui->ExcelGrid1, { ColWarn });
    connect(ui->SaveBtn, &QPushButton::clicked, this, &TStock_WarnForm::SaveBtnClick);
    if (!Stock_WarnForm)
        Stock_WarnForm = this;
}

TStock_WarnForm::~TStock_WarnForm()
{
    if (Stock_WarnForm == this)
        Stock_WarnForm = nullptr;
}

TExcelGrid* TStock_WarnForm::ExcelGrid1() const
{
    return ui->ExcelGrid1;
}

// Accepting and rejecting both end here, so Oldlist must be filled again before the dialog is next
// used.
void TStock_WarnForm::done(int result)
{
    Oldlist.clear();
    TbaseDialog::done(result);
}

void TStock_WarnForm::SaveBtnClick()
{
    if (platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("请问您确定要保存吗?"),
            platform::MsgIcon::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    TExcelGrid* g = ui->ExcelGrid1;
    // Every row is read first: one that is no number stops the save before
    // anything is stored.
    QList<double> levels;
    QString description;
    // Bounded by the grid and by Oldlist, so levels never grows longer than Oldlist and the loops
    // below can use one index for both.
    for (int r = 0; r < g->RowCount() && r < Oldlist.size(); ++r) {
        const QString text = g->Cells(ColWarn, r).trimmed();
        if (!text.isEmpty() && !IsFloatStr(text)) {
            platform::messageBox(this, QStringLiteral("提示"),
                QStringLiteral("第%1行的预警数量“%2”不是数字，未保存任何记录").arg(r + 1).arg(text),
                platform::MsgIcon::Warning);
            return;
        }
        // A blank cell counts as level 0, while the log text keeps it blank.
        levels << (text.isEmpty() ? 0.0 : text.toDouble());
        description += QStringLiteral("型号") + g->Cells(ColModel, r) + QStringLiteral("品牌")
            + g->Cells(ColProductor, r) + QStringLiteral("封装") + g->Cells(ColPackage, r) + QStringLiteral("预警数量")
            + text + QLatin1Char(';');
    }
    {
        // A level another user set since the query read it is not
        // overwritten: the save is refused whole.
        StockEntryGrid::Batch batch;
        QStringList parts;
        for (const TModelsimpleIC& line : Oldlist)
            parts << line.PModel;
        // The locks are asked for only in an active batch and before the first level is written.
        bool ok = batch.active() && BllSimpleIC::LockPartNumbers(parts);
        bool stale = false;
        // The first level that cannot be set ends the loop, and stale then tells whether a change
        // by another user was the cause.
        for (qsizetype i = 0; ok && i < levels.size(); ++i)
            ok = BllSimpleIC::SetWarnCountAsRead(Oldlist[i], levels[i], &stale);
        // On failure the dialog stays open and Oldlist keeps the levels as they were read; they
        // are replaced only after the commit.
        if (!ok || !batch.commit()) {
            platform::messageBox(this, QStringLiteral("失败"),
                stale ? BllText::staleCopyText() : QStringLiteral("保存失败：预警数量未能保存"), platform::MsgIcon::Error);
            return;
        }
        for (qsizetype i = 0; i < levels.size(); ++i)
            Oldlist[i].WarnQuantity = levels[i];
    }
    BllOperateLog().AddLog(QStringLiteral("设置库存预警"), QString(), description, 0, 1);
    platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("预警设置成功"));
    accept();
}
