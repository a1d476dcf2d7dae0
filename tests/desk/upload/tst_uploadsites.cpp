// The three upload screens in the embedded browser against stand-in sites
// on loopback addresses: the pages they move through, the values read back
// from the pages, and the requests the stand-ins saw (never a POST: the
// program submits nothing).
#include "StandInSite.h"

#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/WebBrowser.h"
#include "desk/upload/UpdateToHqewUnit.h"
#include "desk/upload/UpdateToICnetUnit.h"
#include "desk/upload/UpdateToWeiKuUnit.h"
#include "desk/upload/UploadPageAdapter.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "tests/support/ScriptedAnswerer.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QOpenGLContext>
#include <QScreen>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using UploadSite::Step;

namespace
{

// Upper limit in milliseconds for one wait on the browser. The waits end as soon as their
// condition holds, so a large value costs time only when a test fails.
constexpr int kWait = 30000;

/// What the screen's adapter reported.
struct Recorder {
    // Both slots only append, so the lists keep the order in which the adapter reported. Signals
    // emitted before this constructor runs are lost, which is why the tests make the Recorder
    // before they show the form.
    explicit Recorder(UploadPageAdapter* adapter)
    {
        QObject::connect(adapter, &UploadPageAdapter::documentCompleted, adapter, [this](const QUrl& url, bool top) {
            completed.append({ url, top });
        });
        QObject::connect(
            adapter, &UploadPageAdapter::stepDone, adapter, [this](Step::Kind kind, const QVariantMap& result) {
                steps.append({ kind, result });
            });
    }
    // Counts reports whatever their result. The tests use it to show that a step did not run a
    // second time after a page was loaded again.
    [[nodiscard]] int count(Step::Kind kind) const
    {
        int n = 0;
        for (const auto& s : steps)
            n += s.first == kind ? 1 : 0;
        return n;
    }
    // Searches from the end, so a later report hides an earlier one of the same kind. With no such
    // report yet the map is empty and its values read as false or 0, which lets a test poll this
    // before the step has run.
    [[nodiscard]] QVariantMap last(Step::Kind kind) const
    {
        for (auto it = steps.crbegin(); it != steps.crend(); ++it)
            if (it->first == kind)
                return it->second;
        return {};
    }
    /// Documents completed whose path is `path` (any letter case).
    [[nodiscard]] int loads(const QString& path) const
    {
        // Only the path is compared, so the same page on two hosts, in a frame or at the top, adds
        // to one number. In thirdSiteBatchLinks one load from the other host and two from the site
        // give 3.
        int n = 0;
        for (const auto& c : completed)
            n += c.first.path().compare(path, Qt::CaseInsensitive) == 0 ? 1 : 0;
        return n;
    }
    QList<std::pair<QUrl, bool>> completed;
    QList<std::pair<Step::Kind, QVariantMap>> steps;
};

/// Runs a script in the page's own world, as the user's page would, and
/// waits for its answer.
QVariant js(WebBrowser* page, const QString& script)
{
    // The callback shares ownership of the slot, so an answer that comes after the wait has given
    // up still has somewhere to be written. The optional tells "not answered yet" from an answer
    // that is itself an empty QVariant.
    auto answer = std::make_shared<std::optional<QVariant>>();
    page->runScript(script, WebBrowser::World::Page, [answer](const QVariant& v) { *answer = v; });
    // A text is returned on timeout rather than an empty value, so a comparison with text expected
    // from the page fails and shows the reason.
    if (!QTest::qWaitFor([&] { return answer->has_value(); }, kWait))
        return QStringLiteral("<no answer>");
    return **answer;
}

/// The values of the named inputs and text areas of a document, by name.
QVariantMap values(WebBrowser* page, const QString& document)
{
    // `document` is a JavaScript expression such as frames['main'].document, and it must be of the
    // same origin as the top page or the browser refuses the access. The values travel as one JSON
    // string. Of two elements with the same name the later one wins, and the submit buttons,
    // having no name, are left out.
    const QString json = js(page,
        QStringLiteral("(function (d) { var o = {}; var e = d.querySelectorAll('input[name], textarea[name]');"
                       " for (var i = 0; i < e.length; ++i) o[e[i].name] = e[i].value; return JSON.stringify(o); })(")
            + document + QLatin1Char(')'))
                             .toString();
    // An answer that is not a JSON object gives an empty map.
    return QJsonDocument::fromJson(json.toUtf8()).object().toVariantMap();
}

/// The add-stock form with `lines` input lines, every field "old"; the third
/// line has no NOTE field.
QByteArray addStockForm(int lines, const QByteArray& id = "form1")
{
    // Names are the field plus the line number, from PART_NO1 on. Three lines give 3 * 7 - 1 = 20
    // inputs, because NOTE3 is left out.
    QByteArray html = "<form id=\"" + id + "\" method=\"post\" action=\"/sales_home/stock/save.asp\">";
    for (int n = 1; n <= lines; ++n) {
        for (const char* f : { "PART_NO", "MFG", "QTY", "PRICE", "DATE_CODE", "PACK", "NOTE" }) {
            // The gap makes the filling step meet a field that does not exist. It has to go on
            // with the row instead of stopping or shifting values.
            if (n == 3 && QByteArray(f) == "NOTE")
                continue;
            html += "<input name=\"" + QByteArray(f) + QByteArray::number(n) + "\" value=\"old\">";
        }
        html += "<br>";
    }
    return html + "<input type=\"submit\" value=\"提交\"></form>";
}

// The charset is declared because the bodies hold Chinese text as UTF-8 bytes; without it the
// engine would have to guess the encoding.
QByteArray page(const QByteArray& body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>";
}

/// Four rows for three input lines: values holding the text's markers, a
/// short row, and a row that finds no line.
const QList<QStringList> kRows { { "NE555", "TI", "130", "3.5", "09", "DIP8", "a#9b" },
    { "LM358", "德州仪器", "5", "", "2024", "SOP-8", "x#13#10y" }, { "C1" }, { "D1", "X" } };

// The values expected in a three-line form after kRows was filled in. A row shorter than the line
// gives empty text through value(k), so MFG3 to PACK3 must have been cleared and not left at
// "old". The fourth row does not appear.
QVariantMap filledLines()
{
    QVariantMap m;
    const QStringList names { "PART_NO", "MFG", "QTY", "PRICE", "DATE_CODE", "PACK", "NOTE" };
    for (int n = 0; n < 3; ++n)
        for (int k = 0; k < names.size(); ++k)
            if (!(n == 2 && k == 6))
                m.insert(names[k] + QString::number(n + 1), kRows[n].value(k));
    return m;
}

/// A program folder whose setting.ini names the site.
struct Installation {
    Installation(const QString& key, const QString& base)
    {
        // The folder has to be set first, since the next statement asks for a path inside it.
        platform::setProgramFolder(dir.path());
        platform::IniFile(platform::inProgramFolder(QStringLiteral("setting.ini")))
            .writeString(QStringLiteral("Install"), key, base);
    }
    // The folder is deleted together with this object. Declared before the form in a test, it is
    // destroyed after it.
    QTemporaryDir dir;
};

// The adapter exists as soon as the form is constructed, unlike the browser, so the tick can be
// shortened before anything starts. The form is returned hidden; the test attaches its Recorder
// and then calls show().
template <typename Form> std::unique_ptr<Form> makeForm()
{
    auto form = std::make_unique<Form>();
    form->adapter()->setTickInterval(20);
    return form;
}

// Served under small letters, while the frameset test links to it as
// /SALES_HOME/Stock/AddNewDB.asp; the letter case of the path must not matter.
const QString kAddStockPath = QStringLiteral("/sales_home/stock/addnewdb.asp");

} // namespace

