// The stock query screen, headless, on both back ends: the three match modes
// with part numbers differing in letter case and holding '_', the keyword
// box (six lines, Enter and Ctrl+Enter), the zero-stock and date ranges, the
// history, the audit row, the price columns by data privilege, the search
// privilege shared with the main window's search box, the local filters,
// footers, colours and sorting, the saved column layout, the row detail
// panel, reading large results in pages, and the web panel against a
// stand-in search site on 127.0.0.1.
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/db/DBModal.h"
#include "core/db/StockSearchIndexes.h"
#include "core/db/UpdateDataBase.h"
#include "desk/kit/BaseFormUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/kit/StockQryGrid.h"
#include "desk/kit/StockQryModel.h"
#include "desk/kit/WebBrowser.h"
#include "desk/shell/MainUnit.h"
#include "desk/stock/StockQryUnit.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "tests/desk/DeskTestSupport.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>

namespace
{

// One row of the ic table as a test describes it. The defaults make an ordinary line, with 10
// pieces, no warning level and an update time of 2026-12-01 10:00, so a test spells out just what
// it is about.
struct Line {
    // Not explicit, so that addLine({ ... }) can build a Line from a braced list. The arguments
    // are positional: to give a supplier code, the quantity, replacement, brand and warning level
    // before it must be written too, with {} for an empty replacement.
    Line(QString m, double q = 10, QString r = {}, QString b = QStringLiteral("TI"), double w = 0,
        QString c = QStringLiteral("S001"), QDateTime u = QDateTime(QDate(2026, 12, 1), QTime(10, 0)),
        QString l = QStringLiteral("A1"), QString y = QStringLiteral("21+"), QString p = QStringLiteral("SOP-8"))
        : model(std::move(m))
        , quantity(q)
        , replace(std::move(r))
        , brand(std::move(b))
        , warn(w)
        , code(std::move(c))
        , updated(std::move(u))
        , location(std::move(l))
        , year(std::move(y))
        , package(std::move(p))
    {
    }
    QString model;
    double quantity;
    QString replace;
    QString brand;
    double warn;
    QString code;
    QDateTime updated;
    QString location;
    QString year;
    QString package;
};

// Inserts through the global DataModule1, so a Fixture with a connected database must be alive.
// Cost 1.5, list price 2.5 and user 1 are the same for each line; the price filter rows in
// localFilters_data are worked out from these numbers.
void addLine(const Line& l)
{
    // A new GUID for each call lets two lines carry the same part number, or part numbers that
    // differ in letter case alone.
    const int rows = DataModule1->DBOperate->ExecAnSql(
        QStringLiteral("insert into ic (ICGUID, PModel, PProductor, PProductDate, PPackage, PQuantity, PCostPrice, "
                       "PPrice, StoreLocation, Packaging, CompanyCode, WarnQuantity, AddUserID, UpdateUserID, "
                       "UpdateTime, ReplaceModel) values (:g, :m, :b, :y, :p, :q, 1.5, 2.5, :l, :pk, :c, :w, 1, 1, "
                       ":t, :r)"),
        { { QStringLiteral("g"), NewGuidText() }, { QStringLiteral("m"), l.model }, { QStringLiteral("b"), l.brand },
            { QStringLiteral("y"), l.year }, { QStringLiteral("p"), l.package }, { QStringLiteral("q"), l.quantity },
            { QStringLiteral("l"), l.location }, { QStringLiteral("pk"), QStringLiteral("管装") },
            { QStringLiteral("c"), l.code }, { QStringLiteral("w"), l.warn }, { QStringLiteral("t"), l.updated },
            { QStringLiteral("r"), l.replace } });
    // A failed QCOMPARE marks the test as failed but returns from this helper alone, so the
    // calling test runs on without the row.
    QCOMPARE(rows, 1);
}

int count(const QString& sql, const SqlParams& params = {})
{
    return TestDb::count(*DataModule1->DBOperate, sql, params);
}

/// A fresh database (upgraded, with the search indexes), a program folder
/// of its own, the administrator logged in, and the screen shown.
struct Fixture {
    // When the database is not available this stops early and leaves module null. That is why
    // REQUIRE_DB has to follow directly, before a test touches DataModule1 or the screen.
    explicit Fixture(DbBackend backend)
        : db(backend)
    {
        if (!db.ok())
            return;
        module = db.connect();
        DbConnection& c = *module->ADOConnection1;
        TestDb::upgrade(c);
        // Makes the test's own folder the program folder, so setting.ini and gridfile.ini are read
        // and written there and one test does not see the options of another. It has to come
        // before the first screen(), because the form is built with these files.
        platform::setProgramFolder(db.folder());
        login(1, 1, {}, {});
    }
    // The form goes first, while the database, the program folder and the login are still there
    // for whatever it does on closing, such as storing the column layout. The clock and the login
    // are process-wide, so they are reset for the test function that runs next.
    ~Fixture()
    {
        form.reset();
        platform::setClock({});
        ResetLoginGlobals();
    }
    // Changes the signed-in user and nothing else; a screen that is already open is not told. A
    // test then has to search, call FormShow or call ScreenRules::ChangeOperator to let the screen
    // take up the new rights.
    static void login(int id, int type, const QStringList& rules, const QStringList& dataRules)
    {
        signInUser(id, type, rules, dataRules);
    }
    // Builds the form at the first call, not in the constructor, so a test can write its ini
    // files, add lines or sign in another user beforehand. After form.reset() the next call builds
    // a new form, which is how layoutKept plays a restart of the program.
    TStockQryForm& screen()
    {
        if (!form) {
            form = std::make_unique<TStockQryForm>();
            form->resize(1000, 700);
            form->show();
            // Keyboard focus needs an active window. Without it the key clicks sent to the keyword
            // box and the history list that hides when it loses focus would not behave as on a
            // real desktop.
            QApplication::setActiveWindow(form.get());
            QApplication::processEvents();
        }
        return *form;
    }
    // Finds a component by its object name and, as a side effect, creates the screen when there is
    // none yet. A wrong name ends the whole run through qFatal, with the name in the message,
    // instead of handing back a null pointer.
    template <class T> T* child(const char* name)
    {
        T* w = screen().findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no component %s", name);
        return w;
    }
    /// Types the keywords and presses "查询"; the whole result read.
    void search(const QString& keywords)
    {
        // setPlainText replaces what the box held, so keywords from an earlier search in the same
        // test do not add up.
        child<QPlainTextEdit>("KeyMemo")->setPlainText(keywords);
        // click() does nothing on a disabled button, so for a user without the search privilege
        // this helper would quietly leave the old result in place. Tests about that privilege look
        // at the button or call QryBtnClick themselves.
        child<QPushButton>("qryfind")->click();
        // Results arrive in pages and the first page alone is there right after the click; this
        // reads the rest, so row counts and totals can be compared at once.
        screen().ADOQuery1->finishLoading();
    }
    // The part numbers of all data rows, in sorted order, so that a comparison does not depend on
    // the order the database returns. Duplicates stay in the list and would show up as a
    // difference.
    QStringList models()
    {
        QStringList list;
        TStockQryModel* m = screen().ADOQuery1;
        for (int r = 0; r < m->dataRowCount(); ++r)
            list << m->fieldValue(r, QStringLiteral("PModel")).toString();
        // A plain QStringList sort goes by character code, capitals before small letters. Expected
        // lists must be written that way: "NE555" comes before "lm358_a", and "NE555D" before
        // "ab12".
        list.sort();
        return list;
    }

    // Members are destroyed from last to first: the form, then the data module it queries through,
    // then the database under both. Keep this order when adding a member.
    TestDb db;
    std::unique_ptr<TDataModule1> module;
    std::unique_ptr<TStockQryForm> form;
};

// Declares the fixture in the test function itself, so it lives until that function ends. The back
// end comes from TestDb::currentBackend(), which is why these tests have a data function with a
// "backend" column or addBackendRows(). Tests that need one back end alone build a Fixture with
// DbBackend::SQLite instead.
#define FIXTURE(f)                                                                                                     \
    Fixture f(TestDb::currentBackend());                                                                               \
    REQUIRE_DB(f.db)

/// A stand-in for the outside search site: answers every GET with a page
/// and records the paths asked for.
class SearchSite : public QObject
{
public:
    // Starts listening at once, so base() gives a usable address as soon as the object exists. The
    // page is sent unchanged for each search path.
    explicit SearchSite(QByteArray page)
        : m_page(std::move(page))
    {
        // No port is given, so the system picks a free one and test runs side by side do not
        // collide. base() reports which one it was.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied each time.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                // The socket is also the context object of the connection, so the handler is gone
                // once the socket is deleted.
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may come in several pieces. They are gathered per socket, and
                    // nothing is answered until the blank line that ends the HTTP headers has
                    // arrived.
                    m_buffer[s] += s->readAll();
                    if (!m_buffer[s].contains("\r\n\r\n"))
                        return;
                    // The request line reads like "GET /search_LM358.html HTTP/1.1", so the second
                    // part between blanks is the path. value(1) gives an empty path for a
                    // malformed request, and that ends in the 404 answer.
                    const QList<QByteArray> request = m_buffer[s].split(' ');
                    const QByteArray path = request.value(1);
                    // Just the search pages are recorded. Other requests a browser makes by
                    // itself, such as one for a site icon, get a 404 and do not disturb the exact
                    // comparison of paths in webPanel.
                    if (path.startsWith("/search_"))
                        paths << QString::fromLatin1(path);
                    const bool found = path.startsWith("/search_");
                    const QByteArray body = found ? m_page : QByteArray("not here");
                    // Content-Length counts the bytes of the body, and "Connection: close" tells
                    // the browser that each request gets a connection of its own.
                    s->write((found ? QByteArray("HTTP/1.1 200 OK\r\n") : QByteArray("HTTP/1.1 404 Not Found\r\n"))
                        + "Content-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
                        + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Closes once the bytes still waiting have been written, so the answer is not
                    // cut short.
                    s->disconnectFromHost();
                });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    // The port differs from run to run, so webPanel writes this address into setting.ini before
    // the screen is created. There is no slash at the end.
    [[nodiscard]] QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // The search paths in the order they were asked for; a page loaded twice would appear twice.
    QStringList paths;

private:
    QTcpServer m_server;
    QByteArray m_page;
    QHash<QTcpSocket*, QByteArray> m_buffer;
};

} // namespace

