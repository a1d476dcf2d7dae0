// Inquiry import and export on both back ends: a workbook and a GBK CSV
// file with bad rows (no model, a quantity of letters or a lone "-", a
// quote too long for its column), files of too few columns or another
// kind, the template; the export by state, operator and days, with quotes
// and without, an ordinary user's own inquiries only, and a file that
// cannot be written.
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/bll/QuotePriceUnit.h"
#include "core/db/DBModal.h"
#include "platform/TextCodec.h"
#include "tests/support/ScriptedAnswerer.h"
#include "tests/trading/TradingTestSupport.h"
#include "trading/inquiries/QuotePriceImportUnit.h"
#include "trading/inquiries/QuotePriceOutputUnit.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace
{

// Only the workbook import runs at this moment; the export test pins the clock per inquiry through
// addInquiry instead.
const QDateTime kNow(QDate(2026, 12, 17), QTime(10, 30));

// Reads the source folder from the environment at run time. With SD_SOURCE_DIR unset the path
// starts at "/tests/trading/data/", so the test data is not found there.
QString fixture(const QString& name)
{
    return qEnvironmentVariable("SD_SOURCE_DIR") + QStringLiteral("/tests/trading/data/") + name;
}

// Writes the bytes unchanged, without text mode, so the CR LF and GBK bytes prepared by the caller
// stay as they are. The file is closed on return, before a form reads it. A failing QVERIFY leaves
// only this helper: the calling test runs on, already marked as failed.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened gives empty bytes, so a missing export shows up as a failed
// comparison in the caller.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

/// The lines of a GBK file ended by CR LF.
QStringList gbkLines(const QString& path)
{
    // Without this cut the split would add an empty last element: "a\r\nb\r\n" would count as
    // three lines, not two. Just one line end is removed, so a stray blank line at the end of an
    // export still changes the count.
    QString text = platform::fromAnsi(readFile(path));
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

/// Answers the save dialog with `chosen`.
void chooseFile(ModalScript& modal, const QString& chosen)
{
    // The handler runs after this function has returned, when the form opens its dialog, so
    // `chosen` is captured by value. It stays registered: later exports in the same test get the
    // same name until another handler is set.
    modal.on(QStringLiteral("SaveDialog1"), [chosen](QDialog* d) {
        qobject_cast<QFileDialog*>(d)->selectFile(chosen);
        return int(QDialog::Accepted);
    });
}

/// An inquiry created by `userId` at `created`, with the given quotes.
void addInquiry(
    const QString& model, int userId, const QString& user, const QDateTime& created, const QStringList& quotes = {})
{
    TModelQuotePrice q;
    // The key is made here because the quotes below and the finishing step refer to the inquiry by
    // it.
    q.QuotePriceGUID = NewGuidText();
    q.PModel = model;
    q.PProductor = QStringLiteral("TI");
    q.PQuantity = 5;
    q.CompanyCode = QStringLiteral("C01");
    q.AddUserID = userId;
    q.UpdateUserID = userId;
    q.AddUserName = user;
    q.Quotetype = 1;
    {
        // The inquiry carries no date of its own; the pinned clock supplies it while it is added.
        // The block ends before the quotes are added, so those do not run under this clock.
        FixedClock clock(created);
        QVERIFY(BllQuotePrice::AddQuotePrice(q));
    }
    // The price is also part of the supplier code: "1.1" gives "S01.1". An exported line therefore
    // tells which quote it came from.
    for (const QString& price : quotes)
        QVERIFY(BllQuotePrice::AddAgainQuote(q.QuotePriceGUID, QStringLiteral("S0") + price, QStringLiteral("赵六"),
            QStringLiteral("021-2"), price, QStringLiteral("现货"), user, userId));
    // Adding quotes is not relied on to close the inquiry; this separate call does it. An inquiry
    // without quotes is left open and is exported as "未完成".
    if (!quotes.isEmpty())
        QVERIFY(BllQuotePrice::SetQuoteFinished(q.QuotePriceGUID));
}

} // namespace

// Each test runs once per back end, with a fixture of its own. The forms are driven through their
// widgets or click methods, and the result is read back from message boxes, the operation log, the
// tables and the files written.
class TestQuoteFiles : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row, so a sign-in changed by one run, such as the
    // administrator in exportRows, does not reach the next. The company code and telephone set
    // here are the ones importWorkbook expects in the stored quote.
    void init()
    {
        ResetLoginGlobals();
        TradingFixture::signIn(7, QStringLiteral("张三"), 0);
        MyCompanyCode = QStringLiteral("OWN");
        MyCompanyTel = QStringLiteral("0755-9");
    }

    void importWorkbook_data() { TestDb::addBackendRows(); }
    void importWorkbook()
    {
        QFETCH(int, backend);
        // Braces are needed: with parentheses, f(DbBackend(backend)) would declare a function
        // named f instead of creating the fixture.
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        FixedClock clock(kNow);
        ScriptedAnswerer boxes;
        TQuotePriceImportForm form;
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("导入询报价"));
        QCOMPARE(logTexts(), QStringList { QStringLiteral("进入询报价文件方式导入窗体") });
        edit(&form, "Filepathedit")->setText(fixture(QStringLiteral("quoteimport.xls")));
        child<QPushButton>(&form, "SubmitBtn")->click();
        // Six rows: no model, letters or a lone "-" as quantity, and a quote
        // longer than its column are errors.
        // The rows not stored are named after the counts, one a line.
        const QString summary = QStringLiteral("记录总数：6 正确的记录数：2 异常记录数：4");
        // All errors come in a single box: one line of counts and one for each of the four refused
        // rows, five lines in all.
        QCOMPARE(boxes.texts().size(), 1);
        const QStringList lines = boxes.texts().first().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), summary);
        QCOMPARE(lines.size(), 5);
        for (const QString& line : lines.mid(1))
            QVERIFY2(line.startsWith(QStringLiteral("第")), qPrintable(line));
        QCOMPARE(boxes.shown().last().caption, QStringLiteral("提示"));
        QCOMPARE(logTexts().last(), QStringLiteral("询报价文件方式导入完成"));
        // The log row holds the counts alone, without the lines naming the refused rows.
        QCOMPARE(f.count(QStringLiteral("select count(*) from OperationLog where NewData = :s"),
                     { { QStringLiteral("s"), summary } }),
            1);
        QVERIFY(child<QPushButton>(&form, "SubmitBtn")->isEnabled());

        QCOMPARE(f.count(QStringLiteral("select count(*) from QuotePrice")), 2);
        const auto quoted = BllQuotePrice::GetQuotePriceEXList(
            QStringLiteral("PModel = :m"), { { QStringLiteral("m"), QStringLiteral("LM358") } });
        QCOMPARE(quoted.size(), 1);
        const TmodelQuotePriceEx& q = quoted.first();
        QCOMPARE(q.PQuantity, 100.0);
        QCOMPARE(q.PProductor, QStringLiteral("TI"));
        QCOMPARE(q.Linkman, QStringLiteral("李四"));
        QCOMPARE(q.Phone, QStringLiteral("0755-1"));
        QCOMPARE(q.Remark, QStringLiteral("急"));
        QCOMPARE(q.Finished, qint16(1));
        QCOMPARE(q.Quotetype, qint16(1));
        QCOMPARE(q.AddUserID, 7);
        QCOMPARE(q.AddUserName, QStringLiteral("张三"));
        // An imported price is stored as a quote from the user's own company: code and telephone
        // come from the globals set in init, the contact is the signed-in user. The price is
        // compared as text.
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuoteBao where BaoCmpCode = 'OWN' and BaoLinkMan = "
                                        ":u and BaoPhone = '0755-9' and QuotePrice = '1.5' and QuotePriceGUID = :g"),
                     { { QStringLiteral("u"), QStringLiteral("张三") }, { QStringLiteral("g"), q.QuotePriceGUID } }),
            1);
        // Without a quote the inquiry is open and has no quote row.
        QCOMPARE(
            f.count(QStringLiteral("select count(*) from QuotePrice where PModel = 'AMS1117' and Finished = 0")), 1);
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuoteBao")), 1);
    }

    void importCsv_data() { TestDb::addBackendRows(); }
    void importCsv()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        QTemporaryDir dir;
        ScriptedAnswerer boxes;
        TQuotePriceImportForm form;
        form.show();

        // Eight columns: the contact is read, telephone and remark are not.
        const QString eight = dir.filePath(QStringLiteral("eight.csv"));
        writeFile(eight,
            platform::toAnsi(QStringLiteral("*型号,*数量,品牌,封装,年份,报价,客户编码,联系人\r\n"
                                            "LM358,\" 12 \",TI,SOP8,2025,,C01,李四\r\n"
                                            "NE555,1a,,,,,,\r\n")));
        edit(&form, "Filepathedit")->setText(eight);
        child<QPushButton>(&form, "SubmitBtn")->click();
        QCOMPARE(boxes.texts(),
            QStringList { QStringLiteral("记录总数：2 正确的记录数：1 异常记录数：1\n第3行：没有型号或数量") });
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuotePrice where PModel = 'LM358' and Linkman = :l and "
                                        "PQuantity = 12 and (Phone is null or Phone = '')"),
                     { { QStringLiteral("l"), QStringLiteral("李四") } }),
            1);

        // Files refused as a whole.
        const QString six = dir.filePath(QStringLiteral("six.CSV"));
        writeFile(six, platform::toAnsi(QStringLiteral("*型号,*数量,品牌,封装,年份,报价\r\nLM358,1,,,,\r\n")));
        const QString other = dir.filePath(QStringLiteral("inquiries.txt"));
        // A byte copy of the file just imported: it is refused for its extension, not for its
        // content.
        writeFile(other, readFile(eight));
        const QString broken = dir.filePath(QStringLiteral("broken.xls"));
        writeFile(broken, QByteArray("not a workbook"));
        struct Case {
            QString file;
            QString message;
        };
        for (const Case& c : { Case { six, QStringLiteral("导入文件的数据列小于模板文件列") },
                 Case { other, QStringLiteral("导入文件的数据列小于模板文件列") },
                 Case { dir.filePath(QStringLiteral("missing.csv")), QStringLiteral("询报价文件不存在") },
                 Case { broken, QStringLiteral("导入失败") } }) {
            // Earlier boxes must go, or the count and first() below would look at the previous
            // case.
            boxes.clear();
            edit(&form, "Filepathedit")->setText(c.file);
            child<QPushButton>(&form, "SubmitBtn")->click();
            QCOMPARE(boxes.shown().size(), 1);
            // Only the beginning is compared, which leaves room for a reason after the message.
            QVERIFY2(boxes.shown().first().text.startsWith(c.message), qPrintable(boxes.shown().first().text));
            QCOMPARE(boxes.shown().first().icon, platform::MsgIcon::Error);
        }
        // The one row is from eight.csv; the valid-looking LM358 line in the six-column file was
        // not stored either.
        QCOMPARE(f.count(QStringLiteral("select count(*) from QuotePrice")), 1);

        // The template, to a name without extension.
        ModalScript modal;
        chooseFile(modal, dir.filePath(QStringLiteral("模板")));
        form.Label2Click();
        QCOMPARE(readFile(dir.filePath(QStringLiteral("模板.CSV"))),
            platform::toAnsi(TQuotePriceImportForm::templateLine() + QStringLiteral("\r\n")));
        // Showing the dialog again empties the file name.
        form.hide();
        form.show();
        QVERIFY(edit(&form, "Filepathedit")->text().isEmpty());
    }

    void exportRows_data() { TestDb::addBackendRows(); }
    void exportRows()
    {
        QFETCH(int, backend);
        TradingFixture f { DbBackend(backend) };
        REQUIRE_FIXTURE(f);
        const QDateTime day1(QDate(2026, 12, 1), QTime(9, 0));
        // Half a minute after 23:59, the latest time the end field shows. A filter that took that
        // time literally would lose these inquiries.
        const QDateTime day2(QDate(2026, 12, 2), QTime(23, 59, 30));
        addInquiry(QStringLiteral("LM358"), 7, QStringLiteral("张三"), day1,
            { QStringLiteral("1.1"), QStringLiteral("1.2"), QStringLiteral("1.3") });
        addInquiry(QStringLiteral("NE555"), 7, QStringLiteral("张三"), day2);
        addInquiry(QStringLiteral("AMS1117"), 8, QStringLiteral("李四"), day2, { QStringLiteral("2") });
        QTemporaryDir dir;
        ScriptedAnswerer boxes;
        ModalScript modal;
        TQuotePriceOutputForm form;
        form.show();
        QCOMPARE(logTexts(), QStringList { QStringLiteral("进入询报价导出窗体") });
        auto* status = child<QComboBox>(&form, "StatusBox");
        auto* man = child<QComboBox>(&form, "Manbox");
        QCOMPARE(man->itemText(0), QStringLiteral("全部"));

        // An ordinary user exports his own inquiries, a quoted one once per
        // quote.
        const QString all = dir.filePath(QStringLiteral("all"));
        chooseFile(modal, all);
        form.btnoutputClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("导出完毕") });
        QStringList lines = gbkLines(all + QStringLiteral(".CSV"));
        QCOMPARE(lines.first(), TQuotePriceOutputForm::header());
        // The header, three lines for the quotes of LM358 and one for NE555. AMS1117 belongs to
        // user 8 and is left out.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines.at(1).startsWith(QStringLiteral("LM358,TI,,,5,,C01,,,,S01.1,赵六,021-2,1.1,现货,张三,")));
        QVERIFY2(lines.at(1).endsWith(QStringLiteral(",已完成,")), qPrintable(lines.at(1)));
        QVERIFY(lines.at(3).contains(QStringLiteral(",1.3,")));
        // The five quote columns stay in place but empty, so the operator is in the sixteenth
        // column here as in the quoted lines.
        QVERIFY(lines.at(4).startsWith(QStringLiteral("NE555,TI,,,5,,C01,,,,,,,,,张三,")));
        QVERIFY(lines.at(4).endsWith(QStringLiteral(",未完成,")));
        QCOMPARE(logTexts().last(), QStringLiteral("询报价导出完毕"));
        QCOMPARE(f.count(QStringLiteral("select count(*) from OperationLog where NewData = :d"),
                     { { QStringLiteral("d"), QStringLiteral("状态=全部  操作员=全部") } }),
            1);

        // An administrator sees every inquiry; "未报价" lists the open ones
        // once each.
        TradingFixture::signIn(1, QStringLiteral("admin"), 1);
        const QString open = dir.filePath(QStringLiteral("open.csv"));
        chooseFile(modal, open);
        status->setCurrentIndex(2);
        form.btnoutputClick();
        lines = gbkLines(open);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(1).startsWith(QStringLiteral("NE555,")));

        // Quoted ones of one operator.
        status->setCurrentIndex(1);
        // The form was opened by user 7, yet the inquiry of user 8 is now exported: the rights are
        // those of whoever is signed in at the click.
        man->setEditText(QStringLiteral("李四"));
        form.btnoutputClick();
        // The same file is written again. Two lines show that it was replaced, not appended to.
        lines = gbkLines(open);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(1).startsWith(QStringLiteral("AMS1117,")));

        // Days: the last day counts whole.
        status->setCurrentIndex(0);
        man->setCurrentIndex(0);
        auto* from = child<QDateTimeEdit>(&form, "datetime1");
        auto* to = child<QDateTimeEdit>(&form, "datetime2");
        // The times are deliberately the wrong way round, 15:00 to 8:00. The fields move them to
        // the start and end of the day, so a single day is a valid range.
        from->setDateTime(QDateTime(QDate(2026, 12, 2), QTime(15, 0)));
        to->setDateTime(QDateTime(QDate(2026, 12, 2), QTime(8, 0)));
        QCOMPARE(from->time(), QTime(0, 0));
        QCOMPARE(to->time(), QTime(23, 59));
        boxes.clear();
        form.btnoutputClick();
        lines = gbkLines(open);
        // The header, NE555 and AMS1117, both created at 23:59:30 on the last day.
        QCOMPARE(lines.size(), 3);
        QVERIFY(!lines.join(QString()).contains(QStringLiteral("LM358")));
        QCOMPARE(
            f.count(QStringLiteral("select count(*) from OperationLog where NewData = :d"),
                { { QStringLiteral("d"), QStringLiteral("状态=全部  操作员=全部  日期范围：2026/12/2,2026/12/2") } }),
            1);

        // Nothing matches.
        from->setDateTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
        to->setDateTime(QDateTime(QDate(2020, 1, 2), QTime(0, 0)));
        boxes.clear();
        form.btnoutputClick();
        QCOMPARE(boxes.texts(), QStringList { QStringLiteral("没有符合条件的数据") });

        // A file that cannot be written is reported, without a log row.
        from->setDate(QDate(2026, 12, 1));
        to->setDate(QDate(2026, 12, 2));
        const int logs = logTexts().size();
        chooseFile(modal, dir.filePath(QStringLiteral("no/such/folder/x.csv")));
        boxes.clear();
        form.btnoutputClick();
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY(boxes.shown().first().text.startsWith(QStringLiteral("导出失败")));
        QCOMPARE(logTexts().size(), logs);
        // Cancelled: nothing.
        modal.on(QStringLiteral("SaveDialog1"), [](QDialog*) { return int(QDialog::Rejected); });
        boxes.clear();
        form.btnoutputClick();
        QVERIFY(boxes.shown().isEmpty());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(TestQuoteFiles)
#include "tst_quotefiles.moc"
