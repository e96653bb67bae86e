// The POSIX side of common/os.h.

#include "common/os.h"

#include "common/temporaryname.h"
#include "common/wineprefix.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <linux/magic.h>
#include <memory>
#include <nettle/sha2.h>
#include <random>
#include <sched.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string findOnPath(std::string_view name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return {};
    std::string_view rest(path);
    while (true) {
        const auto colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        if (!dir.empty() && dir.front() == '/') {
            std::string candidate(dir);
            if (candidate.back() != '/')
                candidate += '/';
            candidate += name;
            struct stat info {};
            if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
}

// Children that end are not kept as zombies. An existing SIGCHLD handler
// stays in place; only the flag is added.
void reapChildrenAutomatically() {
    struct sigaction current {};
    if (::sigaction(SIGCHLD, nullptr, &current) != 0)
        return;
    if (current.sa_handler == SIG_IGN || (current.sa_flags & SA_NOCLDWAIT) != 0)
        return;
    current.sa_flags |= SA_NOCLDWAIT;
    ::sigaction(SIGCHLD, &current, nullptr);
}

// Files. Every path is walked part by part (walk below); the safe save's
// rules are those of saveFileSafely in common/safefile.h.

using os::FileFailure;
using Step = os::FileFailure::Step;

// The code for a file of a kind the program does not read or write (a
// FIFO, a socket; a device for reading).
constexpr int kNotARegularFile = ENOTSUP;

os::SaveFaults gFaults;

class Fd {
public:
    explicit Fd(int fd = -1) noexcept
        : mFd(fd) {}
    Fd(Fd&& other) noexcept
        : mFd(other.release()) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            mFd = other.release();
        }
        return *this;
    }
    ~Fd() { reset(); }

    int get() const noexcept { return mFd; }
    bool valid() const noexcept { return mFd >= 0; }
    int release() noexcept {
        const int fd = mFd;
        mFd = -1;
        return fd;
    }
    void reset() noexcept {
        if (mFd >= 0)
            ::close(release());
    }
    // Closes now; false when the system reports a failure (a delayed write
    // error on some file systems).
    bool close() noexcept { return ::close(release()) == 0; }

private:
    int mFd;
};

// 0 or the errno of the write that failed.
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

mode_t defaultCreateMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool exceedsFileSizeLimit(std::size_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    return size > limit.rlim_cur;
}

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

// Where a path ends: the folder that holds its last part, opened without
// following anything, and that part's name and kind.
struct Place {
    Fd dir;
    // "." when the path names a folder itself ("a/", "..").
    std::string name;
    bool exists = false;
    struct stat info {};
    // The open file a link of the system's led to; reached only through it.
    Fd object;
};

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

// What a walk does with a link at the end of the path and with a link that
// leads to nothing there.
enum class Walk {
    Load, // follows it; a link to nothing is "No such file or directory"
    Save, // follows it; a link to nothing is itself replaced by the new file
    // follows it; a link to nothing ends at the name it leads to, where a
    // save finds the file once it has been made
    Reach,
};

// Walks `path` from the working folder (or the root) one part at a time as
// the kernel does, but opens every folder without following a link and
// follows each link by reading it, under the sticky-folder rule above and
// the kernel's limit. Returns 0 or the errno the kernel would give (EACCES
// for a link the rule refuses).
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

