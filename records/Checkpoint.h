// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Experiment.h"
#include "SavedOutput.h"
#include "StudyIdentity.h"
#include "StudyState.h"

// What a checkpoint is of: the experiment, and the outputs settings that
// shape what it saved.
struct CheckpointKey
{
    Experiment experiment;
    std::string format = "text"; // of the report: "text", "json" or "csv"
    bool perGeneration = false;
    std::int64_t every = 1;
    bool plot = false; // the plot of a single point needs samples only a plotted study keeps

    bool operator==(const CheckpointKey&) const = default;
};

// The key as the options that set it, in the order of a command line.
OptionList KeyOptions(const CheckpointKey& key);

// Everything a study needs to go on where it stopped.
struct CheckpointContents
{
    CheckpointKey key;
    StudyState study;
    std::uint64_t rowsWritten = 0; // per-generation rows in the report so far
    SavedOutput::Mark output; // the report so far, beside the checkpoint

    bool operator==(const CheckpointContents&) const = default;
};

// A checkpoint is one file, in this layout (numbers little-endian):
//   "zelcalc-sim checkpoint\n", the format (u32), the file's length (u64),
//   the tool's version (its length as u64, and its bytes), the model's
//   version (u32), the contents in CBOR, and the CRC-32 of all bytes before
//   it (u32).
std::string EncodeCheckpoint(const CheckpointContents& contents);

// The contents of a checkpoint of this version of the tool and the model,
// made with `key`, for a study of `points`; std::nullopt with `error`
// saying why not ("is damaged: ...", "was written by zelcalc-sim 0.9.0 ...").
std::optional<CheckpointContents> DecodeCheckpoint(const std::string& bytes,
    const CheckpointKey& key, const std::vector<Point>& points, std::string& error);

// Reads and decodes the checkpoint at `path`; `error` names the file.
std::optional<CheckpointContents> ReadCheckpoint(const std::string& path, const CheckpointKey& key,
    const std::vector<Point>& points, std::string& error);

// Replaces the checkpoint at `path` as a whole: the old one stays until the
// new one is complete on disk.
bool WriteCheckpoint(
    const std::string& path, const CheckpointContents& contents, std::string& error);

// Where the report so far is kept beside the checkpoint at `path`.
std::string SavedOutputPath(const std::string& path);
