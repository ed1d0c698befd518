// SPDX-License-Identifier: GPL-3.0-or-later
#include "GenerationSetUp.h"

#include "RandomSource.h"
#include "Rules.h"
#include "ZELcalculations.h"

// Redraws whole populations until the duplicates can be removed, so it returns only on success.
std::int64_t SetUpGeneration(ZELcalculations& calc, RandomSource& random, bool& vGotCarryOver,
    bool& unique, std::int32_t& tryCount)
{
    std::int64_t attempts = 0;
    do {
        random.Reseed();
        unique = false;
        // Restarts each round, while attempts runs on: success on the third try of round two
        // leaves tryCount at 3.
        tryCount = 1;
        while (tryCount <= AttemptsPerSetUpRound) {
            calc.Create50TimeLines(vGotCarryOver);
            ++attempts;
            unique = calc.RemoveDuplicates();
            if (unique)
                break;
            ++tryCount;
        }
    } while (!unique);
    calc.DefineColors();
    return attempts;
}
