// The system's error texts and codes on Windows.

#include "common/os/error.h"

#include "common/os/win32.h"

#include <windows.h>

namespace os {

using namespace win32;

std::string errorText(ErrorCode code) {
    wchar_t* message = nullptr;
    // With ALLOCATE_BUFFER the system stores the address of a new buffer through the cast pointer;
    // inserts such as %1 stay unexpanded, since no arguments are passed.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // A code without a system text still gets a message; the unsigned cast turns -1 into "Error
    // 4294967295".
    if (n == 0 || message == nullptr)
        return "Error " + std::to_string(static_cast<DWORD>(code));
    std::string text = narrow(std::wstring_view(message, n));
    // `text` holds its own copy by now, so the system's buffer can go.
    LocalFree(message);
    return text;
}

bool isOutOfRoom(ErrorCode code) noexcept {
    // ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers do not name.
    constexpr ErrorCode kDiskQuotaExceeded = 1295;
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL ||
           code == kDiskQuotaExceeded || code == ERROR_FILE_TOO_LARGE;
}

} // namespace os
