// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_QuotePriceQryUnit.h"

#include "trading/inquiries/QuotePriceQryUnit.h"

#include "core/Errors.h"
#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/bll/QuotePriceUnit.h"
#include "core/db/DBModal.h"
#include "core/db/SqlDialect.h"
#include "desk/kit/GridLayout.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/StockQryGrid.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "trading/inquiries/QuoteAgainUnit.h"
#include "trading/inquiries/QuotePriceListModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

// Searches stored inquiries and shows them in a sortable table, where one quoted inquiry at a time
// can be opened to show its quotes. A find or a single-key load goes through openList into the
// ADOQuery1 model, and showCount reports the result. An opened inquiry adds a detail row to the
// grid, so grid rows and data rows differ, and actions translate through dataRow or gridRow before
// reading a record. The quotes of the opened inquiry sit in m_quotes, which has to be emptied or
// reread whenever the list or the opened row changes. Quoting, adding and making a sales order are
// handed to other screens.
TQuotePriceQryForm* QuotePriceQryForm = nullptr;

namespace
{

// Saving and restoring the column layout must use the same section name, or a saved layout is not
// found again.
const QString kGridSection = QStringLiteral("Quotepriceqry");

// A function and not a constant, so the program folder is asked for when the layout is read or
// written and not during static initialisation.
QString gridFile()
{
    return platform::inProgramFolder(QStringLiteral("gridfile.ini"));
}

/// A quote's remark in the cell beside its delete button: the whole text
/// while the cell has room for it, else cut with "…" (the whole text in its
/// tool tip), never running under the button.
class RemarkLabel : public QLabel
{
public:
    // The whole text is kept in m_text because resizeEvent overwrites the label's own text with
    // the cut one.
    RemarkLabel(const QString& text, QWidget* parent)
        : QLabel(text, parent)
        , m_text(text)
    {
        setToolTip(text);
    }
    // A minimum width of zero lets the layout make the label narrower than its text. With QLabel's
    // own minimum the text would claim its full width and push against the button.
    [[nodiscard]] QSize minimumSizeHint() const override { return { 0, QLabel::minimumSizeHint().height() }; }
    // Measures the whole remark and not the text now displayed. Otherwise a label that was cut
    // once would ask for the cut width and could not grow back.
    [[nodiscard]] QSize sizeHint() const override
    {
        const QMargins m = contentsMargins();
        return { fontMetrics().horizontalAdvance(m_text) + m.left() + m.right() + 2 * margin(),
            QLabel::sizeHint().height() };
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Each cut starts from the whole text, so widening the column brings back words that a
        // narrower one had dropped.
        setText(fontMetrics().elidedText(m_text, Qt::ElideRight, contentsRect().width() - 2 * margin()));
    }

private:
    QString m_text;
};

/// The remark column is as wide as its longest remark with the button
/// beside it, within these bounds.
constexpr int kRemarkMinWidth = 160;
constexpr int kRemarkMaxWidth = 400;

// A dialog is run by the platform helper. Any other widget is made application modal and shown,
// and in that case the call returns at once. A null screen is ignored, so callers may pass on a
// screen that could not be opened.
void showModal(QWidget* screen)
{
    if (auto* dialog = qobject_cast<QDialog*>(screen)) {
        platform::showModal(dialog);
    } else if (screen) {
        // Modality has to be set before show(), as it has no effect on a window that is already
        // visible.
        screen->setWindowModality(Qt::ApplicationModal);
        screen->show();
    }
}

// The typed text is escaped first and the wildcard added afterwards, so a % typed by the user is
// matched as a character. The condition that uses the result must name the same escape character.
QString likeStart(const QString& text)
{
    return SqlDialect::escapeLike(text) + QLatin1Char('%');
}

QString likeAnywhere(const QString& text)
{
    return QLatin1Char('%') + SqlDialect::escapeLike(text) + QLatin1Char('%');
}

} // namespace

