// SPDX-License-Identifier: GPL-3.0-or-later
#include "Checkpoint.h"

#include <fstream>
#include <sstream>

#include "Checksum.h"
#include "ErrorText.h"
#include "ExperimentRecord.h"
#include "OutputFile.h"
#include "Rules.h"
#include "StateLimits.h"
#include "StudyStateRecord.h"

namespace {

// CheckFrame compares these bytes first, before it reads any number.
constexpr std::string_view Magic = "zelcalc-sim checkpoint\n";
// Its type fixes the width in the file at four bytes, which LengthAt counts on. A file with any
// other number is refused.
constexpr std::uint32_t Format = 3;
// Where the file's length stands: after the magic and the format.
constexpr std::size_t LengthAt = Magic.size() + 4;

// Writes the lowest byte first, whatever the machine's own order, and as many bytes as Word has: a
// 32-bit 3 becomes 03 00 00 00. Callers therefore choose the width through the type.
template <typename Word> void Append(std::string& bytes, Word value)
{
    for (std::size_t k = 0; k < sizeof value; ++k)
        bytes.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

// Reads the frame's little-endian numbers and its string; a read past the
// end marks it failed and gives zeros from then on.
class FrameReader
{
public:
    // Keeps a view, so the bytes must outlive the reader and whatever Rest returns.
    explicit FrameReader(std::string_view bytes) : rest_(bytes) { }

    template <typename Word> Word Read()
    {
        if (failed_ || rest_.size() < sizeof(Word)) {
            failed_ = true;
            return 0;
        }
        Word value = 0;
        // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
        // higher bytes.
        for (std::size_t k = 0; k < sizeof value; ++k)
            value |= static_cast<Word>(static_cast<unsigned char>(rest_[k])) << (8 * k);
        rest_.remove_prefix(sizeof value);
        return value;
    }
    std::string String()
    {
        const auto length = Read<std::uint64_t>();
        // The length comes from the file, so it is compared with what is left before anything is
        // taken. A failure gives an empty string and leaves the reader failed.
        failed_ |= length > rest_.size();
        std::string text(failed_ ? std::string_view() : rest_.substr(0, length));
        rest_.remove_prefix(text.size());
        return text;
    }
    std::string_view Rest() const { return rest_; }
    bool Failed() const { return failed_; }

private:
    std::string_view rest_;
    bool failed_ = false;
};

// The shard is written beside the experiment, as null when there is none, and KeyOf puts it back
// into the experiment. The two functions have to change together.
Json KeyJson(const CheckpointKey& key)
{
    return {{"experiment", key.experiment},
        {"shard", key.experiment.shard ? Json(*key.experiment.shard) : Json(nullptr)},
        {"outputs",
            {{"format", key.format}, {"per_generation", key.perGeneration}, {"every", key.every},
                {"plot", key.plot}}}};
}

CheckpointKey KeyOf(const Json& json)
{
    CheckpointKey key;
    key.experiment = ObjectOf(json, "experiment").get<Experiment>();
    if (Given(json, "shard"))
        key.experiment.shard = ObjectOf(json, "shard").get<Shard>();
    const Json& outputs = ObjectOf(json, "outputs");
    const Json& format = MemberOf(outputs, "format");
    // Checked by hand so that a wrong type is reported as RecordDamaged, like the other damage
    // found here.
    if (!format.is_string())
        throw RecordDamaged("'format' is not a name");
    key.format = format.get<std::string>();
    key.perGeneration = FlagOf(outputs, "per_generation");
    key.every = WholeOf(outputs, "every");
    key.plot = FlagOf(outputs, "plot");
    return key;
}

Json ContentsJson(const CheckpointContents& contents)
{
    return {{"key", KeyJson(contents.key)}, {"state", contents.study},
        {"rows_written", contents.rowsWritten},
        {"output", {{"length", contents.output.length}, {"checksum", contents.output.checksum}}}};
}

// The contents after the key, of a study of `points`.
void ReadState(const Json& json, const std::vector<Point>& points, CheckpointContents& contents)
{
    contents.study = ObjectOf(json, "state").get<StudyState>();
    contents.rowsWritten = CountOf(json, "rows_written");
    const Json& output = ObjectOf(json, "output");
    contents.output.length = CountOf(output, "length");
    const std::uint64_t checksum = CountOf(output, "checksum");
    // The checksum is read as a 64-bit count and must fit 32 bits before it is narrowed below;
    // otherwise its upper half would be dropped silently.
    if (checksum > UINT32_MAX || !FitsPoints(contents.study, points))
        throw RecordDamaged("the state is not of the study's points");
    contents.output.checksum = static_cast<std::uint32_t>(checksum);
}

// The frame checked, the version and the model's version read from it;
// the CBOR after them in `body`.
bool CheckFrame(const std::string& bytes, std::string_view& body, std::string& error)
{
    // Bytes shorter than the magic compare unequal too, so an empty file ends here.
    if (bytes.compare(0, Magic.size(), Magic) != 0) {
        error = "is not a zelcalc-sim checkpoint";
        return false;
    }
    FrameReader in(std::string_view(bytes).substr(Magic.size()));
    // A failed read gives 0, which is not the format either, so both cases arrive here and Failed
    // tells them apart.
    if (const auto format = in.Read<std::uint32_t>(); format != Format) {
        error = in.Failed() ? "is truncated"
                            : "is in checkpoint format " + std::to_string(format)
                + ", which this version does not read";
        return false;
    }
    const auto length = in.Read<std::uint64_t>();
    if (in.Failed()) {
        error = "is truncated";
        return false;
    }
    // Tested before the checksum so that a file cut short gets a message with both sizes. One that
    // is too long is reported as damaged below.
    if (bytes.size() < length) {
        error = "is truncated: " + std::to_string(bytes.size()) + " of its "
            + std::to_string(length) + " bytes";
        return false;
    }
    // The last four bytes hold the checksum of everything before them. The minimum keeps the
    // subtraction from going below zero.
    const std::size_t trailerAt = bytes.size() - std::min<std::size_t>(4, bytes.size());
    Checksum checksum;
    checksum.Add(std::string_view(bytes).substr(0, trailerAt));
    FrameReader trailer(std::string_view(bytes).substr(trailerAt));
    // The 12 are the eight bytes of the length and the four of the checksum. With LengthAt at 27 a
    // file needs at least 39 bytes, so the subtraction for the header below cannot wrap around.
    if (bytes.size() != length || length < LengthAt + 12
        || trailer.Read<std::uint32_t>() != checksum.Value()) {
        error = "is damaged: its checksum does not match its contents";
        return false;
    }
    FrameReader header(std::string_view(bytes).substr(LengthAt + 8, length - LengthAt - 8 - 4));
    if (const std::string version = header.String(); version != ZELCALC_VERSION) {
        error = "was written by zelcalc-sim " + version + ", not by this version ("
            + ZELCALC_VERSION + ")";
        return false;
    }
    if (const auto model = header.Read<std::uint32_t>(); model != ModelVersion) {
        error = "follows version " + std::to_string(model) + " of the model's rules, not "
            + std::to_string(ModelVersion) + " as this version does";
        return false;
    }
    // A view into `bytes`, valid only as long as the caller keeps that string unchanged.
    body = header.Rest();
    return true;
}

} // namespace

// The key as command-line options, so that a difference between two keys can be named in the
// user's terms. Flags that are off and an `every` of 1 are left out.
OptionList KeyOptions(const CheckpointKey& key)
{
    OptionList options = ExperimentOptions(key.experiment);
    options.emplace_back("--format", key.format);
    if (key.perGeneration)
        options.emplace_back("--per-generation", "");
    if (key.every != 1)
        options.emplace_back("--every", std::to_string(key.every));
    if (key.plot)
        options.emplace_back("--plot", "");
    return options;
}

// Writes magic, format, length, version, model version, CBOR and checksum in the order CheckFrame
// expects them.
std::string EncodeCheckpoint(const CheckpointContents& contents)
{
    std::string bytes(Magic);
    Append(bytes, Format);
    Append(bytes, std::uint64_t {0}); // the length, set below
    const std::string version = ZELCALC_VERSION;
    Append(bytes, std::uint64_t {version.size()});
    bytes += version;
    // Appended with the width of its own type, while CheckFrame reads four bytes, so that type has
    // to stay 32 bits wide.
    Append(bytes, ModelVersion);
    Json::to_cbor(ContentsJson(contents), bytes);
    std::string length;
    // The length covers the whole file, including the four bytes of the checksum still to come.
    Append(length, std::uint64_t {bytes.size() + 4});
    bytes.replace(LengthAt, 8, length);
    Checksum checksum;
    // Taken after the length is in place, because the checksum covers the length too.
    checksum.Add(bytes);
    Append(bytes, checksum.Value());
    return bytes;
}

// On failure `error` holds a phrase that starts with a verb, such as "is truncated", for the
// caller to put the file's name in front.
std::optional<CheckpointContents> DecodeCheckpoint(const std::string& bytes,
    const CheckpointKey& key, const std::vector<Point>& points, std::string& error)
{
    std::string_view body;
    if (!CheckFrame(bytes, body, error))
        return std::nullopt;
    CheckpointContents contents;
    try {
        const Json json = Json::from_cbor(body);
        contents.key = KeyOf(ObjectOf(json, "key"));
        // The key is compared before the state is read; otherwise the state of another study could
        // be called damaged merely for not fitting these points.
        if (const std::string difference
            = FirstDifference(KeyOptions(contents.key), KeyOptions(key));
            !difference.empty()) {
            error = "is of another study: it was made with " + difference;
            return std::nullopt;
        }
        ReadState(json, points, contents);
    } catch (const Json::exception&) {
        error = "is damaged: its contents do not read as a study's state";
        return std::nullopt;
    } catch (const RecordDamaged&) {
        error = "is damaged: its contents do not read as a study's state";
        return std::nullopt;
    }
    // A state that reads may still hold what no run reaches, written by
    // another program or damaged before its checksum was taken: refused
    // before a run takes it up.
    if (const std::string problem = StateOutOfLimits(contents.study, points); !problem.empty()) {
        error = "is damaged: " + problem;
        return std::nullopt;
    }
    return contents;
}

// Errors in opening or reading the file are full messages already; only those from
// DecodeCheckpoint get the path put before them.
std::optional<CheckpointContents> ReadCheckpoint(const std::string& path, const CheckpointKey& key,
    const std::vector<Point>& points, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + Quoted(path) + ": " + SystemError();
        return std::nullopt;
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        error = "cannot read " + Quoted(path) + ": " + SystemError();
        return std::nullopt;
    }
    auto contents = DecodeCheckpoint(bytes.str(), key, points, error);
    if (!contents)
        error = Quoted(path) + " " + error;
    return contents;
}

bool WriteCheckpoint(
    const std::string& path, const CheckpointContents& contents, std::string& error)
{
    // `error` must be empty on entry, because the test below takes any text in it as a failure.
    // That is also how the refusal of a stream gets there, since a target exists in that case.
    const auto target = ResolveOutputTarget(path, error);
    if (target && target->kind == OutputTarget::Kind::Stream)
        error = "not a regular file, and a checkpoint is read back";
    if (!target || !error.empty())
        return false;
    const auto file = OutputFile::Open(*target, error);
    if (!file)
        return false;
    // The checkpoint is encoded in memory as a whole and written in one call; the result then
    // rests on Commit.
    file->Stream().Write(EncodeCheckpoint(contents));
    return file->Commit(error);
}

// The suffix is added to the full name: "a.ckpt" gives "a.ckpt.output".
std::string SavedOutputPath(const std::string& path)
{
    return path + ".output";
}
