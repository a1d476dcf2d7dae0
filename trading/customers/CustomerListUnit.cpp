// The generated form comes first: its setup names the form like the
// customer tab's global instance, which is declared after it.
#include "ui_CustomerListUnit.h"

#include "trading/customers/CustomerListUnit.h"

#include "core/GlobalUnit.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/db/DBModal.h"
#include "core/db/DbConnection.h"
#include "core/db/SqlDialect.h"
#include "desk/kit/GridCsvExport.h"
#include "desk/kit/ScreenRegistry.h"
#include "platform/AppPaths.h"
#include "platform/MessageBox.h"
#include "trading/customers/CustomerEditUnit.h"
#include "trading/customers/CustomerListGrid.h"
#include "trading/customers/CustomerListModel.h"

#include <QHideEvent>
#include <QSet>

namespace
{

// A search over a company list, with the buttons that act on its rows, shared by two tabs that
// differ in their customer type and Texts. BtnFindClick() turns the search bar into SQL conditions
// with bound values and opens ADOQuery1, which feeds the grid; the other slots read the chosen
// rows back through currentRow() and field(). m_shownOnce ties the life of the tab together:
// showStep() fills the boxes and restores the layout on the first FormShow(), and until then
// neither a layout save nor a change of operator does anything to the list. Slots that change the
// list or its state end with updateRowButtons(), which a derived tab overrides.
const QString kCaption = QStringLiteral("提示");

// Both tabs keep their column layouts in this one file; Texts::layoutSection keeps them apart, so
// two tabs must not share a section name.
QString gridFile()
{
    return platform::inProgramFolder(QStringLiteral("gridfile.ini"));
}

} // namespace

