// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_QuotePriceInputUnit.h"

#include "trading/inquiries/QuotePriceInputUnit.h"

#include "controls/ExcelGrid.h"
#include "core/Errors.h"
#include "core/Guid.h"
#include "core/Utils.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/db/DBModal.h"
#include "core/db/SqlDialect.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/StockEntryGrid.h"
#include "desk/kit/StockQryGrid.h"
#include "desk/kit/TextLimit.h"
#include "platform/MessageBox.h"
#include "trading/inquiries/QuotePriceSaving.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QTimer>

// Collects inquiries row by row in a grid and stores them together. The editors at the top are
// checked and copied into a new grid row, with a look-up in the stock table `ic` helping to fill
// them; saving turns the complete rows into records and hands them to QuotePriceSaving in one
// call. The shared base works for both kinds of inquiry: `m_quotetype` 1 is a customer asking the
// own company, 2 the own company asking a supplier, and it decides the required column, the roles
// of the two parties and where the list price goes. The customer entry adds the choice of a
// colleague to send to.
TQuotePriceInputFrm* QuotePriceInputFrm = nullptr;

namespace
{

const QString kCaption = QStringLiteral("提示");

/// The grid's columns.
enum Column {
    // The values are grid positions: the titles in the constructor and the `cells` array in
    // speedupdownClick have to keep the same order.
    colModel,
    colQuantity,
    colProductor,
    colPackage,
    colYear,
    colExpect,
    colQuote,
    colRemark,
    colHuoqi,
    colLevel
};

/// The number a quantity cell holds as the entries read it: 0 for a text
/// that is no number (a lone minus sign included).
double quantityOf(const QString& text)
{
    const QString t = text.trimmed();
    if (!IsFloatInput(t))
        return 0;
    // A lone minus sign passes IsFloatInput as the start of a number, so the conversion can still
    // fail here and then counts as 0.
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok ? value : 0;
}

/// Why the quantity cell of grid row `rowNumber` (counted from 1) cannot be
/// stored, as the inquiry import refuses it: a text that is no number, or a
/// number no quantity can hold (400 digits). Empty for a number, a blank
/// cell or a number still being typed (a lone sign), which read as 0.
QString quantityError(const QString& text, int rowNumber)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || IsFloatStr(t) || IsFloatInput(t))
        return {};
    // For example, "abc" in the third grid row gives "第3行的订量必须是数字", while a number of 400 digits
    // gives the out-of-range text.
    return (IsNumberText(t) ? QStringLiteral("第%1行的订量超出范围") : QStringLiteral("第%1行的订量必须是数字"))
        .arg(rowNumber);
}

} // namespace

