// SPDX-License-Identifier: GPL-3.0-or-later
// A checkpoint as --resume reads it, against each study its corpus was
// written by. Every input is decoded twice: as it is, and with its length and
// checksum made right, so that the fuzzer's changes reach the study's state
// behind the checksum. What decodes must be written and read back unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "Checkpoint.h"
#include "Checksum.h"
#include "FuzzSupport.h"
#include "Options.h"

namespace {

struct Study
{
    CheckpointKey key;
    std::vector<Point> points;
};

// What a checkpoint of the study must match, as the study command takes it
// from its options: the experiment, and the outputs that shape what it saves.
CheckpointKey KeyOf(const Options& o)
{
    CheckpointKey key {o.experiment, "", o.perGeneration, o.every, !o.plotFile.empty()};
    for (const auto& [name, value] : ReportOptions(o)) {
        if (name == "--format")
            key.format = value;
    }
    return key;
}

// The studies of the corpus, without the checkpoint's file (which is not
// part of a study's identity).
std::vector<Study> CorpusStudies()
{
    const std::vector<std::vector<std::string>> commands = {
        {"--seed", "11", "--runs", "3", "--generations", "20"},
        {"--seed", "12", "--runs", "2", "--generations", "30", "--format", "csv",
            "--per-generation"},
        {"--seed", "13", "--runs", "2", "--timelines", "10,20", "--generations", "50",
            "--until-halfwidth", "0.5", "--max-runs", "6"},
        {"--seed", "14", "--generations", "40", "--plot", "ratios.png"},
        {"--seed", "15", "--runs", "4", "--shard", "2/3", "--generations", "10"},
        {"--seed", "16", "--runs", "2", "--generations", "100000000", "--format", "json",
            "--per-generation", "--every", "100000"},
        {"--seed", "17", "--runs", "3", "--generations", "100000000"},
    };
    std::vector<Study> studies;
    for (const std::vector<std::string>& command : commands) {
        const CommandLine line = ParseCommandLine(command, 1);
        Require(line.error.empty(), "a corpus study does not read: " + line.error, "");
        studies.push_back({KeyOf(line.options), Points(line.options.experiment)});
    }
    return studies;
}

// Where the length and the checksum stand: after the magic and the format,
// and in the last four bytes.
constexpr std::size_t LengthAt = std::string_view("zelcalc-sim checkpoint\n").size() + 4;

std::string Repaired(std::string bytes)
{
    if (bytes.size() < LengthAt + 12)
        return bytes;
    std::uint64_t length = bytes.size();
    for (std::size_t k = 0; k < 8; ++k, length >>= 8)
        bytes[LengthAt + k] = static_cast<char>(length & 0xFF);
    Checksum checksum;
    checksum.Add(std::string_view(bytes).substr(0, bytes.size() - 4));
    std::uint32_t crc = checksum.Value();
    for (std::size_t k = bytes.size() - 4; k < bytes.size(); ++k, crc >>= 8)
        bytes[k] = static_cast<char>(crc & 0xFF);
    return bytes;
}

void Decode(const std::string& bytes, const Study& study)
{
    std::string error;
    const auto contents = DecodeCheckpoint(bytes, study.key, study.points, error);
    if (!contents) {
        Require(!error.empty(), "a refused checkpoint without a reason", "");
        return;
    }
    // Written again, what was read reads back as the same state. (The bytes
    // may differ from the input's: a map's keys out of order, or twice, are
    // read in order, the last one kept.)
    const std::string written = EncodeCheckpoint(*contents);
    const auto again = DecodeCheckpoint(written, study.key, study.points, error);
    Require(again.has_value() && EncodeCheckpoint(*again) == written,
        "a checkpoint written again does not read back: " + error, "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<Study> studies = CorpusStudies();
    const std::string bytes = InputText(data, size);
    const std::string repaired = Repaired(bytes);
    for (const Study& study : studies) {
        Decode(bytes, study);
        if (repaired != bytes)
            Decode(repaired, study);
    }
    return 0;
}
