// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_LogUnit.h"

#include "desk/admin/LogUnit.h"

#include "core/Formats.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/GridCsvExport.h"
#include "desk/kit/GridLayout.h"
#include "desk/kit/PagedListModel.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QHeaderView>
#include <QIdentityProxyModel>

// Runs the log search window: a search turns the pickers into a condition on a derived table, a
// paged model reads the matching rows, and a colouring proxy passes them to the grid. The proxy
// keeps row numbers, so a grid row indexes the paged model directly; deleting, exporting and the
// detail box rely on this. A search also remembers its range and user, which the trace of a later
// deletion quotes. Showing the window empties the rows and restores the grid layout; hiding it
// empties them again and saves the layout.
TLogForm* LogForm = nullptr;

namespace
{
const QString kAll = QStringLiteral("所有");
const QString kGridSection = QStringLiteral("LogForm");

QString stamp(const QDateTime& value)
{
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

/// The log rows with the operation type as the screen names it, so that
/// the grid shows and sorts the names.
QString logRows()
{
    // Builds one branch per type, such as " when 0 then '…'", for types 0 to 3; a type outside
    // that range falls to the else branch and shows as blank.
    QString types;
    for (int type = 0; type <= 3; ++type)
        types += QStringLiteral(" when %1 then '%2'").arg(type).arg(BllOperateLog::OperateTypeText(type));
    return QStringLiteral("(select LogID, UserName, CreateTime, OperateName, case OperateType%1 else '' end as "
                          "OperateType, RequestIP, Status, OldData, NewData from OperationLog) logrows")
        .arg(types);
}

// The order must match the Column enum in the header: the constructor takes the widths by that
// index.
QList<TPagedListModel::Column> logColumns()
{
    return { { QStringLiteral("UserName"), QStringLiteral("操作员"), 90 },
        { QStringLiteral("CreateTime"), QStringLiteral("记录时间"), 150 },
        { QStringLiteral("OperateName"), QStringLiteral("标题"), 320 },
        { QStringLiteral("OperateType"), QStringLiteral("操作类型"), 70 },
        { QStringLiteral("RequestIP"), QStringLiteral("自来计算机"), 120 } };
}

QString gridFile()
{
    return platform::inProgramFolder(QStringLiteral("gridfile.ini"));
}

/// Rows that carry details are light green.
class DetailRows : public QIdentityProxyModel
{
public:
    DetailRows(TPagedListModel* rows, QObject* parent)
        : QIdentityProxyModel(parent)
        , m_rows(rows)
    {
        setSourceModel(rows);
    }
    // The colour depends on the row alone, so it spans all columns. Status is no grid column,
    // hence the read by field name from the paged model; all other roles pass through unchanged.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::BackgroundRole && index.isValid())
            return QBrush(MemDataSet::toInteger(m_rows->fieldValue(index.row(), QStringLiteral("Status"))) == 1
                    ? QColor(0xC1, 0xFF, 0xC1)
                    : QColor(Qt::white));
        return QIdentityProxyModel::data(index, role);
    }

private:
    TPagedListModel* m_rows;
};
} // namespace

// m_painted is built from m_rows, so m_rows must stay declared before it in the class. Both have
// the form as parent, which deletes them.
TLogForm::TLogForm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TLogForm>())
    , m_rows(new TPagedListModel(
          logRows(), QStringLiteral("LogID"), QStringLiteral("CreateTime desc, LogID desc"), logColumns(), this))
    , m_painted(new DetailRows(m_rows, this))
{
    ui->setupUi(this);
    // A window with the usual title buttons: the show step maximises it.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Fields read by name though the grid has no column for them: Status for the colour and the
    // double click, the other two for the details.
    m_rows->setExtraFields({ QStringLiteral("Status"), QStringLiteral("OldData"), QStringLiteral("NewData") });
    ui->DBGridEh1->setModel(m_painted);
    for (int c = 0; c < ColumnCount; ++c)
        ui->DBGridEh1->setColumnWidth(c, m_rows->columns().at(c).width);
    // Sorted by the database; no column until the user clicks a title.
    ui->DBGridEh1->setSortingEnabled(true);
    ui->DBGridEh1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(ui->btnFind, &QPushButton::clicked, this, &TLogForm::btnFindClick);
    connect(ui->btndelete, &QPushButton::clicked, this, &TLogForm::btndeleteClick);
    connect(ui->btnoutput, &QPushButton::clicked, this, &TLogForm::btnoutputClick);
    connect(ui->DBGridEh1, &QTableView::doubleClicked, this, &TLogForm::DBGridEh1DblClick);
    // Only the first form alive takes the global pointer, and the destructor clears it only if it
    // still points to that form.
    if (!LogForm)
        LogForm = this;
}

TLogForm::~TLogForm()
{
    if (LogForm == this)
        LogForm = nullptr;
}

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
    // Entry 0 stands for all users; btnFindClick filters by name only for an index above 0.
    ui->cbbUser->setCurrentIndex(0);
    const QDateTime now = platform::now();
    ui->datetime1->setDateTime(now.addDays(-7));
    ui->datetime2->setDateTime(QDateTime(now.date(), QTime(23, 59)));
    CloseQuery();
    const GridLayout::Sort sort
        = GridLayout::restore(ui->DBGridEh1, m_rows->fields(), m_hiddenWidths, gridFile(), kGridSection);
    ui->DBGridEh1->horizontalHeader()->setSortIndicator(sort.column, sort.order);
}

