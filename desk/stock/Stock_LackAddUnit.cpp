// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_Stock_LackAddUnit.h"

#include "desk/stock/Stock_LackAddUnit.h"

#include "controls/ExcelGrid.h"
#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/Utils.h"
#include "core/bll/CustomerUnit.h"
#include "core/bll/ICLackUnit.h"
#include "core/bll/OperateLogUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/StockEntryGrid.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QFocusEvent>
#include <QScrollBar>
#include <QStyle>

// Saves a list of wanted parts for one customer, one TModelICLack record per filled grid row. The
// customer code drives the other customer fields: typing or choosing it runs EdtCodeChange, and
// btnsubmitClick takes a blank name as an unknown customer. readRows turns the grid into records,
// which are then added inside one batch. The rating column has a combo box laid over the clicked
// cell; m_levelRow holds the row it serves, or -1 for none, and the click, scroll, choice and
// focus handlers share it.
TStock_LackAddForm* Stock_LackAddForm = nullptr;

namespace
{
// Windows colours of the grid ($00BBGGRR).
constexpr quint32 clSkyBlue = 0xF0CAA6;
constexpr quint32 clGreen = 0x008000;
constexpr quint32 clMoneyGreen = 0xC0DCC0;
constexpr quint32 clTeal = 0x808000;
// In the same byte order this is 0xBFD5FF: blue BF, green D5, red FF, a light orange.
constexpr quint32 kModelColour = 12572159;
} // namespace

TStock_LackAddForm::TStock_LackAddForm(QWidget* parent)
    : TbaseDialog(parent)
    , ui(std::make_unique<Ui::TStock_LackAddForm>())
{
    ui->setupUi(this);
    // A fixed border with the system menu only.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);

    m_codeButton
        = ui->EdtCode->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    m_codeButton->setObjectName(QStringLiteral("EdtCodeButton"));
    connect(m_codeButton, &QAction::triggered, this, &TStock_LackAddForm::EdtCodeButtonClick);
    connect(ui->EdtCode, &QLineEdit::textChanged, this, &TStock_LackAddForm::EdtCodeChange);

    TExcelGrid* g = ui->ExcelGrid1;
    StockEntryGrid::setColumns(g,
        { QStringLiteral("型号*"), QStringLiteral("数量*"), QStringLiteral("品牌"), QStringLiteral("封装"),
            QStringLiteral("年份"), QStringLiteral("包装"), QStringLiteral("期望价"), QStringLiteral("报价"),
            QStringLiteral("备注"), QStringLiteral("评级") });
    // One width per column in the order of the titles; a new column needs an entry here, or the
    // loop reads past the end.
    const int widths[] = { 80, 60, 80, 80, 80, 60, 60, 60, 108, 60 };
    for (int c = 0; c < ColumnCount; ++c)
        g->Columns()[c]->setWidth(widths[c]);
    g->Columns()[ColModel]->setColor(bgrColor(kModelColour));
    g->Columns()[ColModel]->setHint(QStringLiteral("双击可以选择型号"));
    g->setAlternateColor(bgrColor(clSkyBlue));
    g->setGridColor(bgrColor(clGreen));
    g->setHeaderColor(bgrColor(clMoneyGreen));
    g->setHeaderDarkColor(bgrColor(clTeal));
    StockEntryGrid::filterNumbers(g, { ColQuantity, ColExpectPrice, ColQuotePrice });
    g->OnClick = [this](TExcelGrid*) { ExcelGrid1Click(); };

    // The rating picker lies on the grid's cells and moves with them.
    m_levelBox = new QComboBox(g->viewport());
    m_levelBox->setObjectName(QStringLiteral("LevelBox"));
    m_levelBox->addItems({ QStringLiteral("诚信"), QStringLiteral("高"), QStringLiteral("中"), QStringLiteral("低") });
    m_levelBox->hide();
    m_levelBox->installEventFilter(this);
    // The activated signal comes only from the user's choice, so setting the text in
    // ExcelGrid1Click does not write to the cell.
    connect(m_levelBox, &QComboBox::activated, this, &TStock_LackAddForm::LevelBoxChange);
    connect(g->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TStock_LackAddForm::placeLevelBox);
    connect(g->verticalScrollBar(), &QScrollBar::valueChanged, this, &TStock_LackAddForm::placeLevelBox);

    connect(ui->btnsubmit, &QPushButton::clicked, this, &TStock_LackAddForm::btnsubmitClick);
    connect(ui->btnclose, &QPushButton::clicked, this, &QDialog::reject);
    if (!Stock_LackAddForm)
        Stock_LackAddForm = this;
}

