// The desktop on Windows.

#include "common/os/desktop.h"

#include "common/os/win32.h"

#include <windows.h>

#include <shlobj.h>

namespace os {

using namespace win32;

bool desktopNeedsDisplayVariable() noexcept {
    return false;
}

std::string documentsFolder() {
    wchar_t* folder = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &folder)))
        result = narrow(folder);
    // Runs on failure as well: SHGetKnownFolderPath leaves the buffer to the caller whether or not
    // it succeeds, and CoTaskMemFree ignores a null pointer.
    CoTaskMemFree(folder);
    return result;
}

} // namespace os
