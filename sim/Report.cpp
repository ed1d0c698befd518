#include "Report.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

namespace {

struct Ratio
{
    const char* label;
    const char* name;
    const char* theoryText;
    double theory;
    float RunStatistics::*field;
};

const Ratio Ratios[] = {
    {"merged : unitary", "vMergedRatioAvg", "3:1", 3.0, &RunStatistics::vMergedRatioAvg},
    {"ex nihilo : other", "vExNihiloPassageAvg", "1:1", 1.0, &RunStatistics::vExNihiloPassageAvg},
    {"noetic reduction %", "vNRpercentage", "50%", 50.0, &RunStatistics::vNRpercentage},
};

std::string Format(const char* format, auto... values)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

std::string Float(float value)
{
    return Format("%.9g", static_cast<double>(value));
}

// The twelve values in CalcPassage's order, as text.
std::vector<std::string> Values(const RunStatistics& s)
{
    return {std::to_string(s.vNumEventsTotal), std::to_string(s.vNumPassagesTotal),
        std::to_string(s.vNumPassedTotal), Float(s.vPassedAvg), std::to_string(s.vUnitaryTotal),
        std::to_string(s.vMergedTotal), Float(s.vMergedRatioAvg),
        std::to_string(s.vOrigPopulationTotal), std::to_string(s.vReducedTotal),
        std::to_string(s.vNumExNihiloTotal), Float(s.vExNihiloPassageAvg), Float(s.vNRpercentage)};
}

// Appends the twelve statistics as JSON members, without the braces.
void AppendJsonStatistics(std::string& out, const RunStatistics& s)
{
    const auto values = Values(s);
    for (std::size_t k = 0; k < values.size(); ++k) {
        out += k ? ", \"" : "\"";
        out += StatisticNames()[k];
        out += "\": ";
        out += values[k];
    }
}

std::vector<const RunResult*> DoneRuns(const std::vector<RunResult>& runs)
{
    std::vector<const RunResult*> done;
    for (const RunResult& r : runs) {
        if (r.generations > 0)
            done.push_back(&r);
    }
    return done;
}

Interval RatioInterval(const std::vector<const RunResult*>& done, const Ratio& ratio)
{
    std::vector<double> values;
    values.reserve(done.size());
    for (const RunResult* r : done)
        values.push_back(static_cast<double>(r->statistics.*ratio.field));
    return MeanWithInterval(values);
}

std::int64_t Total(const std::vector<RunResult>& runs, std::int64_t RunResult::*field)
{
    std::int64_t total = 0;
    for (const RunResult& r : runs)
        total += r.*field;
    return total;
}

} // namespace

const std::vector<std::string>& StatisticNames()
{
    static const std::vector<std::string> names
        = {"vNumEventsTotal", "vNumPassagesTotal", "vNumPassedTotal", "vPassedAvg", "vUnitaryTotal",
            "vMergedTotal", "vMergedRatioAvg", "vOrigPopulationTotal", "vReducedTotal",
            "vNumExNihiloTotal", "vExNihiloPassageAvg", "vNRpercentage"};
    return names;
}

double StudentT975(std::uint64_t df)
{
    static const double table[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262,
        2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120, 2.110, 2.101, 2.093, 2.086, 2.080, 2.074,
        2.069, 2.064, 2.060, 2.056, 2.052, 2.048, 2.045, 2.042};
    if (df >= 1 && df <= 30)
        return table[df - 1];
    // Beyond the table, the Cornish-Fisher expansion around the normal quantile.
    const double z = 1.959963985;
    const auto n = static_cast<double>(df);
    return z + (z * z * z + z) / (4 * n)
        + (5 * std::pow(z, 5) + 16 * z * z * z + 3 * z) / (96 * n * n);
}

Interval MeanWithInterval(const std::vector<double>& values)
{
    Interval result;
    if (values.empty())
        return result;
    double sum = 0.0;
    for (const double v : values)
        sum += v;
    const auto n = static_cast<double>(values.size());
    result.mean = sum / n;
    if (values.size() < 2)
        return result;
    double squares = 0.0;
    for (const double v : values)
        squares += (v - result.mean) * (v - result.mean);
    const double halfWidth
        = StudentT975(values.size() - 1) * std::sqrt(squares / (n - 1)) / std::sqrt(n);
    result.hasInterval = true;
    result.low = result.mean - halfWidth;
    result.high = result.mean + halfWidth;
    return result;
}

