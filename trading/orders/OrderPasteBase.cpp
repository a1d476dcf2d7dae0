/*
 * Takes pasted rows through one save. The rows that hold an order are collected, their dates
 * checked and repeated numbers settled with the user, and what is left goes row by row to the
 * derived screen's storeRow(). Both checks end before the first row is stored, so an unreadable
 * date or a cancel leaves nothing stored. The user's answer about repeats stays in
 * m_repeatsAllowed, where storeRow() can ask for it through repeatAllowed(). setUp() has to run
 * first, because the grid and the stock box are null until then.
 */
#include "trading/orders/OrderPasteBase.h"

#include "controls/ExcelGrid.h"
#include "core/Utils.h"
#include "core/bll/OperateLogUnit.h"
#include "desk/kit/RowNotes.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSet>

OrderPasteBase::OrderPasteBase(QWidget* parent)
    : TbaseDialog(parent)
{
}

void OrderPasteBase::setUp(TExcelGrid* grid, QPushButton* save, QPushButton* close, QCheckBox* stockBox,
    const QList<Column>& columns, const QString& orderName)
{
    // setWindowFlags() replaces the whole set, so Qt::Dialog is named again beside the two
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    m_orderName = orderName;
    m_grid = grid;
    m_stockBox = stockBox;
    m_grid->Columns().BeginUpdate();
    m_grid->Columns().Clear();
    // The position in `columns` becomes the grid's column index, so the list has to begin with the
    // twelve columns in the order of the col constants.
    for (const Column& c : columns) {
        TColumn* column = m_grid->Columns().Add();
        column->setTitle(c.title);
        column->setWidth(c.width);
    }
    m_grid->Columns().EndUpdate();
    m_grid->setGutterKind(gkBlank);
    m_grid->setHeaderLine(1);
    m_grid->setAutoAddRow(true);
    m_stockBox->setChecked(false);
    ClearGrid();
    connect(save, &QPushButton::clicked, this, &OrderPasteBase::btnsaveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void OrderPasteBase::ClearGrid()
{
    m_grid->Clear();
    m_grid->setRowCount(kStartRows);
}

QString OrderPasteBase::cell(int col, int row) const
{
    return col < m_grid->ColCount() ? m_grid->Cells(col, row) : QString();
}

std::optional<QDateTime> OrderPasteBase::orderDate(int row) const
{
    const QString text = cell(colOrderDate, row);
    // A blank cell reads the clock at each call, so two calls for the same row can differ
    // slightly.
    if (text.trimmed().isEmpty())
        return platform::now();
    return ParseSheetDateTime(text);
}

bool OrderPasteBase::datesReadable(const QList<int>& rows)
{
    QStringList unread;
    // Grid rows count from 0 and the user's from 1, hence row + 1.
    for (int row : rows)
        if (!orderDate(row))
            unread << RowNotes::note(row + 1, cell(colOrderDate, row).trimmed());
    if (unread.isEmpty())
        return true;
    platform::messageBox(this, QStringLiteral("提示"),
        QStringLiteral("以下行的%1无法识别，请改为“2011-03-15”这样的日期后再保存，本次没有保存任何记录：\n%2")
            .arg(m_grid->Columns()[colOrderDate]->Title(), RowNotes::list(unread)),
        platform::MsgIcon::Warning);
    return false;
}

void OrderPasteBase::FormShow()
{
    TbaseDialog::FormShow();
    BllOperateLog().AddLog(QStringLiteral("进入批量添加") + m_orderName, QString(), QString(), 0, 0);
}

bool OrderPasteBase::rowHoldsOrder(int row) const
{
    // A row that lacks one of the three is passed over in saveRows() and not listed among the
    // failed ones.
    return !cell(colOrderCode, row).trimmed().isEmpty() && !cell(colModel, row).trimmed().isEmpty()
        && IsFloatStr(cell(colQuantity, row));
}

void OrderPasteBase::btnsaveClick()
{
    if (platform::messageBox(this, QStringLiteral("请问"), QStringLiteral("确定要保存吗？"),
            platform::MsgIcon::Question, QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Ok)
        return;
    saveRows();
}

bool OrderPasteBase::repeatAllowed(int row) const
{
    return m_repeatsAllowed.contains(cell(colOrderCode, row).trimmed().toUpper());
}

bool OrderPasteBase::settleRepeatedNumbers(QList<int>& rows)
{
    // The answer holds for one save only; the next one asks again.
    m_repeatsAllowed.clear();
    QList<int> repeated;
    QSet<QString> seen;
    QStringList codes;
    for (int row : rows) {
        const QString code = cell(colOrderCode, row).trimmed();
        const QString key = code.toUpper();
        // Numbers compare without regard to case. With A1, a1 and B2 in the grid and only B2
        // stored, the second and third rows are repeated and the first is not.
        if (seen.contains(key) || orderCodeStored(code)) {
            repeated << row;
            if (!codes.contains(code, Qt::CaseInsensitive))
                codes << code;
        }
        seen.insert(key);
    }
    if (repeated.isEmpty())
        return true;
    constexpr int kNamed = 10;
    QString named = codes.mid(0, kNamed).join(QStringLiteral("、"));
    // Twelve numbers show as the first ten followed by "等12个单号".
    if (codes.size() > kNamed)
        named += QStringLiteral("等%1个单号").arg(codes.size());
    const auto answer = platform::messageBox(this, QStringLiteral("请问"),
        QStringLiteral("以下单号已经存在或在表格中重复：%1\n"
                       "是：仍然保存这%2行；否：跳过这些行，只保存其余的行；取消：不保存。")
            .arg(named)
            .arg(repeated.size()),
        platform::MsgIcon::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
    if (answer == QMessageBox::Yes) {
        // Allowed by number, not by row, so the first row with a repeated number is covered too.
        for (const QString& code : codes)
            m_repeatsAllowed.insert(code.toUpper());
        return true;
    }
    // An answer other than yes or no counts as a cancel.
    if (answer != QMessageBox::No)
        return false;
    for (int row : repeated)
        rows.removeOne(row);
    return true;
}

int OrderPasteBase::saveRows()
{
    QList<int> rows;
    for (int r = 0; r < m_grid->RowCount(); ++r)
        if (rowHoldsOrder(r))
            rows << r;
    if (rows.isEmpty()) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("没有正确的记录"));
        return 0;
    }
    if (!datesReadable(rows))
        return 0;
    if (!settleRepeatedNumbers(rows))
        return 0;
    // Answering no can leave no row at all, when each one was a repeat.
    if (rows.isEmpty()) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("没有保存任何记录"));
        return 0;
    }
    const bool moveStock = m_stockBox->isChecked();
    int stored = 0;
    QStringList failed;
    // A failed row does not stop the loop; the rows after it are still tried.
    for (int row : rows) {
        if (storeRow(row, moveStock))
            ++stored;
        else
            failed << QString::number(row + 1);
    }
    if (failed.isEmpty()) {
        platform::messageBox(this, QStringLiteral("保存成功"), QStringLiteral("成功保存了%1条记录").arg(stored));
    } else {
        platform::messageBox(this, QStringLiteral("提示"),
            QStringLiteral("成功保存了%1条记录\n第%2行保存失败，这些行没有保存任何数据")
                .arg(stored)
                .arg(failed.join(QStringLiteral("、"))),
            platform::MsgIcon::Warning);
    }
    return stored;
}

// Accepting and rejecting a QDialog both end here, so the log entry and the emptied grid follow
// however the dialog is closed.
void OrderPasteBase::done(int result)
{
    BllOperateLog().AddLog(QStringLiteral("退出批量添加") + m_orderName, QString(), QString(), 0, 0);
    ClearGrid();
    TbaseDialog::done(result);
}
