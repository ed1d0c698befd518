// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunRecord.h"

#include <limits>

#include "ExperimentRecord.h"

// Walks the StatisticFields table, where a field points either to a counter or to an average. The
// counter test comes first because a counter has no average member to read. An average is widened
// to double, which keeps a single-precision value exactly.
void to_json(Json& json, const RunStatistics& s)
{
    json = Json::object();
    for (const StatisticField& field : StatisticFields) {
        if (field.count != nullptr)
            json[field.name] = s.*field.count;
        else if (IsComputed(field, s))
            json[field.name] = static_cast<double>(s.*field.average);
        else
            json[field.name] = nullptr;
    }
}

void from_json(const Json& json, RunStatistics& s)
{
    for (const StatisticField& field : StatisticFields) {
        // On a value that is not an object, find returns end, so such a record is refused at the
        // first field.
        const auto found = json.find(field.name);
        // The counter is read as 64 bits so that its range is tested before it is narrowed:
        // 2147483648 is refused. Negative 32-bit counters pass here; CheckRunRecord is the
        // stricter check for reports.
        const bool fits = found != json.end()
            && (field.count != nullptr ? found->is_number_integer()
                        && found->get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min()
                        && found->get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()
                                       : found->is_number() || found->is_null());
        if (!fits)
            throw RecordDamaged(
                std::string("a run's '") + field.name + "' is missing or not a number");
        // A null average becomes 0, the value it holds until it is computed, so writing the
        // statistics again gives null again.
        if (field.count != nullptr)
            s.*field.count = found->get<std::int32_t>();
        else
            s.*field.average = found->is_number() ? static_cast<float>(found->get<double>()) : 0.0F;
    }
}

void to_json(Json& json, const RunResult& r)
{
    json = Json::object();
    json["point"] = r.id.point;
    json["run"] = r.id.run;
    AddSeed(json, "seed", r.id.seed);
    json["generations"] = r.generations;
    json["events"] = r.events;
    json["attempts"] = r.attempts;
    // Generations count from 1 here, with 0 standing for "never". The flag and the generation both
    // come from saturatedAt, so a written record cannot disagree with itself.
    json["saturated"] = r.saturatedAt != 0;
    json["saturated_at"] = r.saturatedAt != 0 ? Json(r.saturatedAt) : Json(nullptr);
    json["last_event_generation"] = r.lastEventAt != 0 ? Json(r.lastEventAt) : Json(nullptr);
    json["statistics"] = r.statistics;
}

void from_json(const Json& json, RunResult& r)
{
    // The results are signed 64-bit, while CountOf gives unsigned. The bound is tested before the
    // cast, so 9223372036854775808 is refused instead of turning negative.
    const auto count = [&](const char* name) {
        const std::uint64_t value = CountOf(json, name);
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw RecordDamaged(std::string("'") + name + "' is too large");
        return static_cast<std::int64_t>(value);
    };
    r.id.point = CountOf(json, "point");
    r.id.run = CountOf(json, "run");
    r.id.seed = CountOf(json, "seed");
    r.generations = count("generations");
    r.events = count("events");
    r.attempts = count("attempts");
    // Null goes back to the 0 that to_json wrote it for. The 'saturated' flag is not read here;
    // CheckRunRecord compares it with this member.
    r.saturatedAt = Given(json, "saturated_at") ? count("saturated_at") : 0;
    r.lastEventAt = Given(json, "last_event_generation") ? count("last_event_generation") : 0;
    r.statistics = ObjectOf(json, "statistics").get<RunStatistics>();
}
