#pragma once

// A folder held open while a run writes many files into it and into the
// folders under it: each file is reached from the open folder, not by its
// path again, so that a link or a folder put on the way meanwhile leads
// nowhere else. On Windows, which reaches files by path, the folder keeps
// its path and its identity.

#include "common/os/error.h"
#include "common/os/identity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace os {

// What a name in a folder is, the name itself looked at (a link is a link).
enum class EntryKind { None, File, Folder, Link, Fifo, Socket, Device };
struct FolderEntry {
    EntryKind kind = EntryKind::None;
    // What it leads to, links followed (None when nothing is there).
    EntryKind leadsTo = EntryKind::None;
    std::optional<FileIdentity> identity;
    // The name's own identity, a link's own and not what it leads to: a
    // link put in its place (or moved there) is another.
    std::optional<FileIdentity> self;
};

class Folder {
public:
    Folder() = default;
    Folder(Folder&& other) noexcept
        : mHandle(std::exchange(other.mHandle, -1))
        , mLock(std::exchange(other.mLock, -1))
        , mPath(std::move(other.mPath))
        , mIdentity(other.mIdentity)
        , mMade(other.mMade) {}
    Folder& operator=(Folder&& other) noexcept {
        if (this != &other) {
            // What this held is closed with `old`.
            Folder old(std::move(*this));
            mHandle = std::exchange(other.mHandle, -1);
            mLock = std::exchange(other.mLock, -1);
            mPath = std::move(other.mPath);
            mIdentity = other.mIdentity;
            mMade = other.mMade;
        }
        return *this;
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    bool isOpen() const noexcept;
    // Opens the folder `path`, walked as the loads walk a path. 0 or the
    // error (ENOTDIR / ERROR_DIRECTORY where it is no folder).
    ErrorCode open(const std::string& path);
    // Opens the folder `name` of this folder into `into`, making it when
    // nothing has that name (the saves into a folder so made look for no
    // leftovers of a killed save). A link there is followed only when
    // `followLink` (ELOOP / ERROR_CANT_ACCESS_FILE otherwise).
    ErrorCode openChild(const std::string& name, bool followLink, Folder& into) const;
    // What `name` in this folder is. 0 also when nothing has that name.
    ErrorCode look(const std::string& name, FolderEntry& into) const;
    // The folder itself: its identity, and whether it has been removed or
    // renamed since it was opened (its path no longer leads to it).
    std::optional<FileIdentity> identity() const;
    bool gone() const;
    // The names of its entries ("." and ".." left out).
    ErrorCode list(std::vector<std::string>& names) const;
    // The safe save of saveFile for the file `name` of this folder. A name
    // that is a link or no regular file is saved as saveFile saves it.
    [[nodiscard]] FileFailure save(const std::string& name, std::string_view bytes) const;
    // Takes the lock of the file `name` in this folder (made when missing)
    // for as long as this Folder is open, without waiting; the system
    // releases it when the process ends in any way. `busy` is true when
    // another holder has it (the answer is then 0).
    ErrorCode lock(const std::string& name, bool& busy);

private:
    friend class PendingSave;
    std::intptr_t mHandle = -1;
    std::intptr_t mLock = -1;
    std::string mPath;
    std::optional<FileIdentity> mIdentity;
    // Made by openChild on this object's way here: no save has been killed
    // in it.
    bool mMade = false;
};

} // namespace os
