// The walk of a path on POSIX systems.

#include "common/os/walk_posix.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace os::posix {

namespace {

// The most links one path may lead through: the kernel's own limit.
constexpr int kMaxLinks = 40;

// The rule the kernel applies to links in shared sticky folders where
// fs.protected_symlinks is 1: such a link is followed only by its owner or
// when it belongs to the folder's owner. Applied here to every link a path
// leads through, also where an administrator has switched the system's rule
// off, so that another user's link never takes a load or a save somewhere
// else.
bool plantedByAnotherUser(int dir, const struct stat& link) {
    struct stat folder {};
    if (::fstat(dir, &folder) != 0)
        return true;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

// A link of the system's own in /proc (/proc/self/fd/N, /dev/stdout's
// target) leads to an open file, not to the path its text shows.
bool onProcFileSystem(int dir) {
    struct statfs info {};
    return ::fstatfs(dir, &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// The parts of `path` last first; a path that ends in "/" names a folder,
// so it ends in ".".
std::vector<std::string> partsOf(std::string_view path) {
    std::vector<std::string> parts;
    if (!path.empty() && path.back() == '/')
        parts.emplace_back(".");
    std::size_t end = path.size();
    while (end > 0) {
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
        if (end > begin)
            parts.emplace_back(path.substr(begin, end - begin));
        if (slash == std::string_view::npos)
            break;
        end = slash;
    }
    return parts;
}

} // namespace

int writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::size_t chunk = left < (std::size_t{1} << 30) ? left : (std::size_t{1} << 30);
        const ssize_t n = ::write(fd, p, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return 0;
}

std::string descriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

int walk(const std::string& path, Walk mode, Place& place) {
    if (path.empty())
        return ENOENT;
    std::vector<std::string> parts = partsOf(path);
    Fd dir(::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return errno;
    // The link at the end of the path given, for a save through a link to nothing.
    Fd linkDir;
    std::string linkName;
    auto missing = [&]() {
        if (mode != Walk::Save || !linkDir.valid())
            return ENOENT;
        place.dir = std::move(linkDir);
        place.name = std::move(linkName);
        place.exists = false;
        return 0;
    };
    int links = 0;
    while (!parts.empty()) {
        std::string name = std::move(parts.back());
        parts.pop_back();
        const bool last = parts.empty();
        if (name == "." || name == "..") {
            if (name == "..") {
                Fd up(::openat(dir.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!up.valid())
                    return errno;
                dir = std::move(up);
            }
            if (!last)
                continue;
            if (::fstat(dir.get(), &place.info) != 0)
                return errno;
            place.exists = true;
            place.name = ".";
            place.dir = std::move(dir);
            return 0;
        }
        struct stat entry {};
        if (::fstatat(dir.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT && linkDir.valid() && (mode != Walk::Reach || !last))
                return missing();
            if (errno != ENOENT || !last)
                return errno;
            place.dir = std::move(dir);
            place.name = std::move(name);
            place.exists = false;
            return 0;
        }
        if (S_ISLNK(entry.st_mode)) {
            if (++links > kMaxLinks)
                return ELOOP;
            if (plantedByAnotherUser(dir.get(), entry))
                return EACCES;
            if (onProcFileSystem(dir.get())) {
                Fd object(::openat(dir.get(), name.c_str(), O_PATH | O_CLOEXEC));
                if (!object.valid())
                    return errno == ENOENT ? missing() : errno;
                if (::fstat(object.get(), &place.info) != 0)
                    return errno;
                if (!last) {
                    if (!S_ISDIR(place.info.st_mode))
                        return ENOTDIR;
                    dir = std::move(object);
                    continue;
                }
                place.exists = true;
                place.object = std::move(object);
                place.dir = std::move(dir);
                place.name = std::move(name);
                return 0;
            }
            std::string target(static_cast<std::size_t>(entry.st_size) + 1, '\0');
            const ssize_t n = ::readlinkat(dir.get(), name.c_str(), target.data(), target.size());
            if (n < 0)
                return errno == ENOENT ? missing() : errno;
            if (static_cast<std::size_t>(n) >= target.size()) {
                // Replaced by a longer link since it was looked at: again.
                parts.push_back(std::move(name));
                continue;
            }
            target.resize(static_cast<std::size_t>(n));
            if (target.empty())
                return ENOENT;
            if (last && !linkDir.valid()) {
                linkDir = Fd(::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0));
                linkName = name;
            }
            if (target.front() == '/') {
                dir = Fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (!dir.valid())
                    return errno;
            }
            std::vector<std::string> more = partsOf(target);
            parts.insert(parts.end(), more.begin(), more.end());
            continue;
        }
        if (!last) {
            Fd next(
                ::openat(dir.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.valid()) {
                // A folder that has become a link since it was looked at
                // is looked at again (and counts as a link).
                if (errno == ENOTDIR && S_ISDIR(entry.st_mode) && ++links <= kMaxLinks) {
                    parts.push_back(std::move(name));
                    continue;
                }
                return errno == ENOENT && linkDir.valid() ? missing() : errno;
            }
            dir = std::move(next);
            continue;
        }
        place.dir = std::move(dir);
        place.name = std::move(name);
        place.exists = true;
        place.info = entry;
        return 0;
    }
    return ENOENT;
}

int walkFolder(const std::string& path, Place& place, std::string& walked) {
    walked = path;
    while (walked.size() > 1 && walked.back() == '/')
        walked.pop_back();
    return walk(walked, Walk::Load, place);
}

int placeInFolder(int folder, const std::string& name, Place& place) {
    place.dir = Fd(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    if (!place.dir.valid())
        return errno;
    place.name = name;
    place.exists = false;
    if (::fstatat(place.dir.get(), name.c_str(), &place.info, AT_SYMLINK_NOFOLLOW) == 0)
        place.exists = true;
    else if (errno != ENOENT)
        return errno;
    return 0;
}

// Opens what a walk found, without following a link that has appeared
// there since; `flags` without O_CREAT.
int openPlace(const Place& place, int flags) {
    if (place.object.valid())
        return ::open(descriptorPath(place.object.get()).c_str(), flags | O_CLOEXEC);
    return ::openat(place.dir.get(), place.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

std::string nameOfOpen(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_nlink == 0)
        return {};
    for (std::size_t size = PATH_MAX;; size *= 2) {
        std::string name(size, '\0');
        const ssize_t n = ::readlink(descriptorPath(fd).c_str(), name.data(), name.size());
        if (n <= 0)
            return {};
        if (static_cast<std::size_t>(n) < name.size()) {
            name.resize(static_cast<std::size_t>(n));
            return name.front() == '/' ? name : std::string();
        }
    }
}

FileIdentity identityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), 0, static_cast<std::uint64_t>(info.st_ino)};
}

EntryKind kindOf(mode_t mode) {
    if (S_ISREG(mode))
        return os::EntryKind::File;
    if (S_ISDIR(mode))
        return os::EntryKind::Folder;
    if (S_ISLNK(mode))
        return os::EntryKind::Link;
    if (S_ISFIFO(mode))
        return os::EntryKind::Fifo;
    if (S_ISSOCK(mode))
        return os::EntryKind::Socket;
    return os::EntryKind::Device;
}

} // namespace os::posix
