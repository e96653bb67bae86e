// Stands in for the batch runner in the Windows end-to-end test: appends the
// full path it was started from, in brackets, as one line to the file named
// by VELUNOR_E2E_RUNNER_LOG, and ends. Built for Windows only.
#include <string>
#include <windows.h>

namespace {

std::string toUtf8(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                            size, nullptr, nullptr);
    return bytes;
}

} // namespace

int main() {
    wchar_t log[MAX_PATH * 4];
    const DWORD logLength = GetEnvironmentVariableW(L"VELUNOR_E2E_RUNNER_LOG", log, MAX_PATH * 4);
    if (logLength == 0 || logLength >= MAX_PATH * 4)
        return 0;
    wchar_t self[MAX_PATH * 4];
    const DWORD selfLength = GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    if (selfLength == 0 || selfLength >= MAX_PATH * 4)
        return 1;
    const std::string line = "[" + toUtf8(std::wstring(self, selfLength)) + "]\n";
    // One appending write per start, so that two starts cannot interleave.
    const HANDLE file = CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    const BOOL ok =
        WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == line.size() ? 0 : 1;
}
