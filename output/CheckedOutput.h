// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Buffered writing to a file descriptor in which every write is checked. The
// first failure is kept, with the system's reason, and every later write is
// skipped, so that a caller can write freely and look once at the end.
class CheckedOutput
{
public:
    explicit CheckedOutput(int fd) : fd_(fd) { }
    CheckedOutput(const CheckedOutput&) = delete;
    CheckedOutput& operator=(const CheckedOutput&) = delete;

    void Write(std::string_view bytes);
    // Every byte given to Write from now on is also handed to `copy`, whether
    // or not this output has failed; an empty function ends the copying.
    void CopyTo(std::function<void(std::string_view)> copy) { copy_ = std::move(copy); }
    // Hands what is buffered to the system; false once any write has failed.
    bool Flush();
    // Flushes, then closes the descriptor; false when either fails.
    bool Close();

    bool Failed() const { return !error_.empty(); }
    // The reason of the first failure, e.g. "No space left on device".
    const std::string& Error() const { return error_; }
    int Descriptor() const { return fd_; }

private:
    static constexpr std::size_t BufferSize = 1 << 16;
    void WriteAll(std::string_view bytes);

    int fd_;
    std::function<void(std::string_view)> copy_;
    std::string buffer_;
    std::string error_;
};
