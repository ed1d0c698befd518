#pragma once

#include <cstdio>
#include <string>

// An output file written beside its target under a temporary name and put in
// place only by Commit, so that a failed or interrupted run leaves nothing
// half-written. Opening it up front also proves that the target is writable.
class OutputFile
{
public:
    explicit OutputFile(std::string target);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool IsOpen() const { return stream_ != nullptr; }
    const std::string& Error() const { return error_; }
    const std::string& TemporaryPath() const { return temporary_; }
    std::FILE* Stream() { return stream_; }

    // Closes the stream (if still open) and renames the file into place.
    bool Commit();
    // Closes the stream so that another writer can fill the temporary path.
    bool CloseStream();

private:
    std::string target_;
    std::string temporary_;
    std::string error_;
    std::FILE* stream_ = nullptr;
    bool committed_ = false;
};