TQuotePriceEntry::TQuotePriceEntry(int quotetype, QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TQuotePriceInputFrm>())
    , m_quotetype(quotetype)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    const QString star = QStringLiteral("*");
    StockEntryGrid::setColumns(ui->ExcelGrid1,
        { QStringLiteral("型号*"), QStringLiteral("订量") + (quotetype == 1 ? star : QString()), QStringLiteral("品牌"),
            QStringLiteral("封装"), QStringLiteral("年份"), QStringLiteral("期望价"),
            QStringLiteral("报价") + (quotetype == 2 ? star : QString()), QStringLiteral("备注"),
            QStringLiteral("货期"), QStringLiteral("评级") });
    // With no rows at the start, a save before anything was added ends at the RowCount check in
    // btnsaveClick.
    ui->ExcelGrid1->setRowCount(0);

    // The order of these columns matters: lblpmodelChange hides the list price by its position, 4.
    m_lookupModel = new TStockQryDetailModel({ { QStringLiteral("Pmodel"), QStringLiteral("型号") },
                                                 { QStringLiteral("Pproductor"), QStringLiteral("品牌") },
                                                 { QStringLiteral("PPackage"), QStringLiteral("封装") },
                                                 { QStringLiteral("Pproductdate"), QStringLiteral("年份") },
                                                 { QStringLiteral("Pprice"), QStringLiteral("售价") },
                                                 { QStringLiteral("pquantity"), QStringLiteral("数量") } },
        {}, this);
    ui->DBGridEh1->setModel(m_lookupModel);
    ui->DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->DBGridEh1->verticalHeader()->hide();
    ui->DBGridEh1->hide();

    // Each editor holds what its column holds; a quote's remark and quoting
    // party go to the quotes.
    const QString inquiries = QStringLiteral("QuotePrice");
    const QString quotes = QStringLiteral("QuoteBao");
    const struct {
        QLineEdit* edit;
        const QString& table;
        const char* column;
        const char* field;
    } limits[] = { { ui->lblpmodel, inquiries, "PModel", "型号" },
        { ui->lblproductor, inquiries, "PProductor", "品牌" }, { ui->lblpackage, inquiries, "PPackage", "封装" },
        { ui->lblproductdate, inquiries, "PProductDate", "年份" },
        { ui->lblexpectprice, inquiries, "ExpectPrice", "期望价" }, { ui->lblprice, inquiries, "QuotePrice", "报价" },
        { ui->lblhuoqi, inquiries, "huoqi", "货期" }, { ui->lblremark, quotes, "Remark", "备注" },
        { ui->edtcode, inquiries, "CompanyCode", quotetype == 1 ? "客户编码" : "供应商编码" },
        { ui->lbllinkman, inquiries, "Linkman", "联系人" }, { ui->lbltel, inquiries, "Phone", "联系电话" } };
    // `field` holds UTF-8 Chinese text and needs fromUtf8; the column names are plain ASCII, for
    // which QLatin1String is enough.
    for (const auto& l : limits)
        TextLimit::limit(l.edit, l.table, QLatin1String(l.column), QString::fromUtf8(l.field));
    connect(ui->lblpmodel, &QLineEdit::textChanged, this, &TQuotePriceEntry::lblpmodelChange);
    // One eventFilter serves two purposes: the model editor is watched for losing the focus, the
    // three number editors for key presses.
    ui->lblpmodel->installEventFilter(this);
    for (QLineEdit* e : { ui->lblexpectprice, ui->lblprice, ui->lblquantity })
        e->installEventFilter(this);
    connect(ui->DBGridEh1, &QTableView::doubleClicked, this, &TQuotePriceEntry::DBGridEh1DblClick);
    connect(ui->speedupdown, &QToolButton::clicked, this, &TQuotePriceEntry::speedupdownClick);
    connect(ui->edtcode, &QLineEdit::textChanged, this, &TQuotePriceEntry::edtcodeChange);
    QAction* pick
        = ui->edtcode->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("edtcodeButton"));
    connect(pick, &QAction::triggered, this, &TQuotePriceEntry::edtcodeRightButtonClick);
    connect(ui->btnsave, &QPushButton::clicked, this, &TQuotePriceEntry::btnsaveClick);
}

// Defined in this file because the Ui class is complete here, which deleting it requires.
TQuotePriceEntry::~TQuotePriceEntry() = default;

TExcelGrid* TQuotePriceEntry::grid() const
{
    return ui->ExcelGrid1;
}

QTableView* TQuotePriceEntry::lookup() const
{
    return ui->DBGridEh1;
}

bool TQuotePriceEntry::eventFilter(QObject* watched, QEvent* event)
{
    // The event is not consumed: it goes on to the base class below, so the editor still handles
    // its own loss of focus.
    if (watched == ui->lblpmodel && event->type() == QEvent::FocusOut)
        lblpmodelExit();
    if (event->type() == QEvent::KeyPress
        && (watched == ui->lblexpectprice || watched == ui->lblprice || watched == ui->lblquantity)) {
        // A number editor takes a character only when its text with the
        // character appended can still become a number; control keys pass.
        const auto* edit = static_cast<QLineEdit*>(watched);
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // With "12" in the editor, typing "x" tests "12x" and the key is swallowed by returning
        // true. Backspace and similar keys carry no text or a character below the space, so they
        // skip the test.
        if (!typed.isEmpty() && typed.at(0) >= QLatin1Char(' ') && !IsFloatInput((edit->text() + typed).trimmed()))
            return true;
    }
    return TbaseDialog::eventFilter(watched, event);
}

