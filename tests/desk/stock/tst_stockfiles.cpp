// Stock import, export and clearing, the supplier-code replacement and the
// stock screens nobody opens, headless, on both back ends: import from a
// GBK CSV file and from a workbook ("-" and "abc" numbers, rows without a
// model, too few columns, other extensions, a missing file, counts of the
// lines stored), the template, the export layouts with prices by
// privilege, files split at 40,001 lines with older numbered files
// removed, write failures reported, clearing all, by days and by supplier,
// and the replacement's outcome.
#include "controls/ExcelGrid.h"
#include "core/CsvFile.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/SimpleICUnit.h"
#include "core/db/DBModal.h"
#include "desk/kit/PagedListModel.h"
#include "desk/kit/ScreenRegistry.h"
#include "desk/stock/ReplaceCodeUnit.h"
#include "desk/stock/StockFiles.h"
#include "desk/stock/StockHistoryCount_Unit.h"
#include "desk/stock/StockImportUnit.h"
#include "desk/stock/StockQryCommands.h"
#include "desk/stock/Stock_CleanUnit.h"
#include "desk/stock/Stock_ManageUnit.h"
#include "desk/stock/Stock_OutputUnit.h"
#include "desk/stock/SupplierCodeLists.h"
#include "platform/AppPaths.h"
#include "platform/TextCodec.h"
#include "tests/desk/DeskTestSupport.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/support/TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <cerrno>

namespace
{

// Goes through the global DataModule1, so a Fixture must have connected first. The params fill the
// named placeholders of the statement, such as :b.
int count(const QString& sql, const SqlParams& params = {})
{
    return TestDb::count(*DataModule1->DBOperate, sql, params);
}

// Adds one stock line and returns its new ICGUID. Only model, quantity, supplier code, update time
// and memo vary. The rest is fixed: brand TI, cost 1.5, price 2.5, place A1, marking MK and so on.
// The expected export and stock texts below spell these values out, so changing one here breaks
// them.
QString addLine(const QString& model, double quantity, const QString& code = QStringLiteral("S01"),
    const QDateTime& updated = QDateTime(QDate(2026, 5, 2), QTime(10, 0)), const QString& memo = QStringLiteral("memo"))
{
    // A fresh GUID for each call lets a test add the same model more than once.
    const QString guid = NewGuidText();
    DataModule1->DBOperate->ExecAnSql(
        QStringLiteral("insert into ic (ICGUID, PModel, PProductor, PProductDate, PPackage, PQuantity, PCostPrice, "
                       "PPrice, StoreLocation, Packaging, CompanyCode, WarnQuantity, AddUserID, UpdateUserID, "
                       "UpdateTime, Marking, PMemo, Description) values (:g, :m, 'TI', '21+', 'SOP-8', :q, 1.5, 2.5, "
                       "'A1', '盘装', :s, 0, 1, 1, :t, 'MK', :memo, 'desc')"),
        { { QStringLiteral("g"), guid }, { QStringLiteral("m"), model }, { QStringLiteral("q"), quantity },
            { QStringLiteral("s"), code }, { QStringLiteral("t"), updated }, { QStringLiteral("memo"), memo } });
    return guid;
}

/// Adds `n` lines "P<i>" of supplier S01 in one statement.
void addLines(int n)
{
    // The recursive query n counts from 1 to :c, so n = 3 gives P1, P2 and P3 with quantities 1, 2
    // and 3. The count starts with an unconditional row 1, so n = 0 would still add one line. The
    // keys are 'G' plus the number, not GUIDs, so a second call on the same database would repeat
    // them.
    const int rows = DataModule1->DBOperate->ExecAnSql(
        QStringLiteral("insert into ic (ICGUID, PModel, PProductor, PProductDate, PPackage, PQuantity, PCostPrice, "
                       "PPrice, StoreLocation, Packaging, CompanyCode, WarnQuantity, AddUserID, UpdateUserID, "
                       "UpdateTime) with recursive n(i) as (select 1 union all select i + 1 from n where i < :c) "
                       "select 'G' || i, 'P' || i, 'TI', '21+', 'SOP-8', i, 1, 2, 'A1', '', 'S01', 0, 1, 1, :t from n"),
        { { QStringLiteral("c"), n }, { QStringLiteral("t"), QDateTime(QDate(2026, 5, 2), QTime(10, 0)) } });
    // A shortfall only prints a warning here; the counts checked by the calling test then fail.
    if (rows != n)
        qWarning("lines not added: %d", rows);
}

// Reads a whole file through platform::fromAnsi and cuts it at CR LF. A file that can't be opened
// gives the single entry "<missing>", so a comparison fails with a readable text instead of an
// empty list. A line break inside a quoted value is cut too, so this suits only files without such
// values.
QStringList fileLines(const QString& name)
{
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return { QStringLiteral("<missing>") };
    const QString text = platform::fromAnsi(f.readAll());
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // Text ending in CR LF splits into one empty string too many: "a\r\nb\r\n" gives "a", "b" and
    // "". Just that one is dropped, so a real blank line at the end still shows, and an empty file
    // gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void writeFile(const QString& name, const QByteArray& bytes)
{
    // WriteOnly empties a file that already exists, so calling this again resets the content. The
    // destructor of QFile closes the file and flushes what was written.
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly))
        qWarning("cannot write %s", qPrintable(name));
    f.write(bytes);
}

QString fixture(const QString& name)
{
    // SD_SOURCE_DIR has to name the root of the source tree. When it is unset the path starts at
    // "/tests", and the workbooks are not found.
    return qEnvironmentVariable("SD_SOURCE_DIR") + QStringLiteral("/tests/desk/data/") + name;
}

/// Records the files the desktop is asked to open.
class Opened : public QObject
{
    Q_OBJECT
public:
    // Qt calls the handler by the name of the slot, which is why the class needs Q_OBJECT and
    // open() must stay a slot taking one QUrl. While an object of this class lives, file URLs come
    // here and no desktop program starts.
    Opened() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // The handler is registered for the whole process, so it must be taken off again or it would
    // reach into the tests that follow.
    ~Opened() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList files;
public slots:
    // Keeps the bare file name, since the folder is a temporary one that differs from run to run.
    void open(const QUrl& url) { files << QFileInfo(url.toLocalFile()).fileName(); }
};

