#include "core/Decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace Decimal
{

namespace
{

using Int = __int128;

/// Significant figures a number is read with, as the platform's number
/// formatting writes it.
constexpr int kFigures = 15;
/// 10^38 is the largest power of ten an Int holds.
constexpr int kMaxPower = 38;

Int power10(int n)
{
    Int p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

/// An exact decimal: units × 10^-scale.
struct Exact {
    Int units = 0;
    int scale = 0;
};

std::optional<Exact> exactOf(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Below 10^11 every number of up to 4 decimals has at most 15 figures;
    // above, the double's own digits, so that no digit it holds is lost.
    const Digits d = std::fabs(value) < 1e11 ? digitsOf(value) : digitsOf(value, 0);
    Exact e;
    if (d.digits.empty())
        return e;
    Int units = 0;
    for (char c : d.digits)
        units = units * 10 + (c - '0');
    const int shift = d.point - int(d.digits.size()); // value = units × 10^shift
    if (shift >= 0) {
        if (shift > kMaxPower - int(d.digits.size()))
            return std::nullopt;
        units *= power10(shift);
    } else {
        if (-shift > kMaxPower)
            return std::nullopt;
        e.scale = -shift;
    }
    e.units = std::signbit(value) ? -units : units;
    return e;
}

/// `e` with `scale` decimals (at least its own); none on overflow.
std::optional<Exact> rescaled(const Exact& e, int scale)
{
    if (scale - e.scale > kMaxPower)
        return std::nullopt;
    Exact r { 0, scale };
    if (__builtin_mul_overflow(e.units, power10(scale - e.scale), &r.units))
        return std::nullopt;
    return r;
}

std::string unitsText(Int units)
{
    if (units == 0)
        return "0";
    std::string text;
    for (Int u = units < 0 ? -units : units; u > 0; u /= 10)
        text.push_back(char('0' + int(u % 10)));
    if (units < 0)
        text.push_back('-');
    std::reverse(text.begin(), text.end());
    return text;
}

double toDouble(const std::string& text)
{
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value == 0.0 ? 0.0 : value;
}

/// `e` rounded half away from zero to `decimals` decimals, as a double.
double rounded(const Exact& e, int decimals)
{
    Int units = e.units;
    int scale = e.scale;
    if (scale > decimals) {
        const int drop = scale - decimals;
        if (drop > kMaxPower) {
            units = 0; // every digit lies far below the last kept one
        } else {
            const Int unit = power10(drop);
            const Int rest = units % unit;
            units /= unit;
            if ((rest < 0 ? -rest : rest) * 2 >= unit)
                units += e.units < 0 ? -1 : 1;
        }
        scale = decimals;
    }
    return toDouble(unitsText(units) + "e-" + std::to_string(scale));
}

int clampDecimals(int decimals)
{
    return std::clamp(decimals, 0, 20);
}

/// Adds one unit in the last place of a digit string; false when the carry
/// ran out at the front (all nines).
bool incrementDigits(std::string& digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return true;
        }
        *it = '0';
    }
    return false;
}

} // namespace

Digits digitsOf(double value, int figures)
{
    Digits result;
    const double magnitude = std::fabs(value);
    if (magnitude == 0.0 || !std::isfinite(magnitude))
        return result;
    char buffer[64];
    const auto [end, ec] = figures > 0
        ? std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
              std::min(figures, 17) - 1)
        : std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    if (ec != std::errc())
        return result;
    // d.dddddddddddddde[+-]xx
    const std::string text(buffer, end);
    const auto e = text.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            result.digits.push_back(text[i]);
    result.point = std::atoi(text.c_str() + e + 1) + 1;
    while (!result.digits.empty() && result.digits.back() == '0')
        result.digits.pop_back();
    return result;
}

double round(int decimals, double value)
{
    if (!std::isfinite(value) || value == 0.0)
        return value == 0.0 ? 0.0 : value;
    decimals = clampDecimals(decimals);
    Digits d = digitsOf(value);
    if (d.point + decimals >= kFigures)
        d = digitsOf(value, 0); // 15 figures do not reach below the last decimal kept
    const int keep = d.point + decimals; // significant digits that stay
    std::string kept;
    int point = d.point;
    if (keep >= int(d.digits.size())) {
        kept = d.digits;
    } else if (keep >= 0) {
        kept = d.digits.substr(0, std::size_t(keep));
        if (d.digits[std::size_t(keep)] >= '5') {
            if (kept.empty()) {
                kept.push_back('1'); // (an assignment trips a false -Wrestrict at -O3)
                ++point;
            } else if (!incrementDigits(kept)) {
                kept.insert(kept.begin(), '1');
                ++point;
            }
        }
    }
    if (kept.empty())
        return 0.0;
    const double magnitude = toDouble("0." + kept + "e" + std::to_string(point));
    return std::signbit(value) ? -magnitude : magnitude;
}

double product(int decimals, std::initializer_list<double> factors)
{
    decimals = clampDecimals(decimals);
    Exact result { 1, 0 };
    bool exact = true;
    for (double f : factors) {
        const std::optional<Exact> e = exactOf(f);
        if (!e || result.scale + e->scale > 2 * kMaxPower
            || __builtin_mul_overflow(result.units, e->units, &result.units)) {
            exact = false;
            break;
        }
        result.scale += e->scale;
    }
    if (exact)
        return rounded(result, decimals);
    double binary = 1;
    for (double f : factors)
        binary *= f;
    return round(decimals, binary);
}

namespace
{

template <typename Terms> double sumOf(int decimals, const Terms& terms)
{
    decimals = clampDecimals(decimals);
    Exact total;
    bool exact = true;
    for (double t : terms) {
        const std::optional<Exact> e = exactOf(t);
        if (!e) {
            exact = false;
            break;
        }
        const int scale = std::max(total.scale, e->scale);
        const std::optional<Exact> a = rescaled(total, scale);
        const std::optional<Exact> b = rescaled(*e, scale);
        if (!a || !b || __builtin_add_overflow(a->units, b->units, &total.units)) {
            exact = false;
            break;
        }
        total.scale = scale;
    }
    if (exact)
        return rounded(total, decimals);
    double binary = 0;
    for (double t : terms)
        binary += t;
    return round(decimals, binary);
}

} // namespace

double sum(int decimals, std::initializer_list<double> terms)
{
    return sumOf(decimals, terms);
}

double sum(int decimals, const QList<double>& terms)
{
    return sumOf(decimals, terms);
}

} // namespace Decimal