void TQuotePriceEntry::lblpmodelChange(const QString& text)
{
    const QString key = text.trimmed();
    // A key of one or two characters starts no query, as it would match too much of the stock:
    // "LM" only clears the three editors a picked line fills, "LM3" searches.
    if (key.size() <= 2) {
        ui->lblproductor->clear();
        ui->lblpackage->clear();
        ui->lblproductdate->clear();
        return;
    }
    // Emptied before the query, so that a missing connection or a failed query ends with no rows
    // and a hidden list instead of the matches of an earlier text.
    m_lookupRows = MemDataSet();
    if (DataModule1 && DataModule1->ADOConnection1) {
        DbQuery q(DataModule1->ADOConnection1);
        q.setSQL(QStringLiteral("select pmodel, Pproductor, Ppackage, Pproductdate, Pprice, pquantity from ic "
                                "where PModel like :key escape '\\' limit 5"));
        // The wildcards on both sides find the key anywhere in the model. escapeLike belongs to
        // the `escape` clause of the statement: a "%" or "_" the user types has to match itself,
        // so the two must change together.
        q.setParams({ { QStringLiteral("key"), QLatin1Char('%') + SqlDialect::escapeLike(key) + QLatin1Char('%') } });
        try {
            q.Open();
            m_lookupRows = q;
        } catch (const std::exception&) {
            // The look-up only helps typing: without it the editors work on.
        }
    }
    m_lookupModel->setRows(m_lookupRows);
    // The list price is shown to who may see it.
    ui->DBGridEh1->setColumnHidden(4, !UserHasDataRule(DataCodes::SeeListPrice));
    ui->DBGridEh1->setVisible(m_lookupRows.RecordCount() > 0);
}

// While the focus-out event is being handled, the next widget does not have the focus yet. The
// zero timer asks after the event loop has run again, and naming `this` as its context drops the
// call if the dialog is gone by then.
void TQuotePriceEntry::lblpmodelExit()
{
    // The focus may move into the list itself (to pick a line).
    QTimer::singleShot(0, this, [this] {
        if (!ui->DBGridEh1->hasFocus())
            ui->DBGridEh1->hide();
    });
}

void TQuotePriceEntry::DBGridEh1DblClick()
{
    const int row = ui->DBGridEh1->currentIndex().row();
    // Without a current line the row is -1. The upper bound keeps the index within the rows held
    // now, as `m_lookupRows` is replaced by each new search.
    if (m_lookupRows.IsEmpty() || row < 0 || row >= m_lookupRows.RecordCount())
        return;
    const auto field = [this, row](const char* name) {
        // Values are fetched by field name, so the order of the select list does not matter here;
        // a name the rows lack gives an empty text.
        const int f = m_lookupRows.fieldIndex(QLatin1String(name));
        return f < 0 ? QString() : MemDataSet::valueText(m_lookupRows.value(row, f));
    };
    {
        // Filling the model editor must not start another look-up.
        const QSignalBlocker quiet(ui->lblpmodel);
        ui->lblpmodel->setText(field("pmodel"));
    }
    ui->lblproductor->setText(field("Pproductor"));
    ui->lblpackage->setText(field("Ppackage"));
    ui->lblproductdate->setText(field("Pproductdate"));
    // The list price goes to the side the own company names: the quote to a customer for type 1,
    // the expected price towards a supplier for type 2. The focus then moves to the other price,
    // which the user has to supply. Without the right to see list prices the text is empty, so the
    // price editor is cleared rather than filled.
    const QString price = UserHasDataRule(DataCodes::SeeListPrice) ? field("Pprice") : QString();
    if (m_quotetype == 1) {
        ui->lblprice->setText(price);
        ui->lblexpectprice->setFocus();
    } else {
        ui->lblexpectprice->setText(price);
        ui->lblprice->setFocus();
    }
    ui->DBGridEh1->hide();
}

