// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Experiment.h"
#include "SavedOutput.h"
#include "StudyIdentity.h"
#include "StudyState.h"

// Everything a study needs to go on where it stopped.
struct CheckpointContents
{
    OptionList identity; // the options that make its results
    StudyState study;
    std::uint64_t rowsWritten = 0; // per-generation rows in the report so far
    SavedOutput::Mark output; // the report so far, beside the checkpoint
};

// A checkpoint is one file, in this layout (numbers little-endian):
//   "zelcalc-sim checkpoint\n", the format (u32), the file's length (u64),
//   the tool's version and the model's (string, u32), the identity, the
//   state, and the CRC-32 of all bytes before it (u32).
// A string is its length (u64) and its bytes.
std::string EncodeCheckpoint(const CheckpointContents& contents);

// The contents of a checkpoint of this version of the tool and the model,
// made with `identity`, for a study of `points`; std::nullopt with `error`
// saying why not ("is damaged: ...", "was written by zelcalc-sim 0.9.0 ...").
std::optional<CheckpointContents> DecodeCheckpoint(const std::string& bytes,
    const OptionList& identity, const std::vector<Point>& points, std::string& error);

// Reads and decodes the checkpoint at `path`; `error` names the file.
std::optional<CheckpointContents> ReadCheckpoint(const std::string& path,
    const OptionList& identity, const std::vector<Point>& points, std::string& error);

// Replaces the checkpoint at `path` as a whole: the old one stays until the
// new one is complete on disk.
bool WriteCheckpoint(
    const std::string& path, const CheckpointContents& contents, std::string& error);

// Where the report so far is kept beside the checkpoint at `path`.
std::string SavedOutputPath(const std::string& path);
