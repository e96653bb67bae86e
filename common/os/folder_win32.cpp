// Folders held open on Windows.

#include "common/os/folder.h"

#include "common/os/save.h"
#include "common/os/win32.h"

#include <windows.h>

namespace os {

using namespace win32;

// Holds a folder by a handle that pins it in place, while the work on its entries goes through
// full paths built from mPath. open must succeed first, directly or through openChild, as it sets
// the handle, the path and the identity that gone later compares. Both handles use -1 for none,
// the value of INVALID_HANDLE_VALUE. The destructor closes the lock file, which lets another
// process take it, and then the folder.
Folder::~Folder() {
    if (mLock != -1)
        CloseHandle(handleOf(mLock));
    if (mHandle != -1)
        CloseHandle(handleOf(mHandle));
    mLock = mHandle = -1;
}

bool Folder::isOpen() const noexcept {
    return mHandle != -1;
}

ErrorCode Folder::open(const std::string& path) {
    // Trailing separators go, but not a drive root's own: "C:" alone is
    // the current folder of drive C, and \\?\C: the volume itself.
    std::string given = path;
    // For example "C:\work\" becomes "C:\work", while "C:\" stops at once because the character
    // before its separator is the colon. A lone separator stays because of the size check.
    while (given.size() > 1 && (given.back() == '/' || given.back() == '\\') &&
           given[given.size() - 2] != ':')
        given.pop_back();
    const std::wstring name = wide(given);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError();
    // With FILE_FLAG_BACKUP_SEMANTICS the CreateFileW below would open a plain file as well, so
    // this test is what keeps files out.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ERROR_DIRECTORY;
    // Held without FILE_SHARE_DELETE: while the run holds it, the folder
    // can be neither removed nor renamed.
    HANDLE folder = CreateFileW(name.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return lastError();
    *this = Folder();
    mHandle = reinterpret_cast<std::intptr_t>(folder);
    mPath = given;
    // Looked up by path, but only after the handle is held, so the folder cannot be swapped in
    // between. If no identity is found, open still succeeds and gone will report true.
    mIdentity = fileIdentity(given);
    return 0;
}

ErrorCode Folder::openChild(const std::string& name, bool followLink, Folder& into) const {
    const std::string child = childPath(mPath, name);
    const std::wstring wideChild = wide(child);
    DWORD attributes = GetFileAttributesW(wideChild.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // ERROR_ALREADY_EXISTS means the name turned up after the first look. The attributes are
        // read again either way, since the link test below needs those of what is there now.
        if (!CreateDirectoryW(wideChild.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return lastError();
        attributes = GetFileAttributesW(wideChild.c_str());
    }
    // INVALID_FILE_ATTRIBUTES has every bit set and would pass for a link, so it is ruled out
    // first; into.open then reports the error. The attributes are the link's own, as
    // GetFileAttributesW does not follow it.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        !followLink)
        return ERROR_CANT_ACCESS_FILE;
    return into.open(child);
}

ErrorCode Folder::look(const std::string& name, FolderEntry& into) const {
    into = FolderEntry();
    const std::string child = childPath(mPath, name);
    const std::wstring wideChild = wide(child);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(wideChild.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        // A missing entry is an answer, not a failure: the result is 0 and into stays as
        // initialised.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? 0
                   : static_cast<ErrorCode>(error);
    }
    const DWORD attributes = data.dwFileAttributes;
    // The link test comes first because a link to a folder carries both attributes and would
    // otherwise count as a plain folder.
    into.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::Link
                : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::Folder
                                                            : EntryKind::File;
    // fileIdentity follows links, so this is the target's identity; for anything but a link, self
    // is the same.
    into.identity = fileIdentity(child);
    into.self = into.identity;
    if (into.kind == EntryKind::Link) {
        // The link's own file ID, not its target's.
        Handle link(CreateFileW(
            wideChild.c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION details{};
        // Cleared before the attempt, so that a link which cannot be opened has no self instead of
        // its target's identity. The two index halves are joined into one number: high 1 and low 2
        // give 4294967296 + 2 = 4294967298.
        into.self.reset();
        if (link.valid() && GetFileInformationByHandle(link.h, &details))
            into.self =
                FileIdentity{details.dwVolumeSerialNumber, 0,
                             (std::uint64_t{details.nFileIndexHigh} << 32) | details.nFileIndexLow};
    }
    into.leadsTo = into.kind;
    if (into.kind == EntryKind::Link) {
        const Existing target = inspect(wideChild);
        // The order matters: a missing target has no type to test, and a folder must be recognised
        // before the disk test, which would make it a File.
        into.leadsTo = !target.exists                  ? EntryKind::None
                       : isFolder(target)              ? EntryKind::Folder
                       : target.type == FILE_TYPE_DISK ? EntryKind::File
                       : target.type == FILE_TYPE_PIPE ? EntryKind::Fifo
                                                       : EntryKind::Device;
    }
    return 0;
}

std::optional<FileIdentity> Folder::identity() const {
    return mIdentity;
}

bool Folder::gone() const {
    const std::optional<FileIdentity> now = fileIdentity(mPath);
    return !now || *now != mIdentity;
}

ErrorCode Folder::list(std::vector<std::string>& names) const {
    names.clear();
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW(wide(childPath(mPath, "*")).c_str(), &found);
    // A drive root has no "." or ".." entry, so an empty one finds nothing at all; that is an
    // empty list, not an error.
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : lastError();
    do {
        const std::string name = narrow(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    // Read before FindClose, which may change the last error. On a failure midway the names found
    // so far stay in the list.
    const DWORD error = GetLastError();
    FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : static_cast<ErrorCode>(error);
}

FileFailure Folder::save(const std::string& name, std::string_view bytes) const {
    return saveFile(childPath(mPath, name), bytes);
}

ErrorCode Folder::lock(const std::string& name, bool& busy) {
    busy = false;
    // Open without sharing: a second holder is refused by the system, and
    // the handle goes with the process however it ends.
    HANDLE file = CreateFileW(wide(childPath(mPath, name)).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            // Busy is reported with a result of 0, so the caller must look at both before taking
            // the lock as held.
            busy = true;
            return 0;
        }
        return static_cast<ErrorCode>(error);
    }
    // The old lock is closed only after the new file is open, so a failed or busy attempt keeps
    // it. Locking the same name twice is busy too, refused by this object's own handle.
    if (mLock != -1)
        CloseHandle(handleOf(mLock));
    mLock = reinterpret_cast<std::intptr_t>(file);
    return 0;
}

} // namespace os