// Copies the editors into a new grid row once the required ones are filled: model and quantity for
// type 1, model and quote for type 2. Only blank texts are stopped here; whether a quantity is a
// number that fits is decided on saving by quantityError. The editors keep their texts, so a
// similar row can follow with few changes.
void TQuotePriceEntry::speedupdownClick()
{
    if (ui->lblpmodel->text().trimmed().isEmpty()) {
        if (m_quotetype == 2)
            platform::messageBox(this, kCaption, QStringLiteral("型号和报价为必填"));
        ui->lblpmodel->setFocus();
        return;
    }
    if (m_quotetype == 1 && ui->lblquantity->text().trimmed().isEmpty()) {
        ui->lblquantity->setFocus();
        return;
    }
    if (m_quotetype == 2 && ui->lblprice->text().trimmed().isEmpty()) {
        platform::messageBox(this, kCaption, QStringLiteral("型号和报价为必填"));
        ui->lblprice->setFocus();
        return;
    }
    const int row = ui->ExcelGrid1->AddRow();
    // The position in this array is the grid column, as listed in `Column`: lblprice is entry 6
    // and lands in colQuote.
    const QString cells[] = { ui->lblpmodel->text(), ui->lblquantity->text(), ui->lblproductor->text(),
        ui->lblpackage->text(), ui->lblproductdate->text(), ui->lblexpectprice->text(), ui->lblprice->text(),
        ui->lblremark->text(), ui->lblhuoqi->text(), ui->ComboBox1->currentText() };
    for (int c = 0; c < int(std::size(cells)); ++c)
        ui->ExcelGrid1->setCells(c, row, cells[c]);
    ui->lblpmodel->setFocus();
}

// Connected to textChanged, so a typed code and one set by edtcodeRightButtonClick take the same
// path. A blank code or a failed look-up returns before the contact and telephone are touched.
void TQuotePriceEntry::edtcodeChange()
{
    const QString code = ui->edtcode->text().trimmed();
    if (code.isEmpty())
        return;
    TModelcustomer c;
    try {
        // The inquiry type goes along with the code, because the same editor holds a customer code
        // for type 1 and a supplier code for type 2.
        c = BllCustomer::GetCustomerByCode(code, m_quotetype);
    } catch (const std::exception&) {
        return; // the pool showed its box
    }
    ui->lbllinkman->setText(c.LinkMan);
    ui->lbltel->setText(c.Phone);
}

void TQuotePriceEntry::edtcodeRightButtonClick()
{
    const QVariant code = screens::answerOf(this, QStringLiteral("ChoseCustomerForm"), QStringLiteral("客户选择"),
        { { QStringLiteral("CustomType"), m_quotetype } }, "currentcode");
    // An invalid answer means no code came back, and the present one stays. A valid one triggers
    // edtcodeChange through the editor's signal.
    if (code.isValid())
        ui->edtcode->setText(code.toString());
}

// A row counts as complete when the model and the starred column for this type are not blank: the
// quantity for type 1, the quote for type 2. It looks at blanks only; btnsaveClick checks the
// content separately.
bool TQuotePriceEntry::rowValid(int row) const
{
    const int needed = m_quotetype == 1 ? colQuantity : colQuote;
    return !ui->ExcelGrid1->Cells(colModel, row).trimmed().isEmpty()
        && !ui->ExcelGrid1->Cells(needed, row).trimmed().isEmpty();
}

