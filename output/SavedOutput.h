// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "CheckedOutput.h"
#include "Checksum.h"

// The report as written before its summary (its header and per-generation
// rows), kept in a file beside a checkpoint so that a resumed study can write
// it again. Bytes are appended as the report writes them, and each
// checkpoint names the part it goes with by its length and checksum; later
// bytes are dropped when the study is resumed from it.
class SavedOutput
{
public:
    struct Mark
    {
        std::uint64_t length = 0;
        std::uint32_t checksum = 0;
        bool operator==(const Mark&) const = default;
    };

    // A new file, or an existing one emptied; nullptr with `error` set.
    static std::unique_ptr<SavedOutput> Create(const std::string& path, std::string& error);
    // An existing file whose first bytes are those of `mark`, checked but
    // not yet changed; nullptr with `error` saying why not.
    static std::unique_ptr<SavedOutput> Open(
        const std::string& path, const Mark& mark, std::string& error);
    ~SavedOutput();
    SavedOutput(const SavedOutput&) = delete;
    SavedOutput& operator=(const SavedOutput&) = delete;

    // After Open: writes the marked bytes into `out`, then drops any bytes
    // after them, so that appending goes on from the mark.
    bool ContinueAfterCopyingTo(CheckedOutput& out, std::string& error);
    void Append(std::string_view bytes);
    // Everything appended so far on disk, and its mark.
    std::optional<Mark> Sync(std::string& error);

private:
    SavedOutput(int fd, std::string path, std::uint64_t length, Checksum checksum);

    CheckedOutput out_;
    std::string path_;
    std::uint64_t length_;
    Checksum checksum_;
};
