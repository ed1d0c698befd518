// SPDX-License-Identifier: GPL-3.0-or-later
// An experiment file's text as --config reads it, through the TOML reader,
// alone on the command line. An experiment that reads is then
// stated by the command line its report records, and that command line must
// read back to the same experiment: the merge depends on it.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Options.h"

namespace {

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text = InputText(data, size);
    const CommandLine line = ParseExperimentText(text, "experiment.toml", 1);
    Require(line.error.find('\n') == std::string::npos, "an error of more than one line", text);
    if (!line.error.empty() || line.request != Request::Run)
        return 0;
    const std::string command = ReproducingCommandLine(line.options);
    std::vector<std::string> words = Words(command);
    words.erase(words.begin());
    const CommandLine again = ParseCommandLine(words, 1);
    Require(again.error.empty(), "'" + command + "' does not read: " + again.error, text);
    Require(ReportOptions(again.options) == ReportOptions(line.options),
        "'" + command + "' reads as another experiment", text);
    return 0;
}
