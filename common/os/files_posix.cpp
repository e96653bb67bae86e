// Files read and folders made on POSIX systems.

#include "common/os/files.h"

#include "common/os/walk_posix.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

using namespace posix;

InputFile::~InputFile() {
    if (mHandle >= 0)
        ::close(static_cast<int>(mHandle));
}

ErrorCode InputFile::open(const std::string& path) {
    Place place;
    if (const int err = walk(path, Walk::Load, place))
        return err;
    if (!place.exists)
        return ENOENT;
    // The kind is known before the open, so that a socket is refused as a
    // FIFO or a device is.
    if (S_ISDIR(place.info.st_mode))
        return EISDIR;
    if (!S_ISREG(place.info.st_mode))
        return kNotARegularFile;
    // Without O_NONBLOCK, opening a FIFO that has taken the file's place
    // waits for a writer that may never come; with it the open returns at
    // once and the kind is checked again before anything is read.
    const int fd = openPlace(place, O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return errno;
    mHandle = fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errno;
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (!S_ISREG(info.st_mode))
        return kNotARegularFile;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    mSize = static_cast<std::uint64_t>(info.st_size);
    return 0;
}

ErrorCode InputFile::read(char* into, std::size_t n, std::size_t& got) {
    got = 0;
    for (;;) {
        const ssize_t r = ::read(static_cast<int>(mHandle), into, n);
        if (r >= 0) {
            got = static_cast<std::size_t>(r);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

ErrorCode InputFile::readAt(char* into, std::size_t n, std::uint64_t offset, std::size_t& got) {
    got = 0;
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return EINVAL;
    for (;;) {
        const ssize_t r = ::pread(static_cast<int>(mHandle), into, n, static_cast<off_t>(offset));
        if (r >= 0) {
            got = static_cast<std::size_t>(r);
            return 0;
        }
        if (errno != EINTR)
            return errno;
    }
}

ErrorCode InputFile::seek(std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return EINVAL;
    if (::lseek(static_cast<int>(mHandle), static_cast<off_t>(offset), SEEK_SET) < 0)
        return errno;
    return 0;
}

ErrorCode InputFile::stamp(FileStamp& into) const {
    struct stat info {};
    if (::fstat(static_cast<int>(mHandle), &info) != 0)
        return errno;
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
    };
    into = {identityOf(info), static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim),
            nanoseconds(info.st_ctim)};
    return 0;
}

ErrorCode makeFolder(const std::string& path) {
    // Walked as a save walks its path, so that a folder is made only where
    // the files saved into it would go.
    std::string given;
    Place place;
    if (const int err = walkFolder(path, place, given))
        return err;
    // Something else of that name is no folder: "Not a directory" says it
    // better than mkdir's "File exists".
    if (place.exists)
        return S_ISDIR(place.info.st_mode) ? 0 : ENOTDIR;
    if (::mkdirat(place.dir.get(), place.name.c_str(), 0777) == 0)
        return 0;
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && ::fstatat(place.dir.get(), place.name.c_str(), &info, 0) == 0)
        return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
    return error;
}

} // namespace os
