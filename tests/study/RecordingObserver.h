// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <vector>

#include "Study.h"

// A per-generation row as the observer was handed it.
struct SeenRow
{
    RunId id;
    std::int64_t generation = 0;
    RunStatistics statistics;

    bool operator==(const SeenRow&) const = default;
};

// Keeps what a study tells its observer, and stops it on request: after a
// number of rows (by a stop request, or by refusing the next row).
class RecordingObserver : public StudyObserver
{
public:
    static constexpr std::size_t Never = std::numeric_limits<std::size_t>::max();

    std::size_t stopAfterRows = Never;
    std::size_t refuseAfterRows = Never;
    bool checkpointAlwaysDue = false;
    bool stopByFlag = false; // the stop request as a flag the runs read

    std::vector<SeenRow> rows;
    std::vector<StudyState> checkpoints;
    std::vector<std::size_t> rowsAtCheckpoint; // the rows handed on before each
    std::vector<std::int64_t> progress;

    void Progress(std::int64_t done, std::int64_t total) override
    {
        progress.push_back(done);
        total_ = total;
    }
    bool StopRequested() const override { return stop_.load(); }
    const std::atomic<bool>* StopFlag() const override { return stopByFlag ? &stop_ : nullptr; }
    bool Row(const RunId& id, std::int64_t generation, const RunStatistics& statistics,
        const GenerationCounts&) override
    {
        if (rows.size() >= refuseAfterRows)
            return false;
        rows.push_back({id, generation, statistics});
        if (rows.size() >= stopAfterRows)
            stop_ = true;
        return true;
    }
    bool CheckpointDue() override { return checkpointAlwaysDue; }
    void Checkpoint(const StudyState& state) override
    {
        checkpoints.push_back(state);
        rowsAtCheckpoint.push_back(rows.size());
    }

    std::int64_t Total() const { return total_; }

private:
    std::atomic<bool> stop_ {false};
    std::int64_t total_ = -1;
};
