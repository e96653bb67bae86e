// The Windows side of common/os.h. Paths arrive as UTF-8 and go to the
// system as UTF-16 through the ...W calls; files are opened in binary, so
// no byte is translated (CR LF stays CR LF, 0x1A is an ordinary byte).

#include "common/os.h"

#include "common/devicename.h"
#include "common/temporaryname.h"

#include <windows.h>

#include <bcrypt.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

namespace {

std::wstring wide(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

std::string narrow(std::wstring_view utf16) {
    if (utf16.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), text.data(), n,
                        nullptr, nullptr);
    return text;
}

os::ErrorCode lastError() {
    return static_cast<os::ErrorCode>(GetLastError());
}

struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    Handle() = default;
    explicit Handle(HANDLE handle)
        : h(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    bool valid() const { return h != INVALID_HANDLE_VALUE; }
    bool close() {
        const bool ok = !valid() || CloseHandle(h) != 0;
        h = INVALID_HANDLE_VALUE;
        return ok;
    }
};

// Largest single ReadFile/WriteFile request.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// False when a write fails; GetLastError() then says why.
bool writeAll(HANDLE file, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const auto chunk = static_cast<DWORD>(left < kMaxTransfer ? left : kMaxTransfer);
        DWORD written = 0;
        if (!WriteFile(file, p, chunk, &written, nullptr))
            return false;
        if (written == 0) {
            // Reported as a failure with a code of its own.
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        p += written;
        left -= written;
    }
    return true;
}

// What an existing path names, read through a handle that follows links.
struct Existing {
    bool exists = false;
    DWORD type = FILE_TYPE_UNKNOWN;
    DWORD attributes = 0;
    LARGE_INTEGER created{};
    std::wstring finalPath; // the file a link leads to; empty when unknown
};

Existing inspect(const std::wstring& path) {
    Existing info;
    Handle file(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid())
        return info;
    info.exists = true;
    info.type = GetFileType(file.h);
    BY_HANDLE_FILE_INFORMATION details{};
    if (info.type == FILE_TYPE_DISK && GetFileInformationByHandle(file.h, &details)) {
        info.attributes = details.dwFileAttributes;
        info.created.LowPart = details.ftCreationTime.dwLowDateTime;
        info.created.HighPart = static_cast<LONG>(details.ftCreationTime.dwHighDateTime);
    }
    if (info.type == FILE_TYPE_DISK) {
        std::wstring buffer(MAX_PATH, L'\0');
        for (;;) {
            const DWORD n = GetFinalPathNameByHandleW(file.h, buffer.data(),
                                                      static_cast<DWORD>(buffer.size()), 0);
            if (n == 0)
                break;
            if (n < buffer.size()) {
                buffer.resize(n);
                info.finalPath = buffer;
                break;
            }
            buffer.resize(n);
        }
    }
    return info;
}

bool isFolder(const Existing& info) {
    return (info.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The folder part of a path, with its separator; empty for a bare name.
std::wstring folderOf(const std::wstring& path) {
    const auto cut = path.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

std::wstring nameOf(const std::wstring& path) {
    const auto cut = path.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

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

std::string errorText(ErrorCode code) {
    wchar_t* message = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    if (n == 0 || message == nullptr)
        return "Error " + std::to_string(static_cast<DWORD>(code));
    std::string text = narrow(std::wstring_view(message, n));
    LocalFree(message);
    return text;
}

std::string fullPath(const std::string& path) {
    const std::wstring relative = wide(path);
    if (relative.empty())
        return path;
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(relative.c_str(), static_cast<DWORD>(buffer.size()),
                                         buffer.data(), nullptr);
        if (n == 0)
            return path;
        if (n < buffer.size()) {
            buffer.resize(n);
            return narrow(buffer);
        }
        buffer.resize(n);
    }
}

std::string resolvedPath(const std::string& path) {
    // Not std::filesystem's lexically_normal: mingw's makes one backslash of
    // the two that begin "\\server\share\" and "\\?\".
    return fullPath(path);
}

InputFile::~InputFile() {
    if (mHandle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(mHandle));
}

ErrorCode InputFile::open(const std::string& path) {
    // A folder is refused by CreateFileW itself ("Access is denied"), as any
    // Windows program meets it.
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lastError();
    mHandle = reinterpret_cast<std::intptr_t>(file);
    // A console, a pipe or a device could block or never end.
    if (GetFileType(file) != FILE_TYPE_DISK)
        return ERROR_NOT_SUPPORTED;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
        return lastError();
    mSize = static_cast<std::uint64_t>(size.QuadPart);
    return 0;
}

ErrorCode InputFile::read(char* into, std::size_t n, std::size_t& got) {
    DWORD read = 0;
    got = 0;
    if (!ReadFile(reinterpret_cast<HANDLE>(mHandle), into,
                  static_cast<DWORD>(n < kMaxTransfer ? n : kMaxTransfer), &read, nullptr))
        return lastError();
    got = read;
    return 0;
}

ErrorCode InputFile::seek(std::uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(reinterpret_cast<HANDLE>(mHandle), to, nullptr, FILE_BEGIN))
        return lastError();
    return 0;
}

ErrorCode InputFile::stamp(FileStamp& into) const {
    BY_HANDLE_FILE_INFORMATION details{};
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(mHandle), &details))
        return lastError();
    into = {
        FileIdentity{details.dwVolumeSerialNumber, 0,
                     (std::uint64_t{details.nFileIndexHigh} << 32) | details.nFileIndexLow},
        (std::uint64_t{details.nFileSizeHigh} << 32) | details.nFileSizeLow,
        static_cast<std::int64_t>((std::uint64_t{details.ftLastWriteTime.dwHighDateTime} << 32) |
                                  details.ftLastWriteTime.dwLowDateTime),
        0};
    return 0;
}

ErrorCode makeFolder(const std::string& path) {
    const std::wstring name = wide(path);
    // CreateDirectoryW drops the dots and blanks that end the name and makes
    // "mods" for "mods. ", where nothing saved into "mods. \..." is found.
    std::wstring last = name;
    while (!last.empty() && (last.back() == L'\\' || last.back() == L'/'))
        last.pop_back();
    last = nameOf(last);
    if (!last.empty() && last != L"." && last != L".." &&
        (last.back() == L'.' || last.back() == L' '))
        return ERROR_INVALID_NAME;
    if (CreateDirectoryW(name.c_str(), nullptr))
        return 0;
    const ErrorCode error = lastError();
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return error;
}

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

// The system's own SHA-256; a failure here means the system itself is
// broken, so it ends the program.
Sha256::Sha256()
    : mState(new State) {
    if (BCryptOpenAlgorithmProvider(&mState->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0 ||
        BCryptCreateHash(mState->algorithm, &mState->hash, nullptr, 0, nullptr, 0, 0) != 0)
        std::abort();
}

Sha256::~Sha256() {
    if (mState->hash)
        BCryptDestroyHash(mState->hash);
    if (mState->algorithm)
        BCryptCloseAlgorithmProvider(mState->algorithm, 0);
    delete mState;
}

void Sha256::add(std::string_view bytes) {
    // BCryptHashData takes at most 4 GiB - 1 at once.
    constexpr std::size_t kMost = std::size_t{1} << 30;
    for (std::size_t at = 0; at < bytes.size(); at += kMost) {
        const std::size_t n = bytes.size() - at < kMost ? bytes.size() - at : kMost;
        if (BCryptHashData(mState->hash,
                           reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data() + at)),
                           static_cast<ULONG>(n), 0) != 0)
            std::abort();
    }
}

