/*
 * Gives order entry dialogs their common behaviour around the widgets handed over in m_parts.
 * setupEntry has to run first, because the other methods reach the grid and edits through m_parts.
 * From then on edits in the grid lead to RecalcAmounts, which passes the parsed rate to
 * recalcLines, and a changed customer code refills the customer's fields. Before saving, a dialog
 * can ask requireFilled, numberFree, cellNumber, editNumber and confirmLines, which report
 * problems to the user themselves and tell the caller whether to go on.
 */
#include "trading/orders/OrderEntryBase.h"

#include "controls/ExcelGrid.h"
#include "core/Formats.h"
#include "core/Utils.h"
#include "core/bll/AccountUnit.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/ExactChildren.h"
#include "desk/kit/ScreenRegistry.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>

TOrderEntryBase::TOrderEntryBase(QWidget* parent)
    : TbaseDialog(parent)
{
}

QString TOrderEntryBase::numberText(double value)
{
    return Formats::formatFloat(value);
}

// An empty optional means "not a number" and so stays distinct from a real 0. Callers that accept
// blank text deal with it before they call.
std::optional<double> TOrderEntryBase::numberOf(const QString& text)
{
    const QString t = text.trimmed();
    if (!IsFloatStr(t))
        return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool TOrderEntryBase::mayReplaceInput()
{
    // A hidden dialog has nothing the user could lose, so it may be refilled without a question.
    if (!isVisible())
        return true;
    // Typed input means a customer code or text in a cell of an editable column; read-only columns
    // do not count, nor do the other edits. The loops stop at the first find.
    bool input = !m_parts.code->text().trimmed().isEmpty();
    for (int r = 0; m_parts.grid && !input && r < m_parts.grid->RowCount(); ++r)
        for (int c = 0; !input && c < m_parts.grid->ColCount(); ++c)
            input = !m_parts.grid->Columns()[c]->ReadOnly() && !m_parts.grid->Cells(c, r).trimmed().isEmpty();
    if (!input)
        return true;
    raise();
    activateWindow();
    return platform::messageBox(this, QStringLiteral("请问"),
               QStringLiteral("当前单据还没有保存，确定要放弃已输入的内容吗？"), platform::MsgIcon::Question,
               QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void TOrderEntryBase::setupEntry(
    const EntryParts& parts, const QStringList& titles, const QList<int>& readOnly, bool recalcOnKeyUp)
{
    // Stored before the handlers are attached, since they read m_parts when they fire.
    m_parts = parts;
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    TExcelGrid* g = parts.grid;
    g->setColCount(int(titles.size()));
    for (int i = 0; i < titles.size(); ++i)
        g->Columns()[i]->setTitle(titles[i]);
    for (int c : readOnly)
        g->Columns()[c]->setReadOnly(true);
    g->setGutterKind(gkNumber);
    g->setRowCount(3);
    // The text goes into the cell before the recalculation, so the amounts are worked out with
    // this edit included.
    g->OnCellChange = [this](TExcelGrid*, int col, int row, QString& text) {
        m_parts.grid->setCells(col, row, text);
        RecalcAmounts();
    };
    g->OnKeyPress = [this](TExcelGrid*, QChar& key) { gridKeyPress(key); };
    if (recalcOnKeyUp)
        g->OnKeyUp = [this](TExcelGrid*, int&, Qt::KeyboardModifiers) { RecalcAmounts(); };
    // Mouse movement over the grid recalculates as well, so recalcLines runs very often and has to
    // stay quick and silent.
    g->OnMouseMove = [this](TExcelGrid*, Qt::MouseButton, Qt::KeyboardModifiers, int, int) { RecalcAmounts(); };
    // textChanged also fires when code sets the text, so filling in an order's customer code
    // overwrites name, contact, phone, fax and address. Values that differ from the customer
    // record have to be set after the code.
    connect(parts.code, &QLineEdit::textChanged, this, &TOrderEntryBase::EdtCodeChange);
    QAction* pick
        = parts.code->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    pick->setObjectName(parts.code->objectName() + QStringLiteral("Button"));
    connect(pick, &QAction::triggered, this, &TOrderEntryBase::EdtCodeRightButtonClick);
    // These are the edits eventFilter restricts to numeric typing; all four must exist here.
    for (QLineEdit* e : { parts.paid, parts.rate, parts.freight, parts.others })
        e->installEventFilter(this);
    // A maxRows of 0 or less means no cap, and the handler is not attached.
    if (parts.grid && parts.maxRows > 0)
        parts.grid->OnInsertRow = [this](TExcelGrid*, int row) { gridRowInserted(row); };
}

void TOrderEntryBase::gridRowInserted(int row)
{
    // The grid keeps no more lines than the order may have: a row inserted
    // or pasted beyond the cap is taken out again, so no line is pushed out
    // of sight.
    TExcelGrid* grid = m_parts.grid;
    // With a cap of 20, a 21st row makes the count 21 and is removed at once, while the 20th
    // stays.
    if (grid->RowCount() > m_parts.maxRows)
        grid->DeleteRow(row);
}

void TOrderEntryBase::EdtCodeChange()
{
    const QString code = m_parts.code->text().trimmed();
    // Emptying the code leaves the customer's fields as they are.
    if (code.isEmpty())
        return;
    // Runs on each change of the text, so a half-typed code is looked up too and the fields below
    // take whatever that lookup returns.
    const TModelcustomer c = BllCustomer::GetCustomerByCode(code, m_parts.kind->companyType);
    m_parts.name->setText(c.CompanyName);
    m_parts.man->setText(c.LinkMan);
    m_parts.tel->setText(c.Phone);
    m_parts.fax->setText(c.Fax);
    m_parts.address->setText(c.Address);
}

void TOrderEntryBase::EdtCodeRightButtonClick()
{
    const QVariant code = screens::answerOf(this, QStringLiteral("ChoseCustomerForm"), QStringLiteral("客户选择"),
        { { QStringLiteral("CustomType"), m_parts.kind->companyType } }, "currentcode");
    // An invalid answer keeps the present code. A new one passes through EdtCodeChange, which
    // fills in the customer's fields.
    if (code.isValid())
        m_parts.code->setText(code.toString());
}

void TOrderEntryBase::ClearAllData()
{
    for (QLineEdit* e : exactChildren<QLineEdit>(this))
        e->clear();
    // Falls back to the first entry, or to no selection when the box is empty.
    for (QComboBox* b : exactChildren<QComboBox>(this))
        b->setCurrentIndex(b->count() > 0 ? 0 : -1);
    m_parts.grid->Clear();
    m_parts.grid->setRowCount(3);
}

void TOrderEntryBase::RecalcAmounts()
{
    // recalcLines may write to cells and so set off the grid's change handler again; the flag ends
    // that second call at once. The destructor of Done resets it on every way out, an exception
    // included.
    if (m_recalculating)
        return;
    m_recalculating = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done { m_recalculating };

    // A blank rate is shown and used as 0. A rate that is not a number skips recalcLines, so the
    // amounts keep their last values.
    if (m_parts.rate->text().trimmed().isEmpty())
        m_parts.rate->setText(QStringLiteral("0"));
    if (const std::optional<double> rate = numberOf(m_parts.rate->text()))
        recalcLines(*rate);
}

int TOrderEntryBase::gridRows() const
{
    return m_parts.grid->RowCount();
}

void TOrderEntryBase::linesToScreen(const QList<QStringList>& rows)
{
    TExcelGrid* g = m_parts.grid;
    g->Clear();
    // The grid gets exactly as many rows as there are lines, without spare blank ones. A line with
    // fewer texts than columns leaves its remaining cells cleared.
    g->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            g->setCells(c, r, rows[r][c]);
}

void TOrderEntryBase::chooseName(QComboBox* box, const QString& name)
{
    // A name missing from the list, such as that of a user no longer offered, is added so the
    // order can still show it. An empty name is not added and, unless the list has an empty entry,
    // ends in no selection.
    if (box->findText(name) < 0 && !name.isEmpty())
        box->addItem(name);
    box->setCurrentIndex(box->findText(name));
}

void TOrderEntryBase::logEntry(bool adding)
{
    const QString& title = m_parts.kind->title;
    // For a modification the number is read from its edit, so that has to be filled before this
    // call.
    BllOperateLog().AddLog(
        adding ? QStringLiteral("进入新增") + title : QStringLiteral("进入修改") + title + m_parts.number->text(),
        QString(), QString(), 0, 0);
}

void TOrderEntryBase::logSaved(const QString& code)
{
    // Shows the number the order was saved under. opertype must still hold the mode of the save,
    // as it decides between the "新增" and "修改" wording.
    m_parts.number->setText(code);
    BllOperateLog().AddLog((opertype == OTAdd ? QStringLiteral("新增") : QStringLiteral("修改")) + m_parts.kind->title
            + QStringLiteral("完成") + code,
        QString(), QString(), 0, 0);
}

void TOrderEntryBase::refuseSave(const QString& text)
{
    platform::messageBox(this, QStringLiteral("提示"), text);
}

void TOrderEntryBase::closeEvent(QCloseEvent* event)
{
    // FormClose runs before the base class handles the event, so its work is done whatever the
    // base then decides.
    FormClose();
    TbaseDialog::closeEvent(event);
}

void TOrderEntryBase::fillUserNames(const QList<QComboBox*>& boxes)
{
    const QStringList names = BLLAccount().GetUserNameList();
    for (QComboBox* box : boxes) {
        // Clearing drops the current selection, so chooseName belongs after this call.
        box->clear();
        if (!names.isEmpty())
            box->addItems(names);
    }
}

void TOrderEntryBase::setEditorsEnabled(bool value)
{
    for (QWidget* w : findChildren<QWidget*>()) {
        const QMetaObject* m = w->metaObject();
        // Compares the exact class, so widgets of derived classes keep their state. The search
        // covers nested children too, and the grid is switched separately below.
        if (m == &QLineEdit::staticMetaObject || m == &QPlainTextEdit::staticMetaObject
            || m == &QComboBox::staticMetaObject || m == &QDateTimeEdit::staticMetaObject)
            w->setEnabled(value);
    }
    if (m_parts.grid)
        m_parts.grid->setEnabled(value);
}

bool TOrderEntryBase::requireFilled(const QList<QPair<QLineEdit*, QString>>& required)
{
    for (const auto& [edit, text] : required) {
        // The first blank edit ends the check, so the order of the list decides which message
        // appears.
        if (edit->text().trimmed().isEmpty()) {
            edit->setFocus();
            platform::messageBox(this, QStringLiteral("提示"), text);
            return false;
        }
    }
    return true;
}

bool TOrderEntryBase::numberFree(QLineEdit* number, bool taken, const QString& kind)
{
    if (!taken)
        return true;
    number->setFocus();
    platform::messageBox(this, QStringLiteral("提示"), kind + QStringLiteral("单号已经存在"));
    return false;
}

bool TOrderEntryBase::confirmLines(int taken, int skipped)
{
    // taken counts the lines that will be saved, skipped those left out. With 3 taken and 2
    // skipped the question names the 3; with none skipped it is a plain confirmation, and with
    // none taken the save is refused.
    if (taken == 0) {
        platform::messageBox(
            this, QStringLiteral("提示"), QStringLiteral("没有一条合规则的库存"), platform::MsgIcon::Error);
        return false;
    }
    const QString text = skipped == 0 ? QStringLiteral("确定要保存吗？")
                                      : QStringLiteral("合规则的库存条数为：%1，确定要保存吗？").arg(taken);
    return platform::messageBox(
               this, QStringLiteral("请问"), text, platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok;
}

double TOrderEntryBase::cellNumber(int col, int row, const QString& title, bool& ok)
{
    const QString text = m_parts.grid->Cells(col, row).trimmed();
    // A blank cell counts as 0 and leaves ok untouched.
    if (text.isEmpty())
        return 0;
    if (const std::optional<double> value = numberOf(text))
        return *value;
    // ok is only ever set to false here, so the caller starts it as true and can read many cells
    // with one flag: just the first bad one shows a message. Grid row 0 is reported as row 1.
    if (ok)
        platform::messageBox(
            this, QStringLiteral("提示"), QStringLiteral("第%1行的%2必须是数字").arg(row + 1).arg(title));
    ok = false;
    return 0;
}

double TOrderEntryBase::editNumber(QLineEdit* edit, const QString& caption, bool& ok)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return 0;
    if (const std::optional<double> value = numberOf(text))
        return *value;
    // Follows the same rule as cellNumber, so one flag passed through both gives a single message
    // for cells and edits together.
    if (ok) {
        edit->setFocus();
        platform::messageBox(this, QStringLiteral("提示"), caption + QStringLiteral("必须是数字"));
    }
    ok = false;
    return 0;
}

bool TOrderEntryBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit
            && (edit == m_parts.paid || edit == m_parts.rate || edit == m_parts.freight || edit == m_parts.others)) {
            // A money edit takes a character only when the text with it
            // can still become a number; control keys pass.
            const QString typed = static_cast<QKeyEvent*>(event)->text();
            // Returning true swallows the key. The typed character is tested as if added at the
            // end: "12" and "a" are judged as "12a". Pasted text is not examined here, so
            // editNumber still has to check the whole text.
            if (!typed.isEmpty() && typed.at(0) >= QLatin1Char(' ') && !IsFloatInput((edit->text() + typed).trimmed()))
                return true;
        }
    }
    return TbaseDialog::eventFilter(watched, event);
}
