// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_QuotePricePairUnit.h"

#include "trading/inquiries/QuotePricePairUnit.h"

#include "controls/ExcelGrid.h"
#include "core/Formats.h"
#include "core/Guid.h"
#include "core/Utils.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/bll/QuotePriceUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/DBModal.h"
#include "core/db/DbQuery.h"
#include "core/db/StockSearchIndexes.h"
#include "desk/kit/StockEntryGrid.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QPainter>
#include <QScrollBar>

// Pairs customer inquiries with stock lines and keeps the grid, its row keys and the records in
// step. Records enter `quotelist` from the database or from a caller, and DoDispQuotelist rebuilds
// the grid and the parallel key list m_rows from them. From then on a grid row reaches its record
// through rowKey and then inquiryOf or pairOf, so an edit lands in `quotelist` and not just in a
// cell. Deleting changes both sides, pairing again refills the pair lists and redraws, and saving
// writes what `quotelist` holds at that moment. The mode in opertype gates the actions, so it has
// to be set before the form is shown.
TQuotePricePairForm* QuotePricePairForm = nullptr;

namespace
{

// The titles stand in the order of the Column enum, because the constructor looks them up by
// column number. A column added to the enum needs its title at the same place here, or later
// headings shift and the last lookup runs past the end.
const QStringList kTitles { QStringLiteral("型号"), QStringLiteral("数量"), QStringLiteral("订量"),
    QStringLiteral("品牌"), QStringLiteral("封装"), QStringLiteral("年份"), QStringLiteral("定价"),
    QStringLiteral("期望价"), QStringLiteral("报价"), QStringLiteral("编码"), QStringLiteral("联系人"),
    QStringLiteral("联系电话"), QStringLiteral("评级") };

/// The stock lines an inquiry is paired with at most.
constexpr int kMaxPairs = 5;
/// Inquiry rows are light red, pair rows white.
constexpr quint32 kInquiryColor = 0xB9B9FF;

} // namespace

