// The page-driving logic of the three upload screens, as tables of page
// events (addresses completed, timer ticks, script results) and the steps
// the driver answers with.
#include "core/InstallSettings.h"
#include "desk/upload/UploadSiteDriver.h"

#include <QTest>

using UploadSite::Driver;
using UploadSite::Site;
using UploadSite::Step;

namespace
{

// Gives a step the short form used in the expected column of the tables. Only the address of a
// navigation and the text of a click or message are shown; fill and paste appear as bare words, so
// the stock data they carry is not compared here.
QString text(const Step& s)
{
    // There is no default branch, so the compiler can warn when a new kind of step has no text
    // yet.
    switch (s.kind) {
    case Step::Kind::Navigate:
        return QStringLiteral("navigate ") + s.url.toString();
    case Step::Kind::ClickLinkByHref:
        return QStringLiteral("click ") + s.text;
    case Step::Kind::FillRows:
        return QStringLiteral("fill");
    case Step::Kind::PasteText:
        return QStringLiteral("paste");
    case Step::Kind::StartTimer:
        return QStringLiteral("start");
    case Step::Kind::StopTimer:
        return QStringLiteral("stop");
    case Step::Kind::Tell:
        return QStringLiteral("tell ") + s.text;
    }
    return {};
}

/// Runs one event ("show", "hide", "tick", "top URL", "frame URL",
/// "clicked 1", "filled 0") and gives the steps as text, joined by "; ".
QString feed(Driver& d, const QString& event)
{
    const QString arg = event.section(QLatin1Char(' '), 1);
    QList<Step> steps;
    if (event == QLatin1String("show"))
        steps = d.shown();
    else if (event == QLatin1String("hide"))
        steps = d.hidden();
    else if (event == QLatin1String("tick"))
        steps = d.tick();
    else if (event.startsWith(QLatin1String("top ")))
        steps = d.documentCompleted(QUrl(arg), true);
    else if (event.startsWith(QLatin1String("frame ")))
        steps = d.documentCompleted(QUrl(arg), false);
    else if (event.startsWith(QLatin1String("clicked ")))
        steps = d.linkClicked(arg == QLatin1String("1"));
    else if (event.startsWith(QLatin1String("filled ")))
        steps = d.filled(arg == QLatin1String("1"));
    else
        qFatal("unknown event %s", qPrintable(event));
    // An event the driver does not react to gives an empty string, which the tables write as "".
    QStringList out;
    for (const Step& s : steps)
        out << text(s);
    return out.join(QStringLiteral("; "));
}

using Script = QList<std::pair<QString, QString>>;

// The text after "click " is what the driver looks for in a link's href, here only a part of the
// address. The constant below holds the path and query of the add-stock page.
const QString kUpload = QStringLiteral("click index=upload&directflag=3");
const QString kAddStock = QStringLiteral("click /sales_home/stock/addnewdb.asp?index=addnewdb&directflag=3");

} // namespace

// Needed for a test data column of this type. It must stand at global scope, before the first use,
// and it takes the alias because the comma in the full type would split the macro argument.
Q_DECLARE_METATYPE(Script)

