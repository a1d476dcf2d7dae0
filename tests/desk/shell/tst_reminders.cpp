// The reminder box, headless on both back ends: the lines of kinds 3, 4, 5
// and 6 for an ordinary user and an administrator, the due-date rule of
// unpaid orders, an inquiry whose state was never written, ten lines per
// kind at most, opening each kind by the privileges of the normal roads,
// notices gone once opened, and the check box that stops the timer.
#include "core/GlobalUnit.h"
#include "core/bll/NoticeUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/shell/PopupUnit.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/QuoteTestSupport.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/TradingScreens.h"
#include "trading/inquiries/QuoteAgainUnit.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace quotetest;

namespace
{

// Seeds a fresh database with inquiries, orders and notices, signs a user in, and checks what the
// reminder box lists and what opening a line does. The tests share the login globals, the platform
// clock and the screen registry, which init and cleanup set and reset around each test. A test
// seeds its rows, calls signIn, then Requery, and only then reads or opens lines. This constant is
// the "now" of every test, and the due dates are counted from its midnight.
const QDateTime kToday(QDate(2026, 12, 17), QTime(10, 0));

/// The sales tab as the reminders see it: LoadOrder by key.
class SalesTabStandIn : public QWidget
{
    Q_OBJECT
public:
    SalesTabStandIn() { setObjectName(QStringLiteral("Order_QrySellForm")); }
    Q_INVOKABLE void LoadOrder(const QString& guid) { loaded << guid; }
    QStringList loaded;
};

// The key is the code in braces, so order CK1 has the key {CK1}; openingLines relies on this when
// it checks which key reached the sales tab. A null due date is stored as null.
void addOrder(const QString& code, int adder, int payStatus, const QVariant& due)
{
    DataModule1->DBOperate->ExecAnSql(
        QStringLiteral("insert into SalesOrder (SalesOrderGUID, OrderCode, PayStatus, recvmoneydate, AddUserID, "
                       "CreateTime) values (:g, :c, :p, :d, :u, :t)"),
        { { QStringLiteral("g"), QStringLiteral("{%1}").arg(code) }, { QStringLiteral("c"), code },
            { QStringLiteral("p"), payStatus }, { QStringLiteral("d"), due }, { QStringLiteral("u"), adder },
            { QStringLiteral("t"), kToday } });
}

// The inquiry's key goes into both noticeguid and message. QVERIFY in a helper leaves only the
// helper, so a failed insert marks the test as failed while the caller runs on.
void addNotice(int receiver, int kind, const QString& inquiry, const QString& title)
{
    TModelNotice n;
    n.noticeguid = inquiry;
    n.message = inquiry;
    n.title = title;
    n.createtime = kToday;
    n.receuserid = receiver;
    n.noticetype = kind;
    QVERIFY(BllNotice::AddNotice(n));
}

// Gives each line as kind|title. The list is sorted, so the order within the box is not tested and
// expected lists must be written in sorted order.
QStringList titles(const Tnoticeform& box)
{
    QStringList list;
    const MemDataSet& l = box.lines();
    for (int r = 0; r < l.RecordCount(); ++r)
        list << MemDataSet::valueText(l.value(r, l.fieldIndex(QStringLiteral("msgtype")))) + QLatin1Char('|')
                + MemDataSet::valueText(l.value(r, l.fieldIndex(QStringLiteral("title"))));
    list.sort();
    return list;
}

// Finds the row by its title, or gives -1 when there is none, which the tests also use to prove
// that a line is gone. Row numbers can shift once a notice is removed, so look the line up again
// before each opening.
int lineOf(const Tnoticeform& box, const QString& title)
{
    const MemDataSet& l = box.lines();
    for (int r = 0; r < l.RecordCount(); ++r)
        if (MemDataSet::valueText(l.value(r, l.fieldIndex(QStringLiteral("title")))) == title)
            return r;
    return -1;
}

} // namespace

class TestReminders : public QObject
{
    Q_OBJECT

