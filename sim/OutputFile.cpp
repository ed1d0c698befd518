/*
 * Writes to a mkstemp file beside the target and renames it over the target in Commit; the
 * destructor closes a stream still open and deletes the temporary file unless the rename
 * succeeded.
 */
#include "OutputFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

OutputFile::OutputFile(std::string target) : target_(std::move(target))
{
    std::string pattern = target_ + ".tmp-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error_ = std::strerror(errno);
        return;
    }
    // mkstemp creates the file with mode 0600, which the rename would carry over to the target.
    fchmod(fd, 0644);
    temporary_ = pattern;
    stream_ = fdopen(fd, "w");
    if (stream_ == nullptr) {
        error_ = std::strerror(errno);
        close(fd);
    }
}

OutputFile::~OutputFile()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
    if (!committed_ && !temporary_.empty())
        std::remove(temporary_.c_str());
}

bool OutputFile::CloseStream()
{
    if (stream_ == nullptr)
        return true;
    // fclose destroys the stream, so ferror has to be asked first.
    const bool ok = std::ferror(stream_) == 0;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    if (!ok || !closed)
        error_ = "write failed";
    return ok && closed;
}

bool OutputFile::Commit()
{
    if (!CloseStream())
        return false;
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        error_ = std::strerror(errno);
        return false;
    }
    committed_ = true;
    return true;
}