class TestUploadDriver : public QObject
{
    Q_OBJECT
private slots:
    // An empty second column means that the setting is refused. Accepted addresses come out in one
    // normal form, so that page paths can be appended and completed addresses compared with them.
    void baseAddress_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("base");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("plain") << "http://www.ic.example"
                               << "http://www.ic.example";
        // Blanks around the address and both closing slashes go, so that appending
        // "/main_area.htm" gives a single slash.
        QTest::newRow("trailing slashes") << " http://www.ic.example// "
                                          << "http://www.ic.example";
        QTest::newRow("letter case") << "HTTP://WWW.IC.Example"
                                     << "http://www.ic.example";
        // 443 is the standard port of https, so both spellings mean the same origin. The 8080 of
        // the next row is not standard and has to stay.
        QTest::newRow("default port dropped") << "https://ic.example:443"
                                              << "https://ic.example";
        QTest::newRow("other port kept") << "http://127.0.0.1:8080/"
                                         << "http://127.0.0.1:8080";
        QTest::newRow("path kept") << "http://ic.example/cn/"
                                   << "http://ic.example/cn";
        // An address without a scheme is refused rather than completed with http.
        QTest::newRow("no scheme") << "www.ic.example"
                                   << "";
        QTest::newRow("other scheme") << "file:///etc"
                                      << "";
        QTest::newRow("script") << "javascript:alert(1)"
                                << "";
    }
    void baseAddress()
    {
        QFETCH(QString, setting);
        QFETCH(QString, base);
        const std::optional<QUrl> url = UploadSite::baseAddress(setting);
        // A missing result and an empty address both become "", so each refused row can be written
        // as a plain string.
        QCOMPARE(url ? url->toString() : QString(), base);
    }

    void settingsOfTheSites()
    {
        // Three different values, so that a mix-up between two sites would show.
        InstallSettings install;
        install.ICnetSite = QStringLiteral("a");
        install.HqewSite = QStringLiteral("b");
        install.WeikuSite = QStringLiteral("c");
        QCOMPARE(UploadSite::settingOf(Site::ICnet, install), QStringLiteral("a"));
        QCOMPARE(UploadSite::settingOf(Site::Hqew, install), QStringLiteral("b"));
        QCOMPARE(UploadSite::settingOf(Site::WeiKu, install), QStringLiteral("c"));
    }

    // Here #9 and #13#10 are ordinary visible characters, a number sign followed by digits, and
    // not the control characters with those codes. #9 ends a field and #13#10 ends a row:
    // "A#9B#9#9C#13#10" is one row with A, B, an empty field and C.
    void markedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("empty") << "" << QList<QStringList> {};
        QTest::newRow("one row") << "A#9B#9#9C#13#10" << QList<QStringList> { { "A", "B", "", "C" } };
        // Text after the last row mark still makes a row, while a mark at the very end does not
        // add an empty one.
        QTest::newRow("two rows, last without end") << "A#9B#13#10C" << QList<QStringList> { { "A", "B" }, { "C" } };
        // A row with nothing in it is one empty field, not an empty list, so the rows after it
        // keep their position.
        QTest::newRow("empty row kept") << "#13#10A#13#10" << QList<QStringList> { { "" }, { "A" } };
        // A real tab or line break does not separate anything and stays inside its value.
        QTest::newRow("control characters are values")
            << "A\tB#9C\r\nD#13#10" << QList<QStringList> { { "A\tB", "C\r\nD" } };
    }
    void markedText()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, rows);
        QCOMPARE(UploadSite::splitMarkedText(text), rows);
    }

    // Each row is the life of one driver: a base address and a list of events, each with the steps
    // it must answer with. An empty answer is an expectation too, that the driver does nothing.
    // The state carries over from event to event, so inserting or moving a pair can change what
    // the later ones should give.
    void sequences_data()
    {
        QTest::addColumn<int>("site");
        QTest::addColumn<QString>("base");
        QTest::addColumn<Script>("script");
        // The enum values travel through the table as plain int and are turned back in
        // sequences().
        const int ic = int(Site::ICnet), hq = int(Site::Hqew), wk = int(Site::WeiKu);
        const QString icAdd
            = QStringLiteral("http://ic.example/sales_home/stock/addnewdb.asp?index=addnewdb&directflag=3");

        // The menu frame is ignored, and the main area leads to the upload link. The first tick
        // does nothing because the upload page has not completed; after it has, the next tick
        // clicks the add-stock link and stops the timer. The add-stock page starts the timer
        // again, and one tick asks for the fill. The tick after that is silent because the answer
        // is still awaited, and "filled 1" stops the timer for good.
        QTest::newRow("first site through a frameset")
            << ic << "http://ic.example"
            << Script { { "show", "navigate http://ic.example/main_area.htm" },
                   { "frame http://ic.example/menu.htm", "" }, { "top http://ic.example/main_area.htm", kUpload },
                   { "clicked 1", "start" }, { "tick", "" },
                   { "frame http://ic.example/member/upload.asp?index=upload&directflag=3", "" },
                   { "tick", kAddStock + "; stop" }, { "clicked 1", "" }, { "frame " + icAdd, "start" },
                   { "tick", "fill" }, { "tick", "" }, { "filled 1", "stop" },
                   // Loaded again (the site's redirect, a reload): the user's
                   // corrections stay.
                   { "frame " + icAdd, "" }, { "top " + icAdd, "" }, { "tick", "" } };
        // The same path with each page loaded at top level. Letter case is ignored in host, path
        // and query, and text after the expected query, such as &sid=7, does no harm.
        QTest::newRow("first site, plain pages in any letter case, extra query text")
            << ic << "http://ic.example"
            << Script { { "show", "navigate http://ic.example/main_area.htm" },
                   { "top HTTP://IC.EXAMPLE/MAIN_AREA.HTM?lang=cn", kUpload }, { "clicked 1", "start" },
                   { "top http://ic.example/Member/Upload.asp?Index=Upload&DirectFlag=3&sid=7", "" },
                   { "tick", kAddStock + "; stop" }, { "clicked 1", "" },
                   { "top http://IC.example/SALES_HOME/Stock/AddNewDB.ASP?INDEX=ADDNEWDB&DIRECTFLAG=3&sid=7", "start" },
                   { "tick", "fill" }, { "filled 1", "stop" } };
        // The upload and add-stock pages count in a frame as well as at top level, but the main
        // area does not. In a frame it brings no click.
        QTest::newRow("first site: the main area only as the top-level page")
            << ic << "http://ic.example"
            << Script { { "show", "navigate http://ic.example/main_area.htm" },
                   { "frame http://ic.example/main_area.htm", "" }, { "tick", "" } };
        QTest::newRow("first site: link not found, the timer stays off")
            << ic << "http://ic.example"
            << Script { { "show", "navigate http://ic.example/main_area.htm" },
                   { "top http://ic.example/main_area.htm", kUpload }, { "clicked 0", "" } };
        // The add-stock page is accepted even though no link was clicked before. Frames that
        // complete later, the upload page among them, must not take the driver back a stage: the
        // next tick still fills.
        QTest::newRow("first site: frames finishing after the add-stock page")
            << ic << "http://ic.example"
            << Script { { "show", "navigate http://ic.example/main_area.htm" }, { "frame " + icAdd, "start" },
                   { "frame http://ads.example/banner.htm", "" }, { "frame http://ic.example/menu.htm", "" },
                   { "frame http://ic.example/member/upload.asp?index=upload&directflag=3", "" }, { "tick", "fill" } };
        // A failed fill leaves the timer running, so each later tick tries once more. Only success
        // stops it, and the tick after that stays silent.
        QTest::newRow("first site: form not there yet, tried again")
            << ic << "http://ic.example"
            << Script { { "show", "navigate http://ic.example/main_area.htm" }, { "top " + icAdd, "start" },
                   { "tick", "fill" }, { "filled 0", "" }, { "tick", "fill" }, { "filled 1", "stop" }, { "tick", "" } };
        // The page loads again before the fill has answered, so that answer will not come. The
        // driver gives up waiting and the next tick fills again. The reload brings no second
        // "start" because the timer is still running.
        QTest::newRow("first site: an answer lost with its document")
            << ic << "http://ic.example"
            << Script { { "show", "navigate http://ic.example/main_area.htm" }, { "top " + icAdd, "start" },
                   { "tick", "fill" }, { "tick", "" }, { "frame " + icAdd, "" }, { "tick", "fill" } };
        // Scheme, host and port must all equal those of the base address. The first address merely
        // begins with the same text, which is why a comparison by prefix would not do.
        QTest::newRow("first site: other hosts, schemes and ports")
            << ic << "http://ic.example"
            << Script { { "show", "navigate http://ic.example/main_area.htm" },
                   { "top http://ic.example.evil.test/main_area.htm", "" },
                   { "top https://ic.example/main_area.htm", "" }, { "top http://ic.example:8080/main_area.htm", "" },
                   { "frame http://evil.test/sales_home/stock/addnewdb.asp?index=addnewdb&directflag=3", "" },
                   { "frame http://evil.test/x.asp?index=upload&directflag=3", "" }, { "tick", "" } };
        // Extra query text is accepted only after the expected part. With sid=1 in front the page
        // is not recognised, and neither is the same file name under another path.
        QTest::newRow("first site: add-stock address needs its query first")
            << ic << "http://ic.example"
            << Script { { "show", "navigate http://ic.example/main_area.htm" },
                   { "top http://ic.example/sales_home/stock/addnewdb.asp?sid=1&index=addnewdb&directflag=3", "" },
                   { "top http://ic.example/other/addnewdb.asp?index=addnewdb&directflag=3", "" } };
        // A new showing forgets that the form was filled, so the page is filled again. Hiding
        // gives "stop" only while the timer runs: the first time it was already off, the second
        // time it had just been started.
        QTest::newRow("first site: a second showing starts over")
            << ic << "http://ic.example"
            << Script { { "show", "navigate http://ic.example/main_area.htm" }, { "top " + icAdd, "start" },
                   { "tick", "fill" }, { "filled 1", "stop" }, { "hide", "" },
                   { "show", "navigate http://ic.example/main_area.htm" }, { "top " + icAdd, "start" },
                   { "hide", "stop" } };
        // The path of the base address belongs to the site, so the same page directly under the
        // host is not the main area.
        QTest::newRow("first site under a path") << ic << "http://ic.example/cn"
                                                 << Script { { "show", "navigate http://ic.example/cn/main_area.htm" },
                                                        { "top http://ic.example/main_area.htm", "" },
                                                        { "top http://ic.example/cn/main_area.htm", kUpload } };

        // The tables below change the letter case of this address on purpose; the driver itself
        // must navigate to exactly this spelling.
        const QString hqUpload = QStringLiteral("http://hq.example/Web/Hqen/Stock/BatchPaste.aspx");
        // The login page is ignored although its query names the upload page. The index page that
        // follows sends the driver back to the upload page, where it pastes. After "filled 1"
        // neither page causes a step, so the user can go on working in the site undisturbed.
        QTest::newRow("second site through a login")
            << hq << "http://hq.example"
            << Script { { "show", "navigate " + hqUpload },
                   { "top http://hq.example/Login.aspx?ReturnUrl=%2fWeb%2fHqen%2fStock%2fBatchPaste.aspx", "" },
                   { "top http://HQ.example/web/hqen/INDEX.aspx", "navigate " + hqUpload },
                   { "top http://hq.example/WEB/HQEN/STOCK/BATCHPASTE.ASPX", "paste" }, { "filled 1", "" },
                   { "top " + hqUpload, "" }, { "top http://hq.example/Web/Hqen/Index.aspx", "" } };
        // Unlike the first site, a query or a fragment makes it another page, and pages in frames
        // do not count. Only letter case is forgiven.
        QTest::newRow("second site: whole addresses only")
            << hq << "http://hq.example"
            << Script { { "show", "navigate " + hqUpload },
                   { "top http://hq.example/Web/Hqen/Index.aspx?from=login", "" }, { "top " + hqUpload + "?id=3", "" },
                   { "top " + hqUpload + "#top", "" }, { "frame http://hq.example/Web/Hqen/Index.aspx", "" },
                   { "frame " + hqUpload, "" } };
        QTest::newRow("second site: same page name on another host")
            << hq << "http://hq.example"
            << Script { { "show", "navigate " + hqUpload },
                   { "top http://evil.test/Web/Hqen/Stock/BatchPaste.aspx", "" },
                   { "top http://hq.example.evil.test/Web/Hqen/Index.aspx", "" },
                   { "top https://hq.example/Web/Hqen/Stock/BatchPaste.aspx", "" } };
        // The user is told once a showing that the page had no text area.
        const QString noTextArea = QStringLiteral(
            "tell 上传页面上没有名为“ExcelContent”的文本框，库存数据没有放入页面。网站的页面可能已经改变。");
        // A load without an answer is simply pasted again. The first "filled 0" tells the user;
        // the second stays silent, yet the next load is still tried. After "filled 1" loads are
        // ignored until a new showing, which clears both the success and the memory of the
        // message, so the last failure is told again.
        QTest::newRow("second site: text area missing, pasted at the next load")
            << hq << "http://hq.example"
            << Script { { "show", "navigate " + hqUpload }, { "top " + hqUpload, "paste" },
                   // The first document went before it answered.
                   { "top " + hqUpload, "paste" }, { "filled 0", noTextArea }, { "top " + hqUpload, "paste" },
                   { "filled 0", "" }, { "top " + hqUpload, "paste" }, { "filled 1", "" }, { "top " + hqUpload, "" },
                   { "show", "navigate " + hqUpload }, { "top " + hqUpload, "paste" }, { "filled 0", noTextArea } };
        // This site is driven by completed pages alone; no step here starts a timer.
        QTest::newRow("second site: ticks do nothing")
            << hq << "http://hq.example" << Script { { "show", "navigate " + hqUpload }, { "tick", "" } };

        const QString wkUpload = QStringLiteral("http://wk.example/member/company/ic/ic_stock_excellent.asp");
        // The showing opens the base address itself. The company page counts only with its closing
        // slash: without it nothing happens, with it the driver moves on to the upload page and
        // pastes there once.
        QTest::newRow("third site") << wk << "http://wk.example"
                                    << Script { { "show", "navigate http://wk.example" },
                                           { "top http://wk.example/", "" },
                                           { "top http://wk.example/member/company/ic", "" },
                                           { "top http://wk.example/MEMBER/company/IC/", "navigate " + wkUpload },
                                           { "top " + wkUpload, "paste" }, { "filled 1", "" },
                                           { "top " + wkUpload, "" } };
        // Port 81 is part of the site, so the same pages on the standard port are ignored, and the
        // driver's own navigation keeps the port.
        QTest::newRow("third site: other host")
            << wk << "http://wk.example:81"
            << Script { { "show", "navigate http://wk.example:81" }, { "top http://wk.example/member/company/ic/", "" },
                   { "top http://wk.example/member/company/ic/ic_stock_excellent.asp", "" },
                   { "top http://wk.example:81/member/company/ic/",
                       "navigate http://wk.example:81/member/company/ic/ic_stock_excellent.asp" } };
    }
    void sequences()
    {
        QFETCH(int, site);
        QFETCH(QString, base);
        QFETCH(Script, script);
        // The optional is dereferenced without a check, so each base in the table must be an
        // address that baseAddress() accepts.
        Driver driver(Site(site), *UploadSite::baseAddress(base));
        // Counts from 0 and is used only in the failure message, since the same event can occur
        // several times in one script.
        int n = 0;
        for (const auto& [event, expected] : script) {
            const QString steps = feed(driver, event);
            if (steps != expected)
                QFAIL(qPrintable(
                    QStringLiteral("event %1 \"%2\": got \"%3\", expected \"%4\"").arg(n).arg(event, steps, expected)));
            ++n;
        }
    }

    void originOfTheSite_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("origin");
        QTest::newRow("host") << "http://ic.example/cn"
                              << "http://ic.example";
        QTest::newRow("port") << "http://127.0.0.1:8080"
                              << "http://127.0.0.1:8080";
        QTest::newRow("https") << "https://ic.example:443"
                               << "https://ic.example";
    }
    void originOfTheSite()
    {
        QFETCH(QString, base);
        QFETCH(QString, origin);
        QCOMPARE(Driver(Site::ICnet, *UploadSite::baseAddress(base)).origin(), origin);
    }
};

// A core application without a display is enough, because the driver only takes events and returns
// steps and the tests create no widget.
QTEST_GUILESS_MAIN(TestUploadDriver)
#include "tst_uploaddriver.moc"
