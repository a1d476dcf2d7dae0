// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Order_QryReturnUnit.h"

#include "trading/orders/Order_QryReturnUnit.h"

#include "core/bll/OperateLogUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/bll/SaleReturnUnit.h"
#include "core/db/SqlDialect.h"
#include "desk/kit/GridCsvExport.h"
#include "desk/kit/PagedListModel.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "trading/orders/ReturnDetailUnit.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>

// Finds, shows, exports and deletes sales return records. BtnFindClick turns the filter edits into
// a condition with bound parameters and opens ADOQuery1 with it; the footer, the details window,
// deletion and export then read that one list by field name. The grid layout travels through an
// ini file: showStep restores it at the first showing and after a change of operator, and
// saveLayout writes it on hiding, on that change and at destruction. The price column's visibility
// is set again after each restore and whenever the totals change.
TOrder_QryReturnForm* Order_QryReturnForm = nullptr;

namespace
{

// Saving and restoring share this section name; with another name, layouts already stored would no
// longer be found.
const QString kGridSection = QStringLiteral("OrderReturnqry");

QString gridFile()
{
    return platform::inProgramFolder(QStringLiteral("gridfile.ini"));
}

QList<TPagedListModel::Column> returnColumns()
{
    // Each entry gives field, title, width and, for some, a colour. The footer and
    // ADOQuery1AfterOpen index this list with ColPprice, ColAmount and ColTaxAmount, so a column
    // put in before Pprice, now at index 10, means moving those numbers too.
    return {
        { QStringLiteral("CreateTime"), QStringLiteral("退货日期"), 130 },
        { QStringLiteral("OrderCode"), QStringLiteral("销售单号"), 120, Qt::blue },
        { QStringLiteral("CompanyCode"), QStringLiteral("客户编码"), 80 },
        { QStringLiteral("CompanyName"), QStringLiteral("客户名称"), 150 },
        { QStringLiteral("PModel"), QStringLiteral("型号"), 120 },
        { QStringLiteral("PProductor"), QStringLiteral("品牌"), 80 },
        { QStringLiteral("ppackage"), QStringLiteral("封装"), 70 },
        { QStringLiteral("pproductdate"), QStringLiteral("年份"), 60 },
        { QStringLiteral("PQuantity"), QStringLiteral("退货量"), 60, Qt::red },
        { QStringLiteral("Punit"), QStringLiteral("单位"), 45 },
        { QStringLiteral("Pprice"), QStringLiteral("单价"), 70 },
        { QStringLiteral("Amount"), QStringLiteral("金额"), 80 },
        { QStringLiteral("TaxAmount"), QStringLiteral("含税金额"), 80 },
        { QStringLiteral("AddUserName"), QStringLiteral("操作员"), 70 },
    };
}

/// The customer choices beyond code and name are details of the customer
/// record, found through the return's customer code.
QString customerDetailField(int choice)
{
    // BtnFindClick handles choices 0 and 1 itself. Any choice without a case here yields an empty
    // name and would leave its like test without a column, so a new entry in BuyerType needs a
    // case.
    switch (choice) {
    case 2:
        return QStringLiteral("Address");
    case 3:
        return QStringLiteral("LinkMan");
    case 4:
        return QStringLiteral("Phone");
    case 5:
        return QStringLiteral("Fax");
    default:
        return {};
    }
}

} // namespace

TReturnListFooter::TReturnListFooter(TOrder_QryReturnForm* form, QWidget* parent)
    : GridFooter(parent)
    , m_form(form)
{
}

QString TReturnListFooter::text(int column) const
{
    const TPagedListModel* list = m_form->ADOQuery1;
    switch (column) {
    case TOrder_QryReturnForm::ColPprice:
        // The caption stands in the unit price column, just left of the two totals; prices
        // themselves are not summed.
        return QStringLiteral("合计：");
    case TOrder_QryReturnForm::ColAmount:
    case TOrder_QryReturnForm::ColTaxAmount:
        // The totals come from the model for the fields named in setSumFields, and stay blank
        // while no list is open.
        return list->isOpen() ? MemDataSet::valueText(list->total(list->columns()[column].field)) : QString();
    default:
        return {};
    }
}

Qt::Alignment TReturnListFooter::textAlignment(int column) const
{
    return column == TOrder_QryReturnForm::ColAmount || column == TOrder_QryReturnForm::ColTaxAmount ? Qt::AlignRight
                                                                                                     : Qt::AlignLeft;
}

