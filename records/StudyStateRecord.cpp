// SPDX-License-Identifier: GPL-3.0-or-later
#include "StudyStateRecord.h"

#include <utility>

#include "RunRecord.h"

namespace {

// --- to the stored form ---

Json Exactly(const RunStatistics& s)
{
    // ExactStatistics reads the flag back by this key, so it is set on top of whatever the plain
    // form of the statistics holds.
    Json json = s;
    json["got_carry_over"] = s.vGotCarryOver;
    return json;
}

Json Exactly(const RunResult& r)
{
    Json json = r;
    json["statistics"] = Exactly(r.statistics);
    return json;
}

Json SamplesJson(const std::vector<Sample>& samples)
{
    // Begun as an array so that an empty list is stored as [] and not as null, which SamplesOf
    // would refuse.
    Json json = Json::array();
    for (const Sample& sample : samples)
        json.push_back(
            {{"generation", sample.generation}, {"statistics", Exactly(sample.statistics)}});
    return json;
}

Json RunJson(const SavedRun& run)
{
    const Population& p = run.population;
    return {{"result", Exactly(run.result)},
        {"generator", {{"words", run.generator.words}, {"next", run.generator.next}}},
        {"population",
            {{"birth", p.birth}, {"death", p.death}, {"carried", p.carried},
                {"carried_birth", p.carriedBirth}, {"carried_death", p.carriedDeath}}},
        {"samples", SamplesJson(run.samples)}};
}

Json RowJson(const HeldRow& row)
{
    // The four counts are stored by place, without names: RowOf takes them up in this same order,
    // so a change here needs the same change there.
    const GenerationCounts& c = row.counts;
    return {{"generation", row.generation}, {"statistics", Exactly(row.statistics)},
        {"counts", {c.events, c.exNihilo, c.unitary, c.passed}}};
}

Json SlotJson(const BatchState::Slot& slot)
{
    // Both parts are written for every slot, as null where it has none, and SlotOf tests for that
    // before it reads them.
    Json held = Json::array();
    for (const HeldRow& row : slot.held)
        held.push_back(RowJson(row));
    return {{"finished", slot.finished ? Exactly(*slot.finished) : Json(nullptr)},
        {"running", slot.running ? RunJson(*slot.running) : Json(nullptr)}, {"held", held}};
}

// The runs and generations that key the two maps go into the entries as fields, because a JSON
// object's keys can only be strings.
Json ConvergenceJson(const Convergence::State& c)
{
    Json waiting = Json::array();
    for (const auto& [run, samples] : c.waiting)
        waiting.push_back({{"run", run}, {"samples", SamplesJson(samples)}});
    Json drawn = Json::array();
    for (const auto& samples : c.drawn)
        drawn.push_back(SamplesJson(samples));
    Json means = Json::array();
    for (const auto& [generation, ratios] : c.means) {
        // One triple a ratio, told apart by place alone: a mean over 3 values might be stored as
        // [3, 0.5, 0.02].
        Json of = Json::array();
        for (const RunningMean::State& mean : ratios)
            of.push_back({mean.count, mean.mean, mean.squares});
        means.push_back({{"generation", generation}, {"ratios", of}});
    }
    return {{"folded", c.folded}, {"waiting", waiting}, {"drawn", drawn}, {"means", means}};
}

// --- from the stored form ---

RunStatistics ExactStatistics(const Json& json)
{
    RunStatistics s = json.get<RunStatistics>();
    s.vGotCarryOver = FlagOf(json, "got_carry_over");
    return s;
}

RunResult ExactResult(const Json& json)
{
    RunResult r = json.get<RunResult>();
    r.statistics = ExactStatistics(ObjectOf(json, "statistics"));
    return r;
}

std::vector<Sample> SamplesOf(const Json& json)
{
    // Needed because the library also iterates over things that are no list: an object gives its
    // values and a lone number gives itself. ConvergenceOf passes the entries of 'drawn' on
    // without a test of its own.
    if (!json.is_array())
        throw RecordDamaged("plot samples are not a list");
    std::vector<Sample> samples;
    for (const Json& sample : json)
        samples.push_back(
            {WholeOf(sample, "generation"), ExactStatistics(ObjectOf(sample, "statistics"))});
    return samples;
}

// A list of whole numbers of type T, each within T's range: the library
// itself would wrap a larger one round.
template <typename T> std::vector<T> NumbersOf(const Json& object, const char* name)
{
    std::vector<T> numbers;
    for (const Json& number : ArrayOf(object, name)) {
        // The library keeps non-negative numbers it has parsed as unsigned and negative ones as
        // signed, so each is compared in its own 64-bit type. For a byte, 300 is refused where a
        // plain get would give 44; -1 fails in the signed branch, and 1.5 is no integer at all.
        const bool fits = number.is_number_unsigned()
            ? std::in_range<T>(number.get<std::uint64_t>())
            : number.is_number_integer() && std::in_range<T>(number.get<std::int64_t>());
        if (!fits)
            throw RecordDamaged(std::string("'") + name + "' is not a list of numbers");
        numbers.push_back(number.get<T>());
    }
    return numbers;
}

SavedRun RunOf(const Json& json)
{
    SavedRun run;
    run.result = ExactResult(ObjectOf(json, "result"));
    const Json& generator = ObjectOf(json, "generator");
    const auto words = NumbersOf<std::uint64_t>(generator, "words");
    // Checked before the copy, which writes as many words as were stored: more than the generator
    // holds would run past its end, and fewer would leave some words not taken from the record.
    if (words.size() != run.generator.words.size())
        throw RecordDamaged("a generator's state is not of its size");
    std::copy(words.begin(), words.end(), run.generator.words.begin());
    run.generator.next = static_cast<int>(WholeOf(generator, "next"));
    const Json& population = ObjectOf(json, "population");
    Population& p = run.population;
    // The lists keep whatever length was stored, since the point's sizes are not at hand here;
    // Fits compares them afterwards.
    p.birth = NumbersOf<Tick>(population, "birth");
    p.death = NumbersOf<Tick>(population, "death");
    // Read as bytes, so that a mark out of their range is refused as before.
    const auto carried = NumbersOf<std::uint8_t>(population, "carried");
    // A mark such as 2 fits a byte and gets through here; Fits refuses it later.
    p.carried.assign(carried.begin(), carried.end());
    p.carriedBirth = NumbersOf<Tick>(population, "carried_birth");
    p.carriedDeath = NumbersOf<Tick>(population, "carried_death");
    run.samples = SamplesOf(ArrayOf(json, "samples"));
    return run;
}

HeldRow RowOf(const Json& json)
{
    HeldRow row;
    row.generation = WholeOf(json, "generation");
    row.statistics = ExactStatistics(ObjectOf(json, "statistics"));
    const auto counts = NumbersOf<std::int32_t>(json, "counts");
    if (counts.size() != 4)
        throw RecordDamaged("a row's counts are not four");
    row.counts = {counts[0], counts[1], counts[2], counts[3]};
    return row;
}

BatchState::Slot SlotOf(const Json& json)
{
    BatchState::Slot slot;
    if (Given(json, "finished"))
        slot.finished = ExactResult(ObjectOf(json, "finished"));
    if (Given(json, "running"))
        slot.running = RunOf(ObjectOf(json, "running"));
    for (const Json& row : ArrayOf(json, "held"))
        slot.held.push_back(RowOf(row));
    return slot;
}

Convergence::State ConvergenceOf(const Json& json)
{
    Convergence::State c;
    c.folded = CountOf(json, "folded");
    for (const Json& entry : ArrayOf(json, "waiting"))
        c.waiting[CountOf(entry, "run")] = SamplesOf(ArrayOf(entry, "samples"));
    for (const Json& samples : ArrayOf(json, "drawn"))
        c.drawn.push_back(SamplesOf(samples));
    for (const Json& entry : ArrayOf(json, "means")) {
        const Json& ratios = ArrayOf(entry, "ratios");
        // Indexing makes the generation's entry if there is none, and the entry's own size says
        // how many ratios the record must bring.
        auto& means = c.means[WholeOf(entry, "generation")];
        if (ratios.size() != means.size())
            throw RecordDamaged("a generation's means are not one a ratio");
        for (std::size_t k = 0; k < means.size(); ++k) {
            const Json& mean = ratios[k];
            // The elements are looked at only once the value is known to be a list of three, so
            // the order of the tests matters. The count has to be unsigned: [-3, 0.5, 0.02] is
            // refused. The other two may be whole numbers or fractions.
            if (!mean.is_array() || mean.size() != 3 || !mean[0].is_number_unsigned()
                || !mean[1].is_number() || !mean[2].is_number())
                throw RecordDamaged("a running mean is not its count, mean and squares");
            means[k] = {mean[0].get<std::size_t>(), mean[1].get<double>(), mean[2].get<double>()};
        }
    }
    return c;
}

// A result that a run of the `points` can have.
bool Fits(const RunResult& r, const std::vector<Point>& points)
{
    // Tested first, because the point is then used as an index, here and in the check of a saved
    // run; with no points, every result is refused.
    if (r.id.point >= points.size())
        return false;
    // For a point of 1000 generations, a result at 400 with its last event at 400 fits; one at
    // 1001, or at 400 with its last event at 401, does not.
    const auto last = static_cast<std::int64_t>(points[r.id.point].generations);
    return r.generations >= 0 && r.generations <= last && r.saturatedAt >= 0 && r.lastEventAt >= 0
        && r.lastEventAt <= r.generations;
}

bool Fits(const SavedRun& run, const std::vector<Point>& points)
{
    if (!Fits(run.result, points))
        return false;
    // Built only for its lengths, so that the rule that leads from sizes to lengths stays in
    // Population's constructor.
    const Population sized(points[run.result.id.point].sizes);
    const Population& p = run.population;
    return run.generator.next >= 0 && run.generator.next <= FastRandom::StateSize
        && p.birth.size() == sized.birth.size() && p.death.size() == sized.death.size()
        && p.carried.size() == sized.carried.size()
        && p.carriedBirth.size() == sized.carriedBirth.size()
        && p.carriedDeath.size() == sized.carriedDeath.size()
        && std::all_of(p.carried.begin(), p.carried.end(), [](std::int32_t c) { return c <= 1; });
}

} // namespace