std::array<std::uint8_t, 32> Sha256::finish() {
    std::array<std::uint8_t, 32> digest{};
    if (BCryptFinishHash(mState->hash, digest.data(), static_cast<ULONG>(digest.size()), 0) != 0)
        std::abort();
    return digest;
}

std::size_t bigBlockUnit() noexcept {
    return std::size_t{64} << 10; // the allocation granularity
}

unsigned usableProcessors() noexcept {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0)
        return 1;
    unsigned count = 0;
    for (; process != 0; process &= process - 1)
        ++count;
    return count;
}

void* allocateBig(std::size_t size) noexcept {
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void* growBig(void*, std::size_t, std::size_t) noexcept {
    // A reservation cannot be extended in place: the caller copies.
    return nullptr;
}

void freeBig(void* block, std::size_t) noexcept {
    VirtualFree(block, 0, MEM_RELEASE);
}

void startWindowsProgram(const std::string& program) noexcept {
    try {
        const std::wstring file = wide(program);
        // The command line is the quoted program name alone; the program is
        // named separately, so that no part of a path with blanks is ever
        // taken for a program of its own.
        std::wstring commandLine = L"\"" + file + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        PROCESS_INFORMATION process{};
        if (CreateProcessW(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                           CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &startup, &process)) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    } catch (...) {
    }
}

std::vector<std::string> commandLineArguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (argv == nullptr)
        return args;
    for (int i = 1; i < count; ++i)
        args.push_back(narrow(argv[i]));
    LocalFree(argv);
    return args;
}

