// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_LogUnit.h"

#include "desk/LogUnit.h"

#include "core/DBModal.h"
#include "core/Formats.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "desk/GridCsvExport.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <algorithm>

// Points to the first form constructed while it was null, and is cleared when that same form is
// destroyed.
TLogForm* LogForm = nullptr;

namespace
{
// First entry of the user list, and the name the deletion trace gives for a search without a user.
const QString kAll = QStringLiteral("所有");
// The first cell of a row also carries the LogID, status, detail and time roles, so this number
// must differ from theirs.
constexpr int SortRole = Qt::UserRole + 10;

// An invalid time gives an empty string.
QString stamp(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
} // namespace

TLogForm::TLogForm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TLogForm>())
    , m_model(new QStandardItemModel(0, ColumnCount, this))
    , m_sorted(new QSortFilterProxyModel(this))
{
    ui->setupUi(this);
    // A window with the usual title buttons: the show step maximises it.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // These pairs must keep the order of the texts array in btnFindClick(), because the same
    // column number indexes both. The first name is stored in the header for the CSV export, the
    // second is shown.
    const std::pair<const char*, const char*> columns[] = { { "UserName", "操作员" }, { "CreateTime", "记录时间" },
        { "OperateName", "标题" }, { "OperateType", "操作类型" }, { "RequestIP", "自来计算机" } };
    for (int c = 0; c < ColumnCount; ++c) {
        m_model->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(columns[c].second));
        m_model->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(columns[c].first), GridCsvExport::FieldNameRole);
    }
    m_sorted->setSourceModel(m_model);
    // Sorting uses a separate value, so that times are compared as times and not as displayed
    // text.
    m_sorted->setSortRole(SortRole);
    ui->DBGridEh1->setModel(m_sorted);
    ui->DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    ui->DBGridEh1->setColumnWidth(ColOperateName, 320);
    ui->DBGridEh1->setColumnWidth(ColCreateTime, 150);
    connect(ui->btnFind, &QPushButton::clicked, this, &TLogForm::btnFindClick);
    connect(ui->btndelete, &QPushButton::clicked, this, &TLogForm::btndeleteClick);
    connect(ui->btnoutput, &QPushButton::clicked, this, &TLogForm::btnoutputClick);
    connect(ui->DBGridEh1, &QTableView::doubleClicked, this, &TLogForm::DBGridEh1DblClick);
    if (!LogForm)
        LogForm = this;
}

TLogForm::~TLogForm()
{
    if (LogForm == this)
        LogForm = nullptr;
}

// Resets the search each time the form is shown: all users, from seven days ago at the present
// time of day until today 23:59. The grid starts empty, and rows are loaded only by
// btnFindClick().
void TLogForm::FormShow()
{
    TbaseDialog::FormShow();
    ui->cbbUser->clear();
    ui->cbbUser->addItem(kAll);
    try {
        ui->cbbUser->addItems(BLLAccount().GetUserNameList());
    } catch (const std::exception&) {
        // the pool showed why; the list offers all users only
    }
    ui->cbbUser->setCurrentIndex(0);
    const QDateTime now = platform::now();
    ui->datetime1->setDateTime(now.addDays(-7));
    ui->datetime2->setDateTime(QDateTime(now.date(), QTime(23, 59)));
    CloseQuery();
}

// The rows are dropped on hiding, so a closed form does not hold on to the log data.
void TLogForm::hideEvent(QHideEvent* event)
{
    CloseQuery();
    TbaseDialog::hideEvent(event);
}

// Removes the rows only; the column headers set in the constructor stay.
void TLogForm::CloseQuery()
{
    m_model->removeRows(0, m_model->rowCount());
}

// The old data wins unless it is blank. With old data empty and new data "a=1;b=2", the result is
// two lines, a=1 and b=2.
QString TLogForm::detailText(const QString& oldData, const QString& newData)
{
    QString text = oldData.trimmed().isEmpty() ? newData : oldData;
    return text.replace(QLatin1Char(';'), QLatin1Char('\n'));
}

