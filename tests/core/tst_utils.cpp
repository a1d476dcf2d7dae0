/*
 * Checks number-to-Chinese text, decimal rounding, string splitting, number and date parsing, file
 * version records, GUID text and the login globals with Qt Test. A table slot ending in _data
 * fills rows, and the slot with the matching name fetches one row per run and compares the
 * helper's result with it. Date tests pin the clock so that results don't depend on the day they
 * run. The clock, the program folder and the login globals outlive a single test, so whatever a
 * test changes there has to be put back.
 */
#include "core/Errors.h"
#include "core/GlobalUnit.h"
#include "core/Guid.h"
#include "core/Utils.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>

// Qt Test finds the tests through the private slots, so a new test must be declared among them.
// The _data suffix and the name cleanup have fixed meanings to the framework and aren't run as
// tests themselves.
class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each data row, even a failed one. QCOMPARE leaves the slot on failure, so a reset
    // at the end of a test body would be skipped and the pinned clock would reach later tests.
    void cleanup() { platform::setClock({}); }

    void moneyToChinese_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("jiao, closing mark") << 10.50 << QStringLiteral("壹拾元伍角整");
        QTest::newRow("zero jiao before fen") << 1000.03 << QStringLiteral("壹仟元零叁分");
        QTest::newRow("zeros inside yuan") << 1005.03 << QStringLiteral("壹仟零伍元零叁分");
        QTest::newRow("zero") << 0.0 << QStringLiteral("零元整");
        // The sign comes from the amount as given, not from what remains after cutting, so a
        // negative trace still reads as negative zero.
        QTest::newRow("negative below one fen") << -0.001 << QStringLiteral("负零元整");
        QTest::newRow("negative") << -12.05 << QStringLiteral("负壹拾贰元零伍分");
        // The wan group is 2000 and the four digits below it are all zero, so yuan follows the wan
        // mark directly. The later zero stands for the empty jiao place.
        QTest::newRow("wan place over zeros") << 20000000.01 << QStringLiteral("贰仟万元零壹分");
        // A group of four zeros must also drop its wan mark, or the text would name a place that
        // holds nothing.
        QTest::newRow("all-zero wan group") << 100000000.0 << QStringLiteral("壹亿元整");
        QTest::newRow("fen only") << 0.05 << QStringLiteral("伍分");
        // Digits below fen are cut, not rounded: 12.349 gives 34 fen, where rounding would give
        // 35.
        QTest::newRow("cut below fen") << 12.349 << QStringLiteral("壹拾贰元叁角肆分");
        QTest::newRow("jiao and fen") << 0.29 << QStringLiteral("贰角玖分");
        // The difference is held as roughly 0.29999999999999993. Cutting that directly would give
        // 29 fen, so the binary trace has to be absorbed before the cut.
        QTest::newRow("sum a trace below its fen") << 0.7 - 0.4 << QStringLiteral("叁角整");
        // The product is 8.775 in decimal. Rounding first gives 8.78; the conversion alone cuts,
        // and would end in seven fen.
        QTest::newRow("half-cent product to the cent") << RoundDecimal(2, 2.5 * 3 * 1.17)
                                                       << QStringLiteral("捌元柒角捌分");
        QTest::newRow("zero jiao positive") << 10.05 << QStringLiteral("壹拾元零伍分");
        QTest::newRow("zero jiao negative") << -10.05 << QStringLiteral("负壹拾元零伍分");
        // In doubles 4.35 * 100 falls just under 435, so scaling and truncating would lose a fen.
        QTest::newRow("decimal fen, not binary") << 4.35 << QStringLiteral("肆元叁角伍分");
        QTest::newRow("wan") << 10000.0 << QStringLiteral("壹万元整");
        QTest::newRow("shi wan") << 100000.5 << QStringLiteral("壹拾万元伍角整");
        QTest::newRow("zero inside wan group") << 10010.0 << QStringLiteral("壹万零壹拾元整");
        // The empty wan group and the empty places before the last digit collapse into a single
        // zero character.
        QTest::newRow("yi then yuan") << 100000001.0 << QStringLiteral("壹亿零壹元整");
        QTest::newRow("shi yi") << 1000000000.0 << QStringLiteral("壹拾亿元整");
        QTest::newRow("bai yi") << 50000000000.0 << QStringLiteral("伍佰亿元整");
        // Doubles of this size are 2 apart, which makes this the largest one below 10^16, where
        // the refused range begins.
        QTest::newRow("just below the limit") << 9999999999999998.0
                                              << QStringLiteral("玖仟玖佰玖拾玖万玖仟玖佰玖拾玖亿"
                                                                "玖仟玖佰玖拾玖万玖仟玖佰玖拾捌元整");
    }

    void moneyToChinese()
    {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(MoneyToChinese(amount), text);
    }

    void moneyToChineseTooLarge_data()
    {
        QTest::addColumn<double>("amount");
        QTest::newRow("10^16") << 1e16;
        QTest::newRow("-10^16") << -1e16;
        QTest::newRow("10^20") << 1e20;
        QTest::newRow("infinite") << HUGE_VAL;
        // Ordered comparisons with NaN are false, so a plain "amount >= limit" test would let it
        // through. It must end in the same error as the oversized amounts.
        QTest::newRow("not a number") << std::nan("");
    }

    // QFAIL is reached only when the call returns normally. The message is compared too, so an
    // AppError raised for another reason doesn't pass.
    void moneyToChineseTooLarge()
    {
        QFETCH(double, amount);
        try {
            MoneyToChinese(amount);
            QFAIL("no exception");
        } catch (const AppError& e) {
            QCOMPARE(e.message(), QStringLiteral("数值过大!"));
        }
    }

    // Ties go away from zero and are judged on the decimal value, not the stored binary one. For
    // example, 1.005 is stored slightly below the tie, yet must give 1.01.
    void roundDecimal_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("1.005 tie") << 2 << 1.005 << 1.01;
        QTest::newRow("2.345 tie") << 2 << 2.345 << 2.35;
        // 0.125 is exact in binary and so a true tie. Rounding half to even would give 0.12 here.
        QTest::newRow("0.125 tie") << 2 << 0.125 << 0.13;
        QTest::newRow("negative tie") << 2 << -1.005 << -1.01;
        QTest::newRow("negative 0.125") << 2 << -0.125 << -0.13;
        QTest::newRow("half to integer") << 0 << 2.5 << 3.0;
        QTest::newRow("negative half to integer") << 0 << -2.5 << -3.0;
        // Rounding up the last kept digit carries through both nines and lengthens the whole part
        // from one digit to two.
        QTest::newRow("carry into a new digit") << 2 << 9.995 << 10.0;
        QTest::newRow("four decimals") << 4 << 1.23455 << 1.2346;
        // Close to the tie but truly below it, so the correction for binary traces must not be
        // wide enough to lift this to 1.01.
        QTest::newRow("below half") << 2 << 1.004999 << 1.0;
        QTest::newRow("already short") << 2 << 1.5 << 1.5;
        QTest::newRow("vanishes") << 2 << 0.004 << 0.0;
        QTest::newRow("smallest tie") << 2 << 0.005 << 0.01;
        QTest::newRow("far below") << 3 << 1e-10 << 0.0;
        QTest::newRow("large") << 2 << 123456789.125 << 123456789.13;
        QTest::newRow("zero") << 2 << 0.0 << 0.0;
        // Binary products whose exact decimal value ends in half a cent but
        // which lie a trace below it round like the decimal value.
        QTest::newRow("2.5 x 3 x 1.17") << 2 << 2.5 * 3 * 1.17 << 8.78;
        QTest::newRow("125.5 x 1.17") << 2 << 125.5 * 1.17 << 146.84;
        QTest::newRow("0.65 x 10 x 1.17") << 2 << 0.65 * 10 * 1.17 << 7.61;
        // The decimal product is 29188.215, a tie at the third decimal, so it goes up to 29188.22.
        QTest::newRow("9.681 x 3015") << 2 << 9.681 * 3015 << 29188.22;
        QTest::newRow("a trace above") << 2 << 0.1 + 0.2 << 0.3;
        // Where 15 figures no longer reach below the decimals kept, the
        // double keeps its own digits.
        QTest::newRow("large amount kept") << 4 << 123456789012.3457 << 123456789012.3457;
        // Doubles near 10^17 are 16 apart and have no decimals to round, so the value must come
        // back unchanged.
        QTest::newRow("very large") << 2 << 1e17 << 1e17;
    }

    // QCOMPARE treats doubles as equal within a small relative difference, so results needn't
    // match bit for bit. An expected 0.0 has no such margin: only zero matches, and a tiny
    // leftover fails.
    void roundDecimal()
    {
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(RoundDecimal(decimals, value), expected);
    }

    // Empty items count wherever a separator makes them, including at either end, so "a," gives
    // two items. Callers can rely on positions.
    void splitString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sep");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("empty item inside") << "a,b,,c"
                                           << "," << QStringList { "a", "b", "", "c" };
        QTest::newRow("trailing separator") << "a,"
                                            << "," << QStringList { "a", "" };
        QTest::newRow("leading separator") << ",a"
                                           << "," << QStringList { "", "a" };
        // Empty text gives no items, unlike QString::split, which by default returns one empty
        // item.
        QTest::newRow("empty text") << ""
                                    << "," << QStringList {};
        // Text that is blank as a whole counts as empty, although blanks within items are kept, as
        // the row " a , b" shows.
        QTest::newRow("blank text") << "   "
                                    << "," << QStringList {};
        QTest::newRow("no separator") << "abc"
                                      << "," << QStringList { "abc" };
        QTest::newRow("blanks kept") << " a , b"
                                     << "," << QStringList { " a ", " b" };
        // The separator is matched as a whole string, not as a set of characters; otherwise each
        // "||" would add an extra empty item.
        QTest::newRow("long separator") << "a||b||"
                                        << "||" << QStringList { "a", "b", "" };
        QTest::newRow("semicolons") << "型号:A;数量:5"
                                    << ";" << QStringList { "型号:A", "数量:5" };
    }

    void splitString()
    {
        QFETCH(QString, text);
        QFETCH(QString, sep);
        QFETCH(QStringList, items);
        QCOMPARE(SplitString(text, sep), items);
    }

    // The two checks differ in three rows. A lone sign is accepted as input but isn't a number
    // yet, while blanks around a number pass as a number but not as input.
    void numberTests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isFloat");
        QTest::addColumn<bool>("isFloatInput");
        QTest::newRow("integer") << "12" << true << true;
        QTest::newRow("decimal") << "-1.5" << true << true;
        QTest::newRow("blanks around") << " 12 " << true << false; // " 12 0" is no number
        QTest::newRow("trailing point") << "12." << true << true;
        QTest::newRow("leading point") << ".5" << true << true;
        QTest::newRow("exponent") << "1e3" << true << true;
        QTest::newRow("lone minus") << "-" << false << true;
        QTest::newRow("lone plus") << "+" << false << true;
        QTest::newRow("lone point") << "." << false << false;
        QTest::newRow("point with blanks") << " . " << false << false;
        QTest::newRow("two points") << "1.2.3" << false << false;
        QTest::newRow("letters") << "abc" << false << false;
        QTest::newRow("comma") << "1,5" << false << false;
        QTest::newRow("empty") << "" << false << false;
        QTest::newRow("blank") << "  " << false << false;
        QTest::newRow("infinity word") << "inf" << false << false;
        QTest::newRow("not-a-number word") << "nan" << false << false;
    }

    void numberTests()
    {
        QFETCH(QString, text);
        QFETCH(bool, isFloat);
        QFETCH(bool, isFloatInput);
        QCOMPARE(IsFloatStr(text), isFloat);
        QCOMPARE(IsFloatInput(text), isFloatInput);
    }

    // Unreadable text and a real zero give the same result, so callers can't tell them apart from
    // the return value.
    void strToIntZero_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("number") << "12" << 12;
        QTest::newRow("negative") << "-3" << -3;
        QTest::newRow("blanks") << " 7 " << 7;
        QTest::newRow("letters") << "x1" << 0;
        QTest::newRow("decimal") << "1.5" << 0;
        QTest::newRow("empty") << "" << 0;
        // Past the int maximum of 2147483647 the answer is 0, neither clamped nor wrapped.
        QTest::newRow("beyond 32 bits") << "99999999999" << 0;
    }

    void strToIntZero()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(StrToIntZero(text), value);
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("short form") << "2024/1/5" << QDate(2024, 1, 5);
        QTest::newRow("two-digit month and day") << "2024/01/05" << QDate(2024, 1, 5);
        QTest::newRow("blanks around") << " 2024/12/31 " << QDate(2024, 12, 31);
        QTest::newRow("two-digit year") << "24/3/1" << QDate(2024, 3, 1);
        // With the clock in 2026, 98 falls in the previous century while 24 in the row above falls
        // in the current one.
        QTest::newRow("old two-digit year") << "98/3/1" << QDate(1998, 3, 1);
        // The missing year is taken from the clock, which dates() pins to 2026.
        QTest::newRow("month and day only") << "3/1" << QDate(2026, 3, 1);
        // 2024 is a leap year, but February still ends at 29. The day is refused rather than
        // rolled over into March.
        QTest::newRow("no such day") << "2024/2/30" << QDate();
        QTest::newRow("other separator") << "2024-01-05" << QDate();
        QTest::newRow("text") << "abc" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }

    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        platform::setClock([] { return QDateTime(QDate(2026, 6, 1), QTime(10, 0)); });
        QCOMPARE(ParseShortDate(text), date);
        // IsDateStr must agree with ParseShortDate on every row, so text passing the check can
        // also be parsed.
        QCOMPARE(IsDateStr(text), date.isValid());
        if (date.isValid())
            QCOMPARE(ParseShortDate(FormatShortDate(date)), date);
    }

    // Dates as spreadsheets copy them.
    void sheetDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("read"); // invalid: not read
        const QDate d(2026, 3, 15);
        QTest::newRow("ISO") << "2026-03-15" << QDateTime(d, QTime(0, 0));
        QTest::newRow("ISO one digit") << "2026-3-5" << QDateTime(QDate(2026, 3, 5), QTime(0, 0));
        QTest::newRow("ISO with minutes") << "2026-03-15 10:20" << QDateTime(d, QTime(10, 20));
        QTest::newRow("ISO with T and seconds") << "2026-03-15T10:20:30" << QDateTime(d, QTime(10, 20, 30));
        // The digits after the point are a fraction of a second: .5 means 500 ms, not 5 ms.
        QTest::newRow("milliseconds") << "2026-03-15 10:20:30.5" << QDateTime(d, QTime(10, 20, 30, 500));
        QTest::newRow("slashes") << " 2026/3/15 " << QDateTime(d, QTime(0, 0));
        QTest::newRow("slashes with time") << "2026/03/15 8:05" << QDateTime(d, QTime(8, 5));
        QTest::newRow("Chinese") << "2026年3月15日" << QDateTime(d, QTime(0, 0));
        // 15 can't be a month, which settles the order as day first. The month-first row below is
        // settled the same way.
        QTest::newRow("day first") << "15/03/2026" << QDateTime(d, QTime(0, 0));
        QTest::newRow("day first with dots") << "15.3.2026" << QDateTime(d, QTime(0, 0));
        QTest::newRow("month first") << "3/15/2026" << QDateTime(d, QTime(0, 0));
        // Both 3 April and 4 March are possible, so the text is refused instead of guessed at. The
        // next row passes because both readings give the same day.
        QTest::newRow("either way round") << "03/04/2026" << QDateTime();
        QTest::newRow("same both ways") << "05/05/2026" << QDateTime(QDate(2026, 5, 5), QTime(0, 0));
        QTest::newRow("mixed separators") << "2026-03/15" << QDateTime();
        QTest::newRow("no such day") << "2026-02-30" << QDateTime();
        QTest::newRow("no such hour") << "2026-03-15 24:00" << QDateTime();
        // Refused here although ParseShortDate accepts two-digit years, so the two parsers aren't
        // interchangeable.
        QTest::newRow("two-digit year") << "26-3-15" << QDateTime();
        QTest::newRow("words") << "明天" << QDateTime();
        QTest::newRow("empty") << "" << QDateTime();
    }

    void sheetDates()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, read);
        platform::setClock([] { return QDateTime(QDate(2026, 6, 1), QTime(10, 0)); });
        const std::optional<QDateTime> got = ParseSheetDateTime(text);
        // Presence is compared first. A mismatch ends the test here, and the optional is
        // dereferenced only when it holds a value.
        QCOMPARE(got.has_value(), read.isValid());
        if (got)
            QCOMPARE(*got, read);
    }

    void fileVersion()
    {
        const TFileVersionRec own = GetFileVersionRec(QCoreApplication::applicationFilePath());
        QCOMPARE(own.dwSignature, 0xFEEF04BDu);
        // Each 32-bit word packs two 16-bit parts: major and minor in MS, patch in the upper half
        // of LS.
        QCOMPARE(own.dwFileVersionMS >> 16, std::uint32_t(STOCKDESK_VERSION_MAJOR));
        QCOMPARE(own.dwFileVersionMS & 0xFFFF, std::uint32_t(STOCKDESK_VERSION_MINOR));
        QCOMPARE(own.dwFileVersionLS >> 16, std::uint32_t(STOCKDESK_VERSION_PATCH));
        QCOMPARE(FileVersionText(own), QStringLiteral(STOCKDESK_VERSION) + QStringLiteral(".0"));

        // A file that is not one of the installation's programs leaves the
        // record as given.
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        TFileVersionRec given;
        // Stands for 7.8, a recognisable value that shows whether the caller's record came back
        // untouched.
        given.dwFileVersionMS = 0x00070008;
        QCOMPARE(GetFileVersionRec(other, given).dwFileVersionMS, 0x00070008u);
        QCOMPARE(GetFileVersionRec(dir.filePath(QStringLiteral("missing")), given).dwFileVersionMS, 0x00070008u);

        // The installation's programs beside it carry the built version.
        platform::setProgramFolder(dir.path());
        // The file is created empty, so the version expected for it can't come from its contents.
        // What counts is its name and its place in the program folder set above.
        QFile update(dir.filePath(QStringLiteral("update")));
        QVERIFY(update.open(QIODevice::WriteOnly));
        update.close();
        QCOMPARE(GetFileVersionRec(update.fileName(), given).dwFileVersionMS, own.dwFileVersionMS);
        // cleanup() resets only the clock, so the folder is put back here; the temporary directory
        // is deleted when this slot ends.
        platform::setProgramFolder({});
    }

    void guids()
    {
        // The stored form; unique; a later millisecond sorts after.
        const QRegularExpression form(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"));
        QSet<QString> seen;
        // The form is checked on the first 100 only, uniqueness on all of them: a repeated text
        // would leave the set smaller than the number of rounds.
        for (int i = 0; i < 100000; ++i) {
            const QString g = NewGuidText();
            if (i < 100)
                QVERIFY2(form.match(g).hasMatch(), qPrintable(g));
            seen.insert(g);
        }
        QCOMPARE(seen.size(), 100000);
        const QString first = NewGuidText();
        // The pause puts the two GUIDs in different milliseconds. Fixed width and upper-case hex
        // make plain string comparison follow the order of the leading digits.
        QThread::msleep(3);
        const QString later = NewGuidText();
        QVERIFY2(first < later, qPrintable(first + QLatin1Char(' ') + later));
    }

    // Every global first gets a value other than its default, otherwise a reset that skipped one
    // would go unnoticed. That is why the footer is cleared and the line flag set to false: their
    // defaults are non-empty and true.
    void loginGlobalsReset()
    {
        CurUserID = 7;
        CurUserName = QStringLiteral("张三");
        CurUserPwd = QStringLiteral("X");
        MyCompanyName = QStringLiteral("某公司");
        MyCompanyTel = QStringLiteral("123");
        MySellSign = QStringLiteral("XS");
        MySellFoot.clear();
        MySellDispLine = false;
        ResetLoginGlobals();
        QCOMPARE(CurUserID, 0);
        QVERIFY(CurUserName.isEmpty());
        QVERIFY(CurUserPwd.isEmpty());
        QCOMPARE(MyCompanyName, QStringLiteral("公司名称"));
        QVERIFY(MyCompanyTel.isEmpty());
        QCOMPARE(MySellSign, QStringLiteral("CK"));
        QCOMPARE(MySellFoot, QStringLiteral("白 联：存根   红 联：收款单   黄 联：客户单"));
        QVERIFY(MySellDispLine);
        QVERIFY(!GetComputerNameStr().isEmpty());
        QVERIFY(GetComputerNameStr().size() <= 255);
    }
};

// Creates a QCoreApplication without any GUI, which fileVersion() needs for applicationFilePath().
// The moc include after it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
