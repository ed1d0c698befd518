// SPDX-License-Identifier: GPL-3.0-or-later
#include "StudyRuns.h"

#include <algorithm>

namespace {

// Carries a study through its batches: a single one as a rule, or one after another while a
// stopping rule is undecided. Results of completed batches gather in `earlier_`, `batch_` counts
// those batches, and `current_` is the one under way, empty once the rule has decided. Go moves
// between these states, Save and Restore carry them across an interruption, and Finish closes
// whatever is left.
std::int64_t GenerationsOf(const std::vector<Point>& points)
{
    std::int64_t total = 0;
    for (const Point& point : points)
        total += static_cast<std::int64_t>(point.generations);
    return total;
}

} // namespace

// SettingsOf reads `experiment_` and `common_`, so both must be initialised before `current_`.
StudyRuns::StudyRuns(const Experiment& experiment, BatchSettings common)
    : experiment_(experiment),
      common_(std::move(common)),
      current_(std::make_unique<Batch>(SettingsOf(0)))
{
}

StudyRuns::~StudyRuns() = default;

BatchSettings StudyRuns::SettingsOf(std::uint64_t batch) const
{
    const Experiment& e = experiment_;
    BatchSettings settings = common_;
    std::uint64_t count = e.runs;
    if (HasRule()) {
        settings.firstRun = batch * e.runs;
        // With batches of 10 and at most 25 runs, batch 2 starts at run 20 and gets the 5 that
        // remain. The start must lie below `maxRuns`, or the unsigned difference would wrap; Go
        // and Restore ask for a further batch only while the rule is undecided.
        count = std::min(e.runs, e.maxRuns - settings.firstRun);
        settings.convergenceOffset = settings.firstRun;
    } else if (e.shard) {
        // Shard 2 of 3 starts at run 1 and takes runs 1, 4, 7 and so on.
        settings.firstRun = e.shard->index - 1;
        settings.runStep = e.shard->count;
        count = RunsOfShard(*e.shard, e.runs);
    }
    settings.seeds.clear();
    // Seeds follow from the run's number in the whole study, so splitting it into shards or
    // batches does not change them.
    for (std::uint64_t i = 0; i < count; ++i)
        settings.seeds.push_back(RunSeed(e, settings.firstRun + i * settings.runStep));
    return settings;
}

// Nothing returned means that another batch is needed. With `complete` false there is always an
// outcome, possibly Undecided.
std::optional<StoppingOutcome> StudyRuns::Decide(bool complete) const
{
    const std::uint64_t runs = Runs();
    const StoppingOutcome outcome
        = DecideStopping(experiment_, Summarize(common_.points.size(), earlier_), runs, complete);
    if (complete && outcome.end == StoppingOutcome::End::Undecided)
        return std::nullopt;
    return outcome;
}

bool StudyRuns::Restore(const StudyState& state, std::string& error)
{
    const Experiment& e = experiment_;
    // Rounded up: at most 25 runs in batches of 10 make 3. With a rule the saved number may also
    // be 3 itself, which is the state after the last batch.
    const std::uint64_t batches = HasRule() ? (e.maxRuns + e.runs - 1) / e.runs : 1;
    if (state.batch >= batches + (HasRule() ? 1 : 0)) {
        error = "batch " + std::to_string(state.batch) + " of " + std::to_string(batches);
        return false;
    }
    for (const RunResult& r : state.earlier) {
        if (r.id.point >= common_.points.size() || r.id.seed != RunSeed(e, r.id.run)) {
            error = "a run of an earlier batch that is not of this study";
            return false;
        }
    }
    batch_ = state.batch;
    earlier_ = state.earlier;
    // Must go before Decide, because Runs counts a current batch as well.
    current_.reset();
    if (HasRule() && batch_ > 0) {
        stopping_ = Decide(true);
        if (stopping_)
            return true;
        // Keeps SettingsOf from being asked for a batch that starts at or beyond `maxRuns`.
        if (batch_ == batches) {
            error = "every batch done, but the rule undecided";
            return false;
        }
    }
    const BatchSettings settings = SettingsOf(batch_);
    const std::uint64_t runs = settings.seeds.size();
    // Comes before the loop, which relies on the slots lying point by point; with no runs there
    // are no slots, and `k / runs` is never reached.
    if (state.current.slots.size() != settings.points.size() * runs) {
        error = std::to_string(state.current.slots.size()) + " runs in the batch, not "
            + std::to_string(settings.points.size() * runs);
        return false;
    }
    for (std::uint64_t k = 0; k < state.current.slots.size(); ++k) {
        const BatchState::Slot& slot = state.current.slots[k];
        const RunId expected {static_cast<std::size_t>(k / runs),
            settings.firstRun + (k % runs) * settings.runStep, settings.seeds[k % runs]};
        for (const RunResult* r : {slot.finished ? &*slot.finished : nullptr,
                 slot.running ? &slot.running->result : nullptr}) {
            if (r != nullptr
                && (r->id.point != expected.point || r->id.run != expected.run
                    || r->id.seed != expected.seed)) {
                error = "run " + std::to_string(k) + " of the batch is not the study's";
                return false;
            }
        }
    }
    current_ = std::make_unique<Batch>(settings, state.current);
    return true;
}