/// Whether a library whose file name holds `name` is mapped into this
/// process.
bool libraryMapped(const QByteArray& name)
{
    // Reads the Linux list of mapped files and looks for `name` anywhere in it, so a part of the
    // file name is enough. The result is also false when the list cannot be opened.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

// Qt Test runs the slots in the order declared here, and that order matters: initTestCase() and
// registeredUnderTheirNames() check the state before the first browser exists, and
// pageDrawnOnScreen() then creates one. The site tests share a pattern: serve pages from a
// StandInSite, write its address through Installation, attach a Recorder to a new form, show it,
// wait for the reported step, and compare what the page then holds. The slots ending in _data
// supply the rows for the test they are named after.
class TestUploadSites : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void registeredUnderTheirNames();
    void pageDrawnOnScreen();
    void firstSiteFrameset();
    void firstSitePages_data();
    void firstSitePages();
    void firstSiteFramedByAnotherHost();
    void secondSiteBehindLogin();
    void thirdSiteBatchLinks();
    void textAreaNamesInAnyCase_data();
    void textAreaNamesInAnyCase();
};

void TestUploadSites::initTestCase()
{
    // The screens bring neither Qt WebEngine nor an OpenGL context into a
    // program: both come with the first browser.
    QVERIFY(!libraryMapped("libQt6WebEngineCore"));
    // This context exists from the start only if the application was told to share OpenGL
    // contexts, so a null pointer shows that the screens did not ask for that up front.
    QVERIFY(!QOpenGLContext::globalShareContext());
}