// Sets up the grid before anything is shown: columns first, then the row handlers that keep m_rows
// parallel, then the input filters and the rating picker. The order matters where one step wraps
// or reads what an earlier one installed.
TQuotePricePairForm::TQuotePricePairForm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TQuotePricePairForm>())
{
    ui->setupUi(this);

    TExcelGrid* g = ui->ExcelGrid1;
    g->setColCount(kColumnCount);
    for (int i = 0; i < kColumnCount; ++i) {
        g->Columns()[i]->setTitle(kTitles[i]);
        // Four columns stay open for typing: quantity asked, expected price, quote and rating. The
        // rest can be seen but not typed into.
        g->Columns()[i]->setReadOnly(i != colOrder && i != colExpect && i != colQuote && i != colLevel);
    }
    g->setGutterKind(gkNumber);
    g->setRowCount(0);
    // Each row's key follows the row when rows come and go.
    g->OnInsertRow = [this](TExcelGrid*, int row) { m_rows.insert(qMin(row, int(m_rows.size())), RowKey()); };
    // A row beyond the key list has no key to drop, so the bound check keeps removeAt inside the
    // list.
    g->OnDeleteRow = [this](TExcelGrid*, int row) {
        if (row < m_rows.size())
            m_rows.removeAt(row);
    };
    g->OnClick = [this](TExcelGrid*) { ExcelGrid1Click(); };
    g->OnDrawCell = [this](TExcelGrid*, QPainter* canvas, int col, int row, const QRect& rc, bool& handled) {
        ExcelGrid1DrawCell(canvas, col, row, rc, handled);
    };
    g->OnCellChange = [this](TExcelGrid*, int col, int row, QString& text) { ExcelGrid1CellChange(col, row, text); };
    // Quantity and prices take only what can become a number, except when
    // the screen only shows.
    StockEntryGrid::filterNumbers(g, { colOrder, colExpect, colQuote });
    // The capture copies the handler that is in place at this moment, so this has to come after
    // filterNumbers. Calling g->OnKeyPress from inside the lambda instead would call the lambda
    // itself without end.
    g->OnKeyPress = [this, filter = g->OnKeyPress](TExcelGrid* sender, QChar& key) {
        if (opertype != OTLook)
            filter(sender, key);
    };
    // Wrapped in the same way as the key handler: in view mode `allowed` is left as the grid
    // passed it in.
    g->OnFilterChar = [this, filter = g->OnFilterChar](QObject* sender, int col, int row, QChar ch, bool& allowed) {
        if (opertype != OTLook)
            filter(sender, col, row, ch, allowed);
    };

    // The picker is a child of the viewport because ExcelGrid1Click places it with a cell
    // rectangle, and the rectangle and the child then share one coordinate system.
    m_levelBox = new QComboBox(g->viewport());
    m_levelBox->setObjectName(QStringLiteral("LevelBox"));
    m_levelBox->addItems({ QStringLiteral("诚信"), QStringLiteral("高"), QStringLiteral("中"), QStringLiteral("低") });
    m_levelBox->hide();
    m_levelBox->installEventFilter(this);
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // preselecting the cell's present rating in ExcelGrid1Click writes nothing back.
    connect(m_levelBox, &QComboBox::activated, this, &TQuotePricePairForm::LevelBoxChange);
    // The picker stands over one cell: it goes when the cells move.
    connect(g->verticalScrollBar(), &QScrollBar::valueChanged, m_levelBox, &QWidget::hide);
    connect(g->horizontalScrollBar(), &QScrollBar::valueChanged, m_levelBox, &QWidget::hide);

    connect(ui->delbtn, &QPushButton::clicked, this, &TQuotePricePairForm::delbtnClick);
    connect(ui->pairbtn, &QPushButton::clicked, this, &TQuotePricePairForm::pairbtnClick);
    connect(ui->savebtn, &QPushButton::clicked, this, &TQuotePricePairForm::savebtnClick);
    connect(ui->btnclose, &QPushButton::clicked, this, &QDialog::reject);

    // The grid has no rows yet, so this call just shows or hides the price column.
    applyPriceColumn();
    // The first form created becomes the global instance; a second one leaves it alone.
    if (!QuotePricePairForm)
        QuotePricePairForm = this;
}

// Defined here and not in the header because the unique_ptr needs the complete generated form type
// to delete it, and the header only declares that type.
TQuotePricePairForm::~TQuotePricePairForm()
{
    // A form that never became the global instance must not clear the pointer to the one that did.
    if (QuotePricePairForm == this)
        QuotePricePairForm = nullptr;
}

TExcelGrid* TQuotePricePairForm::grid() const
{
    return ui->ExcelGrid1;
}

// A row out of range, or one without a key, yields a default RowKey whose inquiry flag is false,
// so such rows count as not being inquiries.
bool TQuotePricePairForm::isInquiryRow(int row) const
{
    return rowKey(row).inquiry;
}

// Reads opertype at the moment of showing, so the caller picks the mode first. The price column is
// set again after the base class has run its own show step.
void TQuotePricePairForm::FormShow()
{
    const bool look = opertype == OTLook;
    BllOperateLog().AddLog(
        look ? QStringLiteral("进入查看询报价配对记录窗体") : QStringLiteral("进入询报价配对记录窗体"), QString(),
        QString(), 0, 0);
    // Viewing takes the three actions away; the privileges and the mode
    // decide together, whichever step runs last.
    for (QPushButton* b : { ui->savebtn, ui->delbtn, ui->pairbtn })
        ScreenRules::setStateAllows(b, !look);
    TbaseDialog::FormShow();
    applyPriceColumn();
}

// The right to see list prices belongs to the user, so column and cell texts are worked out again
// for the new one.
void TQuotePricePairForm::OperatorChanged()
{
    applyPriceColumn();
}

