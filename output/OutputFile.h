// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

#include "CheckedOutput.h"

// What an output path names once symbolic links are followed.
struct OutputTarget
{
    enum class Kind {
        NewFile, // nothing there yet: created
        RegularFile, // replaced as a whole, keeping its mode
        Stream, // a character device or a FIFO: written straight into
    };
    Kind kind = Kind::NewFile;
    // The file to create or replace, links followed; for a stream, the path
    // as given (opening it follows the links, also the kernel's own, such as
    // /dev/stdout).
    std::string path;
    dev_t device = 0; // of an existing file
    ino_t inode = 0;
    mode_t mode = 0; // permission bits of an existing regular file
    uid_t owner = 0;
    gid_t group = 0;

    // Whether two targets are one file: by device and inode where it exists,
    // by the path it will be created at where it does not.
    bool SameFileAs(const OutputTarget& other) const;
};

// Where writing `path` would go, or std::nullopt with `error` saying why it
// cannot be written ("Is a directory", "No such file or directory", ...).
// Nothing is created.
std::optional<OutputTarget> ResolveOutputTarget(const std::string& path, std::string& error);

// An output of the tool, opened before the run and completed after it. A new
// or regular file is written under a temporary name in its folder (an
// anonymous file where the system offers one, so that nothing is left behind
// whatever ends the program) and put in place by Commit alone, so that it is
// never seen half-written; a stream is written straight into. A file that is
// not committed is gone when the object is.
class OutputFile
{
public:
    // nullptr with `error` set when the target cannot be opened.
    static std::unique_ptr<OutputFile> Open(const OutputTarget& target, std::string& error);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    CheckedOutput& Stream() { return stream_; }
    // Writes out what is buffered and closes; a new or replaced file is then
    // renamed into place. False, with `error` set, when any step fails.
    bool Commit(std::string& error);

private:
    OutputFile(OutputTarget target, int fd, std::string temporaryName);
    bool PutInPlace(std::string& error);

    OutputTarget target_;
    CheckedOutput stream_;
    std::string temporaryName_; // empty for a stream or an anonymous file
    int temporarySlot_ = -1;
    bool anonymous_ = false;
    bool done_ = false;
};