// Builds the table and connects the controls. The operator names, today's date and the saved
// layout wait for FormShow, which can run those steps again for another user.
TQuotePriceQryForm::TQuotePriceQryForm(QWidget* parent)
    : Tbaseform(parent)
    , ui(std::make_unique<Ui::TQuotePriceQryForm>())
{
    ui->setupUi(this);
    ADOQuery1 = new TQuotePriceListModel(this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    QTableView* g = ui->quotegrid;
    g->setModel(ADOQuery1);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::ExtendedSelection);
    g->horizontalHeader()->setSectionsMovable(true);
    g->horizontalHeader()->setSortIndicatorShown(true);
    // Column -1 shows no sort arrow until the user sorts or a saved sort is restored.
    g->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    g->verticalHeader()->setDefaultSectionSize(22);
    for (int c = 0; c < TQuotePriceListModel::ColumnCount; ++c)
        g->setColumnWidth(c, TQuotePriceListModel::columnInfo(c).width);
    // Clicking a new column sorts ascending, and clicking the same one again flips the order:
    // ascending, descending, ascending. The arrow is set by hand because the view's own sorting is
    // not switched on.
    connect(g->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const bool same = ADOQuery1->sortColumn() == column;
        const Qt::SortOrder order
            = same && ADOQuery1->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        ui->quotegrid->horizontalHeader()->setSortIndicator(column, order);
        if (!ADOQuery1->sortByColumn(column, order) && !ADOQuery1->lastError().isEmpty())
            platform::messageBox(this, QStringLiteral("错误"),
                PlainDbError(DbErrorText(DbError(ADOQuery1->lastError()))), platform::MsgIcon::Error);
        showCount();
    });
    // The row header counts grid rows, including an open detail row. dataRow turns the number into
    // an inquiry, and a negative result is ignored.
    connect(g->verticalHeader(), &QHeaderView::sectionClicked, this, [this](int row) {
        const int inquiry = ADOQuery1->dataRow(row);
        if (inquiry >= 0)
            toggleDetails(inquiry);
    });
    connect(g, &QTableView::doubleClicked, this, &TQuotePriceQryForm::quotegridDblClick);
    // Spans belong to the view and outlive a model reset. Left in place, the detail row's span
    // would stretch across an ordinary inquiry of the new list.
    connect(ADOQuery1, &QAbstractItemModel::modelReset, this, [this] { ui->quotegrid->clearSpans(); });
    // A large search shows its first rows before its count.
    connect(ADOQuery1, &TQuotePriceListModel::counted, this, &TQuotePriceQryForm::showCount);

    // Set before the signals are connected, so datetime1Change does not run yet. FormShow later
    // changes only the time of this field, so the date stays until the user picks another.
    ui->datetime1->setDateTime(QDateTime(QDate(2010, 4, 26), QTime(0, 0)));
    connect(ui->datetime1, &QDateTimeEdit::dateTimeChanged, this, &TQuotePriceQryForm::datetime1Change);
    connect(ui->datetime2, &QDateTimeEdit::dateTimeChanged, this, &TQuotePriceQryForm::datetime2Change);
    // The two text fields are watched so that Enter in them starts the search; see eventFilter.
    ui->edtProductor->installEventFilter(this);
    ui->EdtQuoteTarget->installEventFilter(this);
    connect(ui->BtnFind, &QPushButton::clicked, this, &TQuotePriceQryForm::BtnFindClick);
    connect(ui->btnmodify, &QPushButton::clicked, this, &TQuotePriceQryForm::btnmodifyClick);
    connect(ui->btnadd, &QPushButton::clicked, this, &TQuotePriceQryForm::btnaddClick);
    connect(ui->btnreset, &QPushButton::clicked, this, &TQuotePriceQryForm::btnresetClick);
    connect(ui->BtnDel, &QPushButton::clicked, this, &TQuotePriceQryForm::BtnDelClick);
    connect(ui->btnsellorder, &QPushButton::clicked, this, &TQuotePriceQryForm::btnsellorderClick);
    if (!QuotePriceQryForm)
        QuotePriceQryForm = this;
}

TQuotePriceQryForm::~TQuotePriceQryForm()
{
    // The column layout the user left is the one the next start shows.
    ADOQuery1->close();
    // Runs in the destructor body because it reads the table and the model, both of which are
    // destroyed after the body ends.
    saveLayout();
    if (QuotePriceQryForm == this)
        QuotePriceQryForm = nullptr;
}

QTableView* TQuotePriceQryForm::grid() const
{
    return ui->quotegrid;
}

