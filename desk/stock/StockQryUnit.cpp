// The generated form comes first: its setup names the form like the
// screen's global instance, which is declared after it.
#include "ui_StockQryUnit.h"

#include "desk/stock/StockQryUnit.h"

#include "core/GlobalUnit.h"
#include "core/InstallSettings.h"
#include "core/Utils.h"
#include "core/bll/OperateLogUnit.h"
#include "core/bll/PrivilegeUnit.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/DBModal.h"
#include "core/db/SqlDialect.h"
#include "core/db/StockSearchIndexes.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/StockQryGrid.h"
#include "desk/kit/StockQryModel.h"
#include "desk/kit/WebBrowser.h"
#include "desk/stock/StockQryCommands.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"

#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QTextCursor>

TStockQryForm* StockQryForm = nullptr;

namespace
{

const QString kSystem = QStringLiteral("system");
const QString kGridSection = QStringLiteral("Stockqry");
constexpr int kMaxKeywordLines = 6;
constexpr int kWebPanelOpen = 180;

QString settingFile()
{
    return platform::inProgramFolder(QStringLiteral("setting.ini"));
}

QString gridFile()
{
    return platform::inProgramFolder(QStringLiteral("gridfile.ini"));
}

// Empties the search site's banners and headers (elements whose class is
// exactly "adbox", "top" or "cf", the first three in document order) and
// gives how many it emptied. No value from outside goes into the script.
const QString kCleanPageScript
    = QStringLiteral("(function () {"
                     "  var done = 0;"
                     "  var all = document.getElementsByTagName('*');"
                     "  for (var i = 0; i < all.length && done < 3; i++) {"
                     "    var e = all[i];"
                     "    var c = (typeof e.className === 'string' ? e.className : '').toLowerCase();"
                     "    if (c === 'adbox' || c === 'top' || c === 'cf') {"
                     "      e.innerHTML = ''; e.className = ''; done++;"
                     "    }"
                     "  }"
                     "  return done;"
                     "})()");

} // namespace

TStockQryForm::TStockQryForm(QWidget* parent)
    : Tbaseform(parent)
    , ui(std::make_unique<Ui::TStockQryForm>())
{
    ui->setupUi(this);
    ADOQuery1 = new TStockQryModel(this);
    ADOQuery1->setObjectName(QStringLiteral("ADOQuery1"));
    ui->DBGridEh1->setStockModel(ADOQuery1);
    ui->DBGridEh1Footer->setGrid(ui->DBGridEh1);

    // The browser (and with it the web engine's processes, some 150 MB) is
    // made when the web panel is first given a page or opened.
    ui->Splitter1->setStretchFactor(0, 1);
    ui->Splitter1->setStretchFactor(1, 0);
    ui->Splitter1->setSizes({ 600, 1 });

    ui->Hispnl->hide();
    ui->KeyMemo->installEventFilter(this);
    ui->HisBox->installEventFilter(this);
    ui->lbledtnum->installEventFilter(this);

    connect(ui->qryfind, &QPushButton::clicked, this, &TStockQryForm::QryBtnClick);
    connect(ui->KeyMemo, &QPlainTextEdit::textChanged, this, &TStockQryForm::KeyMemoChange);
    connect(ui->Label2, &QLabel::linkActivated, this, &TStockQryForm::Label2Click);
    connect(ui->HisBox, &QListWidget::itemDoubleClicked, this, &TStockQryForm::HisBoxDblClick);
    connect(ui->FilterEdit, &QLineEdit::textChanged, this, &TStockQryForm::FilterEditChange);
    connect(ui->FilterType, &QComboBox::currentIndexChanged, this, &TStockQryForm::FilterEditChange);
    connect(ui->lbledtnum, &QLineEdit::textChanged, this, &TStockQryForm::lbledtnumChange);
    connect(ui->cbbnum, &QComboBox::currentIndexChanged, this, &TStockQryForm::lbledtnumChange);
    connect(ui->cbbsign, &QComboBox::currentIndexChanged, this, &TStockQryForm::lbledtnumChange);
    connect(ui->Chkhideweb, &QCheckBox::clicked, this, &TStockQryForm::ChkhidewebClick);
    connect(ui->ChkQryweb, &QCheckBox::clicked, this, &TStockQryForm::ChkQrywebClick);
    connect(ui->speedupdown, &QToolButton::clicked, this, &TStockQryForm::speedupdownClick);
    connect(ui->Splitter1, &QSplitter::splitterMoved, this, [this] {
        if (webPanelHeight() > 1)
            webView();
    });
    connect(ui->DBGridEh1, &TStockQryGrid::companyButtonClicked, this, &TStockQryForm::DBGridEh1CompanyButton);
    connect(ui->DBGridEh1, &TStockQryGrid::rowDoubleClicked, this, &TStockQryForm::modifyRequested);

    applyPriceColumns();
    // The bottom bar's commands.
    new TStockQryCommands(this);
    if (!StockQryForm)
        StockQryForm = this;
}

