#include "GenerationSetUp.h"

#include "RandomSource.h"
#include "ZELcalculations.h"

namespace {
constexpr std::int32_t AttemptsPerSeed = 20;
}

std::int64_t SetUpGeneration(ZELcalculations& calc, RandomSource& random, bool& vGotCarryOver,
    bool& unique, std::int32_t& tryCount)
{
    std::int64_t attempts = 0;
    do {
        random.Reseed();
        unique = false;
        tryCount = 1;
        while (tryCount <= AttemptsPerSeed) {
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
