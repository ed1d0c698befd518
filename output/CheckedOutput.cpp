// SPDX-License-Identifier: GPL-3.0-or-later
#include "CheckedOutput.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

// Gathers small writes in a buffer and passes them to the descriptor in WriteAll, which stores the
// first error and then does nothing more. Flush empties the buffer even after a failure, so it
// cannot grow without end.
void CheckedOutput::Write(std::string_view bytes)
{
    if (copy_)
        copy_(bytes);
    if (Failed())
        return;
    // With 65,000 bytes buffered, 1,000 more would pass 65,536, so the buffer goes out first and
    // order is kept.
    if (buffer_.size() + bytes.size() > BufferSize) {
        Flush();
        if (bytes.size() >= BufferSize) {
            WriteAll(bytes);
            return;
        }
    }
    buffer_.append(bytes);
}

bool CheckedOutput::Flush()
{
    if (!buffer_.empty()) {
        WriteAll(buffer_);
        buffer_.clear();
    }
    return !Failed();
}

bool CheckedOutput::Close()
{
    Flush();
    if (fd_ >= 0 && ::close(fd_) != 0 && !Failed())
        error_ = std::strerror(errno);
    fd_ = -1;
    return !Failed();
}

void CheckedOutput::WriteAll(std::string_view bytes)
{
    while (!bytes.empty() && !Failed()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            error_ = written < 0 ? std::strerror(errno) : "nothing could be written";
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}