// The surroundings of one test: a database on the given back end, the connected data module, a
// signed-in user and the registered stock screens. Each test builds its own, so no stock lines
// carry over from one test to the next.
struct Fixture {
    explicit Fixture(DbBackend backend)
        : db(backend)
    {
        // Without a usable database the constructor stops here and module stays null. The FIXTURE
        // macro hands db to REQUIRE_DB straight afterwards, before a test touches the module.
        if (!db.ok())
            return;
        module = db.connect();
        TestDb::upgrade(*module->ADOConnection1);
        // The program folder becomes the folder of the database. The export dialog takes its
        // target from there, and file() builds its names in the same folder, so f.file("1.CSV") is
        // the file an export has just written.
        platform::setProgramFolder(db.folder() + QLatin1Char('/'));
        // User 1 of type 1 is the default for all tests. With this type the exports carry both
        // prices without any privilege codes; tests about privileges sign in again.
        signInUser(1, 1, {}, {});
        RegisterStockScreens();
    }
    // The screens are deleted in the body, while module and db are still alive, because members
    // are destroyed only after the body has run. A screen the test never created costs nothing, as
    // deleting a null pointer does nothing.
    ~Fixture()
    {
        for (const char* name : { "StockImportForm", "Stock_OutputForm", "Stock_CleanForm", "Stock_ManageForm",
                 "ReplaceCodeForm", "StockHistoryCount_Form" })
            delete screens::existing(QLatin1String(name));
        ResetLoginGlobals();
    }
    // Fetches a screen by its registered name and shows it if it is hidden. Events are processed
    // once, so that work done on showing is finished before the test looks at the controls. The
    // result is null when the screen is not a T.
    template <typename T> T* screen(const char* name)
    {
        auto* s = qobject_cast<T*>(screens::instance(QLatin1String(name)));
        if (s && !s->isVisible()) {
            s->show();
            QApplication::processEvents();
        }
        return s;
    }
    QString file(const QString& name) const { return db.folder() + QLatin1Char('/') + name; }

    // The order of these two members matters: they are destroyed in reverse, so the data module
    // goes first and the database it is connected to goes last.
    TestDb db;
    std::unique_ptr<TDataModule1> module;
};

// A macro and not a function, so that the fixture is declared in the body of the test itself and
// lives to its end. It reads the back end of the current data row, so a test using it needs a
// _data slot that calls TestDb::addBackendRows().
#define FIXTURE(f)                                                                                                     \
    Fixture f(TestDb::currentBackend());                                                                               \
    REQUIRE_DB(f.db)

// The whole stock as readable texts, "model=quantity/cost/price/code", for example
// "LM358=15/1.5/2.5/S01". ICID breaks ties between lines of one model, which keeps the order fixed
// and lets tests compare complete lists.
QStringList stock()
{
    QStringList list;
    auto q = DataModule1->DBOperate->OpenDataset(
        QStringLiteral("select PModel, PQuantity, PCostPrice, PPrice, CompanyCode from ic order by PModel, ICID"));
    for (q->First(); !q->Eof(); q->Next())
        list << QStringLiteral("%1=%2/%3/%4/%5")
                    .arg(q->AsString(QStringLiteral("PModel")), q->AsString(QStringLiteral("PQuantity")),
                        q->AsString(QStringLiteral("PCostPrice")), q->AsString(QStringLiteral("PPrice")),
                        q->AsString(QStringLiteral("CompanyCode")));
    q->Close();
    return list;
}

} // namespace

// Qt Test calls the private slots as tests, and runs a slot once for each row added by the slot of
// the same name with _data. With the back ends as rows, each database test is repeated on every
// one of them.
class TestStockFiles : public QObject
{
    Q_OBJECT

private slots:
    void csvPiecesSplitAsTheWhole()
    {
        // Quotes, doubled quotes and CR LF split across pieces.
        const QString text = QStringLiteral("a,\"b,\"\"c\"\"\",d\r\n\r\ne,\"f\r\ng\"\r\nh");
        const std::vector<QStringList> whole = CsvFile::parse(text);
        // Both ends are included, so at cut 0 the first piece is empty and at the full length the
        // second one is. Every position between is tried, also inside a CR LF pair and between two
        // doubled quotes, where the parser must carry its state over to the next feed().
        for (int cut = 0; cut <= text.size(); ++cut) {
            std::vector<QStringList> rows;
            const CsvFile::Parser::RowHandler keep = [&rows](const QStringList& r) {
                rows.push_back(r);
                return true;
            };
            CsvFile::Parser p;
            p.feed(QStringView(text).left(cut), keep);
            p.feed(QStringView(text).mid(cut), keep);
            // The last row, "h", has no line break after it. Only finish() can tell that it is
            // complete, so without this call the row would be missing.
            p.finish(keep);
            // The cut position is the failure message, which shows at once which split went wrong.
            QVERIFY2(rows == whole, qPrintable(QString::number(cut)));
        }
        // Three rows from this text: the blank line gives none, and the quoted CR LF in "f\r\ng"
        // belongs to its value and does not end the row.
        QCOMPARE(whole.size(), std::size_t(3));
        QCOMPARE(whole[0], (QStringList { QStringLiteral("a"), QStringLiteral("b,\"c\""), QStringLiteral("d") }));
    }

