// Paths as the system reads them on Windows.

#include "common/os/paths.h"

#include "common/os/win32.h"

#include "common/devicename.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace os {

using namespace win32;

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

} // namespace os