TStockQryForm::~TStockQryForm()
{
    // The column layout the user left is the one the next start shows.
    ADOQuery1->close();
    ui->DBGridEh1->saveLayout(gridFile(), kGridSection);
    if (StockQryForm == this)
        StockQryForm = nullptr;
}

TStockQryGrid* TStockQryForm::grid() const
{
    return ui->DBGridEh1;
}

void TStockQryForm::FormShow()
{
    // The screen's own steps run when it first appears; a tab shown again
    // keeps its keywords, filters, results, layout and page.
    if (!m_shownOnce) {
        m_shownOnce = true;
        const platform::IniFile settings(settingFile());
        if (settings.exists()) {
            ui->Chkhideweb->setChecked(
                settings.readString(kSystem, QStringLiteral("HideWeb"), QStringLiteral("0")) == QLatin1String("1"));
            ui->ChkQryweb->setChecked(
                settings.readString(kSystem, QStringLiteral("QryWeb"), QStringLiteral("0")) == QLatin1String("1"));
        }
        if (ui->Chkhideweb->isChecked())
            setWebPanelHeight(0);
        ui->Hispnl->hide();
        ui->DBGridEh1->restoreLayout(gridFile(), kGridSection);
        const QDateTime now = platform::now();
        ui->DateTimePicker1->setDate(now.date().addDays(-30));
        ui->DateTimePicker2->setDate(now.date());
        if (icxhwb)
            icxhwb->setUrl(QUrl(QStringLiteral("about:blank")));
    }
    Tbaseform::FormShow();
}

QUrl TStockQryForm::SearchPageUrl(const QString& baseAddress, const QString& keyword)
{
    QString base = baseAddress.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (base.isEmpty())
        return {};
    // Only a web site: the address comes from a setting.
    const QString scheme = QUrl(base).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {};
    return QUrl(base + QStringLiteral("/search_") + QString::fromLatin1(QUrl::toPercentEncoding(keyword.trimmed()))
            + QStringLiteral(".html"),
        QUrl::StrictMode);
}

void TStockQryForm::QryBtnClick()
{
    // The search obeys the privilege of the screen's own button, whichever
    // road led here (the button, Enter, the main window's search box).
    if (!UserHasRule(objectName() + QStringLiteral("qryfind")))
        return;
    const QString text = ui->KeyMemo->toPlainText();
    if (text.trimmed().isEmpty()) {
        platform::messageBox(this, QStringLiteral("提示"), QStringLiteral("请输入查询关键字"));
        return;
    }
    if (!DataModule1 || !DataModule1->DBOperate)
        return;
    DbConnection& conn = *DataModule1->DBOperate->GetConn();
    const StockSearch::Match match = ui->RealRadio->isChecked() ? StockSearch::Match::Exact
        : ui->anyradio->isChecked()                             ? StockSearch::Match::Contains
                                                                : StockSearch::Match::Prefix;
    QStringList terms;
    SqlParams params;
    QString webKeyword;
    int n = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        // The keyword without the blanks around it (as the history keeps
        // it); LIKE wildcards in it are taken literally.
        const StockSearch::Condition c
            = StockSearch::keywordCondition(conn, trimmed, match, QStringLiteral("sd_kw%1").arg(n++));
        terms << c.sql;
        for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
            params.insert(it.key(), it.value());
        BllSimpleIC::AddQryhistory(trimmed);
        if (webKeyword.isEmpty() && trimmed.size() > 3)
            webKeyword = trimmed;
    }
    m_webKeyword = webKeyword;

    QString condition = QLatin1Char('(') + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
    if (ui->EmptyBox->isChecked())
        condition += QStringLiteral(" and ic.PQuantity > 0");
    if (ui->chkdate->isChecked()) {
        // Whole days: from the first day's start up to the start of the day
        // after the last one, whatever the stored stamps' precision.
        condition += QStringLiteral(" and ic.UpdateTime >= :sd_from and ic.UpdateTime < :sd_to");
        params.insert(QStringLiteral("sd_from"), ui->DateTimePicker1->date().startOfDay());
        params.insert(QStringLiteral("sd_to"), ui->DateTimePicker2->date().addDays(1).startOfDay());
    }
    ADOQuery1->close();
    ADOQuery1->open(condition, params);
    applyPriceColumns();
    BllOperateLog().AddLog(QStringLiteral("执行查询窗口的查询"), QString(), text, 0, 1);

    if (!m_webKeyword.isEmpty() && !ui->ChkQryweb->isChecked()) {
        const QUrl url = SearchPageUrl(LoadInstallSettings().SearchSite, m_webKeyword);
        // The first page for the panel starts the web engine.
        if (url.isValid()) {
            if (WebBrowser* web = webView())
                web->setUrl(url);
        }
    }
}

