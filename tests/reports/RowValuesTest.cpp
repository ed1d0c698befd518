// SPDX-License-Identifier: GPL-3.0-or-later
// The per-generation rows for any statistics, odd ones too (infinite, NaN,
// subnormal, negative or the largest counters): a JSON row is what
// nlohmann's dump() writes for the row's object (its statistics as their
// record writes them), a CSV row reads back as the very values.
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "Report.h"
#include "RowText.h"
#include "RunRecord.h"
#include "WrittenReport.h"

namespace {

struct Row
{
    RunId id;
    std::int64_t generation;
    RunStatistics statistics;
    GenerationCounts counts;
};

float FloatOf(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// Hand-picked odd values first, then random bit patterns of every field.
std::vector<Row> OddRows()
{
    constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t Smallest = std::numeric_limits<std::int32_t>::min();
    // A generation's own counts, odd but never so large that the passages,
    // merged and reduced timelines taken from them leave the 32-bit range.
    constexpr std::int32_t Quarter = Largest / 4;
    const float odd[] = {std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
        -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::max(),
        std::numeric_limits<float>::denorm_min(), -0.0F, 0.0F, 1e-5F, 1e16F, 55.0F};
    std::vector<Row> rows;
    for (const float value : odd) {
        RunStatistics s {Largest, 1, 1, value, 1, Smallest, value, 1, -1, 0, value, value, false};
        rows.push_back(
            {{0, std::numeric_limits<std::uint64_t>::max(), 0}, -1, s, {Quarter, -Quarter, 0, -7}});
    }
    std::mt19937_64 random(20261225);
    const auto any = [&random] { return static_cast<std::int32_t>(random()); };
    const auto anyCount = [&any] { return any() / 4; };
    const auto guard = [&random] { return static_cast<std::int32_t>(random() % 3) - 1; };
    const auto anyFloat = [&random] { return FloatOf(static_cast<std::uint32_t>(random())); };
    for (int k = 0; k < 20'000; ++k) {
        RunStatistics s {any(), guard(), guard(), anyFloat(), guard(), any(), anyFloat(), guard(),
            any(), any(), anyFloat(), anyFloat(), false};
        rows.push_back({{0, random(), random()}, static_cast<std::int64_t>(random()), s,
            {anyCount(), anyCount(), anyCount(), anyCount()}});
    }
    return rows;
}

// What a report writes with these rows, read back from its file.
std::string Written(OutputFormat format, const std::vector<Row>& rows)
{
    ReportContext context;
    context.points = {Point {}};
    context.runs = 1;
    return WrittenBy([&](CheckedOutput& out) {
        const auto report = Report::Make(format, true, out);
        report->Begin(context);
        for (const Row& r : rows)
            EXPECT_TRUE(report->Take(r.id, r.generation, r.statistics, r.counts));
        report->End(context, {});
    });
}

// The row's object as nlohmann dumps it, its statistics as their record
// writes them.
std::string DumpedRow(const Row& r)
{
    Json row = Json::object();
    row["point"] = r.id.point;
    row["run"] = r.id.run;
    row["generation"] = r.generation;
    row["statistics"] = Json(r.statistics);
    const GenerationCounts& c = r.counts;
    row["generation_counts"] = Json {{"events", c.events}, {"passages", c.Passages()},
        {"unitary", c.unitary}, {"merged", c.Merged()}, {"ex_nihilo", c.exNihilo},
        {"passed", c.passed}, {"reduced", c.Reduced()}};
    return row.dump();
}

TEST(PerGenerationRows, JsonRowsAreNlohmannsDump)
{
    const std::vector<Row> rows = OddRows();
    const std::string text = Written(OutputFormat::Json, rows);
    std::string expected = "\"per_generation\": [";
    for (std::size_t k = 0; k < rows.size(); ++k)
        expected += (k == 0 ? "\n    " : ",\n    ") + DumpedRow(rows[k]);
    expected += "\n  ],\n";
    EXPECT_NE(text.find(expected), std::string::npos);
    EXPECT_TRUE(Json::accept(text));
}

// A CSV field read back: a counter as a whole number, an average as a
// double (empty where not computed).
void ExpectField(const std::string& field, const StatisticField& f, const RunStatistics& s)
{
    if (f.count != nullptr) {
        EXPECT_EQ(field, std::to_string(s.*f.count));
    } else if (!IsComputed(f, s)) {
        EXPECT_EQ(field, "");
    } else {
        const double read = std::strtod(field.c_str(), nullptr);
        const auto value = static_cast<double>(s.*f.average);
        if (std::isnan(value))
            EXPECT_TRUE(std::isnan(read)) << field;
        else
            EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(value))
                << field;
    }
}

TEST(PerGenerationRows, CsvRowsReadBackAsTheValues)
{
    const std::vector<Row> rows = OddRows();
    std::istringstream lines(Written(OutputFormat::Csv, rows));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    ASSERT_EQ(line.rfind("timelines,range,ticks,run,seed,generation,saturated", 0), 0U);
    for (const Row& r : rows) {
        ASSERT_TRUE(std::getline(lines, line));
        std::vector<std::string> fields;
        std::istringstream parts(line + ",");
        for (std::string field; std::getline(parts, field, ',');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 7 + StatisticFields.size() + 7) << line;
        EXPECT_EQ(fields[3], std::to_string(r.id.run));
        EXPECT_EQ(fields[5], std::to_string(r.generation));
        for (std::size_t k = 0; k < StatisticFields.size(); ++k)
            ExpectField(fields[7 + k], StatisticFields[k], r.statistics);
        EXPECT_EQ(fields.back(), std::to_string(r.counts.Reduced()));
    }
}

} // namespace

