// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Experiment.h"
#include "Report.h"
#include "StudyIdentity.h"

// The command line of zelcalc-sim.
struct Options
{
    Experiment experiment;
    unsigned threads = 1;
    OutputFormat format = OutputFormat::Text;
    bool perGeneration = false;
    std::int64_t every = 1; // the per-generation rows of every this-many-th generation
    std::string plotFile;
    std::string chartFile;
    std::optional<std::uint64_t> chartGeneration;
    bool groups = false;
    std::string traceFile;
    std::string checkpointFile; // where the study's state is kept as it goes on
    double checkpointSeconds = 60.0; // of wall time between two checkpoints
    std::string resumeFile; // the checkpoint the study goes on from
};

// The command line of `zelcalc-sim merge`.
struct MergeOptions
{
    std::vector<std::string> files;
    OutputFormat format = OutputFormat::Text;
    bool allowMissing = false;
};

// The largest number of threads the tool accepts (MostGenerations and
// MostRuns are the experiment's).
inline constexpr std::uint64_t MostThreads = 4096;

enum class Request { Run, Merge, Help, MergeHelp, Version };

struct CommandLine
{
    Request request = Request::Run;
    Options options;
    MergeOptions merge;
    bool seedGiven = false; // else the study takes one from the clock
    std::string error; // one line naming the argument; empty when all is well
};

// Parses the arguments (without the program name), and the experiment file
// that --config names, whose keys are the options' names (a command-line
// option overrides its key). `cores` is the default number of threads.
CommandLine ParseCommandLine(const std::vector<std::string>& args, unsigned cores);

// The study that an experiment file of this text gives on its own, as
// `--config NAME` would: the file parsed (ParseExperimentFile), its values
// checked and the combination rules applied; `name` names it in the error.
CommandLine ParseExperimentText(std::string_view text, const std::string& name, unsigned cores);

// Every option that shapes the report, in one order, the seed included, as
// its name and value (empty for a flag); never the threads, the experiment
// file, checkpoints or the files the outputs go to, none of which changes a
// result.
OptionList ReportOptions(const Options& options);

// The command line that makes the same report: ReportOptions after the
// program's name.
std::string ReproducingCommandLine(const Options& options);

std::string Usage();
std::string MergeUsage();

// The options that a checkpoint of a study with these options must match.
OptionList CheckpointIdentity(const Options& options);
