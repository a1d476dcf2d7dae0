// The inquiry pairing screen, headless on both back ends: stock lines found
// for each inquiry (the model itself, else models starting with it), pairing
// again, dropping pairs and inquiries, the rating picker and the typing
// filter, view-only mode, saving new and stored inquiries with their pairs
// (a failing inquiry named, its stored pairs kept), and the list price shown
// only to who may see it.
#include "controls/ExcelGrid.h"
#include "core/Formats.h"
#include "core/GlobalUnit.h"
#include "core/bll/QuotePriceUnit.h"
#include "desk/kit/ScreenRegistry.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/QuoteTestSupport.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/TradingScreens.h"
#include "trading/inquiries/QuotePricePairUnit.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace quotetest;
using Form = TQuotePricePairForm;

namespace
{

const char* const kButtons[] = { "delbtn", "pairbtn", "savebtn" };

QPushButton* button(QWidget* form, const char* name)
{
    return child<QPushButton>(form, name);
}

/// An ordinary user who may use the screen's three buttons, with the given
/// data privileges.
void signInClerk(const QStringList& dataRules = {})
{
    TradingFixture::signIn(7, QStringLiteral("user7"), 0, dataRules);
    for (const char* b : kButtons)
        CurUserRules << QStringLiteral("QuotePricePairForm") + QLatin1String(b);
}

/// A stock line of `model` from brand `brand` (list price 3, cost 1.5).
void stockLines(const QString& model, int lines)
{
    for (int i = 0; i < lines; ++i)
        addStock(model, 10 + i, QStringLiteral("B%1").arg(i));
}

/// A stored inquiry with stored pairs of the given keys.
QString storedInquiry(const QString& model, const QStringList& pairKeys = {})
{
    const QString guid = addInquiry(model, 7);
    for (const QString& key : pairKeys) {
        TmodelQuotePaire p;
        p.QuoteDuiGUID = key;
        p.QuotePriceGUID = guid;
        p.PModel = model;
        p.PQuantity = 4;
        p.PPrice = 3;
        p.CompanyCode = QStringLiteral("S09");
        if (!BllQuotePrice::AddQuotePaire(p))
            qWarning("pair not stored");
    }
    return guid;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

QStringList pairKeys(const QList<TmodelQuotePaire>& pairs)
{
    QStringList keys;
    for (const TmodelQuotePaire& p : pairs)
        keys << p.QuoteDuiGUID;
    return keys;
}

QStringList storedPairKeys(const QString& inquiryGuid)
{
    return sorted(pairKeys(BllQuotePrice::GetPaireList(inquiryGuid)));
}

/// Two inquiries not stored yet, LM358 and NE555, as an adding screen
/// holds them.
QList<TmodelQuotePriceEx> newInquiries()
{
    QList<TmodelQuotePriceEx> list;
    for (const char* model : { "LM358", "NE555" }) {
        TmodelQuotePriceEx q;
        q.QuotePriceGUID = NewGuidText();
        q.PModel = QLatin1String(model);
        q.PQuantity = 50;
        q.CompanyCode = QStringLiteral("C01");
        q.AddUserID = 7;
        q.Quotetype = 1;
        list << q;
    }
    return list;
}

/// Makes a cell current and types into it key by key.
void typeInto(TExcelGrid* g, int col, int row, const QString& text)
{
    g->setFocus();
    g->setCol(0);
    g->setRow(row);
    g->setCol(col);
    QTest::keyClicks(g, text);
}

void clickCell(TExcelGrid* g, int col, int row)
{
    g->setCol(col);
    g->setRow(row);
    g->EnsureVisible(col, row);
    const TGridRect rc = g->CellClientRect(col, row);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint((rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2));
}

int logRows(const QString& name, const QString& old = QString())
{
    return count(old.isNull() ? QStringLiteral("select count(*) from OperationLog where OperateName = :n")
                              : QStringLiteral("select count(*) from OperationLog where OperateName = :n and "
                                               "OldData = :o"),
        { { QStringLiteral("n"), name }, { QStringLiteral("o"), old } });
}

} // namespace

class TestQuotePair : public QObject
{
    Q_OBJECT

private slots:
    void init() { ResetLoginGlobals(); }