void TQuotePriceQryForm::FormShow()
{
    // The screen's own steps run when it first appears and after a change
    // of operator; a tab shown again keeps its list.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // The list is emptied first because this block runs again after a change of operator.
        // \"全部\" must stay at index 0: BtnFindClick takes index 0 to mean no filter by person.
        ui->cbbperson->clear();
        ui->cbbperson->addItem(QStringLiteral("全部"));
        try {
            ui->cbbperson->addItems(BLLAccount().GetUserNameList());
        } catch (const std::exception&) {
            // The pool showed its box; the list offers "全部" alone.
        }
        ui->cbbperson->setCurrentIndex(0);
        {
            // Both fields are silenced while their values are set, so the change handlers do not
            // run in the middle of it.
            const QSignalBlocker quiet1(ui->datetime1);
            const QSignalBlocker quiet2(ui->datetime2);
            ui->datetime2->setDate(platform::now().date());
            ui->datetime1->setTime(QTime(0, 0));
            ui->datetime2->setTime(QTime(23, 59));
        }
        BllOperateLog().AddLog(QStringLiteral("进入询报价查询窗口"), QString(), QString(), 0, 0);
        restoreLayout();
        showCount();
    }
    Tbaseform::FormShow();
}

// Drops the list and the quotes, then clears m_shownOnce so that FormShow repeats its first-time
// steps. A visible screen does so at once, a hidden one when it is next shown.
void TQuotePriceQryForm::OperatorChanged()
{
    // The rows were read for the previous user: the new one finds again.
    ADOQuery1->close();
    m_quotes = MemDataSet();
    showCount();
    m_shownOnce = false;
    if (isVisible())
        FormShow();
}

// Enter does what the find button does, but only while that button is enabled. Returning true
// consumes the key, so nothing else reacts to it; other keys take the normal way.
bool TQuotePriceQryForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == ui->edtProductor || watched == ui->EdtQuoteTarget) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ui->BtnFind->isEnabled()) {
            BtnFindClick();
            return true;
        }
    }
    return Tbaseform::eventFilter(watched, event);
}

// Keeps the range on whole days, from 0:00 to 23:59. Only this field's signal is blocked, so
// changing the other field may run datetime2Change. That handler blocks its own field in turn, and
// the chain ends there.
void TQuotePriceQryForm::datetime1Change()
{
    const QSignalBlocker quiet(ui->datetime1);
    ui->datetime1->setTime(QTime(0, 0));
    ui->datetime2->setTime(QTime(23, 59));
}

void TQuotePriceQryForm::datetime2Change()
{
    const QSignalBlocker quiet(ui->datetime2);
    ui->datetime1->setTime(QTime(0, 0));
    ui->datetime2->setTime(QTime(23, 59));
}

// A closed list counts as 0 records.
void TQuotePriceQryForm::showCount()
{
    if (ADOQuery1->isOpen() && ADOQuery1->counting())
        return; // the count comes with counted()
    ui->lblcount->setText(QStringLiteral("记录条数:%1").arg(ADOQuery1->isOpen() ? ADOQuery1->dataRowCount() : 0));
}

// The way both searches fill the list. The quotes go first because they belong to a row of the old
// list. On failure the user has already been told when false comes back, so callers simply stop.
bool TQuotePriceQryForm::openList(const QString& condition, const SqlParams& params)
{
    m_quotes = MemDataSet();
    const bool ok = ADOQuery1->open(condition, params);
    showCount();
    if (!ok)
        platform::messageBox(this, QStringLiteral("错误"),
            QStringLiteral("查询询报价失败：") + PlainDbError(DbErrorText(DbError(ADOQuery1->lastError()))),
            platform::MsgIcon::Error);
    return ok;
}

