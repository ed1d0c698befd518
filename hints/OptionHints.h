// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// The name of `names` that `given` most likely misspells ("--seed" for
// "--sead", "-seed" or "--seeds"), dashes aside, or empty when none is near:
// the fewest letters added, removed, changed or swapped with a neighbour,
// at most a third of the name's length (one for short names).
std::string NearestName(std::string_view given, std::span<const std::string_view> names);

// "; did you mean --seed?" for the nearest name, or empty.
std::string DidYouMean(std::string_view given, std::span<const std::string_view> names);

// For a whole number written with thousands separators ("1,000,000",
// "10_000", "1'000", "1 000"), the hint that puts it right: "; write 1000000,
// without thousands separators"; empty for any other text.
std::string SeparatorHint(std::string_view text);

// An option given `times` times that is taken once: "--seed comes twice",
// "--seed comes 3 times"; the words of a sweep's value given twice.
std::string GivenMoreThanOnce(std::string_view name, std::size_t times);