TStock_LackAddForm::~TStock_LackAddForm()
{
    if (Stock_LackAddForm == this)
        Stock_LackAddForm = nullptr;
}

TExcelGrid* TStock_LackAddForm::ExcelGrid1() const
{
    return ui->ExcelGrid1;
}

void TStock_LackAddForm::FormShow()
{
    TbaseDialog::FormShow();
    // The customer stays from the last use; the parts start empty.
    TExcelGrid* g = ui->ExcelGrid1;
    g->Clear();
    if (g->RowCount() < 1)
        g->setRowCount(10);
    // A picker left from the last showing would point at a row whose text is gone.
    m_levelBox->hide();
    m_levelRow = -1;
}

void TStock_LackAddForm::EdtCodeButtonClick()
{
    // Opens the customer screen and takes its currentcode as the answer. An invalid answer leaves
    // the code as it is; setText runs EdtCodeChange when the text differs.
    const QVariant code = screens::answerOf(this, QStringLiteral("ChoseCustomerForm"), QStringLiteral("客户选择"),
        { { QStringLiteral("CustomType"), 1 } }, "currentcode");
    if (code.isValid())
        ui->EdtCode->setText(code.toString());
}

// Runs at each change of the text, so the fields follow while a code is typed: they empty at a
// partial code that names nobody and fill once it names a customer. A blank code returns first,
// without a lookup.
void TStock_LackAddForm::EdtCodeChange()
{
    const QString code = ui->EdtCode->text().trimmed();
    if (code.isEmpty())
        return;
    // A code that names no customer leaves no customer's data on the screen.
    const TModelcustomer c = BllCustomer::GetCustomerByCode(code, 1);
    const bool found = !c.CustomerGuid.trimmed().isEmpty();
    ui->edtName->setText(found ? c.CompanyName : QString());
    ui->EdtMan->setText(found ? c.LinkMan : QString());
    ui->EdtTel->setText(found ? c.Phone : QString());
    ui->EdtFax->setText(found ? c.Fax : QString());
    ui->edtaddress->setText(found ? c.Address : QString());
}

void TStock_LackAddForm::ExcelGrid1Click()
{
    TExcelGrid* g = ui->ExcelGrid1;
    if (g->Col() != ColLevel || g->Row() < 0 || g->Row() >= g->RowCount())
        return;
    // Must be set before placeLevelBox, which does nothing for a row below 0.
    m_levelRow = g->Row();
    m_levelBox->setCurrentText(g->Cells(ColLevel, m_levelRow));
    placeLevelBox();
    m_levelBox->show();
    m_levelBox->setFocus();
}

void TStock_LackAddForm::placeLevelBox()
{
    if (m_levelRow < 0)
        return;
    // Over the rating cell wherever the grid is scrolled; hidden while the
    // cell is scrolled out of sight.
    const TGridRect cell = ui->ExcelGrid1->CellClientRect(ColLevel, m_levelRow);
    const QRect area = ui->ExcelGrid1->viewport()->rect();
    const QRect box(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top);
    // The box is at least as tall as its own size hint: over a cell 20 high with a hint of 24 it
    // gets 24 and covers a little of the next row.
    m_levelBox->setGeometry(box.x(), box.y(), box.width(), std::max(box.height(), m_levelBox->sizeHint().height()));
    if (m_levelBox->isVisible() && !area.intersects(box))
        m_levelBox->hide();
}

void TStock_LackAddForm::LevelBoxChange()
{
    if (m_levelRow >= 0 && m_levelRow < ui->ExcelGrid1->RowCount())
        ui->ExcelGrid1->setCells(ColLevel, m_levelRow, m_levelBox->currentText());
}

bool TStock_LackAddForm::eventFilter(QObject* watched, QEvent* event)
{
    // Opening the drop-down list also takes the focus from the box, with the popup reason; closing
    // on it would remove the picker before a choice could be made. The event itself goes on to the
    // base class.
    if (watched == m_levelBox && event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        m_levelBox->hide();
        m_levelRow = -1;
    }
    return TbaseDialog::eventFilter(watched, event);
}

