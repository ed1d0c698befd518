// SPDX-License-Identifier: GPL-3.0-or-later
// A shard's JSON report as zelcalc-sim merge reads it, through the merge
// itself, its report sent to /dev/null. An exception that leaves the merge
// is told and ends the program with a failure status, as zelcalc-sim's main
// does; anything else that goes wrong is a crash.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "Merge.h"

namespace {

// Standard output goes to /dev/null while it lives.
class Silenced
{
public:
    Silenced()
    {
        std::fflush(stdout);
        kept_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        Require(kept_ >= 0 && null >= 0 && dup2(null, STDOUT_FILENO) >= 0,
            "cannot send standard output to /dev/null", "");
        close(null);
    }
    ~Silenced()
    {
        dup2(kept_, STDOUT_FILENO);
        close(kept_);
    }
    Silenced(const Silenced&) = delete;
    Silenced& operator=(const Silenced&) = delete;

private:
    int kept_ = -1;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const InputFile file("shard.json");
    MergeOptions merge;
    merge.files = {file.Holding(InputText(data, size))};
    merge.allowMissing = true;
    const Silenced silenced;
    try {
        RunMerge(merge);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zelcalc-sim: %s\n", e.what());
    }
    return 0;
}
