#include "desk/upload/UploadSiteDriver.h"

#include "core/InstallSettings.h"

#include <utility>

namespace UploadSite
{

namespace
{

int defaultPort(const QString& scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

Step step(Step::Kind kind, const QUrl& url = {}, const QString& text = {})
{
    return Step { kind, url, text };
}

} // namespace

std::optional<QUrl> baseAddress(const QString& setting)
{
    QString text = setting.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    if (text.isEmpty())
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    url.setScheme(scheme);
    url.setUserInfo({});
    url.setQuery(QString());
    url.setFragment(QString());
    if (url.port() == defaultPort(scheme))
        url.setPort(-1);
    return url;
}

QString settingOf(Site site, const InstallSettings& install)
{
    switch (site) {
    case Site::ICnet:
        return install.ICnetSite;
    case Site::Hqew:
        return install.HqewSite;
    case Site::WeiKu:
        return install.WeikuSite;
    }
    return {};
}

QList<QStringList> splitMarkedText(const QString& text)
{
    QStringList rows = text.split(QStringLiteral("#13#10"));
    if (!rows.isEmpty() && rows.constLast().isEmpty())
        rows.removeLast();
    QList<QStringList> result;
    result.reserve(rows.size());
    for (const QString& row : rows)
        result.append(row.split(QStringLiteral("#9")));
    return result;
}

Driver::Driver(Site site, QUrl base)
    : m_site(site)
    , m_base(std::move(base))
{
}

QString Driver::origin() const
{
    return m_base.toString(
        QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::FullyEncoded);
}

QString Driver::uploadLinkText()
{
    return QStringLiteral("index=upload&directflag=3");
}

QString Driver::addStockLinkText()
{
    return QStringLiteral("/sales_home/stock/addnewdb.asp?index=addnewdb&directflag=3");
}

QString Driver::addStockFrameText()
{
    return QStringLiteral("库存添加");
}

QString Driver::batchLinkText()
{
    return QStringLiteral("批量上传");
}

QString Driver::noTextAreaMessage() const
{
    return QStringLiteral("上传页面上没有名为“%1”的文本框，库存数据没有放入页面。网站的页面可能已经改变。")
        .arg(textAreaName());
}

QString Driver::textAreaName() const
{
    return m_site == Site::Hqew ? QStringLiteral("ExcelContent") : QStringLiteral("xls_upload");
}

namespace
{

QUrl withPath(QUrl base, const QString& path)
{
    base.setPath(base.path() + path);
    return base;
}

} // namespace

QUrl Driver::startPage() const
{
    switch (m_site) {
    case Site::ICnet:
        return withPath(m_base, QStringLiteral("/main_area.htm"));
    case Site::Hqew:
        return uploadPage();
    case Site::WeiKu:
        return m_base;
    }
    return {};
}

QUrl Driver::landingPage() const
{
    switch (m_site) {
    case Site::Hqew:
        return withPath(m_base, QStringLiteral("/Web/Hqen/Index.aspx"));
    case Site::WeiKu:
        return withPath(m_base, QStringLiteral("/member/company/ic/"));
    case Site::ICnet:
        break;
    }
    return {};
}

QUrl Driver::uploadPage() const
{
    switch (m_site) {
    case Site::Hqew:
        return withPath(m_base, QStringLiteral("/Web/Hqen/Stock/BatchPaste.aspx"));
    case Site::WeiKu:
        return withPath(m_base, QStringLiteral("/member/company/ic/ic_stock_excellent.asp"));
    case Site::ICnet:
        return withPath(m_base, QStringLiteral("/sales_home/stock/addnewdb.asp"));
    }
    return {};
}

bool Driver::onSite(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && scheme == m_base.scheme() && url.host() == m_base.host()
        && url.port(defaultPort(scheme)) == m_base.port(defaultPort(scheme));
}

bool Driver::samePage(const QUrl& url, const QUrl& page) const
{
    // The whole address in any letter case: extra query text or a fragment
    // make it another page.
    return onSite(url) && !url.hasQuery() && !url.hasFragment()
        && url.path().compare(page.path(), Qt::CaseInsensitive) == 0;
}

bool Driver::isMainArea(const QUrl& url) const
{
    return onSite(url) && url.path().startsWith(m_base.path() + QStringLiteral("/main_area"), Qt::CaseInsensitive);
}

bool Driver::isUploadMarked(const QUrl& url) const
{
    return onSite(url) && url.query(QUrl::FullyDecoded).contains(uploadLinkText(), Qt::CaseInsensitive);
}

bool Driver::isAddStock(const QUrl& url) const
{
    return onSite(url) && url.path().compare(uploadPage().path(), Qt::CaseInsensitive) == 0
        && url.query(QUrl::FullyDecoded).startsWith(QStringLiteral("index=addnewdb&directflag=3"), Qt::CaseInsensitive);
}

QList<Step> Driver::timer(bool on)
{
    if (m_timer == on)
        return {};
    m_timer = on;
    return { step(on ? Step::Kind::StartTimer : Step::Kind::StopTimer) };
}

QList<Step> Driver::shown()
{
    QList<Step> steps = timer(false);
    m_current.clear();
    m_addStockSeen = false;
    m_pending = false;
    m_mainAreaClick = false;
    m_done = false;
    m_toldNoTextArea = false;
    steps << step(Step::Kind::Navigate, startPage());
    return steps;
}

QList<Step> Driver::hidden()
{
    m_pending = false;
    return timer(false);
}

QList<Step> Driver::documentCompleted(const QUrl& url, bool topLevel)
{
    // Pages of other hosts (advertisements, another site's frames) neither
    // receive data nor move the work on.
    if (m_done || !onSite(url))
        return {};
    if (m_site != Site::ICnet) {
        if (!topLevel)
            return {};
        // A paste still running in the previous document may never answer.
        m_pending = false;
        if (samePage(url, landingPage()))
            return { step(Step::Kind::Navigate, uploadPage()) };
        if (samePage(url, uploadPage())) {
            m_pending = true;
            return { step(Step::Kind::PasteText) };
        }
        return {};
    }
    m_current = url;
    // A script still running in the previous document may never answer.
    m_pending = false;
    if (topLevel && isMainArea(url)) {
        m_pending = true;
        m_mainAreaClick = true;
        return { step(Step::Kind::ClickLinkByHref, {}, uploadLinkText()) };
    }
    if (isAddStock(url)) {
        // Remembered apart from the latest address: a frame that finishes
        // after the add-stock page (an advertisement, a menu) must not make
        // the driver forget that the page is there.
        m_addStockSeen = true;
        return timer(true);
    }
    return {};
}

QList<Step> Driver::linkClicked(bool found)
{
    m_pending = false;
    // The main area's link leads to the upload page: the timer takes over
    // from there (the add-stock link's click leaves it stopped).
    const bool fromMainArea = std::exchange(m_mainAreaClick, false);
    if (found && fromMainArea)
        return timer(true);
    return {};
}

QList<Step> Driver::tick()
{
    if (m_site != Site::ICnet || m_done)
        return timer(false);
    if (m_pending)
        return {};
    if (m_addStockSeen) {
        m_pending = true;
        return { step(Step::Kind::FillRows) };
    }
    if (isUploadMarked(m_current)) {
        m_mainAreaClick = false;
        QList<Step> steps { step(Step::Kind::ClickLinkByHref, {}, addStockLinkText()) };
        steps << timer(false);
        return steps;
    }
    return {};
}

QList<Step> Driver::filled(bool found)
{
    m_pending = false;
    // The first site's form is looked for again at every tick while its
    // page loads; the upload page of the others was there and lacks the
    // text area, so the user learns why nothing was pasted.
    if (!found && m_site != Site::ICnet && !std::exchange(m_toldNoTextArea, true))
        return { step(Step::Kind::Tell, {}, noTextAreaMessage()) };
    if (!found)
        return {};
    m_done = true;
    return timer(false);
}

} // namespace UploadSite
