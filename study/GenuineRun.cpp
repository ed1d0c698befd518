// SPDX-License-Identifier: GPL-3.0-or-later
#include "GenuineRun.h"

#include <iomanip>
#include <limits>
#include <sstream>

#include "Rules.h"

namespace {

// Where the 32-bit event counter stops, while the 64-bit `events` can go on.
constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();

std::string Named(const char* name)
{
    return std::string("'") + name + "'";
}

// A single-precision value with every digit that tells it apart.
std::string Text(float value)
{
    // Nine significant digits tell any two floats apart, so a message never shows two equal
    // numbers as different.
    std::ostringstream text;
    text << std::setprecision(9) << value;
    return text.str();
}

std::string Sum(const char* a, std::int64_t x, const char* b, std::int64_t y)
{
    return Named(a) + " " + std::to_string(x) + " + " + Named(b) + " " + std::to_string(y);
}

// The generations, events and the generations they name.
std::string HistoryProblem(const RunResult& r, std::int64_t generations)
{
    // Fewer generations than the study's are accepted here.
    if (r.generations < 0 || r.generations > generations)
        return "'generations' is " + std::to_string(r.generations) + ", beyond the study's "
            + std::to_string(generations);
    // Negative values go first, so that the checks below can take 0 as "none".
    for (const auto& [name, value] : {std::pair {"events", r.events}, {"attempts", r.attempts},
             {"last_event_generation", r.lastEventAt}, {"saturated_at", r.saturatedAt}}) {
        if (value < 0)
            return Named(name) + " is negative";
    }
    if (r.lastEventAt > r.generations)
        return "'last_event_generation' is " + std::to_string(r.lastEventAt)
            + ", after its last generation " + std::to_string(r.generations);
    // Both must be zero or both nonzero; a generation of 0 is what the messages call null.
    if ((r.lastEventAt == 0) != (r.events == 0))
        return r.events == 0 ? "'last_event_generation' is given, but it had no event"
                             : "'last_event_generation' is null, but it had events";
    if (r.saturatedAt > r.lastEventAt)
        return "'saturated_at' is " + std::to_string(r.saturatedAt) + ", after its last event";
    // The generation of saturation and the counters must tell the same story, in both directions.
    if ((r.saturatedAt != 0) != AnyCounterSaturated(r.statistics))
        return r.saturatedAt == 0 ? "a counter stands at its limit, but 'saturated_at' is null"
                                  : "'saturated_at' is given, but no counter stands at its limit";
    const std::int32_t counted = r.statistics.vNumEventsTotal;
    // Below the limit the two counts must be equal: a counter at 12 needs 12 events. At 2147483647
    // the counter has stopped, so any number of events from there up fits.
    if (counted < Largest ? r.events != counted : r.events < counted)
        return "'events' is " + std::to_string(r.events) + ", not 'vNumEventsTotal' "
            + std::to_string(counted);
    return {};
}

// The counters, which grow together until one of them stops at its limit.
std::string CountersProblem(const RunStatistics& s)
{
    for (const StatisticField& field : StatisticFields) {
        if (field.count != nullptr && s.*field.count < 0)
            return Named(field.name) + " is negative";
    }
    // Once one counter has stopped and others go on, the sums below need not hold, so they are not
    // asked for.
    if (AnyCounterSaturated(s))
        return {};
    struct Rule
    {
        const char* total;
        // 64 bits wide, so that adding two 32-bit counters cannot overflow.
        std::int64_t value;
        const char* a;
        std::int64_t x;
        const char* b;
        std::int64_t y;
    };
    // Each rule says total = a + b: 5 passages and 2 ex nihilo events need an events total of 7.
    // The last rule is a plain equality, marked by an empty second name and a 0, and its message
    // then names one counter only.
    const Rule rules[] = {
        {"vNumEventsTotal", s.vNumEventsTotal, "vNumPassagesTotal", s.vNumPassagesTotal,
            "vNumExNihiloTotal", s.vNumExNihiloTotal},
        {"vNumPassedTotal", s.vNumPassedTotal, "vUnitaryTotal", s.vUnitaryTotal, "vMergedTotal",
            s.vMergedTotal},
        {"vNumPassedTotal", s.vNumPassedTotal, "vNumPassagesTotal", s.vNumPassagesTotal,
            "vReducedTotal", s.vReducedTotal},
        {"vOrigPopulationTotal", s.vOrigPopulationTotal, "vNumPassedTotal", s.vNumPassedTotal, "",
            0},
    };
    for (const Rule& rule : rules) {
        if (rule.value != rule.x + rule.y)
            return Named(rule.total) + " is " + std::to_string(rule.value) + ", not "
                + (*rule.b == '\0' ? Named(rule.a) + " " + std::to_string(rule.x)
                                   : Sum(rule.a, rule.x, rule.b, rule.y));
    }
    return {};
}

// Each average, the quotient of its counters as the model divides them, or
// its initial 0 while its guard has not let it be computed.
std::string AveragesProblem(const RunStatistics& s)
{
    // Guards the division below against a zero divisor. While the counters add up, the difference
    // is the number of passages, so it is nonzero whenever the ratio has been computed.
    const bool exNihiloComputable = s.vNumEventsTotal != s.vNumExNihiloTotal;
    const struct
    {
        const char* name;
        float value;
        bool computed;
        bool known; // whether its value follows from the final counts
        // The 0.0F given where a divisor is not positive, or is zero for the ex nihilo ratio, only
        // fills the place: the loop compares quotients just where `computed` and `known` both
        // hold.
        float quotient;
    } averages[] = {
        {"vPassedAvg", s.vPassedAvg, s.vNumPassagesTotal > 0, true,
            s.vNumPassagesTotal > 0 ? Quotient(s.vNumPassedTotal, s.vNumPassagesTotal) : 0.0F},
        {"vMergedRatioAvg", s.vMergedRatioAvg, s.vUnitaryTotal > 0, true,
            s.vUnitaryTotal > 0 ? Quotient(s.vMergedTotal, s.vUnitaryTotal) : 0.0F},
        // Once the events counter stops at its limit, ex nihilo events may
        // catch up with it; the ratio then keeps the value it had.
        {"vExNihiloPassageAvg", s.vExNihiloPassageAvg, s.vNumPassagesTotal > 0, exNihiloComputable,
            exNihiloComputable
                ? Quotient(s.vNumExNihiloTotal, s.vNumEventsTotal - s.vNumExNihiloTotal)
                : 0.0F},
        {"vNRpercentage", s.vNRpercentage, s.vOrigPopulationTotal > 0, true,
            s.vOrigPopulationTotal > 0 ? Percentage(s.vReducedTotal, s.vOrigPopulationTotal)
                                       : 0.0F},
    };
    for (const auto& a : averages) {
        if (!a.computed && a.value != 0.0F)
            return Named(a.name) + " is given, but its counts never let it be computed";
        // Compared exactly, without a tolerance, so Quotient and Percentage must round just as the
        // model does; a change in their arithmetic would refuse genuine runs.
        if (a.computed && a.known && a.value != a.quotient)
            return Named(a.name) + " is " + Text(a.value) + ", not the quotient of its counts, "
                + Text(a.quotient);
    }
    return {};
}

} // namespace

std::string WhyNotGenuine(const RunResult& r, std::int64_t generations)
{
    // All three checks run before the loop looks at the first, so each must cope with values that
    // another one refuses; the averages, for instance, are divided even when the counters do not
    // add up. The first problem in this order is the one told.
    for (const std::string& problem : {HistoryProblem(r, generations),
             CountersProblem(r.statistics), AveragesProblem(r.statistics)}) {
        if (!problem.empty())
            return problem;
    }
    return {};
}