// The row's own number writers against std::to_chars, byte for byte: the
// digits and the layout (fixed or scientific, the exponent's width) of every
// kind of double, and whole numbers at every length and at the limits.
TEST(RowNumbers, WriteWhatToCharsWrites)
{
    std::vector<double> doubles = {0.0, -0.0, 1.0, -1.0, 0.1, 1e-5, 1e-4, 1.5e-4, 123456.0, 1e15,
        1e16, 1e17, 1e21, 1e22, 1e23, 123456789012345680000.0, 9007199254740993.0, 5e-324,
        2.2250738585072014e-308, 1.7976931348623157e308, std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
        1.399999976158142, 28.571428298950195, 55.0};
    std::mt19937_64 random(7);
    for (int k = 0; k < 200'000; ++k) {
        doubles.push_back(std::bit_cast<double>(random()));
        doubles.push_back(static_cast<double>(FloatOf(static_cast<std::uint32_t>(random()))));
        doubles.push_back(std::ldexp(static_cast<double>(random() >> 11),
            static_cast<int>(random() % 140) - 100)); // whole numbers and short fractions
    }
    char expected[64];
    char written[64];
    for (const double value : doubles) {
        const char* end = std::to_chars(expected, expected + 64, value).ptr;
        const char* ours = ShortestText(written, value);
        ASSERT_EQ(std::string_view(written, ours), std::string_view(expected, end));
    }
    std::vector<std::uint64_t> wholes = {0, std::numeric_limits<std::uint64_t>::max()};
    for (std::uint64_t power = 1; power <= 1'000'000'000'000'000'000U; power *= 10) {
        for (const std::uint64_t near : {power - 1, power, power + 1})
            wholes.push_back(near);
    }
    for (int k = 0; k < 100'000; ++k)
        wholes.push_back(random() >> (random() % 64));
    for (const std::uint64_t whole : wholes) {
        const char* end = std::to_chars(expected, expected + 64, whole).ptr;
        const char* ours = DecimalText(written, whole);
        ASSERT_EQ(std::string_view(written, ours), std::string_view(expected, end));
        const auto negative = -static_cast<std::int64_t>(whole >> 1);
        end = std::to_chars(expected, expected + 64, negative).ptr;
        ours = DecimalText(written, negative);
        ASSERT_EQ(std::string_view(written, ours), std::string_view(expected, end));
    }
    const char* end
        = std::to_chars(expected, expected + 64, std::numeric_limits<std::int64_t>::min()).ptr;
    const char* ours = DecimalText(written, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(std::string_view(written, ours), std::string_view(expected, end));
}
