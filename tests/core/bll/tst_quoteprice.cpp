// Inquiries, quotes and pairs on both back ends: storing an inquiry with or
// without its first quote, widths and rounding, more quotes, the inquiry with
// its pairs as one batch, reading and rewriting them, deleting, and readers
// that raise when their query fails.
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/bll/QuotePriceUnit.h"
#include "core/db/DBModal.h"
#include "core/db/UpdateDataBase.h"
#include "platform/Clock.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QTest>

namespace
{
// Drives the BllQuotePrice functions against a real database and judges them by reading back rows,
// counts and return values. Each test builds a Fixture for the back end of its data row, then must
// pass REQUIRE_DB before touching module, which stays null when the database is not available. The
// helpers inquiry() and paire() build records that the database accepts, and a test spoils one
// field to choose the step that fails. The logged-in user and the clock are process-wide, so the
// destructor resets both for the next row.
struct Fixture {
    explicit Fixture(DbBackend backend)
        : db(backend)
    {
        // Leaves module null and the login globals untouched; the destructor does not need either.
        if (!db.ok())
            return;
        module = db.connect();
        TestDb::upgrade(*module->ADOConnection1);
        // These values differ from the user 9 that tests pass to AddAgainQuote, so a check of
        // UpdateUserID tells which source a stamp came from.
        CurUserID = 3;
        CurUserName = QStringLiteral("zhang");
        CurUserType = 0;
    }
    ~Fixture()
    {
        // A clock set by a test may refer to that test's local variables, so it is removed before
        // anything else here can ask for the time.
        platform::setClock({});
        ResetLoginGlobals();
    }
    int count(const QString& sql, const SqlParams& params = {})
    {
        return TestDb::count(*module->DBOperate, sql, params);
    }
    TestDb db;
    // Declared after db so that it is destroyed first: the connection goes before the database it
    // uses.
    std::unique_ptr<TDataModule1> module;
};

// Without a second argument the inquiry carries no quote text, so storing it adds no row to
// QuoteBao. Finished is left alone, because the stored value is worked out from the quote.
TModelQuotePrice inquiry(const QString& guid, const QString& quote = {})
{
    TModelQuotePrice v;
    v.QuotePriceGUID = guid;
    v.PModel = QStringLiteral("LM358");
    v.PProductor = QStringLiteral("TI");
    v.PQuantity = 100;
    v.CompanyCode = QStringLiteral("C01");
    v.Linkman = QStringLiteral("王经理");
    v.ExpectPrice = QStringLiteral("0.5");
    v.QuotePrice = quote;
    v.AddUserID = 3;
    v.AddUserName = QStringLiteral("zhang");
    v.Baocmpcode = QStringLiteral("OWN");
    v.BaoLinkman = QStringLiteral("zhang");
    v.Baophone = QStringLiteral("0755-8");
    v.Huoqi = QStringLiteral("现货");
    v.Quotetype = 1;
    return v;
}

// Quantity and cost price carry one decimal more than is stored, so every pair read back also
// exercises rounding. The user and time fields stay unset for the storing code to fill.
TmodelQuotePaire paire(const QString& guid, const QString& inquiryGuid)
{
    TmodelQuotePaire p;
    p.QuoteDuiGUID = guid;
    p.QuotePriceGUID = inquiryGuid;
    p.PModel = QStringLiteral("LM358DR");
    p.PQuantity = 10.555;
    p.PCostPrice = 0.12345;
    p.PPrice = 0.2;
    return p;
}
} // namespace