    void importCsv_data() { TestDb::addBackendRows(); }
    void importCsv()
    {
        FIXTURE(f);
        addLine(QStringLiteral("LM358"), 10);
        QByteArray csv = platform::toAnsi(StockFiles::kTemplateLine + QStringLiteral("\r\n"));
        const QStringList rows {
            QStringLiteral("LM358,TI,SOP-8,5,21+,盘装,0.3,0.4,A1,,现货,,S01"), // merged into the line
            QStringLiteral("NE555,ST,DIP-8,abc,20+,管装,1,2,,,\"两行\r\n备注\",,S02"), // quantity 0; two lines
            QString(), // a blank line
            QStringLiteral("TL431,ST,TO-92,-,20+,,-,1..2,,,,,S02"), // "-" and "1..2" read as 0
            QStringLiteral(",ST,SOP-8,5,,,,,,,,,"), // no model
            QStringLiteral("AMS1117,AMS,SOT-223,  ,,,,,,,,,"), // no quantity
            QStringLiteral("原装芯片,华邦,SOP-8,12.5"), // a short row: the rest blank
        };
        for (const QString& r : rows)
            csv += platform::toAnsi(r + QStringLiteral("\r\n"));
        writeFile(f.file(QStringLiteral("stock.csv")), csv);
        auto* form = f.screen<TStockImportForm>("StockImportForm");
        form->findChild<QLineEdit*>(QStringLiteral("Filepathedit"))->setText(f.file(QStringLiteral("stock.csv")));
        // Has to exist before the click, as it answers the message boxes and collects their texts;
        // nobody is there to close them.
        ScriptedAnswerer boxes;
        form->SubmitBtnClick();
        // The rows not stored are named by the line of the file they begin
        // on (a quoted line break and a blank line before them counted).
        QCOMPARE(boxes.texts(),
            QStringList { QStringLiteral("记录总数：6 正确的记录数：4 异常记录数：2\n第7行：没有型号或数量\n"
                                         "第8行：没有型号或数量") });
        // LM358 had 10 and the file adds 5, giving 15, while its old prices 1.5 and 2.5 stay and
        // the 0.3 and 0.4 of the file are not taken over. The short row has no supplier, so its
        // text ends in a slash.
        QCOMPARE(stock(),
            (QStringList { QStringLiteral("LM358=15/1.5/2.5/S01"), QStringLiteral("NE555=0/1/2/S02"),
                QStringLiteral("TL431=0/0/0/S02"), QStringLiteral("原装芯片=12.5/0/0/") }));
        // Shows that the second value of the short row arrived in the brand column, which stock()
        // does not list.
        QCOMPARE(count(QStringLiteral("select count(*) from ic where PProductor = :b"),
                     { { QStringLiteral("b"), QStringLiteral("华邦") } }),
            1);
        QVERIFY(logTexts().contains(QStringLiteral("库存导入完成")));
        // After the import the form has its plain title and a usable button, so another file can
        // be imported without reopening it.
        QCOMPARE(form->windowTitle(), QStringLiteral("库存导入"));
        QVERIFY(form->findChild<QPushButton*>(QStringLiteral("SubmitBtn"))->isEnabled());
    }

    void importCsvEncodings_data() { TestDb::addBackendRows(); }
    void importCsvEncodings()
    {
        // A UTF-8 file without a byte order mark reads as UTF-8, a GBK one
        // (whose "原装" is valid UTF-8 too) as GBK; a file that is neither is
        // refused by its name and stores nothing.
        FIXTURE(f);
        const QString rows = StockFiles::kTemplateLine + QStringLiteral("\r\nLM358,原装,SOP-8,5,,,,,,,现货,,S01\r\n");
        writeFile(f.file(QStringLiteral("utf8.csv")), rows.toUtf8());
        writeFile(f.file(QStringLiteral("gbk.csv")), platform::toAnsi(rows));
        // The byte FF occurs in no valid UTF-8 text and starts no GBK character. A good LM358 row
        // stands before it, so the empty table checked below shows that the file is refused as a
        // whole and not from the bad row on.
        writeFile(f.file(QStringLiteral("neither.csv")), platform::toAnsi(rows) + "NE555,\xFF,DIP8,1\r\n");
        // This file goes first, while the table is still empty; after the other two the count of 0
        // would prove nothing.
        const StockFiles::ImportSummary neither = StockFiles::importFile(f.file(QStringLiteral("neither.csv")));
        QVERIFY2(neither.error.contains(QStringLiteral("“neither.csv”")), qPrintable(neither.error));
        QCOMPARE(neither.stored, 0);
        QCOMPARE(count(QStringLiteral("select count(*) from ic")), 0);
        for (const QString& name : { QStringLiteral("utf8.csv"), QStringLiteral("gbk.csv") }) {
            const StockFiles::ImportSummary s = StockFiles::importFile(f.file(name));
            QVERIFY2(s.error.isEmpty(), qPrintable(s.error));
            QCOMPARE(s.stored, 1);
        }
        QCOMPARE(
            count(QStringLiteral("select count(*) from ic where PProductor = :b and PMemo = :m"),
                { { QStringLiteral("b"), QStringLiteral("原装") }, { QStringLiteral("m"), QStringLiteral("现货") } }),
            1);
        // Both files hold the same line with quantity 5. The first import adds it and the second
        // is merged into it, so one line with 5 + 5 = 10 remains.
        QCOMPARE(stock(), QStringList { QStringLiteral("LM358=10/0/0/S01") });
    }

    void importRefused_data() { TestDb::addBackendRows(); }
    void importRefused()
    {
        FIXTURE(f);
        // The heading has 12 columns, one short of the 13 values in the full rows of importCsv.
        // Rows may be short, as that test shows, but a heading may not.
        writeFile(f.file(QStringLiteral("narrow.csv")),
            platform::toAnsi(QStringLiteral(
                "*型号,品牌,封装,*数量,年份,包装,进价,定价,位置,Marking,备注,描述\r\nLM358,TI,SOP-8,5\r\n")));
        // The heading is complete here, so only the extension .txt can be the cause. The refusal
        // still uses the message about too few columns.
        writeFile(f.file(QStringLiteral("stock.txt")),
            platform::toAnsi(StockFiles::kTemplateLine + QStringLiteral("\r\nA,,,1\r\n")));
        writeFile(f.file(QStringLiteral("empty.csv")), QByteArray());
        // Checked apart from the cases in the loop, because its message goes on after "导入失败" and
        // only the beginning can be compared.
        writeFile(f.file(QStringLiteral("broken.xls")), QByteArray("not a workbook"));
        auto* form = f.screen<TStockImportForm>("StockImportForm");
        auto* path = form->findChild<QLineEdit*>(QStringLiteral("Filepathedit"));
        const QString columns = QStringLiteral("导入文件的数据列小于模板文件列");
        struct Case {
            QString file;
            QString message;
        };
        for (const Case& c : QList<Case> { { f.file(QStringLiteral("missing.csv")), QStringLiteral("库存文件不存在") },
                 { f.file(QStringLiteral("narrow.csv")), columns }, { f.file(QStringLiteral("stock.txt")), columns },
                 { f.file(QStringLiteral("empty.csv")), columns },
                 { fixture(QStringLiteral("stocknarrow.xls")), columns } }) {
            path->setText(c.file);
            // A new collector for each case, so the comparison also proves that exactly one
            // message appeared.
            ScriptedAnswerer boxes;
            form->SubmitBtnClick();
            QCOMPARE(boxes.texts(), QStringList { c.message });
        }
        path->setText(f.file(QStringLiteral("broken.xls")));
        ScriptedAnswerer boxes;
        form->SubmitBtnClick();
        QVERIFY(boxes.texts().value(0).startsWith(QStringLiteral("导入失败")));
        QCOMPARE(count(QStringLiteral("select count(*) from ic")), 0);
        // The completion entry belongs to a finished import only; none of the six refused files
        // may have left one.
        QVERIFY(!logTexts().contains(QStringLiteral("库存导入完成")));
    }