ErrorCode writeStandard(Stream stream, std::string_view utf8) {
    const HANDLE out =
        GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return ERROR_INVALID_HANDLE;
    DWORD mode = 0;
    if (!GetConsoleMode(out, &mode))
        return writeAll(out, utf8) ? 0 : lastError();
    // A console shows characters: the text goes as UTF-16, whatever the
    // console's code page.
    const std::wstring text = wide(utf8);
    const wchar_t* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const auto chunk = static_cast<DWORD>(left < 8192 ? left : 8192);
        DWORD written = 0;
        if (!WriteConsoleW(out, p, chunk, &written, nullptr))
            return lastError();
        if (written == 0)
            return ERROR_WRITE_FAULT;
        p += written;
        left -= written;
    }
    return 0;
}

bool isTerminal(Stream stream) noexcept {
    DWORD mode = 0;
    return GetConsoleMode(
               GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE),
               &mode) != 0;
}

void initCommandLineProgram() {
    // A drive without a medium gives an error, not a dialog box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
}

bool attachParentConsole() {
    auto leads = [](DWORD which) {
        const HANDLE h = GetStdHandle(which);
        return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
    };
    const bool out = leads(STD_OUTPUT_HANDLE);
    const bool err = leads(STD_ERROR_HANDLE);
    if (out && err)
        return true;
    // Started from a console, a program with windows only gets no handles;
    // a redirected stream keeps its file, the other one goes to the console.
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return false;
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return false;
    if (!out)
        SetStdHandle(STD_OUTPUT_HANDLE, console);
    if (!err)
        SetStdHandle(STD_ERROR_HANDLE, console);
    return true;
}

bool desktopNeedsDisplayVariable() noexcept {
    return false;
}

std::string documentsFolder() {
    wchar_t* folder = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &folder)))
        result = narrow(folder);
    CoTaskMemFree(folder);
    return result;
}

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

} // namespace os

namespace os {

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    // Opening a device name would open the device (a serial port, say).
    if (windowsDeviceName(path))
        return std::nullopt;
    Handle file(CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid() || GetFileType(file.h) != FILE_TYPE_DISK)
        return std::nullopt;
    // The 128-bit ID where the file system gives one (ReFS needs all of
    // it); the 64-bit one of every Windows otherwise.
    FILE_ID_INFO id{};
    if (GetFileInformationByHandleEx(file.h, FileIdInfo, &id, sizeof id)) {
        FileIdentity identity{id.VolumeSerialNumber, 0, 0};
        static_assert(sizeof id.FileId.Identifier == 2 * sizeof(std::uint64_t));
        std::memcpy(&identity.file, id.FileId.Identifier, sizeof identity.file);
        std::memcpy(&identity.fileHigh, id.FileId.Identifier + sizeof identity.file,
                    sizeof identity.fileHigh);
        return identity;
    }
    BY_HANDLE_FILE_INFORMATION details{};
    if (!GetFileInformationByHandle(file.h, &details))
        return std::nullopt;
    return FileIdentity{details.dwVolumeSerialNumber, 0,
                        (std::uint64_t{details.nFileIndexHigh} << 32) | details.nFileIndexLow};
}

std::optional<NewFilePlace> newFilePlace(const std::string&) {
    return std::nullopt;
}

std::string nameAsCompared(std::string_view name) {
    const std::wstring text = wide(name);
    if (text.empty())
        return {};
    std::wstring folded(text.size(), L'\0');
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(),
                                static_cast<int>(text.size()), folded.data(),
                                static_cast<int>(folded.size()), nullptr, nullptr, 0);
    if (n <= 0)
        return std::string(name);
    folded.resize(static_cast<std::size_t>(n));
    return narrow(folded);
}

