// The command line and the console on Windows.

#include "common/os/console.h"

#include "common/os/win32.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdlib>

namespace os {

using namespace win32;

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

std::string_view helpSwitch() noexcept {
    return "/?";
}

} // namespace os
