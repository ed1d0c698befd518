// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunResult.h"

#include <algorithm>

// The point decides first, so run 9 of point 0 comes before run 0 of point 1.
void SortByPointAndRun(std::vector<RunResult>& results)
{
    std::sort(results.begin(), results.end(), [](const RunResult& a, const RunResult& b) {
        return a.id.point != b.id.point ? a.id.point < b.id.point : a.id.run < b.id.run;
    });
}