void TestUploadSites::registeredUnderTheirNames()
{
    RegisterUploadScreens();
    const struct {
        const char* name;
        const char* caption;
        UploadSite::Site site;
    } screensOf[] = { { "Update2HqewForm", "上传至华强网", UploadSite::Site::Hqew },
        { "Update2ICnetForm", "上传至IC交易网", UploadSite::Site::ICnet },
        { "Update2WeiKuForm", "上传至维库网", UploadSite::Site::WeiKu } };
    for (const auto& s : screensOf) {
        const QString name = QLatin1String(s.name);
        QVERIFY(screens::isRegistered(name));
        // The values are handed over by property name, and the row list goes in as a QVariantList
        // of QStringList; the checks below show it arriving as QList<QStringList>. The cast gives
        // null if the registered screen is of another class.
        auto* form = qobject_cast<TUploadSiteForm*>(screens::prepared(name,
            { { QStringLiteral("uploadstr"), QStringLiteral("A\t\r\n") }, { QStringLiteral("opertype"), 1 },
                { QStringLiteral("uploadrows"), QVariantList { QStringList { "A", "B" } } } }));
        QVERIFY(form);
        QCOMPARE(form->objectName(), name);
        QCOMPARE(form->windowTitle(), QString::fromUtf8(s.caption));
        QCOMPARE(form->site(), s.site);
        QCOMPARE(form->uploadstr, QStringLiteral("A\t\r\n"));
        QCOMPARE(form->opertype, 1);
        QCOMPARE(form->uploadrows, (QList<QStringList> { { "A", "B" } }));
        // The browser is made when the screen is first shown, not when
        // the program creates its screens.
        QVERIFY(!form->findChild<QWidget*>(QStringLiteral("EmbeddedWB1")));
        // Each opening replaces what the previous one handed over.
        screens::prepared(name, { { QStringLiteral("uploadstr"), QString() } });
        // The second opening named only uploadstr, yet the rows are empty and opertype is back at
        // 0: what a call does not name is reset, not kept from the call before.
        QVERIFY(form->uploadrows.isEmpty());
        QCOMPARE(form->opertype, 0);
        // Still the same object, so the second opening reused the form instead of making another.
        QCOMPARE(screens::instance(name), form);
        // The test deletes the form itself and then takes the name out of the registry, so the
        // later tests, which construct their forms directly, do not meet these screens.
        delete form;
        screens::unregisterScreen(name);
    }
}

void TestUploadSites::pageDrawnOnScreen()
{
    StandInSite site;
    Installation install(QStringLiteral("HqewSite"), site.base());
    const QString start = QStringLiteral("/Web/Hqen/Stock/BatchPaste.aspx");
    // The text area is only 8 pixels wide and high so that it stays in the corner and the middle
    // of the view shows nothing but the background colour.
    site.page(start,
        page("<style>html, body { margin: 0; height: 100%; background: #00c000; }</style>"
             "<textarea name=\"ExcelContent\" style=\"width: 8px; height: 8px\"></textarea>"));
    auto form = makeForm<TUpdate2HqewForm>();
    Recorder rec(form->adapter());
    form->show();
    // Checked without waiting: by the time show() returns, the engine's library is loaded and the
    // shared context exists.
    QVERIFY(libraryMapped("libQt6WebEngineCore"));
    QVERIFY(QOpenGLContext::globalShareContext());
    QTRY_COMPARE_WITH_TIMEOUT(rec.loads(start), 1, kWait);
    // Everything above holds on any platform plugin; only the pixel comparison needs a real X
    // server, so the skip comes this late.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("the screen's pixels are read from an X server (scripts/xvfb-test.sh)");
    // What the X server shows in the middle of the browser: the page's
    // colour once the engine has drawn it into the window.
    QWidget* view = form->adapter()->browser()->widget();
    // The grab below covers the whole form, so the centre of the view is converted to the form's
    // coordinates first.
    const QPoint middle = view->mapTo(form.get(), view->rect().center());
    // Polled, because a document can be reported complete before its first frame has reached the
    // window.
    QTRY_COMPARE_WITH_TIMEOUT(
        form->screen()->grabWindow(form->winId()).toImage().pixelColor(middle), QColor(0x00, 0xc0, 0x00), kWait);
    form->hide();
}