// Builds the record of one grid row, with the party editors shared by all rows of the save. Texts
// are taken as they stand in the grid, so the caller has to run widthError on the result before
// storing it. Each call makes a new GUID.
TModelQuotePrice TQuotePriceEntry::inquiryOfRow(int row) const
{
    const TExcelGrid* g = ui->ExcelGrid1;
    TModelQuotePrice r;
    r.QuotePriceGUID = NewGuidText();
    r.PModel = g->Cells(colModel, row);
    // For type 2 a blank quantity is allowed by rowValid and becomes 0 here.
    r.PQuantity = quantityOf(g->Cells(colQuantity, row));
    r.PProductor = g->Cells(colProductor, row);
    r.PPackage = g->Cells(colPackage, row);
    r.PProductDate = g->Cells(colYear, row);
    r.ExpectPrice = g->Cells(colExpect, row);
    r.QuotePrice = g->Cells(colQuote, row);
    r.Remark = g->Cells(colRemark, row);
    r.Huoqi = g->Cells(colHuoqi, row);
    r.OrderLevel = g->Cells(colLevel, row);
    r.AddUserID = CurUserID;
    r.AddUserName = CurUserName;
    // The asking and the quoting party: the customer and the own company for
    // a customer inquiry, the other way round for an own inquiry.
    const QString code = ui->edtcode->text();
    const QString man = ui->lbllinkman->text();
    const QString tel = ui->lbltel->text();
    if (m_quotetype == 1) {
        r.CompanyCode = code;
        r.Linkman = man;
        r.Phone = tel;
        r.Baocmpcode = MyCompanyCode;
        r.BaoLinkman = CurUserName;
        r.Baophone = MyCompanyTel;
    } else {
        r.CompanyCode = MyCompanyCode;
        r.Linkman = CurUserName;
        r.Phone = MyCompanyTel;
        r.Baocmpcode = code;
        r.BaoLinkman = man;
        r.Baophone = tel;
    }
    // With a colleague chosen as receiver the updating user is left at 0; otherwise it is the
    // current user.
    r.UpdateUserID = receiver() > 0 ? 0 : CurUserID;
    // A quote makes the inquiry finished: "3.5" gives 1, a blank or spaces give 0. Type 2 rows
    // that pass rowValid are therefore finished at once.
    r.Finished = r.QuotePrice.trimmed().isEmpty() ? 0 : 1;
    r.Quotetype = qint16(m_quotetype);
    return r;
}

