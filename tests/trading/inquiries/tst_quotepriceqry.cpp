// The inquiry tab, headless on both back ends: its filters as a table, the
// own-rows rule of ordinary users, the end day counted whole, deleting
// inquiries (with their quotes and pairs) and single quotes, the quotes
// panel, loadonequote, the hand-over to the sales order entry, and its own
// query errors shown.
#include "controls/ExcelGrid.h"
#include "core/GlobalUnit.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/QuoteTestSupport.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/TradingScreens.h"
#include "trading/inquiries/QuoteAgainUnit.h"
#include "trading/inquiries/QuotePriceListModel.h"
#include "trading/inquiries/QuotePriceQryUnit.h"
#include "trading/orders/Order_AddSellUnit.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace quotetest;

namespace
{

// Each test runs with the clock held at this moment, which init() installs. The end field's
// default of 23:59 and the creation time of three of the inquiries hang on it, so moving it
// changes what the date filter finds.
const QDateTime kToday(QDate(2026, 12, 17), QTime(10, 0));

// One row of the table in addInquiries(). The texts are UTF-8 literals, so they are turned into
// QString with fromUtf8 when the record is filled.
struct Inquiry {
    const char* model;
    const char* brand;
    const char* package;
    const char* year;
    const char* company;
    const char* linkman;
    const char* phone;
    // Stored as AddUserID, and also spelled into the creator's name: 3 becomes "user3", the text
    // the creator filter looks for.
    int adder;
    // Stored as UpdateUserID. It differs from the adder in the XLM358 row alone, which is what
    // lets the clerk see an inquiry made by somebody else.
    int updater;
    // An empty price leaves the inquiry open. The two rows with a price, LM358 and XLM358, are the
    // ones the "quoted" filter expects.
    const char* quote;
    // Stored as Quotetype: 1 is found by the customer filter, 2 by the own-inquiries filter.
    int type;
    QDateTime created;
};

/// The inquiries of the filter table (the clerk is user 2, another user 3).
void addInquiries()
{
    // The values sit close together on purpose. LM358 begins LM3580 but stands inside XLM358,
    // "2025" begins "2025+", and "_0" as typed is found in S_01 alone, while as a LIKE pattern it
    // would match all five codes, C01 through its "C0". A changed value here can empty a filter
    // case of its meaning.
    const Inquiry rows[] = {
        { "LM358", "TI", "SOP8", "2025", "C01", "王五", "0755-88", 2, 2, "1.5", 1, kToday },
        { "LM3580", "ONSEMI", "DIP8", "2024", "S_01", "李四", "021-66", 3, 3, "", 2, kToday },
        { "NE555", "TI", "SOP8", "2025+", "C02", "赵六", "021-77", 2, 2, "", 1, kToday },
        // Another user's inquiry the clerk quoted last.
        { "XLM358", "ADI", "SOT23", "2023", "C03", "钱七", "010-1", 3, 2, "2", 1,
            QDateTime(QDate(2025, 6, 1), QTime(9, 0)) },
        // Made in the last minute of the day.
        { "TL431", "TI", "TO92", "2025", "C04", "孙八", "010-2", 2, 2, "", 1,
            QDateTime(kToday.date(), QTime(23, 59, 30)) },
    };
    for (const Inquiry& i : rows) {
        // The record carries no creation time of its own, so the clock is set to the row's time
        // while that row is added. This puts XLM358 in 2025 and TL431 at 23:59:30.
        FixedClock clock(i.created);
        TModelQuotePrice r;
        r.QuotePriceGUID = NewGuidText();
        r.PModel = QString::fromUtf8(i.model);
        r.PProductor = QString::fromUtf8(i.brand);
        r.PPackage = QString::fromUtf8(i.package);
        r.PProductDate = QString::fromUtf8(i.year);
        r.CompanyCode = QString::fromUtf8(i.company);
        r.Linkman = QString::fromUtf8(i.linkman);
        r.Phone = QString::fromUtf8(i.phone);
        r.PQuantity = 10;
        r.AddUserID = i.adder;
        r.AddUserName = QStringLiteral("user%1").arg(i.adder);
        r.UpdateUserID = i.updater;
        r.QuotePrice = QString::fromUtf8(i.quote);
        r.BaoLinkman = r.AddUserName;
        r.Quotetype = qint16(i.type);
        // QVERIFY in a helper returns from the helper and not from the calling test. A failed
        // insert is recorded as a failure, but the test goes on with fewer rows.
        QVERIFY(BllQuotePrice::AddQuotePrice(r));
    }
    // An inquiry whose state was never written counts as open.
    DataModule1->DBOperate->ExecAnSql(QStringLiteral("update QuotePrice set Finished = null where PModel = 'TL431'"));
}

// Sorted, so that a comparison does not depend on the order of the list; expected lists must be
// written in sorted order too. It counts data rows, because an open quotes panel takes a grid row
// that holds no inquiry.
QStringList listed(TQuotePriceQryForm& form)
{
    QStringList models;
    TQuotePriceListModel* m = form.model();
    for (int r = 0; r < m->dataRowCount(); ++r)
        models << m->fieldText(r, QStringLiteral("PModel"));
    models.sort();
    return models;
}

// Gives the data row, not the grid row, and -1 when the model is not listed. A row number is good
// until the list changes, so look it up again after a search or a deletion.
int rowOf(TQuotePriceQryForm& form, const QString& model)
{
    for (int r = 0; r < form.model()->dataRowCount(); ++r)
        if (form.model()->fieldText(r, QStringLiteral("PModel")) == model)
            return r;
    return -1;
}

// Replaces the selection with whole rows, added in the order given. gridRow() turns the data row
// into a grid row, as the two differ below an open panel. The result of rowOf() is not checked, so
// each model must be listed.
void select(TQuotePriceQryForm& form, const QStringList& models)
{
    QItemSelectionModel* s = form.grid()->selectionModel();
    s->clear();
    for (const QString& m : models)
        s->select(form.model()->index(form.model()->gridRow(rowOf(form, m)), 0),
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

template <typename T> T* part(QWidget* w, const char* name)
{
    return child<T>(w, name);
}

} // namespace

class TestQuotePriceQry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { RegisterTradingScreens(); }
    void init()
    {
        // The signed-in user and CurUserRules are globals that outlive a test. Without the reset,
        // rights given in one test would decide what the next one may do.
        ResetLoginGlobals();
        platform::setClock([] { return kToday; });
    }
    // Qt Test calls this after a failed test too, so the held clock does not stay behind.
    void cleanup() { platform::setClock({}); }

    // One case for each filter on each back end. The numbers are combo box indexes, and index 0 or
    // an empty text leaves a filter off, so a case differs from "everything" just in what it is
    // about.
    void filters_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<bool>("admin");
        // Says what the product text is compared with: 0 the model, 1 the brand, 2 the package, 3
        // the year.
        QTest::addColumn<int>("productType");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("person");
        // 0 lists both states, 1 the quoted inquiries, 2 those not quoted.
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        // Says where the target text is sought: 0 in the company code, 1 in the contact, 2 in the
        // telephone number.
        QTest::addColumn<int>("targetKind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QStringList>("expected");
        // Earlier than any inquiry of the table, so the start date holds nothing back unless a
        // case sets another one.
        const QDate start(2010, 4, 26);
        const QStringList all { "LM358", "LM3580", "NE555", "TL431", "XLM358" };
        for (DbBackend b : TestDb::backends()) {
            // The back end's name goes in front, so the same case keeps a different tag on each
            // back end.
            const QByteArray n = SqlDialect::backendName(b).toLatin1() + " ";
            const int i = int(b);
            QTest::newRow(n + "everything") << i << true << 0 << ""
                                            << "" << 0 << 0 << 0 << "" << start << all;
            // XLM358 contains the text but does not begin with it, so it must stay out. A search
            // for the text anywhere would list three models.
            QTest::newRow(n + "model prefix, any case")
                << i << true << 0 << "lm358"
                << "" << 0 << 0 << 0 << "" << start << QStringList { "LM358", "LM3580" };
            QTest::newRow(n + "brand prefix")
                << i << true << 1 << "T"
                << "" << 0 << 0 << 0 << "" << start << QStringList { "LM358", "NE555", "TL431" };
            QTest::newRow(n + "package prefix") << i << true << 2 << "DIP"
                                                << "" << 0 << 0 << 0 << "" << start << QStringList { "LM3580" };
            // The year is compared whole: NE555 has "2025+" and would come along if this were a
            // prefix search like the three before it.
            QTest::newRow(n + "year exactly") << i << true << 3 << "2025"
                                              << "" << 0 << 0 << 0 << "" << start << QStringList { "LM358", "TL431" };
            // The filter goes by who added the inquiry. XLM358 counts for user3 although user 2
            // was the last to quote it.
            QTest::newRow(n + "creator") << i << true << 0 << ""
                                         << "user3" << 0 << 0 << 0 << "" << start << QStringList { "LM3580", "XLM358" };
            QTest::newRow(n + "quoted") << i << true << 0 << ""
                                        << "" << 1 << 0 << 0 << "" << start << QStringList { "LM358", "XLM358" };
            // TL431 has NULL in Finished. In SQL, NULL = 0 is not true, so a plain comparison with
            // 0 would lose this row.
            QTest::newRow(n + "not quoted, NULL included")
                << i << true << 0 << ""
                << "" << 2 << 0 << 0 << "" << start << QStringList { "LM3580", "NE555", "TL431" };
            QTest::newRow(n + "customer inquiries")
                << i << true << 0 << ""
                << "" << 0 << 1 << 0 << "" << start << QStringList { "LM358", "NE555", "TL431", "XLM358" };
            QTest::newRow(n + "own inquiries") << i << true << 0 << ""
                                               << "" << 0 << 2 << 0 << "" << start << QStringList { "LM3580" };
            // In LIKE an underscore matches any character, so it has to be escaped to be found as
            // typed.
            QTest::newRow(n + "code anywhere, _ as typed")
                << i << true << 0 << ""
                << "" << 0 << 0 << 0 << "_0" << start << QStringList { "LM3580" };
            QTest::newRow(n + "contact anywhere") << i << true << 0 << ""
                                                  << "" << 0 << 0 << 1 << "四" << start << QStringList { "LM3580" };
            // The digits stand at the end of "0755-88", so a prefix search would miss them.
            QTest::newRow(n + "telephone anywhere") << i << true << 0 << ""
                                                    << "" << 0 << 0 << 2 << "88" << start << QStringList { "LM358" };
            // From 2026 on, XLM358 of June 2025 drops out. TL431 was made 30 seconds after the
            // 23:59 shown in the end field and must still be listed.
            QTest::newRow(n + "dates, the end day whole")
                << i << true << 0 << ""
                << "" << 0 << 0 << 0 << "" << QDate(2026, 1, 1) << QStringList { "LM358", "LM3580", "NE555", "TL431" };
            // LM3580 is missing because user 3 both made it and updated it last. XLM358 is listed
            // through its updater alone.
            QTest::newRow(n + "ordinary user: made or quoted last")
                << i << false << 0 << ""
                << "" << 0 << 0 << 0 << "" << start << QStringList { "LM358", "NE555", "TL431", "XLM358" };
        }
    }
    void filters()
    {
        QFETCH(int, backend);
        QFETCH(bool, admin);
        QFETCH(int, productType);
        QFETCH(QString, product);
        QFETCH(QString, person);
        QFETCH(int, status);
        QFETCH(int, kind);
        QFETCH(int, targetKind);
        QFETCH(QString, target);
        QFETCH(QDate, from);
        QFETCH(QStringList, expected);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        // This is the test that picks a name in the creator box, and it adds the accounts before
        // the form is made, so that user3 can be found there.
        addAccount(QStringLiteral("user2"), QStringLiteral("x"));
        addAccount(QStringLiteral("user3"), QStringLiteral("x"));
        addInquiries();
        TradingFixture::signIn(2, QStringLiteral("user2"), admin ? 1 : 0);
        TQuotePriceQryForm form;
        form.show();
        // Showing the form does not search: the count stays 0 until the find button is used.
        QCOMPARE(part<QLabel>(&form, "lblcount")->text(), QStringLiteral("记录条数:0"));
        part<QComboBox>(&form, "ProductType")->setCurrentIndex(productType);
        edit(&form, "edtProductor")->setText(product);
        auto* creators = part<QComboBox>(&form, "cbbperson");
        QCOMPARE(creators->itemText(0), QStringLiteral("全部"));
        // With no name the box keeps its first entry, which stands for everybody.
        if (!person.isEmpty())
            creators->setCurrentIndex(creators->findText(person));
        part<QComboBox>(&form, "cbbstatus")->setCurrentIndex(status);
        part<QComboBox>(&form, "cbbquotetype")->setCurrentIndex(kind);
        part<QComboBox>(&form, "cbbquote")->setCurrentIndex(targetKind);
        edit(&form, "EdtQuoteTarget")->setText(target);
        part<QDateTimeEdit>(&form, "datetime1")->setDate(from);
        // The end field is left at its default and holds no seconds, which is why the end day
        // needs the special treatment checked by the dates case.
        QCOMPARE(part<QDateTimeEdit>(&form, "datetime2")->dateTime(), QDateTime(kToday.date(), QTime(23, 59)));
        // Created before the search, so that a message box is answered and recorded instead of
        // waiting for a user in a headless run.
        ScriptedAnswerer boxes;
        form.BtnFindClick();
        QCOMPARE(listed(form), expected);
        QCOMPARE(part<QLabel>(&form, "lblcount")->text(), QStringLiteral("记录条数:%1").arg(expected.size()));
        // Each case of the table expects at least one row, so a message here would be wrong.
        QVERIFY(boxes.texts().isEmpty());

        // Nothing found: said so.
        edit(&form, "edtProductor")->setText(QStringLiteral("ZZZ"));
        // Back to the model, which no inquiry begins with ZZZ. The other filters keep their
        // values, since they can only narrow the result further.
        part<QComboBox>(&form, "ProductType")->setCurrentIndex(0);
        form.BtnFindClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("没有符合条件的记录") });
        QCOMPARE(part<QLabel>(&form, "lblcount")->text(), QStringLiteral("记录条数:0"));
    }

    void listShowsStateAndPanels_data() { TestDb::addBackendRows(); }
    void listShowsStateAndPanels()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        addInquiries();
        TradingFixture::signIn(2, QStringLiteral("user2"), 0);
        TQuotePriceQryForm form;
        form.show();
        form.BtnFindClick();
        TQuotePriceListModel* m = form.model();
        // Both are data rows and stay valid through this test, as the list is not searched again.
        // toggleDetails() takes data rows as well.
        const int quoted = rowOf(form, QStringLiteral("LM358"));
        const int open = rowOf(form, QStringLiteral("TL431"));
        QCOMPARE(m->data(m->index(quoted, 0)).toString(), QStringLiteral("已完成"));
        QCOMPARE(m->data(m->index(open, 0)).toString(), QStringLiteral("未完成"));
        QCOMPARE(m->data(m->index(open, 1), Qt::BackgroundRole).value<QColor>(), QColor(0xFF, 0x80, 0x80));
        // An open inquiry has no quotes to show; a quoted one does.
        form.toggleDetails(open);
        // -1 means that no panel is open.
        QCOMPARE(m->expandedRow(), -1);
        form.toggleDetails(quoted);
        QCOMPARE(m->expandedRow(), quoted);
        QVERIFY(form.detailgrid());
        // The one quote is the price of 1.5 that was stored together with the inquiry.
        QCOMPARE(form.quotes().RecordCount(), 1);
        // The open panel takes a grid row of its own: the clerk sees four inquiries, so the grid
        // has five rows.
        QCOMPARE(m->rowCount(), m->dataRowCount() + 1);
        // The grid row right under the quoted inquiry is the panel's and maps to no inquiry. Code
        // that turns grid rows into data rows must expect -1.
        QCOMPARE(m->dataRow(quoted + 1), -1);
        form.toggleDetails(quoted);
        QCOMPARE(m->expandedRow(), -1);
    }

    // A search of more rows than a page shows the first page at once and
    // counts the rows at the next turn of the event loop; the rows and the
    // label follow the count, and a new search drops a count not yet made.
    void largeListCountedAfterFirstRows_data() { TestDb::addBackendRows(); }
    void largeListCountedAfterFirstRows()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        // Two full pages and part of a third, so that the paging has to cross page borders and end
        // in the middle of a page.
        const int total = TQuotePriceListModel::kPageRows * 2 + 50;
        DbQuery add(f.pool().GetConn());
        // One statement makes all the rows: n starts at 1 and grows while it is below the total,
        // giving M1 up to M followed by the total. All rows share one creation time, so ordering
        // by time alone would not settle which page a row belongs to.
        add.setSQL(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < :total) "
            "insert into QuotePrice (QuotePriceGUID, PModel, AddUserID, AddUserName, UpdateUserID, CreateTime, "
            "Finished) select '{Q' || i || '}', 'M' || i, 1, 'admin', 1, :t, 0 from n"));
        add.setParams({ { QStringLiteral("total"), total }, { QStringLiteral("t"), kToday } });
        QCOMPARE(add.ExecSQL(), total);
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        TQuotePriceQryForm form;
        form.show();
        TQuotePriceListModel* m = form.model();
        auto* label = part<QLabel>(&form, "lblcount");
        form.BtnFindClick();
        // Must be checked before the event loop runs again, as the count is made at its next turn.
        // Anything that handles events between the click and this line would break the test.
        QVERIFY(m->counting());
        QCOMPARE(m->dataRowCount(), int(TQuotePriceListModel::kPageRows));
        // The label still shows the value from before the search, not the size of the first page.
        QCOMPARE(label->text(), QStringLiteral("记录条数:0"));
        // QTRY_VERIFY runs the event loop while it waits, and that is what lets the count happen.
        QTRY_VERIFY(!m->counting());
        QCOMPARE(m->dataRowCount(), total);
        QCOMPARE(m->rowCount(), total);
        QCOMPARE(label->text(), QStringLiteral("记录条数:%1").arg(total));
        // Reading each row makes the model bring in the later pages. A row delivered twice, or an
        // empty one repeated, would leave fewer different keys than rows.
        QSet<QString> keys;
        for (int r = 0; r < total; ++r)
            keys.insert(m->fieldText(r, QStringLiteral("QuotePriceGUID")));
        QCOMPARE(keys.size(), total);
        // Two searches in a row: the first one's count is never made.
        form.BtnFindClick();
        QVERIFY(m->counting());
        form.BtnFindClick();
        QTRY_VERIFY(!m->counting());
        QCOMPARE(m->dataRowCount(), total);
        QCOMPARE(label->text(), QStringLiteral("记录条数:%1").arg(total));
        // Fewer rows than a page: counted at once.
        edit(&form, "edtProductor")->setText(QStringLiteral("M10"));
        form.BtnFindClick();
        QVERIFY(!m->counting());
        QCOMPARE(label->text(), QStringLiteral("记录条数:11"));
    }

    void deletingInquiries_data() { TestDb::addBackendRows(); }
    void deletingInquiries()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        addInquiries();
        // Read before the deletion, because afterwards the key could no longer be looked up to
        // search for leftover quotes.
        const QString lm358
            = value(QStringLiteral("select QuotePriceGUID from QuotePrice where PModel = 'LM358'")).toString();
        TmodelQuotePaire pair;
        pair.QuoteDuiGUID = NewGuidText();
        pair.QuotePriceGUID = lm358;
        pair.PModel = QStringLiteral("LM358");
        QVERIFY(BllQuotePrice::AddQuotePaire(pair));
        TradingFixture::signIn(2, QStringLiteral("user2"), 0);
        TQuotePriceQryForm form;
        form.show();
        form.BtnFindClick();
        ScriptedAnswerer boxes;
        // Another user's inquiry among the selected: none goes.
        select(form, { QStringLiteral("LM358"), QStringLiteral("XLM358") });
        form.BtnDelClick();
        QCOMPARE(boxes.texts().last(), QStringLiteral("只能删除自己添加的询报价记录"));
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 5);
        // Cancelled: none goes.
        select(form, { QStringLiteral("LM358") });
        // The queued answer serves the next box. The later deletions queue nothing and go through,
        // so an unscripted question is answered with yes.
        boxes.queue(QMessageBox::Cancel);
        form.BtnDelClick();
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 5);
        // Own inquiries go with their quotes and pairs.
        select(form, { QStringLiteral("NE555"), QStringLiteral("LM358") });
        // Drops the texts recorded so far, so that the exact comparison below proves a single
        // question for two inquiries.
        boxes.clear();
        form.BtnDelClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("确定要删除该询价及它的所有报价记录吗？") });
        QCOMPARE(listed(form), (QStringList { QStringLiteral("TL431"), QStringLiteral("XLM358") }));
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice where PModel in ('LM358', 'NE555')")), 0);
        // Counted by the key of LM358, since the quote of XLM358 is still in the table at this
        // point.
        QCOMPARE(count(QStringLiteral("select count(*) from QuoteBao where QuotePriceGUID = :g"),
                     { { QStringLiteral("g"), lm358 } }),
            0);
        // The pair added above was the only one, so the whole table must be empty.
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePriceDui")), 0);
        // One log entry is written for each deleted inquiry, not one for each click: two inquiries
        // give two entries.
        QCOMPARE(count(QStringLiteral("select count(*) from OperationLog where OperateName = "
                                      "'询报价查询窗体--删除询报价记录' and OperateType = 3")),
            2);
        // An administrator deletes anybody's.
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        select(form, { QStringLiteral("XLM358") });
        form.BtnDelClick();
        // LM3580 is still in the database, but the clerk's search had not listed it. It stays out
        // although an administrator is now signed in.
        QCOMPARE(listed(form), QStringList { QStringLiteral("TL431") });
    }

    void deletingQuotes_data() { TestDb::addBackendRows(); }
    void deletingQuotes()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        addInquiries();
        // XLM358 (user 3's) has user 3's first quote; the clerk adds one.
        const QString guid
            = value(QStringLiteral("select QuotePriceGUID from QuotePrice where PModel = 'XLM358'")).toString();
        // Together with the price stored by addInquiries() this makes two quotes by two users,
        // which the ownership check needs.
        QCOMPARE(BllQuotePrice::AddQuoteFinished(guid, QStringLiteral("OWN"), QStringLiteral("user2"), QString(),
                     QStringLiteral("1.9"), QString(), QStringLiteral("user2"), 2),
            BllQuotePrice::QuoteOutcome::Stored);
        TradingFixture::signIn(2, QStringLiteral("user2"), 0);
        TQuotePriceQryForm form;
        form.show();
        form.BtnFindClick();
        form.toggleDetails(rowOf(form, QStringLiteral("XLM358")));
        QCOMPARE(form.quotes().RecordCount(), 2);
        QVERIFY(form.detailgrid()->findChildren<QToolButton*>(QStringLiteral("btndelquote")).size() == 2);
        // Finds a quote by who added it, so that the test does not rely on the order of the quotes
        // in the panel.
        const auto quoteRow = [&form](int adder) {
            for (int r = 0; r < form.quotes().RecordCount(); ++r)
                if (MemDataSet::toInteger(form.quotes().value(r, form.quotes().fieldIndex(QStringLiteral("AddUserID"))))
                    == adder)
                    return r;
            return -1;
        };
        ScriptedAnswerer boxes;
        // The refusal comes instead of the question. That this quote survived is shown by the
        // count of 1 after the next click; with both deleted it would be 0.
        form.detailgridColumns6EditButtons0Click(quoteRow(3));
        QCOMPARE(boxes.texts().last(), QStringLiteral("只能删除自己的报价！"));
        form.detailgridColumns6EditButtons0Click(quoteRow(2));
        QCOMPARE(boxes.texts().last(), QStringLiteral("确定要删除该报价吗？"));
        QCOMPARE(form.quotes().RecordCount(), 1);
        const SqlParams key { { QStringLiteral("g"), guid } };
        // One quote is left, so the inquiry stays finished. count() reads a single number, here
        // the field itself.
        QCOMPARE(count(QStringLiteral("select Finished from QuotePrice where QuotePriceGUID = :g"), key), 1);
        // The last quote gone, the inquiry is open again.
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        // Row 0 is now user 3's quote, the only one left, and an administrator may delete it.
        form.detailgridColumns6EditButtons0Click(0);
        QCOMPARE(form.quotes().RecordCount(), 0);
        QCOMPARE(count(QStringLiteral("select Finished from QuotePrice where QuotePriceGUID = :g"), key), 0);
    }

    void quoteRemarkBesideItsButton()
    {
        // Drawn on the screen: the layout is the same on either back end.
        TradingFixture f { DbBackend::SQLite };
        REQUIRE_FIXTURE(f);
        addInquiries();
        const QString guid
            = value(QStringLiteral("select QuotePriceGUID from QuotePrice where PModel = 'XLM358'")).toString();
        const QString remark = QStringLiteral("含税现货, 三天内交货");
        QCOMPARE(BllQuotePrice::AddQuoteFinished(guid, QStringLiteral("OWN"), QStringLiteral("user2"), QString(),
                     QStringLiteral("1.9"), remark, QStringLiteral("user2"), 2),
            BllQuotePrice::QuoteOutcome::Stored);
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        TQuotePriceQryForm form;
        // A set size gives the panel a known width to share out. In a much narrower window the
        // remark might not fit for reasons that are not the layout's.
        form.resize(1366, 700);
        form.show();
        // Positions and sizes mean something only after the window has been shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.BtnFindClick();
        form.toggleDetails(rowOf(form, QStringLiteral("XLM358")));
        QVERIFY(form.detailgrid());
        // The panel's widgets are made by toggleDetails(), so their layout needs another round of
        // events before it is measured.
        QApplication::processEvents();
        const QList<QToolButton*> buttons
            = form.detailgrid()->findChildren<QToolButton*>(QStringLiteral("btndelquote"));
        QCOMPARE(buttons.size(), 2);
        // Without this flag the test would pass unnoticed if no label carried the long remark,
        // because the checks inside the branch would never run.
        bool longOneSeen = false;
        for (QToolButton* button : buttons) {
            // The remark's label is looked up from the widget that holds the button, so each
            // button is compared with the remark of its own quote.
            auto* label = button->parentWidget()->findChild<QLabel*>();
            QVERIFY(label && button->isVisible());
            QVERIFY2(!label->geometry().intersects(button->geometry()),
                qPrintable(QStringLiteral("remark %1 wide, button at %2").arg(label->width()).arg(button->x())));
            // A shortened label would no longer have the full remark as its text but could still
            // have it as its tooltip. Accepting either finds the label; the next check then
            // demands the full text.
            if (label->toolTip() == remark || label->text() == remark) {
                longOneSeen = true;
                // The whole remark, not cut.
                QCOMPARE(label->text(), remark);
                // A QLabel keeps its full text even when it is too narrow to draw it, so the width
                // is measured as well.
                QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(remark),
                    qPrintable(QStringLiteral("%1 for %2")
                                   .arg(label->contentsRect().width())
                                   .arg(label->fontMetrics().horizontalAdvance(remark))));
            }
        }
        QVERIFY(longOneSeen);
    }

    void loadOneAndQuote_data() { TestDb::addBackendRows(); }
    void loadOneAndQuote()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        addInquiries();
        // User 3 made this inquiry and updated it last, so the clerk's own search would not list
        // it. That makes it the right one to show that loadonequote() goes past the own-rows rule.
        const QString other
            = value(QStringLiteral("select QuotePriceGUID from QuotePrice where PModel = 'LM3580'")).toString();
        TradingFixture::signIn(2, QStringLiteral("user2"), 0);
        TQuotePriceQryForm form;
        form.show();
        ModalScript modal;
        ScriptedAnswerer boxes;
        // Listed whoever made it; only shown.
        QVERIFY(QMetaObject::invokeMethod(&form, "loadonequote", Q_ARG(QString, other), Q_ARG(bool, true)));
        QCOMPARE(listed(form), QStringList { QStringLiteral("LM3580") });
        QCOMPARE(part<QLabel>(&form, "lblcount")->text(), QStringLiteral("记录条数:1"));
        QCOMPARE(modal.shown(), QStringList());
        // To be quoted: by who may quote.
        form.loadonequote(other, false);
        QCOMPARE(boxes.texts().last(), QStringLiteral("您没有报价的权限，只能查看该询价"));
        QCOMPARE(modal.shown(), QStringList());
        // The right is given after the form was made and counts at once, so it is read at each
        // call.
        CurUserRules = { QStringLiteral("QuotePriceQryFormbtnmodify") };
        form.loadonequote(other, false);
        QCOMPARE(modal.shown(), QStringList { QStringLiteral("QuoteAgainFrm") });
        // The dialog takes over the kind of the loaded inquiry, which is 2 for LM3580.
        QCOMPARE(QuoteAgainFrm->quotetype, qint16(2));
        QCOMPARE(QuoteAgainFrm->quotepriceGuid, other);
        // The dialog is still there when loadonequote() returns, so the test has to close it
        // itself.
        QuoteAgainFrm->reject();
    }

    void salesOrderFromInquiries_data() { TestDb::addBackendRows(); }
    void salesOrderFromInquiries()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        addInquiries();
        // The first selected inquiry has no company code.
        f.pool().ExecAnSql(QStringLiteral("update QuotePrice set CompanyCode = '' where PModel = 'NE555'"));
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        TQuotePriceQryForm form;
        form.show();
        form.BtnFindClick();
        // The order matters: the rows of the sales order are expected as NE555, then XLM358.
        select(form, { QStringLiteral("NE555"), QStringLiteral("XLM358"), QStringLiteral("LM358") });
        ModalScript modal;
        form.btnsellorderClick();
        QCOMPARE(modal.shown(), QStringList { QStringLiteral("Order_AddSellForm") });
        TExcelGrid* g = Order_AddSellForm->grid();
        QCOMPARE(g->RowCount(), 3);
        // Cells() takes the column first and the row second, so these lines read along the first
        // row.
        QCOMPARE(g->Cells(0, 0), QStringLiteral("NE555"));
        QCOMPARE(g->Cells(1, 0), QStringLiteral("TI"));
        QCOMPARE(g->Cells(6, 0), QStringLiteral("0"));
        QCOMPARE(g->Cells(7, 0), QStringLiteral("10"));
        QCOMPARE(g->Cells(0, 1), QStringLiteral("XLM358"));
        // The code comes from the first selected inquiry that has one: NE555 is empty, so XLM358
        // gives C03, and the C01 of LM358 is not used.
        QCOMPARE(edit(Order_AddSellForm, "EdtCode")->text(), QStringLiteral("C03"));
        QCOMPARE(logTexts().last(), QStringLiteral("执行询报价窗口的生成销售单"));
        // The inquiries themselves stay as they were.
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 5);
        // The window outlives the button click and is reached through a global, so the test
        // deletes it.
        delete Order_AddSellForm;
    }

    void layoutKept_data() { TestDb::addBackendRows(); }
    void layoutKept()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        {
            // The inner block destroys this form before the next one is made, so the second can
            // know the layout only from what was saved.
            TQuotePriceQryForm form;
            form.show();
            QHeaderView* header = form.grid()->horizontalHeader();
            // moveSection() works with visual positions, so the logical column has to be turned
            // into one first.
            header->moveSection(header->visualIndex(TQuotePriceListModel::ColPModel), 0);
            form.grid()->setColumnWidth(TQuotePriceListModel::ColRemark, 333);
            // Raises the header's signal directly, with the same effect on the sorting as a click
            // by the user.
            header->sectionClicked(TQuotePriceListModel::ColPQuantity);
        }
        TQuotePriceQryForm again;
        again.show();
        QHeaderView* header = again.grid()->horizontalHeader();
        QCOMPARE(header->visualIndex(TQuotePriceListModel::ColPModel), 0);
        QCOMPARE(again.grid()->columnWidth(TQuotePriceListModel::ColRemark), 333);
        QCOMPARE(again.model()->sortColumn(), int(TQuotePriceListModel::ColPQuantity));
        // Put back for the other tests.
        header->moveSection(0, header->visualIndex(TQuotePriceListModel::ColPModel) + 1);
        again.model()->sortByColumn(-1, Qt::AscendingOrder);
    }

    void ownQueryErrorsShown_data() { TestDb::addBackendRows(); }
    void ownQueryErrorsShown()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        TQuotePriceQryForm form;
        form.show();
        // Renaming the table makes the search fail on a working connection and keeps the rows. It
        // is done after the form is shown, so that the search is what meets the error.
        QVERIFY(f.pool().ExecAnSql(QStringLiteral("alter table QuotePrice rename to QuotePriceAway")) >= 0);
        ScriptedAnswerer boxes;
        form.BtnFindClick();
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("错误"));
        // Only the beginning is compared, because the text after it comes from the back end and
        // differs between the two.
        QVERIFY(boxes.texts().first().startsWith(QStringLiteral("查询询报价失败：")));
        QVERIFY(!form.model()->isOpen());
        QCOMPARE(part<QLabel>(&form, "lblcount")->text(), QStringLiteral("记录条数:0"));
        QVERIFY(f.pool().ExecAnSql(QStringLiteral("alter table QuotePriceAway rename to QuotePrice")) >= 0);
    }
};

// QTEST_MAIN creates the QApplication that the widgets need. The .moc file has to be included
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestQuotePriceQry)
#include "tst_quotepriceqry.moc"
