// Opens a file through the Windows shell, for the installer test:
//
//   velunor_e2e_shell_open KEY FILE
//
// KEY is a class key written as HKCU\... or HKLM\... (a ProgID's key, or
// Applications\PROGRAM's). The shell runs that key's "open" command with
// FILE in place of %1, splitting the command as it does for a double click
// or "Open with"; the test thereby never quotes the command itself. The key
// is opened here, not named, because Wine's HKEY_CLASSES_ROOT shows only the
// computer's classes while Windows adds the user's: naming the key would
// miss a per-user installation.
//
// Waits for the started program and ends with its exit status; 100 when
// the arguments or the key are wrong, 101 when the shell refused (its
// refusal shows no box: it would stop the test). Built for Windows only.
#include <string>
#include <utility>
#include <windows.h>

#include <shellapi.h>

namespace {

constexpr int kUsage = 100;
constexpr int kRefused = 101;

HKEY openClassKey(const std::wstring& name) {
    HKEY root = nullptr;
    std::wstring rest;
    for (const auto& [prefix, key] :
         {std::pair{L"HKCU\\", HKEY_CURRENT_USER}, std::pair{L"HKLM\\", HKEY_LOCAL_MACHINE}}) {
        const std::wstring start(prefix);
        if (name.compare(0, start.size(), start) == 0) {
            root = key;
            rest = name.substr(start.size());
        }
    }
    HKEY key = nullptr;
    if (root == nullptr ||
        RegOpenKeyExW(root, rest.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

} // namespace

int main() {
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    if (args == nullptr || count != 3)
        return kUsage;
    const HKEY key = openClassKey(args[1]);
    if (key == nullptr)
        return kUsage;

    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_CLASSKEY | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.hkeyClass = key;
    info.lpVerb = L"open";
    info.lpFile = args[2];
    info.nShow = SW_SHOWNORMAL;
    const BOOL started = ShellExecuteExW(&info);
    RegCloseKey(key);
    LocalFree(args);
    if (!started || info.hProcess == nullptr)
        return kRefused;
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD status = kRefused;
    GetExitCodeProcess(info.hProcess, &status);
    CloseHandle(info.hProcess);
    return static_cast<int>(status);
}
