// SPDX-License-Identifier: GPL-3.0-or-later
#include "SweepValues.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>

namespace {

// Turns option text into whole numbers and lists of them, and writes such values back as text. A
// list is split at commas, each item is read as a count or expanded as a range, and the values
// collected are handed over only once the whole list has passed. Problems travel upwards as
// message text, an empty string meaning success, so a caller has to test the string before it uses
// the output.
std::optional<std::uint64_t> Number(const std::string& text)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

bool AllDigits(const std::string& text)
{
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty pieces are kept: "1,,2" gives "1", "" and "2", and an empty text gives one empty piece. A
// stray comma therefore ends up in ReadCount as an empty item and is refused there instead of
// being skipped.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// One item of a list: a count, or a range of counts.
std::string ReadItem(const std::string& item, std::uint64_t lowest, std::uint64_t highest,
    std::vector<std::uint64_t>& values)
{
    const std::vector<std::string> parts = Split(item, ':');
    if (parts.size() == 1) {
        std::uint64_t value = 0;
        std::string problem = ReadCount(item, lowest, highest, value);
        if (problem.empty())
            values.push_back(value);
        return problem;
    }
    std::uint64_t first = 0, last = 0, step = 1;
    const auto numbers = [&](const std::string& text, std::uint64_t& value) {
        const auto number = Number(text);
        if (number)
            value = *number;
        return number.has_value();
    };
    // The number of parts is tested before they are read; at least two exist here, and `step`
    // keeps its 1 when the third is absent.
    if (parts.size() > 3 || !numbers(parts[0], first) || !numbers(parts[1], last)
        || (parts.size() == 3 && !numbers(parts[2], step)) || step == 0 || first > last)
        return "a range is first:last or first:last:step, with first no greater than last "
               "and a step of 1 or more: '"
            + item + "'";
    // Counted before anything is expanded: 1:10:3 gives 9 / 3 + 1 = 4 values, namely 1, 4, 7 and
    // 10.
    if ((last - first) / step + 1 > MostValues)
        return "at most " + std::to_string(MostValues) + " values: '" + item + "'";
    for (std::uint64_t value = first; value <= last; value += step) {
        std::uint64_t checked = 0;
        // Each value goes through ReadCount as text, so that the message names the value out of
        // bounds: 5:20 with a highest of 10 fails at '11'.
        if (std::string problem = ReadCount(std::to_string(value), lowest, highest, checked);
            !problem.empty())
            return problem;
        values.push_back(value);
        // Leaves before `value += step` could pass `last`, which near the top of the 64-bit range
        // would wrap round to a small number and keep the loop going.
        if (last - value < step)
            break;
    }
    return {};
}

} // namespace

std::string ReadCount(
    const std::string& text, std::uint64_t lowest, std::uint64_t highest, std::uint64_t& value)
{
    const auto number = Number(text);
    // Number takes no sign, so a negative number arrives here as unreadable and is told apart by
    // its digits.
    if (!number && text.size() > 1 && text[0] == '-' && AllDigits(text.substr(1)))
        return "must not be negative: '" + text + "'";
    // Digits alone that still did not read are too large for 64 bits, hence the same message as
    // for a number above `highest`.
    if (!number && AllDigits(text))
        return "at most " + std::to_string(highest) + ": '" + text + "'";
    if (!number)
        return "not a whole number: '" + text + "'";
    if (*number < lowest)
        return "must be at least " + std::to_string(lowest) + ": '" + text + "'";
    if (*number > highest)
        return "at most " + std::to_string(highest) + ": '" + text + "'";
    value = *number;
    return {};
}

std::string ReadValues(const std::string& text, std::uint64_t lowest, std::uint64_t highest,
    std::vector<std::uint64_t>& values)
{
    // Collected apart from `values`, which stays as it was when any item fails.
    std::vector<std::uint64_t> read;
    for (const std::string& item : Split(text, ',')) {
        if (std::string problem = ReadItem(item, lowest, highest, read); !problem.empty())
            return problem;
        if (read.size() > MostValues)
            return "at most " + std::to_string(MostValues) + " values: '" + text + "'";
    }
    // Looks across items as well as within them: "1:3,2" is refused because 2 comes twice.
    std::set<std::uint64_t> seen;
    for (const std::uint64_t value : read) {
        if (!seen.insert(value).second)
            return std::to_string(value) + " comes twice: '" + text + "'";
    }
    values = read;
    return {};
}

std::string ValuesText(const std::vector<std::uint64_t>& values)
{
    std::string text;
    for (std::size_t k = 0; k < values.size();) {
        // The longest even run from here, of three values or more.
        std::size_t end = k + 1;
        if (k + 2 < values.size() && values[k + 1] > values[k]) {
            const std::uint64_t step = values[k + 1] - values[k];
            end = k + 2;
            while (end < values.size() && values[end] > values[end - 1]
                && values[end] - values[end - 1] == step)
                ++end;
            // Two values are no range. Only the first is written now, so the second can still open
            // a run of its own: 1, 5, 6, 7 becomes "1,5:7".
            if (end - k < 3)
                end = k + 1;
        }
        text += text.empty() ? "" : ",";
        if (end - k >= 3) {
            const std::uint64_t step = values[k + 1] - values[k];
            text += std::to_string(values[k]) + ":" + std::to_string(values[end - 1]);
            if (step != 1)
                text += ':' + std::to_string(step);
        } else {
            text += std::to_string(values[k]);
        }
        k = end;
    }
    return text;
}

std::string NumberText(double value)
{
    char buffer[32];
    const auto [end, error]
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}
