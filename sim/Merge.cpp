// SPDX-License-Identifier: GPL-3.0-or-later
#include "Merge.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

#include "ErrorText.h"
#include "Report.h"
#include "ShardReport.h"
#include "StudyCommand.h"
#include "StudyMerge.h"

namespace {

using Refused = MergeRefused;

// The files to read: those given, and in place of a folder the files in it,
// in the order of their names. Nothing in a folder but regular files is
// taken, and none of them is opened here.
std::vector<std::string> FilesOf(const std::vector<std::string>& given)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    for (const std::string& path : given) {
        std::error_code error;
        if (!fs::is_directory(path, error)) {
            files.push_back(path);
            continue;
        }
        std::vector<std::string> inside;
        for (fs::directory_iterator entry(path, error), end; !error && entry != end;
             entry.increment(error)) {
            if (!entry->is_regular_file(error))
                throw Refused(Quoted(entry->path().string())
                    + " is not a zelcalc-sim JSON report: the folder holds more than reports");
            inside.push_back(entry->path().string());
        }
        if (error)
            throw Refused("cannot read the folder " + Quoted(path) + ": " + error.message());
        if (inside.empty())
            throw Refused("the folder " + Quoted(path) + " holds no report");
        std::sort(inside.begin(), inside.end());
        files.insert(files.end(), inside.begin(), inside.end());
    }
    return files;
}

std::string Listed(const std::vector<std::uint64_t>& values)
{
    std::string text;
    for (const std::uint64_t value : values)
        text += (text.empty() ? "" : ", ") + std::to_string(value);
    return text;
}

// What a merge without --allow-missing lacks, in one line: the shards that no
// file is, and the runs missing or unfinished besides theirs.
std::string MissingText(const MergedStudy& merged)
{
    const std::size_t points = Points(merged.experiment).size();
    const std::vector<std::uint64_t>& shards = merged.missingShards;
    std::vector<RunId> others;
    for (const RunId& id : merged.missing) {
        if (shards.empty()
            || std::find(shards.begin(), shards.end(), id.run % merged.shards + 1) == shards.end())
            others.push_back(id);
    }
    std::string text;
    if (!shards.empty())
        text = (shards.size() == 1 ? "shard " : "shards ") + Listed(shards) + " of "
            + std::to_string(merged.shards) + (shards.size() == 1 ? " is" : " are") + " missing";
    if (!others.empty()) {
        const bool one = std::all_of(others.begin(), others.end(),
            [&](const RunId& id) { return id.run == others.front().run; });
        text += (text.empty() ? "" : "; ") + MissingRunsText(others, points)
            + (one ? " is" : " are") + (shards.empty() ? " missing or unfinished" : " unfinished");
    }
    return text + " (--allow-missing merges without them)";
}

} // namespace

int RunMerge(const MergeOptions& merge)
{
    std::vector<ShardReport> parts;
    MergedStudy merged;
    try {
        StudyMerge study;
        for (const std::string& path : FilesOf(merge.files)) {
            parts.push_back(ReadShardReport(path));
            study.Add(parts.back().study);
        }
        merged = study.Merge();
        if (!merged.missing.empty() && !merge.allowMissing)
            throw Refused(MissingText(merged));
    } catch (const Refused& refused) {
        Complain(std::string("merge: ") + refused.what());
        return ExitBadArguments;
    }

    // The report of the whole study, as if it had run at once.
    Options o;
    o.format = merge.format;
    o.experiment = merged.experiment;
    ReportContext context = MakeContext(o);
    context.runs = merged.runs;
    context.missing = merged.missing;
    context.stopping = merged.stopping;
    context.partial = merged.partial;
    if (std::any_of(parts.begin(), parts.end(), [](const ShardReport& part) { return part.rows; }))
        Complain("merge: the per-generation rows stay in the files; the merged report is their "
                 "summary");
    if (!merged.missing.empty())
        Complain("merge: merged without " + MissingRunsText(merged.missing, context.points.size()));

    CheckedOutput out(STDOUT_FILENO);
    const auto report = Report::Make(o.format, false, out);
    report->Begin(context);
    report->End(context, merged.results);
    if (!out.Close()) {
        Complain("cannot write standard output: " + out.Error());
        return ExitFailed;
    }
    return ExitDone;
}
