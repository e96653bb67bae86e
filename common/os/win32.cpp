// What the Windows sides of the seam share.

#include "common/os/win32.h"

namespace os::win32 {

std::wstring wide(std::string_view utf8) {
    // The conversion call reports failure for a length of zero, so empty text is answered before
    // it.
    if (utf8.empty())
        return {};
    // Asked with no buffer, the call only counts UTF-16 units. The length is passed explicitly, so
    // no terminator is counted: the two bytes of "é" give n = 1.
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

ErrorCode lastError() {
    return static_cast<ErrorCode>(GetLastError());
}

std::string childPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        return folder + name;
    return folder + "\\" + name;
}

bool writeAll(HANDLE file, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // The cap keeps the cast to DWORD exact; 1.5 GiB goes out as 1 GiB, then 0.5 GiB.
        const auto chunk = static_cast<DWORD>(left < kMaxTransfer ? left : kMaxTransfer);
        DWORD written = 0;
        if (!WriteFile(file, p, chunk, &written, nullptr))
            return false;
        // A successful write of nothing would leave `left` unchanged and the loop endless.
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

Existing inspect(const std::wstring& path) {
    Existing info;
    // Backup semantics are what lets CreateFileW open a folder as well as a file.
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
            // On success n leaves out the terminator, so it is below the buffer's size. Otherwise
            // n is the size needed with the terminator: a path of 300 units first returns 301, and
            // the next pass returns 300.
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
    // Attributes stay 0 for what could not be opened or is not on disk, so the answer is then
    // false.
    return (info.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::wstring folderOf(const std::wstring& path) {
    // The colon counts as a separator for drive-relative paths: "C:b.txt" splits into "C:" and
    // "b.txt". Joined again, folderOf and nameOf give the path unchanged.
    const auto cut = path.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

std::wstring nameOf(const std::wstring& path) {
    const auto cut = path.find_last_of(L"\\/:");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

HANDLE handleOf(std::intptr_t handle) {
    // Only a cast; closing the handle stays with whoever keeps it.
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace os::win32
