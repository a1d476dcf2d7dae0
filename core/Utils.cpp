/*
 * Holds independent helpers for splitting text, testing and reading numbers and dates, writing
 * money in Chinese capitals, opening addresses and reporting the program version. The number tests
 * build on each other: typed input is completed with a digit and passed to the float test, which
 * checks the written form before converting. Money goes through decimal digits instead of binary
 * arithmetic, first cut to whole fen and then spelled place by place. The helpers keep no changing
 * state between calls; a two-digit year or a missing one is filled in from the current date.
 */
#include "core/Utils.h"

#include "core/Decimal.h"
#include "core/Errors.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

bool isBlank(const QString& S)
{
    return S.trimmed().isEmpty();
}

const QString kDigitChars = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
const QString kSmallUnits = QStringLiteral("分角元");
const QString kLargeUnits = QStringLiteral("拾佰仟万拾佰仟亿");
const QString kEndMarks = QStringLiteral("整负");

// Unit of the decimal place `p` counted from the fen: 0 is 分, 1 角, 2 元, 3 拾, 6 万, 10 亿. From 11 on
// the eight large units repeat, so place 14 is 万 again.
QChar unitOf(int p)
{
    return p < 3 ? kSmallUnits.at(p) : kLargeUnits.at((p - 3) % 8);
}

/// The whole fen of |X| as decimal digits ("0" for less than one fen),
/// cut toward zero on the decimal digits of X at 15 significant figures, so
/// a sum of amounts a trace below its cents (0.29999999999999993) still
/// gives its own fen; from 10^13 yuan on, where 15 figures no longer reach
/// the fen, on the double's own digits.
std::string wholeFen(double X)
{
    Decimal::Digits d = Decimal::digitsOf(X);
    if (d.point > 13)
        d = Decimal::digitsOf(X, 0);
    // For 10.5 the digits are "105" with the point after 2, so 4 digits are kept and "105" is
    // filled up to "1050" fen. For 0.005 the point is -2 and nothing is left in front of the
    // boundary.
    const int keep = d.point + 2; // digits in front of the fen boundary
    if (d.digits.empty() || keep <= 0)
        return "0";
    std::string fen = d.digits.substr(0, std::size_t(std::min<int>(keep, int(d.digits.size()))));
    if (int(fen.size()) < keep)
        fen.append(std::size_t(keep - int(fen.size())), '0');
    return fen;
}

} // namespace

QStringList SplitString(const QString& S, const QString& Sep)
{
    QStringList list;
    if (isBlank(S))
        return list;
    // An empty separator would be found at `from` again and again without moving on, so the text
    // is returned whole.
    if (Sep.isEmpty()) {
        list.append(S);
        return list;
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = S.indexOf(Sep, from);
        if (at < 0) {
            list.append(S.mid(from));
            break;
        }
        list.append(S.mid(from, at - from));
        from = at + Sep.size();
    }
    return list;
}

bool IsNumberText(const QString& S)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    return !isBlank(S) && number.match(S).hasMatch();
}

bool IsFloatStr(const QString& S)
{
    if (!IsNumberText(S))
        return false;
    // The pattern has no limit on size: "1e400" passes it but fails here, as no finite double
    // holds it.
    bool ok = false;
    const double value = S.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

bool IsFloatInput(const QString& S)
{
    const QString t = S.trimmed();
    if (t.isEmpty() || t == QLatin1String("."))
        return false;
    // A digit is added to complete what is still being typed: "-" is tested as "-0", "12." as
    // "12.0" and "1e" as "1e0", while "1.2.3" stays wrong. A lone "." would become the valid ".0",
    // hence its own test above.
    return IsFloatStr(S + QLatin1Char('0'));
}

QString ShortDateFormat()
{
    return QStringLiteral("yyyy/M/d");
}

QString FormatShortDate(const QDate& date)
{
    return date.toString(ShortDateFormat());
}

QDate ParseShortDate(const QString& S)
{
    static const QRegularExpression full(QStringLiteral("^\\s*(\\d{1,4})/(\\d{1,2})/(\\d{1,2})\\s*$"));
    static const QRegularExpression monthDay(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})\\s*$"));
    const int thisYear = platform::now().date().year();
    int year = 0;
    int month = 0;
    int day = 0;
    if (const auto m = full.match(S); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
        if (m.captured(1).size() <= 2) {
            // Two-digit years fall within 50 years of today.
            year += thisYear / 100 * 100;
            // The year first gets the current century. If this year is 2025, "80" becomes 2080,
            // which is past 2075 and turns into 1980, while "70" stays 2070. Years typed with
            // three or four digits are taken as they are.
            if (year > thisYear + 50)
                year -= 100;
            else if (year < thisYear - 50)
                year += 100;
        }
    } else if (const auto md = monthDay.match(S); md.hasMatch()) {
        year = thisYear;
        month = md.captured(1).toInt();
        day = md.captured(2).toInt();
    } else {
        return {};
    }
    // The patterns check digits only; a day that does not exist, such as 2023/2/30, comes out here
    // as an invalid QDate.
    return QDate(year, month, day);
}

