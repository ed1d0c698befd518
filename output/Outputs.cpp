// SPDX-License-Identifier: GPL-3.0-or-later
#include "Outputs.h"

#include <sys/stat.h>
#include <unistd.h>

#include "ErrorText.h"

namespace {

// Standard output as a target, where it is a file that another output could
// also be: a regular file or a pipe (a terminal or /dev/null takes both).
std::optional<OutputTarget> StandardOutputTarget()
{
    struct stat status
    {
    };
    // fstat fails when standard output is closed; there is then nothing to compare with.
    if (fstat(STDOUT_FILENO, &status) != 0 || S_ISCHR(status.st_mode))
        return std::nullopt;
    OutputTarget target;
    // The path stays empty: both kinds count as existing, so SameFileAs looks only at device and
    // inode.
    target.kind
        = S_ISREG(status.st_mode) ? OutputTarget::Kind::RegularFile : OutputTarget::Kind::Stream;
    target.device = status.st_dev;
    target.inode = status.st_ino;
    return target;
}

// Kind::Stream covers FIFOs as well, so the path is examined again to tell the two apart.
bool IsCharacterDevice(const OutputTarget& target)
{
    struct stat status
    {
    };
    return target.kind == OutputTarget::Kind::Stream && stat(target.path.c_str(), &status) == 0
        && S_ISCHR(status.st_mode);
}

} // namespace

// Works in three passes: resolve every path, compare the targets, then open them. No file is
// created or opened until every request has passed the checks. If an opening fails, the files
// opened before it stay in `outputs`, uncommitted.
bool OpenAllOutputs(
    const std::vector<OutputRequest>& requests, OpenOutputs& outputs, std::string& error)
{
    std::vector<OutputTarget> targets;
    for (const OutputRequest& request : requests) {
        std::string reason;
        const auto target = ResolveOutputTarget(request.path, reason);
        if (target && request.fileOnly && target->kind == OutputTarget::Kind::Stream)
            reason = "not a regular file, and what is written there is read back";
        if (!target || !reason.empty()) {
            error = request.option + ": cannot write " + Quoted(request.path) + ": " + reason;
            return false;
        }
        // Keeps targets[k] in step with requests[k], which the later passes index together.
        targets.push_back(*target);
    }
    const auto standardOutput = StandardOutputTarget();
    for (std::size_t k = 0; k < targets.size(); ++k) {
        // Two outputs into one character device (/dev/null, say) lose nothing.
        if (IsCharacterDevice(targets[k]))
            continue;
        // Comparing with earlier targets alone covers each pair once: the third is checked against
        // the first and second.
        for (std::size_t before = 0; before < k; ++before) {
            if (targets[k].SameFileAs(targets[before])) {
                error = requests[before].option + " and " + requests[k].option + ": both write "
                    + Quoted(requests[k].path);
                return false;
            }
        }
        if (standardOutput && targets[k].SameFileAs(*standardOutput)) {
            error = requests[k].option + ": " + Quoted(requests[k].path)
                + " is also where standard output goes";
            return false;
        }
    }
    for (std::size_t k = 0; k < targets.size(); ++k) {
        // A request that is not to be opened has still taken part in the checks above.
        if (!requests[k].open)
            continue;
        std::string reason;
        auto file = OutputFile::Open(targets[k], reason);
        if (!file) {
            error
                = requests[k].option + ": cannot write " + Quoted(requests[k].path) + ": " + reason;
            return false;
        }
        outputs[requests[k].option] = std::move(file);
    }
    return true;
}
