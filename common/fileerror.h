#pragma once

#include <string>

// File failures with the messages the user meets in the error box.

// The operating system's text for the system error code `err` (errno on
// POSIX, GetLastError() on Windows) in the user's language, with trailing
// blanks, line breaks and full stops removed.
std::string systemErrorText(int err);

// `path` made absolute against the working directory (see os::fullPath).
std::string absolutePath(const std::string& path);

// "Cannot open file \"<full path>\". <system text>"
[[noreturn]] void throwCannotOpen(const std::string& path, int err);
// "Cannot create file \"<full path>\". <system text>"
[[noreturn]] void throwCannotCreate(const std::string& path, int err);
// "Stream write error"
[[noreturn]] void throwStreamWriteError();

inline constexpr const char* kStreamWriteError = "Stream write error";
inline constexpr const char* kMemoCapacityError = "Text exceeds memo capacity";
