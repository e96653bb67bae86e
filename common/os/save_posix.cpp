// The safe save on POSIX systems.

#include "common/os/save.h"

#include "common/os/folder.h"
#include "common/os/walk_posix.h"
#include "common/temporaryname.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os::posix {

namespace {

using Step = FileFailure::Step;

SaveFaults gFaults;

// What a save asks of the process alone.
struct ProcessAnswers {
    mode_t createMode = 0;
    // RLIM_INFINITY when there is no limit, or it cannot be known.
    rlim_t fileSizeLimit = RLIM_INFINITY;
    uid_t user = 0;
};

ProcessAnswers askTheProcess() {
    ProcessAnswers answers;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    answers.createMode = 0666 & ~mask;
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0)
        answers.fileSizeLimit = limit.rlim_cur;
    answers.user = ::geteuid();
    return answers;
}

// The answers of the run this thread is in (SaveRun); none outside one.
thread_local const ProcessAnswers* tRunAnswers = nullptr;

mode_t defaultCreateMode() {
    if (tRunAnswers)
        return tRunAnswers->createMode;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool exceedsFileSizeLimit(std::size_t size) {
    rlim_t limit = RLIM_INFINITY;
    if (tRunAnswers) {
        limit = tRunAnswers->fileSizeLimit;
    } else {
        rlimit asked{};
        if (::getrlimit(RLIMIT_FSIZE, &asked) == 0)
            limit = asked.rlim_cur;
    }
    return limit != RLIM_INFINITY && size > limit;
}

uid_t effectiveUser() {
    return tRunAnswers ? tRunAnswers->user : ::geteuid();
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
    // A folder held open for reading is flushed on its own descriptor; one
    // the walk reached only by its path (O_PATH) is opened for it.
    if (::fsync(dir) == 0 || errno != EBADF)
        return;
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
    // the owner the temporary is given (the target's, where it exists). A
    // folder this run has just made (`newFolder`) holds no leftovers of a
    // killed save to look for.
    Temporary(int dir, const std::string& target, uid_t targetOwner, bool newFolder = false)
        : mDir(dir)
        , mTarget(target)
        , mTargetOwner(targetOwner) {
        if (gFaults.noTemporary)
            return;
        if (!newFolder)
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
            std::string name = names().unique();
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
                mNamed = names().unique();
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
            if (names().matches(entry->d_name))
                found.emplace_back(entry->d_name);
        ::closedir(folder);
        for (const std::string& name : found) {
            const Fd file(
                ::openat(mDir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            struct stat info {};
            if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
                info.st_nlink != 1 ||
                (info.st_uid != effectiveUser() && info.st_uid != mTargetOwner) ||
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

    // Made when first needed: an unnamed temporary of a new file needs none.
    const TemporaryName& names() const {
        if (!mName)
            mName.emplace(mDir, mTarget);
        return *mName;
    }

    int mDir;
    std::string mTarget;
    mutable std::optional<TemporaryName> mName;
    uid_t mTargetOwner;
    Fd mFile;
    // The temporary's name while it has one.
    std::string mNamed;
};

// Saves through a temporary file; `made` is false when no file can be made
// in the target's folder (nothing has then been done).
FileFailure replaceWithNewFile(const Place& place, std::string_view bytes, bool newFolder,
                               bool& made) {
    Temporary temporary(place.dir.get(), place.name,
                        place.exists ? place.info.st_uid : effectiveUser(), newFolder);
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

} // namespace

// The safe save of what a walk found.
FileFailure saveAt(Place& place, std::string_view bytes, bool newFolder) {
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
    const FileFailure failure = replaceWithNewFile(place, bytes, newFolder, made);
    return made ? failure : writeInPlace(place, bytes);
}

} // namespace os::posix

namespace os {

using namespace posix;
using Step = FileFailure::Step;

FileFailure saveFile(const std::string& path, std::string_view bytes) {
    Place place;
    if (const int err = walk(path, Walk::Save, place))
        return {Step::Create, err};
    return saveAt(place, bytes);
}

void setSaveFaults(const SaveFaults& faults) noexcept {
    gFaults = faults;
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

struct SaveRun::State {
    ProcessAnswers answers;
    const ProcessAnswers* outer = nullptr;
};

SaveRun::SaveRun()
    : mState(new State{askTheProcess(), tRunAnswers}) {
    tRunAnswers = &mState->answers;
}

SaveRun::~SaveRun() {
    tRunAnswers = mState->outer;
    delete mState;
}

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
    if (const int err = placeInFolder(static_cast<int>(folder.mHandle), name, place))
        return {Step::Create, err};
    if (place.exists && !S_ISREG(place.info.st_mode))
        return {Step::Create, ELOOP};
    mState->temporary = std::make_unique<Temporary>(
        place.dir.get(), name, place.exists ? place.info.st_uid : effectiveUser());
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