// QTest runs the private slots in the order they are declared, and a slot with a _data partner
// once for each row of that partner. Where the back end is the only thing that varies, the partner
// is written inline here with addBackendRows().
class TestStockQry : public QObject
{
    Q_OBJECT
private slots:
    void matchModes_data();
    void matchModes();
    void keywordBox_data() { TestDb::addBackendRows(); }
    void keywordBox();
    void searchRecordsHistoryAndLog_data() { TestDb::addBackendRows(); }
    void searchRecordsHistoryAndLog();
    void ranges_data() { TestDb::addBackendRows(); }
    void ranges();
    void historyOfTwenty_data() { TestDb::addBackendRows(); }
    void historyOfTwenty();
    void priceColumns_data();
    void priceColumns();
    void searchPrivilege_data() { TestDb::addBackendRows(); }
    void searchPrivilege();
    void changeOfOperator_data() { TestDb::addBackendRows(); }
    void changeOfOperator();
    void localFilters_data();
    void localFilters();
    void numberKeys();
    void footersColoursAndSorting_data() { TestDb::addBackendRows(); }
    void footersColoursAndSorting();
    void layoutKept();
    void detailPanel_data();
    void detailPanel();
    void supplierButton();
    void largeResultInPages_data() { TestDb::addBackendRows(); }
    void largeResultInPages();
    void searchPageAddress_data();
    void searchPageAddress();
    void webOptions();
    void mainWindowSearchBox_data() { TestDb::addBackendRows(); }
    void mainWindowSearchBox();
    void webPanel_data();
    void webPanel();
};

// ------------------------------------------------------------ match modes

void TestStockQry::matchModes_data()
{
    // Each back end gets seven rows: three match modes for each of two spellings of the keyword,
    // and one for a typed "%". The same expected lists serve each back end, so a difference in how
    // the databases compare letter case would fail here.
    QTest::addColumn<int>("backend");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("expected");
    // "_" is a plain character: LM358XA never matches LM358_A.
    const QStringList prefix { QStringLiteral("LM358_A"), QStringLiteral("LM358_AB"), QStringLiteral("NE555"),
        QStringLiteral("lm358_a") };
    // NE555 is in all three lists because its replacement part is LM358_A, and the replacement is
    // matched in the same mode as the part number itself. Lists are in the character code order
    // that Fixture::models() produces.
    const QStringList exact { QStringLiteral("LM358_A"), QStringLiteral("NE555"), QStringLiteral("lm358_a") };
    // Adds XLM358_A to the prefix list, the one line with something in front of the keyword.
    const QStringList contains { QStringLiteral("LM358_A"), QStringLiteral("LM358_AB"), QStringLiteral("NE555"),
        QStringLiteral("XLM358_A"), QStringLiteral("lm358_a") };
    for (DbBackend b : TestDb::backends()) {
        const QString name = SqlDialect::backendName(b);
        // Both spellings must find the same lines, in the exact mode too: letter case does not
        // count.
        for (const QString& keyword : { QStringLiteral("LM358_A"), QStringLiteral("lm358_a") }) {
            QTest::addRow("%s prefix %s", qPrintable(name), qPrintable(keyword))
                << int(b) << QStringLiteral("Keyradio") << keyword << prefix;
            QTest::addRow("%s exact %s", qPrintable(name), qPrintable(keyword))
                << int(b) << QStringLiteral("RealRadio") << keyword << exact;
            QTest::addRow("%s contains %s", qPrintable(name), qPrintable(keyword))
                << int(b) << QStringLiteral("anyradio") << keyword << contains;
        }
        // A "%" typed is a character too.
        QTest::addRow("%s contains percent", qPrintable(name))
            << int(b) << QStringLiteral("anyradio") << QStringLiteral("8%B")
            << QStringList { QStringLiteral("LM358%B") };
    }
}

// The lines are chosen so that each mode gives a different list. models() compares the whole
// result, so a line too many fails just as a missing one does.
void TestStockQry::matchModes()
{
    QFETCH(QString, radio);
    QFETCH(QString, keyword);
    QFETCH(QStringList, expected);
    FIXTURE(f);
    addLine({ QStringLiteral("LM358_A") });
    addLine({ QStringLiteral("lm358_a") });
    addLine({ QStringLiteral("LM358XA") });
    addLine({ QStringLiteral("LM358_AB") });
    addLine({ QStringLiteral("XLM358_A") });
    // The target of the keyword "8%B". LM358_AB also has an 8 and a later B, so it would turn up
    // as well if the "%" were taken as a wildcard.
    addLine({ QStringLiteral("LM358%B") });
    addLine({ QStringLiteral("NE555"), 10, QStringLiteral("LM358_A") }); // found by its replacement
    f.child<QRadioButton>(qPrintable(radio))->setChecked(true);
    f.search(keyword);
    QCOMPARE(f.models(), expected);
}

// ------------------------------------------------------------ keyword box

void TestStockQry::keywordBox()
{
    FIXTURE(f);
    // The stock holds KW1XX to KW7XX, one line for each keyword typed below, so the rows found
    // tell exactly which keywords were still in the box.
    for (int i = 1; i <= 7; ++i)
        addLine({ QStringLiteral("KW%1XX").arg(i) });
    auto* memo = f.child<QPlainTextEdit>("KeyMemo");
    memo->setFocus();
    // Seven lines typed: the first goes, the newest six stay.
    for (int i = 1; i <= 7; ++i) {
        // Breaks the line before each keyword but the first, so seven keywords make seven lines
        // with no empty one at the end. Real key presses are needed, because the Enter handling
        // and the typing are what is tested.
        if (i > 1)
            QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
        QTest::keyClicks(memo, QStringLiteral("KW%1").arg(i));
    }
    // KW1 was pushed out when the seventh line began.
    QCOMPARE(memo->toPlainText(), QStringLiteral("KW2\nKW3\nKW4\nKW5\nKW6\nKW7"));
    QCOMPARE(f.screen().ADOQuery1->isOpen(), false); // Ctrl+Enter only broke lines
    // Enter searches, without a line break.
    QTest::keyClick(memo, Qt::Key_Return);
    f.screen().ADOQuery1->finishLoading();
    // Still six lines: the Enter key was taken as the command to search and did not reach the box
    // as a line break, which would also have pushed KW2 out.
    QCOMPARE(memo->document()->blockCount(), 6);
    QCOMPARE(f.models(),
        (QStringList { QStringLiteral("KW2XX"), QStringLiteral("KW3XX"), QStringLiteral("KW4XX"),
            QStringLiteral("KW5XX"), QStringLiteral("KW6XX"), QStringLiteral("KW7XX") }));
    // Enter does nothing while "查询" is disabled.
    f.child<QPushButton>("qryfind")->setEnabled(false);
    // KW1 has a line in stock, so a search that ran by mistake would bring the count down from six
    // rows to one.
    memo->setPlainText(QStringLiteral("KW1"));
    QTest::keyClick(memo, Qt::Key_Return);
    f.screen().ADOQuery1->finishLoading();
    QCOMPARE(f.screen().ADOQuery1->dataRowCount(), 6);
    // The key press is swallowed even though no search follows; otherwise a line break would stand
    // after KW1.
    QCOMPARE(memo->toPlainText(), QStringLiteral("KW1"));
    // Blank keywords: a message, no search.
    f.child<QPushButton>("qryfind")->setEnabled(true);
    // Takes the place of the user for message boxes and records them. It must exist before the
    // click, or the box would wait for someone to close it.
    ScriptedAnswerer answers;
    // Three lines made of blanks or nothing, so the check has to look at the trimmed keywords and
    // not at whether the box is empty.
    memo->setPlainText(QStringLiteral("  \n \n"));
    f.child<QPushButton>("qryfind")->click();
    QCOMPARE(answers.texts(), QStringList { QStringLiteral("请输入查询关键字") });
    QCOMPARE(answers.shown().value(0).caption, QStringLiteral("提示"));
    // One entry for the whole test, from the search by Enter. Neither Enter on the disabled button
    // nor the blank search has written to the log.
    QCOMPARE(count(QStringLiteral("select count(*) from OperationLog where OperateName = :n"),
                 { { QStringLiteral("n"), QStringLiteral("执行查询窗口的查询") } }),
        1);
}

