#pragma once

#include "desk/upload/UploadSiteDriver.h"

#include <QDialog>
#include <QStringList>

class QVBoxLayout;
class UploadPageAdapter;
class WebBrowser;

/// The shape the three upload screens share: an embedded browser filling
/// the window that shows the outside site and puts the upload into its
/// page. The user logs in, checks the page and submits it with the site's
/// own button; the screen never submits.
class TUploadSiteForm : public QDialog
{
    Q_OBJECT
public:
    ~TUploadSiteForm() override;

    /// The upload text set by the opener, in the site's layout.
    QString uploadstr;
    /// Set to 1 by the opener (the batch-upload page of the second and
    /// third sites).
    int opertype = 0;
    /// The same rows as field lists, when the opener has them: the page is
    /// then filled from these, so a value holding a separator of the text
    /// stays in its field.
    QList<QStringList> uploadrows;

    /// The browser (its view is `EmbeddedWB1`), made on first use; null
    /// when the embedded browser cannot be loaded.
    WebBrowser* browser();
    /// The page driver of the browser, made with it (null without one).
    UploadPageAdapter* adapter();
    [[nodiscard]] UploadSite::Site site() const { return m_site; }

protected:
    TUploadSiteForm(UploadSite::Site site, QWidget* parent);
    /// The layout of the form that receives the browser.
    void setBrowserLayout(QVBoxLayout* layout) { m_layout = layout; }
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    /// Show: the site's start page in the browser, the window maximised.
    void FormShow();

private:
    UploadSite::Site m_site;
    QVBoxLayout* m_layout = nullptr;
    WebBrowser* m_browser = nullptr;
    UploadPageAdapter* m_adapter = nullptr;
};

/// Registers the three upload screens under their instance names, and the
/// virtual-stock settings ("Setform") their mark-ups come from.
void RegisterUploadScreens();
