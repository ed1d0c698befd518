// SPDX-License-Identifier: GPL-3.0-or-later
#include "OptionHints.h"

#include <algorithm>
#include <vector>

namespace {

// Builds the hints added to messages about mistyped options and numbers. NearestName compares the
// given text with each known name by Distance, dashes left out, and DidYouMean turns its answer
// into a phrase. SeparatorHint recognises numbers written with thousands separators. The functions
// keep no state between calls, and an empty string from the first three means there is nothing to
// suggest.
std::string_view WithoutDashes(std::string_view name)
{
    // With nothing but dashes the search gives npos, which substr would reject by throwing; the
    // size gives an empty view instead.
    return name.substr(std::min(name.find_first_not_of('-'), name.size()));
}

// Letters added, removed, changed or two neighbours swapped (the optimal
// string alignment distance).
std::size_t Distance(std::string_view a, std::string_view b)
{
    // One row and column more than the letters, for the empty prefixes.
    const std::size_t columns = b.size() + 1;
    std::vector<std::size_t> d((a.size() + 1) * columns);
    const auto at
        = [&](std::size_t i, std::size_t j) -> std::size_t& { return d[i * columns + j]; };
    for (std::size_t i = 0; i <= a.size(); ++i)
        at(i, 0) = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        at(0, j) = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
            // A swap costs 1 instead of two changes: "hlep" against "help" gives 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
        }
    }
    return at(a.size(), b.size());
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

std::string NearestName(std::string_view given, std::span<const std::string_view> names)
{
    // Past this length a text is no option's name mistyped.
    constexpr std::size_t Longest = 64;
    // A value is cut off first, so "--widht=5" is compared as "widht".
    const std::string_view bare = WithoutDashes(given.substr(0, given.find('=')));
    if (bare.empty() || bare.size() > Longest)
        return {};
    std::string_view nearest;
    std::size_t best = 0;
    for (const std::string_view name : names) {
        const std::string_view target = WithoutDashes(name);
        const std::size_t distance = Distance(bare, target);
        // The limit grows with the name: 1 edit for up to 5 letters, 3 for 9. On equal distances
        // the earlier name stays.
        if (distance <= std::max<std::size_t>(1, target.size() / 3)
            && (nearest.empty() || distance < best)) {
            nearest = name;
            best = distance;
        }
    }
    return std::string(nearest);
}

std::string DidYouMean(std::string_view given, std::span<const std::string_view> names)
{
    const std::string nearest = NearestName(given, names);
    return nearest.empty() ? std::string() : "; did you mean " + nearest + "?";
}

std::string SeparatorHint(std::string_view text)
{
    const auto lead = static_cast<std::size_t>(
        std::find_if_not(text.begin(), text.end(), IsDigit) - text.begin());
    // A first group has one to three digits, so "1234,567" gets no hint.
    if (lead == 0 || lead > 3 || lead == text.size())
        return {};
    const char separator = text[lead];
    if (separator != ',' && separator != '_' && separator != '\'' && separator != ' ')
        return {};
    std::string digits(text.substr(0, lead));
    // Each step takes a separator and three digits: "1,234,567" is read at 1 and 5 and gives
    // "1234567". A short group, as in "1,23", or a second kind of separator drops the hint.
    for (std::size_t at = lead; at < text.size(); at += 4) {
        if (text.size() - at < 4 || text[at] != separator
            || !std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                text.begin() + static_cast<std::ptrdiff_t>(at) + 4, IsDigit))
            return {};
        digits += text.substr(at + 1, 3);
    }
    return "; write " + digits + ", without thousands separators";
}

std::string GivenMoreThanOnce(std::string_view name, std::size_t times)
{
    return std::string(name) + " comes "
        + (times == 2 ? std::string("twice") : std::to_string(times) + " times");
}