    void registered()
    {
        RegisterTradingScreens();
        QVERIFY(screens::isRegistered(QStringLiteral("QuotePricePairForm")));
        Form form;
        QCOMPARE(form.objectName(), QStringLiteral("QuotePricePairForm"));
        QCOMPARE(form.windowTitle(), QStringLiteral("询报价配对"));
        QCOMPARE(form.opertype, OTAdd);
        for (const char* b : kButtons)
            QCOMPARE(button(&form, b)->property("Tag").toInt(), 1);
        QCOMPARE(form.grid()->ColCount(), int(Form::kColumnCount));
        QVERIFY(form.levelBox()->isHidden());
    }

    // Every inquiry gets at most five lines of its model; only when there
    // is none, lines of models starting with it (wildcards taken as they
    // are typed).
    void pairing_data() { TestDb::addBackendRows(); }
    void pairing()
    {
        TradingFixture f(TestDb::currentBackend());
        REQUIRE_FIXTURE(f);
        signInClerk({ QStringLiteral("1002") });
        stockLines(QStringLiteral("LM358"), 6);
        stockLines(QStringLiteral("LM358DR"), 2);
        stockLines(QStringLiteral("NE555"), 3);
        stockLines(QStringLiteral("AB_12"), 1);
        stockLines(QStringLiteral("ABX12"), 1);
        const struct {
            const char* model;
            int pairs;
            const char* pairModel;
        } cases[] = { { "LM358", 5, "LM358" }, { "NE55", 3, "NE555" }, { "ZZZ", 0, "" }, { "AB_1", 1, "AB_12" } };
        QStringList guids;
        for (const auto& c : cases)
            guids << addInquiry(QLatin1String(c.model), 7);

        Form form;
        QVERIFY(form.LoadQuoteList(guids + QStringList { QStringLiteral("{NO-SUCH-INQUIRY}") }));
        QCOMPARE(form.opertype, OTmodi);
        form.show();
        QCOMPARE(form.quotelist.size(), 4);
        QCOMPARE(form.grid()->RowCount(), 4);
        ScriptedAnswerer boxes(QMessageBox::Yes);
        button(&form, "pairbtn")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("您确定要重新配对吗?") });

