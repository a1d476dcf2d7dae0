/*
 * Shows an upload site in an embedded browser and hands the stock data to its page adapter. The
 * opener's values must be copied in by prepare before the form is shown, because the show event
 * runs FormShow, which passes them on and starts the adapter. Hiding the form stops the adapter.
 * Browser and adapter are made together on first use and kept for later showings.
 */
#include "desk/upload/UploadSiteForm.h"

#include "core/InstallSettings.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/WebBrowser.h"
#include "desk/upload/SetUnit.h"
#include "desk/upload/UpdateToHqewUnit.h"
#include "desk/upload/UpdateToICnetUnit.h"
#include "desk/upload/UpdateToWeiKuUnit.h"
#include "desk/upload/UploadPageAdapter.h"

#include <QShowEvent>
#include <QVBoxLayout>

TUploadSiteForm::TUploadSiteForm(UploadSite::Site site, QWidget* parent)
    : QDialog(parent)
    , m_site(site)
{
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
}

TUploadSiteForm::~TUploadSiteForm() = default;

WebBrowser* TUploadSiteForm::browser()
{
    if (!m_browser) {
        m_browser = WebBrowser::create(this);
        // A failure is not remembered, so the next call tries again.
        if (!m_browser)
            return nullptr;
        m_browser->widget()->setObjectName(QStringLiteral("EmbeddedWB1"));
        if (m_layout)
            m_layout->addWidget(m_browser->widget());
        // This driver has an empty address; FormShow replaces it before start().
        m_adapter = new UploadPageAdapter(m_browser, UploadSite::Driver(m_site, {}), this);
    }
    return m_browser;
}

UploadPageAdapter* TUploadSiteForm::adapter()
{
    browser();
    return m_adapter;
}

void TUploadSiteForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimised window;
    // starting over then would discard the page the user is working on.
    if (!event->spontaneous())
        FormShow();
}

void TUploadSiteForm::hideEvent(QHideEvent* event)
{
    // Tests the member, not adapter(), so that hiding never creates a browser.
    if (!event->spontaneous() && m_adapter)
        m_adapter->stop();
    QDialog::hideEvent(event);
}

void TUploadSiteForm::FormShow()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    UploadPageAdapter* driver = adapter();
    if (!driver)
        return;
    // The address is read at each showing: the opener has checked it.
    const std::optional<QUrl> base = UploadSite::baseAddress(UploadSite::settingOf(m_site, LoadInstallSettings()));
    if (!base)
        return;
    driver->setDriver(UploadSite::Driver(m_site, *base));
    if (m_site == UploadSite::Site::ICnet) {
        // Without field lists the marked text is split: "A#9B#13#10" gives one row with the fields
        // A and B.
        driver->setRows(uploadrows.isEmpty() ? UploadSite::splitMarkedText(uploadstr) : uploadrows);
    } else {
        driver->setText(uploadrows.isEmpty() ? uploadstr : StockUpload::pasteText(uploadrows));
    }
    driver->start();
}

namespace
{

void prepare(QWidget* screen, const QVariantMap& values)
{
    // The cast is unchecked: register prepare only with screens derived from TUploadSiteForm.
    auto* form = static_cast<TUploadSiteForm*>(screen);
    // Screens are reused, so an absent value resets its field instead of leaving the previous
    // upload's.
    form->uploadstr = values.value(QStringLiteral("uploadstr")).toString();
    form->opertype = values.value(QStringLiteral("opertype"), 0).toInt();
    form->uploadrows.clear();
    for (const QVariant& row : values.value(QStringLiteral("uploadrows")).toList())
        form->uploadrows.append(row.toStringList());
}

} // namespace

void RegisterUploadScreens()
{
    using screens::registerScreen;
    registerScreen(
        QStringLiteral("Update2HqewForm"), [] { return Update2HqewForm ? Update2HqewForm : new TUpdate2HqewForm; },
        prepare);
    registerScreen(
        QStringLiteral("Update2ICnetForm"), [] { return Update2ICnetForm ? Update2ICnetForm : new TUpdate2ICnetForm; },
        prepare);
    registerScreen(
        QStringLiteral("Update2WeiKuForm"), [] { return Update2WeiKuForm ? Update2WeiKuForm : new TUpdate2WeiKuForm; },
        prepare);
    registerScreen(QStringLiteral("Setform"), [] { return Setform ? Setform : new TSetform; });
}