void TLogForm::hideEvent(QHideEvent* event)
{
    CloseQuery();
    const QHeaderView* header = ui->DBGridEh1->horizontalHeader();
    QList<int> widths;
    // The widths from the column definitions go along with the current ones held by the grid.
    for (const TPagedListModel::Column& c : m_rows->columns())
        widths << c.width;
    GridLayout::save(ui->DBGridEh1, m_rows->fields(), widths, m_hiddenWidths,
        { header->sortIndicatorSection(), header->sortIndicatorOrder() }, gridFile(), kGridSection);
    TbaseDialog::hideEvent(event);
}

void TLogForm::CloseQuery()
{
    m_rows->close();
}

QString TLogForm::detailText(const QString& oldData, const QString& newData)
{
    // Trimming serves the blank test only; the text itself keeps its outer spaces. "a;b" comes out
    // as two lines.
    QString text = oldData.trimmed().isEmpty() ? newData : oldData;
    return text.replace(QLatin1Char(';'), QLatin1Char('\n'));
}

// Returns the stored text with its semicolons; only detailText breaks it into lines.
QString TLogForm::details(int row) const
{
    const QString oldData = m_rows->fieldText(row, QStringLiteral("OldData"));
    return oldData.trimmed().isEmpty() ? m_rows->fieldText(row, QStringLiteral("NewData")) : oldData;
}

void TLogForm::btnFindClick()
{
    // The end picker's minute is included whole (23:59 takes in 23:59:59).
    QDateTime before = ui->datetime2->dateTime();
    // Drops the seconds before the minute is added: 10:15:40 becomes 10:15:00, then the exclusive
    // bound 10:16:00. Without this, part of the next minute would be let in.
    before.setTime(QTime(before.time().hour(), before.time().minute()));
    m_from = ui->datetime1->dateTime();
    m_before = before.addSecs(60);
    // Kept apart from the combo box, which may be changed after the search; empty means all users.
    m_user = ui->cbbUser->currentIndex() > 0 ? ui->cbbUser->currentText() : QString();
    SqlParams params { { QStringLiteral("from"), m_from }, { QStringLiteral("before"), m_before } };
    QString condition = QStringLiteral("CreateTime >= :from and CreateTime < :before");
    if (!m_user.isEmpty()) {
        condition += QStringLiteral(" and UserName = :name");
        params.insert(QStringLiteral("name"), m_user);
    }
    m_rows->open(condition, params);
}

void TLogForm::DBGridEh1DblClick(const QModelIndex& index)
{
    if (!index.isValid() || MemDataSet::toInteger(m_rows->fieldValue(index.row(), QStringLiteral("Status"))) != 1)
        return;
    // details() has already chosen between old and new data, so the second argument stays empty.
    platform::messageBox(
        this, QStringLiteral("日志详情"), detailText(details(index.row()), QString()), platform::MsgIcon::Information);
}

void TLogForm::btndeleteClick()
{
    if (platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("确定要删除吗？"),
            platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    const QModelIndexList selected = ui->DBGridEh1->selectionModel()->selectedRows();
    if (!m_rows->isOpen() || m_rows->rowCount() == 0 || selected.isEmpty())
        return;
    QList<int> ids;
    // Both times start invalid, so the first selected row sets both and later rows can only widen
    // the span. They are gathered before the deletion, while the rows can still be read.
    QDateTime earliest;
    QDateTime latest;
    for (const QModelIndex& index : selected) {
        ids << MemDataSet::toInteger(m_rows->fieldValue(index.row(), QStringLiteral("LogID")));
        const QDateTime time = MemDataSet::toDateTime(m_rows->fieldValue(index.row(), QStringLiteral("CreateTime")));
        if (!earliest.isValid() || time < earliest)
            earliest = time;
        if (!latest.isValid() || time > latest)
            latest = time;
    }
    const int deleted = BllOperateLog().DelLogs(ids);
    // A negative result means failure: nothing is logged and the grid stays as it was.
    if (deleted < 0) {
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("删除失败"), platform::MsgIcon::Error);
        return;
    }
    // Deleting audit rows leaves its own trace: how many went, of which
    // time span, out of which search.
    const QString text = QStringLiteral("删除日志%1条;记录时间：%2 至 %3;查询范围：%4 至 %5;操作人：%6")
                             .arg(deleted)
                             .arg(stamp(earliest), stamp(latest), stamp(m_from), stamp(m_before.addSecs(-1)),
                                 m_user.isEmpty() ? kAll : m_user);
    // Logged before the rows are read again, so the new row can appear if it falls within the
    // search. The end shown is one second before the exclusive bound: 00:00:00 reads as 23:59:59
    // of the day before.
    BllOperateLog().AddLog(QStringLiteral("删除日志"), QString(), text, 3, 1);
    m_rows->reopen();
}

void TLogForm::btnoutputClick()
{
    // Tests the size of the whole result, not the number of rows read so far.
    if (!m_rows->isOpen() || m_rows->totalRows() == 0)
        return;
    // Every row of the result goes into the file, not only those read so far.
    m_rows->fetchAll();
    GridCsvExport::GridTable table = GridCsvExport::tableOf(ui->DBGridEh1);
    table.header << QStringLiteral("详情");
    // The row function is copied before it is replaced; the new one calls the copy and appends the
    // details, matching the added header. Calling table.row itself would recurse without end.
    const auto fields = table.row;
    // Every row of the grid is a log row, in the grid's order.
    table.row = [fields, this](int i) { return fields(i) << details(i); };
    // The log screen writes no log row of its export.
    if (GridCsvExport::exportTableFile(this, ui->DBGridEh1, table, QStringLiteral("CSV文件 (*.csv)")))
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("导出完毕"));
}