bool reservesDeviceNames() noexcept {
    return true;
}

bool leadsToDevice(const std::string& path) {
    // Opening a device name would open the device (a serial port, say).
    if (windowsDeviceName(path))
        return false;
    // One look at the name itself, as every output of a run of many
    // thousand modules passes here.
    Handle file(CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.valid() && GetFileType(file.h) != FILE_TYPE_DISK;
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

std::string_view helpSwitch() noexcept {
    return "/?";
}

} // namespace os

namespace {

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

namespace os {

bool isOutOfRoom(ErrorCode code) noexcept {
    // ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers do not name.
    constexpr ErrorCode kDiskQuotaExceeded = 1295;
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL ||
           code == kDiskQuotaExceeded || code == ERROR_FILE_TOO_LARGE;
}

Folder::Folder(Folder&& other) noexcept
    : mHandle(std::exchange(other.mHandle, -1))
    , mLock(std::exchange(other.mLock, -1))
    , mPath(std::move(other.mPath))
    , mIdentity(other.mIdentity) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        Folder old(std::move(*this));
        mHandle = std::exchange(other.mHandle, -1);
        mLock = std::exchange(other.mLock, -1);
        mPath = std::move(other.mPath);
        mIdentity = other.mIdentity;
    }
    return *this;
}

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
    std::string given = path;
    while (given.size() > 1 && (given.back() == '/' || given.back() == '\\'))
        given.pop_back();
    const std::wstring name = wide(given);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError();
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
    mIdentity = fileIdentity(given);
    return 0;
}

ErrorCode Folder::openChild(const std::string& name, bool followLink, Folder& into) const {
    const std::string child = mPath + "\\" + name;
    const std::wstring wideChild = wide(child);
    DWORD attributes = GetFileAttributesW(wideChild.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (!CreateDirectoryW(wideChild.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return lastError();
        attributes = GetFileAttributesW(wideChild.c_str());
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        !followLink)
        return ERROR_CANT_ACCESS_FILE;
    return into.open(child);
}

ErrorCode Folder::look(const std::string& name, FolderEntry& into) const {
    into = FolderEntry();
    const std::string child = mPath + "\\" + name;
    const std::wstring wideChild = wide(child);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(wideChild.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? 0
                   : static_cast<ErrorCode>(error);
    }
    const DWORD attributes = data.dwFileAttributes;
    into.kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? EntryKind::Link
                : (attributes & FILE_ATTRIBUTE_DIRECTORY)   ? EntryKind::Folder
                                                            : EntryKind::File;
    into.identity = fileIdentity(child);
    into.self = into.identity;
    if (into.kind == EntryKind::Link) {
        // The link's own file ID, not its target's.
        Handle link(CreateFileW(
            wideChild.c_str(), FILE_READ_ATTRIBUTES,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        BY_HANDLE_FILE_INFORMATION details{};
        into.self.reset();
        if (link.valid() && GetFileInformationByHandle(link.h, &details))
            into.self =
                FileIdentity{details.dwVolumeSerialNumber, 0,
                             (std::uint64_t{details.nFileIndexHigh} << 32) | details.nFileIndexLow};
    }
    into.leadsTo = into.kind;
    if (into.kind == EntryKind::Link) {
        const Existing target = inspect(wideChild);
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
    HANDLE search = FindFirstFileW(wide(mPath + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : lastError();
    do {
        const std::string name = narrow(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    const DWORD error = GetLastError();
    FindClose(search);
    return error == ERROR_NO_MORE_FILES ? 0 : static_cast<ErrorCode>(error);
}

FileFailure Folder::save(const std::string& name, std::string_view bytes) const {
    return saveFile(mPath + "\\" + name, bytes);
}

ErrorCode Folder::lock(const std::string& name, bool& busy) {
    busy = false;
    // Open without sharing: a second holder is refused by the system, and
    // the handle goes with the process however it ends.
    HANDLE file = CreateFileW(wide(mPath + "\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            busy = true;
            return 0;
        }
        return static_cast<ErrorCode>(error);
    }
    if (mLock != -1)
        CloseHandle(handleOf(mLock));
    mLock = reinterpret_cast<std::intptr_t>(file);
    return 0;
}

} // namespace os

namespace os {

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
    mState->target = wide(folder.mPath + "\\" + name);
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