// Collects one condition for each filter in use and joins them with \"and\". Values travel as
// bound parameters; the column names put into the SQL come from fixed arrays, not from the user.
void TQuotePriceQryForm::BtnFindClick()
{
    QStringList where;
    SqlParams params;
    const QString product = ui->edtProductor->text();
    // Blank text means no filter. Other text is used as typed, with any spaces at its ends, since
    // the trimmed copy serves only this test.
    if (!product.trimmed().isEmpty()) {
        static const char* const fields[] = { "PModel", "PProductor", "PPackage" };
        // Choices 0 to 2 pick a column for a search by beginning, and choice 3 compares the year
        // exactly. With nothing chosen the index is -1, which qBound turns into 0, the model.
        const int kind = ui->ProductType->currentIndex();
        if (kind == 3) {
            where << QStringLiteral("PProductDate = :product");
            params.insert(QStringLiteral("product"), product);
        } else {
            where << QStringLiteral("%1 like :product escape '\\'").arg(QLatin1String(fields[qBound(0, kind, 2)]));
            params.insert(QStringLiteral("product"), likeStart(product));
        }
    }
    if (ui->cbbperson->currentIndex() > 0) {
        where << QStringLiteral("AddUserName = :creator");
        params.insert(QStringLiteral("creator"), ui->cbbperson->currentText());
    }
    if (ui->datetime1->dateTime() != ui->datetime2->dateTime()) {
        // The end day counts whole.
        where << QStringLiteral("CreateTime >= :from and CreateTime < :until");
        params.insert(QStringLiteral("from"), ui->datetime1->dateTime());
        // The upper limit is midnight after the end day and is itself excluded. An end day of the
        // 3rd gives the 4th at 0:00, so a record made on the 3rd at 23:59:30 is found, which a
        // limit of 23:59 would miss.
        params.insert(QStringLiteral("until"), QDateTime(ui->datetime2->date().addDays(1), QTime(0, 0)));
    }
    // For unfinished inquiries null needs its own test, because in SQL a comparison with null is
    // not true and those rows would be missing.
    if (ui->cbbstatus->currentIndex() == 1)
        where << QStringLiteral("Finished = 1");
    else if (ui->cbbstatus->currentIndex() == 2)
        where << QStringLiteral("(Finished is null or Finished <> 1)");
    // The brackets around the \"or\" keep it together when the conditions are joined with \"and\";
    // without them the second half would bypass the other filters.
    if (CurUserType != 1) {
        // An ordinary user sees the inquiries they made or quoted last.
        where << QStringLiteral("(AddUserID = :me or UpdateUserID = :me)");
        params.insert(QStringLiteral("me"), CurUserID);
    }
    // The chosen index is itself the value compared with quotetype, so the order of the entries in
    // this box must not change.
    if (ui->cbbquotetype->currentIndex() == 1 || ui->cbbquotetype->currentIndex() == 2) {
        where << QStringLiteral("quotetype = :kind");
        params.insert(QStringLiteral("kind"), ui->cbbquotetype->currentIndex());
    }
    const QString target = ui->EdtQuoteTarget->text();
    if (!target.trimmed().isEmpty()) {
        // Company code, contact and phone are searched for the text at any position, unlike the
        // product fields, which are matched from their beginning.
        static const char* const fields[] = { "CompanyCode", "Linkman", "Phone" };
        where << QStringLiteral("%1 like :target escape '\\'")
                     .arg(QLatin1String(fields[qBound(0, ui->cbbquote->currentIndex(), 2)]));
        params.insert(QStringLiteral("target"), likeAnywhere(target));
    }
    if (!openList(where.join(QStringLiteral(" and ")), params))
        return;
    if (ADOQuery1->dataRowCount() == 0)
        platform::messageBox(
            this, QStringLiteral("提醒"), QStringLiteral("没有符合条件的记录"), platform::MsgIcon::Warning);
}

// Shows the one inquiry with this key without consulting the search fields. With `disp` set it
// stops at showing; otherwise it goes on to the quote dialog if the user has the right to quote.
void TQuotePriceQryForm::loadonequote(const QString& quoteguid, bool disp)
{
    if (!openList(QStringLiteral("QuotePriceGUID = :guid"), { { QStringLiteral("guid"), quoteguid } }))
        return;
    show();
    ui->quotegrid->setFocus();
    // Makes the found row current, which is how btnmodifyClick below knows which inquiry to use.
    // The user can move columns, so the leftmost one is looked up through the header.
    if (ADOQuery1->dataRowCount() > 0)
        ui->quotegrid->setCurrentIndex(ADOQuery1->index(0, ui->quotegrid->horizontalHeader()->logicalIndex(0)));
    if (disp || ADOQuery1->dataRowCount() == 0)
        return;
    // The quote dialog is opened by the same key as the button that opens it.
    if (!UserHasRule(objectName() + QStringLiteral("btnmodify"))) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("您没有报价的权限，只能查看该询价"));
        return;
    }
    btnmodifyClick();
}

// Prefers the row with the current cell. If there is none, or the cell lies in the detail row, the
// first selected inquiry is taken; -1 means there is no inquiry to act on.
int TQuotePriceQryForm::currentDataRow() const
{
    const QModelIndex current = ui->quotegrid->currentIndex();
    int row = current.isValid() ? ADOQuery1->dataRow(current.row()) : -1;
    if (row < 0) {
        const QList<int> selected = selectedDataRows();
        row = selected.isEmpty() ? -1 : selected.first();
    }
    return row;
}