// Opens what a walk found, without following a link that has appeared
// there since; `flags` without O_CREAT.
int openPlace(const Place& place, int flags) {
    if (place.object.valid())
        return ::open(descriptorPath(place.object.get()).c_str(), flags | O_CLOEXEC);
    return ::openat(place.dir.get(), place.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
}

// A regular file rewritten in place. Everything that can fail is tried
// before the first old byte changes: the file-size limit (checked by the
// caller) and the space for the new size, reserved on the file without
// changing its length, which a full disk or a quota refuses. What cannot be
// foreseen here (the process killed halfway, a failing disk, a file system
// that cannot reserve space) leaves the file partly rewritten, new bytes
// followed by old ones; writing in place has no way round that, so it is
// done only where no file at all can be made in the target's folder.
FileFailure rewriteInPlace(int fd, const struct stat& info, std::string_view bytes) {
    const auto size = static_cast<off_t>(bytes.size());
    if (size > 0) {
        int err = gFaults.reserveError;
        if (err == 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0)
            err = errno;
        if (err != 0 && err != EOPNOTSUPP && err != ENOSYS && err != EINVAL && err != ENODEV) {
            (void)::ftruncate(fd, info.st_size); // gives back what was reserved past the end
            return {Step::Write, err};
        }
    }
    if (const int err = writeAll(fd, bytes))
        return {Step::Write, err};
    if (::ftruncate(fd, size) != 0 || ::fsync(fd) != 0)
        return {Step::Write, errno};
    return {};
}

FileFailure writeInPlace(const Place& place, std::string_view bytes) {
    constexpr int kFlags = O_WRONLY | O_NONBLOCK;
    // Opening never waits: a FIFO without a reader fails at once.
    Fd fd(openPlace(place, kFlags));
    bool created = false;
    if (!fd.valid() && errno == ENOENT && !place.object.valid()) {
        fd = Fd(::openat(place.dir.get(), place.name.c_str(),
                         kFlags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        created = fd.valid();
    }
    if (!fd.valid())
        return {Step::Create, errno};
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return {Step::Create, errno};
    FileFailure failure;
    if (S_ISREG(info.st_mode)) {
        failure = rewriteInPlace(fd.get(), info, bytes);
    } else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        // The open did not wait; the writes to the device do, as they would
        // to a file.
        const int flags = ::fcntl(fd.get(), F_GETFL);
        if (flags >= 0)
            (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
        if (const int err = writeAll(fd.get(), bytes))
            failure = {Step::Write, err};
    } else {
        return {Step::Create, kNotARegularFile};
    }
    if (!fd.close() && !failure)
        failure = {Step::Write, errno};
    // What this save made is not left behind.
    if (failure && created)
        (void)::unlinkat(place.dir.get(), place.name.c_str(), 0);
    return failure;
}

std::string uniqueSuffix() {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::minstd_rand random(static_cast<std::minstd_rand::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ ::getpid()));
    std::string suffix(6, 'x');
    for (char& c : suffix)
        c = kLetters[random() % (sizeof kLetters - 1)];
    return suffix;
}

// The names of a save's temporary files (common/temporaryname.h), for one
// target in one folder.
class TemporaryName {
public:
    TemporaryName(int dir, const std::string& target) {
        const long longest = ::fpathconf(dir, _PC_NAME_MAX);
        mStem =
            temporaryname::stem<char>(target, temporaryname::hashOf(target),
                                      longest > 0 ? static_cast<std::size_t>(longest) : NAME_MAX);
    }

    std::string unique() const { return mStem + uniqueSuffix(); }
    bool matches(std::string_view name) const { return temporaryname::matches<char>(name, mStem); }

private:
    std::string mStem;
};

// Gives the unnamed file `fd` the name `name` in folder `dir`; 0 or errno.
int linkUnnamed(int fd, int dir, const std::string& name) {
    if (::linkat(AT_FDCWD, descriptorPath(fd).c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    // Without /proc the descriptor itself can be linked (a privileged call).
    return ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// The rename is on disk only once the folder is; a folder that cannot be
// flushed (no read right, a file system that refuses) is left to the
// system's own write-back, as the new file already stands.
void syncFolder(int dir) {
    Fd folder(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.valid())
        (void)::fsync(folder.get());
}

// The temporary file before it replaces the target: unnamed where the file
// system allows, so that a save killed at any moment leaves nothing behind;
// otherwise named (TemporaryName) and locked for as long as the save runs,
// so that a later save of the same target can tell one left by a killed
// save from one in use, and removes it.
class Temporary {
public:
    // Invalid when no file can be made in that folder. `targetOwner` is
    // the owner the temporary is given (the target's, where it exists).
    Temporary(int dir, const std::string& target, uid_t targetOwner)
        : mDir(dir)
        , mName(dir, target)
        , mTargetOwner(targetOwner) {
        if (gFaults.noTemporary)
            return;
        removeLeftovers();
        if (!gFaults.noUnnamedFiles) {
            mFile = Fd(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
            if (mFile.valid()) {
                // Held when the file gets a name on its way to the target's.
                (void)::flock(mFile.get(), LOCK_EX | LOCK_NB);
                return;
            }
            // A file system without unnamed files (FUSE, many network file
            // systems: each says so in words of its own) gets a named one;
            // the file is written in place only where that fails too.
        }
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = mName.unique();
            Fd file(::openat(dir, name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (file.valid()) {
                (void)::flock(file.get(), LOCK_EX | LOCK_NB);
                mFile = std::move(file);
                mNamed = std::move(name);
                return;
            }
            if (errno != EEXIST)
                return;
        }
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        if (!mNamed.empty())
            ::unlinkat(mDir, mNamed.c_str(), 0);
    }

    bool valid() const noexcept { return mFile.valid(); }
    int fd() const noexcept { return mFile.get(); }

    // Puts the complete file in place of `name` (also when nothing is there
    // yet); 0 or the errno of the step that failed.
    int replace(const std::string& name) {
        if (mNamed.empty()) {
            // A new file takes its name in one step; an existing one is
            // replaced through a unique name.
            int err = linkUnnamed(mFile.get(), mDir, name);
            if (err != EEXIST)
                return err;
            for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
                mNamed = mName.unique();
                err = linkUnnamed(mFile.get(), mDir, mNamed);
            }
            if (err != 0) {
                mNamed.clear();
                return err;
            }
        }
        if (::renameat(mDir, mNamed.c_str(), mDir, name.c_str()) != 0)
            return errno;
        mNamed.clear();
        return 0;
    }

private:
    // Removes the temporaries of this target that a killed save left: a
    // regular file of that name with one link whose lock can be taken,
    // owned by this user or by the target's owner (a save gives its
    // temporary the target's owner where it may). One that is still empty
    // and less than a minute old may belong to a save that has only just
    // made it, and stays. Nothing else is touched: a file of that name that
    // another user made is that user's.
    void removeLeftovers() const {
        Fd list(::openat(mDir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!list.valid())
            return;
        DIR* folder = ::fdopendir(list.get());
        if (folder == nullptr)
            return;
        list.release();
        std::vector<std::string> found;
        while (const dirent* entry = ::readdir(folder))
            if (mName.matches(entry->d_name))
                found.emplace_back(entry->d_name);
        ::closedir(folder);
        for (const std::string& name : found) {
            const Fd file(
                ::openat(mDir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat info {};
            if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
                info.st_nlink != 1 || (info.st_uid != ::geteuid() && info.st_uid != mTargetOwner) ||
                ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
                continue;
            if (info.st_size == 0 && std::time(nullptr) - info.st_ctime < 60)
                continue;
            // Removed only while the name still leads to the file locked.
            struct stat now {};
            if (::fstatat(mDir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                now.st_dev == info.st_dev && now.st_ino == info.st_ino)
                (void)::unlinkat(mDir, name.c_str(), 0);
        }
    }

    int mDir;
    TemporaryName mName;
    uid_t mTargetOwner;
    Fd mFile;
    // The temporary's name while it has one.
    std::string mNamed;
};

// Saves through a temporary file; `made` is false when no file can be made
// in the target's folder (nothing has then been done).
FileFailure replaceWithNewFile(const Place& place, std::string_view bytes, bool& made) {
    Temporary temporary(place.dir.get(), place.name,
                        place.exists ? place.info.st_uid : ::geteuid());
    made = temporary.valid();
    if (!made)
        return {};

    const int fd = temporary.fd();
    if (place.exists) {
        // Owner and group where this user may set them (the group alone
        // when it is one of the user's); the file is the user's otherwise.
        if (::fchown(fd, place.info.st_uid, place.info.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), place.info.st_gid);
    }
    const mode_t mode = place.exists ? (place.info.st_mode & 07777) : defaultCreateMode();
    (void)::fchmod(fd, mode); // a file system without modes still takes the file
    // Reserving the whole size first lets the file system allocate it in
    // one step instead of page by page (a quarter of a save's CPU time on
    // ext4). Where it cannot, the writes below allocate as before.
    if (!bytes.empty())
        (void)::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size()));
    if (const int err = writeAll(fd, bytes))
        return {Step::Write, err};
    if (::fsync(fd) != 0)
        return {Step::Write, errno};
    if (const int err = temporary.replace(place.name))
        return {Step::Create, err};
    syncFolder(place.dir.get());
    return {};
}

// A regular file that a link of the system's led to is saved where it
// lives: at the path the system gives for it, when that still leads to it.
int placeOfOpenFile(Place& place) {
    std::string resolved(PATH_MAX, '\0');
    const ssize_t n =
        ::readlink(descriptorPath(place.object.get()).c_str(), resolved.data(), resolved.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= resolved.size())
        return ENOENT;
    resolved.resize(static_cast<std::size_t>(n));
    Place found;
    if (const int err = walk(resolved, Walk::Load, found))
        return err;
    if (!found.exists || found.object.valid() || found.info.st_dev != place.info.st_dev ||
        found.info.st_ino != place.info.st_ino)
        return ENOENT;
    place = std::move(found);
    return 0;
}

// The kernel's name of an open file or folder; empty when it has none that
// leads back to it (removed meanwhile, or not on a file system: a pipe).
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

os::FileIdentity identityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), 0, static_cast<std::uint64_t>(info.st_ino)};
}

// The safe save of what a walk found.
FileFailure saveAt(Place& place, std::string_view bytes) {
    if (gFaults.createError)
        return {Step::Create, gFaults.createError};
    if (place.exists && !S_ISREG(place.info.st_mode)) {
        if (S_ISDIR(place.info.st_mode))
            return {Step::Create, EISDIR};
        if (!S_ISCHR(place.info.st_mode) && !S_ISBLK(place.info.st_mode))
            return {Step::Create, kNotARegularFile};
        return writeInPlace(place, bytes);
    }
    if (place.object.valid())
        if (const int err = placeOfOpenFile(place))
            return {Step::Create, err};
    if (exceedsFileSizeLimit(bytes.size()))
        return {Step::Write, EFBIG};
    bool made = false;
    const FileFailure failure = replaceWithNewFile(place, bytes, made);
    return made ? failure : writeInPlace(place, bytes);
}

os::EntryKind kindOf(mode_t mode) {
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

} // namespace

namespace os {

std::string errorText(ErrorCode code) {
    return std::strerror(code);
}

std::string fullPath(const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return path;
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            return path;
        buffer.resize(buffer.size() * 2);
    }
    std::string dir(buffer.data());
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir + path;
}

std::string resolvedPath(const std::string& path) {
    // Walked as a save walks it: an existing file is found as a load finds
    // it, and a link to nothing at the end is the place the save would take.
    Place place;
    if (walk(path, Walk::Save, place) == 0) {
        if (place.object.valid()) {
            if (std::string name = nameOfOpen(place.object.get()); !name.empty())
                return name;
        } else if (const std::string folder = nameOfOpen(place.dir.get()); !folder.empty()) {
            if (place.name == ".")
                return folder;
            return (folder == "/" ? "" : folder) + "/" + place.name;
        }
    }
    // A folder on the way is missing (or its name is out of reach): the
    // folder before the last part resolved, then that part as given.
    std::string given = path;
    while (given.size() > 1 && given.back() == '/')
        given.pop_back();
    const std::size_t slash = given.rfind('/');
    const std::string name = slash == std::string::npos ? given : given.substr(slash + 1);
    const std::string parent =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : given.substr(0, slash));
    if (name.empty() || name == "." || name == ".." || parent == given)
        return fullPath(path);
    const std::string folder = resolvedPath(parent);
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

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
    std::string given = path;
    while (given.size() > 1 && given.back() == '/')
        given.pop_back();
    Place place;
    if (const int err = walk(given, Walk::Load, place))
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

struct Sha256::State {
    sha256_ctx context;
};

Sha256::Sha256()
    : mState(new State) {
    sha256_init(&mState->context);
}

Sha256::~Sha256() {
    delete mState;
}

void Sha256::add(std::string_view bytes) {
    sha256_update(&mState->context, bytes.size(),
                  reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

std::array<std::uint8_t, 32> Sha256::finish() {
    static_assert(SHA256_DIGEST_SIZE == 32);
    std::array<std::uint8_t, 32> digest{};
    sha256_digest(&mState->context, digest.size(), digest.data());
    return digest;
}

std::size_t bigBlockUnit() noexcept {
    return std::size_t{2} << 20; // a huge page
}

unsigned usableProcessors() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

void* allocateBig(std::size_t size) noexcept {
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    // Huge pages: a file of a hundred megabytes does not pay a page fault
    // every four kilobytes.
    ::madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void* growBig(void* block, std::size_t oldSize, std::size_t newSize) noexcept {
    void* grown = ::mremap(block, oldSize, newSize, MREMAP_MAYMOVE);
    if (grown == MAP_FAILED)
        return nullptr;
    ::madvise(grown, newSize, MADV_HUGEPAGE);
    return grown;
}

void freeBig(void* block, std::size_t size) noexcept {
    ::munmap(block, size);
}

void startWindowsProgram(const std::string& program) noexcept {
    try {
        // Without the program in the prefix, wine would only report that,
        // and on a machine without a prefix it would first create one, with
        // windows of its own, after the wizard has gone.
        if (!isInWinePrefix(program))
            return;
        const std::string wine = findOnPath("wine");
        if (wine.empty())
            return;
        // Windows paths are handed to wine as UTF-8, its own command-line
        // encoding.
        std::string argument = program;
        std::string argv0 = "wine";
        char* argv[] = {argv0.data(), argument.data(), nullptr};

        reapChildrenAutomatically();

        posix_spawn_file_actions_t actions;
        if (posix_spawn_file_actions_init(&actions) != 0)
            return;
        posix_spawnattr_t attributes;
        if (posix_spawnattr_init(&attributes) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

        // The program gets ordinary signal handling, not the ignored
        // SIGXFSZ of this process nor whatever mask the caller holds.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGXFSZ);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF);

        pid_t child = 0;
        posix_spawn(&child, wine.c_str(), &actions, &attributes, argv, environ);

        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    } catch (...) {
    }
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

ErrorCode writeStandard(Stream stream, std::string_view utf8) {
    return writeAll(stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO, utf8);
}

bool isTerminal(Stream stream) noexcept {
    return ::isatty(stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

void initCommandLineProgram() {
    // System error texts in the user's language, as in the wizard.
    std::setlocale(LC_ALL, "");
    // A file-size limit must fail the write ("Stream write error"), not
    // kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // A closed standard output fails the write, which ends the run with
    // status 1, instead of killing the program with a signal.
    std::signal(SIGPIPE, SIG_IGN);
}

bool attachParentConsole() {
    return true;
}

bool desktopNeedsDisplayVariable() noexcept {
    return true;
}

std::string documentsFolder() {
    return {};
}

FileFailure saveFile(const std::string& path, std::string_view bytes) {
    Place place;
    if (const int err = walk(path, Walk::Save, place))
        return {Step::Create, err};
    return saveAt(place, bytes);
}

void setSaveFaults(const SaveFaults& faults) noexcept {
    gFaults = faults;
}

} // namespace os

namespace os {

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    // The kernel's own look, a path too long for it walked as the loads and
    // saves walk it. Both find the same file; only another user's link in a
    // shared sticky folder is followed here and refused there, where the
    // save then fails on its own. (A walk of every name would take the check
    // of 30,000 files several times as long.)
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return identityOf(info);
    if (errno != ENAMETOOLONG)
        return std::nullopt;
    Place place;
    if (walk(path, Walk::Load, place) != 0 || !place.exists)
        return std::nullopt;
    return identityOf(place.info);
}

std::optional<NewFilePlace> newFilePlace(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 ? !S_ISLNK(info.st_mode) : errno != ENAMETOOLONG)
        return std::nullopt;
    Place place;
    if (walk(path, Walk::Reach, place) != 0 || place.exists)
        return std::nullopt;
    struct stat folder {};
    if (::fstat(place.dir.get(), &folder) != 0)
        return std::nullopt;
    return NewFilePlace{identityOf(folder), place.name};
}

std::string nameAsCompared(std::string_view name) {
    return std::string(name);
}

bool reservesDeviceNames() noexcept {
    return false;
}

bool leadsToDevice(const std::string&) {
    return false;
}

ErrorCode saveTargetError(const std::string& path) {
    // The path is walked as the save walks it, so that what is seen here is
    // what the save would meet.
    Place place;
    if (const int err = walk(path, Walk::Save, place))
        return err;
    const auto mayWrite = [&](const char* name, int how) {
        return ::faccessat(place.dir.get(), name, how, AT_EACCESS) == 0 ? 0 : errno;
    };
    if (!place.exists)
        return mayWrite(".", W_OK | X_OK);
    if (S_ISDIR(place.info.st_mode))
        return EISDIR;
    if (place.object.valid())
        return ::access(descriptorPath(place.object.get()).c_str(), W_OK) == 0 ? 0 : errno;
    if (S_ISCHR(place.info.st_mode) || S_ISBLK(place.info.st_mode))
        return mayWrite(place.name.c_str(), W_OK);
    if (!S_ISREG(place.info.st_mode))
        return kNotARegularFile;
    // Through a temporary beside it, or in place.
    if (mayWrite(".", W_OK | X_OK) == 0)
        return 0;
    return mayWrite(place.name.c_str(), W_OK);
}

std::string_view helpSwitch() noexcept {
    return {};
}

} // namespace os

namespace os {

bool isOutOfRoom(ErrorCode code) noexcept {
    return code == ENOSPC || code == EDQUOT || code == EFBIG;
}

Folder::Folder(Folder&& other) noexcept
    : mHandle(std::exchange(other.mHandle, -1))
    , mLock(std::exchange(other.mLock, -1))
    , mPath(std::move(other.mPath))
    , mIdentity(other.mIdentity) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        // What this held is closed with `old`.
        Folder old(std::move(*this));
        mHandle = std::exchange(other.mHandle, -1);
        mLock = std::exchange(other.mLock, -1);
        mPath = std::move(other.mPath);
        mIdentity = other.mIdentity;
    }
    return *this;
}

Folder::~Folder() {
    if (mLock >= 0)
        ::close(static_cast<int>(mLock));
    if (mHandle >= 0)
        ::close(static_cast<int>(mHandle));
    mLock = mHandle = -1;
}

bool Folder::isOpen() const noexcept {
    return mHandle >= 0;
}

ErrorCode Folder::open(const std::string& path) {
    std::string given = path;
    while (given.size() > 1 && given.back() == '/')
        given.pop_back();
    Place place;
    if (const int err = walk(given, Walk::Load, place))
        return err;
    if (!place.exists)
        return ENOENT;
    if (!S_ISDIR(place.info.st_mode))
        return ENOTDIR;
    Fd fd(openPlace(place, O_RDONLY | O_DIRECTORY));
    if (!fd.valid())
        return errno;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return errno;
    *this = Folder();
    mHandle = fd.release();
    mPath = given;
    mIdentity = identityOf(info);
    return 0;
}

ErrorCode Folder::openChild(const std::string& name, bool followLink, Folder& into) const {
    const int dir = static_cast<int>(mHandle);
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    Fd fd(::openat(dir, name.c_str(), flags));
    if (!fd.valid() && errno == ENOENT) {
        if (::mkdirat(dir, name.c_str(), 0777) != 0 && errno != EEXIST)
            return errno;
        fd = Fd(::openat(dir, name.c_str(), flags));
    }
    if (!fd.valid())
        return errno == ENOTDIR && !followLink ? ELOOP : errno;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return errno;
    into = Folder();
    into.mHandle = fd.release();
    into.mPath = mPath + "/" + name;
    into.mIdentity = identityOf(info);
    return 0;
}

ErrorCode Folder::look(const std::string& name, FolderEntry& into) const {
    into = FolderEntry();
    const int dir = static_cast<int>(mHandle);
    struct stat info {};
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    into.kind = into.leadsTo = kindOf(info.st_mode);
    into.self = identityOf(info);
    if (into.kind == EntryKind::Link) {
        into.leadsTo = EntryKind::None;
        if (::fstatat(dir, name.c_str(), &info, 0) != 0)
            return errno == ENOENT ? 0 : errno;
        into.leadsTo = kindOf(info.st_mode);
    }
    into.identity = identityOf(info);
    return 0;
}

std::optional<FileIdentity> Folder::identity() const {
    return mIdentity;
}

bool Folder::gone() const {
    struct stat info {};
    if (::fstat(static_cast<int>(mHandle), &info) != 0 || info.st_nlink == 0)
        return true;
    const std::optional<FileIdentity> now = fileIdentity(mPath);
    return !now || *now != mIdentity;
}

ErrorCode Folder::list(std::vector<std::string>& names) const {
    names.clear();
    Fd list(::openat(static_cast<int>(mHandle), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!list.valid())
        return errno;
    DIR* folder = ::fdopendir(list.get());
    if (folder == nullptr)
        return errno;
    list.release();
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    const int error = errno;
    ::closedir(folder);
    return error;
}

FileFailure Folder::save(const std::string& name, std::string_view bytes) const {
    Place place;
    place.dir = Fd(::fcntl(static_cast<int>(mHandle), F_DUPFD_CLOEXEC, 0));
    if (!place.dir.valid())
        return {Step::Create, errno};
    place.name = name;
    if (::fstatat(place.dir.get(), name.c_str(), &place.info, AT_SYMLINK_NOFOLLOW) == 0)
        place.exists = true;
    else if (errno != ENOENT)
        return {Step::Create, errno};
    // A link, a device and the like take the path-by-path save, which knows
    // them all.
    if (place.exists && !S_ISREG(place.info.st_mode))
        return saveFile(descriptorPath(static_cast<int>(mHandle)) + "/" + name, bytes);
    return saveAt(place, bytes);
}

ErrorCode Folder::lock(const std::string& name, bool& busy) {
    busy = false;
    Fd file(::openat(static_cast<int>(mHandle), name.c_str(),
                     O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!file.valid())
        return errno;
    while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return errno;
        busy = true;
        return 0;
    }
    if (mLock >= 0)
        ::close(static_cast<int>(mLock));
    mLock = file.release();
    return 0;
}

} // namespace os

namespace os {

struct PendingSave::State {
    Place place;
    std::unique_ptr<Temporary> temporary;
    std::uint64_t written = 0;
};

PendingSave::PendingSave()
    : mState(new State) {}

PendingSave::~PendingSave() {
    delete mState;
}

FileFailure PendingSave::begin(const Folder& folder, const std::string& name) {
    Place& place = mState->place;
    place.dir = Fd(::fcntl(static_cast<int>(folder.mHandle), F_DUPFD_CLOEXEC, 0));
    if (!place.dir.valid())
        return {Step::Create, errno};
    place.name = name;
    if (::fstatat(place.dir.get(), name.c_str(), &place.info, AT_SYMLINK_NOFOLLOW) == 0)
        place.exists = true;
    else if (errno != ENOENT)
        return {Step::Create, errno};
    if (place.exists && !S_ISREG(place.info.st_mode))
        return {Step::Create, ELOOP};
    mState->temporary = std::make_unique<Temporary>(place.dir.get(), name,
                                                    place.exists ? place.info.st_uid : ::geteuid());
    if (!mState->temporary->valid()) {
        mState->temporary.reset();
        return {Step::Create, ELOOP};
    }
    const int fd = mState->temporary->fd();
    if (place.exists && ::fchown(fd, place.info.st_uid, place.info.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), place.info.st_gid);
    (void)::fchmod(fd, place.exists ? (place.info.st_mode & 07777) : defaultCreateMode());
    return {};
}

FileFailure PendingSave::write(std::string_view bytes) {
    if (!mState->temporary)
        return {Step::Write, EBADF};
    // Past the file-size limit the system would end the process.
    if (exceedsFileSizeLimit(mState->written + bytes.size()))
        return {Step::Write, EFBIG};
    if (const int err = writeAll(mState->temporary->fd(), bytes))
        return {Step::Write, err};
    mState->written += bytes.size();
    return {};
}

FileFailure PendingSave::finish() {
    if (!mState->temporary)
        return {Step::Write, EBADF};
    if (::fsync(mState->temporary->fd()) != 0)
        return {Step::Write, errno};
    if (const int err = mState->temporary->replace(mState->place.name))
        return {Step::Create, err};
    syncFolder(mState->place.dir.get());
    mState->temporary.reset();
    return {};
}

} // namespace os
