// SPDX-License-Identifier: GPL-3.0-or-later
// What the study and the merge share: the context of a report and the one
// line that tells a problem. Apart from StudyCommand.cpp, so that the merge needs
// nothing of the plots.
#include <cstdio>

#include "StudyCommand.h"

ReportContext MakeContext(const Options& o)
{
    ReportContext context;
    context.version = ZELCALC_VERSION;
    context.command = ReproducingCommandLine(o);
    context.experiment = o.experiment;
    context.points = Points(o.experiment);
    context.swept = SweptParameters(o.experiment);
    context.shard = o.experiment.shard;
    return context;
}

void Complain(const std::string& message)
{
    std::fprintf(stderr, "zelcalc-sim: %s\n", message.c_str());
}