std::string TextReport(const ReportContext& c, const std::vector<RunResult>& runs)
{
    const auto done = DoneRuns(runs);
    std::string out = "zelcalc-sim report\n";
    out += Format("seed:         %" PRIu64 "%s\n", c.seed,
        c.seedFromClock ? " (from the clock; repeat with --seed)" : "");
    out += Format("runs:         %zu x %" PRIu64 " generations (run r uses seed %" PRIu64 " + r)\n",
        runs.size(), c.generationsPerRun, c.seed);
    out += Format("generations:  %" PRId64 " simulated\n", Total(runs, &RunResult::generations));
    out += Format("events:       %" PRId64 " simulated\n", Total(runs, &RunResult::events));
    if (c.partial)
        out += "PARTIAL: interrupted before all generations were done; figures cover the "
               "generations above\n";
    out += "\n";
    if (done.size() <= 1) {
        out += Format("%-40s %-8s %s\n", "ratio", "theory", "run");
        for (const Ratio& ratio : Ratios) {
            const double value
                = done.empty() ? 0.0 : static_cast<double>(done[0]->statistics.*ratio.field);
            out += Format("%-40s %-8s %.6f\n",
                (std::string(ratio.label) + " (" + ratio.name + ")").c_str(), ratio.theoryText,
                value);
        }
    } else {
        out += Format("%-40s %-8s %-12s %s\n", "ratio", "theory", "mean",
            "95% confidence interval (Student t)");
        for (const Ratio& ratio : Ratios) {
            const Interval i = RatioInterval(done, ratio);
            out += Format("%-40s %-8s %-12.6f [%.6f, %.6f]\n",
                (std::string(ratio.label) + " (" + ratio.name + ")").c_str(), ratio.theoryText,
                i.mean, i.low, i.high);
        }
    }
    for (const RunResult* r : done) {
        if (r->saturatedAt != 0) {
            out += Format("warning: run with seed %" PRIu64 " reached the 32-bit counter limit "
                          "2147483647 after generation %" PRId64
                          "; its ratios are distorted from there on (use more runs with fewer "
                          "generations)\n",
                r->seed, r->saturatedAt);
        }
    }
    return out;
}

std::string JsonReport(
    const ReportContext& c, const std::vector<RunResult>& runs, bool perGeneration)
{
    const auto done = DoneRuns(runs);
    std::string out = "{\n";
    out += Format("  \"seed\": %" PRIu64 ",\n  \"seed_from_clock\": %s,\n", c.seed,
        c.seedFromClock ? "true" : "false");
    out += Format("  \"runs\": %zu,\n  \"generations_per_run\": %" PRIu64 ",\n", runs.size(),
        c.generationsPerRun);
    out += Format("  \"partial\": %s,\n", c.partial ? "true" : "false");
    out += Format("  \"generations\": %" PRId64 ",\n  \"events\": %" PRId64 ",\n",
        Total(runs, &RunResult::generations), Total(runs, &RunResult::events));
    out += "  \"ratios\": {";
    bool first = true;
    for (const Ratio& ratio : Ratios) {
        const Interval i = RatioInterval(done, ratio);
        out += first ? "\n" : ",\n";
        first = false;
        out += Format(
            R"(    "%s": {"theory": %g, "mean": %.9g, )", ratio.name, ratio.theory, i.mean);
        if (i.hasInterval)
            out += Format(R"("ci95_low": %.9g, "ci95_high": %.9g})", i.low, i.high);
        else
            out += R"("ci95_low": null, "ci95_high": null})";
    }
    out += "\n  },\n  \"confidence_interval\": \"95%, Student t with runs - 1 degrees of "
           "freedom\",\n";
    out += "  \"run_results\": [";
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const RunResult& r = runs[k];
        out += k ? ",\n" : "\n";
        out += Format("    {\"run\": %zu, \"seed\": %" PRIu64 ", \"generations\": %" PRId64
                      ", \"events\": %" PRId64 ", \"attempts\": %" PRId64 ", \"saturated\": %s, ",
            k, r.seed, r.generations, r.events, r.attempts, r.saturatedAt != 0 ? "true" : "false");
        out += R"("statistics": {)";
        AppendJsonStatistics(out, r.statistics);
        out += "}}";
    }
    out += "\n  ]";
    if (perGeneration) {
        out += ",\n  \"per_generation\": [";
        bool firstRow = true;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            for (std::size_t g = 0; g < runs[k].perGeneration.size(); ++g) {
                out += firstRow ? "\n" : ",\n";
                firstRow = false;
                out += Format(R"(    {"run": %zu, "generation": %zu, )", k, g + 1);
                AppendJsonStatistics(out, runs[k].perGeneration[g]);
                out += '}';
            }
        }
        out += "\n  ]";
    }
    return out + "\n}\n";
}

std::string CsvReport(const std::vector<RunResult>& runs, bool perGeneration)
{
    std::string out = perGeneration ? "run,generation" : "run,seed,generations,events,attempts";
    for (const std::string& name : StatisticNames()) {
        out += ',';
        out += name;
    }
    out += "\n";
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const RunResult& r = runs[k];
        const auto row = [&](const std::string& lead, const RunStatistics& s) {
            out += lead;
            for (const std::string& v : Values(s)) {
                out += ',';
                out += v;
            }
            out += "\n";
        };
        if (perGeneration) {
            for (std::size_t g = 0; g < r.perGeneration.size(); ++g)
                row(Format("%zu,%zu", k, g + 1), r.perGeneration[g]);
        } else {
            row(Format("%zu,%" PRIu64 ",%" PRId64 ",%" PRId64 ",%" PRId64, k, r.seed, r.generations,
                    r.events, r.attempts),
                r.statistics);
        }
    }
    return out;
}