void TStockQryForm::OperatorChanged()
{
    // The rows (and a row's opened sales lines and inquiries) were read for
    // the previous user: the new user searches again. The price columns and
    // a price limit in the number filter follow the new user's privileges.
    ADOQuery1->close();
    applyPriceColumns();
    lbledtnumChange();
}

void TStockQryForm::applyPriceColumns()
{
    // Found by field, wherever the user moved them.
    ui->DBGridEh1->setFieldVisible(QStringLiteral("PCostPrice"), UserHasDataRule(DataCodes::SeeCostPrice));
    ui->DBGridEh1->setFieldVisible(QStringLiteral("PPrice"), UserHasDataRule(DataCodes::SeeListPrice));
    // The numeric filter offers only the prices the user may see.
    if (auto* items = qobject_cast<QStandardItemModel*>(ui->cbbnum->model())) {
        items->item(0)->setEnabled(UserHasDataRule(DataCodes::SeeCostPrice));
        items->item(1)->setEnabled(UserHasDataRule(DataCodes::SeeListPrice));
    }
}

bool TStockQryForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->KeyMemo && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ControlModifier) {
                ui->KeyMemo->textCursor().insertBlock();
            } else if (ui->qryfind->isEnabled()) {
                QryBtnClick();
            }
            return true;
        }
    } else if (watched == ui->HisBox && event->type() == QEvent::FocusOut) {
        ui->Hispnl->hide();
    } else if (watched == ui->lbledtnum && event->type() == QEvent::KeyPress) {
        // Only keys that leave a number being typed are taken.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString typed = key->text();
        if (!typed.isEmpty() && typed.at(0).isPrint()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            bool accept = true;
            try {
                accept = IsFloatInput((ui->lbledtnum->text() + typed).trimmed());
            } catch (...) {
                accept = true;
            }
            if (!accept)
                return true;
        }
    }
    return Tbaseform::eventFilter(watched, event);
}