void TLogForm::btnFindClick()
{
    // Cleared before anything can fail, so a search without a pool or with a failed query leaves
    // an empty grid and not the rows of the search before.
    CloseQuery();
    TBaseDbMrg* pool = CurrentPool();
    if (!pool)
        return;
    // The end picker's minute is included whole (23:59 takes in 23:59:59).
    QDateTime before = ui->datetime2->dateTime();
    // Cuts the seconds off: 10:15:40 becomes 10:15:00, and the limit one minute later, 10:16:00,
    // is itself excluded by the query.
    before.setTime(QTime(before.time().hour(), before.time().minute()));
    // The limits and the user are kept in members because btndeleteClick() reports the search that
    // filled the grid, even if the pickers have been changed since.
    m_from = ui->datetime1->dateTime();
    m_before = before.addSecs(60);
    m_user = ui->cbbUser->currentIndex() > 0 ? ui->cbbUser->currentText() : QString();
    SqlParams params { { QStringLiteral("from"), m_from }, { QStringLiteral("before"), m_before } };
    QString sql = QStringLiteral("select LogGUID, LogID, UserID, UserName, CreateTime, OperateName, OldData, NewData, "
                                 "OperateType, RequestIP, Status from OperationLog "
                                 "where CreateTime >= :from and CreateTime < :before");
    // The name travels as a parameter, so quotes in it cannot break the statement.
    if (!m_user.isEmpty()) {
        sql += QStringLiteral(" and UserName = :name");
        params.insert(QStringLiteral("name"), m_user);
    }
    // LogID settles the order of rows with the same time.
    sql += QStringLiteral(" order by CreateTime desc, LogID desc");
    DbQueryPtr q = pool->OpenDataset(sql, params);
    if (!q->Active())
        return;
    const QBrush detailed { QColor(0xC1, 0xFF, 0xC1) };
    const QBrush plain { QColor(Qt::white) };
    // Column -1 switches the proxy's sorting off, so the new rows appear in the order of the
    // query, newest first.
    m_sorted->sort(-1);
    for (q->First(); !q->Eof(); q->Next()) {
        const QDateTime time = q->AsDateTime(QStringLiteral("CreateTime"));
        const int status = q->AsInteger(QStringLiteral("Status"));
        const QString texts[ColumnCount] = { q->AsString(QStringLiteral("UserName")), Formats::formatDateTime(time),
            q->AsString(QStringLiteral("OperateName")),
            BllOperateLog::OperateTypeText(q->AsInteger(QStringLiteral("OperateType"))),
            q->AsString(QStringLiteral("RequestIP")) };
        QList<QStandardItem*> cells;
        for (int c = 0; c < ColumnCount; ++c) {
            auto* cell = new QStandardItem(texts[c]);
            cell->setData(c == ColCreateTime ? QVariant(time) : QVariant(texts[c]), SortRole);
            // Green marks the rows with status 1, the ones DBGridEh1DblClick() opens.
            cell->setBackground(status == 1 ? detailed : plain);
            cells << cell;
        }
        const QString oldData = q->AsString(QStringLiteral("OldData"));
        const QString newData = q->AsString(QStringLiteral("NewData"));
        // The values that belong to the whole row sit in its first cell, where the double click,
        // delete and export code look them up. The detail keeps its semicolons here; they become
        // line breaks only for the message box.
        cells[0]->setData(q->AsInteger(QStringLiteral("LogID")), LogIDRole);
        cells[0]->setData(status, StatusRole);
        cells[0]->setData(oldData.trimmed().isEmpty() ? newData : oldData, DetailRole);
        cells[0]->setData(time, TimeRole);
        m_model->appendRow(cells);
    }
    q->Close();
}

void TLogForm::DBGridEh1DblClick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Whichever cell was clicked, the row's data is in column 0. The index is a proxy index, so it
    // goes through m_sorted and not m_model.
    const QModelIndex first = m_sorted->index(index.row(), 0);
    if (first.data(StatusRole).toInt() != 1)
        return;
    QString text = first.data(DetailRole).toString();
    platform::messageBox(this, QStringLiteral("日志详情"), text.replace(QLatin1Char(';'), QLatin1Char('\n')),
        platform::MsgIcon::Information);
}

// Deletes the selected rows after a confirmation, records the deletion as a log entry of its own
// and then searches again. Ids and times are collected before the deletion, since the trace still
// needs them afterwards.
void TLogForm::btndeleteClick()
{
    if (platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("确定要删除吗？"),
            platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    const QModelIndexList selected = ui->DBGridEh1->selectionModel()->selectedRows();
    if (m_model->rowCount() == 0 || selected.isEmpty())
        return;
    QList<int> ids;
    QDateTime earliest;
    QDateTime latest;
    // The selection can be in any order, so the earliest and latest times are found by comparison.
    // An invalid time means none has been taken yet.
    for (const QModelIndex& index : selected) {
        const QModelIndex first = m_sorted->index(index.row(), 0);
        ids << first.data(LogIDRole).toInt();
        const QDateTime time = first.data(TimeRole).toDateTime();
        if (!earliest.isValid() || time < earliest)
            earliest = time;
        if (!latest.isValid() || time > latest)
            latest = time;
    }
    const int deleted = BllOperateLog().DelLogs(ids);
    // A negative result means failure: no trace is written and the grid stays as it is.
    if (deleted < 0) {
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("删除失败"), platform::MsgIcon::Error);
        return;
    }
    // Deleting audit rows leaves its own trace: how many went, of which
    // time span, out of which search.
    const QString details = QStringLiteral("删除日志%1条;记录时间：%2 至 %3;查询范围：%4 至 %5;操作人：%6")
                                .arg(deleted)
                                .arg(stamp(earliest), stamp(latest), stamp(m_from), stamp(m_before.addSecs(-1)),
                                    m_user.isEmpty() ? kAll : m_user);
    // The trace shows m_before less one second, because that limit is excluded: a search up to
    // 23:59 reads 23:59:59 and not midnight of the next day.
    BllOperateLog().AddLog(QStringLiteral("删除日志"), QString(), details, 3, 1);
    // Runs the search again with what the pickers hold now, which also replaces m_from, m_before
    // and m_user.
    btnFindClick();
}

void TLogForm::btnoutputClick()
{
    GridCsvExport::GridTable table = GridCsvExport::tableOf(ui->DBGridEh1);
    if (table.rowCount == 0)
        return;
    // The added heading and the value appended to each row below belong together; one without the
    // other would shift the columns of the file.
    table.header << QStringLiteral("详情");
    // Copied first because table.row is replaced by a function that calls the old one; calling
    // table.row itself there would never end.
    const auto fields = table.row;
    // Every row of the grid is a log row, in the grid's order.
    table.row = [fields, this](int i) { return fields(i) << m_sorted->index(i, 0).data(DetailRole).toString(); };
    // The log screen writes no log row of its export.
    if (GridCsvExport::exportTableFile(this, ui->DBGridEh1, table, QStringLiteral("CSV文件 (*.csv)")))
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("导出完毕"));
}
