// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExperimentRecord.h"

namespace {

// Reads one swept parameter as its list of values, in the order stored, through ArrayOf, which
// refuses a missing member or one that is not a list.
std::vector<std::uint64_t> ValuesOf(const Json& object, const char* name)
{
    std::vector<std::uint64_t> values;
    for (const Json& value : ArrayOf(object, name)) {
        // is_number_integer holds for signed and unsigned numbers alike. The unsigned test comes
        // before the sign test because an unsigned value from 2^63 up would look negative when
        // read as signed.
        if (!value.is_number_integer()
            || (!value.is_number_unsigned() && value.get<std::int64_t>() < 0))
            throw RecordDamaged(std::string("a value of '") + name + "' is not a whole number");
        values.push_back(value.get<std::uint64_t>());
    }
    // An empty list would leave the sweep with no points at all, since the number of points is the
    // product of the list sizes.
    if (values.empty())
        throw RecordDamaged(std::string("'") + name + "' has no values");
    return values;
}

} // namespace

void AddSeed(Json& object, const char* name, std::uint64_t seed)
{
    object[name] = seed;
    object[std::string(name) + "_text"] = std::to_string(seed);
}

void to_json(Json& json, const Experiment& e)
{
    json = Json::object();
    json["timelines"] = e.timelines;
    json["range"] = e.range;
    json["ticks"] = e.ticks;
    json["generations"] = e.generations;
    json["runs"] = e.runs;
    AddSeed(json, "seed", e.seed);
    json["seed_from_clock"] = e.seedFromClock;
    // Without a generator seed only the null is written and no generator_seed_text, so the text
    // may be looked for only when the number is there.
    if (e.generatorSeed)
        AddSeed(json, "generator_seed", *e.generatorSeed);
    else
        json["generator_seed"] = nullptr;
    json["until_halfwidth"] = e.untilHalfWidth ? Json(*e.untilHalfWidth) : Json(nullptr);
    json["max_runs"] = e.untilHalfWidth ? Json(e.maxRuns) : Json(nullptr);
}

// Leaves the shard of `e` as it was, and reads only the numbers of the seeds; CheckSeedText
// compares them with their texts.
void from_json(const Json& json, Experiment& e)
{
    e.timelines = ValuesOf(json, "timelines");
    e.range = ValuesOf(json, "range");
    e.ticks = ValuesOf(json, "ticks");
    e.generations = ValuesOf(json, "generations");
    e.runs = CountOf(json, "runs");
    e.seed = CountOf(json, "seed");
    e.seedFromClock = FlagOf(json, "seed_from_clock");
    // `e` may already hold values, so the optional members are cleared before the record decides
    // whether to set them.
    e.generatorSeed.reset();
    if (Given(json, "generator_seed"))
        e.generatorSeed = CountOf(json, "generator_seed");
    e.untilHalfWidth.reset();
    e.maxRuns = 0;
    // Once the stopping rule is given, max_runs must be a number too: CountOf refuses the null
    // that goes with having no rule.
    if (Given(json, "until_halfwidth")) {
        e.untilHalfWidth = NumberOf(json, "until_halfwidth");
        e.maxRuns = CountOf(json, "max_runs");
    }
}

void to_json(Json& json, const Shard& shard)
{
    json = Json {{"index", shard.index}, {"count", shard.count}};
}

void from_json(const Json& json, Shard& shard)
{
    shard.index = CountOf(json, "index");
    shard.count = CountOf(json, "count");
    // Shards count from 1: 1/4 to 4/4 pass, 0/4 and 5/4 are refused. Later code divides by the
    // count and subtracts 1 from the index, so neither may be 0.
    if (shard.count == 0 || shard.index == 0 || shard.index > shard.count)
        throw RecordDamaged("the shard " + std::to_string(shard.index) + "/"
            + std::to_string(shard.count) + " is not one of its study");
}