bool IsDateStr(const QString& S)
{
    return !isBlank(S) && ParseShortDate(S).isValid();
}

std::optional<QDateTime> ParseSheetDateTime(const QString& S)
{
    // Groups 1 to 5 belong to the year-first forms, 6 to 9 to the year-last forms and 10 to 13 to
    // the time. The back-references \2 and \7 ask for the same separator twice, so "2011-3/15" is
    // refused. A new group in front would shift these numbers and the captures read below.
    static const QRegularExpression form(
        QStringLiteral("^\\s*(?:(\\d{4})(?:([-/])(\\d{1,2})\\2|年(\\d{1,2})月)(\\d{1,2})日?"
                       "|(\\d{1,2})([-/.])(\\d{1,2})\\7(\\d{4}))"
                       "(?:(?:\\s+|T)(\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3}))?)?)?\\s*$"));
    const QRegularExpressionMatch m = form.match(S);
    if (!m.hasMatch())
        return std::nullopt;
    QDate date;
    if (!m.captured(1).isEmpty()) {
        const QString month = m.captured(3).isEmpty() ? m.captured(4) : m.captured(3);
        date = QDate(m.captured(1).toInt(), month.toInt(), m.captured(5).toInt());
    } else {
        // Day and month in either order: taken only when the two readings
        // do not make different dates, so no date is read the wrong way
        // round.
        const int a = m.captured(6).toInt();
        const int b = m.captured(8).toInt();
        const int year = m.captured(9).toInt();
        // "15/03/2011" is valid only with the day first, and "05/05/2011" gives the same date both
        // ways; both are accepted. "03/04/2011" gives two different dates and is refused.
        const QDate dayFirst(year, b, a);
        const QDate monthFirst(year, a, b);
        if (dayFirst.isValid() && monthFirst.isValid() && dayFirst != monthFirst)
            return std::nullopt;
        date = dayFirst.isValid() ? dayFirst : monthFirst;
    }
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (!m.captured(10).isEmpty()) {
        // The fraction is filled up on the right, so ".5" means 500 milliseconds and not 5.
        // Seconds or a fraction left out convert from an empty text to 0.
        QString ms = m.captured(13);
        while (!ms.isEmpty() && ms.size() < 3)
            ms += QLatin1Char('0');
        time = QTime(m.captured(10).toInt(), m.captured(11).toInt(), m.captured(12).toInt(), ms.toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

int StrToIntZero(const QString& S)
{
    bool ok = false;
    // Base 10 is fixed, so "0x10" is no number. A value beyond the range of int fails the
    // conversion as well and gives 0.
    const int value = S.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

double RoundDecimal(int N, double X)
{
    return Decimal::round(N, X);
}

QString MoneyToChinese(double X)
{
    if (!std::isfinite(X))
        throw AppError(QStringLiteral("数值过大!"));
    const std::string fen = wholeFen(X);
    const bool allZero = fen.find_first_not_of('0') == std::string::npos;
    // Leading zeros are stripped so that the number of digits tells the highest place; a zero
    // amount keeps a single "0".
    const std::string F = allZero ? std::string("0") : fen.substr(fen.find_first_not_of('0'));
    // 10^16 yuan are 10^18 fen, a number of 19 digits.
    if (F.size() >= 19)
        throw AppError(QStringLiteral("数值过大!"));

    QString out;
    if (X < 0)
        out += kEndMarks.at(1);
    const int count = int(F.size());
    const char fenDigit = F.back();
    int z = 0; // length of the current run of zero digits
    for (int i = 0; i < count; ++i) {
        const int p = count - 1 - i;
        const int digit = F[std::size_t(i)] - '0';
        if (digit == 0) {
            // The 万 and 亿 places keep their unit over zeros, but a 万
            // group that is all zeros drops it.
            if (p > 3 && (p - 2) % 4 == 0 && (p >= 8 || z < 3))
                out += unitOf(p);
            ++z;
            if (count > 1 && p == 1 && fenDigit != '0')
                out += kDigitChars.at(0);
        } else {
            // A skipped run of zeros is spoken as one 零 before the next digit: 1005 yuan give
            // 壹仟零伍元整. A digit at a 仟 place needs none when the zeros ended the group before it, as
            // in 105000, 壹拾万伍仟元整. Four zeros or more are a whole empty group and do need it:
            // 100005000 gives 壹亿零伍仟元整.
            if ((z > 0 && p >= 2 && (p - 1) % 4 != 0) || (z >= 4 && p > 1))
                out += kDigitChars.at(0);
            out += kDigitChars.at(digit);
            z = 0;
        }
        // The 元 is written even over a zero, as it closes the yuan part: 10.05 gives 壹拾元零伍分.
        if (digit != 0 || p == 2)
            out += unitOf(p);
    }

    // Nothing but a possible sign was written when the amount is below one fen, and it then reads
    // 零元整. Otherwise 整 marks an amount that ends without fen.
    const qsizetype n = out.size();
    if ((X >= 0 && n == 0) || (X < 0 && n == 1))
        out += kDigitChars.at(0) + QString(kSmallUnits.at(2)) + kEndMarks.at(0);
    else if (fenDigit == '0')
        out += kEndMarks.at(0);
    return out;
}

void OpenUrl(QWidget* Handle, const QString& Target)
{
    Q_UNUSED(Handle);
    const QString target = Target.trimmed();
    if (target.isEmpty())
        return;
    // First as the desktop reads it (a file relative to the working folder
    // or an address); when no handler takes it, once more as a web address.
    if (QDesktopServices::openUrl(QUrl::fromUserInput(target, QDir::currentPath(), QUrl::AssumeLocalFile)))
        return;
    QDesktopServices::openUrl(QUrl::fromUserInput(target));
}

TFileVersionRec GetFileVersionRec(const QString& FileName, TFileVersionRec rec)
{
    const QFileInfo file(FileName);
    if (!file.exists())
        return rec;
    // Canonical paths resolve symbolic links, so the running program is recognised when it was
    // started through a link.
    const QString canonical = file.canonicalFilePath();
    bool ours = canonical == QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    if (!ours) {
        const QString folder = QFileInfo(platform::programFolder()).canonicalFilePath();
        const QString base = file.completeBaseName();
        ours = file.canonicalPath() == folder
            && (base == QLatin1String("stockdesk") || base == QLatin1String("update") || base == QLatin1String("dbhost")
                || base == QLatin1String("MTUpdate"));
    }
    if (!ours)
        return rec;
    const std::uint32_t major = STOCKDESK_VERSION_MAJOR;
    const std::uint32_t minor = STOCKDESK_VERSION_MINOR;
    const std::uint32_t release = STOCKDESK_VERSION_PATCH;
    const std::uint32_t build = 0;
    rec = TFileVersionRec {};
    rec.dwSignature = 0xFEEF04BD;
    rec.dwStrucVersion = 0x00010000;
    rec.dwFileVersionMS = (major << 16) | (minor & 0xFFFF);
    rec.dwFileVersionLS = (release << 16) | (build & 0xFFFF);
    rec.dwProductVersionMS = rec.dwFileVersionMS;
    rec.dwProductVersionLS = rec.dwFileVersionLS;
    rec.dwFileFlagsMask = 0x3F;
    rec.dwFileType = 1; // an application
    return rec;
}

QString FileVersionText(const TFileVersionRec& rec)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(rec.dwFileVersionMS >> 16)
        .arg(rec.dwFileVersionMS & 0xFFFF)
        .arg(rec.dwFileVersionLS >> 16)
        .arg(rec.dwFileVersionLS & 0xFFFF);
}
