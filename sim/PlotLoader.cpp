// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlotLoader.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

constexpr const char* ModuleName = "zelcalc-plots.so";

const PlotFunctions* Load(std::string& error)
{
    std::error_code failed;
    // Gives the real path of the running program, so the search depends neither on the working
    // directory nor on how it was started.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (failed) {
        error = "cannot find the program's folder: " + failed.message();
        return nullptr;
    }
    const std::filesystem::path folder = program.parent_path();
    error.clear();
    for (const std::filesystem::path& path :
        {folder / ModuleName, folder / ZELCALC_PLOTS_FROM_PROGRAM / ModuleName}) {
        // RTLD_NOW resolves the module's functions here, so a missing one is reported now and not
        // in the middle of a picture.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* why = dlerror();
            error += (error.empty() ? "" : "; ") + (why != nullptr ? why : path.string());
            continue;
        }
        using Entry = const PlotFunctions* (*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(module, PlotFunctionsSymbol));
        if (entry != nullptr)
            return entry();
        error += (error.empty() ? "" : "; ") + path.string() + ": not the pictures' module";
    }
    return nullptr;
}

} // namespace

// Load runs once, on whichever thread comes first; later calls copy its result and reason, so a
// failure is not retried. Success shows in the pointer: `error` can still name the first folder
// when the second one worked.
const PlotFunctions* LoadPlots(std::string& error)
{
    static std::once_flag once;
    static const PlotFunctions* functions = nullptr;
    static std::string why;
    std::call_once(once, [] { functions = Load(why); });
    error = why;
    return functions;
}