    /// Inquiries, orders and notices for the clerk (user 2) and another
    /// user (3).
    static void addReminders()
    {
        addAccount(QStringLiteral("user2"), QStringLiteral("x"));
        addAccount(QStringLiteral("user3"), QStringLiteral("x"));
        FixedClock clock(kToday);
        addInquiry(QStringLiteral("LM358"), 2);
        addInquiry(QStringLiteral("NE555"), 3);
        // AD620 has a price and appears in neither expected list of lines_data, while XLM358 below
        // has none and is still listed as open.
        addInquiry(QStringLiteral("AD620"), 2, 1, QStringLiteral("1.5"));
        const QString tl431 = addInquiry(QStringLiteral("TL431"), 2);
        // Null is neither 0 nor 1, so a plain comparison in SQL would drop this row; TL431 must be
        // listed as open all the same.
        DataModule1->DBOperate->ExecAnSql(
            QStringLiteral("update QuotePrice set Finished = null where QuotePriceGUID = :g"),
            { { QStringLiteral("g"), tl431 } });
        // Another user's inquiry the clerk quoted last.
        addInquiry(QStringLiteral("XLM358"), 3, 1, QString(), QStringLiteral("C01"), 2);
        // Due dates are whole days: with today the 17th, CK1 falls due on the 19th and is listed,
        // CK2 on the 20th and is not. CK3 has no due date and CK4 has pay status 1, so neither is
        // listed, although CK4 is due sooner than CK1. CK5 is five days overdue but belongs to
        // user 3, so only the administrator sees it.
        const QDateTime midnight(kToday.date(), QTime(0, 0));
        addOrder(QStringLiteral("CK1"), 2, 2, midnight.addDays(2));
        addOrder(QStringLiteral("CK2"), 2, 2, midnight.addDays(3));
        addOrder(QStringLiteral("CK3"), 2, 2, QVariant(QMetaType(QMetaType::QDateTime)));
        addOrder(QStringLiteral("CK4"), 2, 1, midnight.addDays(1));
        addOrder(QStringLiteral("CK5"), 3, 3, midnight.addDays(-5));
        const QString sent
            = value(QStringLiteral("select QuotePriceGUID from QuotePrice where PModel = 'AD620'")).toString();
        // The clerk gets one notice of each kind and user 3 gets one, so a deletion that ignores
        // the receiver or the kind would show in the counts of openingLines.
        addNotice(2, BllNotice::InquirySent, sent, QStringLiteral("用户:user3向你发送询价"));
        addNotice(2, BllNotice::Replied, tl431, QStringLiteral("报价已回复"));
        addNotice(3, BllNotice::InquirySent, tl431, QStringLiteral("用户:user2向你发送询价"));
    }

private slots:
    void initTestCase()
    {
        RegisterTradingScreens();
        RegisterReminders();
    }
    void init()
    {
        ResetLoginGlobals();
        platform::setClock([] { return kToday; });
    }
    // Runs after failed tests too. The screen must be unregistered because openingLines registers
    // a lambda that refers to one of its local variables.
    void cleanup()
    {
        platform::setClock({});
        screens::unregisterScreen(QStringLiteral("Order_QrySellForm"));
    }

