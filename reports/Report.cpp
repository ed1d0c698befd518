// SPDX-License-Identifier: GPL-3.0-or-later
#include "Report.h"

#include <map>

#include "ReportWriters.h"

// Words the list of missing runs for the reports and hands out the writer for a chosen format.
std::string MissingRunsText(const std::vector<RunId>& missing, std::size_t points)
{
    std::map<std::uint64_t, std::vector<std::size_t>> at;
    for (const RunId& id : missing)
        at[id.run].push_back(id.point);
    std::string text;
    for (const auto& [run, where] : at) {
        text += (text.empty() ? "" : ", ") + std::to_string(run);
        // A run absent at every point gets no list of points; the count settles this as long as no
        // pair of run and point comes twice.
        if (where.size() == points)
            continue;
        text += where.size() == 1 ? " (at point " : " (at points ";
        for (std::size_t k = 0; k < where.size(); ++k)
            text += (k == 0 ? "" : ", ") + std::to_string(where[k]);
        text += ")";
    }
    return (at.size() == 1 ? "run " : "runs ") + text;
}

std::unique_ptr<Report> Report::Make(OutputFormat format, bool perGeneration, CheckedOutput& out)
{
    switch (format) {
    case OutputFormat::Json:
        return MakeJsonReport(out, perGeneration);
    case OutputFormat::Csv:
        return MakeCsvReport(out, perGeneration);
    case OutputFormat::Text:
        break;
    }
    // Text gets no perGeneration, as its writer takes the rows and writes none.
    return MakeTextReport(out);
}