// Follows one search into its three traces: a history row for each keyword, a single log row for
// the search as a whole, and the keyword handed to the web panel.
void TestStockQry::searchRecordsHistoryAndLog()
{
    FIXTURE(f);
    addLine({ QStringLiteral("ab12") });
    addLine({ QStringLiteral("LM358DR") });
    addLine({ QStringLiteral("NE555D") });
    // "ab" is too short for the web panel, and the blanks around LM358 show where trimming
    // happens: in the history and the web keyword, but not in the log, which keeps the text as
    // typed.
    const QString text = QStringLiteral("ab\n LM358 \nNE555D");
    f.search(text);
    QCOMPARE(f.models(), (QStringList { QStringLiteral("LM358DR"), QStringLiteral("NE555D"), QStringLiteral("ab12") }));
    // Each keyword (trimmed) in the history; the web keyword is the first
    // longer than three characters.
    QCOMPARE(count(QStringLiteral("select count(*) from ICHistory where AddUserID = 1")), 3);
    // Matches on the trimmed text; a keyword stored with its blanks would give a count of 0.
    QCOMPARE(count(QStringLiteral("select count(*) from ICHistory where QryKeyWord = :k"),
                 { { QStringLiteral("k"), QStringLiteral("LM358") } }),
        1);
    // Both LM358 and NE555D are long enough; the first one in the box wins.
    QCOMPARE(f.screen().webKeyword(), QStringLiteral("LM358"));
    auto q = DataModule1->DBOperate->OpenDataset(QStringLiteral("select * from OperationLog where OperateName = :n"),
        { { QStringLiteral("n"), QStringLiteral("执行查询窗口的查询") } });
    QCOMPARE(q->RecordCount(), 1);
    // The complete text of the box, line breaks and blanks included, in one log row.
    QCOMPARE(q->AsString(QStringLiteral("NewData")), text);
    QCOMPARE(q->AsString(QStringLiteral("OldData")), QString());
    QCOMPARE(q->AsInteger(QStringLiteral("OperateType")), 0);
    QCOMPARE(q->AsInteger(QStringLiteral("Status")), 1);
    q->Close();
    // Only short keywords: the search runs, no web keyword.
    f.search(QStringLiteral("ab\nNE5"));
    // NE5 has exactly three characters, the longest keyword that does not count for the web panel,
    // yet it finds NE555D in stock.
    QCOMPARE(f.models(), (QStringList { QStringLiteral("NE555D"), QStringLiteral("ab12") }));
    // The web keyword belongs to the latest search: LM358 from the search before is dropped, not
    // kept.
    QCOMPARE(f.screen().webKeyword(), QString());
}

// Five lines sit on the edges of the two ranges. RG1 and RG2 have zero and negative stock and the
// default date of 1 December; RG3 to RG5 have stock and dates just inside or just outside the days
// chosen below.
void TestStockQry::ranges()
{
    FIXTURE(f);
    addLine({ QStringLiteral("RG1"), 0 });
    addLine({ QStringLiteral("RG2"), -3 });
    // Half a second before midnight on the first day of the range, so it belongs to it.
    addLine({ QStringLiteral("RG3"), 4, {}, QStringLiteral("TI"), 0, QStringLiteral("S1"),
        QDateTime(QDate(2026, 11, 30), QTime(23, 59, 59, 500)) });
    // One second before the first day begins, so it must be left out.
    addLine({ QStringLiteral("RG4"), 4, {}, QStringLiteral("TI"), 0, QStringLiteral("S1"),
        QDateTime(QDate(2026, 11, 29), QTime(23, 59, 59)) });
    // The first moment after the last day. A range that ends with "up to and including midnight of
    // the next day" would wrongly take it in.
    addLine({ QStringLiteral("RG5"), 4, {}, QStringLiteral("TI"), 0, QStringLiteral("S1"),
        QDateTime(QDate(2026, 12, 2), QTime(0, 0, 0)) });
    // "零库存不显示" ticked by default: only lines above zero.
    QVERIFY(f.child<QCheckBox>("EmptyBox")->isChecked());
    f.search(QStringLiteral("RG"));
    QCOMPARE(f.models(), (QStringList { QStringLiteral("RG3"), QStringLiteral("RG4"), QStringLiteral("RG5") }));
    f.child<QCheckBox>("EmptyBox")->setChecked(false);
    f.search(QStringLiteral("RG"));
    // Without the tick both the zero line and the negative one come back.
    QCOMPARE(f.models().size(), 5);
    // Update dates: whole days from the first to the last.
    f.child<QCheckBox>("chkdate")->setChecked(true);
    f.child<QDateEdit>("DateTimePicker1")->setDate(QDate(2026, 11, 30));
    f.child<QDateEdit>("DateTimePicker2")->setDate(QDate(2026, 12, 1));
    // "零库存不显示" is still off, so the date range alone decides: RG1 and RG2 are dated 1 December and
    // stay in spite of their stock.
    f.search(QStringLiteral("RG"));
    QCOMPARE(f.models(), (QStringList { QStringLiteral("RG1"), QStringLiteral("RG2"), QStringLiteral("RG3") }));
}

// No stock is added at all, so this also shows that keywords enter the history when nothing is
// found.
void TestStockQry::historyOfTwenty()
{
    FIXTURE(f);
    QDateTime now(QDate(2026, 12, 17), QTime(9, 0));
    // The clock reads the variable now by reference, so changing the variable moves the time the
    // program sees.
    platform::setClock([&now] { return now; });
    for (int i = 1; i <= 25; ++i) {
        // A minute between searches gives each history row a time of its own; with equal times
        // "newest first" would have no definite answer.
        now = now.addSecs(60);
        // Two digits with a leading zero: HIST01 to HIST25.
        f.search(QStringLiteral("HIST%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    auto* list = f.child<QListWidget>("HisBox");
    auto* panel = f.child<QWidget>("Hispnl");
    QVERIFY(!panel->isVisible());
    // Sends the signal that a click on the link in the label would send, without having to find
    // the link's place on screen.
    emit f.child<QLabel>("Label2")->linkActivated(QStringLiteral("#history"));
    QVERIFY(panel->isVisible());
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    // The newest twenty keywords, newest first.
    QStringList expected;
    // From 25 down to 6 makes twenty entries; the first five keywords have dropped out of the
    // list.
    for (int i = 25; i >= 6; --i)
        expected << QStringLiteral("HIST%1").arg(i, 2, 10, QLatin1Char('0'));
    QCOMPARE(shown, expected);
    // A double click adds the keyword as a new line.
    auto* memo = f.child<QPlainTextEdit>("KeyMemo");
    memo->setPlainText(QStringLiteral("AAA"));
    // Row 1 is the second newest entry, HIST24, since row 0 holds HIST25.
    list->setCurrentRow(1);
    emit list->itemDoubleClicked(list->item(1));
    QCOMPARE(memo->toPlainText(), QStringLiteral("AAA\nHIST24"));
    list->clear();
    emit list->itemDoubleClicked(nullptr); // an empty list adds nothing
    QCOMPARE(memo->toPlainText(), QStringLiteral("AAA\nHIST24"));
    // Leaving the list hides it; the next click shows it again.
    memo->setFocus();
    QApplication::processEvents();
    // Waits, because hiding the list may follow the loss of focus only at a later turn of the
    // event loop.
    QTRY_VERIFY(!panel->isVisible());
    emit f.child<QLabel>("Label2")->linkActivated(QStringLiteral("#history"));
    QVERIFY(panel->isVisible());
    // A click on the label while the list is open closes it, so the link works as a switch.
    emit f.child<QLabel>("Label2")->linkActivated(QStringLiteral("#history"));
    QVERIFY(!panel->isVisible());
}

// ---------------------------------------------------------- price columns

void TestStockQry::priceColumns_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<int>("userType");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("cost");
    QTest::addColumn<bool>("list");
    // Code 1001 opens the cost price and 1002 the list price, each without the other. User type 1
    // sees both with no code at all, while type 2 needs its code like an ordinary user.
    for (DbBackend b : TestDb::backends()) {
        const QString name = SqlDialect::backendName(b);
        QTest::addRow("%s administrator", qPrintable(name)) << int(b) << 1 << QStringList {} << true << true;
        QTest::addRow("%s 1001 and 1002", qPrintable(name))
            << int(b) << 0 << QStringList { QStringLiteral("1001"), QStringLiteral("1002") } << true << true;
        QTest::addRow("%s 1001 only", qPrintable(name))
            << int(b) << 0 << QStringList { QStringLiteral("1001") } << true << false;
        QTest::addRow("%s 1002 only, type 2", qPrintable(name))
            << int(b) << 2 << QStringList { QStringLiteral("1002") } << false << true;
        QTest::addRow("%s none", qPrintable(name)) << int(b) << 0 << QStringList {} << false << false;
    }
}

// Checks that the privilege decides about the columns at each search, that it overrides a layout
// in which these columns stand in front, and that a hidden price cannot be found out through the
// number filter.
void TestStockQry::priceColumns()
{
    QFETCH(int, userType);
    QFETCH(QStringList, codes);
    QFETCH(bool, cost);
    QFETCH(bool, list);
    FIXTURE(f);
    addLine({ QStringLiteral("PC1") });
    TStockQryGrid* grid = f.screen().grid();
    // The user moved the price columns to the front before.
    grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(TStockQryModel::ColPCostPrice), 0);
    // Done while the administrator is signed in and both columns show; the login that follows must
    // hide them where they now stand.
    grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(TStockQryModel::ColPPrice), 1);
    // The user gets the search right in each row, since without it no search would run and the
    // columns would not be worked out anew.
    Fixture::login(7, userType, { QStringLiteral("StockQryFormqryfind") }, codes);
    f.search(QStringLiteral("PC1"));
    QCOMPARE(f.screen().ADOQuery1->dataRowCount(), 1);
    QCOMPARE(grid->isFieldVisible(QStringLiteral("PCostPrice")), cost);
    QCOMPARE(grid->isFieldVisible(QStringLiteral("PPrice")), list);
    // Holds for a hidden column as well: hiding leaves its place in the order alone, so it comes
    // back where the user had put it.
    QCOMPARE(grid->horizontalHeader()->visualIndex(TStockQryModel::ColPCostPrice), 0);
    // A hidden price does not filter either.
    f.child<QComboBox>("cbbnum")->setCurrentIndex(0);
    // Item 0 of the number filter is the cost price. The line costs 1.5, so a filter of at least
    // 100 drops it if the filter is applied.
    f.child<QLineEdit>("lbledtnum")->setText(QStringLiteral("100"));
    f.screen().ADOQuery1->finishLoading();
    // With the cost visible the filter works and no row is left. With the cost hidden the filter
    // is ignored and the row stays, so the count gives nothing away about the price.
    QCOMPARE(f.screen().ADOQuery1->dataRowCount(), cost ? 0 : 1);
    // The columns follow the user of each search.
    Fixture::login(1, 1, {}, {});
    f.search(QStringLiteral("PC1"));
    QVERIFY(grid->isFieldVisible(QStringLiteral("PCostPrice")));
    QVERIFY(grid->isFieldVisible(QStringLiteral("PPrice")));
    // A column that was hidden for one user comes back at its full width for the next.
    QCOMPARE(grid->columnWidth(TStockQryModel::ColPCostPrice), 60);
}

