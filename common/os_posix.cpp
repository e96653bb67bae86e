// The POSIX side of common/os.h.

#include "common/os.h"

#include "common/fileerror.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

// The safe save: its rules are those of saveFileSafely in common/safefile.h.

// The system text for a file of a kind the program does not read or write
// (a FIFO, a socket; a device for reading).
constexpr int kNotARegularFile = ENOTSUP;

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

bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const std::size_t chunk = left < (std::size_t{1} << 30) ? left : (std::size_t{1} << 30);
        const ssize_t n = ::write(fd, p, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string descriptorPath(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

mode_t defaultCreateMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

struct PathParts {
    std::string folder;
    std::string name;
};

PathParts splitPath(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool exceedsFileSizeLimit(std::size_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    return size > limit.rlim_cur;
}

// The rule the system applies to links in shared sticky folders
// (fs.protected_symlinks): such a link is followed only by its owner or
// when it belongs to the folder's owner. Checked here as well, so that a
// save never replaces a file that another user's link points at, also where
// an administrator has switched the system's rule off.
bool plantedByAnotherUser(const std::string& linkPath, const struct stat& link) {
    struct stat folder {};
    if (::stat(splitPath(linkPath).folder.c_str(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

// The file a save goes to, once the system has followed a link at the end
// of the path.
struct Target {
    // Where the file lives: the linked file's path for a link.
    std::string path;
    // The path given is a symbolic link (`file` is open when it leads to a file).
    bool link = false;
    bool exists = false;
    struct stat info {};
    // The linked file, opened without reading or writing, as the system
    // resolved it.
    Fd file;
};

Target resolveTarget(const std::string& path) {
    Target target;
    target.path = path;
    struct stat entry {};
    // A path that cannot be looked at is created below, or the create says why.
    if (::lstat(path.c_str(), &entry) != 0)
        return target;
    if (!S_ISLNK(entry.st_mode)) {
        target.exists = true;
        target.info = entry;
        return target;
    }
    target.link = true;
    if (plantedByAnotherUser(path, entry))
        throwCannotCreate(path, EACCES);
    // The system follows the link and applies its own rules to it on the way.
    target.file = Fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (!target.file.valid()) {
        // A link to nothing is itself replaced by the new file.
        if (errno == ENOENT)
            return target;
        throwCannotCreate(path, errno);
    }
    if (::fstat(target.file.get(), &target.info) != 0)
        throwCannotCreate(path, errno);
    target.exists = true;

    std::string resolved(PATH_MAX, '\0');
    const ssize_t n =
        ::readlink(descriptorPath(target.file.get()).c_str(), resolved.data(), resolved.size());
    if (n > 0 && static_cast<std::size_t>(n) < resolved.size()) {
        resolved.resize(static_cast<std::size_t>(n));
        target.path = resolved;
    } else if (char* real = ::realpath(path.c_str(), nullptr)) { // no /proc
        target.path = real;
        std::free(real);
    } else {
        throwCannotCreate(path, errno);
    }
    return target;
}

// Opens the target for writing where it is, never waiting (a FIFO without a
// reader fails at once instead of blocking): through the descriptor the
// link was resolved to, or by its name without following a link that has
// appeared there since it was looked at.
int openInPlace(const std::string& path, const Target& target) {
    constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_CLOEXEC;
    if (target.file.valid()) {
        const int fd = ::open(descriptorPath(target.file.get()).c_str(), kFlags);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        return ::open(target.path.c_str(), kFlags); // no /proc
    }
    return ::open(path.c_str(), kFlags | O_CREAT | (target.link ? 0 : O_NOFOLLOW), 0666);
}

// A regular file rewritten in place. Everything that can fail is tried
// before the first old byte changes: the file-size limit (checked by the
// caller) and the space for the new size, reserved on the file without
// changing its length, which a full disk or a quota refuses. What cannot be
// foreseen here (the process killed halfway, a failing disk, a file system
// that cannot reserve space) leaves the file partly rewritten; writing in
// place has no way round that, so it is done only where no temporary file
// can be made.
void rewriteInPlace(int fd, const struct stat& info, std::string_view bytes) {
    const auto size = static_cast<off_t>(bytes.size());
    if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0) {
        const int err = errno;
        if (err != EOPNOTSUPP && err != ENOSYS && err != EINVAL && err != ENODEV) {
            (void)::ftruncate(fd, info.st_size); // gives back what was reserved past the end
            throwStreamWriteError();
        }
    }
    if (!writeAll(fd, bytes) || ::ftruncate(fd, size) != 0 || ::fsync(fd) != 0)
        throwStreamWriteError();
}

void writeInPlace(const std::string& path, const Target& target, std::string_view bytes) {
    Fd fd(openInPlace(path, target));
    if (!fd.valid())
        throwCannotCreate(path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throwCannotCreate(path, errno);
    if (S_ISREG(info.st_mode)) {
        if (exceedsFileSizeLimit(bytes.size()))
            throwStreamWriteError();
        rewriteInPlace(fd.get(), info, bytes);
    } else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        // The open did not wait; the writes to the device do, as they would
        // to a file.
        const int flags = ::fcntl(fd.get(), F_GETFL);
        if (flags >= 0)
            (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
        if (!writeAll(fd.get(), bytes))
            throwStreamWriteError();
    } else {
        throwCannotCreate(path, kNotARegularFile);
    }
    if (!fd.close())
        throwStreamWriteError();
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
// system allows, so that a save killed at any moment leaves nothing behind.
class Temporary {
public:
    // Invalid when no temporary can be made in that folder.
    Temporary(int dir, const PathParts& parts)
        : mDir(dir) {
        mFile = Fd(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        if (mFile.valid())
            return;
        // Only a file system (or a system) without unnamed files falls back
        // to a hidden named one; any other failure means no file can be
        // made there at all.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return;
        std::string pattern = parts.folder + "/." + parts.name + ".XXXXXX";
        mFile = Fd(::mkostemp(pattern.data(), O_CLOEXEC));
        if (mFile.valid())
            mNamed = splitPath(pattern).name;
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
                mNamed = "." + name + "." + uniqueSuffix();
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
    int mDir;
    Fd mFile;
    // The temporary's name while it has one.
    std::string mNamed;
};

// Saves through a temporary file; false when none can be made in the
// target's folder.
bool replaceWithNewFile(const std::string& path, const Target& target, std::string_view bytes) {
    const PathParts parts = splitPath(target.path);
    const Fd dir(::open(parts.folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid())
        return false;
    Temporary temporary(dir.get(), parts);
    if (!temporary.valid())
        return false;

    const int fd = temporary.fd();
    if (target.exists) {
        // Owner and group where this user may set them (the group alone
        // when it is one of the user's); the file is the user's otherwise.
        if (::fchown(fd, target.info.st_uid, target.info.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), target.info.st_gid);
    }
    const mode_t mode = target.exists ? (target.info.st_mode & 07777) : defaultCreateMode();
    (void)::fchmod(fd, mode); // a file system without modes still takes the file
    // Reserving the whole size first lets the file system allocate it in
    // one step instead of page by page (a quarter of a save's CPU time on
    // ext4). Where it cannot, the writes below allocate as before.
    if (!bytes.empty())
        (void)::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size()));
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        throwStreamWriteError();
    if (const int err = temporary.replace(parts.name))
        throwCannotCreate(path, err);
    syncFolder(dir.get());
    return true;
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

InputFile::~InputFile() {
    if (mHandle >= 0)
        ::close(static_cast<int>(mHandle));
}

ErrorCode InputFile::open(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never
    // come; with it the open returns at once and the kind is checked before
    // anything is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

std::size_t bigBlockUnit() noexcept {
    return std::size_t{2} << 20; // a huge page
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

bool writeStandard(Stream stream, std::string_view utf8) {
    const int fd = stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO;
    while (!utf8.empty()) {
        const ssize_t n = ::write(fd, utf8.data(), utf8.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        utf8.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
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

void saveFile(const std::string& path, std::string_view bytes) {
    const Target target = resolveTarget(path);
    if (target.exists && !S_ISREG(target.info.st_mode)) {
        if (S_ISDIR(target.info.st_mode))
            throwCannotCreate(path, EISDIR);
        if (!S_ISCHR(target.info.st_mode) && !S_ISBLK(target.info.st_mode))
            throwCannotCreate(path, kNotARegularFile);
        return writeInPlace(path, target, bytes);
    }
    if (exceedsFileSizeLimit(bytes.size()))
        throwStreamWriteError();
    if (!replaceWithNewFile(path, target, bytes))
        writeInPlace(path, target, bytes);
}

} // namespace os

namespace os {

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), 0,
                        static_cast<std::uint64_t>(info.st_ino)};
}

std::string nameAsCompared(std::string_view name) {
    return std::string(name);
}

bool reservesDeviceNames() noexcept {
    return false;
}

ErrorCode saveTargetError(const std::string& path) {
    // A name ending in "/" is left to the save, which says what it finds.
    if (path.empty() || path.back() == '/')
        return 0;
    auto mayWrite = [](const std::string& file, int how) {
        return ::faccessat(AT_FDCWD, file.c_str(), how, AT_EACCESS) == 0 ? 0 : errno;
    };
    const std::string folder = splitPath(path).folder;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return EISDIR;
        if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
            return mayWrite(path, W_OK);
        if (!S_ISREG(info.st_mode))
            return kNotARegularFile;
        // Through a temporary beside it, or in place.
        if (mayWrite(folder, W_OK | X_OK) == 0)
            return 0;
        return mayWrite(path, W_OK);
    }
    if (errno != ENOENT)
        return errno;
    // A link to nothing: the save decides what becomes of it.
    if (::lstat(path.c_str(), &info) == 0)
        return 0;
    if (::stat(folder.c_str(), &info) != 0)
        return errno;
    if (!S_ISDIR(info.st_mode))
        return ENOTDIR;
    return mayWrite(folder, W_OK | X_OK);
}

std::string_view helpSwitch() noexcept {
    return {};
}

} // namespace os
