// SPDX-License-Identifier: GPL-3.0-or-later
#include "Merge.h"

#include <unistd.h>

#include "MergeParts.h"
#include "Report.h"
#include "StudyCommand.h"

int RunMerge(const MergeOptions& merge)
{
    MergedStudy merged;
    bool rows = false;
    try {
        merged = MergeStudyParts(merge.files, merge.allowMissing, rows);
    } catch (const MergeRefused& refused) {
        // A refusal ends the command before the output is opened, so nothing of a report reaches
        // standard output.
        Complain(std::string("merge: ") + refused.what());
        return ExitBadArguments;
    }

    // The report of the whole study, as if it had run at once.
    Options o;
    // Only the format and the experiment go in through the options. What the parts decided, such
    // as the missing runs, is set in the context afterwards, over whatever MakeContext put there.
    o.format = merge.format;
    o.experiment = merged.experiment;
    ReportContext context = MakeContext(o);
    context.runs = merged.runs;
    context.missing = merged.missing;
    context.stopping = merged.stopping;
    context.partial = merged.partial;
    if (rows)
        Complain("merge: the per-generation rows stay in the files; the merged report is their "
                 "summary");
    if (!merged.missing.empty())
        Complain("merge: merged without " + MissingRunsText(merged.missing, context.points.size()));

    CheckedOutput out(STDOUT_FILENO);
    const auto report = Report::Make(o.format, false, out);
    report->Begin(context);
    report->End(context, merged.results);
    // The exit status waits for Close, so that output that failed does not end as ExitDone.
    if (!out.Close()) {
        Complain("cannot write standard output: " + out.Error());
        return ExitFailed;
    }
    return ExitDone;
}