// Changes the cells as well as the column, and can be run at any time because the prices are taken
// from the records: blanked cells get their text back once the right is there.
void TQuotePricePairForm::applyPriceColumn()
{
    TExcelGrid* g = ui->ExcelGrid1;
    const bool see = UserHasDataRule(DataCodes::SeeListPrice);
    g->Columns()[colPrice]->setVisible(see);
    // The cells hold no price the user may not see (copying takes texts).
    for (int r = 0; r < g->RowCount(); ++r) {
        // Inquiry rows are skipped because putInquiryRow puts nothing into the price column.
        const RowKey key = rowKey(r);
        if (key.guid.isEmpty() || key.inquiry)
            continue;
        const TmodelQuotePaire* p = pairOf(key.guid);
        g->setCells(colPrice, r, p && see ? Formats::formatFloat(p->PPrice) : QString());
    }
}

// Checks both the key list and the grid's row count, since the two can differ for a moment while
// rows are being added or removed. It returns a copy, which delbtnClick relies on: its key stays
// good after DeleteRow has shifted the list.
TQuotePricePairForm::RowKey TQuotePricePairForm::rowKey(int row) const
{
    return row >= 0 && row < m_rows.size() && row < ui->ExcelGrid1->RowCount() ? m_rows.at(row) : RowKey();
}

// The result points into `quotelist` and holds until that list changes; do not keep it across a
// load, a removal or an append. It is null when no inquiry has the key.
TmodelQuotePriceEx* TQuotePricePairForm::inquiryOf(const QString& guid)
{
    for (TmodelQuotePriceEx& q : quotelist)
        if (q.QuotePriceGUID == guid)
            return &q;
    return nullptr;
}

// Looks through the pairs of every inquiry, since a row key does not say which inquiry a pair
// belongs to. The pointer has the same short life as that of inquiryOf, and also ends when the
// pair list it points into changes.
TmodelQuotePaire* TQuotePricePairForm::pairOf(const QString& guid)
{
    for (TmodelQuotePriceEx& q : quotelist)
        for (TmodelQuotePaire& p : q.pairlist)
            if (p.QuoteDuiGUID == guid)
                return &p;
    return nullptr;
}

// Empties records, stored marks, grid and keys before reading anything. This can't be left to
// DoDispQuotelist, which returns at once for an empty list and would leave the old rows standing.
bool TQuotePricePairForm::LoadQuoteList(const QStringList& guids)
{
    quotelist.clear();
    m_stored.clear();
    // What the screen showed before belongs to no inquiry of this list.
    m_levelBox->hide();
    ui->ExcelGrid1->Clear();
    ui->ExcelGrid1->setRowCount(0);
    m_rows.clear();
    if (opertype != OTLook)
        opertype = OTmodi;
    // Loading is all or nothing: if the third of four inquiries throws, the two already read are
    // dropped too, so a partial list is not shown as if it were complete.
    try {
        for (const QString& guid : guids) {
            TmodelQuotePriceEx q = BllQuotePrice::GetQuotePriceEX(guid);
            if (!q.QuotePriceGUID.isEmpty())
                quotelist.append(q);
        }
    } catch (const std::exception&) {
        quotelist.clear();
        return false;
    }
    DoDispQuotelist();
    return true;
}

