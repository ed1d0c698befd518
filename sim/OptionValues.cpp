// SPDX-License-Identifier: GPL-3.0-or-later
#include "OptionValues.h"

#include <charconv>
#include <cmath>

#include "SweepValues.h"

// Turns the text of single option values into typed values and, for the output format, back into
// text. The readers share one contract: an empty return means success, otherwise the return is the
// reason with the rejected text quoted. Each checks the whole text before it writes to its output
// argument, so a failed read leaves the caller's value as it was.
std::string ReadFormat(const std::string& text, OutputFormat& format)
{
    if (text == "text")
        format = OutputFormat::Text;
    else if (text == "json")
        format = OutputFormat::Json;
    else if (text == "csv")
        format = OutputFormat::Csv;
    else
        return "must be text, json or csv: '" + text + "'";
    return {};
}

std::string FormatName(OutputFormat format)
{
    switch (format) {
    case OutputFormat::Json:
        return "json";
    case OutputFormat::Csv:
        return "csv";
    case OutputFormat::Text:
        break;
    }
    return "text";
}

std::string ReadPositiveNumber(const std::string& text, double& value)
{
    double read = 0.0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, read);
    // from_chars stops at the first character it cannot use, so "0.5s" is refused because at is
    // not end; "inf" does parse, and isfinite refuses it.
    if (text.empty() || error != std::errc() || at != end || !std::isfinite(read) || read <= 0.0)
        return "not a number above 0: '" + text + "'";
    value = read;
    return {};
}

std::string ReadShard(const std::string& text, std::uint64_t most, Shard& shard)
{
    const auto slash = text.find('/');
    std::uint64_t index = 0;
    std::uint64_t count = 0;
    // "2/4" gives shard 2 of 4, while "4/2" fails on index > count.
    if (slash == std::string::npos || !ReadCount(text.substr(0, slash), 1, most, index).empty()
        || !ReadCount(text.substr(slash + 1), 1, most, count).empty() || index > count)
        return "K/N, shard K of N shards, 1 <= K <= N <= " + std::to_string(most) + ": '" + text
            + "'";
    shard = {index, count};
    return {};
}

std::string ReadFileName(
    const std::string& text, std::initializer_list<const char*> endings, std::string& file)
{
    if (endings.size() == 0 && text.empty())
        return "needs a file name";
    bool ends = endings.size() == 0;
    std::string names;
    // One matching ending is enough; the loop still visits them all to build the list for the
    // message, such as ".png or .svg".
    for (const char* ending : endings) {
        ends = ends || text.ends_with(ending);
        names += (names.empty() ? "" : " or ") + std::string(ending);
    }
    if (!ends)
        return "the file must end in " + names + ": '" + text + "'";
    file = text;
    return {};
}
