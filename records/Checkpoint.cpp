// SPDX-License-Identifier: GPL-3.0-or-later
#include "Checkpoint.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "Checksum.h"
#include "OutputFile.h"
#include "Rules.h"

namespace {

constexpr std::string_view Magic = "zelcalc-sim checkpoint\n";
constexpr std::uint32_t Format = 2;
// Where the file's length stands: after the magic and the format.
constexpr std::size_t LengthAt = Magic.size() + 4;

class Encoder
{
public:
    void Bytes(std::string_view bytes) { bytes_.append(bytes); }
    template <typename Word> void Unsigned(Word value)
    {
        for (std::size_t k = 0; k < sizeof value; ++k)
            bytes_.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
    }
    void U8(std::uint8_t value) { Unsigned(value); }
    void U32(std::uint32_t value) { Unsigned(value); }
    void U64(std::uint64_t value) { Unsigned(value); }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void I64(std::int64_t value) { U64(static_cast<std::uint64_t>(value)); }
    void F32(float value) { U32(std::bit_cast<std::uint32_t>(value)); }
    void F64(double value) { U64(std::bit_cast<std::uint64_t>(value)); }
    void String(std::string_view text)
    {
        U64(text.size());
        Bytes(text);
    }
    std::string& Result() { return bytes_; }

private:
    std::string bytes_;
};

// Reads what Encoder wrote. A read past the end, or a count that the bytes
// left cannot hold, marks it failed and gives zeros from then on.
class Decoder
{
public:
    explicit Decoder(std::string_view bytes) : rest_(bytes) { }