void to_json(Json& json, const StudyState& state)
{
    Json earlier = Json::array();
    for (const RunResult& r : state.earlier)
        earlier.push_back(Exactly(r));
    Json slots = Json::array();
    for (const BatchState::Slot& slot : state.current.slots)
        slots.push_back(SlotJson(slot));
    json = {{"batch", state.batch}, {"earlier", earlier}, {"slots", slots},
        {"convergence", ConvergenceJson(state.convergence)}};
}

// The state is overwritten piece by piece, so after a RecordDamaged it may hold new and old parts
// mixed and must not be used. Nothing here is compared with a study's points; that is left to
// FitsPoints.
void from_json(const Json& json, StudyState& state)
{
    state.batch = CountOf(json, "batch");
    state.earlier.clear();
    for (const Json& r : ArrayOf(json, "earlier"))
        state.earlier.push_back(ExactResult(r));
    state.current.slots.clear();
    for (const Json& slot : ArrayOf(json, "slots"))
        state.current.slots.push_back(SlotOf(slot));
    state.convergence = ConvergenceOf(ObjectOf(json, "convergence"));
}

bool FitsPoints(const StudyState& state, const std::vector<Point>& points)
{
    // Generic, so that the item's type picks the Fits for a result or the one for a saved run.
    const auto fits = [&](const auto& item) { return Fits(item, points); };
    return std::all_of(state.earlier.begin(), state.earlier.end(), fits)
        && std::all_of(state.current.slots.begin(), state.current.slots.end(),
            [&](const BatchState::Slot& slot) {
                return (!slot.finished || fits(*slot.finished))
                    && (!slot.running || fits(*slot.running));
            });
}
