// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: a broken promise of a reader ends the program
// as a crash would, and an input that a reader takes from a file is written
// to one.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

// The input as the readers take it.
inline std::string InputText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// Ends the program when `holds` is false: the fuzzer keeps the input.
inline void Require(bool holds, std::string_view what, std::string_view input)
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz: %.*s, for the input '%.*s'\n", static_cast<int>(what.size()),
        what.data(), static_cast<int>(input.size()), input.data());
    std::abort();
}

// A file of this process's own, rewritten for every input and removed at
// the end.
class InputFile
{
public:
    explicit InputFile(const char* name)
        : path_(std::filesystem::temp_directory_path()
            / (std::string("zelcalc-fuzz-") + std::to_string(getpid()) + "-" + name))
    {
    }
    ~InputFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // The file holding `bytes`, as its path.
    std::string Holding(std::string_view bytes) const
    {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        Require(!out.fail(), "cannot write the input's file", path_.string());
        return path_.string();
    }

private:
    std::filesystem::path path_;
};