        TExcelGrid* g = form.grid();
        int row = 0;
        for (int i = 0; i < 4; ++i) {
            const TmodelQuotePriceEx& q = form.quotelist.at(i);
            QCOMPARE(q.PModel, QLatin1String(cases[i].model));
            QCOMPARE(q.pairlist.size(), cases[i].pairs);
            QVERIFY(form.isInquiryRow(row));
            QCOMPARE(g->Cells(Form::colModel, row), q.PModel);
            QCOMPARE(g->Cells(Form::colOrder, row), QStringLiteral("100"));
            QCOMPARE(g->Cells(Form::colLinkman, row), QStringLiteral("王五"));
            ++row;
            for (const TmodelQuotePaire& p : q.pairlist) {
                QCOMPARE(p.PModel, QLatin1String(cases[i].pairModel));
                QCOMPARE(p.QuotePriceGUID, q.QuotePriceGUID);
                QCOMPARE(p.CompanyCode, QStringLiteral("S01"));
                QCOMPARE(p.PCostPrice, 1.5);
                QCOMPARE(p.AddUserName, QStringLiteral("user7"));
                QVERIFY(!form.isInquiryRow(row));
                QCOMPARE(g->Cells(Form::colModel, row), p.PModel);
                QCOMPARE(g->Cells(Form::colStock, row), Formats::formatFloat(p.PQuantity));
                QCOMPARE(g->Cells(Form::colPrice, row), QStringLiteral("3"));
                QCOMPARE(g->Cells(Form::colCode, row), QStringLiteral("S01"));
                QVERIFY(g->Cells(Form::colOrder, row).isEmpty());
                ++row;
            }
        }
        QCOMPARE(g->RowCount(), row);
        QCOMPARE(logRows(QStringLiteral("执行重新配对")), 1);
    }

    // Pairing again is confirmed and replaces the lists; removing a pair
    // row drops that pair, removing an inquiry row drops it with its pair
    // rows and leaves the next inquiry.
    void repairAndRemove_data() { TestDb::addBackendRows(); }
    void repairAndRemove()
    {
        TradingFixture f(TestDb::currentBackend());
        REQUIRE_FIXTURE(f);
        signInClerk();
        stockLines(QStringLiteral("LM358"), 2);
        stockLines(QStringLiteral("NE555"), 1);
        const QString a = storedInquiry(QStringLiteral("LM358"), { QStringLiteral("{P1}") });
        const QString b = storedInquiry(QStringLiteral("NE555"));
        Form form;
        QVERIFY(form.LoadQuoteList({ a, b }));
        form.show();
        TExcelGrid* g = form.grid();
        QCOMPARE(g->RowCount(), 3);

        ScriptedAnswerer boxes;
        boxes.queue(QMessageBox::No);
        button(&form, "pairbtn")->click();
        QCOMPARE(pairKeys(form.quotelist[0].pairlist), QStringList { QStringLiteral("{P1}") });
        QCOMPARE(logRows(QStringLiteral("执行重新配对")), 0);
        boxes.queue(QMessageBox::Yes);
        button(&form, "pairbtn")->click();
        QCOMPARE(boxes.texts().size(), 2);
        QCOMPARE(form.quotelist[0].pairlist.size(), 2);
        QVERIFY(!pairKeys(form.quotelist[0].pairlist).contains(QStringLiteral("{P1}")));
        QCOMPARE(form.quotelist[1].pairlist.size(), 1);
        QCOMPARE(g->RowCount(), 5);

        // A pair row.
        const QString kept = form.quotelist[0].pairlist[1].QuoteDuiGUID;
        const QString oldPair = g->Cells(Form::colModel, 1) + g->Cells(Form::colStock, 1);
        g->setRow(1);
        button(&form, "delbtn")->click();
        QCOMPARE(pairKeys(form.quotelist[0].pairlist), QStringList { kept });
        QCOMPARE(g->RowCount(), 4);
        QCOMPARE(logRows(QStringLiteral("删除库存配对记录"), oldPair), 1);

        // The first inquiry's row: its pair row goes with it.
        g->setRow(0);
        button(&form, "delbtn")->click();
        QCOMPARE(form.quotelist.size(), 1);
        QCOMPARE(form.quotelist[0].QuotePriceGUID, b);
        QCOMPARE(g->RowCount(), 2);
        QVERIFY(form.isInquiryRow(0));
        QCOMPARE(g->Cells(Form::colModel, 0), QStringLiteral("NE555"));
        QVERIFY(!form.isInquiryRow(1));
        QCOMPARE(logRows(QStringLiteral("删除配对记录"), QStringLiteral("LM358TI2025SOP8")), 1);
        // Nothing left the database.
        QCOMPARE(storedPairKeys(a), QStringList { QStringLiteral("{P1}") });
    }

    // The rating picker and the typing filter; view-only mode opens no
    // picker, filters nothing and allows no action.
    void editing_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<bool>("look");
        for (DbBackend b : TestDb::backends()) {
            const QByteArray name = SqlDialect::backendName(b).toLatin1();
            QTest::newRow(name + " modify") << int(b) << false;
            QTest::newRow(name + " view only") << int(b) << true;
        }
    }
    void editing()
    {
        QFETCH(int, backend);
        QFETCH(bool, look);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        signInClerk();
        const QString a = storedInquiry(QStringLiteral("LM358"), { QStringLiteral("{P1}") });
        f.pool().ExecAnSql(QStringLiteral("update QuotePrice set OrderLevel = '中'"));
        Form form;
        if (look)
            form.opertype = OTLook;
        QVERIFY(form.LoadQuoteList({ a }));
        QCOMPARE(form.opertype, look ? OTLook : OTmodi);
        form.show();
        QCOMPARE(
            logRows(look ? QStringLiteral("进入查看询报价配对记录窗体") : QStringLiteral("进入询报价配对记录窗体")), 1);
        for (const char* b : kButtons)
            QCOMPARE(button(&form, b)->isEnabled(), !look);
        TExcelGrid* g = form.grid();
        TmodelQuotePriceEx& q = form.quotelist[0];

        clickCell(g, Form::colLevel, 0);
        QCOMPARE(form.levelBox()->isVisible(), !look);
        if (!look) {
            QCOMPARE(form.levelBox()->currentText(), QStringLiteral("中"));
            QTest::keyClick(form.levelBox(), Qt::Key_Down);
            QCOMPARE(g->Cells(Form::colLevel, 0), QStringLiteral("低"));
            QCOMPARE(q.OrderLevel, QStringLiteral("低"));
        }

        typeInto(g, Form::colOrder, 0, QStringLiteral("x"));
        QCOMPARE(g->Cells(Form::colOrder, 0), look ? QStringLiteral("x") : QStringLiteral("100"));
        QCOMPARE(q.PQuantity, 100.0);
        if (look)
            return;
        typeInto(g, Form::colOrder, 0, QStringLiteral("2a5"));
        QCOMPARE(g->Cells(Form::colOrder, 0), QStringLiteral("25"));
        QCOMPARE(q.PQuantity, 25.0);
        typeInto(g, Form::colExpect, 0, QStringLiteral(".1.5"));
        QCOMPARE(q.ExpectPrice, QStringLiteral("1.5"));
        // The quantity asked belongs to inquiries: a pair keeps its own.
        typeInto(g, Form::colOrder, 1, QStringLiteral("7"));
        QCOMPARE(q.PQuantity, 25.0);
        QCOMPARE(q.pairlist[0].PQuantity, 4.0);
    }

    // The mode and the privileges decide the three actions together,
    // whichever step runs last: the privilege step queued at creation, a
    // second show and a change of operator bring none of them back in view
    // mode, and a call that still reaches an action changes nothing.
    void viewModeHoldsAgainstPrivileges_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<bool>("admin");
        QTest::addColumn<bool>("look");
        for (DbBackend b : TestDb::backends())
            for (bool admin : { false, true })
                for (bool look : { false, true })
                    QTest::addRow("%s, %s, %s", qPrintable(SqlDialect::backendName(b)), admin ? "admin" : "clerk",
                        look ? "view only" : "modify")
                        << int(b) << admin << look;
    }
    void viewModeHoldsAgainstPrivileges()
    {
        QFETCH(int, backend);
        QFETCH(bool, admin);
        QFETCH(bool, look);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        if (admin)
            TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        else
            signInClerk();
        const QString a = storedInquiry(QStringLiteral("LM358"), { QStringLiteral("{P1}") });
        ScriptedAnswerer boxes(QMessageBox::Yes);
        Form form;
        if (look)
            form.opertype = OTLook;
        QVERIFY(form.LoadQuoteList({ a }));
        form.show();
        const auto check = [&](const char* step) {
            for (const char* b : kButtons)
                QVERIFY2(button(&form, b)->isEnabled() == !look, step);
        };
        check("shown");
        QCoreApplication::processEvents();
        check("after the queued privilege step");
        ScreenRules::ChangeOperator(&form);
        check("after a change of operator");
        form.hide();
        form.show();
        check("shown again");
        // A user without the keys has none of them, whatever the mode.
        TradingFixture::signIn(9, QStringLiteral("user9"), 0);
        ScreenRules::ChangeOperator(&form);
        for (const char* b : kButtons)
            QVERIFY(!button(&form, b)->isEnabled());
        if (!look)
            return;
        const int rows = form.grid()->RowCount();
        form.grid()->setRow(0);
        form.delbtnClick();
        form.pairbtnClick();
        form.savebtnClick();
        QCOMPARE(form.grid()->RowCount(), rows);
        QCOMPARE(logRows(QStringLiteral("删除配对记录")), 0);
        QCOMPARE(logRows(QStringLiteral("执行重新配对")), 0);
        QVERIFY(boxes.shown().isEmpty());
    }

    // New inquiries are added with their pairs, once; stored ones are
    // rewritten with their pairs replaced; an inquiry that fails is named,
    // its stored pairs stay, and nothing claims success.
    void saving_data() { TestDb::addBackendRows(); }
    void saving()
    {
        const DbBackend backend = TestDb::currentBackend();
        TradingFixture f(backend);
        REQUIRE_FIXTURE(f);
        signInClerk();
        stockLines(QStringLiteral("LM358"), 3);
        stockLines(QStringLiteral("NE555"), 2);
        Form form;
        form.quotelist = newInquiries();
        const QString a = form.quotelist[0].QuotePriceGUID;
        const QString b = form.quotelist[1].QuotePriceGUID;
        form.show();
        ScriptedAnswerer boxes(QMessageBox::Yes);
        button(&form, "pairbtn")->click();
        button(&form, "savebtn")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功"));
        QVERIFY(!form.isVisible());
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 2);
        QCOMPARE(storedPairKeys(a), sorted(pairKeys(form.quotelist[0].pairlist)));
        QCOMPARE(storedPairKeys(b).size(), 2);
        QCOMPARE(logRows(QStringLiteral("询报价配对保存完毕")), 1);
        // Saved again: rewritten, not added twice.
        QCOMPARE(form.opertype, OTmodi);
        form.show();
        button(&form, "savebtn")->click();
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePriceDui")), 5);
        QCOMPARE(logRows(QStringLiteral("询报价配对修改保存完毕")), 1);

        // Stored inquiries: a removed pair leaves the database with the save.
        QVERIFY(form.LoadQuoteList({ a, b }));
        form.show();
        form.grid()->setRow(1);
        button(&form, "delbtn")->click();
        button(&form, "savebtn")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功"));
        QCOMPARE(storedPairKeys(a).size(), 2);
        QCOMPARE(storedPairKeys(a), sorted(pairKeys(form.quotelist[0].pairlist)));

        // Paired again while the second inquiry's pairs cannot be stored.
        const QStringList before = storedPairKeys(b);
        QVERIFY(failWrites(backend, QStringLiteral("QuotePriceDui"), QStringLiteral("insert"), QStringLiteral("PModel"),
            QStringLiteral("NE555")));
        form.show();
        boxes.clear();
        button(&form, "pairbtn")->click();
        button(&form, "savebtn")->click();
        QCOMPARE(boxes.texts().size(), 2);
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存失败：第5行 NE555"));
        QVERIFY(form.isVisible());
        QCOMPARE(storedPairKeys(b), before);
        QCOMPARE(storedPairKeys(a), sorted(pairKeys(form.quotelist[0].pairlist)));
        QCOMPARE(logRows(QStringLiteral("询报价配对修改保存完毕")), 2);
        dropFailure(backend, QStringLiteral("QuotePriceDui"));
        button(&form, "savebtn")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功"));
        QCOMPARE(storedPairKeys(b), sorted(pairKeys(form.quotelist[1].pairlist)));
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 2);
    }

    // Adding where one inquiry fails: the others are stored once, the
    // failing one is named, and the next save adds only what is missing.
    void addingAfterFailure_data() { TestDb::addBackendRows(); }
    void addingAfterFailure()
    {
        const DbBackend backend = TestDb::currentBackend();
        TradingFixture f(backend);
        REQUIRE_FIXTURE(f);
        signInClerk();
        Form form;
        form.quotelist = newInquiries();
        form.show();
        QVERIFY(failWrites(backend, QStringLiteral("QuotePrice"), QStringLiteral("insert"), QStringLiteral("PModel"),
            QStringLiteral("NE555")));
        ScriptedAnswerer boxes;
        button(&form, "savebtn")->click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("保存失败：NE555") });
        QVERIFY(form.isVisible());
        QCOMPARE(form.opertype, OTAdd);
        QCOMPARE(logRows(QStringLiteral("询报价配对保存完毕")), 0);
        dropFailure(backend, QStringLiteral("QuotePrice"));
        button(&form, "savebtn")->click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("保存成功"));
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice")), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from QuotePrice where PModel = 'LM358'")), 1);
    }

    // The list price only for who may see list prices.
    void listPrice_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("dataRules");
        QTest::addColumn<bool>("shown");
        for (DbBackend b : TestDb::backends()) {
            const QByteArray name = SqlDialect::backendName(b).toLatin1();
            QTest::newRow(name + " administrator") << int(b) << 1 << QStringList() << true;
            QTest::newRow(name + " 1002") << int(b) << 0 << QStringList { QStringLiteral("1002") } << true;
            QTest::newRow(name + " cost only") << int(b) << 0 << QStringList { QStringLiteral("1001") } << false;
        }
    }
    void listPrice()
    {
        QFETCH(int, backend);
        QFETCH(int, type);
        QFETCH(QStringList, dataRules);
        QFETCH(bool, shown);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        TradingFixture::signIn(7, QStringLiteral("user7"), type, dataRules);
        const QString a = storedInquiry(QStringLiteral("LM358"), { QStringLiteral("{P1}") });
        Form form;
        QVERIFY(form.LoadQuoteList({ a }));
        form.show();
        TExcelGrid* g = form.grid();
        QCOMPARE(g->Columns()[Form::colPrice]->Visible(), shown);
        QCOMPARE(g->Cells(Form::colPrice, 1), shown ? QStringLiteral("3") : QString());
    }
};

QTEST_MAIN(TestQuotePair)
#include "tst_quotepair.moc"
