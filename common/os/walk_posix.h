#pragma once

// What the POSIX files, the folder and the save share: open descriptors and
// the walk of a path part by part. Every path is walked so; the safe save's
// rules are those of saveFileSafely in common/safefile.h.

#include "common/os/error.h"
#include "common/os/folder.h"
#include "common/os/identity.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace os::posix {

// The code for a file of a kind the program does not read or write (a
// FIFO, a socket; a device for reading).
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

// 0 or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes);

// The path by which the system reaches the open `fd` (/proc/self/fd/N).
std::string descriptorPath(int fd);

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
// follows each link by reading it, under the sticky-folder rule (at
// plantedByAnotherUser in walk_posix.cpp) and the kernel's limit. Returns 0
// or the errno the kernel would give (EACCES for a link the rule refuses).
int walk(const std::string& path, Walk mode, Place& place);

// Walks the path of a folder as a load walks it, the "/"s that end it
// dropped first (the root stays "/"), so that the walk ends at the folder's
// own name and not at "." inside it. `walked` is the path so walked.
int walkFolder(const std::string& path, Place& place, std::string& walked);

// The place of the file `name` in the open folder `folder`, reached without
// a path: a descriptor of the folder of its own, and the name itself looked
// at (a link is a link). 0, also when nothing has that name, or the errno.
int placeInFolder(int folder, const std::string& name, Place& place);

// Opens what a walk found, without following a link that has appeared
// there since; `flags` without O_CREAT.
int openPlace(const Place& place, int flags);

// The kernel's name of an open file or folder; empty when it has none that
// leads back to it (removed meanwhile, or not on a file system: a pipe).
std::string nameOfOpen(int fd);

FileIdentity identityOf(const struct stat& info);
EntryKind kindOf(mode_t mode);

// The safe save of what a walk found (common/os/save_posix.cpp); in a
// folder this run has just made (`newFolder`), without looking for the
// leftovers of a killed save.
[[nodiscard]] FileFailure saveAt(Place& place, std::string_view bytes, bool newFolder = false);

} // namespace os::posix
