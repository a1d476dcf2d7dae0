#pragma once

#include "core/MD5Ex.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QWidget;

// Small conversions and tests the whole program uses: splitting texts,
// number and date tests, decimal rounding, money in Chinese capital
// characters, opening addresses, the program's version.

/// Splits `S` at every `Sep`. A blank text gives an empty list; empty items
/// between two separators and after a trailing one are kept ("a,b,,c" gives
/// four items, "a," two).
QStringList SplitString(const QString& S, const QString& Sep);

/// True when `S` is written as a decimal number ("12", "-1.5", ".5", "12.",
/// "1e3"; blanks around it allowed), whatever its size: a number of 400
/// digits is written as one, although no double holds it.
bool IsNumberText(const QString& S);

/// True when `S` is not blank and reads as a decimal number ("12", "-1.5",
/// ".5", "12.", "1e3"; blanks around it allowed) that a double holds.
bool IsFloatStr(const QString& S);

/// True when `S`, as typed so far, can still become a number: "12.", "-" and
/// ".5" can, "." and "1.2.3" cannot.
bool IsFloatInput(const QString& S);

/// The short date form dates are shown and typed in: "yyyy/M/d".
QString ShortDateFormat();
/// `date` in the short date form.
QString FormatShortDate(const QDate& date);
/// Reads a date typed in the short date form (month and day with one or two
/// digits; a two-digit year is taken within 50 years of today; "M/d" alone
/// means this year). An invalid QDate when it is none.
QDate ParseShortDate(const QString& S);
/// True when `S` is not blank and reads as a date in the short date form.
bool IsDateStr(const QString& S);
/// Reads a date as spreadsheets copy it: year first with "-" or "/"
/// ("2011-03-15", "2011-3-15", "2011/3/15", "2011年3月15日"), or day and month
/// in either order before a four-digit year ("15/03/2011", "3/15/2011") where
/// the two readings make no different dates ("03/04/2011" could be either
/// and is none), each with an optional time
/// ("10:20", "10:20:30", "10:20:30.5", after a space or "T"). Midnight when
/// no time is given; none when the text is no such date.
std::optional<QDateTime> ParseSheetDateTime(const QString& S);

/// `S` as an integer, 0 when it is none. Never throws.
int StrToIntZero(const QString& S);

/// `X` rounded to `N` decimals, half away from zero on the decimal digits of
/// `X` at 15 significant figures, as the platform's number formatting writes
/// it (1.005 gives 1.01, 2.345 gives 2.35, -0.125 gives -0.13 with N = 2, and
/// the binary product 2.5 × 3 × 1.17 = 8.77499999999999… gives 8.78 like the
/// exact 8.775). Amounts made of several numbers are worked out exactly by
/// Decimal::product and Decimal::sum, which round the same way.
double RoundDecimal(int N, double X);

/// An amount in yuan in Chinese capital characters (10.5 gives
/// "壹拾元伍角整"); parts below one fen are cut off. Throws AppError
/// "数值过大!" for 10^16 yuan or more in magnitude.
QString MoneyToChinese(double X);

/// Opens a web address or a file (relative names from the current working
/// folder) with the desktop's handler; reports nothing.
void OpenUrl(QWidget* Handle, const QString& Target);

/// The fixed version record of a program file: signature, structure
/// version, file and product version (major << 16 | minor, release << 16 |
/// build), flags, operating system, file type and subtype.
struct TFileVersionRec {
    std::uint32_t dwSignature = 0;
    std::uint32_t dwStrucVersion = 0;
    std::uint32_t dwFileVersionMS = 0;
    std::uint32_t dwFileVersionLS = 0;
    std::uint32_t dwProductVersionMS = 0;
    std::uint32_t dwProductVersionLS = 0;
    std::uint32_t dwFileFlagsMask = 0;
    std::uint32_t dwFileFlags = 0;
    std::uint32_t dwFileOS = 0;
    std::uint32_t dwFileType = 0;
    std::uint32_t dwFileSubtype = 0;
};

/// The version record of `FileName` when it is one of this installation's
/// programs (the running program, or `stockdesk`, `update`, `dbhost` or
/// `MTUpdate` in the program folder): they carry the version they were built
/// with. For any other file `rec` comes back unchanged.
TFileVersionRec GetFileVersionRec(const QString& FileName, TFileVersionRec rec = {});

/// "major.minor.release.build" of a version record's file version.
QString FileVersionText(const TFileVersionRec& rec);
