// Prints the text on the Windows clipboard in UTF-8, for the road under
// Wine, where a message box copies its title, text and buttons there on
// Ctrl+C:
//
//   velunor_e2e_clipboard
//
// Ends with 0 when it printed the text, 1 when the clipboard holds none.
// Built for Windows only.
#include <string>
#include <windows.h>

int main() {
    if (!OpenClipboard(nullptr))
        return 1;
    std::string text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            const int size =
                WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
            if (size > 1) {
                text.resize(static_cast<std::size_t>(size));
                WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
                text.resize(static_cast<std::size_t>(size - 1));
            }
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    if (text.empty())
        return 1;
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
    return 0;
}
