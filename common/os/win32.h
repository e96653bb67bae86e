#pragma once

// What the Windows files, the folder, the save and the console share. Paths
// arrive as UTF-8 and go to the system as UTF-16 through the ...W calls;
// files are opened in binary, so no byte is translated (CR LF stays CR LF,
// 0x1A is an ordinary byte).

#include "common/os/error.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace os::win32 {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);
ErrorCode lastError();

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

// The path of `name` in the folder `folder`: one separator between them,
// and none added where the folder's path already ends in one, as a drive's
// root does (C:\ and \\?\C:\ keep theirs), so that a long path never
// gets two in a row.
std::string childPath(const std::string& folder, const std::string& name);

// Largest single ReadFile/WriteFile request.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// False when a write fails; GetLastError() then says why.
bool writeAll(HANDLE file, std::string_view bytes);

// What an existing path names, read through a handle that follows links.
struct Existing {
    bool exists = false;
    DWORD type = FILE_TYPE_UNKNOWN;
    DWORD attributes = 0;
    LARGE_INTEGER created{};
    std::wstring finalPath; // the file a link leads to; empty when unknown
};

Existing inspect(const std::wstring& path);
bool isFolder(const Existing& info);
// The folder part of a path, with its separator; empty for a bare name.
std::wstring folderOf(const std::wstring& path);
// The last part of a path.
std::wstring nameOf(const std::wstring& path);

// The handle a Folder or an InputFile keeps.
HANDLE handleOf(std::intptr_t handle);

} // namespace os::win32
