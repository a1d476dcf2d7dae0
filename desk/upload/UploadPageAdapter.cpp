/*
 * Carries out the upload steps that UploadSite::Driver decides on. Shows, page completions, timer
 * ticks and script results go to the driver, which answers with a list of steps; run performs
 * them, and their results lead to the next list. start and stop set m_active, which makes page
 * events and script answers count only while the upload is on. Access to the page goes through
 * browser(), which gives null once m_view is gone.
 */
#include "desk/upload/UploadPageAdapter.h"

#include "desk/kit/WebBrowser.h"
#include "desk/upload/UploadPageScript.h"
#include "platform/MessageBox.h"

#include <QJsonDocument>
#include <QJsonObject>

using UploadSite::Step;

namespace
{

/// The script text of one request: the fixed library called with the
/// request as a JSON literal.
QString scriptFor(const QVariantMap& request)
{
    // Building the request as JSON escapes quotes, backslashes and line breaks, so the row and
    // paste texts stay data inside the literal and cannot end it early.
    QString json
        = QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(request)).toJson(QJsonDocument::Compact));
    // Line and paragraph separators are valid in JSON strings but end a
    // line in older script grammars.
    json.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    json.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return QLatin1Char('(') + UploadPageScript::library() + QStringLiteral(").run(") + json + QLatin1Char(')');
}

} // namespace

UploadPageAdapter::UploadPageAdapter(WebBrowser* browser, UploadSite::Driver driver, QObject* parent)
    : QObject(parent)
    , m_view(browser->widget())
    , m_browser(browser)
    , m_driver(std::move(driver))
{
    browser->addFrameScript(QString::fromLatin1(UploadPageScript::kScriptName),
        QLatin1Char('(') + UploadPageScript::library() + QStringLiteral(").install();"));
    // The browser keeps these handlers and may outlive the adapter; the guarded pointer turns null
    // then, and a late call does nothing.
    QPointer<UploadPageAdapter> self(this);
    // Covers successful loads of the page itself, hence true for top level. Frames report through
    // the script's "complete" messages instead.
    browser->setLoadFinished([self](bool ok) {
        if (ok && self && self->m_view)
            self->completed(self->m_browser->url(), true);
    });
    // The upload script's console messages move the driver on; everything
    // else the page writes stays off the console.
    browser->setConsoleHandler([self](const QString& message, const QString& source) {
        if (self)
            self->consoleMessage(message, source);
    });
    m_timer.setInterval(1000);
    // Runs once a second, but only between the driver's StartTimer and StopTimer steps.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        emit ticked();
        run(m_driver.tick());
    });
}

WebBrowser* UploadPageAdapter::browser() const
{
    return m_view ? m_browser : nullptr;
}

void UploadPageAdapter::start()
{
    // Set before the steps run, because page completions and script answers are dropped while it
    // is false.
    m_active = true;
    run(m_driver.shown());
}

void UploadPageAdapter::stop()
{
    // Cleared first, so that neither the blank page loaded below nor a script answer still under
    // way reaches the driver. The driver's closing steps are still carried out.
    m_active = false;
    run(m_driver.hidden());
    if (WebBrowser* web = browser())
        web->setUrl(QUrl(QStringLiteral("about:blank")));
}

void UploadPageAdapter::completed(const QUrl& url, bool topLevel)
{
    if (!m_active)
        return;
    emit documentCompleted(url, topLevel);
    run(m_driver.documentCompleted(url, topLevel));
}

