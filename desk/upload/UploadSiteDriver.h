#pragma once

#include "core/bll/StockUploadText.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

struct InstallSettings;

/// The logic of the three upload screens, free of widgets and of the
/// browser: page events go in, the steps to run on the page come out. The
/// page adapter (UploadPageAdapter) runs the steps in the embedded browser
/// and reports their results back here.
namespace UploadSite
{

using Site = StockUpload::Site;

/// The site's base address from its setting: an http or https address
/// with a host, reduced to scheme, host and port. Empty or anything else:
/// none (the site is not set).
[[nodiscard]] std::optional<QUrl> baseAddress(const QString& setting);
/// The setting that holds the site's base address.
[[nodiscard]] QString settingOf(Site site, const InstallSettings& install);

/// The first site's rows from its upload text: rows end with the marker
/// text "#13#10" (an empty piece after the last one is no row), fields are
/// separated by the marker text "#9".
[[nodiscard]] QList<QStringList> splitMarkedText(const QString& text);

/// One thing to do on the page.
struct Step {
    enum class Kind {
        Navigate, ///< load `url` into the browser
        ClickLinkByHref, ///< click the first link of the site whose address holds `text`
        FillRows, ///< fill the add-stock form of the first site with the rows
        PasteText, ///< (third site: click the batch links, then) put the text into the text area
        StartTimer, ///< start the one-second timer
        StopTimer, ///< stop it
        Tell, ///< tell the user `text`
    };
    Kind kind = Kind::Navigate;
    QUrl url;
    QString text;

    friend bool operator==(const Step&, const Step&) = default;
};

/// The page-driving logic of one site for one showing after another.
///
/// Data goes only to pages whose scheme, host and port are the configured
/// site's; pages of other hosts are ignored altogether. The rows are filled
/// or the text pasted once per showing: a later load of the page (a reload,
/// a redirect, another frame) never replaces what the user corrected.
class Driver
{
public:
    Driver(Site site, QUrl base);

    [[nodiscard]] Site site() const { return m_site; }
    [[nodiscard]] const QUrl& base() const { return m_base; }
    /// Scheme, host and port as the page reports its origin
    /// ("http://host:port", the port only when not the scheme's default).
    [[nodiscard]] QString origin() const;

    /// The form is shown: everything starts over.
    [[nodiscard]] QList<Step> shown();
    /// The form is hidden: the timer stops.
    [[nodiscard]] QList<Step> hidden();
    /// A document finished loading, the top-level one or a frame's.
    [[nodiscard]] QList<Step> documentCompleted(const QUrl& url, bool topLevel);
    /// A tick of the one-second timer.
    [[nodiscard]] QList<Step> tick();
    /// The result of ClickLinkByHref: whether a link was found and clicked.
    [[nodiscard]] QList<Step> linkClicked(bool found);
    /// The result of FillRows or PasteText: whether the form or the text
    /// area was found (and so filled). A failed attempt may be repeated; a
    /// successful one ends the work of this showing. An upload page without
    /// the text area is told to the user, once a showing.
    [[nodiscard]] QList<Step> filled(bool found);

    [[nodiscard]] bool done() const { return m_done; }
    [[nodiscard]] bool timerRunning() const { return m_timer; }
    [[nodiscard]] bool onSite(const QUrl& url) const;

    /// The addresses the driver goes to or waits for.
    [[nodiscard]] QUrl startPage() const;
    [[nodiscard]] QUrl landingPage() const;
    [[nodiscard]] QUrl uploadPage() const;

    /// For the first site: the text a link's address holds on the upload
    /// page (the link to the add-stock page) and on the main area (the
    /// link to the upload page).
    static QString uploadLinkText();
    static QString addStockLinkText();
    /// The text of the frame that holds the add-stock form.
    static QString addStockFrameText();
    /// For the third site: the text of the links that open the batch box.
    static QString batchLinkText();
    /// The name of the text area that receives the paste on the second or
    /// third site.
    [[nodiscard]] QString textAreaName() const;
    /// What the user is told when the upload page has no such text area.
    [[nodiscard]] QString noTextAreaMessage() const;

private:
    [[nodiscard]] bool samePage(const QUrl& url, const QUrl& page) const;
    [[nodiscard]] bool isMainArea(const QUrl& url) const;
    [[nodiscard]] bool isUploadMarked(const QUrl& url) const;
    [[nodiscard]] bool isAddStock(const QUrl& url) const;
    [[nodiscard]] QList<Step> timer(bool on);

    Site m_site;
    QUrl m_base;
    QUrl m_current;
    bool m_addStockSeen = false;
    bool m_timer = false;
    bool m_pending = false;
    bool m_mainAreaClick = false;
    bool m_done = false;
    bool m_toldNoTextArea = false;
};

} // namespace UploadSite
