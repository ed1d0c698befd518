// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowText.h"

#include <algorithm>

RowText& RowText::Shortest(double value)
{
    // "-2.2250738585072014e-308", the longest, takes 24.
    constexpr std::size_t Most = 32;
    Append(Most, [value](char* at) { return std::to_chars(at, at + Most, value).ptr; });
    return *this;
}

void RowText::Grow(std::size_t count)
{
    text_.resize(std::max(2 * text_.size(), size_ + count));
}
