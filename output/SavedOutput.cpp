// SPDX-License-Identifier: GPL-3.0-or-later
#include "SavedOutput.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "ErrorText.h"

namespace {

// Reads up to `length` bytes from the start of `fd`, handing them to `take`
// piece by piece; the count read.
template <typename Take> std::uint64_t ReadStart(int fd, std::uint64_t length, Take&& take)
{
    char buffer[1 << 16];
    std::uint64_t done = 0;
    while (done < length) {
        const std::size_t want = std::min<std::uint64_t>(sizeof buffer, length - done);
        // pread leaves the file offset where it is, so whoever writes to the descriptor afterwards
        // has to seek first.
        const ssize_t got = pread(fd, buffer, want, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        // The end of the file and a failed read both end the loop, and the short count tells the
        // caller.
        if (got <= 0)
            break;
        take(std::string_view(buffer, static_cast<std::size_t>(got)));
        done += static_cast<std::uint64_t>(got);
    }
    return done;
}

} // namespace

SavedOutput::SavedOutput(int fd, std::string path, std::uint64_t length, Checksum checksum)
    : out_(fd), path_(std::move(path)), length_(length), checksum_(checksum)
{
}

SavedOutput::~SavedOutput()
{
    out_.Close();
}

std::unique_ptr<SavedOutput> SavedOutput::Create(const std::string& path, std::string& error)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "cannot write " + Quoted(path) + ": " + SystemError();
        return nullptr;
    }
    return std::unique_ptr<SavedOutput>(new SavedOutput(fd, path, 0, {}));
}

std::unique_ptr<SavedOutput> SavedOutput::Open(
    const std::string& path, const Mark& mark, std::string& error)
{
    // Without O_TRUNC, as the saved bytes have to survive until they are checked; for reading and
    // writing, as the check comes first and appending later.
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + Quoted(path) + ", which holds the report so far: " + SystemError();
        return nullptr;
    }
    // The running checksum goes on into the new object, not just its value, so that Append carries
    // on from the marked bytes.
    Checksum checksum;
    const std::uint64_t read
        = ReadStart(fd, mark.length, [&](std::string_view bytes) { checksum.Add(bytes); });
    if (read != mark.length || checksum.Value() != mark.checksum) {
        error = Quoted(path) + " does not hold the " + std::to_string(mark.length)
            + " bytes of the report so far that the checkpoint goes with";
        // No object owns the descriptor yet, so it is closed here.
        close(fd);
        return nullptr;
    }
    return std::unique_ptr<SavedOutput>(new SavedOutput(fd, path, mark.length, checksum));
}

bool SavedOutput::ContinueAfterCopyingTo(CheckedOutput& out, std::string& error)
{
    const int fd = out_.Descriptor();
    const std::uint64_t copied
        = ReadStart(fd, length_, [&](std::string_view bytes) { out.Write(bytes); });
    // The cut comes before the seek, so that the end it finds is the mark's length. ReadStart did
    // not move the offset, and appending from there would overwrite the saved rows.
    if (copied != length_ || ftruncate(fd, static_cast<off_t>(length_)) != 0
        || lseek(fd, 0, SEEK_END) < 0) {
        error = "cannot go on in " + Quoted(path_) + ": " + SystemError();
        return false;
    }
    return true;
}

void SavedOutput::Append(std::string_view bytes)
{
    out_.Write(bytes);
    // Length and checksum advance with the bytes, as Sync hands both out as one mark.
    checksum_.Add(bytes);
    length_ += bytes.size();
}

std::optional<SavedOutput::Mark> SavedOutput::Sync(std::string& error)
{
    // Flush comes first, as fsync reaches only what has been written to the descriptor.
    if (!out_.Flush() || fsync(out_.Descriptor()) != 0) {
        error = "cannot write " + Quoted(path_) + ": "
            + (out_.Failed() ? out_.Error() : SystemError());
        return std::nullopt;
    }
    return Mark {length_, checksum_.Value()};
}
