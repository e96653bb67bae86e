// Windows programs started.

#include "common/os/process.h"

#include "common/os/win32.h"

#include <windows.h>

#include <shellapi.h>

namespace os {

using namespace win32;

ProgramStart startWindowsProgram(const std::string& program) noexcept {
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
    return {};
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

} // namespace os