// The screen has to find its way through frames: the menu's link opens the upload page in the
// frame "main", the link there opens the add-stock page in the same frame, and the rows go into
// that form. The result is therefore read from frames['main'].
void TestUploadSites::firstSiteFrameset()
{
    StandInSite site;
    StandInSite other(QHostAddress(QStringLiteral("127.0.0.2")));
    Installation install(QStringLiteral("ICnetSite"), site.base());
    site.page(QStringLiteral("/main_area.htm"),
        "<html><frameset rows=\"20%,*\"><frame name=\"menu\" src=\"/menu.htm\"><frame name=\"main\" "
        "src=\"/welcome.htm\"></frameset></html>");
    // The first link holds the text but leads to another host.
    site.page(QStringLiteral("/menu.htm"),
        page("<a href=\"" + other.url(QStringLiteral("/x.asp?index=upload&directflag=3")).toUtf8()
            + "\" target=\"main\">外站</a> <a href=\"/Member/Upload.asp?Index=Upload&DirectFlag=3&sid=7\" "
              "target=\"main\">库存上传</a>"));
    site.page(QStringLiteral("/welcome.htm"), page("欢迎"));
    // The links on the way are written in mixed letter case and carry an extra sid parameter. They
    // must still be recognised by their index and directflag parameters.
    site.page(QStringLiteral("/member/upload.asp"),
        page("<a href=\"/SALES_HOME/Stock/AddNewDB.asp?INDEX=AddNewDB&DirectFlag=3&sid=7\">添加</a>"));
    // After the add-stock page two frames finish: an advertisement of
    // another host and one of the site's own.
    site.page(kAddStockPath,
        page("<h3>库存添加</h3>" + addStockForm(3)
            + "<script>window.addEventListener('load', function () { setTimeout(function () {"
              " var a = document.createElement('iframe'); a.src = '"
            + other.url(QStringLiteral("/banner.htm")).toUtf8()
            + "'; document.body.appendChild(a);"
              " var b = document.createElement('iframe'); b.src = '/ad.htm'; document.body.appendChild(b);"
              " }, 0); });</script>"));
    site.page(QStringLiteral("/ad.htm"), page("广告"));
    other.page(QStringLiteral("/banner.htm"), page("banner"));
    other.page(QStringLiteral("/x.asp"), page("外站"));

    auto form = makeForm<TUpdate2ICnetForm>();
    // Rows and marked text are both set, and the rows must win. If the text were used, PART_NO1
    // would read "ignored".
    form->uploadrows = kRows;
    form->uploadstr = QStringLiteral("ignored#13#10");
    Recorder rec(form->adapter());
    form->show();
    QTRY_COMPARE_WITH_TIMEOUT(rec.last(Step::Kind::FillRows).value(QStringLiteral("form")).toBool(), true, kWait);
    WebBrowser* p = form->adapter()->browser();
    QCOMPARE(values(p, QStringLiteral("frames['main'].document")), filledLines());
    QVERIFY(form->adapter()->driver().done());
    // A single request here would mean that the link was chosen by its text or its query without
    // regard to the host.
    QCOMPARE(other.count(QStringLiteral("GET"), QStringLiteral("/x.asp")), 0);

    // The user corrects a value; the add-stock page loading again elsewhere
    // starts nothing and leaves the correction alone.
    js(p, QStringLiteral("frames['main'].document.getElementsByName('PART_NO1')[0].value = 'NE555P'"));
    // The page has been loaded before, so the wait below is for one more than the present count
    // and not for a fixed number.
    const int before = rec.loads(kAddStockPath);
    js(p,
        QStringLiteral("frames['menu'].location.href = '/sales_home/stock/addnewdb.asp?index=addnewdb&directflag=3'"));
    QTRY_COMPARE_WITH_TIMEOUT(rec.loads(kAddStockPath), before + 1, kWait);
    // A running timer here would mean that the second load had set the steps going again.
    QVERIFY(!form->adapter()->driver().timerRunning());
    QCOMPARE(values(p, QStringLiteral("frames['main'].document")).value(QStringLiteral("PART_NO1")).toString(),
        QStringLiteral("NE555P"));
    QCOMPARE(values(p, QStringLiteral("frames['menu'].document")).value(QStringLiteral("PART_NO1")).toString(),
        QStringLiteral("old"));
    // One filling in total, although an advertisement, a banner and a second add-stock page
    // finished loading after the first form was there.
    QCOMPARE(rec.count(Step::Kind::FillRows), 1);
    form->hide();
    QCOMPARE(site.notGet() + other.notGet(), QStringList());
}

void TestUploadSites::firstSitePages_data()
{
    // `addStock` is the page served as the add-stock page; `document` is the JavaScript expression
    // under which the test later finds the form's document.
    QTest::addColumn<QByteArray>("addStock");
    QTest::addColumn<QString>("document");
    // The form's id is FORM1 here, form1 in the next row and the helper's default in the iframe,
    // so the id too has to match in any letter case.
    QTest::newRow("plain page") << page("<h3>添加</h3>" + addStockForm(3, "FORM1")) << "document";
    // Field names in another letter case are the same fields.
    QTest::newRow("names in small letters") << page("<h3>添加</h3>" + addStockForm(3, "Form1").toLower()) << "document";
    // The add-stock page completes without a form, and the frame holding it is added 300 ms later.
    // The screen must keep looking after the first load instead of giving up.
    QTest::newRow("late iframe") << page("<h3>库存添加</h3><script>window.addEventListener('load', function () {"
                                         " setTimeout(function () { var f = document.createElement('iframe');"
                                         " f.src = '/stockform.htm'; document.body.appendChild(f); }, 300); });"
                                         "</script>")
                                 << "frames[0].document";
}

