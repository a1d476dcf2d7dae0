#pragma once

#include "desk/kit/BaseFormUnit.h"

#include <QString>
#include <QUrl>

#include <memory>

namespace Ui
{
class TStockQryForm;
}
class WebBrowser;
class TStockQryGrid;
class TStockQryModel;

/// The stock query screen, the main work screen of the stock: searches stock
/// lines by part-number keywords (up to six, one per line), shows them with
/// their supplier, last writer and counts of sales and inquiries, narrows the
/// rows by a local filter, opens a row into its sales lines and inquiries, and
/// shows an outside IC search site's page for the first keyword in a panel
/// at the bottom. The main window docks it as a tab and hands it the text of
/// its search box.
class TStockQryForm : public Tbaseform
{
    Q_OBJECT
public:
    explicit TStockQryForm(QWidget* parent = nullptr);
    ~TStockQryForm() override;

    void FormShow() override;

    /// The result rows.
    TStockQryModel* ADOQuery1 = nullptr;
    [[nodiscard]] TStockQryGrid* grid() const;
    /// The web panel's browser, made at the first call (the web engine
    /// starts with it); null when the embedded browser cannot be loaded.
    WebBrowser* webView();
    [[nodiscard]] bool hasWebView() const { return icxhwb != nullptr; }

    /// The keyword the last search chose for the web panel (empty: none).
    [[nodiscard]] const QString& webKeyword() const { return m_webKeyword; }
    /// The search site's page for a keyword: the base address, "/search_",
    /// the keyword and ".html". The keyword is percent-encoded, so that
    /// characters such as '/', '?' or '#' stay part of it. Invalid when the
    /// base address is blank or no http or https address.
    [[nodiscard]] static QUrl SearchPageUrl(const QString& baseAddress, const QString& keyword);
    /// Height of the web panel as the splitter gives it.
    [[nodiscard]] int webPanelHeight() const;

public slots:
    /// Runs the search with the keywords in `KeyMemo` (the "查询" button,
    /// Enter in the keyword box, the main window's search box).
    void QryBtnClick();

signals:
    /// A row was double-clicked: the modify command of the bottom bar.
    void modifyRequested(int dataRow);
    /// A page in the web panel finished loading; `cleared` elements were
    /// emptied (the site's banners and headers).
    void webPageDone(const QUrl& url, int cleared);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OperatorChanged() override;

private:
    void KeyMemoChange();
    void Label2Click();
    void HisBoxDblClick();
    void FilterEditChange();
    void lbledtnumChange();
    void ChkhidewebClick();
    void ChkQrywebClick();
    void speedupdownClick();
    void icxhwbDocumentComplete(bool ok);
    void DBGridEh1CompanyButton(int dataRow);
    void applyPriceColumns();
    void setWebPanelHeight(int height);
    void writeWebOption(const QString& key, bool on);

    std::unique_ptr<Ui::TStockQryForm> ui;
    WebBrowser* icxhwb = nullptr;
    QString m_webKeyword;
    bool m_trimmingMemo = false;
    bool m_shownOnce = false;
};

extern TStockQryForm* StockQryForm;

/// Registers the screen with the main window's screen registry under
/// "StockQryForm" (created at start-up). Safe to call more than once.
void RegisterStockQryScreen();
