// SPDX-License-Identifier: GPL-3.0-or-later
#include "MergeParts.h"

#include <algorithm>
#include <filesystem>

#include "ErrorText.h"
#include "Report.h"
#include "ShardReport.h"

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
        // With the error code this does not throw: a path that does not exist counts as no folder
        // and goes on as a file, for ReadShardReport to deal with.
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
        // A failed step ends the loop just as the last entry does. Without this test a folder read
        // halfway would pass for a complete one.
        if (error)
            throw Refused("cannot read the folder " + Quoted(path) + ": " + error.message());
        if (inside.empty())
            throw Refused("the folder " + Quoted(path) + " holds no report");
        // A directory iterator gives its entries in no fixed order. Sorting each folder by itself
        // keeps the order of the given paths: b.json and then a folder with z and a become b.json,
        // a, z.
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
        // Run r belongs to shard r mod N + 1: with three shards, run 5 is in shard 3. If that
        // shard is missing, naming it covers the run.
        if (shards.empty()
            || std::find(shards.begin(), shards.end(), id.run % merged.shards + 1) == shards.end())
            others.push_back(id);
    }
    std::string text;
    if (!shards.empty())
        text = (shards.size() == 1 ? "shard " : "shards ") + Listed(shards) + " of "
            + std::to_string(merged.shards) + (shards.size() == 1 ? " is" : " are") + " missing";
    if (!others.empty()) {
        // The verb follows the run numbers and not the entries: run 4 missing at three points is
        // still one run.
        const bool one = std::all_of(others.begin(), others.end(),
            [&](const RunId& id) { return id.run == others.front().run; });
        text += (text.empty() ? "" : "; ") + MissingRunsText(others, points)
            + (one ? " is" : " are") + (shards.empty() ? " missing or unfinished" : " unfinished");
    }
    return text + " (--allow-missing merges without them)";
}

} // namespace

StudyPart ReadStudyPart(const std::string& path, bool* rows)
{
    ShardReport report = ReadShardReport(path);
    if (rows != nullptr)
        *rows = report.rows;
    // A member of a local object is not moved by a plain return, so without the move the whole
    // study would be copied.
    return std::move(report.study);
}

MergedStudy MergeStudyParts(const std::vector<std::string>& files, bool allowMissing, bool& rows)
{
    StudyMerge study;
    rows = false;
    for (const std::string& path : FilesOf(files)) {
        // ReadStudyPart overwrites its flag, so each file gets its own and the results are joined;
        // otherwise a last file without rows would hide those of an earlier one.
        bool partRows = false;
        study.Add(ReadStudyPart(path, &partRows));
        rows |= partRows;
    }
    MergedStudy merged = study.Merge();
    // When missing runs are allowed they stay listed in the result, from which RunMerge names
    // them.
    if (!merged.missing.empty() && !allowMissing)
        throw Refused(MissingText(merged));
    return merged;
}