// Contact and telephone are required for both types, since every record of the save carries them.
// A missing one only moves the focus there, without a message.
void TQuotePriceEntry::btnsaveClick()
{
    if (ui->lbllinkman->text().trimmed().isEmpty()) {
        ui->lbllinkman->setFocus();
        return;
    }
    if (ui->lbltel->text().trimmed().isEmpty()) {
        ui->lbltel->setFocus();
        return;
    }
    TExcelGrid* g = ui->ExcelGrid1;
    if (g->RowCount() == 0)
        return;
    if (platform::messageBox(this, kCaption, QStringLiteral("请问您确定要保存吗?"), platform::MsgIcon::Question,
            QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    int correct = 0;
    int errors = 0;
    if (savesNow()) {
        // Every row is checked before anything is stored.
        QList<TModelQuotePrice> inquiries;
        for (int row = 0; row < g->RowCount(); ++row) {
            // An incomplete row is counted and left out while the others are still saved; a bad
            // quantity or a text too long for its column stops the whole save instead. Because
            // storing starts after this loop, such a stop leaves the database untouched.
            if (!rowValid(row)) {
                ++errors;
                continue;
            }
            QString refused = quantityError(g->Cells(colQuantity, row), row + 1);
            if (!refused.isEmpty()) {
                // Selects the refused cell, so that it is the current one when the user returns
                // from the message.
                g->setRow(row);
                g->setCol(colQuantity);
                platform::messageBox(this, kCaption, refused, platform::MsgIcon::Warning);
                return;
            }
            inquiries << inquiryOfRow(row);
            // The widths are checked on the finished record because inquiryOfRow also adds texts
            // from outside the grid, such as the contact and the company code. The row is passed
            // counted from 1, as the user sees it.
            refused = QuotePriceSaving::widthError(inquiries.last(), row + 1);
            if (!refused.isEmpty()) {
                platform::messageBox(this, kCaption, refused, platform::MsgIcon::Warning);
                return;
            }
        }
        const QString title = QStringLiteral("用户:") + CurUserName + QStringLiteral("向你发送询价");
        // Only Stored goes on to the summary and closes the dialog. The two other outcomes return
        // with the dialog open and the grid untouched, so the user can choose another receiver or
        // try again.
        switch (QuotePriceSaving::storeInquiries(inquiries, receiver(), title)) {
        case QuotePriceSaving::Outcome::Stored:
            correct = int(inquiries.size());
            break;
        case QuotePriceSaving::Outcome::ReceiverGone:
            platform::messageBox(this, kCaption,
                QStringLiteral("询价要发送给的用户已停用，询报价没有保存，请重新选择发送给谁"),
                platform::MsgIcon::Warning);
            return;
        case QuotePriceSaving::Outcome::Failed:
            platform::messageBox(
                this, kCaption, QStringLiteral("保存失败：询报价没有保存，请稍后再试"), platform::MsgIcon::Error);
            return;
        }
    }
    // Of five rows where one lacks its model and one its quantity, a type 1 save reports total 5,
    // correct 3, errors 2.
    const QString summary
        = QStringLiteral("记录总数：%1 正确的记录数：%2 异常记录数：%3").arg(correct + errors).arg(correct).arg(errors);
    BllOperateLog().AddLog(saveLogText(), QString(), summary, 0, 1);
    platform::messageBox(this, kCaption, summary);
    // Comes last because closing runs FormClose, which empties the grid.
    accept();
}

// Drops the entered rows and the look-up matches, so the next opening starts with an empty grid;
// the text editors are not touched here.
void TQuotePriceEntry::FormClose()
{
    ui->ExcelGrid1->Clear();
    ui->ExcelGrid1->setRowCount(0);
    m_lookupRows = MemDataSet();
    m_lookupModel->setRows(m_lookupRows);
    ui->DBGridEh1->hide();
}

// Accepting and rejecting both come through here. The clearing happens before the base class
// finishes, so an opener cannot read the rows after the dialog has returned.
void TQuotePriceEntry::done(int result)
{
    FormClose();
    TbaseDialog::done(result);
}

// ------------------------------------------------------------ customer entry

TQuotePriceInputFrm::TQuotePriceInputFrm(QWidget* parent)
    : TQuotePriceEntry(1, parent)
{
    // A quantity typed into the grid that is no number becomes 0; one
    // written as a number but too large for any stays, for the save to
    // refuse with its row.
    ui->ExcelGrid1->OnCellChange = [](TExcelGrid*, int col, int, QString& text) {
        // `text` is a reference, so the assignment hands the replacement back to the grid; other
        // columns pass unchanged.
        if (col == colQuantity && !IsNumberText(text))
            text = QStringLiteral("0");
    };
    // The first instance becomes the global one; later ones leave the pointer alone, and the
    // destructor resets it only for its owner.
    if (!QuotePriceInputFrm)
        QuotePriceInputFrm = this;
}

TQuotePriceInputFrm::~TQuotePriceInputFrm()
{
    if (QuotePriceInputFrm == this)
        QuotePriceInputFrm = nullptr;
}

QComboBox* TQuotePriceInputFrm::receiverBox() const
{
    return ui->cbbWho;
}

void TQuotePriceInputFrm::FormShow()
{
    TQuotePriceEntry::FormShow();
    BllOperateLog().AddLog(QStringLiteral("进入询报价录入窗体"), QString(), QString(), 0, 0);
    // Colleagues who can sign in, the user not among them.
    ui->cbbWho->clear();
    // Entry 0 with the data 0 stands for sending to nobody. It is added before the pool is asked,
    // so the box offers it even when there is no pool.
    ui->cbbWho->addItem(QStringLiteral("不发送"), 0);
    if (TBaseDbMrg* pool = CurrentPool()) {
        auto q = pool->OpenDataset(QStringLiteral("select UserID, UserName from UserAccount where AccountStatus = 1 "
                                                  "and UserID <> :me order by UserID"),
            { { QStringLiteral("me"), CurUserID } });
        // The name is what the user sees and the UserID is stored as the item's data, which
        // receiver() reads back; two colleagues with the same name thus stay distinct.
        for (q->First(); !q->Eof(); q->Next())
            ui->cbbWho->addItem(q->AsString(QStringLiteral("UserName")), q->AsInteger(QStringLiteral("UserID")));
        q->Close();
    }
    ui->cbbWho->setCurrentIndex(0);
}

int TQuotePriceInputFrm::receiver() const
{
    // Entry 0 and an empty box (index -1) both give 0, meaning no receiver. For a colleague with
    // UserID 7 in any later entry the result is 7.
    return ui->cbbWho->currentIndex() > 0 ? ui->cbbWho->currentData().toInt() : 0;
}

// Besides the grid, the fields an opener may have set are put back, so that one opening does not
// carry over into the next.
void TQuotePriceInputFrm::FormClose()
{
    needquote.clear();
    TQuotePriceEntry::FormClose();
    opertype = OTAdd;
}
