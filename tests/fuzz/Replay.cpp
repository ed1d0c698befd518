// SPDX-License-Identifier: GPL-3.0-or-later
// Replays stored inputs through a fuzz target's entry point, without the
// fuzzer: every file of the folders named on the command line, in the order
// of their names. A fault ends the program (or the sanitizers report it); an
// empty folder fails too, since then nothing was checked.
//
// With --faulting first, the inputs are those of faults not yet mended: each
// runs in a child process of its own, with a second to finish, and the replay
// fails when one of them no longer faults, so that it is moved to the
// regression inputs.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> InputsIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file())
            inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

void Run(const std::filesystem::path& input)
{
    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
        std::exit(1);
    }
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// Whether the input still makes the target crash, fail or hang.
bool Faults(const std::filesystem::path& input)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        alarm(1);
        Run(input);
        std::_Exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        std::fprintf(stderr, "replay: cannot run %s: %s\n", input.c_str(), std::strerror(errno));
        std::exit(1);
    }
    return !WIFEXITED(status) || WEXITSTATUS(status) != 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool faulting = argc > 1 && std::strcmp(argv[1], "--faulting") == 0;
    int mended = 0;
    for (int k = faulting ? 2 : 1; k < argc; ++k) {
        const std::vector<std::filesystem::path> inputs = InputsIn(argv[k]);
        if (inputs.empty()) {
            std::fprintf(stderr, "replay: no inputs in %s\n", argv[k]);
            return 1;
        }
        for (const std::filesystem::path& input : inputs) {
            std::printf("%s\n", input.c_str());
            if (!faulting) {
                std::fflush(stdout);
                Run(input);
            } else if (!Faults(input)) {
                std::fprintf(stderr, "replay: %s no longer faults: move it to the regressions\n",
                    input.c_str());
                ++mended;
            }
        }
        std::printf("replay: %zu inputs of %s\n", inputs.size(), argv[k]);
    }
    return argc > (faulting ? 2 : 1) && mended == 0 ? 0 : 1;
}