    template <typename Word> Word Read()
    {
        if (failed_ || rest_.size() < sizeof(Word)) {
            failed_ = true;
            return 0;
        }
        Word value = 0;
        for (std::size_t k = 0; k < sizeof value; ++k)
            value |= static_cast<Word>(static_cast<unsigned char>(rest_[k])) << (8 * k);
        rest_.remove_prefix(sizeof value);
        return value;
    }
    std::uint8_t U8() { return Read<std::uint8_t>(); }
    std::uint32_t U32() { return Read<std::uint32_t>(); }
    std::uint64_t U64() { return Read<std::uint64_t>(); }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
    float F32() { return std::bit_cast<float>(U32()); }
    double F64() { return std::bit_cast<double>(U64()); }
    bool Bool()
    {
        const std::uint8_t value = U8();
        Check(value <= 1);
        return value == 1;
    }
    // A count of items of at least `smallest` bytes each.
    std::uint64_t Count(std::uint64_t smallest)
    {
        const std::uint64_t count = U64();
        return Check(count <= rest_.size() / std::max<std::uint64_t>(smallest, 1)) ? count : 0;
    }
    std::string String()
    {
        const std::uint64_t length = Count(1);
        std::string text(rest_.substr(0, length));
        rest_.remove_prefix(text.size());
        return text;
    }
    // `holds` must be true, else the bytes are damaged.
    bool Check(bool holds)
    {
        failed_ |= !holds;
        return holds;
    }
    bool Failed() const { return failed_; }
    bool AtEnd() const { return rest_.empty(); }

private:
    std::string_view rest_;
    bool failed_ = false;
};

// --- the parts of a study's state ---

void Put(Encoder& out, const RunStatistics& s)
{
    for (const StatisticField& field : StatisticFields) {
        if (field.count != nullptr)
            out.I32(s.*field.count);
        else
            out.F32(s.*field.average);
    }
    out.U8(s.vGotCarryOver ? 1 : 0);
}

RunStatistics GetStatistics(Decoder& in)
{
    RunStatistics s;
    for (const StatisticField& field : StatisticFields) {
        if (field.count != nullptr)
            s.*field.count = in.I32();
        else
            s.*field.average = in.F32();
    }
    s.vGotCarryOver = in.Bool();
    return s;
}
constexpr std::uint64_t StatisticsBytes = 12 * 4 + 1;

void Put(Encoder& out, const RunResult& r)
{
    out.U64(r.id.point);
    out.U64(r.id.run);
    out.U64(r.id.seed);
    out.I64(r.generations);
    out.I64(r.events);
    out.I64(r.attempts);
    out.I64(r.saturatedAt);
    out.I64(r.lastEventAt);
    Put(out, r.statistics);
}

// A run's result, of one of the `points`.
RunResult GetResult(Decoder& in, const std::vector<Point>& points)
{
    RunResult r;
    r.id.point = static_cast<std::size_t>(in.U64());
    r.id.run = in.U64();
    r.id.seed = in.U64();
    r.generations = in.I64();
    r.events = in.I64();
    r.attempts = in.I64();
    r.saturatedAt = in.I64();
    r.lastEventAt = in.I64();
    r.statistics = GetStatistics(in);
    if (in.Check(r.id.point < points.size())) {
        const auto last = static_cast<std::int64_t>(points[r.id.point].generations);
        in.Check(r.generations >= 0 && r.generations <= last && r.saturatedAt >= 0
            && r.lastEventAt >= 0 && r.lastEventAt <= r.generations);
    }
    return r;
}
constexpr std::uint64_t ResultBytes = 7 * 8 + StatisticsBytes;

void Put(Encoder& out, const std::vector<Sample>& samples)
{
    out.U64(samples.size());
    for (const Sample& sample : samples) {
        out.I64(sample.generation);
        Put(out, sample.statistics);
    }
}

std::vector<Sample> GetSamples(Decoder& in)
{
    std::vector<Sample> samples(in.Count(8 + StatisticsBytes));
    for (Sample& sample : samples) {
        sample.generation = in.I64();
        sample.statistics = GetStatistics(in);
    }
    return samples;
}

void Put(Encoder& out, const SavedRun& run)
{
    Put(out, run.result);
    for (const std::uint64_t word : run.generator.words)
        out.U64(word);
    out.I32(run.generator.next);
    const Population& p = run.population;
    for (const auto* times : {&p.birth, &p.death, &p.carriedBirth, &p.carriedDeath}) {
        for (const Tick t : *times)
            out.I32(t);
    }
    for (const std::uint8_t carried : p.carried)
        out.U8(carried);
    Put(out, run.samples);
}

SavedRun GetRun(Decoder& in, const std::vector<Point>& points)
{
    SavedRun run;
    run.result = GetResult(in, points);
    if (in.Failed())
        return run;
    for (std::uint64_t& word : run.generator.words)
        word = in.U64();
    run.generator.next = in.I32();
    in.Check(run.generator.next >= 0 && run.generator.next <= FastRandom::StateSize);
    Population p(points[run.result.id.point].sizes);
    for (auto* times : {&p.birth, &p.death, &p.carriedBirth, &p.carriedDeath}) {
        for (Tick& t : *times)
            t = in.I32();
    }
    for (std::uint8_t& carried : p.carried)
        carried = in.Bool() ? 1 : 0;
    run.population = std::move(p);
    run.samples = GetSamples(in);
    return run;
}

void Put(Encoder& out, const HeldRow& row)
{
    out.I64(row.generation);
    Put(out, row.statistics);
    for (const std::int32_t count :
        {row.counts.events, row.counts.exNihilo, row.counts.unitary, row.counts.passed})
        out.I32(count);
}

HeldRow GetRow(Decoder& in)
{
    HeldRow row;
    row.generation = in.I64();
    row.statistics = GetStatistics(in);
    for (std::int32_t* count :
        {&row.counts.events, &row.counts.exNihilo, &row.counts.unitary, &row.counts.passed})
        *count = in.I32();
    return row;
}

void Put(Encoder& out, const StudyState& state)
{
    out.U64(state.batch);
    out.U64(state.earlier.size());
    for (const RunResult& r : state.earlier)
        Put(out, r);
    out.U64(state.current.slots.size());
    for (const BatchState::Slot& slot : state.current.slots) {
        out.U8(static_cast<std::uint8_t>((slot.finished ? 1 : 0) | (slot.running ? 2 : 0)));
        if (slot.finished)
            Put(out, *slot.finished);
        if (slot.running)
            Put(out, *slot.running);
        out.U64(slot.held.size());
        for (const HeldRow& row : slot.held)
            Put(out, row);
    }
}

StudyState GetStudy(Decoder& in, const std::vector<Point>& points)
{
    StudyState state;
    state.batch = in.U64();
    state.earlier.resize(in.Count(ResultBytes));
    for (RunResult& r : state.earlier)
        r = GetResult(in, points);
    state.current.slots.resize(in.Count(1 + 8));
    for (BatchState::Slot& slot : state.current.slots) {
        const std::uint8_t kind = in.U8();
        in.Check(kind <= 2);
        if ((kind & 1) != 0)
            slot.finished = GetResult(in, points);
        if ((kind & 2) != 0)
            slot.running = GetRun(in, points);
        slot.held.resize(in.Count(8 + StatisticsBytes + 16));
        for (HeldRow& row : slot.held)
            row = GetRow(in);
        if (in.Failed())
            break;
    }
    return state;
}

void Put(Encoder& out, const Convergence::State& c)
{
    out.U64(c.folded);
    out.U64(c.waiting.size());
    for (const auto& [run, samples] : c.waiting) {
        out.U64(run);
        Put(out, samples);
    }
    out.U64(c.drawn.size());
    for (const auto& samples : c.drawn)
        Put(out, samples);
    out.U64(c.means.size());
    for (const auto& [generation, means] : c.means) {
        out.I64(generation);
        for (const RunningMean::State& mean : means) {
            out.U64(mean.count);
            out.F64(mean.mean);
            out.F64(mean.squares);
        }
    }
}

Convergence::State GetConvergence(Decoder& in)
{
    Convergence::State c;
    c.folded = in.U64();
    for (std::uint64_t k = in.Count(16); k > 0 && !in.Failed(); --k) {
        const std::uint64_t run = in.U64();
        c.waiting[run] = GetSamples(in);
    }
    c.drawn.resize(in.Count(8));
    for (auto& samples : c.drawn)
        samples = GetSamples(in);
    for (std::uint64_t k = in.Count(8 + 3 * 24); k > 0 && !in.Failed(); --k) {
        auto& means = c.means[in.I64()];
        for (RunningMean::State& mean : means)
            mean = {static_cast<std::size_t>(in.U64()), in.F64(), in.F64()};
    }
    return c;
}

std::string SystemError()
{
    return std::strerror(errno);
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

} // namespace

std::string EncodeCheckpoint(const CheckpointContents& contents)
{
    Encoder out;
    out.Bytes(Magic);
    out.U32(Format);
    out.U64(0); // the length, set below
    out.String(ZELCALC_VERSION);
    out.U32(ModelVersion);
    out.U64(contents.identity.size());
    for (const auto& [name, value] : contents.identity) {
        out.String(name);
        out.String(value);
    }
    Put(out, contents.study);
    Put(out, contents.study.convergence);
    out.U64(contents.rowsWritten);
    out.U64(contents.output.length);
    out.U32(contents.output.checksum);
    std::string& bytes = out.Result();
    Encoder length;
    length.U64(bytes.size() + 4);
    bytes.replace(LengthAt, 8, length.Result());
    Checksum checksum;
    checksum.Add(bytes);
    out.U32(checksum.Value());
    return std::move(bytes);
}

std::optional<CheckpointContents> DecodeCheckpoint(const std::string& bytes,
    const OptionList& identity, const std::vector<Point>& points, std::string& error)
{
    if (bytes.compare(0, Magic.size(), Magic) != 0) {
        error = "is not a zelcalc-sim checkpoint";
        return std::nullopt;
    }
    Decoder in(std::string_view(bytes).substr(Magic.size()));
    if (const std::uint32_t format = in.U32(); format != Format) {
        error = in.Failed() ? "is truncated"
                            : "is in checkpoint format " + std::to_string(format)
                + ", which this version does not read";
        return std::nullopt;
    }
    const std::uint64_t length = in.U64();
    if (in.Failed()) {
        error = "is truncated";
        return std::nullopt;
    }
    if (bytes.size() < length) {
        error = "is truncated: " + std::to_string(bytes.size()) + " of its "
            + std::to_string(length) + " bytes";
        return std::nullopt;
    }
    Checksum checksum;
    checksum.Add(
        std::string_view(bytes).substr(0, bytes.size() - std::min<std::size_t>(4, bytes.size())));
    Decoder trailer(
        std::string_view(bytes).substr(bytes.size() - std::min<std::size_t>(4, bytes.size())));
    if (bytes.size() != length || length < LengthAt + 12 || trailer.U32() != checksum.Value()) {
        error = "is damaged: its checksum does not match its contents";
        return std::nullopt;
    }
    Decoder body(std::string_view(bytes).substr(LengthAt + 8, length - LengthAt - 8 - 4));
    if (const std::string version = body.String(); version != ZELCALC_VERSION) {
        error = "was written by zelcalc-sim " + version + ", not by this version ("
            + ZELCALC_VERSION + ")";
        return std::nullopt;
    }
    if (const std::uint32_t model = body.U32(); model != ModelVersion) {
        error = "follows version " + std::to_string(model) + " of the model's rules, not "
            + std::to_string(ModelVersion) + " as this version does";
        return std::nullopt;
    }
    CheckpointContents contents;
    contents.identity.resize(body.Count(16));
    for (auto& [name, value] : contents.identity) {
        name = body.String();
        value = body.String();
    }
    if (const std::string difference = FirstDifference(contents.identity, identity);
        !body.Failed() && !difference.empty()) {
        error = "is of another study: it was made with " + difference;
        return std::nullopt;
    }
    contents.study = GetStudy(body, points);
    contents.study.convergence = GetConvergence(body);
    contents.rowsWritten = body.U64();
    contents.output.length = body.U64();
    contents.output.checksum = body.U32();
    if (body.Failed() || !body.AtEnd()) {
        error = "is damaged: its contents do not read as a study's state";
        return std::nullopt;
    }
    return contents;
}

std::optional<CheckpointContents> ReadCheckpoint(const std::string& path,
    const OptionList& identity, const std::vector<Point>& points, std::string& error)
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
    auto contents = DecodeCheckpoint(bytes.str(), identity, points, error);
    if (!contents)
        error = Quoted(path) + " " + error;
    return contents;
}

bool WriteCheckpoint(
    const std::string& path, const CheckpointContents& contents, std::string& error)
{
    const auto target = ResolveOutputTarget(path, error);
    if (!target)
        return false;
    const auto file = OutputFile::Open(*target, error);
    if (!file)
        return false;
    file->Stream().Write(EncodeCheckpoint(contents));
    return file->Commit(error);
}

std::string SavedOutputPath(const std::string& path)
{
    return path + ".output";
}