// Builds the pairs without touching `quotelist`; DoSelectStock attaches them. A failed search
// gives an empty list, just as a search without matches does.
QList<TmodelQuotePaire> TQuotePricePairForm::stockPairs(const TmodelQuotePriceEx& inquiry) const
{
    QList<TmodelQuotePaire> pairs;
    // A blank model would take the first lines of the whole stock.
    if (inquiry.PModel.trimmed().isEmpty() || !DataModule1 || !DataModule1->ADOConnection1)
        return pairs;
    DbConnection& connection = *DataModule1->ADOConnection1;
    DbQuery ADOQuery1(&connection);
    // The model itself; only when no line has it, the models starting with it.
    bool found = BllSimpleIC::QryStock(
        kMaxPairs, StockSearch::modelCondition(connection, inquiry.PModel, StockSearch::Match::Exact), ADOQuery1);
    // The prefix search replaces an empty result and does not top up a short one. If \"ABC12\"
    // itself has two stock lines, the inquiry gets two pairs, even when \"ABC12-T\" is in stock as
    // well.
    if (found && ADOQuery1.IsEmpty())
        found = BllSimpleIC::QryStock(
            kMaxPairs, StockSearch::modelCondition(connection, inquiry.PModel, StockSearch::Match::Prefix), ADOQuery1);
    if (!found)
        return pairs;
    for (ADOQuery1.First(); !ADOQuery1.Eof(); ADOQuery1.Next()) {
        TmodelQuotePaire p;
        // The new key is what the grid row, pairOf and RemovePair will know this pair by, so it
        // must exist before the pair is displayed.
        p.QuoteDuiGUID = NewGuidText();
        p.QuotePriceGUID = inquiry.QuotePriceGUID;
        p.PModel = ADOQuery1.AsString(QStringLiteral("PModel"));
        p.PProductor = ADOQuery1.AsString(QStringLiteral("PProductor"));
        p.PMemo = ADOQuery1.AsString(QStringLiteral("PMemo"));
        p.PProductDate = ADOQuery1.AsString(QStringLiteral("PProductDate"));
        p.PPackage = ADOQuery1.AsString(QStringLiteral("PPackage"));
        p.PQuantity = ADOQuery1.AsFloat(QStringLiteral("PQuantity"));
        p.CompanyCode = ADOQuery1.AsString(QStringLiteral("CompanyCode"));
        p.PCostPrice = ADOQuery1.AsFloat(QStringLiteral("PCostPrice"));
        p.PPrice = ADOQuery1.AsFloat(QStringLiteral("PPrice"));
        p.Remark = ADOQuery1.AsString(QStringLiteral("Description"));
        // The pair is marked with the current user and the present time, not with those of the
        // stock line.
        p.AddUserID = CurUserID;
        p.AddUserName = CurUserName;
        p.CreateTime = platform::now();
        pairs.append(p);
    }
    ADOQuery1.Close();
    return pairs;
}

// Appends to whatever pairs are there. The caller clears the pair lists first, otherwise a second
// run would double them.
void TQuotePricePairForm::DoSelectStock()
{
    for (TmodelQuotePriceEx& q : quotelist)
        q.pairlist.append(stockPairs(q));
}

// The row must already have its entry in m_rows, because indexing does not create one.
// DoDispQuotelist passes the row from AddRow, for which the OnInsertRow handler has made that
// entry. Stock quantity and list price stay blank in an inquiry row.
void TQuotePricePairForm::putInquiryRow(int row, const TmodelQuotePriceEx& q)
{
    TExcelGrid* g = ui->ExcelGrid1;
    m_rows[row] = { true, q.QuotePriceGUID };
    g->setCells(colModel, row, q.PModel);
    // An inquiry's quantity goes into the order column, while a pair's quantity goes into the
    // stock column, so the two are not mistaken for each other.
    g->setCells(colOrder, row, Formats::formatFloat(q.PQuantity));
    g->setCells(colProductor, row, q.PProductor);
    g->setCells(colPackage, row, q.PPackage);
    g->setCells(colYear, row, q.PProductDate);
    g->setCells(colExpect, row, q.ExpectPrice);
    g->setCells(colQuote, row, q.QuotePrice);
    g->setCells(colCode, row, q.CompanyCode);
    g->setCells(colLinkman, row, q.Linkman);
    g->setCells(colPhone, row, q.Phone);
    g->setCells(colLevel, row, q.OrderLevel);
}

// Fills only what a stock line has; expected price, quote, contact and rating remain blank. The
// row needs its m_rows entry first, as in putInquiryRow.
void TQuotePricePairForm::putPairRow(int row, const TmodelQuotePaire& p)
{
    TExcelGrid* g = ui->ExcelGrid1;
    m_rows[row] = { false, p.QuoteDuiGUID };
    g->setCells(colModel, row, p.PModel);
    g->setCells(colStock, row, Formats::formatFloat(p.PQuantity));
    g->setCells(colProductor, row, p.PProductor);
    g->setCells(colPackage, row, p.PPackage);
    g->setCells(colYear, row, p.PProductDate);
    // Follows the same rule as applyPriceColumn, so a redraw does not bring back a price that was
    // blanked.
    g->setCells(colPrice, row, UserHasDataRule(DataCodes::SeeListPrice) ? Formats::formatFloat(p.PPrice) : QString());
    g->setCells(colCode, row, p.CompanyCode);
}

