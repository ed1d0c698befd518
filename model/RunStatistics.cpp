// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunStatistics.h"

#include <algorithm>
#include <limits>

// Walks the table of statistics and tests only the counters, as an average's entry has a null
// `count`.
bool AnyCounterSaturated(const RunStatistics& s)
{
    return std::any_of(StatisticFields.begin(), StatisticFields.end(), [&](const auto& field) {
        return field.count != nullptr && s.*field.count == std::numeric_limits<std::int32_t>::max();
    });
}
