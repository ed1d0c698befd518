// SPDX-License-Identifier: GPL-3.0-or-later
// zelcalc-sim: the Calculator For Ulmora model at full speed, without a window.
#include <exception>
#include <new>
#include <unistd.h>

#include "CheckedOutput.h"
#include "Merge.h"
#include "Options.h"
#include "StudyCommand.h"
#include "UsableCpus.h"

namespace {

// Help and version texts, also checked: a closed or full standard output is
// an error, not silence.
int Print(const std::string& text)
{
    CheckedOutput out(STDOUT_FILENO);
    out.Write(text);
    if (out.Close())
        return ExitDone;
    Complain("cannot write standard output: " + out.Error());
    return ExitFailed;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const CommandLine line = ParseCommandLine(args, UsableCpus());
        if (!line.error.empty()) {
            Complain(line.error);
            return ExitBadArguments;
        }
        switch (line.request) {
        case Request::Help:
            return Print(Usage());
        case Request::MergeHelp:
            return Print(MergeUsage());
        case Request::Merge:
            return RunMerge(line.merge);
        case Request::Version:
            return Print("zelcalc-sim " ZELCALC_VERSION "\n");
        case Request::Run:
            break;
        }
        return RunStudyCommand(line.options, line.seedGiven);
    } catch (const std::bad_alloc&) {
        Complain("out of memory");
    } catch (const std::exception& e) {
        Complain(e.what());
    }
    return ExitFailed;
}
