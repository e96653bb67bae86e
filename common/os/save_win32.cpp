// The safe save on Windows.

#include "common/os/save.h"

#include "common/os/folder.h"
#include "common/os/win32.h"
#include "common/temporaryname.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <random>

namespace {

using namespace os::win32;
using os::FileFailure;
using Step = os::FileFailure::Step;

// The longest name of a folder entry: 255 UTF-16 units on NTFS and FAT,
// 255 bytes of UTF-8 in the Linux folders Wine maps them to.
constexpr std::size_t kLongestName = 255;

os::SaveFaults gFaults;

// Answers of a file system that cannot reserve a file's size (Wine answers
// "not implemented"), as against one that refuses the space.
bool reservationUnsupported(DWORD error) {
    return error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_PARAMETER || error == ERROR_INVALID_FUNCTION;
}

// Whether the free space of the volume of `folder` falls short of `size`;
// false when the system cannot say.
bool lacksSpace(const std::wstring& folder, std::uint64_t size) {
    ULARGE_INTEGER available{};
    const std::wstring where = folder.empty() ? std::wstring(L".") : folder;
    return GetDiskFreeSpaceExW(where.c_str(), &available, nullptr, nullptr) &&
           available.QuadPart < size;
}

// 0, or the error of the step that keeps `size` bytes from being written to
// the file: reserving them where the file system can (a full disk or a
// quota refuses), otherwise the volume's free space.
DWORD reserve(HANDLE file, const std::wstring& folder, std::uint64_t size) {
    DWORD error = static_cast<DWORD>(gFaults.reserveError);
    if (error == 0) {
        FILE_ALLOCATION_INFO allocation{};
        allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
        if (!SetFileInformationByHandle(file, FileAllocationInfo, &allocation, sizeof allocation))
            error = GetLastError();
    }
    if (error != 0 && reservationUnsupported(error))
        error = lacksSpace(folder, size) ? ERROR_DISK_FULL : 0;
    return error;
}

// Writes over the file itself: used where no temporary file can be made
// beside it, and for devices. Every failure that can be seen before the
// first old byte changes is found first: the new size is reserved on the
// open file, and only after all is written is the file cut to its length.
// A new file is made only once the volume has room for it, and a failure
// removes it again. A process killed half-way still leaves a partly written
// file, new bytes followed by old ones: that cannot be prevented in place,
// so it is done only where no file at all can be made beside the target.
FileFailure writeInPlace(const std::wstring& target, std::string_view bytes) {
    Handle file(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    bool created = false;
    if (!file.valid() && GetLastError() == ERROR_FILE_NOT_FOUND) {
        if (lacksSpace(folderOf(target), bytes.size()))
            return {Step::Write, ERROR_DISK_FULL};
        file.h = CreateFileW(target.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        created = file.valid();
    }
    if (!file.valid())
        return {Step::Create, lastError()};
    FileFailure failure;
    const auto fail = [&](DWORD error) {
        failure = {Step::Write, static_cast<os::ErrorCode>(error)};
    };
    if (GetFileType(file.h) == FILE_TYPE_DISK) {
        LARGE_INTEGER oldSize{};
        LARGE_INTEGER end{};
        end.QuadPart = static_cast<LONGLONG>(bytes.size());
        if (!GetFileSizeEx(file.h, &oldSize)) {
            fail(GetLastError());
        } else if (static_cast<std::uint64_t>(oldSize.QuadPart) < bytes.size()) {
            if (const DWORD error = reserve(file.h, folderOf(target), bytes.size()))
                fail(error);
        }
        if (!failure &&
            (!writeAll(file.h, bytes) || !SetFilePointerEx(file.h, end, nullptr, FILE_BEGIN) ||
             !SetEndOfFile(file.h) || !FlushFileBuffers(file.h)))
            fail(GetLastError());
    } else if (!writeAll(file.h, bytes)) {
        fail(GetLastError());
    }
    if (failure && created) {
        // What this save made is not left behind.
        FILE_DISPOSITION_INFO remove{};
        remove.DeleteFile = TRUE;
        if (!SetFileInformationByHandle(file.h, FileDispositionInfo, &remove, sizeof remove)) {
            file.close();
            DeleteFileW(target.c_str());
        }
    }
    if (!file.close() && !failure)
        fail(GetLastError());
    return failure;
}

std::wstring uniqueSuffix() {
    static constexpr wchar_t kLetters[] =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::wstring suffix;
    for (std::size_t k = 0; k < temporaryname::kRandomLength; ++k)
        suffix += kLetters[random() % (sizeof kLetters / sizeof kLetters[0] - 1)];
    return suffix;
}

// The save's temporary file (common/temporaryname.h), hidden, beside the
// target. It is held open for the whole save without sharing anything but
// its rename, so that a later save of the same target can tell one that a
// killed save left (it can be opened alone) from one in use, and removes
// it. The owner removes the file unless it has taken the target's place.
class Temporary {
public:
    // Invalid when no file can be made in that folder.
    Temporary(const std::wstring& folder, const std::wstring& target)
        : mFolder(folder)
        // Cut by the length of the UTF-8 form, which is never shorter than
        // the UTF-16 one: Wine's folders hold the UTF-8 name.
        , mStem(wide(temporaryname::stem<char>(
              narrow(target), temporaryname::hashOf(narrow(target)), kLongestName))) {
        if (gFaults.noTemporary)
            return;
        removeLeftovers();
        for (int attempt = 0; attempt < 100; ++attempt) {
            mPath = mFolder + mStem + uniqueSuffix();
            mFile.h =
                CreateFileW(mPath.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
            if (mFile.valid())
                return;
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
                break;
        }
        mPath.clear();
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() {
        mFile.close();
        if (!mPath.empty())
            DeleteFileW(mPath.c_str());
    }

    bool valid() const { return mFile.valid(); }
    HANDLE handle() const { return mFile.h; }

    // Puts the complete file in place of `target` in one rename; 0 or the
    // error. The file stays open meanwhile, so that nothing takes it for
    // one left over.
    DWORD replace(const std::wstring& target) {
        if (!MoveFileExW(mPath.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return GetLastError();
        mPath.clear();
        mFile.close(); // the bytes were flushed before the rename
        return 0;
    }

private:
    // Removes the temporaries of this target that a killed save left: a
    // file of that name with one link, not a link itself, that this save
    // can open alone. Nothing else is touched.
    void removeLeftovers() const {
        WIN32_FIND_DATAW found{};
        const std::wstring pattern = mFolder + mStem + L"*";
        const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                               FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE)
            return;
        do {
            if ((found.dwFileAttributes &
                 (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
                !temporaryname::matches<wchar_t>(found.cFileName, mStem))
                continue;
            const std::wstring name = mFolder + found.cFileName;
            Handle file(CreateFileW(name.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
            BY_HANDLE_FILE_INFORMATION details{};
            if (!file.valid() || !GetFileInformationByHandle(file.h, &details) ||
                details.nNumberOfLinks != 1 ||
                (details.dwFileAttributes &
                 (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
                continue;
            FILE_DISPOSITION_INFO remove{};
            remove.DeleteFile = TRUE;
            (void)SetFileInformationByHandle(file.h, FileDispositionInfo, &remove, sizeof remove);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }

    std::wstring mFolder;
    std::wstring mStem;
    std::wstring mPath; // while the file is this save's
    Handle mFile;
};

// What the saved file takes over from the file it replaces: its attributes
// (none for a new file; the temporary file's own are dropped) and its
// creation time.
bool setFinalAttributes(HANDLE file, const Existing& old) {
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return false;
    DWORD attributes = old.exists ? old.attributes : 0;
    attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_TEMPORARY |
                                      FILE_ATTRIBUTE_READONLY);
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    if (old.exists && old.created.QuadPart != 0)
        basic.CreationTime = old.created;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

} // namespace

namespace os {

FileFailure saveFile(const std::string& path, std::string_view bytes) {
    if (gFaults.createError)
        return {Step::Create, gFaults.createError};
    const std::wstring given = wide(path);
    const Existing old = inspect(given);
    // A link is followed: the file it leads to is replaced, the link stays.
    const std::wstring target = old.finalPath.empty() ? given : old.finalPath;
    if (old.exists && (old.type != FILE_TYPE_DISK || isFolder(old))) {
        if (old.type == FILE_TYPE_PIPE)
            return {Step::Create, ERROR_NOT_SUPPORTED};
        return writeInPlace(target, bytes);
    }

    // A read-only file is not replaced, as Windows refuses to rename over
    // one (Wine's rename would).
    if (old.exists && (old.attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return {Step::Create, ERROR_ACCESS_DENIED};

    Temporary temporary(folderOf(target), nameOf(target));
    if (!temporary.valid())
        return writeInPlace(target, bytes);
    if (!bytes.empty()) {
        // Reserving the size first finds a full disk before any write.
        FILE_ALLOCATION_INFO allocation{};
        allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(bytes.size());
        (void)SetFileInformationByHandle(temporary.handle(), FileAllocationInfo, &allocation,
                                         sizeof allocation);
    }
    if (!writeAll(temporary.handle(), bytes) || !FlushFileBuffers(temporary.handle()))
        return {Step::Write, lastError()};
    if (!setFinalAttributes(temporary.handle(), old))
        return {Step::Create, lastError()};

    if (old.exists) {
        // A file another program holds open without sharing its deletion
        // cannot be replaced; Wine's rename is asked nothing of the kind.
        Handle probe(CreateFileW(target.c_str(), DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!probe.valid() && GetLastError() == ERROR_SHARING_VIOLATION)
            return {Step::Create, ERROR_SHARING_VIOLATION};
    }
    // The replace is one rename, MoveFileExW(MOVEFILE_REPLACE_EXISTING),
    // which keeps the promise that the target's name holds the old file or
    // the new one at every moment: on Windows and under Wine alike it
    // renames over the target in one step. ReplaceFileW would carry over
    // more of the old file's identity (its security and streams), but Wine
    // carries it out as a rename of the old file away, its removal and a
    // rename of the new one in, so that a kill in between leaves no file
    // under the target's name. What the user sees of the old file, its
    // attributes and its creation time, is set on the new one above.
    if (const DWORD error = temporary.replace(target))
        return {Step::Create, static_cast<os::ErrorCode>(error)};
    return {};
}

void setSaveFaults(const SaveFaults& faults) noexcept {
    gFaults = faults;
}

std::optional<NewFilePlace> newFilePlace(const std::string&) {
    return std::nullopt;
}

ErrorCode saveTargetError(const std::string& path) {
    // A name ending in a separator is left to the save, which says what it
    // finds.
    if (path.empty() || path.back() == '\\' || path.back() == '/')
        return 0;
    const std::wstring given = wide(path);
    if (GetFileAttributesW(given.c_str()) == INVALID_FILE_ATTRIBUTES) {
        // The name alone is missing: the save creates it. Anything else (no
        // such folder, a name the system refuses) stops the save as well.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? 0 : static_cast<ErrorCode>(error);
    }
    // Looked at through the file a link leads to, as the save does.
    const Existing old = inspect(given);
    if (!old.exists)
        return 0;
    if (old.type == FILE_TYPE_PIPE)
        return ERROR_NOT_SUPPORTED;
    if (old.type == FILE_TYPE_DISK &&
        (isFolder(old) || (old.attributes & FILE_ATTRIBUTE_READONLY) != 0))
        return ERROR_ACCESS_DENIED;
    return 0;
}

struct SaveRun::State {};

SaveRun::SaveRun()
    : mState(nullptr) {}

SaveRun::~SaveRun() = default;

struct PendingSave::State {
    std::wstring target;
    Existing old;
    std::unique_ptr<Temporary> temporary;
};

PendingSave::PendingSave()
    : mState(new State) {}

PendingSave::~PendingSave() {
    delete mState;
}

FileFailure PendingSave::begin(const Folder& folder, const std::string& name) {
    mState->target = wide(childPath(folder.mPath, name));
    const DWORD attributes = GetFileAttributesW(mState->target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes &
         (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0)
        return {Step::Create, ERROR_CANT_ACCESS_FILE};
    mState->old = inspect(mState->target);
    if (mState->old.exists && mState->old.type != FILE_TYPE_DISK)
        return {Step::Create, ERROR_CANT_ACCESS_FILE};
    mState->temporary =
        std::make_unique<Temporary>(folderOf(mState->target), nameOf(mState->target));
    if (!mState->temporary->valid()) {
        mState->temporary.reset();
        return {Step::Create, ERROR_CANT_ACCESS_FILE};
    }
    return {};
}

FileFailure PendingSave::write(std::string_view bytes) {
    if (!mState->temporary)
        return {Step::Write, ERROR_INVALID_HANDLE};
    if (!writeAll(mState->temporary->handle(), bytes))
        return {Step::Write, lastError()};
    return {};
}

FileFailure PendingSave::finish() {
    if (!mState->temporary)
        return {Step::Write, ERROR_INVALID_HANDLE};
    if (!FlushFileBuffers(mState->temporary->handle()))
        return {Step::Write, lastError()};
    if (!setFinalAttributes(mState->temporary->handle(), mState->old))
        return {Step::Create, lastError()};
    if (const DWORD error = mState->temporary->replace(mState->target))
        return {Step::Create, static_cast<ErrorCode>(error)};
    mState->temporary.reset();
    return {};
}

} // namespace os