    void lines_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("user");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("expected");
        for (DbBackend b : TestDb::backends()) {
            const QByteArray n = SqlDialect::backendName(b).toLatin1() + " ";
            // XLM358 was added by user 3 but is listed because the clerk quoted it last; NE555 has
            // no such tie to the clerk and is left out.
            QTest::newRow(n + "ordinary user: own inquiries and orders, own notices")
                << int(b) << 2 << 0
                << QStringList { "发来询价|用户:user3向你发送询价", "报价回复|报价已回复",
                       "询价未报价|user2添加型号是：LM358", "询价未报价|user2添加型号是：TL431",
                       "询价未报价|user3添加型号是：XLM358", "销售需收款|销售单：CK1" };
            // No notice is addressed to user 1, so the list holds none: an administrator sees
            // everyone's inquiries and orders but not their notices.
            QTest::newRow(n + "administrator: every open inquiry and due order")
                << int(b) << 1 << 1
                << QStringList { "询价未报价|user2添加型号是：LM358", "询价未报价|user2添加型号是：TL431",
                       "询价未报价|user3添加型号是：NE555", "询价未报价|user3添加型号是：XLM358",
                       "销售需收款|销售单：CK1", "销售需收款|销售单：CK5" };
        }
    }
    void lines()
    {
        QFETCH(int, backend);
        QFETCH(int, user);
        QFETCH(int, type);
        QFETCH(QStringList, expected);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        addReminders();
        TradingFixture::signIn(user, QStringLiteral("user%1").arg(user), type);
        Tnoticeform box;
        QVERIFY(box.Requery());
        // The whole list is compared, so a line too many fails as well as a missing one.
        QCOMPARE(titles(box), expected);
    }

    void tenOfEachKind_data() { TestDb::addBackendRows(); }
    void tenOfEachKind()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        for (int i = 0; i < 12; ++i)
            addInquiry(QStringLiteral("P%1").arg(i), 2);
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        Tnoticeform box;
        QVERIFY(box.Requery());
        // Only inquiries were added, so the total equals the count of that one kind: 12 open
        // inquiries give 10 lines.
        QCOMPARE(box.lines().RecordCount(), 10);
    }

    void openingLines_data() { TestDb::addBackendRows(); }
    void openingLines()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        addReminders();
        TradingFixture::signIn(2, QStringLiteral("user2"), 0);
        Tnoticeform box;
        QVERIFY(box.Requery());
        ScriptedAnswerer boxes;
        ModalScript modal;
        const int notices = count(QStringLiteral("select count(*) from NoticeInfo where receuserid = 2"));
        QCOMPARE(notices, 2);
        // Every kind, model and time shows whole in its column, and the
        // columns fit the box.
        box.show();
        QApplication::processEvents();
        QTableView* grid = box.grid();
        int columns = 0;
        for (int c = 0; c < 3; ++c) {
            columns += grid->columnWidth(c);
            for (int r = 0; r < grid->model()->rowCount(); ++r) {
                const QString text = grid->model()->index(r, c).data().toString();
                // The 6 added pixels leave room for the cell's margins; without them a text could
                // fit by its bare width and still be cut off.
                QVERIFY2(grid->fontMetrics().horizontalAdvance(text) + 6 <= grid->columnWidth(c), qPrintable(text));
            }
        }
        // A visible vertical scroll bar narrows the viewport, so its width is added back.
        QVERIFY(columns <= grid->viewport()->width() + grid->verticalScrollBar()->sizeHint().width());

        // Without the inquiry tab's key nothing opens and the notice stays.
        box.openLine(lineOf(box, QStringLiteral("用户:user3向你发送询价")));
        QCOMPARE(boxes.texts().last(), QStringLiteral("您没有使用询报价查询的权限"));
        QCOMPARE(count(QStringLiteral("select count(*) from NoticeInfo where receuserid = 2")), 2);

        // The list is replaced, not extended, and holds no key for the sales tab; the refusal of
        // the kind 5 line further down depends on that.
        CurUserRules = { QStringLiteral("MainFormbtnquoteqry"), QStringLiteral("QuotePriceQryFormbtnmodify") };
        // The quote dialog says which inquiry it answers and opens over the
        // inquiry list (its owner), not over the reminder in its corner.
        QString answers;
        QWidget* owner = nullptr;
        // Answers the dialog in place of a user. The label and the owner are read while the dialog
        // is shown, and Rejected ends it without a quote, so the inquiry stays open.
        modal.on(QStringLiteral("QuoteAgainFrm"), [&](QDialog* dialog) {
            dialog->show();
            answers = dialog->findChild<QLabel*>(QStringLiteral("lblinquiry"))->text();
            owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
            dialog->hide();
            return int(QDialog::Rejected);
        });
        // Kind 3: listed and offered for a quote; nothing changes.
        box.openLine(lineOf(box, QStringLiteral("user2添加型号是：LM358")));
        QCOMPARE(modal.shown(), QStringList { QStringLiteral("QuoteAgainFrm") });
        QVERIFY2(answers.contains(QStringLiteral("LM358")), qPrintable(answers));
        // Windows are compared, since the dialog's parent may be a widget inside the list's
        // window.
        QCOMPARE(owner, screens::existing(QStringLiteral("QuotePriceQryForm"))->window());
        QCOMPARE(count(QStringLiteral("select count(*) from NoticeInfo where receuserid = 2")), 2);
        // Kind 6: the same, and the notice goes.
        box.openLine(lineOf(box, QStringLiteral("用户:user3向你发送询价")));
        QCOMPARE(modal.count(QStringLiteral("QuoteAgainFrm")), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from NoticeInfo where receuserid = 2 and noticetype = 6")), 0);
        QCOMPARE(lineOf(box, QStringLiteral("用户:user3向你发送询价")), -1);
        // Kind 4: only listed, and the notice goes.
        box.openLine(lineOf(box, QStringLiteral("报价已回复")));
        // Still 2, the count from before this opening, so a reply notice brings up no quote
        // dialog.
        QCOMPARE(modal.count(QStringLiteral("QuoteAgainFrm")), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from NoticeInfo where receuserid = 2")), 0);
        // The other user's notice is theirs.
        QCOMPARE(count(QStringLiteral("select count(*) from NoticeInfo")), 1);

        // Kind 5: the sales tab's key, then the tab itself.
        box.openLine(lineOf(box, QStringLiteral("销售单：CK1")));
        QCOMPARE(boxes.texts().last(), QStringLiteral("您没有使用销售管理的权限"));
        CurUserRules << QStringLiteral("MainFormbtnsaleordermanage");
        // Makes sure that no screen answers to the name, so that holding the privilege alone leads
        // to the message about the missing tab.
        screens::unregisterScreen(QStringLiteral("Order_QrySellForm"));
        box.openLine(lineOf(box, QStringLiteral("销售单：CK1")));
        QCOMPARE(boxes.texts().last(), QStringLiteral("销售管理界面尚未安装，暂时不能使用此功能"));
        SalesTabStandIn sales;
        // The factory hands out a stack object, so it is valid only until this method returns.
        screens::registerScreen(QStringLiteral("Order_QrySellForm"), [&] { return &sales; });
        box.openLine(lineOf(box, QStringLiteral("销售单：CK1")));
        QCOMPARE(sales.loaded, QStringList { QStringLiteral("{CK1}") });
        QVERIFY(sales.isVisible());
        // Both forms outlive the calls that opened them and are deleted while the fixture's
        // database still exists.
        delete screens::existing(QStringLiteral("QuotePriceQryForm"));
        delete QuoteAgainFrm;
    }

    void tickAndCheckBox_data() { TestDb::addBackendRows(); }
    void tickAndCheckBox()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        // Nothing to remind of: no box.
        Tnoticeform::popuptimeTimer(nullptr);
        // The first tick creates the box even with nothing to show; it just stays hidden.
        QVERIFY(noticeform);
        QVERIFY(!noticeform->isVisible());
        addInquiry(QStringLiteral("LM358"), 1);
        Tnoticeform::popuptimeTimer(nullptr);
        QVERIFY(noticeform->isVisible());
        QCOMPARE(noticeform->lines().RecordCount(), 1);
        // Ticked, the timer stops until the next login starts it.
        QTimer timer;
        // The test never waits for a timeout, it only asks whether the timer is active, so the
        // length does not matter.
        timer.setInterval(20000);
        timer.start();
        noticeform->setTimer(&timer);
        auto* hide = noticeform->findChild<QCheckBox*>(QStringLiteral("chkhide"));
        hide->click();
        QVERIFY(!timer.isActive());
        // The second click clears the check box, which starts the timer again at once.
        hide->click();
        QVERIFY(timer.isActive());
        // The box holds a pointer to the local timer, so it has to go before the timer does.
        delete noticeform;
    }
};

QTEST_MAIN(TestReminders)
#include "tst_reminders.moc"
