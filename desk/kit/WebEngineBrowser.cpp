// The embedded browser on Qt WebEngine: the plugin sd_webengine, loaded
// when the program makes its first browser (see WebBrowser.h).
#include "desk/kit/WebBrowser.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace
{

/// A page that hands its console messages to the browser's handler.
class ConsolePage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

    // Stays empty until setConsoleHandler fills it. It receives the message and its source; level
    // and line number are not passed on.
    std::function<void(const QString&, const QString&)> handler;

protected:
    void javaScriptConsoleMessage(
        JavaScriptConsoleMessageLevel level, const QString& message, int line, const QString& sourceID) override
    {
        // With a handler set, Qt's own treatment of the message is skipped; without one, the
        // message takes Qt's default path.
        if (handler)
            handler(message, sourceID);
        else
            QWebEnginePage::javaScriptConsoleMessage(level, message, line, sourceID);
    }
};

// Page scripts share variables with the site's own JavaScript. Every other value lands in
// ApplicationWorld, which sees the same DOM but keeps its variables apart.
QWebEngineScript::ScriptWorldId worldId(WebBrowser::World world)
{
    return world == WebBrowser::World::Page ? QWebEngineScript::MainWorld : QWebEngineScript::ApplicationWorld;
}

class EngineBrowser final : public QWebEngineView, public WebBrowser
{
public:
    explicit EngineBrowser(QWidget* parent)
        : QWebEngineView(parent)
        , m_page(new ConsolePage(this))
    {
        setPage(m_page);
        // The lambda looks at m_loadFinished when the signal arrives, so a handler may be set or
        // replaced at any time after construction. A load that ends while none is set goes
        // unreported.
        connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            if (m_loadFinished)
                m_loadFinished(ok);
        });
    }

    QWidget* widget() override { return this; }
    void setUrl(const QUrl& url) override { m_page->setUrl(url); }
    QUrl url() const override { return m_page->url(); }

    void runScript(const QString& source, World world, std::function<void(const QVariant&)> done) override
    {
        // runJavaScript returns before the script has run; the result comes later through the
        // callback. `done` is moved into the lambda because it must outlive this call, and it may
        // be empty when the caller wants no result.
        m_page->runJavaScript(source, worldId(world), [done = std::move(done)](const QVariant& result) {
            if (done)
                done(result);
        });
    }

    void addFrameScript(const QString& name, const QString& source) override
    {
        QWebEngineScript script;
        script.setName(name);
        // The same world runScript uses for anything but World::Page, so functions defined by a
        // frame script can be called from there.
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        // At DocumentReady the DOM is built, so the source can look up elements at once.
        script.setInjectionPoint(QWebEngineScript::DocumentReady);
        script.setRunsOnSubFrames(true);
        script.setSourceCode(source);
        m_page->scripts().insert(script);
    }

    void setLoadFinished(std::function<void(bool)> handler) override { m_loadFinished = std::move(handler); }

    void setConsoleHandler(std::function<void(const QString&, const QString&)> handler) override
    {
        m_page->handler = std::move(handler);
    }

private:
    // Owned by the view through the Qt parent. Kept under its own type so that setConsoleHandler
    // can reach `handler`.
    ConsolePage* m_page;
    std::function<void(bool)> m_loadFinished;
};

} // namespace

/// The plugin's root object.
class EngineBrowserFactory : public QObject, public WebBrowserFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WebBrowserFactory_iid)
    Q_INTERFACES(WebBrowserFactory)
public:
    WebBrowser* create(QWidget* parent) override { return new EngineBrowser(parent); }
};

#include "WebEngineBrowser.moc"
