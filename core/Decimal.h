#pragma once

#include <QList>

#include <initializer_list>
#include <string>

// Money is worked out in decimal. A number reaches these routines as a
// double and is read as its decimal digits at 15 significant figures, as the
// platform's number formatting writes it: that gives back exactly what a user
// typed or a column stored (prices and amounts to 4 decimals, quantities to
// 2, a few digits before the point), whatever binary neighbour the double
// holds. Products and sums of those decimals are then worked out exactly, in
// integers, and rounded once, half away from zero, to the decimals of the
// result. So 2.5 × 3 at 17 % is exactly 8.775 and 8.78 to the cent, although
// the binary product is 8.77499999999999…; 9.681 × 3015 is 29,188.215 and
// 29,188.22.
//
// Stored values keep their form: the routines give doubles back, rounded to
// the decimals asked for, and the columns hold them as before. Numbers of
// 10^11 and more, where 15 figures no longer hold 4 decimals, are read with
// the double's own digits; only beyond what money reaches (a result of more
// than 38 digits) do the routines fall back to binary arithmetic, rounded the
// same way.
namespace Decimal
{

/// The decimal digits of a double at `figures` significant figures (15 by
/// default; 0 for the shortest digits that read back as the double itself):
/// value = 0.d1d2d3... × 10^point, trailing zeros dropped (empty for zero,
/// not a number or infinity). The magnitude only; the sign is the caller's.
struct Digits {
    std::string digits;
    int point = 0;
};
[[nodiscard]] Digits digitsOf(double value, int figures = 15);

/// `value` rounded to `decimals` decimals, half away from zero, on its
/// decimal digits at 15 significant figures. Where 15 figures do not reach
/// below the last decimal kept (10^11 and more at 4 decimals), on the
/// double's own digits, so that nothing it holds is lost. Zero comes back
/// without a sign.
[[nodiscard]] double round(int decimals, double value);

/// The exact product of `factors`, rounded to `decimals` decimals.
[[nodiscard]] double product(int decimals, std::initializer_list<double> factors);

/// The exact sum of `terms`, rounded to `decimals` decimals.
[[nodiscard]] double sum(int decimals, std::initializer_list<double> terms);
[[nodiscard]] double sum(int decimals, const QList<double>& terms);

} // namespace Decimal
