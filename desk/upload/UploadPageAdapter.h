#pragma once

#include "desk/upload/UploadSiteDriver.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

#include <functional>

class WebBrowser;

/// Runs a site's driver in an embedded browser: page loads (the top-level
/// page's and, through a script injected into every frame, each frame's)
/// and timer ticks go to the driver, and the driver's steps are carried out
/// on the page by the fixed upload script, the data handed over as JSON.
class UploadPageAdapter : public QObject
{
    Q_OBJECT
public:
    UploadPageAdapter(WebBrowser* browser, UploadSite::Driver driver, QObject* parent = nullptr);

    /// What the next showing puts into the page: the first site's rows, the
    /// text pasted into the other two.
    void setRows(QList<QStringList> rows) { m_rows = std::move(rows); }
    void setText(QString text) { m_text = std::move(text); }
    /// The interval of the timer that drives the first site (1000 ms).
    void setTickInterval(int ms) { m_timer.setInterval(ms); }

    /// Replaces the driver (a changed base address) while the form is hidden.
    void setDriver(UploadSite::Driver driver) { m_driver = std::move(driver); }
    /// The form is shown: starts over from the site's start page.
    void start();
    /// The form is hidden: stops the timer and leaves the site's page.
    void stop();

    [[nodiscard]] const UploadSite::Driver& driver() const { return m_driver; }
    /// The browser; null once its view is gone.
    [[nodiscard]] WebBrowser* browser() const;

signals:
    /// A document finished loading (top-level or a frame).
    void documentCompleted(const QUrl& url, bool topLevel);
    /// A step was carried out; `result` is what the page answered.
    void stepDone(UploadSite::Step::Kind kind, const QVariantMap& result);
    /// The driver's timer ticked.
    void ticked();
    /// The user was told `text` (a page without a place for the data).
    void told(const QString& text);

private:
    void run(const QList<UploadSite::Step>& steps);
    void runStep(const UploadSite::Step& step);
    void runScript(QVariantMap request, std::function<void(const QVariantMap&)> done);
    void completed(const QUrl& url, bool topLevel);
    void consoleMessage(const QString& message, const QString& source);

    QPointer<QWidget> m_view;
    WebBrowser* m_browser;
    UploadSite::Driver m_driver;
    QTimer m_timer;
    QList<QStringList> m_rows;
    QString m_text;
    bool m_active = false;
};