// Tests the right inside QryBtnClick and not just the greyed button, since the main window's
// search box reaches the search without the button being pressed.
void TestStockQry::searchPrivilege()
{
    FIXTURE(f);
    addLine({ QStringLiteral("PRV1") });
    // Without the screen's "查询" the main window's road does not search
    // either.
    Fixture::login(8, 0, { QStringLiteral("MainFormbtnstockqry") }, {});
    // The screen works out its buttons from the signed-in user in FormShow, so it is called after
    // each login here.
    f.screen().FormShow();
    QVERIFY(!f.child<QPushButton>("qryfind")->isEnabled());
    f.child<QPlainTextEdit>("KeyMemo")->setPlainText(QStringLiteral("PRV1"));
    // Goes past the disabled button. invokeMethod returns false when there is no such method, so
    // QVERIFY also catches a renamed slot, which the compiler could not.
    QVERIFY(QMetaObject::invokeMethod(&f.screen(), "QryBtnClick"));
    QVERIFY(!f.screen().ADOQuery1->isOpen());
    // A refused search leaves no trace, neither in the log nor in the history.
    QCOMPARE(count(QStringLiteral("select count(*) from OperationLog")), 0);
    QCOMPARE(count(QStringLiteral("select count(*) from ICHistory")), 0);
    // The same right written with different capitals; names of rights are compared without regard
    // to letter case.
    Fixture::login(8, 0, { QStringLiteral("stockqryformQRYFIND") }, {});
    f.screen().FormShow();
    QVERIFY(f.child<QPushButton>("qryfind")->isEnabled());
    // Uses the keyword still standing in the box from the refused attempt.
    QVERIFY(QMetaObject::invokeMethod(&f.screen(), "QryBtnClick"));
    QCOMPARE(f.screen().ADOQuery1->dataRowCount(), 1);
}

// Covers a change of user while the screen stays open. What the previous user had on screen must
// go at once, and must not come back by showing the tab again.
void TestStockQry::changeOfOperator()
{
    FIXTURE(f);
    addLine({ QStringLiteral("OP1") });
    TStockQryGrid* grid = f.screen().grid();
    f.search(QStringLiteral("OP1"));
    QCOMPARE(f.screen().ADOQuery1->dataRowCount(), 1);
    QVERIFY(grid->isFieldVisible(QStringLiteral("PCostPrice")));
    QVERIFY(f.child<QPushButton>("qryfind")->isEnabled());
    f.child<QComboBox>("cbbnum")->setCurrentIndex(0);
    // A cost filter of at least 1 keeps the line, which costs 1.5. It stays in force during the
    // change of user, so the screen must cope with an active price filter when the price
    // disappears.
    f.child<QLineEdit>("lbledtnum")->setText(QStringLiteral("1"));

    // Another user without keys signs in while the tab stays on screen: the
    // administrator's rows and prices go, "查询" follows the new user.
    Fixture::login(9, 0, {}, {});
    // This call tells the open screen about the new user; the login before it changed just the
    // global data.
    ScreenRules::ChangeOperator(&f.screen());
    QCOMPARE(f.screen().ADOQuery1->dataRowCount(), 0);
    // The query is closed and not merely emptied, so there is no open result left from which the
    // rows could be read again.
    QVERIFY(!f.screen().ADOQuery1->isOpen());
    QVERIFY(!grid->isFieldVisible(QStringLiteral("PCostPrice")));
    QVERIFY(!grid->isFieldVisible(QStringLiteral("PPrice")));
    QVERIFY(!f.child<QPushButton>("qryfind")->isEnabled());
    // Shown again, nothing comes back.
    f.screen().hide();
    f.screen().show();
    QCOMPARE(f.screen().ADOQuery1->dataRowCount(), 0);
    QVERIFY(!grid->isFieldVisible(QStringLiteral("PCostPrice")));

    // The administrator again: the columns and the button come back, the
    // rows with the next search.
    Fixture::login(1, 1, {}, {});
    // Columns and button depend on the user alone and return here at once. The rows belong to a
    // search and need a new one.
    ScreenRules::ChangeOperator(&f.screen());
    QVERIFY(grid->isFieldVisible(QStringLiteral("PCostPrice")));
    QVERIFY(f.child<QPushButton>("qryfind")->isEnabled());
    // Removes the filter left from the beginning, so that the search that follows is judged by
    // itself.
    f.child<QLineEdit>("lbledtnum")->clear();
    f.search(QStringLiteral("OP1"));
    QCOMPARE(f.screen().ADOQuery1->dataRowCount(), 1);
}

// ----------------------------------------------------------- local filters

