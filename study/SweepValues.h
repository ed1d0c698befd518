// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A whole number of 0 or more, from `lowest` to `highest`, into `value`;
// otherwise the reason, without the option's name ("must be at least 1:
// '0'").
std::string ReadCount(
    const std::string& text, std::uint64_t lowest, std::uint64_t highest, std::uint64_t& value);

// The values of a parameter that may be swept: one count, or a list of
// counts and ranges separated by commas, a range being first:last:step
// (first, first + step, ... up to last) or first:last (step 1). Every value
// lies from `lowest` to `highest`, and none comes twice. The reason it
// cannot be read, without the option's name; empty when all is well.
std::string ReadValues(const std::string& text, std::uint64_t lowest, std::uint64_t highest,
    std::vector<std::uint64_t>& values);

// Values written back as ReadValues reads them: ranges where they run evenly.
std::string ValuesText(const std::vector<std::uint64_t>& values);

// A number as the options write it: the shortest text that reads back as it,
// in the style of %g (0.0001, not 1e-04).
std::string NumberText(double value);

// At most this many values in one list.
inline constexpr std::size_t MostValues = 10'000;
