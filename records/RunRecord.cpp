// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunRecord.h"

#include <cmath>
#include <limits>

#include "ExperimentRecord.h"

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

namespace {

// A stored average: a single-precision value exactly, or null.
bool IsAverage(const Json& value)
{
    if (value.is_null())
        return true;
    if (!value.is_number())
        return false;
    const double number = value.get<double>();
    return std::abs(number) <= std::numeric_limits<float>::max()
        && static_cast<double>(static_cast<float>(number)) == number;
}

bool IsCounter(const Json& value)
{
    return value.is_number_integer()
        && (value.is_number_unsigned()
                ? value.get<std::uint64_t>() <= std::numeric_limits<std::int32_t>::max()
                : value.get<std::int64_t>() >= 0
                    && value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max());
}

} // namespace

void from_json(const Json& json, RunStatistics& s)
{
    for (const StatisticField& field : StatisticFields) {
        const auto found = json.find(field.name);
        if (found == json.end()
            || !(field.count != nullptr ? IsCounter(*found) : IsAverage(*found)))
            throw RecordDamaged(std::string("'") + field.name + "' is missing or not "
                + (field.count != nullptr ? "a count from 0 to 2147483647"
                                          : "a single-precision value"));
        if (field.count != nullptr)
            s.*field.count = found->get<std::int32_t>();
        else
            s.*field.average = found->is_number() ? static_cast<float>(found->get<double>()) : 0.0F;
    }
    // An average is null exactly while its guard has not let it be computed.
    for (const StatisticField& field : StatisticFields) {
        if (field.guard != nullptr && json.at(field.name).is_null() == IsComputed(field, s))
            throw RecordDamaged(std::string("'") + field.name
                + (IsComputed(field, s) ? "' is null, but its counts let it be computed"
                                        : "' is given, but its counts never let it be computed"));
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
    json["saturated"] = r.saturatedAt != 0;
    json["saturated_at"] = r.saturatedAt != 0 ? Json(r.saturatedAt) : Json(nullptr);
    json["last_event_generation"] = r.lastEventAt != 0 ? Json(r.lastEventAt) : Json(nullptr);
    json["statistics"] = r.statistics;
}

void from_json(const Json& json, RunResult& r)
{
    const auto count = [&](const char* name) {
        const std::uint64_t value = CountOf(json, name);
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw RecordDamaged(std::string("'") + name + "' is too large");
        return static_cast<std::int64_t>(value);
    };
    r.id.point = CountOf(json, "point");
    r.id.run = CountOf(json, "run");
    r.id.seed = SeedOf(json, "seed");
    r.generations = count("generations");
    r.events = count("events");
    r.attempts = count("attempts");
    r.saturatedAt = Given(json, "saturated_at") ? count("saturated_at") : 0;
    if (FlagOf(json, "saturated") != Given(json, "saturated_at"))
        throw RecordDamaged("'saturated' and 'saturated_at' do not agree");
    r.lastEventAt = Given(json, "last_event_generation") ? count("last_event_generation") : 0;
    r.statistics = ObjectOf(json, "statistics").get<RunStatistics>();
}
