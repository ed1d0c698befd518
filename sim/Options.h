#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class OutputFormat { Text, Json, Csv };

// The command line of zelcalc-sim.
struct Options
{
    std::uint64_t generations = 1000;
    std::uint64_t runs = 1;
    std::optional<std::uint64_t> seed;
    unsigned threads = 1;
    OutputFormat format = OutputFormat::Text;
    bool perGeneration = false;
    std::string plotFile;
    std::string chartFile;
    std::optional<std::uint64_t> chartGeneration;
    bool groups = false;
    std::string traceFile;
};

// The largest counts the tool accepts: beyond them a run could not be held
// in memory or its totals counted.
inline constexpr std::uint64_t MostGenerations = 1'000'000'000'000;
inline constexpr std::uint64_t MostRuns = 1'000'000;
inline constexpr std::uint64_t MostThreads = 4096;

enum class Request { Run, Help, Version };

struct CommandLine
{
    Request request = Request::Run;
    Options options;
    std::string error; // one line naming the argument; empty when all is well
};

// Parses the arguments (without the program name). `cores` is the default
// number of threads.
CommandLine ParseCommandLine(const std::vector<std::string>& args, unsigned cores);

// The program name and the arguments as one line a shell reads back as they
// were given.
std::string CommandLineText(const std::vector<std::string>& args);

std::string Usage();