// Rebuilds every row from `quotelist`. Two inquiries with two pairs and none give four rows:
// inquiry, pair, pair, inquiry. delbtnClick depends on this order to find the pairs of an inquiry.
void TQuotePricePairForm::DoDispQuotelist()
{
    if (quotelist.isEmpty())
        return;
    TExcelGrid* g = ui->ExcelGrid1;
    m_levelBox->hide();
    g->BeginUpdate();
    g->Clear();
    g->setRowCount(0);
    // The keys are emptied after the rows are gone and before the first AddRow, so that the insert
    // handler starts again at index 0.
    m_rows.clear();
    for (const TmodelQuotePriceEx& q : quotelist) {
        putInquiryRow(g->AddRow(), q);
        for (const TmodelQuotePaire& p : q.pairlist)
            putPairRow(g->AddRow(), p);
    }
    g->EndUpdate();
}

// Takes out the first pair with this key and stops there, since going on with the same index after
// removeAt would skip an element. An unknown key changes nothing.
void TQuotePricePairForm::RemovePair(const QString& quoteDuiGuid)
{
    for (TmodelQuotePriceEx& q : quotelist) {
        for (qsizetype i = 0; i < q.pairlist.size(); ++i) {
            if (q.pairlist.at(i).QuoteDuiGUID == quoteDuiGuid) {
                q.pairlist.removeAt(i);
                return;
            }
        }
    }
}

// The key passed in must not be a reference into `quotelist`: the record is destroyed before the
// key is used again to clear the stored mark. The pairs go with their inquiry.
void TQuotePricePairForm::RemoveQuote(const QString& quotePriceGuid)
{
    for (qsizetype i = 0; i < quotelist.size(); ++i) {
        if (quotelist.at(i).QuotePriceGUID == quotePriceGuid) {
            quotelist.removeAt(i);
            m_stored.remove(quotePriceGuid);
            return;
        }
    }
}

