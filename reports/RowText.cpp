// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowText.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

// The shortest digits by libfmt's Dragonbox, laid out as std::to_chars lays
// out its own shortest digits (fixed or scientific, whichever is shorter,
// fixed on a tie), in about half the time. What is left to std::to_chars:
// zero, the non-finite values and whole numbers above the digits it keeps,
// which it writes exactly.
char* ShortestText(char* at, double value)
{
    constexpr std::size_t Most = 32;
    if (!std::isfinite(value) || value == 0.0)
        return std::to_chars(at, at + Most, value).ptr;
    if (std::signbit(value)) {
        *at++ = '-';
        value = -value;
    }
    const auto decimal = fmt::detail::dragonbox::to_decimal(value);
    char digits[20];
    const auto n = static_cast<int>(DecimalText(digits, decimal.significand) - digits);
    const int e = decimal.exponent; // value = digits * 10^e
    const int power = e + n - 1; // in scientific form d.ddd * 10^power
    const int scientific = n + (n > 1 ? 1 : 0) + 2 + (power >= 100 || power <= -100 ? 3 : 2);
    const int fixed = e >= 0 ? n + e : (n + e > 0 ? n + 1 : 2 - e);
    if (fixed <= scientific) {
        if (e > 0)
            return std::to_chars(at, at + Most, value).ptr;
        if (e == 0)
            return std::copy(digits, digits + n, at);
        if (n + e > 0) {
            at = std::copy(digits, digits + n + e, at);
            *at++ = '.';
            return std::copy(digits + n + e, digits + n, at);
        }
        *at++ = '0';
        *at++ = '.';
        at = std::fill_n(at, -e - n, '0');
        return std::copy(digits, digits + n, at);
    }
    *at++ = digits[0];
    if (n > 1) {
        *at++ = '.';
        at = std::copy(digits + 1, digits + n, at);
    }
    *at++ = 'e';
    *at++ = power < 0 ? '-' : '+';
    const int magnitude = power < 0 ? -power : power;
    if (magnitude < 10)
        *at++ = '0';
    return std::to_chars(at, at + 3, magnitude).ptr;
}

RowText& RowText::Shortest(double value)
{
    // "-2.2250738585072014e-308", the longest, takes 24.
    constexpr std::size_t Most = 32;
    Append(Most, [value](char* at) { return ShortestText(at, value); });
    return *this;
}

void RowText::Grow(std::size_t count)
{
    text_.resize(std::max(2 * text_.size(), size_ + count));
}
