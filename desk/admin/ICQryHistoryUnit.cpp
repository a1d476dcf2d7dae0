// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_ICQryHistoryUnit.h"

#include "desk/admin/ICQryHistoryUnit.h"

#include "core/Formats.h"
#include "core/bll/AccountUnit.h"
#include "core/db/DBModal.h"
#include "platform/Clock.h"

TFrmICQryHistory* FrmICQryHistory = nullptr;

namespace
{
const QString kAll = QStringLiteral("全部");
}

TFrmICQryHistory::TFrmICQryHistory(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TFrmICQryHistory>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    TExcelGrid* grid = ui->ExcelGrid1;
    grid->Columns().BeginUpdate();
    grid->Columns().Clear();
    const std::pair<const char*, int> columns[] = { { "时间", 118 }, { "型号", 128 }, { "查询人", 108 } };
    for (const auto& [title, width] : columns) {
        TColumn* c = grid->Columns().Add();
        c->setTitle(QString::fromUtf8(title));
        c->setWidth(width);
        c->setReadOnly(true);
    }
    grid->Columns().EndUpdate();
    grid->setGutterKind(gkNumber);
    grid->setReadOnly(true);
    grid->setRowCount(0);
    connect(ui->btnQry, &QPushButton::clicked, this, &TFrmICQryHistory::btnQryClick);
    if (!FrmICQryHistory)
        FrmICQryHistory = this;
}

TFrmICQryHistory::~TFrmICQryHistory()
{
    if (FrmICQryHistory == this)
        FrmICQryHistory = nullptr;
}

void TFrmICQryHistory::FormShow()
{
    ui->cbbuses->clear();
    ui->cbbuses->addItem(kAll);
    try {
        ui->cbbuses->addItems(BLLAccount().GetUserNameList());
    } catch (const std::exception&) {
        // the pool showed why; the list offers all users only
    }
    if (!defaultusername.isEmpty()) {
        int index = ui->cbbuses->findText(defaultusername, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        // A disabled account is not among the active ones: it is offered
        // anyway, so that its history is what the search shows.
        if (index < 0) {
            ui->cbbuses->addItem(defaultusername);
            index = ui->cbbuses->count() - 1;
        }
        ui->cbbuses->setCurrentIndex(index);
    }
    const QDateTime now = platform::now();
    ui->startdate->setDate(now.date().addDays(-14));
    ui->enddate->setDate(now.date());
    TbaseDialog::FormShow();
}

void TFrmICQryHistory::btnQryClick()
{
    TExcelGrid* grid = ui->ExcelGrid1;
    grid->setRowCount(0);
    TBaseDbMrg* pool = CurrentPool();
    if (!pool)
        return;
    // Whole days: from the start day's beginning to the end of the end day,
    // so searches made after the screen was shown today are found.
    SqlParams params { { QStringLiteral("from"), ui->startdate->date().startOfDay() },
        { QStringLiteral("before"), ui->enddate->date().addDays(1).startOfDay() } };
    QString sql = QStringLiteral("select Createtime, QryKeyWord, AddUserID, AddUserName from ICHistory "
                                 "where Createtime >= :from and Createtime < :before");
    const int chosen = ui->cbbuses->currentIndex();
    if (chosen > 0) {
        sql += QStringLiteral(" and AddUserName = :name");
        params.insert(QStringLiteral("name"), ui->cbbuses->currentText());
    }
    sql += QStringLiteral(" order by Createtime");
    DbQueryPtr q = pool->OpenDataset(sql, params);
    if (!q->Active())
        return;
    grid->setRowCount(q->RecordCount());
    int row = 0;
    for (q->First(); !q->Eof(); q->Next(), ++row) {
        grid->setCells(0, row, Formats::formatDateTime(q->AsDateTime(QStringLiteral("Createtime"))));
        grid->setCells(1, row, q->AsString(QStringLiteral("QryKeyWord")));
        grid->setCells(2, row, q->AsString(QStringLiteral("AddUserName")));
    }
    q->Close();
}