void TStockQryForm::KeyMemoChange()
{
    // The newest six lines stay.
    if (m_trimmingMemo || ui->KeyMemo->document()->blockCount() <= kMaxKeywordLines)
        return;
    m_trimmingMemo = true;
    QTextDocument* doc = ui->KeyMemo->document();
    while (doc->blockCount() > kMaxKeywordLines) {
        QTextCursor cursor(doc->firstBlock());
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    m_trimmingMemo = false;
}

void TStockQryForm::Label2Click()
{
    ui->Hispnl->setVisible(!ui->Hispnl->isVisible());
    ui->HisBox->clear();
    try {
        ui->HisBox->addItems(BllSimpleIC::GetQryhistory());
    } catch (const std::exception&) {
        // the pool showed its box; the list stays empty
    }
    if (ui->Hispnl->isVisible())
        ui->HisBox->setFocus();
}

void TStockQryForm::HisBoxDblClick()
{
    if (ui->HisBox->count() == 0 || !ui->HisBox->currentItem())
        return;
    ui->KeyMemo->appendPlainText(ui->HisBox->currentItem()->text());
}

void TStockQryForm::FilterEditChange()
{
    // Keeps the rows whose chosen column starts with the text as typed.
    static const int columns[] = { TStockQryModel::ColPProductor, TStockQryModel::ColPProductDate,
        TStockQryModel::ColPPackage, TStockQryModel::ColStoreLocation, TStockQryModel::ColPackaging,
        TStockQryModel::ColCompanyCode, TStockQryModel::ColUserName };
    const QString text = ui->FilterEdit->text();
    const int type = ui->FilterType->currentIndex();
    if (text.trimmed().isEmpty() || type < 0 || type >= int(std::size(columns))) {
        ADOQuery1->setFilter({}, {});
        return;
    }
    ADOQuery1->setFilter(
        TStockQryModel::columnExpression(columns[type]) + QStringLiteral(" like :sd_filter escape '\\'"),
        { { QStringLiteral("sd_filter"), SqlDialect::escapeLike(text) + QLatin1Char('%') } });
}

void TStockQryForm::lbledtnumChange()
{
    static const int columns[]
        = { TStockQryModel::ColPCostPrice, TStockQryModel::ColPPrice, TStockQryModel::ColPQuantity };
    const QString text = ui->lbledtnum->text().trimmed();
    const int which = ui->cbbnum->currentIndex();
    bool number = false;
    const double value = text.toDouble(&number);
    // A price the user may not see does not filter either, or it could be
    // found out by trying limits.
    const bool allowed = (which == 0 && UserHasDataRule(DataCodes::SeeCostPrice))
        || (which == 1 && UserHasDataRule(DataCodes::SeeListPrice)) || which == 2;
    if (text.isEmpty() || !number || !allowed) {
        ADOQuery1->setFilter({}, {});
        return;
    }
    const QString sign = ui->cbbsign->currentIndex() == 1 ? QStringLiteral(" <= ") : QStringLiteral(" >= ");
    ADOQuery1->setFilter(TStockQryModel::columnExpression(columns[which]) + sign + QStringLiteral(":sd_number"),
        { { QStringLiteral("sd_number"), value } });
}

void TStockQryForm::writeWebOption(const QString& key, bool on)
{
    platform::IniFile settings(settingFile());
    settings.setOwnerOnly(true); // the file holds the database login
    if (!settings.writeString(kSystem, key, on ? QStringLiteral("1") : QStringLiteral("0")))
        platform::messageBox(this, QStringLiteral("提示"), settings.lastError(), platform::MsgIcon::Warning);
}

void TStockQryForm::ChkhidewebClick()
{
    writeWebOption(QStringLiteral("HideWeb"), ui->Chkhideweb->isChecked());
}

void TStockQryForm::ChkQrywebClick()
{
    writeWebOption(QStringLiteral("QryWeb"), ui->ChkQryweb->isChecked());
}

void TStockQryForm::speedupdownClick()
{
    setWebPanelHeight(kWebPanelOpen);
}

WebBrowser* TStockQryForm::webView()
{
    if (!icxhwb) {
        icxhwb = WebBrowser::create(ui->pnlbottom);
        if (!icxhwb)
            return nullptr;
        icxhwb->widget()->setObjectName(QStringLiteral("icxhwb"));
        ui->bottomLayout->addWidget(icxhwb->widget(), 1);
        icxhwb->setLoadFinished([this](bool ok) { icxhwbDocumentComplete(ok); });
    }
    return icxhwb;
}

int TStockQryForm::webPanelHeight() const
{
    const QList<int> sizes = ui->Splitter1->sizes();
    return sizes.size() > 1 ? sizes[1] : 0;
}

void TStockQryForm::setWebPanelHeight(int height)
{
    QList<int> sizes = ui->Splitter1->sizes();
    if (sizes.size() < 2)
        return;
    const int total = sizes[0] + sizes[1];
    sizes[1] = qMin(height, total);
    sizes[0] = total - sizes[1];
    ui->Splitter1->setSizes(sizes);
    if (height > 1)
        webView();
}

void TStockQryForm::icxhwbDocumentComplete(bool ok)
{
    const QUrl url = icxhwb->url();
    if (!ok || url.scheme() == QLatin1String("about")) {
        emit webPageDone(url, 0);
        return;
    }
    QPointer<TStockQryForm> self(this);
    icxhwb->runScript(kCleanPageScript, WebBrowser::World::Page, [self, url](const QVariant& result) {
        if (!self)
            return;
        const int cleared = result.toInt();
        if (cleared > 0)
            self->setWebPanelHeight(self->ui->Chkhideweb->isChecked() ? 1 : kWebPanelOpen);
        emit self->webPageDone(url, cleared);
    });
}

void TStockQryForm::DBGridEh1CompanyButton(int dataRow)
{
    const QString code = MemDataSet::valueText(ADOQuery1->fieldValue(dataRow, QStringLiteral("CompanyCode"))).trimmed();
    if (code.isEmpty())
        return;
    if (!UserHasDataRule(DataCodes::SeeSupplierDetails)) {
        platform::messageBox(
            this, QStringLiteral("警告"), QStringLiteral("您没有查看供应商资料的权限"), platform::MsgIcon::Warning);
        return;
    }
    // The supplier in the company editor, in modify mode, not modal.
    QWidget* editor = screens::prepared(
        QStringLiteral("CustomerEditFrm"), { { QStringLiteral("ModiType"), 2 }, { QStringLiteral("CustomType"), 2 } });
    if (!editor)
        return;
    QMetaObject::invokeMethod(editor, "ClearallText");
    QMetaObject::invokeMethod(editor, "LoadCustomerByCode", Q_ARG(QString, code));
    editor->show();
    editor->raise();
}

void RegisterStockQryScreen()
{
    screens::registerScreen(QStringLiteral("StockQryForm"),
        [] { return StockQryForm ? static_cast<QWidget*>(StockQryForm) : new TStockQryForm; });
}
