#pragma once

#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>

#include <functional>

class QWidget;

/// An embedded browser: the web panel of the stock query screen, the page
/// of the upload screens. Qt WebEngine lives in a plugin of its own
/// (WebEngineBrowser.cpp, built as sd_webengine next to the program), loaded
/// when the first browser is made. A program linked with Qt WebEngine pays
/// for it from its start, page or no page: the library sets up an OpenGL
/// context shared with the widgets as the application starts (on a desk
/// without a GPU, Mesa's software renderer) and relocates its large
/// library.
class WebBrowser
{
public:
    /// The world a script runs in: the page's own, or the program's, which
    /// shares the document but none of the page's script variables.
    enum class World { Page, Program };

    virtual ~WebBrowser() = default;

    /// The view. Its Qt parent owns it, and this browser with it.
    [[nodiscard]] virtual QWidget* widget() = 0;
    virtual void setUrl(const QUrl& url) = 0;
    [[nodiscard]] virtual QUrl url() const = 0;
    /// Runs a script on the top-level document; `done` receives its value.
    virtual void runScript(const QString& source, World world, std::function<void(const QVariant&)> done) = 0;
    /// A script of the program run in the program's world of every frame
    /// once the frame's document is ready. The console messages it writes
    /// carry the source "userscript:" followed by `name`.
    virtual void addFrameScript(const QString& name, const QString& source) = 0;
    /// Called whenever the top-level page finished loading.
    virtual void setLoadFinished(std::function<void(bool ok)> handler) = 0;
    /// Receives what the page's scripts write to the console, with the
    /// script's source; without one the messages go to the program's log.
    virtual void setConsoleHandler(std::function<void(const QString& message, const QString& source)> handler) = 0;

    /// Makes a browser as a child of `parent`, loading the plugin the first
    /// time. Null when the plugin cannot be loaded (the user is told why, once;
    /// the reason is logged).
    [[nodiscard]] static WebBrowser* create(QWidget* parent);
};

/// The plugin's root object makes the browsers.
class WebBrowserFactory
{
public:
    virtual ~WebBrowserFactory() = default;
    [[nodiscard]] virtual WebBrowser* create(QWidget* parent) = 0;
};

#define WebBrowserFactory_iid "org.stockdesk.WebBrowserFactory/1"
Q_DECLARE_INTERFACE(WebBrowserFactory, WebBrowserFactory_iid)