void TestUploadSites::firstSitePages()
{
    QFETCH(QByteArray, addStock);
    QFETCH(QString, document);
    StandInSite site;
    // Here the configured address ends in a slash, in the other tests it does not. Both have to
    // lead to the site's first page.
    Installation install(QStringLiteral("ICnetSite"), site.base() + QStringLiteral("/"));
    site.page(
        QStringLiteral("/MAIN_AREA.htm"), page("<a href=\"/member/upload.asp?index=upload&directflag=3\">上传</a>"));
    site.page(QStringLiteral("/member/upload.asp"),
        page("<a href=\"/sales_home/stock/addnewdb.asp?index=addnewdb&directflag=3\">添加</a>"));
    site.page(kAddStockPath, addStock);
    site.page(QStringLiteral("/stockform.htm"), page(addStockForm(3)));

    // Without field lists the rows come from the marked text.
    auto form = makeForm<TUpdate2ICnetForm>();
    // #9 separates fields and #13#10 ends a row, so "#9130#93.5#909" reads as 130, 3.5 and 09, and
    // "#95#9#92024" as 5, an empty price and 2024. The digits after a marker belong to the value.
    form->uploadstr = QStringLiteral("NE555#9TI#9130#93.5#909#9DIP8#9a#13#10LM358#9德州仪器#95#9#92024#9SOP-8#9x#13#10"
                                     "C1#13#10D1#9X#13#10");
    Recorder rec(form->adapter());
    form->show();
    QTRY_COMPARE_WITH_TIMEOUT(rec.last(Step::Kind::FillRows).value(QStringLiteral("form")).toBool(), true, kWait);
    QVariantMap expected = filledLines();
    // The notes differ from kRows because "a#9b" and "x#13#10y" hold the markers themselves. Such
    // values can pass whole only as field lists; in marked text they would be split.
    expected[QStringLiteral("NOTE1")] = QStringLiteral("a");
    expected[QStringLiteral("NOTE2")] = QStringLiteral("x");
    const QVariantMap filled = values(form->adapter()->browser(), document);
    // One data row serves the names in small letters, so names are brought to capitals before the
    // maps are compared. The values are compared exactly.
    QVariantMap byName;
    for (auto it = filled.cbegin(); it != filled.cend(); ++it)
        byName.insert(it.key().toUpper(), it.value());
    QCOMPARE(byName, expected);
    // Four rows were given for three input lines, so D1 has no place and is not counted.
    QCOMPARE(rec.last(Step::Kind::FillRows).value(QStringLiteral("rows")).toInt(), 3);
    // One click on the upload link and one on the add link.
    QCOMPARE(rec.count(Step::Kind::ClickLinkByHref), 2);
    form->hide();
    QCOMPARE(site.notGet(), QStringList());
}

void TestUploadSites::firstSiteFramedByAnotherHost()
{
    // A page of another host frames the site's add-stock page beside an
    // imitation of its own: the request goes to the site's frame only,
    // which the browser reaches by message for the site's origin.
    StandInSite site;
    StandInSite other(QHostAddress(QStringLiteral("127.0.0.2")));
    Installation install(QStringLiteral("ICnetSite"), site.base());
    // The first page offers no link to follow, so the screen is still waiting when the test sends
    // the browser to the portal.
    site.page(QStringLiteral("/main_area.htm"), page("登录"));
    // The top page belongs to another host and may not read this frame's document. The page
    // therefore reports its own values by message when asked with 'report'.
    site.page(kAddStockPath,
        page("<h3>库存添加</h3>" + addStockForm(3)
            + "<script>window.addEventListener('message', function (e) { if (e.data !== 'report') return;"
              " var o = {}; var l = document.querySelectorAll('input[name]');"
              " for (var i = 0; i < l.length; ++i) o[l[i].name] = l[i].value;"
              " parent.postMessage({ report: JSON.stringify(o) }, '*'); });</script>"));
    other.page(QStringLiteral("/portal.htm"),
        "<html><head><script>window.addEventListener('message', function (e) {"
        " if (e.data && e.data.report) window.reported = e.data.report; });</script></head>"
        "<frameset cols=\"50%,50%\"><frame name=\"fake\" src=\"/fake.htm\"><frame name=\"site\" src=\""
            + site.url(QStringLiteral("/sales_home/stock/addnewdb.asp?index=addnewdb&directflag=3")).toUtf8()
            + "\"></frameset></html>");
    // The imitation has the same heading and the same form as the real page, so only its origin
    // tells them apart. Being of the portal's own origin, it can be read directly with values().
    other.page(QStringLiteral("/fake.htm"), page("<h3>库存添加</h3>" + addStockForm(3)));

    auto form = makeForm<TUpdate2ICnetForm>();
    form->uploadrows = kRows;
    Recorder rec(form->adapter());
    form->show();
    QTRY_VERIFY_WITH_TIMEOUT(rec.loads(QStringLiteral("/main_area.htm")) == 1, kWait);
    WebBrowser* p = form->adapter()->browser();
    p->setUrl(QUrl(other.url(QStringLiteral("/portal.htm"))));
    QTRY_VERIFY_WITH_TIMEOUT(form->adapter()->driver().done(), kWait);
    QVariant reported;
    // Each try posts the question and then reads the answer stored so far. The message arrives
    // later than the call, so the first try may find nothing; asking again is harmless, as the
    // page only reports its present values.
    QTRY_VERIFY_WITH_TIMEOUT(
        (js(p, QStringLiteral("frames['site'].postMessage('report', '*')")),
            reported = js(p, QStringLiteral("window.reported || ''")), !reported.toString().isEmpty()),
        kWait);
    QCOMPARE(QJsonDocument::fromJson(reported.toString().toUtf8()).object().toVariantMap(), filledLines());
    const QVariantMap fake = values(p, QStringLiteral("frames['fake'].document"));
    // A value other than "old" would mean that the rows had also been put into the page of the
    // other host.
    for (auto it = fake.cbegin(); it != fake.cend(); ++it)
        QCOMPARE(it.value().toString(), QStringLiteral("old"));
    form->hide();
    QCOMPARE(site.notGet() + other.notGet(), QStringList());
}