// Translates selected grid rows into data rows and leaves out the detail row, which has no inquiry
// of its own. A closed list gives an empty result.
QList<int> TQuotePriceQryForm::selectedDataRows() const
{
    QList<int> rows;
    if (!ADOQuery1->isOpen())
        return rows;
    for (const QModelIndex& index : ui->quotegrid->selectionModel()->selectedRows()) {
        const int row = ADOQuery1->dataRow(index.row());
        if (row >= 0 && !rows.contains(row))
            rows << row;
    }
    return rows;
}

// The button's right is checked here too, since a double click would otherwise open the dialog for
// users who may not quote.
void TQuotePriceQryForm::quotegridDblClick()
{
    if (UserHasRule(objectName() + QStringLiteral("btnmodify")))
        btnmodifyClick();
}

// Opens the quote dialog for the current inquiry. Its key and type are handed over before the
// dialog is shown.
void TQuotePriceQryForm::btnmodifyClick()
{
    if (!ADOQuery1->isOpen() || ADOQuery1->dataRowCount() == 0)
        return;
    const int row = currentDataRow();
    if (row < 0)
        return;
    auto* dialog = qobject_cast<TQuoteAgainFrm*>(
        screens::openable(this, QStringLiteral("QuoteAgainFrm"), QStringLiteral("报价")));
    // The cast gives null both when no screen was opened and when it is of another type.
    if (!dialog)
        return;
    dialog->quotepriceGuid = ADOQuery1->fieldText(row, QStringLiteral("QuotePriceGUID"));
    dialog->quotetype = qint16(MemDataSet::toInteger(ADOQuery1->fieldValue(row, QStringLiteral("quotetype"))));
    const auto field = [this, row](const char* name) { return ADOQuery1->fieldText(row, QLatin1String(name)); };
    // All five values go into one arg() call, which replaces the markers in a single pass. With
    // chained calls, a model containing \"%2\" would have a later value put inside it.
    dialog->showInquiry(
        QStringLiteral("型号：%1    数量：%2    品牌：%3    询价编码：%4    询价人：%5")
            .arg(field("PModel"), field("PQuantity"), field("PProductor"), field("CompanyCode"), field("Linkman")));
    // Owned by the inquiry list's window, so that it opens centred over the
    // list and stays above it whoever opened it: a reminder in the screen's
    // corner is not its owner.
    if (dialog->parentWidget() != window())
        dialog->setParent(window(), dialog->windowFlags());
    // The change of parent above passes the dialog's window flags along, because setParent without
    // them would turn it into a child widget inside the list's window. It also hides the widget,
    // so it has to come before showing.
    platform::showModal(dialog);
}

void TQuotePriceQryForm::btnaddClick()
{
    showModal(screens::openable(this, QStringLiteral("QuotePriceInputFrm"), QStringLiteral("记录客户询报价"),
        { { QStringLiteral("opertype"), int(OTAdd) } }));
}

void TQuotePriceQryForm::btnresetClick()
{
    showModal(screens::openable(this, QStringLiteral("quotemypriceFrm"), QStringLiteral("记录我的询价")));
}

