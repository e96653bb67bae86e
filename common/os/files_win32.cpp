// Files read and folders made on Windows.

#include "common/os/files.h"

#include "common/os/win32.h"

#include <windows.h>

#include <cstring>

namespace os {

using namespace win32;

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

ErrorCode InputFile::readAt(char* into, std::size_t n, std::uint64_t offset, std::size_t& got) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD read = 0;
    got = 0;
    // The handle is a synchronous one: the call returns when the read is
    // done, and reports the end of the file as an error.
    if (!ReadFile(reinterpret_cast<HANDLE>(mHandle), into,
                  static_cast<DWORD>(n < kMaxTransfer ? n : kMaxTransfer), &read, &at)) {
        const ErrorCode error = lastError();
        return error == ERROR_HANDLE_EOF ? 0 : error;
    }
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

} // namespace os