// The upload page redirects to a login page until the user has logged in, and login ends on a
// third page. The screen has to wait through this and paste once the upload page itself has
// loaded.
void TestUploadSites::secondSiteBehindLogin()
{
    StandInSite site;
    Installation install(QStringLiteral("HqewSite"), site.base());
    // Shared by the two routes below: /DoLogin.aspx sets it, and the upload page reads it at each
    // request.
    bool loggedIn = false;
    QStringEncoder gbk("GBK");
    // The page is sent as GBK bytes, and its text is checked later, so the whole way from decoding
    // the page to pasting Chinese text into it is covered.
    const QByteArray uploadPage = QByteArray(gbk.encode(
        QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head>"
                       "<body><p>批量粘贴库存</p><form method=\"post\" action=\"/Web/Hqen/Stock/Save.aspx\">"
                       "<textarea name=\"ExcelContent\" id=\"ExcelContent\">原有内容</textarea>"
                       "<input type=\"submit\" value=\"提交\"></form></body></html>")));
    // Asked only after the encoding above, because the encoder records errors while it converts. A
    // character that GBK lacks would show here and not as a puzzling page later.
    QVERIFY(!gbk.hasError());
    site.route(QStringLiteral("/Web/Hqen/Stock/BatchPaste.aspx"), [&](const QUrl&) {
        if (!loggedIn)
            return StandInSite::Reply { 302, {}, "text/html",
                "/Login.aspx?ReturnUrl=%2fWeb%2fHqen%2fStock%2fBatchPaste.aspx" };
        return StandInSite::Reply { 200, uploadPage, "text/html; charset=GBK", {} };
    });
    site.page(QStringLiteral("/Login.aspx"), page("<a id=\"go\" href=\"/DoLogin.aspx\">登录</a>"));
    // Login leads to the member index, which has no link to the upload page, so the screen must go
    // back to that page by itself.
    site.route(QStringLiteral("/DoLogin.aspx"), [&](const QUrl&) {
        loggedIn = true;
        return StandInSite::Reply { 302, {}, "text/html", "/Web/Hqen/Index.aspx" };
    });
    site.page(QStringLiteral("/Web/Hqen/Index.aspx"), page("会员中心"));

    auto form = makeForm<TUpdate2HqewForm>();
    form->opertype = 1;
    // Eleven fields make a row, and each is followed by a tab, the last one too. Tabs and line
    // breaks inside a value become blanks, one for each character: "a\tb" gives "a b" and "m\r\nn"
    // gives "m  n" with two. Otherwise they would start a new column or row.
    form->uploadrows = { { "NE555", "德州仪器", "09", "DIP8", "130", "3.5", "a\tb", "L1", "S1", "1.2", "m\r\nn" },
        { "LM358", "ST", "", "", "5", "", "", "", "", "", "" } };
    Recorder rec(form->adapter());
    form->show();
    QTRY_COMPARE_WITH_TIMEOUT(rec.loads(QStringLiteral("/Login.aspx")), 1, kWait);
    // The login page has completed, but nothing was tried on it.
    QCOMPARE(rec.count(Step::Kind::PasteText), 0);
    WebBrowser* p = form->adapter()->browser();
    js(p, QStringLiteral("document.getElementById('go').click()"));
    QTRY_COMPARE_WITH_TIMEOUT(rec.last(Step::Kind::PasteText).value(QStringLiteral("found")).toBool(), true, kWait);
    QVERIFY(js(p, QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("批量粘贴库存")));
    // A text area gives its lines ended by LF.
    QCOMPARE(values(p, QStringLiteral("document")).value(QStringLiteral("ExcelContent")).toString(),
        QStringLiteral(
            "NE555\t德州仪器\t09\tDIP8\t130\t3.5\ta b\tL1\tS1\t1.2\tm  n\t\nLM358\tST\t\t\t5\t\t\t\t\t\t\t\n"));

    // The user's correction survives a reload of the page.
    js(p, QStringLiteral("document.getElementById('ExcelContent').value = '改过'"));
    js(p, QStringLiteral("location.reload()"));
    // The redirected request counted as a load of /Login.aspx, the address where it ended, so the
    // load after login was the first of this path and the reload is the second.
    QTRY_COMPARE_WITH_TIMEOUT(rec.loads(QStringLiteral("/Web/Hqen/Stock/BatchPaste.aspx")), 2, kWait);
    const QString after = values(p, QStringLiteral("document")).value(QStringLiteral("ExcelContent")).toString();
    // On a reload the engine may restore what was typed or show the server's text, and both are
    // accepted. The pasted rows would mean that the step had run again.
    QVERIFY2(after == QStringLiteral("改过") || after == QStringLiteral("原有内容"), qPrintable(after));
    QCOMPARE(rec.count(Step::Kind::PasteText), 1);
    form->hide();
    QCOMPARE(site.notGet(), QStringList());
}