// Qt Test runs each slot once per row of the slot with the same name plus _data. The exact row
// counts in the tests rely on every Fixture starting with empty quote tables.
class TestQuotePrice : public QObject
{
    Q_OBJECT

private slots:
    void addInquiry_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("quote");
        QTest::addColumn<int>("finished");
        for (DbBackend b : TestDb::backends()) {
            const QString n = SqlDialect::backendName(b) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "no quote")) << int(b) << QString() << 0;
            // Spaces alone count as no quote: Finished stays 0 and no quote row is written.
            QTest::newRow(qPrintable(n + "blank quote")) << int(b) << QStringLiteral("  ") << 0;
            QTest::newRow(qPrintable(n + "quoted")) << int(b) << QStringLiteral("0.48") << 1;
        }
    }
    void addInquiry()
    {
        QFETCH(QString, quote);
        QFETCH(int, finished);
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        QDateTime now(QDate(2024, 7, 1), QTime(9, 0, 0));
        // Every reading is 1 ms later than the last, starting at 09:00:00.001. Code that read the
        // clock once for the record and again for the row would store a time that differs from the
        // one in v.
        platform::setClock([&now] {
            now = now.addMSecs(1);
            return now;
        });

        TModelQuotePrice v = inquiry(QStringLiteral("{Q1}"), quote);
        v.PModel = QString(60, QLatin1Char('M'));
        // A non-ASCII character shows that the limit counts characters and not bytes: 120 go in
        // and 100 come back, though each takes three bytes in UTF-8.
        v.PMemo = QString(120, QChar(0x5907));
        v.PQuantity = 12.346;
        // A value that is neither 0 nor 1, to show that the caller's Finished is ignored and
        // replaced according to the quote text.
        v.Finished = 7;
        QVERIFY(BllQuotePrice::AddQuotePrice(v));
        // The cut to the column width is made in the caller's record too, so v matches what was
        // stored.
        QCOMPARE(v.PModel.size(), 50);
        QCOMPARE(int(v.Finished), finished);

        const TmodelQuotePriceEx s = BllQuotePrice::GetQuotePriceEX(QStringLiteral("{Q1}"));
        QCOMPARE(s.PModel, QString(50, QLatin1Char('M')));
        QCOMPARE(s.PMemo, QString(100, QChar(0x5907)));
        // Quantities are kept to two decimals: 12.346 becomes 12.35.
        QCOMPARE(s.PQuantity, 12.35);
        QCOMPARE(int(s.Finished), finished);
        QCOMPARE(s.Huoqi, QStringLiteral("现货"));
        QCOMPARE(int(s.Quotetype), 1);
        QVERIFY(s.QuotePrice.isEmpty()); // the quote goes to its own table
        QCOMPARE(s.CreateTime, v.CreateTime);
        QCOMPARE(s.UpdateTime, v.UpdateTime);
        QVERIFY(s.pairlist.isEmpty());

        // Finished doubles as the expected row count: 0 without a quote, 1 with one.
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuoteBao")), finished);
        if (finished) {
            auto q = f.module->DBOperate->OpenDataset(QStringLiteral("select * from QuoteBao"));
            QCOMPARE(q->AsString(QStringLiteral("QuotePriceGUID")), QStringLiteral("{Q1}"));
            QCOMPARE(q->AsString(QStringLiteral("BaoCmpCode")), QStringLiteral("OWN"));
            QCOMPARE(q->AsString(QStringLiteral("BaoPhone")), QStringLiteral("0755-8"));
            QCOMPARE(q->AsString(QStringLiteral("QuotePrice")), QStringLiteral("0.48"));
            // The quote row carries the inquiry's own time stamp; under the ticking clock a
            // separate reading would not be equal.
            QCOMPARE(q->AsDateTime(QStringLiteral("AddTime")), v.UpdateTime);
            q->Close();
        }
    }

    void quotesAndList_data() { TestDb::addBackendRows(); }
    void quotesAndList()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        // The second fails (expected price wider than its column); the
        // others are stored.
        QList<TModelQuotePrice> list { inquiry(QStringLiteral("{A}")), inquiry(QStringLiteral("{B}")),
            inquiry(QStringLiteral("{C}")) };
        // Prices held as text are refused when too long, at 21 characters here, whereas the 30
        // characters of Huoqi below are cut to 20 and stored.
        list[1].ExpectPrice = QString(21, QLatin1Char('9'));
        list[2].Huoqi = QString(30, QLatin1Char('h'));
        // True does not mean that the whole list was stored: {B} is left out and the result is
        // still true. A caller who needs to know must check each key.
        QVERIFY(BllQuotePrice::AddQuotePriceList(list));
        QVERIFY(BllQuotePrice::ExistsByGuid(QStringLiteral("{A}")));
        QVERIFY(!BllQuotePrice::ExistsByGuid(QStringLiteral("{B}")));
        QCOMPARE(BllQuotePrice::GetQuotePriceEX(QStringLiteral("{C}")).Huoqi, QString(20, QLatin1Char('h')));

        // More quotes, also for an inquiry that does not exist.
        QVERIFY(BllQuotePrice::AddAgainQuote(QStringLiteral("{A}"), QStringLiteral("S01"), QStringLiteral("李"),
            QStringLiteral("1"), QStringLiteral("0.3"), QStringLiteral("含税"), QStringLiteral("li"), 9));
        // The quote is stored without checking that its inquiry exists, so the count of 2 is one
        // row for {A} and one for {NONE}.
        QVERIFY(BllQuotePrice::AddAgainQuote(QStringLiteral("{NONE}"), {}, {}, {}, QStringLiteral("1"), {}, {}, 9));
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuoteBao")), 2);
        TmodelQuotePriceEx a = BllQuotePrice::GetQuotePriceEX(QStringLiteral("{A}"));
        // The stamp takes the user id passed in, 9, and not CurUserID, which is 3.
        QCOMPARE(a.UpdateUserID, 9);
        // A further quote does not mark the inquiry as quoted; SetQuoteFinished has to be called
        // for that.
        QCOMPARE(int(a.Finished), 0);
        QVERIFY(BllQuotePrice::SetQuoteFinished(QStringLiteral("{A}")));
        QCOMPARE(int(BllQuotePrice::GetQuotePriceEX(QStringLiteral("{A}")).Finished), 1);
        QVERIFY(BllQuotePrice::DeleteAllQuote(QStringLiteral("{A}")));
        // The row left is the one for {NONE}: only quotes of the given inquiry are deleted.
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuoteBao")), 1);

        // Rewrite: stamped, finished from its quote text.
        a.QuotePrice = QStringLiteral("0.29");
        // The copy in a was read before SetQuoteFinished, so its Finished is still 0. The 1 read
        // back below therefore comes from the quote text, not from the copy.
        a.PModel = QStringLiteral("LM358P");
        QVERIFY(BllQuotePrice::UpdateQuotePrice(a));
        TmodelQuotePriceEx again = BllQuotePrice::GetQuotePriceEX(QStringLiteral("{A}"));
        QCOMPARE(again.PModel, QStringLiteral("LM358P"));
        // Unlike AddQuotePrice, after which this field reads back empty, a rewrite keeps the quote
        // text with the inquiry.
        QCOMPARE(again.QuotePrice, QStringLiteral("0.29"));
        QCOMPARE(int(again.Finished), 1);
        // A rewrite stamps the logged-in user, replacing the 9 left by AddAgainQuote.
        QCOMPARE(again.UpdateUserID, 3);

        const auto listed = BllQuotePrice::GetQuotePriceEXList(
            QStringLiteral("PModel like :m"), { { QStringLiteral("m"), QStringLiteral("lm358%") } });
        // The lower-case pattern finds LM358P of {A} and LM358 of {C}, so the match must ignore
        // case on both back ends.
        QCOMPARE(listed.size(), 2);
        // An empty condition selects every inquiry; {B} was never stored, which leaves two.
        QCOMPARE(BllQuotePrice::GetQuotePriceEXList(QString()).size(), 2);
        QVERIFY(BllQuotePrice::Exists(again.QuotePriceID));
        // Inquiries can be deleted by QuotePriceID, as here, or by GUID, as {C} is below. Deleting
        // {A} again by GUID returns false because no row is left.
        QVERIFY(BllQuotePrice::DelQuotePrice(again.QuotePriceID));
        QVERIFY(!BllQuotePrice::Exists(again.QuotePriceID));
        QVERIFY(!BllQuotePrice::DelQuotePrice(QStringLiteral("{A}")));
        QVERIFY(BllQuotePrice::DelQuotePrice(QStringLiteral("{C}")));
    }

    // A quote the database refuses (wider than its column) is reported,
    // and what was stored with it goes too: no inquiry marked quoted
    // without its quote, no inquiry stamped for a quote that is not there.
    void refusedQuote_data() { TestDb::addBackendRows(); }
    void refusedQuote()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        const QString tooWide(21, QLatin1Char('9'));

        TModelQuotePrice v = inquiry(QStringLiteral("{R1}"), tooWide);
        // The inquiry row itself is acceptable and only its quote is refused, so a missing {R1}
        // shows that both are written in one transaction.
        QVERIFY(!BllQuotePrice::AddQuotePrice(v));
        QVERIFY(!BllQuotePrice::ExistsByGuid(QStringLiteral("{R1}")));
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuoteBao")), 0);
        // A transaction left open would take in whatever the connection runs next, so the failure
        // path has to end it.
        QVERIFY(!f.module->DBOperate->GetConn()->InTransaction());

        // In a list the others are still stored.
        QList<TModelQuotePrice> list { inquiry(QStringLiteral("{R2}"), QStringLiteral("1.5")),
            inquiry(QStringLiteral("{R3}"), tooWide) };
        // Each inquiry of a list stands or falls with its own quote: {R3} goes entirely, while
        // {R2} and its quote make up the single row counted below.
        QVERIFY(BllQuotePrice::AddQuotePriceList(list));
        QVERIFY(BllQuotePrice::ExistsByGuid(QStringLiteral("{R2}")));
        QVERIFY(!BllQuotePrice::ExistsByGuid(QStringLiteral("{R3}")));
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuoteBao")), 1);

        // One more quote, refused: false, and the inquiry keeps its stamp.
        const TmodelQuotePriceEx before = BllQuotePrice::GetQuotePriceEX(QStringLiteral("{R2}"));
        QVERIFY(!BllQuotePrice::AddAgainQuote(QStringLiteral("{R2}"), QStringLiteral("S01"), QStringLiteral("李"),
            QStringLiteral("1"), tooWide, {}, QStringLiteral("li"), 9));
        const TmodelQuotePriceEx after = BllQuotePrice::GetQuotePriceEX(QStringLiteral("{R2}"));
        // The stamp and the quote are stored together or not at all: a stamp that survived the
        // refusal would show user 9 here.
        QCOMPARE(after.UpdateUserID, before.UpdateUserID);
        QCOMPARE(after.UpdateTime, before.UpdateTime);
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuoteBao")), 1);
        // The same call with a price that fits succeeds and moves the stamp, which pins the
        // earlier refusal on the width alone.
        QVERIFY(BllQuotePrice::AddAgainQuote(QStringLiteral("{R2}"), QStringLiteral("S01"), QStringLiteral("李"),
            QStringLiteral("1"), QStringLiteral("1.4"), {}, QStringLiteral("li"), 9));
        QCOMPARE(BllQuotePrice::GetQuotePriceEX(QStringLiteral("{R2}")).UpdateUserID, 9);
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuoteBao")), 2);

        // Inside the inquiry-with-pairs batch: nothing stored either.
        TmodelQuotePriceEx withPairs;
        // Assigning through the base class fills the inquiry fields only and leaves pairlist as it
        // was, so the pairs are set separately.
        static_cast<TModelQuotePrice&>(withPairs) = inquiry(QStringLiteral("{R4}"), tooWide);
        // This pair is valid, so only the quote can make the batch fail.
        withPairs.pairlist = { paire(QStringLiteral("{RP}"), QStringLiteral("{R4}")) };
        QVERIFY(!BllQuotePrice::AddQuotePriceEX(withPairs));
        QVERIFY(!BllQuotePrice::ExistsByGuid(QStringLiteral("{R4}")));
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuotePriceDui")), 0);
        QVERIFY(!f.module->DBOperate->GetConn()->InTransaction());
    }

    void inquiryWithPairs_data() { TestDb::addBackendRows(); }
    void inquiryWithPairs()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        // Pair keys are unique: a repeated one makes a pair fail.

        TmodelQuotePriceEx ok;
        static_cast<TModelQuotePrice&>(ok) = inquiry(QStringLiteral("{E1}"), QStringLiteral("1.2"));
        ok.pairlist = { paire(QStringLiteral("{P1}"), QStringLiteral("{E1}")),
            paire(QStringLiteral("{P2}"), QStringLiteral("{E1}")) };
        QVERIFY(BllQuotePrice::AddQuotePriceEX(ok));
        // The storing code writes the logged-in user into the caller's pairs as well as the rows;
        // paire() left the name empty.
        QCOMPARE(ok.pairlist[0].AddUserName, QStringLiteral("zhang"));
        TmodelQuotePriceEx read = BllQuotePrice::GetQuotePriceEX(QStringLiteral("{E1}"));
        QCOMPARE(read.pairlist.size(), 2);
        QCOMPARE(read.pairlist[0].QuoteDuiGUID, QStringLiteral("{P1}"));
        // Pair quantities keep two decimals and prices four, with halves rounded up: 10.555
        // becomes 10.56 and 0.12345 becomes 0.1235.
        QCOMPARE(read.pairlist[0].PQuantity, 10.56);
        QCOMPARE(read.pairlist[0].PCostPrice, 0.1235);
        QCOMPARE(read.pairlist[0].AddUserID, 3);

        // The second pair fails: nothing of this inquiry is stored.
        TmodelQuotePriceEx bad;
        static_cast<TModelQuotePrice&>(bad) = inquiry(QStringLiteral("{E2}"), QStringLiteral("1.2"));
        // {P3} is new, but {P1} already belongs to {E1}. The failure comes on the second pair,
        // after the inquiry, its quote and {P3} could have been written, so all of them have to be
        // undone.
        bad.pairlist = { paire(QStringLiteral("{P3}"), QStringLiteral("{E2}")),
            paire(QStringLiteral("{P1}"), QStringLiteral("{E2}")) };
        QVERIFY(!BllQuotePrice::AddQuotePriceEX(bad));
        QVERIFY(!BllQuotePrice::ExistsByGuid(QStringLiteral("{E2}")));
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuotePriceDui")), 2);
        // The one quote is that of {E1}; the quote of {E2} was rolled back with the rest.
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuoteBao")), 1);
        QVERIFY(!f.module->DBOperate->GetConn()->InTransaction());

        // The inquiry fails: nothing either.
        TmodelQuotePriceEx badInquiry;
        static_cast<TModelQuotePrice&>(badInquiry) = inquiry(QStringLiteral("{E3}"));
        badInquiry.ExpectPrice = QString(30, QLatin1Char('1'));
        badInquiry.pairlist = { paire(QStringLiteral("{P5}"), QStringLiteral("{E3}")) };
        QVERIFY(!BllQuotePrice::AddQuotePriceEX(badInquiry));
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuotePriceDui")), 2);

        // No pairs: the inquiry alone.
        TmodelQuotePriceEx alone;
        static_cast<TModelQuotePrice&>(alone) = inquiry(QStringLiteral("{E4}"));
        QVERIFY(BllQuotePrice::AddQuotePriceEX(alone));
        QVERIFY(BllQuotePrice::ExistsByGuid(QStringLiteral("{E4}")));

        // Unknown key: an empty record.
        const TmodelQuotePriceEx none = BllQuotePrice::GetQuotePriceEX(QStringLiteral("{NONE}"));
        // A missing key is not an error for this reader: callers must test for an empty GUID. Only
        // a failing query raises, as failingReaders() checks.
        QVERIFY(none.QuotePriceGUID.isEmpty());
        QVERIFY(none.pairlist.isEmpty());

        // Rewrite with pairs.
        read.Remark = QStringLiteral("改");
        // Changing the second pair shows that the pairs are rewritten along with the inquiry;
        // 0.33333 is rounded to 0.3333.
        read.pairlist[1].PPrice = 0.33333;
        QVERIFY(BllQuotePrice::UpdateQuotePriceEX(read));
        read = BllQuotePrice::GetQuotePriceEX(QStringLiteral("{E1}"));
        QCOMPARE(read.Remark, QStringLiteral("改"));
        QCOMPARE(read.pairlist[1].PPrice, 0.3333);

        // Deleting.
        QVERIFY(BllQuotePrice::DelQuotePaire(read.pairlist[0].QuoteDuiID));
        // The same pair is addressed first by its id and then by its GUID. The second call returns
        // false because the first already removed it.
        QVERIFY(!BllQuotePrice::DelQuotePaire(read.pairlist[0].QuoteDuiGUID));
        // A key made only of spaces is turned down with false.
        QVERIFY(!BllQuotePrice::DelQuotePriceEx(QStringLiteral(" ")));
        // The record still lists the pair deleted above, and that does not make the call fail. The
        // inquiry goes together with its remaining pair {P2}.
        QVERIFY(BllQuotePrice::DelQuotePriceEx(read));
        QVERIFY(!BllQuotePrice::ExistsByGuid(QStringLiteral("{E1}")));
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuotePriceDui")), 0);
        // Deleting by inquiry reports false when there are no pairs to delete.
        QVERIFY(!BllQuotePrice::DelQuotePaireByMainGuid(QStringLiteral("{E1}")));
    }

    // Replacing an inquiry's pairs: the stored ones go, the list is stored,
    // all or nothing.
    void replacePairs_data() { TestDb::addBackendRows(); }
    void replacePairs()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        const QDateTime before(QDate(2026, 1, 5), QTime(9, 0));
        // A fixed time instead of a ticking one lets the test compare a kept pair's CreateTime
        // exactly after the replacement.
        platform::setClock([before] { return before; });
        TmodelQuotePriceEx stored;
        static_cast<TModelQuotePrice&>(stored) = inquiry(QStringLiteral("{X1}"), QStringLiteral("1.2"));
        stored.pairlist = { paire(QStringLiteral("{P1}"), QStringLiteral("{X1}")),
            paire(QStringLiteral("{P2}"), QStringLiteral("{X1}")) };
        QVERIFY(BllQuotePrice::AddQuotePriceEX(stored));
        // A second inquiry whose pair must survive replacements of {X1}; its key {O1} also serves
        // as the duplicate further down.
        TmodelQuotePriceEx other;
        static_cast<TModelQuotePrice&>(other) = inquiry(QStringLiteral("{X2}"));
        other.pairlist = { paire(QStringLiteral("{O1}"), QStringLiteral("{X2}")) };
        QVERIFY(BllQuotePrice::AddQuotePriceEX(other));
        const auto pairKeys = [](const QString& inquiryGuid) {
            QStringList keys;
            for (const TmodelQuotePaire& p : BllQuotePrice::GetPaireList(inquiryGuid))
                keys << p.QuoteDuiGUID;
            return keys;
        };

        // Another user drops P1, keeps P2 and adds P3.
        platform::setClock([] { return QDateTime(QDate(2026, 2, 1), QTime(10, 0)); });
        // A new user and a later time tell kept pairs from added ones: {P2} must still show zhang
        // and the first date, {P3} must show li.
        CurUserID = 8;
        CurUserName = QStringLiteral("li");
        TmodelQuotePriceEx read = BllQuotePrice::GetQuotePriceEX(QStringLiteral("{X1}"));
        read.pairlist.removeFirst();
        // The pair comes without an inquiry GUID; the replacement fills in that of the inquiry, as
        // the check of now[1] shows.
        read.pairlist.append(paire(QStringLiteral("{P3}"), QString()));
        read.Remark = QStringLiteral("改");
        QVERIFY(BllQuotePrice::ReplaceQuotePriceEX(read));
        QCOMPARE(pairKeys(QStringLiteral("{X1}")), (QStringList { QStringLiteral("{P2}"), QStringLiteral("{P3}") }));
        QCOMPARE(pairKeys(QStringLiteral("{X2}")), QStringList { QStringLiteral("{O1}") });
        const QList<TmodelQuotePaire> now = BllQuotePrice::GetPaireList(QStringLiteral("{X1}"));
        QCOMPARE(now[0].AddUserName, QStringLiteral("zhang"));
        QCOMPARE(now[0].CreateTime, before);
        QCOMPARE(now[1].AddUserName, QStringLiteral("li"));
        QCOMPARE(now[1].QuotePriceGUID, QStringLiteral("{X1}"));
        // Quoted before, still quoted: its quote is in its quotes.
        const TmodelQuotePriceEx after = BllQuotePrice::GetQuotePriceEX(QStringLiteral("{X1}"));
        QCOMPARE(after.Remark, QStringLiteral("改"));
        QCOMPARE(int(after.Finished), 1);
        // Two inquiries, as before: the inquiry row is updated in place and not stored a second
        // time.
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuotePrice")), 2);

        // A pair that fails (a repeated key): nothing changes.
        TmodelQuotePriceEx bad = after;
        bad.Remark = QStringLiteral("再改");
        // {O1} belongs to {X2}, so removing the pairs of {X1} does not free the key. The changed
        // remark, the removal of {P2} and {P3} and the new {P4} must all be undone when it
        // clashes.
        bad.pairlist = { paire(QStringLiteral("{P4}"), QStringLiteral("{X1}")),
            paire(QStringLiteral("{O1}"), QStringLiteral("{X1}")) };
        QVERIFY(!BllQuotePrice::ReplaceQuotePriceEX(bad));
        QCOMPARE(pairKeys(QStringLiteral("{X1}")), (QStringList { QStringLiteral("{P2}"), QStringLiteral("{P3}") }));
        QCOMPARE(BllQuotePrice::GetQuotePriceEX(QStringLiteral("{X1}")).Remark, QStringLiteral("改"));
        QVERIFY(!f.module->DBOperate->GetConn()->InTransaction());

        // An inquiry that is not stored: nothing stored for it.
        TmodelQuotePriceEx missing;
        static_cast<TModelQuotePrice&>(missing) = inquiry(QStringLiteral("{X3}"));
        missing.pairlist = { paire(QStringLiteral("{P5}"), QStringLiteral("{X3}")) };
        // Replacing never creates an inquiry, and the pair is not left behind without one, whereas
        // AddAgainQuote accepts an unknown inquiry.
        QVERIFY(!BllQuotePrice::ReplaceQuotePriceEX(missing));
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuotePriceDui where QuoteDuiGUID = '{P5}'")), 0);
    }

    void failingReaders_data() { TestDb::addBackendRows(); }
    void failingReaders()
    {
        Fixture f(TestDb::currentBackend());
        REQUIRE_DB(f.db);
        // Records the message boxes, so the test can count how often a failure is shown to the
        // user.
        ScriptedAnswerer boxes;
        // A failing reader both shows one box and raises DbError, so an empty list can only mean
        // that nothing matched.
        QVERIFY_THROWS_EXCEPTION(DbError, BllQuotePrice::GetQuotePriceEXList(QStringLiteral("NoSuchColumn = 1")));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().caption, QStringLiteral("错误"));
        f.module->DBOperate->ExecAnSql(QStringLiteral("drop table QuotePriceDui"));
        QVERIFY_THROWS_EXCEPTION(DbError, BllQuotePrice::GetPaireList(QStringLiteral("{X}")));
        // No inquiry {X} is stored, yet this raises instead of returning an empty record, because
        // the pair table it also reads is gone.
        QVERIFY_THROWS_EXCEPTION(DbError, BllQuotePrice::GetQuotePriceEX(QStringLiteral("{X}")));
        // One box for each of the three failed reads.
        QCOMPARE(boxes.shown().size(), 3);
        TmodelQuotePaire p = paire(QStringLiteral("{P}"), QStringLiteral("{X}"));
        // A failing write behaves differently from a failing read: it returns false without
        // raising or adding a box, so the caller has to check the result.
        QVERIFY(!BllQuotePrice::AddQuotePaire(p));
        QCOMPARE(boxes.shown().size(), 3);
    }
};

// Runs on a QCoreApplication, so the tests need no display and must not create widgets.
QTEST_GUILESS_MAIN(TestQuotePrice)
#include "tst_quoteprice.moc"
