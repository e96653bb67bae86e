// Folders held open on POSIX systems.

#include "common/os/folder.h"

#include "common/os/save.h"
#include "common/os/walk_posix.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

using namespace posix;
using Step = FileFailure::Step;

// Holds a folder by descriptor and reaches its entries relative to that descriptor, so renaming
// the folder does not send later calls elsewhere. open or openChild must succeed first: they set
// the descriptor, path and identity the other calls work from. The path names children and lets
// gone notice that it now leads to another folder. The destructor closes the lock file, which
// drops the lock, before the folder.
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
    std::string given;
    Place place;
    if (const int err = walkFolder(path, place, given))
        return err;
    if (!place.exists)
        return ENOENT;
    if (!S_ISDIR(place.info.st_mode))
        return ENOTDIR;
    Fd fd(openPlace(place, O_RDONLY | O_DIRECTORY));
    if (!fd.valid())
        return errno;
    // Read from the descriptor, so the identity is that of the folder actually held even if the
    // name changed after the walk. The object is reset only after this succeeds; a failed open
    // leaves it as it was.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return errno;
    *this = Folder();
    mHandle = fd.release();
    mPath = given;
    mIdentity = identityOf(info);
    return 0;
}

// into must be a different object from this one, as mPath is read after into has been reset.
ErrorCode Folder::openChild(const std::string& name, bool followLink, Folder& into) const {
    const int dir = static_cast<int>(mHandle);
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    Fd fd(::openat(dir, name.c_str(), flags));
    bool made = false;
    if (!fd.valid() && errno == ENOENT) {
        made = ::mkdirat(dir, name.c_str(), 0777) == 0;
        // EEXIST means the name appeared between the two calls. It is then opened like an existing
        // folder and made stays false, so mMade marks only a folder created here.
        if (!made && errno != EEXIST)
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
    into.mMade = made;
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
        // A dangling link returns 0 with kind Link, leadsTo None and self set, while identity
        // keeps its initial value.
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
    // A renamed folder still has its links, so only looking the path up again shows that it now
    // leads elsewhere or nowhere.
    const std::optional<FileIdentity> now = fileIdentity(mPath);
    return !now || *now != mIdentity;
}

ErrorCode Folder::list(std::vector<std::string>& names) const {
    names.clear();
    // A fresh open has its own read position; a duplicate of mHandle would share one between
    // calls.
    Fd list(::openat(static_cast<int>(mHandle), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!list.valid())
        return errno;
    DIR* folder = ::fdopendir(list.get());
    if (folder == nullptr)
        return errno;
    list.release();
    // readdir returns null both at the end and on failure, and only errno, cleared beforehand,
    // tells them apart.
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
    if (const int err = placeInFolder(static_cast<int>(mHandle), name, place))
        return {Step::Create, err};
    // A link, a device and the like take the path-by-path save, which knows
    // them all.
    if (place.exists && !S_ISREG(place.info.st_mode))
        return saveFile(descriptorPath(static_cast<int>(mHandle)) + "/" + name, bytes);
    return saveAt(place, bytes, mMade);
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
    // The earlier lock is given up only once the new one is held. Locking the same name again
    // therefore reports busy, as flock treats the two opens as separate holders.
    if (mLock >= 0)
        ::close(static_cast<int>(mLock));
    mLock = file.release();
    return 0;
}

} // namespace os
