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
    bool help = false;
};

struct ParsedOptions
{
    Options options;
    std::string error; // one line naming the argument; empty when all is well
};

// Parses the arguments (without the program name). `cores` is the default
// number of threads.
ParsedOptions ParseOptions(const std::vector<std::string>& args, unsigned cores);

std::string Usage();
