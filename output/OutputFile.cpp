// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "ErrorText.h"
#include "Signals.h"

namespace {

// Turns an output path into a target, and the target into a file that takes its final name only
// once it is complete. ResolveOutputTarget examines the path and creates nothing; Open then opens
// a stream directly, or an unnamed or temporary file in the target's folder. The caller writes
// through the CheckedOutput, and Commit flushes, syncs and has PutInPlace rename the file over its
// target. An OutputFile destroyed without Commit removes its temporary file.
constexpr int MostLinksFollowed = 40;

// "out/a.txt" gives "out", "/a.txt" gives "/", and a bare "a.txt" gives ".", so the result can
// always be opened as a folder.
std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return std::nullopt;
    return std::string(resolved);
}

// The file a missing path or a dangling link stands for: links are followed
// as long as they lead to further links.
std::optional<std::string> FollowDanglingLinks(std::string path, std::string& error)
{
    for (int hop = 0; hop < MostLinksFollowed; ++hop) {
        struct stat status
        {
        };
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        char link[PATH_MAX];
        // readlink adds no terminating zero, so the text is built from the returned length.
        const ssize_t length = readlink(path.c_str(), link, sizeof link - 1);
        if (length < 0) {
            error = SystemError();
            return std::nullopt;
        }
        const std::string to(link, static_cast<std::size_t>(length));
        if (!to.empty() && to[0] == '/') {
            path = to;
        } else {
            // A relative link counts from the folder that holds it: "out/log" pointing to "../x"
            // becomes "out/../x".
            path = FolderOf(path);
            path += "/";
            path += to;
        }
    }
    error = std::strerror(ELOOP);
    return std::nullopt;
}

// A new file is created through a temporary one in its folder, which must be
// a folder the program may write in.
bool CheckFolder(const std::string& folder, std::string& error)
{
    struct stat status
    {
    };
    if (stat(folder.c_str(), &status) != 0) {
        error = SystemError();
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        error = std::strerror(ENOTDIR);
        return false;
    }
    // Adding a name to a folder needs both write and search permission.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = SystemError();
        return false;
    }
    return true;
}

// The mask can only be read by setting it, so it is set to 0 and put back at once. It belongs to
// the whole process, not to one thread.
mode_t CurrentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The process id tells programs apart and the counter tells calls apart, as in ".tmp-1234-1" and
// ".tmp-1234-2".
std::string UniqueSuffix()
{
    static unsigned counter = 0;
    return ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

} // namespace

bool OutputTarget::SameFileAs(const OutputTarget& other) const
{
    const bool exists = kind != Kind::NewFile;
    const bool otherExists = other.kind != Kind::NewFile;
    if (exists != otherExists)
        return false;
    return exists ? device == other.device && inode == other.inode : path == other.path;
}

std::optional<OutputTarget> ResolveOutputTarget(const std::string& path, std::string& error)
{
    if (path.empty()) {
        error = std::strerror(ENOENT);
        return std::nullopt;
    }
    OutputTarget target;
    struct stat status
    {
    };
    if (stat(path.c_str(), &status) == 0) {
        // Set for streams too, since SameFileAs compares every existing target by these two.
        target.device = status.st_dev;
        target.inode = status.st_ino;
        if (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode)) {
            target.kind = OutputTarget::Kind::Stream;
            target.path = path;
            return target;
        }
        if (S_ISDIR(status.st_mode)) {
            error = std::strerror(EISDIR);
            return std::nullopt;
        }
        if (!S_ISREG(status.st_mode)) {
            error = "not a regular file, character device or FIFO";
            return std::nullopt;
        }
        // The rename in PutInPlace would replace a symbolic link itself, so the path must be that
        // of the file it leads to.
        const auto real = RealPath(path);
        if (!real) {
            error = SystemError();
            return std::nullopt;
        }
        if (access(real->c_str(), W_OK) != 0 || !CheckFolder(FolderOf(*real), error)) {
            // CheckFolder writes its own reason; an empty one means that access failed and errno
            // still holds the cause.
            if (error.empty())
                error = SystemError();
            return std::nullopt;
        }
        target.kind = OutputTarget::Kind::RegularFile;
        target.path = *real;
        target.mode = status.st_mode & 07777;
        target.owner = status.st_uid;
        target.group = status.st_gid;
        return target;
    }
    // Only a missing file may go on to be created; a failure such as a forbidden folder is
    // reported here.
    if (errno != ENOENT) {
        error = SystemError();
        return std::nullopt;
    }
    const auto file = FollowDanglingLinks(path, error);
    if (!file || !CheckFolder(FolderOf(*file), error))
        return std::nullopt;
    // The file does not exist yet, so only its folder can be resolved. This gives "a.txt" and
    // "./a.txt" the same path, which SameFileAs relies on.
    const auto folder = RealPath(FolderOf(*file));
    if (!folder) {
        error = SystemError();
        return std::nullopt;
    }
    target.kind = OutputTarget::Kind::NewFile;
    target.path = (*folder == "/" ? "" : *folder) + "/" + NameOf(*file);
    return target;
}