TOrder_QryReturnForm::TOrder_QryReturnForm(QWidget* parent)
    : Tbaseform(parent)
    , ui(std::make_unique<Ui::TOrder_QryReturnForm>())
{
    ui->setupUi(this);
    ADOQuery1 = new TPagedListModel(QStringLiteral("SalesReturn"), QStringLiteral("SalesReturnID"),
        QStringLiteral("CreateTime"), returnColumns(), this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ADOQuery1->setSumFields({ QStringLiteral("Amount"), QStringLiteral("TaxAmount") });
    // These fields have no column but can be read by name; btndeleteClick depends on
    // SalesReturnGUID being among them.
    ADOQuery1->setExtraFields({ QStringLiteral("SalesReturnGUID"), QStringLiteral("AddUserID"),
        QStringLiteral("Remark"), QStringLiteral("SalesOrderGUID"), QStringLiteral("SalesOrderDetailGUID") });
    QTableView* g = ui->DBGridEh1;
    GridLayout::setUpResultGrid(g);
    g->setModel(ADOQuery1);
    // A title click orders the list in the database.
    g->setSortingEnabled(true);
    // Section -1 means no title carries the sort arrow, until the user clicks one or showStep
    // restores a saved order.
    g->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Widths can be set only once the model is attached, since the header has no sections before
    // that.
    for (int c = 0; c < ADOQuery1->columns().size(); ++c)
        g->setColumnWidth(c, ADOQuery1->columns()[c].width);
    m_footer = new TReturnListFooter(this, this);
    m_footer->setObjectName(QStringLiteral("DBGridEh1Footer"));
    m_footer->followGrid(g);
    ui->formLayout->insertWidget(ui->formLayout->indexOf(g) + 1, m_footer);

    const QDate today = platform::now().date();
    ui->datetime1->setDate(today);
    ui->datetime2->setDate(today);

    // The same three edits are tested in eventFilter; an edit added to one place has to be added
    // to the other.
    for (QWidget* w : { static_cast<QWidget*>(ui->edtordercode), static_cast<QWidget*>(ui->edtProductor),
             static_cast<QWidget*>(ui->edtbuyer) })
        w->installEventFilter(this);
    connect(ui->BtnFind, &QPushButton::clicked, this, &TOrder_QryReturnForm::BtnFindClick);
    connect(ui->btnimport, &QPushButton::clicked, this, &TOrder_QryReturnForm::btnimportClick);
    connect(ui->btndelete, &QPushButton::clicked, this, &TOrder_QryReturnForm::btndeleteClick);
    connect(ui->btnoutput, &QPushButton::clicked, this, &TOrder_QryReturnForm::btnoutputClick);
    connect(ui->DBGridEh1, &QAbstractItemView::doubleClicked, this, [this] {
        // The double click is the details button's other road.
        if (ui->btnimport->isEnabled())
            btnimportClick();
    });
    // Whatever opened or reordered the list, the price column follows the
    // user's privileges.
    connect(ADOQuery1, &TPagedListModel::totalsChanged, this, [this] {
        ADOQuery1AfterOpen();
        m_footer->update();
    });

    ADOQuery1AfterOpen();
    if (!Order_QryReturnForm)
        Order_QryReturnForm = this;
}

TOrder_QryReturnForm::~TOrder_QryReturnForm()
{
    // The column layout the user left is the one the next start shows.
    saveLayout();
    if (Order_QryReturnForm == this)
        Order_QryReturnForm = nullptr;
}

QTableView* TOrder_QryReturnForm::grid() const
{
    return ui->DBGridEh1;
}

void TOrder_QryReturnForm::FormShow()
{
    Tbaseform::FormShow();
    // The tab's own steps run when it is first shown; a tab shown again
    // keeps its filters, list and layout.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    showStep();
}

void TOrder_QryReturnForm::showStep()
{
    // Only the last day moves to today. A form built on the 3rd and first shown on the 4th
    // therefore searches both days.
    ui->datetime2->setDate(platform::now().date());
    const GridLayout::Sort sort
        = GridLayout::restore(ui->DBGridEh1, ADOQuery1->fields(), m_hiddenWidths, gridFile(), kGridSection);
    // A negative column means that no sort order was saved. Otherwise setting the arrow also sorts
    // the list, as sorting is enabled on the grid.
    if (sort.column >= 0)
        ui->DBGridEh1->horizontalHeader()->setSortIndicator(sort.column, sort.order);
    // Has to follow the restore, because the saved layout may show the price column to a user who
    // may not see it.
    ADOQuery1AfterOpen();
}

void TOrder_QryReturnForm::saveLayout() const
{
    // Before the first showing the grid has only its built-in layout, and saving that would
    // overwrite the one the user left.
    if (!m_shownOnce)
        return;
    const QHeaderView* header = ui->DBGridEh1->horizontalHeader();
    QList<int> widths;
    for (const TPagedListModel::Column& c : ADOQuery1->columns())
        widths << c.width;
    // A hidden column reports a width of 0, so the widths from before hiding are passed along in
    // m_hiddenWidths, next to the designed ones.
    GridLayout::save(ui->DBGridEh1, ADOQuery1->fields(), widths, m_hiddenWidths,
        { header->sortIndicatorSection(), header->sortIndicatorOrder() }, gridFile(), kGridSection);
}

QList<int> TOrder_QryReturnForm::selectedRows() const
{
    QList<int> rows;
    for (const QItemSelectionRange& range : ui->DBGridEh1->selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r) {
            // Ranges can touch the same row when cells are selected apart: rows 2 to 4 and 4 to 5
            // give 2, 3, 4, 5. The result follows the order of the ranges and is not sorted.
            if (!rows.contains(r))
                rows << r;
        }
    }
    return rows;
}