// Asks first, checks ownership of the whole selection next, and deletes last. One inquiry made by
// someone else stops the whole deletion, so a mixed selection is not half removed.
void TQuotePriceQryForm::BtnDelClick()
{
    if (!ADOQuery1->isOpen() || ADOQuery1->dataRowCount() == 0)
        return;
    if (platform::messageBox(this, QStringLiteral("请问"), QStringLiteral("确定要删除该询价及它的所有报价记录吗？"),
            platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    const QList<int> rows = selectedDataRows();
    if (CurUserType != 1) {
        for (int row : rows) {
            if (MemDataSet::toInteger(ADOQuery1->fieldValue(row, QStringLiteral("AddUserID"))) != CurUserID) {
                platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("只能删除自己添加的询报价记录"),
                    platform::MsgIcon::Warning);
                return;
            }
        }
    }
    // Keys and log texts are copied out before the first deletion, so the loop that deletes does
    // not depend on row numbers or on the list's contents.
    struct Doomed {
        QString guid;
        QString described;
    };
    QList<Doomed> doomed;
    for (int row : rows) {
        const auto f = [this, row](const char* field) { return ADOQuery1->fieldText(row, QLatin1String(field)); };
        doomed << Doomed { f("QuotePriceGUID"),
            QStringLiteral("型号:") + f("PModel") + QStringLiteral("数量:") + f("PQuantity") + QStringLiteral("品牌:")
                + f("PProductor") + QStringLiteral("年份:") + f("PProductDate") + QStringLiteral("封装:")
                + f("PPackage") + QStringLiteral("报价:") + f("QuotePrice") + QStringLiteral("编码:")
                + f("CompanyCode") };
    }
    int failed = 0;
    // The deletions are independent: a failed one is counted and skipped, and only those that
    // succeeded are logged.
    for (const Doomed& d : doomed) {
        if (!BllQuotePrice::DeleteInquiry(d.guid)) {
            ++failed;
            continue;
        }
        BllOperateLog().AddLog(QStringLiteral("询报价查询窗体--删除询报价记录"), d.described, QString(), 3, 1);
    }
    // The list is read again even if some deletions failed, so that it shows what is stored now.
    if (!doomed.isEmpty() && ADOQuery1->reopen())
        showCount();
    if (failed > 0)
        platform::messageBox(this, QStringLiteral("提示"),
            QStringLiteral("删除失败：%1条询报价未能删除（可能已被他人删除）").arg(failed), platform::MsgIcon::Warning);
}

// Opens the quotes below an inquiry, or closes them if they are open already. The model holds one
// expanded row, so opening another replaces the first.
void TQuotePriceQryForm::toggleDetails(int dataRow)
{
    if (dataRow < 0 || dataRow >= ADOQuery1->dataRowCount())
        return;
    if (ADOQuery1->expandedRow() == dataRow) {
        ADOQuery1->setExpandedRow(-1);
        ui->quotegrid->clearSpans();
        m_quotes = MemDataSet();
        return;
    }
    // Only a quoted inquiry has quotes to show.
    if (!ADOQuery1->isFinished(dataRow))
        return;
    // The old span is removed before the expanded row moves, because spans are kept by grid row
    // and those numbers are about to shift.
    ui->quotegrid->clearSpans();
    ADOQuery1->setExpandedRow(dataRow);
    loadQuotes();
}

// Reads the quotes of the expanded inquiry and rebuilds the panel. It also serves as the refresh
// after a quote was deleted.
void TQuotePriceQryForm::loadQuotes()
{
    const int row = ADOQuery1->expandedRow();
    if (row < 0)
        return;
    // Emptied before the query, so a failed read leads to a panel without quotes and not to one
    // with the quotes of another inquiry.
    m_quotes = MemDataSet();
    DbQuery q(DataModule1 ? DataModule1->ADOConnection1 : nullptr);
    q.setSQL(QStringLiteral("select BaoID, BaoCmpCode, BaoLinkMan, BaoPhone, QuotePrice, AddTime, Remark, "
                            "AddUserName, AddUserID from QuoteBao where QuotePriceGUID = :g order by BaoID"));
    q.setParams({ { QStringLiteral("g"), ADOQuery1->fieldText(row, QStringLiteral("QuotePriceGUID")) } });
    try {
        q.Open();
        // The rows have to outlast the local query: the panel's model is built from them, and the
        // delete buttons refer to them by row number.
        m_quotes = q;
    } catch (const std::exception& e) {
        platform::messageBox(this, QStringLiteral("错误"),
            QStringLiteral("读取报价失败：") + PlainDbError(DbErrorText(e)), platform::MsgIcon::Error);
    }
    placeDetailPanel();
}

// Builds a new panel on each call and places it in the detail row. The view owns index widgets, so
// the panel gets no parent here, and putting one in a cell that already has one deletes the old
// one.
void TQuotePriceQryForm::placeDetailPanel()
{
    const int row = ADOQuery1->expandedRow();
    if (row < 0)
        return;
    // The detail row comes directly below its inquiry: if the inquiry is grid row 4, the panel
    // goes into row 5.
    const int gridRow = ADOQuery1->gridRow(row) + 1;
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("detailpanel"));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(24, 2, 2, 2);
    auto* table = new QTableView(panel);
    table->setObjectName(QStringLiteral("detailgrid"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    // The table is the model's parent, so both go together with the panel. The remark has to stay
    // at column 6, the number used below for the cell widgets and for the width.
    m_detailModel = new TStockQryDetailModel({ { QStringLiteral("baocmpcode"), QStringLiteral("报价公司编码") },
                                                 { QStringLiteral("baolinkman"), QStringLiteral("报价人") },
                                                 { QStringLiteral("baophone"), QStringLiteral("报价联系电话") },
                                                 { QStringLiteral("addtime"), QStringLiteral("报价时间") },
                                                 { QStringLiteral("quoteprice"), QStringLiteral("报价") },
                                                 { QStringLiteral("Addusername"), QStringLiteral("操作员") },
                                                 { QStringLiteral("Remark"), QStringLiteral("备注") } },
        m_quotes, table);
    table->setModel(m_detailModel);
    layout->addWidget(table);
    // Each quote's remark carries the button that deletes the quote. The
    // cell widget paints its own background: the remark shows once, on it,
    // not also in the cell underneath.
    int remarkWidth = kRemarkMinWidth;
    for (int r = 0; r < m_quotes.RecordCount(); ++r) {
        auto* cell = new QWidget;
        cell->setAutoFillBackground(true);
        cell->setBackgroundRole(QPalette::Base);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(2, 0, 0, 0);
        auto* remark = new RemarkLabel(m_detailModel->data(m_detailModel->index(r, 6)).toString(), cell);
        remark->setObjectName(QStringLiteral("lblquoteremark"));
        // The stretch gives the remark all the room the button leaves, so it is the text that gets
        // shortened when the column is narrow.
        cellLayout->addWidget(remark, 1);
        auto* del = new QToolButton(cell);
        del->setObjectName(QStringLiteral("btndelquote"));
        del->setText(QStringLiteral("删除"));
        del->setToolTip(QStringLiteral("删除"));
        cellLayout->addWidget(del);
        // The row number is captured by value and matches m_quotes as it is now. It stays right
        // because each reload of the quotes also builds new buttons.
        connect(del, &QToolButton::clicked, this, [this, r] { detailgridColumns6EditButtons0Click(r); });
        table->setIndexWidget(m_detailModel->index(r, 6), cell);
        // showGrid() counts as 1 when grid lines are drawn, which adds the pixel the line takes
        // from the cell.
        remarkWidth = qMax(remarkWidth, cell->sizeHint().width() + table->showGrid());
    }
    // With grid lines, a widest cell of 90 gives the minimum of 160, one of 250 gives 251, and one
    // of 520 is held at 400.
    table->setColumnWidth(6, qMin(remarkWidth, kRemarkMaxWidth));
    m_detailPanel = panel;
    m_detailGrid = table;
    QTableView* g = ui->quotegrid;
    // The panel sits in column 0, and the span stretches that cell over the whole row; without it
    // the panel would be as narrow as the first column.
    g->setSpan(gridRow, 0, 1, TQuotePriceListModel::ColumnCount);
    // Ten quotes still get the lower row; from eleven on it is higher.
    g->setRowHeight(gridRow, m_quotes.RecordCount() > 10 ? 180 : 138);
    g->setIndexWidget(ADOQuery1->index(gridRow, 0), panel);
}

// The row is checked against the quotes held now, and the inquiry is the one that is expanded, so
// the button needs to pass no more than its row number.
void TQuotePriceQryForm::detailgridColumns6EditButtons0Click(int row)
{
    const int inquiry = ADOQuery1->expandedRow();
    if (inquiry < 0 || row < 0 || row >= m_quotes.RecordCount())
        return;
    // A field the result does not have gives an empty value instead of reading a wrong column.
    const auto field = [this, row](const char* name) {
        const int f = m_quotes.fieldIndex(QLatin1String(name));
        return f < 0 ? QVariant() : m_quotes.value(row, f);
    };
    // A quote may be deleted by the user who entered it, by the user who made the inquiry, or by a
    // user of type 1.
    const bool own = MemDataSet::toInteger(field("AddUserID")) == CurUserID
        || MemDataSet::toInteger(ADOQuery1->fieldValue(inquiry, QStringLiteral("AddUserID"))) == CurUserID
        || CurUserType == 1;
    if (!own) {
        platform::messageBox(
            this, QStringLiteral("错误"), QStringLiteral("只能删除自己的报价！"), platform::MsgIcon::Error);
        return;
    }
    if (platform::messageBox(this, QStringLiteral("请问"), QStringLiteral("确定要删除该报价吗？"),
            platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    if (!BllQuotePrice::DeleteQuote(
            MemDataSet::toInteger(field("BaoID")), ADOQuery1->fieldText(inquiry, QStringLiteral("QuotePriceGUID")))) {
        platform::messageBox(this, QStringLiteral("提示"),
            QStringLiteral("删除失败：该报价未能删除（可能已被他人删除）"), platform::MsgIcon::Warning);
    }
    // The list row keeps its state text until the next find.
    ui->quotegrid->clearSpans();
    // Reached after a failed deletion as well, so a quote that someone else has removed disappears
    // from the panel.
    loadQuotes();
}

// Turns the selected inquiries into lines for a new sales order. Nothing is stored here; the
// lines, the customer code and the mode are handed to the order screen as named values.
void TQuotePriceQryForm::btnsellorderClick()
{
    if (!ADOQuery1->isOpen() || ADOQuery1->dataRowCount() == 0)
        return;
    QString code;
    QString described;
    QVariantList rows;
    for (int row : selectedDataRows()) {
        const auto f = [this, row](const char* field) { return ADOQuery1->fieldText(row, QLatin1String(field)); };
        // The order's customer is the first inquiring company named.
        if (code.isEmpty())
            code = f("CompanyCode").trimmed().isEmpty() ? QString() : f("CompanyCode");
        // The texts are told apart by position alone, so the blanks and zeros hold places and must
        // not be left out. The inquiry's quantity is the eighth of thirteen.
        rows << QVariant(QStringList { f("PModel"), f("PProductor"), f("PPackage"), f("PProductDate"), QString(),
            QStringLiteral("0"), QStringLiteral("0"), f("PQuantity"), QString(), QString(), QString(), QString(),
            QString() });
        described += QStringLiteral("型号") + f("PModel") + QStringLiteral("品牌") + f("PProductor")
            + QStringLiteral("封装") + f("PPackage") + QStringLiteral("年份") + f("PProductDate")
            + QStringLiteral("编码") + f("CompanyCode") + QLatin1Char(';');
    }
    QVariantMap values { { QStringLiteral("opertype"), int(OTAdd) }, { QStringLiteral("clear"), true },
        { QStringLiteral("rows"), rows } };
    // If the selected inquiries have the codes blank, \"A\" and \"B\", the order gets \"A\". If
    // all are blank, the value is left out altogether.
    if (!code.isEmpty())
        values.insert(QStringLiteral("EdtCode"), code);
    QWidget* screen = screens::openable(this, QStringLiteral("Order_AddSellForm"), QStringLiteral("销售单"), values);
    if (!screen)
        return;
    // Logged once the order screen is there, so an attempt that opened nothing leaves no entry.
    BllOperateLog().AddLog(QStringLiteral("执行询报价窗口的生成销售单"), QString(), described, 0, 1);
    showModal(screen);
}

namespace
{
// Gives the field names in the order of the model's columns and, if a list is passed, the default
// widths in the same order, so that both can be matched by index.
QStringList listFields(QList<int>* widths = nullptr)
{
    QStringList fields;
    for (int c = 0; c < TQuotePriceListModel::ColumnCount; ++c) {
        fields << TQuotePriceListModel::columnInfo(c).field;
        if (widths)
            *widths << TQuotePriceListModel::columnInfo(c).width;
    }
    return fields;
}
} // namespace

// Hands over the default widths along with the table, and takes the sort from the model, not from
// the header's arrow.
void TQuotePriceQryForm::saveLayout() const
{
    QList<int> widths;
    const QStringList fields = listFields(&widths);
    GridLayout::save(ui->quotegrid, fields, widths, {}, { ADOQuery1->sortColumn(), ADOQuery1->sortOrder() }, gridFile(),
        kGridSection);
}

void TQuotePriceQryForm::restoreLayout()
{
    QHash<int, int> hidden;
    const GridLayout::Sort sort = GridLayout::restore(ui->quotegrid, listFields(), hidden, gridFile(), kGridSection);
    // A negative column means there is no sort to restore. Otherwise arrow and model are set
    // together, because the next header click works out its direction from the model.
    if (sort.column >= 0) {
        ui->quotegrid->horizontalHeader()->setSortIndicator(sort.column, sort.order);
        ADOQuery1->sortByColumn(sort.column, sort.order);
    }
}