// The upload box on this site is opened by links that share one text. First the same pages are
// visited on another host, where nothing may happen, then on the site itself.
void TestUploadSites::thirdSiteBatchLinks()
{
    StandInSite site;
    StandInSite other(QHostAddress(QStringLiteral("127.0.0.2")));
    Installation install(QStringLiteral("WeikuSite"), site.base());
    // Three links carry the wanted text: one shows the box, one only changes the fragment, and one
    // points back to this very page. Each counts its click in `opened`, which starts from 0
    // whenever the page loads.
    const QByteArray uploadPage = page(
        "<script>var opened = 0;</script>"
        "<a href=\"javascript:void(0)\" onclick=\"opened++; document.getElementById('box').style.display = 'block'\">"
        "批量上传</a> <a href=\"#batch\" onclick=\"opened++\">批量上传</a>"
        " <a href=\"ic_stock_excellent.asp\" onclick=\"opened++\">批量上传</a> <a href=\"/x.asp\">其他</a>"
        "<div id=\"box\" style=\"display: none\"><form method=\"post\" action=\"save.asp\">"
        "<textarea name=\"xls_upload\"></textarea><input type=\"submit\"></form></div>");
    site.page(QStringLiteral("/"), page("<a id=\"in\" href=\"/member/company/ic/\">会员中心</a>"));
    // This page has no link to the upload page, so reaching it after the click on "in" is the
    // screen's own doing.
    site.page(QStringLiteral("/member/company/ic/"), page("会员"));
    site.page(QStringLiteral("/member/company/ic/ic_stock_excellent.asp"), uploadPage);
    // Another host with the same pages gets nothing.
    other.page(QStringLiteral("/member/company/ic/"), page("会员"));
    other.page(QStringLiteral("/member/company/ic/ic_stock_excellent.asp"), uploadPage);

    auto form = makeForm<TUpdate2WeiKuForm>();
    form->opertype = 1;
    form->uploadstr = QStringLiteral("NE555\tTI\tDIP8\t09\t130\tm\t\r\n");
    Recorder rec(form->adapter());
    form->show();
    QTRY_COMPARE_WITH_TIMEOUT(rec.loads(QStringLiteral("/")), 1, kWait);
    WebBrowser* p = form->adapter()->browser();

    // Same paths and same content as on the site, only the host differs. With no click and no
    // paste here, the host must be part of what the screen checks.
    p->setUrl(QUrl(other.url(QStringLiteral("/member/company/ic/"))));
    QTRY_COMPARE_WITH_TIMEOUT(rec.loads(QStringLiteral("/member/company/ic/")), 1, kWait);
    p->setUrl(QUrl(other.url(QStringLiteral("/member/company/ic/ic_stock_excellent.asp"))));
    QTRY_COMPARE_WITH_TIMEOUT(rec.loads(QStringLiteral("/member/company/ic/ic_stock_excellent.asp")), 1, kWait);
    QCOMPARE(js(p, QStringLiteral("opened")).toInt(), 0);
    QCOMPARE(values(p, QStringLiteral("document")).value(QStringLiteral("xls_upload")).toString(), QString());
    QCOMPARE(rec.count(Step::Kind::PasteText), 0);

    // The second load of "/" counts the screen's own first one as well.
    p->setUrl(QUrl(site.base()));
    QTRY_COMPARE_WITH_TIMEOUT(rec.loads(QStringLiteral("/")), 2, kWait);
    js(p, QStringLiteral("document.getElementById('in').click()"));
    QTRY_COMPARE_WITH_TIMEOUT(rec.last(Step::Kind::PasteText).value(QStringLiteral("found")).toBool(), true, kWait);
    // All three links clicked; the one that would reload the page held back.
    QCOMPARE(rec.last(Step::Kind::PasteText).value(QStringLiteral("clicked")).toInt(), 3);
    QCOMPARE(js(p, QStringLiteral("opened")).toInt(), 3);
    QCOMPARE(js(p, QStringLiteral("document.getElementById('box').style.display")).toString(), QStringLiteral("block"));
    QCOMPARE(values(p, QStringLiteral("document")).value(QStringLiteral("xls_upload")).toString(),
        QStringLiteral("NE555\tTI\tDIP8\t09\t130\tm\t\n"));
    // Had the third link been followed, the page would have been requested twice and `opened` and
    // the pasted text lost with the old document.
    QCOMPARE(site.count(QStringLiteral("GET"), QStringLiteral("/member/company/ic/ic_stock_excellent.asp")), 1);

    // Loaded again: neither clicked nor pasted again.
    p->setUrl(QUrl(site.url(QStringLiteral("/member/company/ic/ic_stock_excellent.asp"))));
    QTRY_COMPARE_WITH_TIMEOUT(
        site.count(QStringLiteral("GET"), QStringLiteral("/member/company/ic/ic_stock_excellent.asp")), 2, kWait);
    // One load from the other host and two from the site. Waiting for the completed load and not
    // just the request makes sure that the script below meets the new document.
    QTRY_COMPARE_WITH_TIMEOUT(rec.loads(QStringLiteral("/member/company/ic/ic_stock_excellent.asp")), 3, kWait);
    QCOMPARE(js(p, QStringLiteral("opened")).toInt(), 0);
    QCOMPARE(rec.count(Step::Kind::PasteText), 1);
    form->hide();
    QCOMPARE(site.notGet() + other.notGet(), QStringList());
}