void TOrder_QryReturnForm::hideEvent(QHideEvent* event)
{
    // Closing the tab hides it: the layout is kept then as at program end.
    saveLayout();
    Tbaseform::hideEvent(event);
}

void TOrder_QryReturnForm::OperatorChanged()
{
    // The list was read for the previous user: the new one searches again,
    // with the layout as the program left it and the price column as the
    // new user may see it.
    saveLayout();
    ADOQuery1->close();
    showStep();
}

void TOrder_QryReturnForm::ADOQuery1AfterOpen()
{
    // Sale prices are shown (and exported) only to who may see them.
    GridLayout::setColumnShown(ui->DBGridEh1, ColPprice, UserHasDataRule(DataCodes::SeeSalePrice), m_hiddenWidths,
        ADOQuery1->columns()[ColPprice].width);
}

bool TOrder_QryReturnForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress
        && (watched == ui->edtordercode || watched == ui->edtProductor || watched == ui->edtbuyer)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (ui->BtnFind->isEnabled())
                BtnFindClick();
            // Enter is swallowed even while the find button is disabled, so it does not travel on
            // to the form.
            return true;
        }
    }
    return Tbaseform::eventFilter(watched, event);
}

void TOrder_QryReturnForm::BtnFindClick()
{
    // This first term is unconditional, so the joined condition is never empty and returns with no
    // quantity left out of the list stay out in every search.
    QStringList terms { QStringLiteral("PQuantity > 0") };
    SqlParams params;
    const QString code = ui->edtordercode->text().trimmed();
    if (!code.isEmpty()) {
        // An order number finds that order's returns, whatever else is set.
        terms << QStringLiteral("OrderCode = :code");
        params.insert(QStringLiteral("code"), code);
    } else {
        const QString product = ui->edtProductor->text();
        if (!product.trimmed().isEmpty()) {
            static const QStringList productFields { QStringLiteral("PModel"), QStringLiteral("PProductor"),
                QStringLiteral("PPackage"), QStringLiteral("PProductDate") };
            // With nothing chosen the index is -1 and becomes 0, the model; anything past the end
            // becomes 3. The field name comes from this fixed list, and the typed text goes in
            // only as a parameter.
            const int choice = qBound(0, ui->ProductType->currentIndex(), int(productFields.size()) - 1);
            terms << productFields[choice] + QStringLiteral(" = :product");
            params.insert(QStringLiteral("product"), product);
        }
        const QString buyer = ui->edtbuyer->text();
        if (!buyer.trimmed().isEmpty()) {
            const int choice = ui->BuyerType->currentIndex();
            // escapeLike goes with the escape clause in the conditions below, so that a percent
            // sign typed by the user is looked for as a character and not as a wildcard.
            const QString contains = QLatin1Char('%') + SqlDialect::escapeLike(buyer) + QLatin1Char('%');
            // A code must match in full, so A1 does not find A12, whereas the name and the detail
            // fields match anywhere in the text. No choice counts as the code.
            if (choice <= 0) {
                terms << QStringLiteral("CompanyCode = :buyer");
                params.insert(QStringLiteral("buyer"), buyer);
            } else if (choice == 1) {
                terms << QStringLiteral("CompanyName like :buyer escape '\\'");
                params.insert(QStringLiteral("buyer"), contains);
            } else {
                // The inner select collects the codes of the customers whose detail matches, and
                // the returns are then filtered by those codes.
                terms << QStringLiteral("CompanyCode in (select CompanyCode from Customer where %1 like :buyer "
                                        "escape '\\' and CustomerType in (1, 3))")
                             .arg(customerDetailField(choice));
                params.insert(QStringLiteral("buyer"), contains);
            }
        }
        // Whole days: from the first day's start to the start of the day
        // after the last.
        terms << QStringLiteral("CreateTime >= :sd_from and CreateTime < :sd_to");
        // With both dates on the 5th, the range runs from the 5th at 0:00 up to, but not
        // including, the 6th at 0:00, so a return at 23:59:59 is found.
        params.insert(QStringLiteral("sd_from"), QDateTime(ui->datetime1->date(), QTime(0, 0)));
        params.insert(QStringLiteral("sd_to"), QDateTime(ui->datetime2->date().addDays(1), QTime(0, 0)));
    }
    ADOQuery1->open(terms.join(QStringLiteral(" and ")), params);
    ADOQuery1AfterOpen();
}