    void importWorkbook_data() { TestDb::addBackendRows(); }
    void importWorkbook()
    {
        FIXTURE(f);
        // Calls StockFiles directly, so the result is read from the summary and no form or message
        // box takes part. Four rows are counted, three are valid, and all three are stored.
        const StockFiles::ImportSummary s = StockFiles::importFile(fixture(QStringLiteral("stockimport.xls")));
        QVERIFY(s.error.isEmpty());
        QCOMPARE(s.total, 4);
        QCOMPARE(s.valid, 3);
        QCOMPARE(s.stored, 3);
        QCOMPARE(stock(),
            (QStringList { QStringLiteral("AMS1117=0/0/0/S01"), QStringLiteral("LM358DR=1200/0.35/0.5/S01"),
                QStringLiteral("NE555P=0/0/1.2/S02") }));
    }

    void importCancelledStoresNothing_data() { TestDb::addBackendRows(); }
    void importCancelledStoresNothing()
    {
        FIXTURE(f);
        QByteArray csv = platform::toAnsi(StockFiles::kTemplateLine + QStringLiteral("\r\n"));
        // The rows run from M0 with quantity 0 to M24999. They are plain ASCII, so toLatin1()
        // gives the same bytes as the encoding of the heading. The file must be large enough for
        // the import to report progress at least 15 times.
        for (int i = 0; i < 25000; ++i)
            csv += QStringLiteral("M%1,TI,SOP-8,%2\r\n").arg(i).arg(i).toLatin1();
        writeFile(f.file(QStringLiteral("big.csv")), csv);
        int calls = 0;
        // The callback returns true 14 times and false on the 15th call, which asks the import to
        // stop midway. Its arguments don't matter here, only the number of calls.
        const StockFiles::ImportSummary s = StockFiles::importFile(
            f.file(QStringLiteral("big.csv")), [&calls](qint64, qint64) { return ++calls < 15; });
        QVERIFY(s.cancelled);
        QCOMPARE(count(QStringLiteral("select count(*) from ic")), 0);
        // The same file goes in completely afterwards, this time without a callback, so a
        // cancelled import leaves nothing behind that hinders the next one.
        const StockFiles::ImportSummary all = StockFiles::importFile(f.file(QStringLiteral("big.csv")));
        QCOMPARE(all.stored, 25000);
        QCOMPARE(count(QStringLiteral("select count(*) from ic")), 25000);
    }

    void templateFile()
    {
        QTemporaryDir dir;
        QString written;
        // A name without an extension gets ".CSV" added, and the name really used comes back
        // through the pointer. A name that already ends in ".csv" is kept as it is, lower case
        // included.
        QVERIFY(TStockImportForm::saveTemplate(dir.path() + QStringLiteral("/stock"), &written));
        QCOMPARE(written, dir.path() + QStringLiteral("/stock.CSV"));
        QCOMPARE(fileLines(written), QStringList { StockFiles::kTemplateLine });
        QVERIFY(TStockImportForm::saveTemplate(dir.path() + QStringLiteral("/stock.csv"), &written));
        QCOMPARE(written, dir.path() + QStringLiteral("/stock.csv"));
        // The folder does not exist and is not created: the call returns false. The pointer for
        // the name may be left out.
        QVERIFY(!TStockImportForm::saveTemplate(dir.path() + QStringLiteral("/no/such/stock.csv")));
    }

    void exportLayouts_data() { TestDb::addBackendRows(); }
    void exportLayouts()
    {
        FIXTURE(f);
        // The memo contains a comma, so the export has to put it in quotes. The date is given only
        // because the memo parameter comes after it.
        addLine(QStringLiteral("LM358"), 5, QStringLiteral("S01"), QDateTime(QDate(2026, 5, 2), QTime(10, 0)),
            QStringLiteral("现货,原装"));
        addLine(QStringLiteral("NE555"), 0, QStringLiteral("S02"));
        struct Case {
            int layout;
            int type;
            QStringList codes;
            QStringList lines;
        };
        const QString molte = StockFiles::exportLayouts()[0].header;
        // The prices depend on the user. Type 1 without codes sees cost 1.5 and price 2.5; type 0
        // with code 1002 gets a blank for the cost but sees 2.5; with 1001 the last layout writes
        // the cost 1.5. Layout 1 has no price columns, so it needs no code.
        const QList<Case> cases {
            { 0, 1, {},
                { molte, QStringLiteral("LM358,TI,SOP-8,5,21+,盘装,1.5,2.5,A1,MK,\"现货,原装\",desc,S01"),
                    QStringLiteral("NE555,TI,SOP-8,0,21+,盘装,1.5,2.5,A1,MK,memo,desc,S02") } },
            { 0, 0, { QStringLiteral("1002") },
                { molte, QStringLiteral("LM358,TI,SOP-8,5,21+,盘装,,2.5,A1,MK,\"现货,原装\",desc,S01"),
                    QStringLiteral("NE555,TI,SOP-8,0,21+,盘装,,2.5,A1,MK,memo,desc,S02") } },
            { 1, 0, {},
                { QStringLiteral("型号,数量,厂家,封装,批号,备注说明"),
                    QStringLiteral("LM358,5,TI,SOP-8,21+,\"现货,原装\""),
                    QStringLiteral("NE555,0,TI,SOP-8,21+,memo") } },
            { 3, 0, { QStringLiteral("1001") },
                { StockFiles::exportLayouts()[3].header,
                    QStringLiteral("LM358,TI,21+,SOP-8,5,,desc,A1,S01,1.5,\"现货,原装\""),
                    QStringLiteral("NE555,TI,21+,SOP-8,0,,desc,A1,S02,1.5,memo") } },
        };
        for (const Case& c : cases) {
            // Must come before the export, which looks at the signed-in user to decide on the
            // prices. Each case writes 1.CSV anew over the file of the one before.
            signInUser(2, c.type, {}, c.codes);
            const StockFiles::ExportResult r
                = StockFiles::exportStock(c.layout, QString(), {}, platform::programFolder());
            QVERIFY(r.error.isEmpty());
            QCOMPARE(r.files, 1);
            QCOMPARE(fileLines(f.file(QStringLiteral("1.CSV"))), c.lines);
        }
        QCOMPARE(StockFiles::exportLayouts()[2].logText, QStringLiteral("导出维库格式"));
    }

