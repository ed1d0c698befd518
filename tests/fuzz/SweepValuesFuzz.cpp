// SPDX-License-Identifier: GPL-3.0-or-later
// The values of a sweep as the options read them: a count, or a list of
// counts and ranges first:last:step. Beyond not crashing, what is read lies
// within its limits, holds no value twice, and reads back from its text.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Experiment.h"
#include "FuzzSupport.h"
#include "SweepValues.h"

namespace {

struct Limits
{
    std::uint64_t lowest, highest;
};

// The limits the options read values within: those of the swept sizes and
// of the generations; a count may also be a seed, of any 64-bit value.
constexpr Limits SweptLimits[] = {
    {FewestTimelines, MostTimelines},
    {ShortestSpan, LongestSpan},
    {1, 1'000'000'000'000},
};
constexpr Limits SeedLimits {0, std::numeric_limits<std::uint64_t>::max()};

void CheckCount(const std::string& text, const Limits& limits)
{
    constexpr std::uint64_t untouched = 0xFEED'FACE'CAFE'BEEF;
    std::uint64_t value = untouched;
    const std::string problem = ReadCount(text, limits.lowest, limits.highest, value);
    if (!problem.empty()) {
        Require(value == untouched, "ReadCount set a value it refused", text);
        return;
    }
    Require(limits.lowest <= value && value <= limits.highest, "ReadCount beyond its limits", text);
    std::uint64_t again = 0;
    Require(ReadCount(std::to_string(value), limits.lowest, limits.highest, again).empty()
            && again == value,
        "a count does not read back", text);
}

void CheckValues(const std::string& text, const Limits& limits)
{
    std::vector<std::uint64_t> values;
    if (!ReadValues(text, limits.lowest, limits.highest, values).empty())
        return;
    Require(
        !values.empty() && values.size() <= MostValues, "ReadValues gave too few or many", text);
    Require(std::all_of(values.begin(), values.end(),
                [&](std::uint64_t v) { return limits.lowest <= v && v <= limits.highest; }),
        "ReadValues beyond its limits", text);
    Require(std::set<std::uint64_t>(values.begin(), values.end()).size() == values.size(),
        "ReadValues gave a value twice", text);
    const std::string written = ValuesText(values);
    std::vector<std::uint64_t> again;
    Require(ReadValues(written, limits.lowest, limits.highest, again).empty() && again == values,
        "the values do not read back from '" + written + "'", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = InputText(data, size);
    for (const Limits& limits : SweptLimits) {
        CheckCount(text, limits);
        CheckValues(text, limits);
    }
    CheckCount(text, SeedLimits);
    return 0;
}