BatchEnd StudyRuns::Go()
{
    while (current_) {
        const BatchEnd end = current_->Go();
        // A paused or stopped batch stays in `current_`, so that a later Go, Save or Finish can
        // take it up.
        if (end != BatchEnd::Done || !HasRule())
            return end;
        std::vector<RunResult> results = current_->Finish();
        earlier_.insert(earlier_.end(), results.begin(), results.end());
        // Each batch brings runs of every point, so appending alone would leave the points
        // interleaved.
        SortByPointAndRun(earlier_);
        // The batch is counted and dropped before Decide, so that Runs sees it exactly once.
        ++batch_;
        current_.reset();
        stopping_ = Decide(true);
        if (!stopping_)
            current_ = std::make_unique<Batch>(SettingsOf(batch_));
    }
    return BatchEnd::Done;
}

StudyState StudyRuns::Save() const
{
    StudyState state;
    state.batch = batch_;
    state.earlier = earlier_;
    if (current_)
        state.current = current_->Save();
    return state;
}

std::vector<RunResult> StudyRuns::Finish()
{
    std::vector<RunResult> results = earlier_;
    if (current_) {
        const std::vector<RunResult> last = current_->Finish();
        results.insert(results.end(), last.begin(), last.end());
        SortByPointAndRun(results);
    }
    if (HasRule() && !stopping_) {
        // The decision is made on `earlier_`, so the runs cut short are put in first. `current_`
        // is still there, and Runs counts its batch too.
        earlier_ = results;
        stopping_ = Decide(false);
    }
    return results;
}

std::uint64_t StudyRuns::Runs() const
{
    const Experiment& e = experiment_;
    // With `batch_` at 2, a batch under way and 10 runs in each, 3 * 10 is cut to a maximum of 25.
    if (HasRule())
        return std::min(e.maxRuns, (batch_ + (current_ ? 1 : 0)) * e.runs);
    return e.shard ? RunsOfShard(*e.shard, e.runs) : e.runs;
}

std::int64_t StudyRuns::TotalGenerations() const
{
    const Experiment& e = experiment_;
    // An upper bound under a rule, which may end the study well before `maxRuns`.
    const std::uint64_t runs = HasRule() ? e.maxRuns : Runs();
    return GenerationsOf(common_.points) * static_cast<std::int64_t>(runs);
}

std::int64_t StudyRuns::GenerationsDone() const
{
    std::int64_t done = 0;
    for (const RunResult& r : earlier_)
        done += r.generations;
    if (current_) {
        // Save copies the state of the whole batch, so this too belongs between two calls of Go.
        for (const BatchState::Slot& slot : current_->Save().slots) {
            if (slot.finished)
                done += slot.finished->generations;
            else if (slot.running)
                done += slot.running->result.generations;
        }
    }
    return done;
}