void TQuotePricePairForm::pairbtnClick()
{
    if (opertype == OTLook)
        return;
    // A single row is one inquiry without pairs, so there is nothing to lose and no question is
    // asked.
    if (ui->ExcelGrid1->RowCount() >= 2
        && platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("您确定要重新配对吗?"),
               platform::MsgIcon::Question, QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return;
    // This empties the lists in memory, including pairs read from the database. The stored ones
    // are replaced when the user saves.
    for (TmodelQuotePriceEx& q : quotelist)
        q.pairlist.clear();
    DoSelectStock();
    DoDispQuotelist();
    BllOperateLog().AddLog(QStringLiteral("执行重新配对"), QString(), QString(), 0, 0);
}

void TQuotePricePairForm::delbtnClick()
{
    TExcelGrid* g = ui->ExcelGrid1;
    const int row = g->Row();
    // The key is copied before any row goes, because afterwards the same row number stands for
    // another record.
    const RowKey key = rowKey(row);
    if (opertype == OTLook || g->RowCount() == 0 || key.guid.isEmpty())
        return;
    m_levelBox->hide();
    // Only the list that saving stores changes; nothing is deleted from
    // the database here.
    if (!key.inquiry) {
        const QString old = g->Cells(colModel, row) + g->Cells(colStock, row) + g->Cells(colOrder, row);
        RemovePair(key.guid);
        g->DeleteRow(row);
        BllOperateLog().AddLog(QStringLiteral("删除库存配对记录"), old, QString(), 0, 1);
    } else {
        // The text for the log is gathered while the record still exists; RemoveQuote below
        // destroys it.
        QString old;
        if (const TmodelQuotePriceEx* q = inquiryOf(key.guid))
            old = q->PModel + q->PProductor + q->PProductDate + q->PPackage;
        // After each deletion the next row moves up to the same number, so `row` is not advanced.
        // With A, pair, pair, B and row 0 chosen, three deletions at row 0 leave B there, and its
        // inquiry key ends the loop.
        g->DeleteRow(row);
        // Its pair rows follow it, up to the next inquiry.
        while (row < g->RowCount() && !rowKey(row).guid.isEmpty() && !rowKey(row).inquiry)
            g->DeleteRow(row);
        RemoveQuote(key.guid);
        BllOperateLog().AddLog(QStringLiteral("删除配对记录"), old, QString(), 0, 1);
    }
    g->viewport()->update();
}

// Stores the inquiries one by one and goes on after a failure, so one bad inquiry does not hold
// back the others. The form closes only when all of them were stored.
void TQuotePricePairForm::savebtnClick()
{
    if (opertype == OTLook)
        return;
    const bool adding = opertype == OTAdd;
    QStringList failed;
    for (TmodelQuotePriceEx& q : quotelist) {
        // An inquiry this screen stored already is rewritten, never added
        // twice.
        bool ok = false;
        // If the second of three additions fails, the first and third are marked as stored. The
        // next save rewrites those two and tries to add the second again.
        if (adding && !m_stored.contains(q.QuotePriceGUID)) {
            ok = BllQuotePrice::AddQuotePriceEX(q);
            if (ok)
                m_stored.insert(q.QuotePriceGUID);
        } else {
            ok = BllQuotePrice::ReplaceQuotePriceEX(q);
        }
        if (!ok) {
            // Finds the inquiry's own row by comparing whole keys, then adds one because people
            // count rows from 1. Without a row, the model alone names the inquiry.
            const int row = int(m_rows.indexOf(RowKey { true, q.QuotePriceGUID }));
            failed << (row >= 0 ? QStringLiteral("第%1行 %2").arg(row + 1).arg(q.PModel) : q.PModel);
        }
    }
    if (!failed.isEmpty()) {
        platform::messageBox(this, QStringLiteral("提示"),
            QStringLiteral("保存失败：%1").arg(failed.join(QStringLiteral("、"))), platform::MsgIcon::Warning);
        // Returning here keeps both the add mode and the stored marks, which the next attempt
        // needs to tell new inquiries from stored ones.
        return;
    }
    // Everything is stored now: saving again rewrites it.
    if (adding) {
        opertype = OTmodi;
        m_stored.clear();
    }
    // Uses `adding`, taken before the loop, because opertype has already been switched by now.
    BllOperateLog().AddLog(adding ? QStringLiteral("询报价配对保存完毕") : QStringLiteral("询报价配对修改保存完毕"),
        QString(), QString(), 0, 0);
    platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("保存成功"));
    accept();
}

// Opens the picker over the clicked rating cell. Focus is given last, since losing it is what
// makes the picker go away again.
void TQuotePricePairForm::ExcelGrid1Click()
{
    TExcelGrid* g = ui->ExcelGrid1;
    const int row = g->Row();
    if (opertype == OTLook || g->Col() != colLevel || row < 0 || row >= g->RowCount())
        return;
    const TGridRect rc = g->CellClientRect(colLevel, row);
    m_levelBox->setGeometry(rc.Left, rc.Top, rc.Right - rc.Left, rc.Bottom - rc.Top);
    // A text that is not in the list gives index -1, which leaves the picker without a selection
    // instead of suggesting a rating.
    m_levelBox->setCurrentIndex(m_levelBox->findText(g->Cells(colLevel, row)));
    m_levelBox->show();
    m_levelBox->raise();
    m_levelBox->setFocus();
}

// Writes to the grid's current row, the row the picker was opened on. Choosing does not hide the
// picker; that happens when it loses focus or the grid scrolls.
void TQuotePricePairForm::LevelBoxChange(int index)
{
    TExcelGrid* g = ui->ExcelGrid1;
    const int row = g->Row();
    if (index < 0 || row < 0 || row >= g->RowCount())
        return;
    // The chosen rating goes into the row's record as a typed one does.
    const QString text = m_levelBox->itemText(index);
    ExcelGrid1CellChange(colLevel, row, text);
    g->setCells(colLevel, row, text);
}

