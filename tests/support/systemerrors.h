#pragma once

// The system error codes behind the file messages tests expect, for
// systemErrorText(): the texts differ from system to system.

#ifdef _WIN32
#include <windows.h>
inline constexpr int kNoSuchFile = ERROR_FILE_NOT_FOUND;
inline constexpr int kNoSuchFolder = ERROR_PATH_NOT_FOUND;
// CreateFileW refuses to open a folder as a file so.
inline constexpr int kAFolder = ERROR_ACCESS_DENIED;
// A name with a line break in it is no valid Windows name.
inline constexpr int kNameWithALineBreak = ERROR_INVALID_NAME;
#else
#include <cerrno>
inline constexpr int kNoSuchFile = ENOENT;
inline constexpr int kNoSuchFolder = ENOENT;
inline constexpr int kAFolder = EISDIR;
inline constexpr int kNameWithALineBreak = ENOENT;
#endif