// Fills records from the rows with both a model and a quantity and skips the others without a
// message. On false, error names the first number that does not read, and records may already hold
// earlier rows, so the caller must not store it.
bool TStock_LackAddForm::readRows(QList<TModelICLack>& records, QString& error) const
{
    const TExcelGrid* g = ui->ExcelGrid1;
    const QDateTime now = platform::now();
    records.clear();
    for (int r = 0; r < g->RowCount(); ++r) {
        const QString model = g->Cells(ColModel, r);
        const QString quantity = g->Cells(ColQuantity, r);
        if (model.trimmed().isEmpty() || quantity.trimmed().isEmpty())
            continue;
        // A number that does not read stops the save before anything is stored.
        const auto number = [&](int column, const QString& caption, double& value) {
            const QString text = g->Cells(column, r).trimmed();
            // A blank price is stored as 0; a blank quantity never gets here, its row being
            // skipped above.
            if (text.isEmpty()) {
                value = 0;
                return true;
            }
            if (!IsFloatStr(text)) {
                error = QStringLiteral("第%1行的%2“%3”不是数字，未保存任何记录").arg(r + 1).arg(caption, text);
                return false;
            }
            value = text.toDouble();
            return true;
        };
        TModelICLack lack;
        // Checked in this order up to the first failure, so error holds one message: "abc" as the
        // quantity of the third grid row names 第3行 and 数量.
        if (!number(ColQuantity, QStringLiteral("数量"), lack.PQuantity)
            || !number(ColExpectPrice, QStringLiteral("期望价"), lack.ExpectPrice)
            || !number(ColQuotePrice, QStringLiteral("报价"), lack.QuotePrice))
            return false;
        lack.LackGuid = NewGuidText();
        // Trimming served only the test for blanks; the text is stored as typed.
        lack.PModel = model;
        lack.PProductor = g->Cells(ColProductor, r);
        lack.PPackage = g->Cells(ColPackage, r);
        lack.PProductDate = g->Cells(ColProductDate, r);
        lack.Packaging = g->Cells(ColPackaging, r);
        lack.Remark = g->Cells(ColRemark, r);
        lack.LackLevel = g->Cells(ColLevel, r);
        lack.CompanyCode = ui->EdtCode->text();
        lack.CompanyName = ui->edtName->text();
        lack.Address = ui->edtaddress->text();
        lack.LinkMan = ui->EdtMan->text();
        lack.Phone = ui->EdtTel->text();
        lack.Fax = ui->EdtFax->text();
        lack.AddUserid = CurUserID;
        lack.AddUsername = CurUserName;
        lack.CreateTime = now;
        lack.LackType = 0;
        records << lack;
    }
    return true;
}

void TStock_LackAddForm::btnsubmitClick()
{
    if (ui->EdtCode->text().trimmed().isEmpty()) {
        ui->EdtCode->setFocus();
        return;
    }
    // EdtCodeChange leaves the name blank for an unknown code, so a code without a customer stops
    // here.
    if (ui->edtName->text().trimmed().isEmpty()) {
        ui->EdtCode->setFocus();
        platform::messageBox(
            this, QStringLiteral("警告"), QStringLiteral("客户必须为您的真实客户"), platform::MsgIcon::Warning);
        return;
    }
    QList<TModelICLack> records;
    QString error;
    if (!readRows(records, error)) {
        platform::messageBox(this, QStringLiteral("提示"), error, platform::MsgIcon::Warning);
        return;
    }
    if (records.isEmpty()) {
        platform::messageBox(
            this, QStringLiteral("提示"), QStringLiteral("请至少录入一行型号和数量"), platform::MsgIcon::Warning);
        return;
    }
    // All rows or none.
    {
        // Ends with the block, so the log entry and the success message come after the batch is
        // over.
        StockEntryGrid::Batch batch;
        bool ok = batch.active();
        for (TModelICLack& lack : records) {
            if (!ok)
                break;
            ok = BllICLack::Add(lack);
        }
        // A commit is tried only when each row was added; leaving without one keeps none of them,
        // and the grid stays filled for another try.
        if (!ok || !batch.commit()) {
            platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("保存失败"), platform::MsgIcon::Warning);
            return;
        }
    }
    // There is a last record, as an empty list returned above. The log entry describes this one
    // only, not the whole list.
    const TModelICLack& last = records.last();
    BllOperateLog().AddLog(QStringLiteral("添加缺货记录完成"), QString(),
        QStringLiteral("型号") + last.PModel + QStringLiteral("数量") + Formats::formatFloat(last.PQuantity)
            + QStringLiteral("客户编码") + last.CompanyCode + QStringLiteral("客户名称") + last.CompanyName,
        0, 1);
    platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("保存成功"));
    accept();
}