OutputFile::OutputFile(OutputTarget target, int fd, std::string temporaryName)
    : target_(std::move(target)), stream_(fd), temporaryName_(std::move(temporaryName))
{
    // Uses the members, because the parameters have already been moved from.
    if (!temporaryName_.empty())
        temporarySlot_ = TemporaryFiles::Add(temporaryName_);
    anonymous_ = target_.kind != OutputTarget::Kind::Stream && temporaryName_.empty();
}

std::unique_ptr<OutputFile> OutputFile::Open(const OutputTarget& target, std::string& error)
{
    if (target.kind == OutputTarget::Kind::Stream) {
        const int fd = open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            error = SystemError();
            return nullptr;
        }
        return std::unique_ptr<OutputFile>(new OutputFile(target, fd, {}));
    }

    const bool replacing = target.kind == OutputTarget::Kind::RegularFile;
    // With a mask of 022 a new file gets 0644. The mode is set explicitly below because both ways
    // of making the temporary file start from owner-only access.
    const mode_t mode = replacing ? target.mode : (0666 & ~CurrentUmask());
    // The temporary file lives in the target's own folder because a rename cannot cross file
    // systems.
    const std::string folder = FolderOf(target.path);
    std::string temporaryName;
    // An anonymous file needs a path through which it can be given a name.
    int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Without a usable /proc the anonymous file could never be given a name in PutInPlace, so it
    // is dropped for a named one.
    if (fd >= 0 && access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        temporaryName = target.path + ".tmp-XXXXXX";
        // mkostemp replaces the six X's in the string itself, so temporaryName then holds the real
        // name.
        fd = mkostemp(temporaryName.data(), O_CLOEXEC);
        if (fd < 0) {
            error = SystemError();
            return nullptr;
        }
    }
    // A replaced file keeps its owner (where the program may set it) and its mode.
    if (replacing && geteuid() == 0 && fchown(fd, target.owner, target.group) != 0) { }
    // Comes after fchown, since changing the owner can clear the set-user-ID and set-group-ID
    // bits.
    if (fchmod(fd, mode) != 0) {
        error = SystemError();
        close(fd);
        if (!temporaryName.empty())
            unlink(temporaryName.c_str());
        return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(target, fd, temporaryName));
}

OutputFile::~OutputFile()
{
    // Close also flushes, so a stream still receives its buffered bytes without Commit. An
    // anonymous file vanishes with its descriptor; a named one is unlinked below.
    if (stream_.Descriptor() >= 0)
        stream_.Close();
    if (!done_ && !temporaryName_.empty())
        unlink(temporaryName_.c_str());
    TemporaryFiles::Remove(temporarySlot_);
}

bool OutputFile::Commit(std::string& error)
{
    // From here on the destructor no longer unlinks, so each failing branch below removes the
    // temporary file itself.
    done_ = true;
    if (!stream_.Flush()) {
        error = stream_.Error();
        if (!temporaryName_.empty())
            unlink(temporaryName_.c_str());
        return false;
    }
    if (target_.kind == OutputTarget::Kind::Stream) {
        if (!stream_.Close()) {
            error = stream_.Error();
            return false;
        }
        return true;
    }
    // The data must reach the disk before the rename, or a system crash could leave the final name
    // on an incomplete file.
    if (fsync(stream_.Descriptor()) != 0) {
        error = SystemError();
        if (!temporaryName_.empty())
            unlink(temporaryName_.c_str());
        return false;
    }
    return PutInPlace(error);
}

bool OutputFile::PutInPlace(std::string& error)
{
    if (anonymous_) {
        // A name of its own for a moment: a link cannot replace a file, a
        // rename can.
        const std::string self = "/proc/self/fd/" + std::to_string(stream_.Descriptor());
        // The link is made while the descriptor is open, as the /proc path leads through it. A
        // name already taken (EEXIST) only means trying the next suffix; any other error ends the
        // attempt.
        for (;;) {
            temporaryName_ = target_.path + UniqueSuffix();
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporaryName_.c_str(), AT_SYMLINK_FOLLOW)
                == 0)
                break;
            if (errno != EEXIST) {
                error = SystemError();
                temporaryName_.clear();
                return false;
            }
        }
        temporarySlot_ = TemporaryFiles::Add(temporaryName_);
    }
    const bool closed = stream_.Close();
    // A failed close skips the rename, so the existing target stays as it was. The error text is
    // taken before unlink can change errno.
    if (!closed || rename(temporaryName_.c_str(), target_.path.c_str()) != 0) {
        error = closed ? SystemError() : stream_.Error();
        unlink(temporaryName_.c_str());
        return false;
    }
    return true;
}