void TestUploadSites::textAreaNamesInAnyCase_data()
{
    QTest::addColumn<QByteArray>("area");
    QTest::addColumn<bool>("found");
    QTest::newRow("name in small letters") << QByteArray("<textarea name=\"excelcontent\"></textarea>") << true;
    QTest::newRow("id in capitals") << QByteArray("<textarea id=\"EXCELCONTENT\"></textarea>") << true;
    // Here the page has an area, but neither its name nor its id fits, so it must not be taken as
    // a substitute.
    QTest::newRow("no text area") << QByteArray("<textarea name=\"other\"></textarea>") << false;
}

void TestUploadSites::textAreaNamesInAnyCase()
{
    // The page's text area is found whatever the letter case of its name or
    // id; a page without one is told to the user.
    QFETCH(QByteArray, area);
    QFETCH(bool, found);
    StandInSite site;
    Installation install(QStringLiteral("HqewSite"), site.base());
    site.page(QStringLiteral("/Web/Hqen/Stock/BatchPaste.aspx"), page("<form>" + area + "</form>"));
    // In place before the form is shown, so that the message about a missing text area is
    // collected here and the test can go on.
    ScriptedAnswerer answerer;
    auto form = makeForm<TUpdate2HqewForm>();
    form->opertype = 1;
    form->uploadrows = { { "NE555", "TI", "09", "DIP8", "130", "3.5", "", "", "", "", "" } };
    Recorder rec(form->adapter());
    form->show();
    // The step reports once whether or not it found its area, so this wait suits all three rows.
    QTRY_COMPARE_WITH_TIMEOUT(rec.count(Step::Kind::PasteText), 1, kWait);
    QCOMPARE(rec.last(Step::Kind::PasteText).value(QStringLiteral("found")).toBool(), found);
    // Selected by tag, since the name or id differs from row to row. In the last row this reads
    // the unrelated area, which must have stayed empty.
    const QString pasted
        = js(form->adapter()->browser(), QStringLiteral("document.querySelector('textarea').value")).toString();
    if (found) {
        // Six values and five empty fields, each followed by a tab, so six tabs stand after 3.5.
        QCOMPARE(pasted, QStringLiteral("NE555\tTI\t09\tDIP8\t130\t3.5\t\t\t\t\t\t\n"));
        QCOMPARE(answerer.shown().size(), 0);
    } else {
        QCOMPARE(pasted, QString());
        // Waited for separately, since the message may come after the step was reported.
        QTRY_COMPARE_WITH_TIMEOUT(answerer.shown().size(), 1, kWait);
        QVERIFY(answerer.texts().at(0).startsWith(QStringLiteral("上传页面上没有名为“ExcelContent”的文本框")));
    }
    form->hide();
    QCOMPARE(site.notGet(), QStringList());
}

// The forms are widgets, so the test needs a full application object; the guiless variant would
// not do.
QTEST_MAIN(TestUploadSites)
#include "tst_uploadsites.moc"
