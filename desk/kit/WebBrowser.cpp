#include "desk/kit/WebBrowser.h"

#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QOpenGLContext>
#include <QPluginLoader>

#include <memory>

// Qt GUI's setter of the OpenGL context that all others share with; Qt's
// own modules, Qt WebEngine among them, declare it like this.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace
{

std::unique_ptr<QOpenGLContext>& ownShareContext()
{
    static std::unique_ptr<QOpenGLContext> context;
    return context;
}

/// Sets up the OpenGL context shared by all windows, as Qt WebEngine would
/// have at the application's start had the program linked it: its
/// compositor hands pages to the widgets through it, and it expects one
/// even where no OpenGL is to be had (the context then stays invalid and the
/// pages are drawn in software). Made here, before the engine's library is
/// loaded, the engine finds it in place.
void shareOpenGLContexts()
{
    if (QOpenGLContext::globalShareContext())
        return;
    ownShareContext() = std::make_unique<QOpenGLContext>();
    ownShareContext()->create();
    qt_gl_set_global_share_context(ownShareContext().get());
    // OpenGL widgets made from now on share with it (Qt warns that the
    // attribute comes after the application's start).
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Freed as the application ends, while its windowing still stands and
    // after the web engine (clean-up routines run in the reverse order of
    // their adding).
    qAddPostRoutine([] {
        qt_gl_set_global_share_context(nullptr);
        ownShareContext().reset();
    });
}

/// The plugin's factory, loaded once from the program's folder (where the
/// build and the installation put it next to the programs); null when it
/// cannot be loaded. A loaded plugin is never unloaded: the web engine
/// cannot start twice in one process.
WebBrowserFactory* factory()
{
    static WebBrowserFactory* const loaded = []() -> WebBrowserFactory* {
        shareOpenGLContexts();
        QPluginLoader loader(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sd_webengine")));
        auto* made = qobject_cast<WebBrowserFactory*>(loader.instance());
        if (!made) {
            // An installation without the plugin (or with a broken one): the
            // user is told once why web panels stay empty.
            qWarning("The embedded browser cannot be loaded: %s", qPrintable(loader.errorString()));
            platform::messageBox(nullptr, QStringLiteral("提示"),
                QStringLiteral("内置浏览器无法加载（%1），网页面板和上传界面暂时不能使用").arg(loader.errorString()),
                platform::MsgIcon::Warning);
        }
        return made;
    }();
    return loaded;
}

} // namespace

WebBrowser* WebBrowser::create(QWidget* parent)
{
    WebBrowserFactory* made = factory();
    return made ? made->create(parent) : nullptr;
}