TCustomerListForm::TCustomerListForm(int customerType, Texts texts, QWidget* parent)
    : Tbaseform(parent)
    , ui(std::make_unique<Ui::TCustomerListForm>())
    , CustomerType(customerType)
    , m_texts(std::move(texts))
{
    // The widgets exist only after setupUi(), so the model, the grid link and the connections
    // below have to follow it.
    ui->setupUi(this);
    ADOQuery1 = new TCustomerListModel(CustomerType, this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ui->DBGridEh1->setListModel(ADOQuery1);

    connect(ui->BtnFind, &QPushButton::clicked, this, &TCustomerListForm::BtnFindClick);
    // Enter searches as "查询" does, for those who may use it.
    connect(ui->KeyEdit, &QLineEdit::returnPressed, this, [this] {
        if (ui->BtnFind->isEnabled())
            BtnFindClick();
    });
    connect(ui->Addbtn, &QPushButton::clicked, this, &TCustomerListForm::AddbtnClick);
    connect(ui->ModiBtn, &QPushButton::clicked, this, &TCustomerListForm::ModiBtnClick);
    connect(ui->BrowserBtn, &QPushButton::clicked, this, &TCustomerListForm::BrowserBtnClick);
    connect(ui->DelBTN, &QPushButton::clicked, this, &TCustomerListForm::DelBTNClick);
    connect(ui->CopyTobtn, &QPushButton::clicked, this, &TCustomerListForm::CopyTobtnClick);
    connect(ui->ImportBtn, &QPushButton::clicked, this, &TCustomerListForm::ImportBtnClick);
    connect(ui->pastbtn, &QPushButton::clicked, this, &TCustomerListForm::pastbtnClick);
    connect(ui->OutputBtn, &QPushButton::clicked, this, &TCustomerListForm::OutputBtnClick);
    // A double click takes the same path as the change button, so on a locked company it opens
    // nothing.
    connect(ui->DBGridEh1, &TCustomerListGrid::rowDoubleClicked, this, &TCustomerListForm::ModiBtnClick);
    connect(ui->DBGridEh1, &TCustomerListGrid::currentRowChanged, this, [this] { updateRowButtons(); });
    // The privileges go onto the buttons once the screen is complete; the
    // row state then has its say.
    QMetaObject::invokeMethod(
        this, [this] { updateRowButtons(); }, Qt::QueuedConnection);
}

// Defined here because the unique_ptr member needs the complete Ui type to delete it, and the
// class header only declares that type. The body runs before the members and child widgets go, so
// the grid can still be read.
TCustomerListForm::~TCustomerListForm()
{
    saveLayout();
}

TCustomerListGrid* TCustomerListForm::grid() const
{
    return ui->DBGridEh1;
}

// The stored layout is read back only in showStep(). Saving before that would replace the user's
// columns with the grid's initial ones.
void TCustomerListForm::saveLayout() const
{
    // Only a layout the user has seen is worth keeping.
    if (m_shownOnce)
        ui->DBGridEh1->saveLayout(gridFile(), m_texts.layoutSection);
}

void TCustomerListForm::hideEvent(QHideEvent* event)
{
    // A closed tab keeps its layout for the next start as well.
    saveLayout();
    Tbaseform::hideEvent(event);
}

void TCustomerListForm::FormShow()
{
    // The screen's own steps run when it first appears (and again after a
    // change of operator); a tab shown again keeps its search and rows.
    if (!m_shownOnce) {
        // Set before the steps run; from here on, hiding the tab saves its layout and a change of
        // operator resets it.
        m_shownOnce = true;
        showStep();
    }
    Tbaseform::FormShow();
    updateRowButtons();
}

// A tab not shown yet needs no reset, as its first FormShow() runs the same steps for whoever is
// logged on by then.
void TCustomerListForm::OperatorChanged()
{
    // The rows were read for the previous user, who may see other
    // companies: the tab starts afresh for the new one.
    if (m_shownOnce)
        showStep();
    updateRowButtons();
}

// Runs once per operator rather than once per form, so both combo boxes are emptied before they
// are filled; otherwise a change of operator would list each entry twice.
void TCustomerListForm::showStep()
{
    ui->Keybox->clear();
    ui->DBGridEh1->restoreLayout(gridFile(), m_texts.layoutSection);
    ui->InfoLbl->setText(m_texts.info);
    setWindowTitle(m_texts.caption);
    ui->CopyTobtn->setText(m_texts.copyTo);
    ui->Addbtn->setText(m_texts.add);
    // The position of each key decides which column BtnFindClick() searches, so the order in
    // Texts::keys must follow the kContains table there.
    ui->Keybox->addItems(m_texts.keys);
    ui->InputBox->clear();
    // Entry 0 stands for all users. BtnFindClick() adds the owner condition only for an index
    // above 0, so this entry has to stay first.
    ui->InputBox->addItem(QStringLiteral("全部"));
    ui->InputBox->addItems(BLLAccount().GetUserNameList());
    ui->InputBox->setCurrentIndex(0);
    ui->Keybox->setCurrentIndex(0);
    // The list stays closed until a search is run, which makes hasRows() false and turns the row
    // buttons' slots into no-ops.
    ADOQuery1->close();
    BllOperateLog().AddLog(m_texts.enterLog, QString(), QString(), 0, 0);
}

bool TCustomerListForm::hasRows() const
{
    return ADOQuery1->isOpen() && ADOQuery1->dataRowCount() > 0;
}

int TCustomerListForm::currentRow() const
{
    return ui->DBGridEh1->currentDataRow();
}

// Works for any data row, not just the current one: DelBTNClick() calls it for each selected row.
QString TCustomerListForm::field(int row, const QString& name) const
{
    return ADOQuery1->text(row, name);
}

// Each filled search field adds one condition and one named value, and the conditions are joined
// with "and". Owner chosen, key kind 2 and key "abc" give "Customer.AddUserName = :sd_owner and
// Customer.Address like :sd_key escape '\'" with sd_key "%abc%". With nothing filled in, the
// condition is empty.
void TCustomerListForm::BtnFindClick()
{
    QStringList conditions;
    SqlParams params;
    if (ui->InputBox->currentIndex() > 0) {
        conditions << QStringLiteral("Customer.AddUserName = :sd_owner");
        params.insert(QStringLiteral("sd_owner"), ui->InputBox->currentText());
    }
    // Trimming only decides whether there is a key at all; the search value keeps its blanks.
    const QString key = ui->KeyEdit->text();
    if (!key.trimmed().isEmpty()) {
        // Indexed by the key box. Slot 0 is a null placeholder, as the company code is compared
        // exactly in its own branch. Six slots make kinds 1 to 5 valid; an index of -1 or beyond
        // the table adds no condition. A new search key needs an entry here and in Texts::keys at
        // the same position.
        static const char* const kContains[] = { nullptr, "Customer.CompanyName", "Customer.Address",
            "CustomerMan.Name", "CustomerMan.Telephone", "CustomerMan.QQ" };
        const int kind = ui->Keybox->currentIndex();
        if (kind == 0) {
            // The code as typed: a code with a blank in front finds nothing.
            conditions << QStringLiteral("Customer.CompanyCode = :sd_key");
            params.insert(QStringLiteral("sd_key"), key);
        } else if (kind > 0 && kind < int(std::size(kContains))) {
            // Only column names from the table above go into the SQL text; what the user typed
            // travels as a bound value. The escape clause names the backslash as the character
            // that makes a typed wildcard literal.
            conditions << QStringLiteral("%1 like :sd_key escape '\\'").arg(QLatin1String(kContains[kind]));
            params.insert(QStringLiteral("sd_key"), QLatin1Char('%') + SqlDialect::escapeLike(key) + QLatin1Char('%'));
        }
    }
    ADOQuery1->open(conditions.join(QStringLiteral(" and ")), params);
    BllOperateLog().AddLog(m_texts.queryLog, QString(),
        QStringLiteral("查询条件：录入人=") + ui->InputBox->currentText() + QStringLiteral("  ；")
            + ui->Keybox->currentText() + QLatin1Char('=') + ui->KeyEdit->text(),
        0, 1);
    updateRowButtons();
}

void TCustomerListForm::AddbtnClick()
{
    // ModiType tells the editor its task: 1 here for a new company, 2 from the change button, 3
    // from the view button.
    QWidget* screen = screens::openable(this, QStringLiteral("CustomerEditFrm"), QStringLiteral("客户资料编辑"),
        { { QStringLiteral("ModiType"), 1 }, { QStringLiteral("CustomType"), CustomerType } });
    if (!screen)
        return;
    screen->show();
    screen->raise();
    screen->activateWindow();
}

// Rows are per contact, but the editor is given the CustomerGUID, so any row of a company opens
// the same record.
void TCustomerListForm::openEditor(int modiType)
{
    const int row = currentRow();
    if (!hasRows() || row < 0)
        return;
    QWidget* screen = screens::openable(this, QStringLiteral("CustomerEditFrm"), QStringLiteral("客户资料编辑"),
        { { QStringLiteral("ModiType"), modiType }, { QStringLiteral("CustomType"), CustomerType } });
    if (!screen)
        return;
    // Called by name because the registry hands back a plain QWidget. The editor must therefore
    // keep an invokable LoadCustomer taking one QString; renaming it would still compile but fail
    // at run time. The company is loaded before the screen is shown.
    QMetaObject::invokeMethod(screen, "LoadCustomer", Q_ARG(QString, field(row, QStringLiteral("CustomerGUID"))));
    auto* dialog = qobject_cast<QDialog*>(screen);
    // Waiting needs both the tab's setting and a screen that really is a dialog; otherwise the
    // editor opens beside the list.
    if (m_texts.modalEditor && dialog) {
        platform::showModal(dialog);
        return;
    }
    screen->show();
    screen->raise();
    screen->activateWindow();
}

void TCustomerListForm::ModiBtnClick()
{
    const int row = currentRow();
    if (!hasRows() || row < 0 || ADOQuery1->isLocked(row))
        return;
    openEditor(2);
}

void TCustomerListForm::BrowserBtnClick()
{
    openEditor(3);
}

// Deletes the companies of the selected rows, each in its own transaction, so one failure does not
// undo the others. A locked current row stops everything before the question; other locked
// companies in the selection are skipped without a message.
void TCustomerListForm::DelBTNClick()
{
    const int current = currentRow();
    if (!hasRows() || current < 0 || ADOQuery1->isLocked(current))
        return;
    if (platform::messageBox(this, QStringLiteral("请问"), QStringLiteral("确定要删除当前记录吗？"),
            platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    DbConnection* conn = DataModule1->DBOperate->GetConn();
    QSet<QString> done;
    QStringList failed;
    for (int row : ui->DBGridEh1->selectedDataRows()) {
        const QString guid = field(row, QStringLiteral("CustomerGUID"));
        const QString name = field(row, QStringLiteral("CompanyName"));
        // A company shows once per contact: it is deleted once. The lock is
        // read afresh, as another desk may have set it since the search.
        if (guid.isEmpty() || done.contains(guid))
            continue;
        done.insert(guid);
        if (ADOQuery1->isLocked(row) || BllCustomer::GetCustomer(guid).IsSecrecy == 1)
            continue;
        // Made anew for each company, so that its contacts and the company itself share one
        // commit.
        DbWork work(*conn);
        bool ok = work.active();
        if (ok) {
            BllCustomer::DelLinkMan(guid); // a company without contacts has none to delete
            // commit() is reached only when the company was deleted; a failed commit counts as a
            // failed deletion too.
            ok = BllCustomer::DelCustomer(guid) && work.commit();
        }
        if (!ok) {
            failed << name;
            continue;
        }
        BllOperateLog().AddLog(m_texts.deleteLog, QStringLiteral("名称:") + name, QString(), 3, 1);
    }
    // Reopened only after the loop, because the row numbers taken from the selection would no
    // longer fit a list read again in between.
    ADOQuery1->reopen();
    updateRowButtons();
    if (!failed.isEmpty())
        platform::messageBox(
            this, kCaption, QStringLiteral("删除失败：") + failed.join(QStringLiteral("、")), platform::MsgIcon::Error);
}

// Adds a new company of the other type from four fields of the current row: name, code, address
// and homepage. Contacts are not copied here.
void TCustomerListForm::CopyTobtnClick()
{
    const int row = currentRow();
    if (!hasRows() || row < 0)
        return;
    // Type 1 becomes 2, and any other type becomes 1.
    const int other = CustomerType == 1 ? 2 : 1;
    const QString name = field(row, QStringLiteral("CompanyName"));
    const QString code = field(row, QStringLiteral("CompanyCode"));
    // The other list must not get a second company under the same code (a
    // company of both kinds is on it already).
    if (!BllCustomer::GetCusomers(
            QStringLiteral("CompanyCode = :sd_code"), other, { { QStringLiteral("sd_code"), code } })
             .isEmpty()) {
        platform::messageBox(this, QStringLiteral("警告"), QStringLiteral("编码已经存在"), platform::MsgIcon::Warning);
        return;
    }
    TModelcustomer copy;
    copy.CompanyName = name;
    copy.CompanyCode = code;
    copy.Address = field(row, QStringLiteral("Address"));
    copy.Homepage = field(row, QStringLiteral("Homepage"));
    copy.CustomerType = other;
    const bool ok = BllCustomer::AddCustomer(copy);
    platform::messageBox(this, kCaption,
        QStringLiteral("名称：") + name + QLatin1Char('\n')
            + (ok ? QStringLiteral("复制成功") : QStringLiteral("复制失败")),
        ok ? platform::MsgIcon::Information : platform::MsgIcon::Error);
    // The copy is logged only if it succeeded, while the message above reports either result.
    if (ok)
        BllOperateLog().AddLog(m_texts.copyLog, QString(), QStringLiteral("名称:") + name, 0, 1);
}

void TCustomerListForm::ImportBtnClick()
{
    // This dialog takes the type under the key "customertype", whereas the editor and the paste
    // dialog use "CustomType"; the spellings are not interchangeable.
    if (auto* dialog = qobject_cast<QDialog*>(screens::openable(this, QStringLiteral("CustomerImportFrm"),
            QStringLiteral("文件导入"), { { QStringLiteral("customertype"), CustomerType } })))
        platform::showModal(dialog);
}

void TCustomerListForm::pastbtnClick()
{
    if (auto* dialog = qobject_cast<QDialog*>(screens::openable(this, QStringLiteral("CustomerPasteFrm"),
            QStringLiteral("粘贴导入"), { { QStringLiteral("CustomType"), CustomerType } })))
        platform::showModal(dialog);
}

void TCustomerListForm::OutputBtnClick()
{
    // The model reads its rows page by page, so the remaining pages are fetched first; without
    // this the export could miss rows not scrolled to yet.
    ADOQuery1->finishLoading();
    GridCsvExport::exportGrid(this, ui->DBGridEh1, QStringLiteral("CSV文件 (*.csv)"), m_texts.exportLog);
}
