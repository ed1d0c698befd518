#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Experiment.h"

enum class OutputFormat { Text, Json, Csv };

// The command line of zelcalc-sim.
struct Options
{
    Experiment experiment;
    unsigned threads = 1;
    OutputFormat format = OutputFormat::Text;
    bool perGeneration = false;
    std::string plotFile;
    std::string chartFile;
    std::optional<std::uint64_t> chartGeneration;
    bool groups = false;
    std::string traceFile;
};

// The largest counts the tool accepts: beyond them a study could not be held
// in memory or its totals counted.
inline constexpr std::uint64_t MostGenerations = 1'000'000'000'000;
inline constexpr std::uint64_t MostRuns = 1'000'000; // over all points together
inline constexpr std::uint64_t MostThreads = 4096;

enum class Request { Run, Help, Version };

struct CommandLine
{
    Request request = Request::Run;
    Options options;
    bool seedGiven = false; // else the study takes one from the clock
    std::string error; // one line naming the argument; empty when all is well
};

// Parses the arguments (without the program name), and the experiment file
// that --config names, whose keys are the options' names (a command-line
// option overrides its key). `cores` is the default number of threads.
CommandLine ParseCommandLine(const std::vector<std::string>& args, unsigned cores);

// The command line that makes the same report: every option that shapes it,
// in one order, the seed included; never the threads, the experiment file or
// the files the outputs go to, none of which changes a result.
std::string ReproducingCommandLine(const Options& options);

std::string Usage();