    void exportDialog_data() { TestDb::addBackendRows(); }
    void exportDialog()
    {
        FIXTURE(f);
        addLine(QStringLiteral("LM358"), 5, QStringLiteral("S01"));
        addLine(QStringLiteral("NE555"), 0, QStringLiteral("S02"));
        addLine(QStringLiteral("TL431"), 3, QStringLiteral("S03"));
        auto* form = f.screen<TStock_OutputForm>("Stock_OutputForm");
        auto* source = form->findChild<QListWidget*>(QStringLiteral("SourceBox"));
        auto* target = form->findChild<QListWidget*>(QStringLiteral("TargetBox"));
        QCOMPARE(source->count(), 3);
        // With this box off the export is limited to the chosen supplier codes. None is chosen
        // yet, so the first click must end in a message and not in an export of everything.
        form->findChild<QCheckBox*>(QStringLiteral("chkallstock"))->setChecked(false);
        Opened opened;
        ScriptedAnswerer boxes;
        form->Button5Click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("请选择需要导出的库存供应商编码") });
        QVERIFY(!QFile::exists(f.file(QStringLiteral("1.CSV"))));
        // Choose S02 and S03, then export without zero stock: TL431 alone.
        source->sortItems();
        source->setCurrentRow(1);
        form->findChild<QPushButton*>(QStringLiteral("BtnSelect"))->click();
        source->setCurrentRow(1);
        form->findChild<QPushButton*>(QStringLiteral("BtnSelect"))->click();
        QCOMPARE(form->codeLists()->chosen(), (QStringList { QStringLiteral("S02"), QStringLiteral("S03") }));
        // Leaves out lines with quantity 0. NE555 of S02 is chosen but has none, so TL431 of S03
        // with quantity 3 is the only line left.
        form->findChild<QCheckBox*>(QStringLiteral("chkEmpty"))->setChecked(true);
        form->findChild<QComboBox*>(QStringLiteral("FileTypebox"))->setCurrentIndex(1);
        // Drops the message of the refused attempt, so the empty list below means that a
        // successful export shows no box at all.
        boxes.clear();
        form->Button5Click();
        QCOMPARE(boxes.texts(), QStringList());
        // The heading is skipped. The six values show that entry 1 of the box stands for the same
        // layout as index 1 in StockFiles.
        QCOMPARE(fileLines(f.file(QStringLiteral("1.CSV"))).mid(1),
            QStringList { QStringLiteral("TL431,3,TI,SOP-8,21+,memo") });
        QCOMPARE(opened.files, QStringList { QStringLiteral("1.CSV") });
        QCOMPARE(logTexts().last(), QStringLiteral("库存导出，执行导出完成"));
        // Moving back and forth.
        form->findChild<QPushButton*>(QStringLiteral("BtnClear"))->click();
        QCOMPARE(target->count(), 0);
        QCOMPARE(source->count(), 3);
        form->findChild<QPushButton*>(QStringLiteral("BtnSelectAll"))->click();
        QCOMPARE(source->count(), 0);
        // Remove works on the current row of the chosen list, so one has to be set. One of the
        // three codes goes back and two stay chosen for the next step.
        target->setCurrentRow(0);
        form->findChild<QPushButton*>(QStringLiteral("BtnRemove"))->click();
        QCOMPARE(target->count(), 2);
        // Nothing matches: said so, no file.
        DataModule1->DBOperate->ExecAnSql(QStringLiteral("update ic set PQuantity = 0"));
        // The file of the earlier export has to go first, otherwise its presence would hide
        // whether the empty export wrote one.
        QFile::remove(f.file(QStringLiteral("1.CSV")));
        boxes.clear();
        form->Button5Click();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("没有合符条件的库存") });
        QVERIFY(!QFile::exists(f.file(QStringLiteral("1.CSV"))));
        // A folder that cannot be written: the failure is reported, nothing logged.
        const int logs = int(logTexts().size());
        form->findChild<QCheckBox*>(QStringLiteral("chkallstock"))->setChecked(true);
        // Lines with quantity 0 must count again, since all of them are 0 by now. Otherwise the
        // export would stop at "nothing matches" and never try the folder.
        form->findChild<QCheckBox*>(QStringLiteral("chkEmpty"))->setChecked(false);
        platform::setProgramFolder(f.file(QStringLiteral("no/such/folder/")));
        boxes.clear();
        form->Button5Click();
        QVERIFY(boxes.texts().value(0).startsWith(QStringLiteral("导出失败")));
        QCOMPARE(logTexts().size(), logs);
        // Still the one file of the good export: neither the empty nor the failed one asked the
        // desktop to open anything.
        QCOMPARE(opened.files.size(), 1);
    }

    void exportSplitsFiles_data() { TestDb::addBackendRows(); }
    void exportSplitsFiles()
    {
        FIXTURE(f);
        // One line more than a single file takes, so the export needs a second file for P40002.
        addLines(40002);
        // Numbered files of an earlier, longer export go; a file after a gap stays.
        for (const char* name : { "2.CSV", "3.CSV", "4.CSV", "6.CSV" })
            writeFile(f.file(QLatin1String(name)), "old");
        // Files 1 and 2 are written. The clearing then goes on from 3.CSV, removes it and 4.CSV,
        // and ends at the missing 5.CSV, so 6.CSV is not reached.
        const StockFiles::ExportResult r = StockFiles::exportStock(1, QString(), {}, platform::programFolder());
        QVERIFY(r.error.isEmpty());
        QCOMPARE(r.lines, 40002);
        QCOMPARE(r.files, 2);
        // The heading and 40,001 stock lines make 40,002 lines in the file. The second file has
        // its own heading and the one line left over, so 2.
        QCOMPARE(fileLines(f.file(QStringLiteral("1.CSV"))).size(), 40002);
        QCOMPARE(fileLines(f.file(QStringLiteral("2.CSV"))).size(), 2);
        QCOMPARE(QFileInfo(r.lastFile).fileName(), QStringLiteral("2.CSV"));
        QVERIFY(!QFile::exists(f.file(QStringLiteral("3.CSV"))));
        QVERIFY(!QFile::exists(f.file(QStringLiteral("4.CSV"))));
        QVERIFY(QFile::exists(f.file(QStringLiteral("6.CSV"))));
        // Exactly 40,001 lines: the last file holds the header alone.
        DataModule1->DBOperate->ExecAnSql(QStringLiteral("delete from ic where PModel = 'P40002'"));
        const StockFiles::ExportResult full = StockFiles::exportStock(1, QString(), {}, platform::programFolder());
        // The next file is begun as soon as one is full, before it is known whether another line
        // follows. That is why a stock of exactly 40,001 lines still gives two files.
        QCOMPARE(full.files, 2);
        QCOMPARE(fileLines(f.file(QStringLiteral("2.CSV"))), QStringList { StockFiles::exportLayouts()[1].header });
        // A cancel leaves the files as they were.
        QFile::remove(f.file(QStringLiteral("1.CSV")));
        const StockFiles::ExportResult cancelled = StockFiles::exportStock(
            1, QString(), {}, platform::programFolder(), [](qint64, qint64) { return false; });
        QVERIFY(cancelled.cancelled);
        QVERIFY(!QFile::exists(f.file(QStringLiteral("1.CSV"))));
        // New content is first written under a name ending in .part. A cancel has to clean these
        // up as well.
        QCOMPARE(QDir(f.db.folder()).entryList({ QStringLiteral("*.part") }, QDir::Files), QStringList());
    }

    void exportAllOrNothing_data() { TestDb::addBackendRows(); }
    void exportAllOrNothing()
    {
        // Two files to write over an earlier export of three: when the second
        // cannot be written or put in place, every file stays as it was and
        // the message names the file and the reason.
        FIXTURE(f);
        addLines(40002);
        // Puts the three old files back before each case. Each has its own content, so a file that
        // was replaced, removed or swapped with another is noticed.
        const auto earlier = [&f] {
            for (const char* n : { "1", "2", "3" })
                writeFile(f.file(QLatin1String(n) + QStringLiteral(".CSV")), QByteArray("old ") + n);
        };
        const auto unchanged = [&f] {
            QStringList lines;
            for (const char* n : { "1", "2", "3" })
                lines += fileLines(f.file(QLatin1String(n) + QStringLiteral(".CSV")));
            return lines == QStringList { QStringLiteral("old 1"), QStringLiteral("old 2"), QStringLiteral("old 3") };
        };
        struct Case {
            const char* inTheWay; // a folder (with a file in it) where the export needs a file
            QString message;
        };
        const QString second = QDir::toNativeSeparators(f.file(QStringLiteral("2.CSV")));
        // The first folder blocks the name under which the new 2.CSV is written, so writing fails.
        // The second blocks the name used for setting the old 2.CSV aside, so the replacement
        // fails. The two messages differ accordingly.
        for (const Case& c : { Case { "2.CSV.part", QStringLiteral("不能写入文件“") + second + QStringLiteral("”：") },
                 Case { "2.CSV.old", QStringLiteral("不能替换文件“") + second + QStringLiteral("”：") } }) {
            earlier();
            const QString folder = f.file(QLatin1String(c.inTheWay));
            QVERIFY(QDir().mkpath(folder));
            // With a file inside, the folder can't be cleared away by a plain remove, so it really
            // stays in the way.
            writeFile(folder + QStringLiteral("/x"), "x");
            const StockFiles::ExportResult r = StockFiles::exportStock(1, QString(), {}, platform::programFolder());
            QVERIFY2(r.error.startsWith(c.message), qPrintable(r.error));
            // Some reason must follow the fixed beginning of the message, and it must not be the
            // generic text "Unknown error".
            QVERIFY2(r.error.size() > c.message.size() && !r.error.contains(QStringLiteral("Unknown error")),
                qPrintable(r.error));
            QCOMPARE(r.files, 0);
            QVERIFY(unchanged());
            // The blocking folder itself matches *.part or *.old and would be listed below, so it
            // has to go before the check for leftovers.
            QVERIFY(QDir(folder).removeRecursively());
            QCOMPARE(
                QDir(f.db.folder()).entryList({ QStringLiteral("*.part"), QStringLiteral("*.old") }, QDir::AllEntries),
                QStringList());
        }
        // Nothing in the way: both files replaced and the third removed in one go.
        const StockFiles::ExportResult r = StockFiles::exportStock(1, QString(), {}, platform::programFolder());
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.files, 2);
        QCOMPARE(fileLines(f.file(QStringLiteral("2.CSV"))).size(), 2);
        QVERIFY(!QFile::exists(f.file(QStringLiteral("3.CSV"))));
        QCOMPARE(QDir(f.db.folder()).entryList({ QStringLiteral("*.part"), QStringLiteral("*.old") }, QDir::AllEntries),
            QStringList());
    }

    void exportBeyondGbk_data() { TestDb::addBackendRows(); }
    void exportBeyondGbk()
    {
        // Characters GBK lacks are written, not turned into "?", and read
        // back by the import as they were.
        FIXTURE(f);
        addLine(QStringLiteral("LM358"), 10, QStringLiteral("S01"), QDateTime(QDate(2026, 5, 2), QTime(10, 0)),
            QStringLiteral("€ 1〜5 好评👍"));
        const StockFiles::ExportResult r = StockFiles::exportStock(0, QString(), {}, platform::programFolder());
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QFile file(f.file(QStringLiteral("1.CSV")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // No other value of this line contains a question mark, so a single one in the bytes would
        // mean that a character was replaced.
        QVERIFY(!bytes.contains('?'));
        // Row 1 is the first line after the heading, and field 10, counted from 0, is the memo in
        // layout 0. Plain splitting works because no value in this line contains a comma. Bytes
        // that can't be decoded become an empty text and fail the comparison.
        QCOMPARE(platform::decodeFileText(bytes)
                     .value_or(QString())
                     .split(QStringLiteral("\r\n"))
                     .value(1)
                     .section(QLatin1Char(','), 10, 10),
            QStringLiteral("€ 1〜5 好评👍"));
    }

    void exportTargetsAndReasons_data() { TestDb::addBackendRows(); }
    void exportTargetsAndReasons()
    {
        // A folder where an export file goes is refused before anything is
        // moved aside; a failed write names its reason in plain words; a
        // value keeps every character, U+FEFF included.
        FIXTURE(f);
        // One U+FEFF begins the value and one stands inside it. Code that takes the character for
        // a byte order mark and strips it would change the memo.
        const QString memo = QChar(0xFEFF) + QStringLiteral("现货") + QChar(0xFEFF) + QStringLiteral("原装");
        addLine(QStringLiteral("LM358"), 10, QStringLiteral("S01"), QDateTime(QDate(2026, 5, 2), QTime(10, 0)), memo);
        const QString first = f.file(QStringLiteral("1.CSV"));
        // The subfolder makes 1.CSV a folder with content, so its survival can be checked after
        // the refusal.
        QVERIFY(QDir().mkpath(first + QStringLiteral("/inside")));
        writeFile(f.file(QStringLiteral("2.CSV")), "old 2");
        StockFiles::ExportResult r = StockFiles::exportStock(0, QString(), {}, platform::programFolder());
        QCOMPARE(r.error, QStringLiteral("不能写入文件“%1”：同名的文件夹已存在").arg(QDir::toNativeSeparators(first)));
        QCOMPARE(r.files, 0);
        QVERIFY(QFileInfo::exists(first + QStringLiteral("/inside")));
        QCOMPARE(fileLines(f.file(QStringLiteral("2.CSV"))), QStringList { QStringLiteral("old 2") });
        const QStringList leftovers { QStringLiteral("*.part"), QStringLiteral("*.old") };
        QCOMPARE(QDir(f.db.folder()).entryList(leftovers, QDir::AllEntries), QStringList());
        // Frees the name 1.CSV, so the next export can succeed.
        QVERIFY(QDir(first).removeRecursively());

        // A folder of a higher number is no earlier export's file: it stays.
        QVERIFY(QDir().mkpath(f.file(QStringLiteral("3.CSV"))));
        // One line needs only 1.CSV, so the old 2.CSV is removed as a leftover. The clearing then
        // meets 3.CSV and leaves it alone because it is a folder.
        r = StockFiles::exportStock(0, QString(), {}, platform::programFolder());
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QVERIFY(!QFileInfo::exists(f.file(QStringLiteral("2.CSV"))));
        QVERIFY(QFileInfo(f.file(QStringLiteral("3.CSV"))).isDir());
        QFile written(first);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Kept beyond this check: after the failed export below, 1.CSV must still hold exactly
        // these bytes.
        const QByteArray bytes = written.readAll();
        written.close();
        QCOMPARE(platform::decodeFileText(bytes)
                     .value_or(QString())
                     .split(QStringLiteral("\r\n"))
                     .value(1)
                     .section(QLatin1Char(','), 10, 10),
            memo);

        // The disk is full: the file being written leads to /dev/full.
        if (QFileInfo(QStringLiteral("/dev/full")).exists()) {
            // The link has the name under which the export writes its new content, so the write
            // goes to the device and fails while the finished 1.CSV is untouched.
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), first + QStringLiteral(".part")));
            r = StockFiles::exportStock(0, QString(), {}, platform::programFolder());
            QCOMPARE(r.error, QStringLiteral("不能写入文件“%1”：磁盘已满").arg(QDir::toNativeSeparators(first)));
            QFile again(first);
            QVERIFY(again.open(QIODevice::ReadOnly));
            QCOMPARE(again.readAll(), bytes);
            // QDir::System is needed here: a link to a device is not listed as a normal file, and
            // without the flag a link left behind would go unnoticed.
            QCOMPARE(QDir(f.db.folder()).entryList(leftovers, QDir::AllEntries | QDir::System), QStringList());
        }
    }

    // The codes are errno values. EACCES and EPERM share one text, as both mean a missing
    // permission to the user. No database is used, so the rows are the codes and not the back
    // ends.
    void failureReasons_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full") << int(ENOSPC) << QStringLiteral("磁盘已满");
        QTest::newRow("quota") << int(EDQUOT) << QStringLiteral("超出了磁盘配额");
        QTest::newRow("no permission") << int(EACCES) << QStringLiteral("没有写入权限");
        QTest::newRow("not permitted") << int(EPERM) << QStringLiteral("没有写入权限");
        QTest::newRow("read-only") << int(EROFS) << QStringLiteral("磁盘是只读的");
        QTest::newRow("folder") << int(EISDIR) << QStringLiteral("同名的文件夹已存在");
        QTest::newRow("no folder") << int(ENOENT) << QStringLiteral("文件夹不存在");
    }
    void failureReasons()
    {
        QFETCH(int, error);
        QFETCH(QString, reason);
        QCOMPARE(StockFiles::failureReason(error), reason);
    }

    void clearing_data() { TestDb::addBackendRows(); }
    void clearing()
    {
        FIXTURE(f);
        // The times sit on the edges of the range 1 to 3 May: A is one second before it and E is
        // on the first moment after it, while B is on its first moment. B, C and D are inside.
        addLine(QStringLiteral("A"), 1, QStringLiteral("S01"), QDateTime(QDate(2026, 4, 30), QTime(23, 59, 59)));
        addLine(QStringLiteral("B"), 1, QStringLiteral("S01"), QDateTime(QDate(2026, 5, 1), QTime(0, 0)));
        // Half a second into the last second of the day. A range that ended at 23:59:59 sharp
        // would miss this line.
        addLine(QStringLiteral("C"), 1, QStringLiteral("S02"), QDateTime(QDate(2026, 5, 3), QTime(23, 59, 59, 500)));
        addLine(QStringLiteral("D"), 1, QStringLiteral("S01"), QDateTime(QDate(2026, 5, 3), QTime(12, 0)));
        addLine(QStringLiteral("E"), 1, QStringLiteral("S01"), QDateTime(QDate(2026, 5, 4), QTime(0, 0)));
        auto* form = f.screen<TStock_CleanForm>("Stock_CleanForm");
        form->findChild<QDateEdit*>(QStringLiteral("DateTimePicker1"))->setDate(QDate(2026, 5, 1));
        form->findChild<QDateEdit*>(QStringLiteral("DateTimePicker2"))->setDate(QDate(2026, 5, 3));
        ScriptedAnswerer boxes;
        // The first box asks for confirmation and is answered with Cancel, so all five lines must
        // still be there.
        boxes.queue(QMessageBox::Cancel);
        form->Button5Click();
        QCOMPARE(count(QStringLiteral("select count(*) from ic")), 5);
        // By supplier within the days.
        auto* source = form->findChild<QListWidget*>(QStringLiteral("SourceBox"));
        // The row is looked up by its text, so the test does not depend on the order of the list.
        source->setCurrentRow(source->row(source->findItems(QStringLiteral("S01"), Qt::MatchExactly).value(0)));
        form->findChild<QPushButton*>(QStringLiteral("BtnSelect"))->click();
        boxes.clear();
        form->Button5Click();
        // B and D are S01 lines within the days; A and E are S01 too but outside, and C belongs to
        // S02. The last text is compared because the question comes before the result.
        QCOMPARE(boxes.texts().last(), QStringLiteral("清除完成，共删除2条库存"));
        QCOMPARE(stock().size(), 3); // A, C, E
        // By days alone.
        form->findChild<QPushButton*>(QStringLiteral("BtnClear"))->click();
        form->Button5Click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("清除完成，共删除1条库存"));
        QCOMPARE(stock(), (QStringList { QStringLiteral("A=1/1.5/2.5/S01"), QStringLiteral("E=1/1.5/2.5/S01") }));
        QCOMPARE(logTexts().last(), QStringLiteral("执行清除完成"));
        // Everything, whatever the days say.
        form->findChild<QCheckBox*>(QStringLiteral("chkallstock"))->setChecked(true);
        form->Button5Click();
        QCOMPARE(boxes.texts().last(), QStringLiteral("清除完成，共删除2条库存"));
        QCOMPARE(count(QStringLiteral("select count(*) from ic")), 0);
    }

    void replaceCode_data() { TestDb::addBackendRows(); }
    void replaceCode()
    {
        FIXTURE(f);
        addLine(QStringLiteral("A"), 1, QStringLiteral("A01"));
        addLine(QStringLiteral("B"), 1, QStringLiteral("A01"));
        addLine(QStringLiteral("C"), 1, QStringLiteral("X01"));
        auto* manage = qobject_cast<TStock_ManageForm*>(screens::instance(QStringLiteral("Stock_ManageForm")));
        QVERIFY(manage);
        ModalScript modal;
        ScriptedAnswerer boxes;
        // The script stands in for the user of the modal dialog. It has to be registered before
        // the button is clicked, and it finds the controls by their object names.
        modal.on(QStringLiteral("ReplaceCodeForm"), [&](QDialog* d) {
            d->show();
            auto* oldCode = d->findChild<QLineEdit*>(QStringLiteral("EdtCode"));
            auto* newCode = d->findChild<QLineEdit*>(QStringLiteral("EdtReplacedCode"));
            auto* ok = d->findChild<QPushButton*>(QStringLiteral("Button1"));
            oldCode->setText(QStringLiteral("   "));
            newCode->setText(QStringLiteral("B02"));
            ok->click(); // blanks only: nothing happens
            // The blanks around the code are cut off before the search: the log entry below reads
            // A01 without them.
            oldCode->setText(QStringLiteral(" A01 "));
            ok->click();
            oldCode->setText(QStringLiteral("Z99"));
            ok->click();
            d->hide();
            return int(QDialog::Rejected);
        });
        // Opens the replacement dialog, and the script above plays through before click() returns.
        // The results can therefore be checked right away.
        manage->findChild<QPushButton*>(QStringLiteral("BtnCount"))->click();
        QCOMPARE(modal.count(QStringLiteral("ReplaceCodeForm")), 1);
        // Three clicks on OK but only two messages: the attempt with blanks alone ended without
        // one.
        QCOMPARE(boxes.texts(),
            (QStringList { QStringLiteral("替换成功"), QStringLiteral("替换失败：没有供应商编码为Z99的库存") }));
        QCOMPARE(count(QStringLiteral("select count(*) from ic where CompanyCode = 'B02'")), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from ic where CompanyCode = 'X01'")), 1);
        auto q = DataModule1->DBOperate->OpenDataset(
            QStringLiteral("select newdata from OperationLog where OperateName = :n"),
            { { QStringLiteral("n"), QStringLiteral("替换编码") } });
        // Only the replacement that changed lines is logged; the failed one for Z99 adds no entry.
        QCOMPARE(q->RecordCount(), 1);
        QCOMPARE(q->AsString(QStringLiteral("newdata")), QStringLiteral("A01替换为:B02"));
        q->Close();
        // The next showing starts with empty edits.
        auto* replace = qobject_cast<TReplaceCodeForm*>(screens::instance(QStringLiteral("ReplaceCodeForm")));
        replace->show();
        QCOMPARE(replace->findChild<QLineEdit*>(QStringLiteral("EdtCode"))->text(), QString());
        replace->hide();
    }

    void screensNobodyOpens_data() { TestDb::addBackendRows(); }
    void screensNobodyOpens()
    {
        FIXTURE(f);
        addLine(QStringLiteral("LM358"), 1);
        auto* manage = qobject_cast<TStock_ManageForm*>(screens::instance(QStringLiteral("Stock_ManageForm")));
        manage->findChild<QLineEdit*>(QStringLiteral("edtkey"))->setText(QStringLiteral("  LM358 "));
        manage->BtnFindClick();
        QCOMPARE(manage->searchKey(), QStringLiteral("LM358"));
        QVERIFY(!manage->ADOQuery1->isOpen()); // the search goes no further
        QCOMPARE(manage->windowTitle(), QStringLiteral("Stock_ManageForm"));
        // Rows about to be edited get the current user as their editor.
        manage->ADOQuery1->open(QString(), {});
        // A user other than 1 is needed, otherwise the change made by the handler could not be
        // told from the stored value.
        signInUser(7, 0, {}, {});
        manage->ADOQuery1BeforeEdit(0);
        QCOMPARE(manage->ADOQuery1->fieldValue(0, QStringLiteral("UpdateUserID")).toInt(), 7);
        auto* history
            = qobject_cast<TStockHistoryCount_Form*>(screens::instance(QStringLiteral("StockHistoryCount_Form")));
        // Only the layout of the grid and the title are checked; no query is run on this screen.
        QCOMPARE(history->ExcelGrid1()->ColCount(), 2);
        QCOMPARE(history->ExcelGrid1()->Columns()[0]->Title(), QStringLiteral("查询关键字"));
        QCOMPARE(history->windowTitle(), QStringLiteral("查询历史统计"));
    }
};

// Provides main() with a QApplication, which the widgets need. The moc output is included
// afterwards because the classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_MAIN(TestStockFiles)
#include "tst_stockfiles.moc"