// The event type is tested before the cast, so only a focus event is treated as one. The event is
// passed on in either case and not swallowed.
bool TQuotePricePairForm::eventFilter(QObject* watched, QEvent* event)
{
    // The picker goes when the focus leaves it (not for its own list).
    if (watched == m_levelBox && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        m_levelBox->hide();
    return TbaseDialog::eventFilter(watched, event);
}

// Carries a cell's text into the record behind the row; rows without a key are ignored. More
// columns are handled than the user can type into, but an inquiry ignores the stock quantity and
// list price columns, which describe stock lines.
void TQuotePricePairForm::ExcelGrid1CellChange(int col, int row, const QString& text)
{
    const RowKey key = rowKey(row);
    if (key.guid.isEmpty())
        return;
    if (key.inquiry) {
        TmodelQuotePriceEx* q = inquiryOf(key.guid);
        if (!q)
            return;
        switch (col) {
        case colModel:
            q->PModel = text;
            break;
        case colOrder:
            q->PQuantity = StockEntryGrid::number(text, q->PQuantity);
            break;
        case colProductor:
            q->PProductor = text;
            break;
        case colPackage:
            q->PPackage = text;
            break;
        case colYear:
            q->PProductDate = text;
            break;
        case colExpect:
            q->ExpectPrice = text;
            break;
        case colQuote:
            q->QuotePrice = text;
            break;
        case colCode:
            q->CompanyCode = text;
            break;
        case colLinkman:
            q->Linkman = text;
            break;
        case colPhone:
            q->Phone = text;
            break;
        case colLevel:
            q->OrderLevel = text;
            break;
        default:
            break;
        }
        return;
    }
    TmodelQuotePaire* p = pairOf(key.guid);
    if (!p)
        return;
    // The columns a user can edit (quantity asked, prices, rating) belong to
    // inquiries: they change nothing in a pair.
    switch (col) {
    case colModel:
        p->PModel = text;
        break;
    case colStock:
        p->PQuantity = StockEntryGrid::number(text, p->PQuantity);
        break;
    case colProductor:
        p->PProductor = text;
        break;
    case colPackage:
        p->PPackage = text;
        break;
    case colYear:
        p->PProductDate = text;
        break;
    case colPrice:
        p->PPrice = StockEntryGrid::number(text, p->PPrice);
        break;
    case colCode:
        p->CompanyCode = text;
        break;
    default:
        break;
    }
}

// Returning without touching `handled` leaves the cell to the grid's own drawing; setting it to
// true at the end reports the cell as done.
void TQuotePricePairForm::ExcelGrid1DrawCell(QPainter* canvas, int col, int row, const QRect& rc, bool& handled)
{
    TExcelGrid* g = ui->ExcelGrid1;
    // The selection is drawn as the grid draws it.
    const TGridRect sel = g->SelectArea();
    if (col >= sel.Left && col <= sel.Right && row >= sel.Top && row <= sel.Bottom)
        return;
    const QColor background = isInquiryRow(row) ? bgrColor(kInquiryColor) : QColor(Qt::white);
    if (g->ShowGrid()) {
        // A pen outline reaches one pixel beyond the width and height given to drawRect, so one is
        // taken off each to stay inside the cell.
        canvas->setPen(g->GridColor());
        canvas->setBrush(background);
        canvas->drawRect(rc.x(), rc.y(), rc.width() - 1, rc.height() - 1);
    } else {
        canvas->fillRect(rc, background);
    }
    // In a disabled grid the text takes the colour of the grid lines, so it looks greyed.
    canvas->setPen(g->Enabled() ? g->Columns()[col]->FontColor() : g->GridColor());
    canvas->drawText(rc.adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignVCenter, g->Cells(col, row));
    handled = true;
}