void TestStockQry::localFilters_data()
{
    QTest::addColumn<int>("backend");
    // Names the box that the row works on. item is the position in that box, and sign the position
    // in cbbsign, where 0 is "at least" and 1 "at most"; rows for FilterType leave sign at 0.
    QTest::addColumn<QString>("combo"); // FilterType or cbbnum
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("sign");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    for (DbBackend b : TestDb::backends()) {
        const QString n = SqlDialect::backendName(b);
        const QString F = QStringLiteral("FilterType");
        // "ti" must find both "TI" and "tix", so letter case is ignored and the brand need not be
        // equal to the text.
        QTest::addRow("%s brand, letter case", qPrintable(n)) << int(
            b) << F << 0 << 0 << QStringLiteral("ti") << QStringList { QStringLiteral("F1"), QStringLiteral("F2") };
        QTest::addRow("%s year", qPrintable(n))
            << int(b) << F << 1 << 0 << QStringLiteral("2022") << QStringList { QStringLiteral("F3") };
        QTest::addRow("%s package", qPrintable(n))
            << int(b) << F << 2 << 0 << QStringLiteral("DIP") << QStringList { QStringLiteral("F2") };
        // F3 is stored at B_1 and F4 at BX1. The "_" is a plain character here as well, or F4
        // would be found too.
        QTest::addRow("%s location", qPrintable(n))
            << int(b) << F << 3 << 0 << QStringLiteral("B_") << QStringList { QStringLiteral("F3") };
        QTest::addRow("%s code", qPrintable(n))
            << int(b) << F << 5 << 0 << QStringLiteral("S00")
            << QStringList { QStringLiteral("F1"), QStringLiteral("F3"), QStringLiteral("F4") };
        // F1 to F3 were last changed by user 1, the administrator. localFilters gives F4 another
        // user number, so it drops out.
        QTest::addRow("%s operator", qPrintable(n))
            << int(b) << F << 6 << 0 << QStringLiteral("ADM")
            << QStringList { QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3") };
        // Text made of blanks counts as no filter, so all four lines stay.
        QTest::addRow("%s blank text", qPrintable(n))
            << int(b) << F << 0 << 0 << QStringLiteral("  ")
            << QStringList { QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4") };
        const QString N = QStringLiteral("cbbnum");
        // The limit itself belongs to the range: F2 has exactly 20 pieces and appears here and in
        // the "at most" row below.
        QTest::addRow("%s quantity >=", qPrintable(n))
            << int(b) << N << 2 << 0 << QStringLiteral("20")
            << QStringList { QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4") };
        QTest::addRow("%s quantity <=", qPrintable(n)) << int(b) << N << 2 << 1 << QStringLiteral("20")
                                                       << QStringList { QStringLiteral("F1"), QStringLiteral("F2") };
        // Each line costs exactly 1.5, so a comparison that left out the limit would give an empty
        // list.
        QTest::addRow("%s cost >=", qPrintable(n))
            << int(b) << N << 0 << 0 << QStringLiteral("1.5")
            << QStringList { QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4") };
        // The list price is 2.5 on each line, just above 2.4, so nothing is left. This also covers
        // the case of a filter that keeps no row.
        QTest::addRow("%s list <=", qPrintable(n)) << int(b) << N << 1 << 1 << QStringLiteral("2.4") << QStringList {};
    }
}

// Searches once for all four lines and then narrows the result with the filter boxes, without
// another click on "查询".
void TestStockQry::localFilters()
{
    QFETCH(QString, combo);
    QFETCH(int, item);
    QFETCH(int, sign);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    FIXTURE(f);
    addLine({ QStringLiteral("F1"), 10, {}, QStringLiteral("TI"), 0, QStringLiteral("S001") });
    addLine({ QStringLiteral("F2"), 20, {}, QStringLiteral("tix"), 0, QStringLiteral("X01"),
        QDateTime(QDate(2026, 12, 1), QTime(10, 0)), QStringLiteral("A1"), QStringLiteral("21+"),
        QStringLiteral("DIP-8") });
    addLine({ QStringLiteral("F3"), 30, {}, QStringLiteral("ST"), 0, QStringLiteral("S002"),
        QDateTime(QDate(2026, 12, 1), QTime(10, 0)), QStringLiteral("B_1"), QStringLiteral("2022") });
    addLine({ QStringLiteral("F4"), 30, {}, QStringLiteral("ST"), 0, QStringLiteral("S002"),
        QDateTime(QDate(2026, 12, 1), QTime(10, 0)), QStringLiteral("BX1"), QStringLiteral("2023") });
    // addLine writes user 1 into each row, so the one line with a different operator has to be
    // changed afterwards.
    DataModule1->DBOperate->ExecAnSql(QStringLiteral("update ic set UpdateUserID = 99 where PModel = 'F4'"));
    f.search(QStringLiteral("F"));
    QCOMPARE(f.screen().ADOQuery1->dataRowCount(), 4);
    // The filter changed last is the one in force.
    if (combo == QLatin1String("FilterType")) {
        // First fills the other filter with a value that no line reaches. If both filters were in
        // force together, the result would be empty in each data row.
        f.child<QLineEdit>("lbledtnum")->setText(QStringLiteral("1000"));
        f.child<QComboBox>("FilterType")->setCurrentIndex(item);
        f.child<QLineEdit>("FilterEdit")->setText(text);
    } else {
        // The same the other way round: no line has "zzz" in a field of the text filter.
        f.child<QLineEdit>("FilterEdit")->setText(QStringLiteral("zzz"));
        f.child<QComboBox>("cbbnum")->setCurrentIndex(item);
        f.child<QComboBox>("cbbsign")->setCurrentIndex(sign);
        // The text comes last, after the field and the sign are chosen, as a user would do it.
        f.child<QLineEdit>("lbledtnum")->setText(text);
    }
    f.screen().ADOQuery1->finishLoading();
    expected.sort();
    QCOMPARE(f.models(), expected);
    // The footer counts the rows kept.
    auto* footer = f.screen().findChild<TStockQryFooter*>();
    // The count stands under the brand column as text. It follows the filter, so it is the number
    // of lines kept and not the four lines found.
    QCOMPARE(footer->text(TStockQryModel::ColPProductor), QString::number(expected.size()));
}

// The rule works on key presses, so the test types instead of calling setText, which would go
// round it.
void TestStockQry::numberKeys()
{
    Fixture f(DbBackend::SQLite);
    REQUIRE_DB(f.db);
    auto* edit = f.child<QLineEdit>("lbledtnum");
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("1.5"));
    QCOMPARE(edit->text(), QStringLiteral("1.5"));
    // Two keys that must be refused: a letter, and a second decimal point after the one in "1.5".
    QTest::keyClick(edit, Qt::Key_A);
    QTest::keyClick(edit, Qt::Key_Period);
    QCOMPARE(edit->text(), QStringLiteral("1.5"));
    // Editing keys still have to pass, although they are neither digits nor a point. "1." is left,
    // an unfinished number that the box accepts while typing.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("1."));
}

// ------------------------------------------- footers, colours and sorting

void TestStockQry::footersColoursAndSorting()
{
    FIXTURE(f);
    // Below its warning level, 5 against 10, so it is red in spite of having stock.
    addLine({ QStringLiteral("CL1"), 5, {}, QStringLiteral("B"), 10 });
    // Zero is neither below zero nor below a warning level of 0, so this line stays white.
    addLine({ QStringLiteral("CL2"), 0, {}, QStringLiteral("C"), 0 });
    addLine({ QStringLiteral("CL3"), -1, {}, QStringLiteral("A"), 0 });
    addLine({ QStringLiteral("CL4"), 12.5, {}, QStringLiteral("D"), 3 });
    // CL2 and CL3 have no stock above zero and would otherwise be missing from the result.
    f.child<QCheckBox>("EmptyBox")->setChecked(false);
    f.search(QStringLiteral("CL"));
    TStockQryModel* m = f.screen().ADOQuery1;
    auto* footer = f.screen().findChild<TStockQryFooter*>();
    QCOMPARE(footer->text(TStockQryModel::ColPModel), QStringLiteral("库存条数"));
    QCOMPARE(footer->text(TStockQryModel::ColPProductor), QStringLiteral("4"));
    QCOMPARE(footer->text(TStockQryModel::ColPPackage), QStringLiteral("库存总数"));
    // 5 + 0 - 1 + 12.5 = 16.5: negative stock lowers the total, and the fraction is shown.
    QCOMPARE(footer->text(TStockQryModel::ColPQuantity), QStringLiteral("16.5"));
    // Red below zero or below the warning level, white otherwise.
    QHash<QString, QColor> colours;
    // Goes through gridRow because data rows and grid rows are counted separately: an open detail
    // panel takes up a grid row of its own.
    for (int r = 0; r < m->dataRowCount(); ++r)
        colours.insert(m->fieldValue(r, QStringLiteral("PModel")).toString(),
            m->index(m->gridRow(r), TStockQryModel::ColPMemo).data(Qt::BackgroundRole).value<QBrush>().color());
    QCOMPARE(colours.value(QStringLiteral("CL1")), QColor(Qt::red));
    QCOMPARE(colours.value(QStringLiteral("CL2")), QColor(Qt::white));
    QCOMPARE(colours.value(QStringLiteral("CL3")), QColor(Qt::red));
    QCOMPARE(colours.value(QStringLiteral("CL4")), QColor(Qt::white));
    QCOMPARE(
        m->index(0, TStockQryModel::ColCompanyCode).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
    // Title clicks: ascending, then descending; the description's title
    // does not sort.
    TStockQryGrid* grid = f.screen().grid();
    QHeaderView* header = grid->horizontalHeader();
    // Keeps the order of the rows, unlike Fixture::models(), because here the order is what is
    // tested.
    const auto brands = [m] {
        QStringList list;
        for (int r = 0; r < m->dataRowCount(); ++r)
            list << m->fieldValue(r, QStringLiteral("PProductor")).toString();
        return list;
    };
    // Clicks a few pixels inside the left edge of the title. The click goes to the header's
    // viewport, which is the widget that receives mouse events, and the sorted result is then read
    // to its end.
    const auto clickTitle = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        m->finishLoading();
    };
    clickTitle(TStockQryModel::ColPProductor);
    QCOMPARE(brands(), (QStringList { "A", "B", "C", "D" }));
    clickTitle(TStockQryModel::ColPProductor);
    QCOMPARE(brands(), (QStringList { "D", "C", "B", "A" }));
    QCOMPARE(header->sortIndicatorSection(), int(TStockQryModel::ColPProductor));
    // The rows, the marked column and the direction all stay as the brand's title left them.
    clickTitle(TStockQryModel::ColDescription);
    QCOMPARE(brands(), (QStringList { "D", "C", "B", "A" }));
    QCOMPARE(header->sortIndicatorSection(), int(TStockQryModel::ColPProductor));
    clickTitle(TStockQryModel::ColPQuantity);
    // Ascending as numbers: -1 is first. The new column starts in ascending order again, although
    // the brand was sorted descending.
    QCOMPARE(m->fieldValue(0, QStringLiteral("PModel")).toString(), QStringLiteral("CL3"));
    // A new search keeps the order; the dates show as yyyy-mm-dd.
    f.search(QStringLiteral("CL"));
    // Row 3 is the last of the four, and 12.5 is the largest quantity.
    QCOMPARE(m->fieldValue(3, QStringLiteral("PModel")).toString(), QStringLiteral("CL4"));
    QCOMPARE(m->index(0, TStockQryModel::ColUpdateTime).data().toString(), QStringLiteral("2026-12-01"));
    // Whole quantities are shown without decimals.
    QCOMPARE(m->index(0, TStockQryModel::ColPQuantity).data().toString(), QStringLiteral("-1"));
    // Several rows can be selected.
    grid->selectionModel()->select(m->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid->selectionModel()->select(m->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Rows 0 and 2 without row 1: the selection is kept as separate rows, not as a range. No
    // detail panel is open, so the grid rows used to select are the data rows as well.
    QCOMPARE(grid->selectedDataRows(), (QList<int> { 0, 2 }));
}

// Changes the position, width and sorting of columns, destroys the form and builds a new one on
// the same program folder to see what was kept.
void TestStockQry::layoutKept()
{
    Fixture f(DbBackend::SQLite);
    REQUIRE_DB(f.db);
    const QString file = platform::inProgramFolder(QStringLiteral("gridfile.ini"));
    {
        TStockQryGrid* grid = f.screen().grid();
        QHeaderView* header = grid->horizontalHeader();
        // The designed width, checked first, so that the fixture is known to start without a
        // stored layout.
        QCOMPARE(grid->columnWidth(TStockQryModel::ColPProductor), 100);
        header->moveSection(header->visualIndex(TStockQryModel::ColUserName), 0);
        grid->setColumnWidth(TStockQryModel::ColPMemo, 140);
        // Two clicks on the same title: the first sorts ascending, the second descending, which is
        // the order expected after the restart.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(TStockQryModel::ColPQuantity) + 5, 5));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(TStockQryModel::ColPQuantity) + 5, 5));
        // The layout is written while the form goes away. The block ends here so that grid and
        // header, which now point to deleted objects, cannot be used further down.
        f.form.reset(); // the program ends
    }
    QVERIFY(QFile::exists(file));
    QVERIFY(platform::IniFile(file).sectionExists(QStringLiteral("Stockqry")));
    TStockQryGrid* grid = f.screen().grid();
    QHeaderView* header = grid->horizontalHeader();
    QCOMPARE(header->visualIndex(TStockQryModel::ColUserName), 0);
    // The part number used to be the first column and has moved one place to the right to make
    // room.
    QCOMPARE(header->visualIndex(TStockQryModel::ColPModel), 1);
    QCOMPARE(grid->columnWidth(TStockQryModel::ColPMemo), 140);
    QCOMPARE(header->sortIndicatorSection(), int(TStockQryModel::ColPQuantity));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    // A broken file leaves the designed layout.
    f.form.reset();
    QFile broken(file);
    // The form was closed beforehand, because closing it stores the layout and would replace the
    // broken text written here. Opening with WriteOnly empties the file first.
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("[Stockqry]\nPModel=x,y\nPMemo=3\n");
    broken.close();
    // Neither the stored 140 nor the 3 from the broken file is used.
    QCOMPARE(f.screen().grid()->columnWidth(TStockQryModel::ColPMemo), 80);
}

// ------------------------------------------------------------ detail panel

void TestStockQry::detailPanel_data()
{
    QTest::addColumn<int>("backend");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<bool>("salePrice");
    // The second row has a code as well, just not 1005, so it shows that this particular code
    // opens the sale price and not the mere fact of having one.
    for (DbBackend b : TestDb::backends()) {
        const QString n = SqlDialect::backendName(b);
        QTest::addRow("%s 1005", qPrintable(n)) << int(b) << QStringList { QStringLiteral("1005") } << true;
        QTest::addRow("%s without", qPrintable(n)) << int(b) << QStringList { QStringLiteral("1001") } << false;
    }
}

// DT1 has sales and an inquiry, DT2 has nothing, and DT3 has ten inquiries, one more than the
// lower panel height is meant for. These are the three cases the expand button has to tell apart.
void TestStockQry::detailPanel()
{
    QFETCH(QStringList, codes);
    QFETCH(bool, salePrice);
    FIXTURE(f);
    addLine({ QStringLiteral("DT1") });
    addLine({ QStringLiteral("DT2") });
    addLine({ QStringLiteral("DT3") });
    auto* pool = DataModule1->DBOperate.get();
    // Writes one order with n lines for the part. The day goes into both the date and the last
    // digit of the order code, so day 5 gives CK20261205; it must be a single digit.
    const auto sale = [&](const QString& model, int n, int day) {
        const QString order = NewGuidText();
        pool->ExecAnSql(
            QStringLiteral("insert into SalesOrder (SalesOrderGUID, OrderCode, CompanyCode, CompanyName, "
                           "SalesUserName, CreateTime, AddUserName) values (:g, :o, 'C1', '客户', 'u', :t, 'u')"),
            { { QStringLiteral("g"), order }, { QStringLiteral("o"), QStringLiteral("CK2026120%1").arg(day) },
                { QStringLiteral("t"), QDateTime(QDate(2026, 12, day), QTime(9, 0)) } });
        for (int i = 0; i < n; ++i)
            pool->ExecAnSql(
                QStringLiteral("insert into SalesOrderDetail (SalesOrderDetailGUID, SalesOrderGUID, PModel, "
                               "PProductor, PProductDate, PPackage, PQuantity, PPrice) values (:d, :g, :m, "
                               "'TI', '21+', 'SOP-8', 3, 9.5)"),
                { { QStringLiteral("d"), NewGuidText() }, { QStringLiteral("g"), order },
                    { QStringLiteral("m"), model } });
    };
    const auto inquiry = [&](const QString& model) {
        pool->ExecAnSql(QStringLiteral("insert into QuotePrice (QuotePriceGUID, PModel, PProductor, PProductDate, "
                                       "PPackage, PQuantity, Linkman, CreateTime, AddUserName) values (:g, :m, 'TI', "
                                       "'21+', 'SOP-8', 5, '张三', :t, 'u')"),
            { { QStringLiteral("g"), NewGuidText() }, { QStringLiteral("m"), model },
                { QStringLiteral("t"), QDateTime(QDate(2026, 12, 3), QTime(9, 0)) } });
    };
    sale(QStringLiteral("DT1"), 1, 1);
    sale(QStringLiteral("DT1"), 1, 5);
    inquiry(QStringLiteral("DT1"));
    for (int i = 0; i < 10; ++i)
        inquiry(QStringLiteral("DT3"));
    // The user changes before the search and before a panel is opened, so the panel is built with
    // this user's rights.
    Fixture::login(3, 0, { QStringLiteral("StockQryFormqryfind") }, codes);
    f.search(QStringLiteral("DT"));
    TStockQryModel* m = f.screen().ADOQuery1;
    TStockQryGrid* grid = f.screen().grid();
    QHash<QString, int> rows;
    // Looks up each part's row by name, because the order in which the search returns them is not
    // part of the test.
    for (int r = 0; r < m->dataRowCount(); ++r)
        rows.insert(m->fieldValue(r, QStringLiteral("PModel")).toString(), r);
    // Only rows with sales or inquiries have an expand button.
    QCOMPARE(m->headerData(rows[QStringLiteral("DT1")], Qt::Vertical).toString(), QStringLiteral("+"));
    QCOMPARE(m->headerData(rows[QStringLiteral("DT2")], Qt::Vertical).toString(), QString());
    grid->toggleDetails(rows[QStringLiteral("DT2")]);
    // Asking for details of a row that has none is simply ignored.
    QVERIFY(!grid->detailPanel());
    grid->toggleDetails(rows[QStringLiteral("DT1")]);
    QWidget* panel = grid->detailPanel();
    QVERIFY(panel);
    // Three data rows and one extra grid row that holds the panel.
    QCOMPARE(m->rowCount(), 4);
    // The panel's row lies directly below its part and has no data row behind it; -1 says so. Code
    // that turns grid rows into data rows has to allow for this value.
    QCOMPARE(m->dataRow(rows[QStringLiteral("DT1")] + 1), -1);
    QCOMPARE(grid->rowHeight(rows[QStringLiteral("DT1")] + 1), 200);
    auto* sales = panel->findChild<QTableView*>(QStringLiteral("saledetail"));
    auto* quotes = panel->findChild<QTableView*>(QStringLiteral("quotedetail"));
    QVERIFY(sales && quotes && panel->findChild<QSplitter*>(QStringLiteral("spl1")));
    QCOMPARE(sales->model()->rowCount(), 2);
    QCOMPARE(sales->model()->index(0, 0).data().toString(), QStringLiteral("CK20261205")); // newest first
    QCOMPARE(sales->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("销售订单\n订单号"));
    QCOMPARE(sales->model()->index(0, 10).data().toString(), QStringLiteral("2026-12-05"));
    QCOMPARE(sales->model()->index(0, 6).data().toString(), QStringLiteral("9.5"));
    // Column 6 is the sale price. Its text is in the model in both data rows; the right decides
    // whether the column is shown.
    QCOMPARE(!sales->isColumnHidden(6), salePrice);
    QCOMPARE(quotes->model()->rowCount(), 1);
    QCOMPARE(quotes->model()->index(0, 8).data(Qt::ToolTipRole).toString(), QStringLiteral("张三"));
    // The same row closes it; more than nine rows make it higher.
    grid->toggleDetails(rows[QStringLiteral("DT1")]);
    // Waits, since the panel may be removed only at a later turn of the event loop.
    QTRY_VERIFY(!grid->detailPanel());
    QCOMPARE(m->rowCount(), 3);
    grid->toggleDetails(rows[QStringLiteral("DT3")]);
    QVERIFY(grid->detailPanel());
    // Ten inquiries give 280 instead of the 200 seen for DT1, which had two sales and one inquiry.
    QCOMPARE(grid->rowHeight(rows[QStringLiteral("DT3")] + 1), 280);
    // Opening and closing panels leaves the selection empty.
    QCOMPARE(grid->selectedDataRows(), QList<int> {});
}

// Goes through the supplier button's three outcomes in turn: nothing for a blank code, a warning
// without the right, and the company editor with it.
void TestStockQry::supplierButton()
{
    Fixture f(DbBackend::SQLite);
    REQUIRE_DB(f.db);
    addLine({ QStringLiteral("SP1"), 1, {}, QStringLiteral("TI"), 0, QStringLiteral("S9") });
    // Blanks only, so the code has to be trimmed before it is judged to be empty.
    addLine({ QStringLiteral("SP2"), 1, {}, QStringLiteral("TI"), 0, QStringLiteral("  ") });
    // A stand-in for the company editor records how it was opened.
    struct Editor : QWidget {
        QStringList calls;
    };
    // A QPointer turns null when its widget is deleted, so it can tell at each step whether an
    // editor exists.
    QPointer<Editor> editor;
    // The factory makes the editor at the first request and returns the same one afterwards. The
    // second function receives the opening parameters and notes them as "ModiType/CustomType".
    screens::registerScreen(
        QStringLiteral("CustomerEditFrm"), [&editor] { return editor ? editor.data() : (editor = new Editor).data(); },
        [](QWidget* w, const QVariantMap& v) {
            static_cast<Editor*>(w)->calls << QStringLiteral("%1/%2")
                                                  .arg(v.value(QStringLiteral("ModiType")).toInt())
                                                  .arg(v.value(QStringLiteral("CustomType")).toInt());
        },
        false);
    // Searched as administrator; the users signed in further down need no search right of their
    // own beyond this point.
    f.search(QStringLiteral("SP"));
    TStockQryModel* m = f.screen().ADOQuery1;
    // The two lines may come in either order, so the row of SP1 is looked up. The other one is
    // then 1 - withCode.
    const int withCode = m->fieldValue(0, QStringLiteral("PModel")).toString() == QLatin1String("SP1") ? 0 : 1;
    Fixture::login(4, 0, { QStringLiteral("StockQryFormqryfind") }, {});
    ScriptedAnswerer answers;
    // This user lacks the right to see suppliers, yet gets no warning: the blank code ends the
    // matter before the right is asked about.
    emit f.screen().grid()->companyButtonClicked(1 - withCode); // blank code: nothing
    QVERIFY(answers.shown().isEmpty());
    emit f.screen().grid()->companyButtonClicked(withCode);
    QCOMPARE(answers.texts(), QStringList { QStringLiteral("您没有查看供应商资料的权限") });
    QCOMPARE(answers.shown().value(0).caption, QStringLiteral("警告"));
    QVERIFY(!editor);
    // Data code 2002 is what opens supplier data; the screen stays open and takes the right from
    // the signed-in user at the moment of the click.
    Fixture::login(4, 0, {}, { QStringLiteral("2002") });
    emit f.screen().grid()->companyButtonClicked(withCode);
    QVERIFY(editor);
    QCOMPARE(editor->calls, QStringList { QStringLiteral("2/2") });
    QVERIFY(editor->isVisible());
    // The registered functions refer to the local variable editor, so the registration must be
    // taken back before this function returns.
    delete editor.data();
    screens::unregisterScreen(QStringLiteral("CustomerEditFrm"));
}

void TestStockQry::largeResultInPages()
{
    FIXTURE(f);
    // Two full pages and a part of a third, so the reading has to cope with a page that is not
    // full at the end.
    const int n = TStockQryModel::kPageRows * 2 + 37;
    DbConnection& c = *DataModule1->DBOperate->GetConn();
    // All inserts go into one transaction; committing thousands of rows one by one would make the
    // test much slower.
    c.BeginTrans();
    for (int i = 0; i < n; ++i)
        addLine({ QStringLiteral("PG%1").arg(i, 5, 10, QLatin1Char('0')), double(i) });
    addLine({ QStringLiteral("OTHER") });
    c.CommitTrans();
    // PG00000 has a quantity of 0 and would otherwise be left out, and the totals below with it.
    f.child<QCheckBox>("EmptyBox")->setChecked(false);
    f.child<QPlainTextEdit>("KeyMemo")->setPlainText(QStringLiteral("pg"));
    // Does not use Fixture::search, because that reads all pages at once and the state after the
    // first page could not be seen.
    f.child<QPushButton>("qryfind")->click();
    TStockQryModel* m = f.screen().ADOQuery1;
    // The first rows at once, the rest at the next turn of the loop.
    QCOMPARE(m->dataRowCount(), TStockQryModel::kPageRows);
    QVERIFY(m->loading());
    QTRY_VERIFY(!m->loading());
    QCOMPARE(m->dataRowCount(), n);
    // The quantities run from 0 to n - 1, which add up to n * (n - 1) / 2; for n = 4 that is 0 + 1
    // + 2 + 3 = 6. The total covers the whole result.
    QCOMPARE(m->totalQuantity(), double(n) * (n - 1) / 2);
    QSet<QString> seen;
    for (int r = 0; r < n; ++r)
        seen.insert(m->index(r, TStockQryModel::ColPModel).data().toString());
    // As many different part numbers as rows: no row was read twice or skipped where one page ends
    // and the next begins.
    QCOMPARE(seen.size(), n);
    QVERIFY(m->pageReads() >= 3);
    // Sorted by quantity, descending: still every row, in order.
    m->sortByColumn(TStockQryModel::ColPQuantity, Qt::DescendingOrder);
    // After a sort from code the result is complete at once, with no need to wait for the event
    // loop.
    QVERIFY(!m->loading());
    QCOMPARE(m->dataRowCount(), n);
    // The smallest quantity, 0, belongs to PG00000 and is now last.
    QCOMPARE(m->index(n - 1, TStockQryModel::ColPModel).data().toString(), QStringLiteral("PG00000"));
    QCOMPARE(m->index(0, TStockQryModel::ColPQuantity).data().toString(), QString::number(n - 1));
}

// --------------------------------------------------------------- web panel

void TestStockQry::searchPageAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("url");
    QTest::newRow("plain") << "http://search.example"
                           << "LM358"
                           << "http://search.example/search_LM358.html";
    // The slash at the end of the base must not be doubled, and the blanks around the keyword go.
    QTest::newRow("trailing slash") << "http://127.0.0.1:8080/"
                                    << " NE555D "
                                    << "http://127.0.0.1:8080/search_NE555D.html";
    // Left as they are, "/" would start a new folder, "#" a fragment and "?" a query. They are
    // percent-encoded so that the whole keyword stays one file name.
    QTest::newRow("characters kept in the keyword") << "http://127.0.0.1"
                                                    << "LM358/NOPB#1?x"
                                                    << "http://127.0.0.1/search_LM358%2FNOPB%231%3Fx.html";
    // A base of blanks counts as no search site, and the result is an empty address.
    QTest::newRow("no site") << " "
                             << "LM358"
                             << "";
    // A setting that names a local file gives an empty address, so the panel is not made to open
    // it.
    QTest::newRow("not a web site") << "file:///etc"
                                    << "LM358"
                                    << "";
    QTest::newRow("script") << "javascript:alert(1)"
                            << "LM358"
                            << "";
}

void TestStockQry::searchPageAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, keyword);
    QFETCH(QString, url);
    // SearchPageUrl is static, so neither a database nor a screen is needed. FullyEncoded keeps
    // sequences such as %2F visible in the comparison.
    QCOMPARE(TStockQryForm::SearchPageUrl(base, keyword).toString(QUrl::FullyEncoded), url);
}

void TestStockQry::webOptions()
{
    Fixture f(DbBackend::SQLite);
    REQUIRE_DB(f.db);
    const QString setting = platform::inProgramFolder(QStringLiteral("setting.ini"));
    {
        // Written before the first call of screen(), since the form takes over the stored options
        // when it is created.
        platform::IniFile ini(setting);
        ini.writeString(QStringLiteral("system"), QStringLiteral("HideWeb"), QStringLiteral("1"));
    }
    QVERIFY(f.child<QCheckBox>("Chkhideweb")->isChecked());
    // QryWeb has not been written yet; a missing entry means not ticked.
    QVERIFY(!f.child<QCheckBox>("ChkQryweb")->isChecked());
    QCOMPARE(f.screen().webPanelHeight(), 0);
    // A hidden panel starts no web engine.
    QVERIFY(!f.screen().hasWebView());
    // Ticking "不同步网页" stores it and leaves "自动隐藏网页" as stored.
    f.child<QCheckBox>("ChkQryweb")->click();
    QCOMPARE(
        platform::IniFile(setting).readString(QStringLiteral("system"), QStringLiteral("QryWeb")), QStringLiteral("1"));
    QCOMPARE(platform::IniFile(setting).readString(QStringLiteral("system"), QStringLiteral("HideWeb")),
        QStringLiteral("1"));
    // Unticking stores a "0" and does not delete the entry.
    f.child<QCheckBox>("Chkhideweb")->click();
    QCOMPARE(platform::IniFile(setting).readString(QStringLiteral("system"), QStringLiteral("HideWeb")),
        QStringLiteral("0"));
    // "▲" opens the panel, and its browser is made.
    f.child<QToolButton>("speedupdown")->click();
    // Opening by hand works even though the web panel was set to hide itself.
    QCOMPARE(f.screen().webPanelHeight(), 180);
    QVERIFY(f.screen().hasWebView());
}

void TestStockQry::webPanel_data()
{
    QTest::addColumn<bool>("hide");
    QTest::addColumn<bool>("noSync");
    QTest::newRow("shown") << false << false;
    QTest::newRow("hidden after loading") << true << false;
    QTest::newRow("not synchronised") << false << true;
}

// Runs a search against the local site and follows the page through the panel: which address is
// asked for, what is cut out of the page, and how high the panel is afterwards.
void TestStockQry::webPanel()
{
    QFETCH(bool, hide);
    QFETCH(bool, noSync);
    Fixture f(DbBackend::SQLite);
    REQUIRE_DB(f.db);
    // The elements are laid out to test the cutting. "TOP" shows that letter case is ignored, "cf
    // main" that a longer class text does not count, and the second "adbox" would be the fourth
    // match, after the limit of three is used up.
    SearchSite site("<html><body><div class=\"adbox\">ad</div><div class=\"TOP\">top</div>"
                    "<p class=\"cf main\">kept</p><div class=\"cf\">cf</div><div class=\"adbox\">second ad</div>"
                    "<div id=\"result\">LM358</div></body></html>");
    {
        platform::IniFile ini(platform::inProgramFolder(QStringLiteral("setting.ini")));
        ini.writeString(QStringLiteral("Install"), QStringLiteral("SearchSite"), site.base());
        ini.writeString(
            QStringLiteral("system"), QStringLiteral("HideWeb"), hide ? QStringLiteral("1") : QStringLiteral("0"));
        ini.writeString(
            QStringLiteral("system"), QStringLiteral("QryWeb"), noSync ? QStringLiteral("1") : QStringLiteral("0"));
    }
    addLine({ QStringLiteral("LM358DR") });
    // The first use of screen() in this test, after the ini file is complete. The spy must be
    // there before the search, or the signal could be missed.
    QSignalSpy done(&f.screen(), &TStockQryForm::webPageDone);
    // The first show loads no page: the web engine starts with the first
    // page the panel is given.
    QVERIFY(!f.screen().hasWebView());
    // Of the three keywords "ab" is too short, so LM358 is the one sent to the site; NE555D must
    // not cause a second page.
    f.search(QStringLiteral("ab\nLM358\nNE555D"));
    if (noSync) {
        // There is no signal to wait for when nothing should happen, so a fixed time is given in
        // which an unwanted request would arrive.
        QTest::qWait(500);
        QVERIFY(site.paths.isEmpty());
        QVERIFY(done.isEmpty());
        QVERIFY(!f.screen().hasWebView());
        return;
    }
    // Starting the web engine can take long on a busy machine, hence the generous limit. The test
    // goes on as soon as the signal comes.
    QTRY_VERIFY_WITH_TIMEOUT(!done.isEmpty(), 30000);
    QCOMPARE(site.paths, QStringList { QStringLiteral("/search_LM358.html") });
    QCOMPARE(done.constLast().at(0).toUrl(), QUrl(site.base() + QStringLiteral("/search_LM358.html")));
    // The first three elements of class "adbox", "top" or "cf" are
    // emptied; then the panel opens, or stays a line when it hides itself.
    QCOMPARE(done.constLast().at(1).toInt(), 3);
    // A height of 1 keeps the panel as a thin line, unlike the 0 that webOptions sees before a
    // page has been loaded.
    QCOMPARE(f.screen().webPanelHeight(), hide ? 1 : 180);
    QString html;
    bool read = false;
    // The script's result comes back later through the callback, so the flag read tells when html
    // is filled in.
    f.screen().webView()->runScript(
        QStringLiteral("document.documentElement.outerHTML"), WebBrowser::World::Page, [&](const QVariant& text) {
            html = text.toString();
            read = true;
        });
    QTRY_VERIFY(read);
    // Searched with the brackets of the tags around it, so that the text "second ad", which must
    // remain, is not mistaken for it.
    QVERIFY(!html.contains(QLatin1String(">ad<")));
    QVERIFY(!html.contains(QLatin1String(">top<")));
    QVERIFY(html.contains(QLatin1String(">kept<")));
    QVERIFY(!html.contains(QLatin1String(">cf<")));
    QVERIFY(html.contains(QLatin1String("second ad")));
}

// ------------------------------------------------------------ main window

void TestStockQry::mainWindowSearchBox()
{
    // The fixture provides the database and folder here. Its own screen() is not called, so the
    // stock screen found below is the one the main window has opened.
    FIXTURE(f);
    addLine(Line(QStringLiteral("LM358DR")));
    const int clerk = addAccount(QStringLiteral("clerk"), QStringLiteral("pw"));
    // The right to open the stock screen from the main window, without the right to search in it.
    // Both are needed for the search box to give a result.
    grant(clerk, QStringLiteral("MainFormbtnstockqry"));
    ScriptedAnswerer boxes;
    ModalScript modal;
    // Prepares the answers for the login dialog. It has to come before DoLogin, which would
    // otherwise wait for input.
    modal.login(QStringLiteral("clerk"), QStringLiteral("pw"));
    {
        // The first main window lives in a block of its own, so that it and its stock tab are gone
        // before the second login.
        TMainForm main;
        RegisterStockQryScreen();
        QVERIFY(main.DoLogin());
        // The search box opens the stock tab; without the screen's own
        // "查询" it does not search.
        main.findChild<QLineEdit*>(QStringLiteral("edtkey"))->setText(QStringLiteral(" LM358 "));
        main.findChild<QComboBox*>(QStringLiteral("cbbIcType"))->setCurrentIndex(0);
        main.BtnfindClick();
        auto* screen = qobject_cast<TStockQryForm*>(screens::existing(QStringLiteral("StockQryForm")));
        // The tab opens even though the search itself is refused.
        QVERIFY(screen);
        QCOMPARE(main.Formpage()->count(), 1);
        QCOMPARE(main.Formpage()->tabText(0), QStringLiteral("库存查询"));
        QApplication::processEvents(); // the screen's privileges, applied once it stands
        QVERIFY(!screen->findChild<QPushButton*>(QStringLiteral("qryfind"))->isEnabled());
        QVERIFY(!screen->ADOQuery1->isOpen());
        // Refusing the search also means that the keyword from the search box is not remembered.
        QCOMPARE(count(QStringLiteral("select count(*) from ICHistory")), 0);
    }
    // With it, the search box searches with its trimmed text.
    grant(clerk, QStringLiteral("StockQryFormqryfind"));
    // Signs in anew after the added right, with a fresh main window.
    modal.login(QStringLiteral("clerk"), QStringLiteral("pw"));
    TMainForm main;
    RegisterStockQryScreen();
    QVERIFY(main.DoLogin());
    main.findChild<QLineEdit*>(QStringLiteral("edtkey"))->setText(QStringLiteral(" LM358 "));
    main.BtnfindClick();
    auto* screen = qobject_cast<TStockQryForm*>(screens::existing(QStringLiteral("StockQryForm")));
    QVERIFY(screen);
    QCOMPARE(screen->findChild<QPlainTextEdit*>(QStringLiteral("KeyMemo"))->toPlainText(), QStringLiteral("LM358"));
    // One row without an extra read: a result this small fits into the first page.
    QCOMPARE(screen->ADOQuery1->dataRowCount(), 1);
    QCOMPARE(count(QStringLiteral("select count(*) from ICHistory where QryKeyWord = 'LM358'")), 1);
    // The tab is re-used.
    main.btnstockqryClick();
    // The button in the main window finds the open tab and brings up no second one.
    QCOMPARE(main.Formpage()->count(), 1);
    // Counts for the whole test: the refused search at the beginning was silent as well.
    QVERIFY(boxes.shown().isEmpty());
}

int main(int argc, char** argv)
{
    // Chromium refuses to run as root with its sandbox, and has no GPU here.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    // These variables are read when the web engine starts, so they are set before the application
    // object exists.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt WebEngine needs shared OpenGL contexts, and the attribute has an effect only if it is set
    // before QApplication is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestStockQry test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_stockqry.moc"