void TOrder_QryReturnForm::btnimportClick()
{
    if (!ADOQuery1->isOpen() || ADOQuery1->rowCount() == 0)
        return;
    const QModelIndex current = ui->DBGridEh1->currentIndex();
    // Without a current cell the first row is used; the check above ensures there is one.
    const int row = current.isValid() ? current.row() : 0;
    // The new window is not assigned here: the next line relies on its constructor entering itself
    // in ReturnDetailForm. It is reused on later calls and has this form as its parent.
    if (!ReturnDetailForm)
        new TReturnDetailForm(this);
    ReturnDetailForm->ordercode = ADOQuery1->fieldValue(row, QStringLiteral("OrderCode")).toString();
    platform::showModal(ReturnDetailForm);
}

void TOrder_QryReturnForm::btndeleteClick()
{
    if (!ADOQuery1->isOpen() || ADOQuery1->rowCount() == 0)
        return;
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const QModelIndex current = ui->DBGridEh1->currentIndex();
    // The current row only supplies the order number named in the question; what gets deleted is
    // the selection, which need not contain that row.
    const int currentRow = current.isValid() ? current.row() : rows.first();
    const QString currentCode = ADOQuery1->fieldValue(currentRow, QStringLiteral("OrderCode")).toString();
    // The question tells the user that only the return record goes: the order quantity, the amount
    // due and the stock keep what the return did to them.
    const QString question
        = QStringLiteral("确定要删除选中的%1条退货记录吗？（当前行销售单号：%2）\n"
                         "删除的只是退货记录：退货时减少的销售单数量和应收金额、退回的库存都不会改回。")
              .arg(rows.size())
              .arg(currentCode);
    if (platform::messageBox(
            this, QStringLiteral("请问"), question, platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;

    // The keys first: the list is read anew once the rows are gone.
    struct Doomed {
        // The key does the deleting; the other two values are kept for the log entry.
        QString guid;
        QString createTime;
        QString orderCode;
    };
    QList<Doomed> doomed;
    for (int row : rows) {
        doomed << Doomed { ADOQuery1->fieldValue(row, QStringLiteral("SalesReturnGUID")).toString(),
            MemDataSet::valueText(ADOQuery1->fieldValue(row, QStringLiteral("CreateTime"))),
            ADOQuery1->fieldValue(row, QStringLiteral("OrderCode")).toString() };
    }
    int failed = 0;
    for (const Doomed& d : doomed) {
        // A failure does not stop the loop or undo earlier deletions: with 2 failures among 5
        // rows, 3 are gone and the message reports 2. A row without a key counts as failed and no
        // deletion is attempted.
        if (d.guid.isEmpty() || !BLLsaleReturn().Del(d.guid)) {
            ++failed;
            continue;
        }
        BllOperateLog().AddLog(QStringLiteral("删除退货记录"), QString(),
            QStringLiteral("退货日期：") + d.createTime + QStringLiteral(" 销售单号：") + d.orderCode, 0, 1);
    }
    // Reading anew waits until the loop is done and happens after failures too, so the grid shows
    // what is left before the message appears.
    ADOQuery1->reopen();
    if (failed > 0)
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("删除失败：%1条退货记录未能删除").arg(failed),
            platform::MsgIcon::Warning);
}

void TOrder_QryReturnForm::btnoutputClick()
{
    if (!ADOQuery1->isOpen() || ADOQuery1->rowCount() == 0)
        return;
    // Every row of the list, not only those read so far.
    ADOQuery1->fetchAll();
    // If the export returns false, the log entry and the closing message are both left out.
    if (!GridCsvExport::exportGridFile(this, ui->DBGridEh1, QStringLiteral("CSV文件(*.csv)")))
        return;
    // The log names each row by its return date and order number, read
    // from their fields wherever the user moved the columns.
    QString rows;
    // After fetchAll the row count covers the whole list, so the log text names each exported row,
    // with a semicolon after each.
    for (int r = 0; r < ADOQuery1->rowCount(); ++r) {
        rows += QStringLiteral("退货日期")
            + MemDataSet::valueText(ADOQuery1->fieldValue(r, QStringLiteral("CreateTime"))) + QStringLiteral("销售单号")
            + ADOQuery1->fieldValue(r, QStringLiteral("OrderCode")).toString() + QLatin1Char(';');
    }
    BllOperateLog().AddLog(QStringLiteral("导出退货记录"), QString(), rows, 0, 1);
    platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("导出完毕"));
}