void UploadPageAdapter::consoleMessage(const QString& message, const QString& source)
{
    // Only the injected script's messages; they move the driver on, but the
    // page itself is checked again before anything is put into it.
    static const QString mark = QString::fromLatin1(UploadPageScript::kMark);
    // Both must match: the source has to name the installed script and the text has to begin with
    // its mark.
    if (source != QStringLiteral("userscript:") + QString::fromLatin1(UploadPageScript::kScriptName)
        || !message.startsWith(mark))
        return;
    const QString rest = message.mid(mark.size());
    // The word and its blank are 9 characters, the rest is the frame's address. completed tests
    // m_active itself, so only the reply branch tests it here.
    if (rest.startsWith(QStringLiteral("complete "))) {
        completed(QUrl(rest.mid(9)), false);
    } else if (rest.startsWith(QStringLiteral("reply ")) && m_active) {
        // A reply that cannot be parsed gives an empty map, so "form" reads as false and the
        // driver is told the rows were not filled.
        const QVariantMap reply = QJsonDocument::fromJson(rest.mid(6).toUtf8()).object().toVariantMap();
        emit stepDone(Step::Kind::FillRows, reply);
        run(m_driver.filled(reply.value(QStringLiteral("form")).toBool()));
    }
}

// Performs the steps in list order. A script step brings its result through a callback and nothing
// here waits for it, so a step that depends on the result has to come from the driver's answer to
// it.
void UploadPageAdapter::run(const QList<Step>& steps)
{
    for (const Step& step : steps)
        runStep(step);
}

void UploadPageAdapter::runStep(const Step& step)
{
    const QString origin = m_driver.origin();
    switch (step.kind) {
    case Step::Kind::Navigate:
        if (WebBrowser* web = browser())
            web->setUrl(step.url);
        return;
    case Step::Kind::StartTimer:
        m_timer.start();
        return;
    case Step::Kind::StopTimer:
        m_timer.stop();
        return;
    case Step::Kind::Tell:
        emit told(step.text);
        platform::showMessage(step.text, m_view);
        return;
    case Step::Kind::ClickLinkByHref:
        runScript({ { QStringLiteral("op"), QStringLiteral("clickHref") }, { QStringLiteral("origin"), origin },
                      { QStringLiteral("text"), step.text } },
            [this](const QVariantMap& result) {
                emit stepDone(Step::Kind::ClickLinkByHref, result);
                run(m_driver.linkClicked(result.value(QStringLiteral("found")).toBool()));
            });
        return;
    // Each row is appended as one nested list, so two rows of three cells arrive in the script as
    // an array of two arrays.
    case Step::Kind::FillRows: {
        QVariantList rows;
        for (const QStringList& row : std::as_const(m_rows))
            rows.append(row);
        runScript({ { QStringLiteral("op"), QStringLiteral("fill") }, { QStringLiteral("origin"), origin },
                      { QStringLiteral("frameText"), UploadSite::Driver::addStockFrameText() },
                      { QStringLiteral("rows"), rows } },
            [this](const QVariantMap& result) {
                emit stepDone(Step::Kind::FillRows, result);
                run(m_driver.filled(result.value(QStringLiteral("form")).toBool()));
            });
        return;
    }
    // The paste result reports under "found" where filling rows reports under "form"; both end in
    // the driver's filled().
    case Step::Kind::PasteText: {
        QVariantMap request { { QStringLiteral("op"), QStringLiteral("paste") }, { QStringLiteral("origin"), origin },
            { QStringLiteral("name"), m_driver.textAreaName() }, { QStringLiteral("text"), m_text } };
        // For this site the same request also names the link to click, so the click and the paste
        // are one script call.
        if (m_driver.site() == UploadSite::Site::WeiKu)
            request.insert(QStringLiteral("clickText"), UploadSite::Driver::batchLinkText());
        runScript(request, [this](const QVariantMap& result) {
            emit stepDone(Step::Kind::PasteText, result);
            run(m_driver.filled(result.value(QStringLiteral("found")).toBool()));
        });
        return;
    }
    }
}

void UploadPageAdapter::runScript(QVariantMap request, std::function<void(const QVariantMap&)> done)
{
    WebBrowser* web = browser();
    // Without a browser the callback is never called, so the driver gets no answer for this step.
    if (!web)
        return;
    QPointer<UploadPageAdapter> self(this);
    web->runScript(
        scriptFor(request), WebBrowser::World::Program, [self, done = std::move(done)](const QVariant& result) {
            // The answer can come after the adapter was deleted or stopped, and is dropped then. A
            // result that is no map becomes an empty one, which the callbacks read as not found.
            if (self && self->m_active)
                done(result.toMap());
        });
}
